/*
 * Turns each report update into a question to the host, whether the run should stop. The view's
 * name, given once through createPlotView, picks the way update asks.
 */
#include "reports/RPT_plot.h"

#include <cstring>

#include "MVC/INTEG_interfaceComm.h"
#include "MVC/MVC_model.h"
#include "core/ERROR_INFO.h"
#include "core/INTEG_topClass.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "solver/INTEG_solver.h"

RPT_plot::RPT_plot(MVC_model* model, const char* name, const char* variableList)
    : MVC_view(model, name, variableList, false, false, false)
{
}

RPT_plot::~RPT_plot() = default;

void RPT_plot::update(double, INTEG_calculation_stamp* stamp)
{
    // A stamp that already carries a stop is left alone, so that reporting the stop does not raise
    // it again.
    if (stamp != nullptr && (stamp->result.isStop() || stamp->kind == "steady-internal")) return;
    if (m_name == "#MONITOR") {
        const bool forced = stamp != nullptr && stamp->forcedReport;
        // A null stamp has no kind to test and counts as a report worth checking; a forced report
        // is checked even for "alg-internal".
        if (model() != nullptr && (forced || stamp == nullptr || stamp->kind != "alg-internal"))
            model()->checkStopButton(stamp, forced);
    } else if (m_name == "#PROGRAMATIC") {
        INTEG_topClass* top = topClass();
        if (top != nullptr && top->commRefreshFunction != nullptr && top->commRefreshFunction())
            throw ERROR_INFO(true, kStopButtonMessage);
    }
}

MVC_view* createPlotView(const char* className, INTEG_solver* model, const char* fileName,
                         const char* variableList)
{
    if (className == nullptr || std::strcmp(className, "RPT_plot") != 0) return nullptr;
    return new RPT_plot(model, fileName, variableList);
}
