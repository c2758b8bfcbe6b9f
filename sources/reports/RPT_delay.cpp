/*
 * Records a variable's value at each update and interpolates in that history to answer delayed
 * queries. update appends to m_history and mirrors the newest record in m_lastTime and
 * m_lastValue; delayedValue checks the one-entry cache and otherwise calls answer, which moves
 * m_cursor to the segment it used. resetHistory clears records, cursor and cache together, since
 * the last two depend on the first.
 */
#include "reports/RPT_delay.h"

#include <cmath>

#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_numberText.h"
#include "kernel/INTEG_calculation_stamp.h"

namespace {

const double kTimeTolerance = 1e-10;
// A period that starts this much before the last record means the run went back in time.
const double kRestartGap = 0.01;

}  // namespace

RPT_delay::RPT_delay(MVC_model* model, MVC_symbol_info* variable, const char* viewName)
    : MVC_view(model, viewName, nullptr, true, true, false), m_variable(variable)
{
}

RPT_delay::~RPT_delay() = default;

void RPT_delay::update(double time, INTEG_calculation_stamp* stamp)
{
    // The reset must come before the append below, or the new record would be erased with the old
    // ones and times would no longer ascend.
    if (stamp != nullptr && stamp->result.m_status == INTEG_BEGIN && !m_history.empty() &&
        time <= m_history.back().first - kRestartGap)
        resetHistory();
    m_lastValue = m_variable != nullptr ? m_variable->valueAsReal() : 0.0;
    m_lastTime = time;
    m_history.emplace_back(time, m_lastValue);
}

void RPT_delay::resetHistory()
{
    if (INTEG_topClass* top = topClass())
        top->logLine("DBG1", "[INITIAL] Resetting delay history for variable " +
                                 (m_variable != nullptr ? m_variable->name() : std::string()));
    m_history.clear();
    m_cursor = -1;
    // The cached answer came from the history just forgotten.
    m_lastQuery = kNoQuery;
}

double RPT_delay::delayedValue(double t, double delay, double now)
{
    const double q = t - delay;
    if (std::fabs(q - m_lastQuery) < kTimeTolerance) return m_lastResult;
    m_lastQuery = q;
    m_lastResult = answer(q, t, now);
    return m_lastResult;
}

double RPT_delay::answer(double q, double t, double now)
{
    if (m_history.empty()) return m_variable != nullptr ? m_variable->valueAsReal() : now;
    if (q <= m_history.front().first + kTimeTolerance) {
        m_cursor = 0;
        return m_history.front().second;
    }
    const int last = static_cast<int>(m_history.size()) - 1;
    if (m_cursor < 0 || m_cursor > last) m_cursor = last;
    if (q - kTimeTolerance > m_lastTime) {
        m_cursor = last;
        // With a last record (2, 5), t = 3 and now = 9, a query at 2.5 gives 7.
        return interpolateLinear(q, m_lastTime, t, m_lastValue, now);
    }
    // A single record forms no segment; going on would make lower -1.
    if (last == 0) return m_history.front().second;
    const auto& e = m_history[static_cast<std::size_t>(m_cursor)];
    if (std::fabs(e.first - q) < kTimeTolerance) return e.second;
    int lower = m_cursor;
    if (e.first < q + kTimeTolerance) {
        // Forward: the segment [lower, lower + 1] holding q, lower kept below the last record.
        if (lower >= last) lower = last - 1;
        // With records at 0, 1, 2 and 3, the cursor at 0 and q = 1.5, lower stops at 1. From a
        // cursor at 3 the backward loop below also reaches 1, so both directions settle on the
        // segment from 1 to 2.
        while (lower + 1 < last && m_history[static_cast<std::size_t>(lower + 1)].first < q + kTimeTolerance)
            ++lower;
    } else {
        // Backward: the first record at or before q; the first record lies before q.
        while (lower > 0 && m_history[static_cast<std::size_t>(lower)].first > q - kTimeTolerance) --lower;
    }
    m_cursor = lower;
    const auto& p = m_history[static_cast<std::size_t>(lower)];
    const auto& n = m_history[static_cast<std::size_t>(lower + 1)];
    return interpolateLinear(q, p.first, n.first, p.second, n.second);
}
