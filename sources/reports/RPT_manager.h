#pragma once
// The registry of report-view factories that an experiment's control object owns: given a
// report class name it creates the matching view over a model. The factories are registered by
// the constructor in this order: "RPT_table", "RPT_tableDeck", "RPT_stationary", "RPT_plot".
//
// A factory answers only its own class name, matched exactly and whole, and null for any other.
// A view it creates attaches itself to the model and belongs to it from then on.
#include <string>
#include <vector>

#include "core/ZELINT_export.h"

class INTEG_solver;
class MVC_view;

// (class name, model, view or file name, variable list) -> a new view, or null.
using RPT_viewFactory = MVC_view* (*)(const char* className, INTEG_solver* model, const char* name,
                                      const char* variableList);

class ZELINT_API RPT_manager {
public:
    RPT_manager();
    RPT_manager(const RPT_manager&) = delete;
    RPT_manager& operator=(const RPT_manager&) = delete;
    virtual ~RPT_manager();

    const std::vector<RPT_viewFactory>& factories() const { return m_factories; }
    // The view of the first factory that answers the class name; null when none does, and when
    // the model already holds a view of that name (the new one is then deleted).
    MVC_view* createView(const std::string& className, INTEG_solver* model, const char* name,
                         const char* variableList) const;

private:
    std::vector<RPT_viewFactory> m_factories;
};
