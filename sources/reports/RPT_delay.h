#pragma once
// The delay line of one variable: the time history behind the delay functions of model code.
// Every update (of every reported period, active or not) appends (time, value); delayedValue(t,
// d, v) answers the value the variable had at q = t - d, v being its value now at t.
//
// Answers, with times compared to 1e-10: the last answer again for the same q (one-entry cache);
// the variable's current value while the history is empty; the first recorded value for q at or
// before the first recorded time; the line from the last record to (t, v) for q after the last
// record; otherwise the recorded value at q, or the line between the two records around q. The
// search starts where the last one ended, so queries that move slowly cost little.
//
// An INTEG_BEGIN report 0.01 or more before the last record (the run went back in time) and
// resetHistory empty the history and the cache ("[INITIAL] Resetting delay history for variable
// <name>" at DBG1).
#include <deque>
#include <utility>

#include "MVC/MVC_view.h"
#include "core/ZELINT_export.h"

class MVC_model;
class MVC_symbol_info;

class ZELINT_API RPT_delay : public MVC_view {
public:
    // Named viewName, without a variable list; the variable is not owned.
    RPT_delay(MVC_model* model, MVC_symbol_info* variable, const char* viewName);
    ~RPT_delay() override;
    void update(double time, INTEG_calculation_stamp* stamp) override;
    // Reported in every period.
    int reportClass() override { return 3; }
    bool alwaysUpdate() override { return true; }
    virtual void resetHistory();

    double delayedValue(double t, double delay, double now);

    const std::deque<std::pair<double, double>>& history() const { return m_history; }
    MVC_symbol_info* variable() const { return m_variable; }

private:
    double answer(double q, double t, double now);

    // A query time no model asks: the cache holds no answer.
    static constexpr double kNoQuery = -3.2245435e+91;

    std::deque<std::pair<double, double>> m_history;
    int m_cursor = -1;
    double m_lastTime = -1.0;
    double m_lastValue = 0.0;
    double m_lastQuery = kNoQuery;
    double m_lastResult = 0.0;
    MVC_symbol_info* m_variable;
};
