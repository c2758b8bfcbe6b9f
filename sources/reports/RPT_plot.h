#pragma once
// The view a user interface attaches to watch a running model; it records nothing. Under the
// name "#MONITOR" every update (but those of "alg-internal" calculations, unless the solver
// forces the report) asks the host's communication object whether STOP was pressed; under
// "#PROGRAMATIC" it calls the refresh function registered with commSetRefreshFunction, and an
// answer true stops the run. Both raise ERROR_INFO(true, "Button STOP activated"). Updates of
// "steady-internal" calculations and of stamps already carrying a stop do nothing; views of
// other names do nothing at all.
#include "MVC/MVC_view.h"
#include "core/ZELINT_export.h"

class INTEG_solver;
class MVC_model;

class ZELINT_API RPT_plot : public MVC_view {
public:
    RPT_plot(MVC_model* model, const char* name, const char* variableList);
    ~RPT_plot() override;
    void update(double time, INTEG_calculation_stamp* stamp) override;
};

// A new RPT_plot when className is exactly "RPT_plot"; null otherwise.
ZELINT_API MVC_view* createPlotView(const char* className, INTEG_solver* model, const char* fileName,
                                    const char* variableList);
