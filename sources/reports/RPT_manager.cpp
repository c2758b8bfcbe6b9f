/*
 * Tries the factories in their registered order until one returns a view, then checks that the
 * model took that view in.
 */
#include "reports/RPT_manager.h"

#include "MVC/MVC_view.h"
#include "reports/RPT_plot.h"
#include "reports/RPT_stationary.h"
#include "reports/RPT_table.h"
#include "reports/RPT_tableDeck.h"
#include "solver/INTEG_solver.h"

RPT_manager::RPT_manager()
    : m_factories{&createTableView, &createTableDeckView, &createStationaryView, &createPlotView}
{
}

RPT_manager::~RPT_manager() = default;

MVC_view* RPT_manager::createView(const std::string& className, INTEG_solver* model, const char* name,
                                  const char* variableList) const
{
    for (RPT_viewFactory factory : m_factories) {
        MVC_view* view = factory(className.c_str(), model, name, variableList);
        if (view == nullptr) continue;
        // The model answering another view means the name was taken, so the new one has no owner
        // and is deleted here. Without a model the check is skipped and the caller gets the view.
        if (model != nullptr && model->findView(view->name()) != view) {
            delete view;
            return nullptr;
        }
        return view;
    }
    return nullptr;
}
