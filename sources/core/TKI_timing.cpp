/*
 * Measures named, nested sections of the run on the platform's steady clock and keeps some simpler
 * timers beside them. Opening a section pushes a frame on a stack; closing it adds the elapsed
 * ticks to the section and takes them off the enclosing section's exclusive time. Sections opened
 * by name are closed by name, those opened through a token by the token's address. One
 * process-wide set of sections serves both, while the indexed clock timers and the real-time base
 * have their own state.
 */
#include "core/TKI_timing.h"

#include <cfloat>

#include "platform/system.h"

namespace {

// The moment the runtime was loaded: clock ticks count from here, as a processor clock counts
// from the start of the process. Taken on first use, and at the latest when the library loads.
std::int64_t processOrigin()
{
    static const std::int64_t origin = platform::steadyClockNanoseconds();
    return origin;
}
// Its initialiser makes the call that fixes the origin at load time.
const std::int64_t kOriginAtLoad = processOrigin();

TKI_timingSections& processSections()
{
    static TKI_timingSections sections(&clockTicks);
    return sections;
}

struct ClockTimerSlots {
    std::vector<double> values;
    std::vector<std::int64_t> ticks;
};

ClockTimerSlots& clockTimerSlots()
{
    static ClockTimerSlots slots;
    return slots;
}

std::int64_t& realTimeBase()
{
    static std::int64_t base = platform::steadyClockNanoseconds();
    return base;
}
// Fixes the first base at load; resetRealTimeBase moves the base but not this copy.
const std::int64_t kRealTimeBaseAtLoad = realTimeBase();

}  // namespace

TKI_timingSections::TKI_timingSections(Clock clock) : clock_(clock), lastElapsed_(-DBL_MAX) {}

void TKI_timingSections::begin(const std::string& name, const void* owner)
{
    if (name.empty()) {
        reset();
        return;
    }
    auto found = sections_.find(name);
    if (found == sections_.end()) {
        found = sections_.emplace(name, t_timingSection{1, 0, 0}).first;
    } else {
        ++found->second.calls;
    }
    stack_.push_back(Frame{0, owner, found});
    // The clock is read last, so the lookup and the push are not counted in the section.
    stack_.back().start = clock_();
}

std::int64_t TKI_timingSections::closeTop(std::int64_t now)
{
    const Frame top = stack_.back();
    const std::int64_t elapsed = now - top.start;
    top.section->second.inclusive += elapsed;
    top.section->second.exclusive += elapsed;
    stack_.pop_back();
    // An inner section of 30 ticks in an outer one of 100 leaves the outer with -30 + 100 = 70
    // exclusive and 100 inclusive. Until the outer closes, its exclusive time can be negative.
    if (!stack_.empty()) stack_.back().section->second.exclusive -= elapsed;
    return elapsed;
}

double TKI_timingSections::end(const std::string& name)
{
    const std::int64_t now = clock_();
    // Only the innermost section can be ended, and only if it was opened without an owner;
    // otherwise nothing closes and the result is 0.
    if (stack_.empty() || stack_.back().owner != nullptr || stack_.back().section->first != name) return 0.0;
    return static_cast<double>(closeTop(now)) / 1000.0;
}

void TKI_timingSections::stopOwner(const void* owner)
{
    if (stack_.empty()) return;
    const std::int64_t now = clock_();
    while (!stack_.empty()) {
        // Sections still open above the owner's frame are closed with it, all at the same clock
        // reading.
        const bool last = stack_.back().owner == owner;
        closeTop(now);
        if (last) break;
    }
}

void TKI_timingSections::reset()
{
    runStart_ = clock_();
    // Frames point into sections_, so the stack is emptied together with it.
    stack_.clear();
    sections_.clear();
}

double TKI_timingSections::elapsedSeconds()
{
    const std::int64_t now = clock_();
    const double seconds = static_cast<double>(now - runStart_) / 1000.0;
    // Keeps the result above zero: less than one tick counts as one millisecond.
    lastElapsed_ = seconds > 0.0 ? seconds : 0.001;
    return lastElapsed_;
}

const TKI_timingSections& timingSections()
{
    return processSections();
}

void quantifyBegin(const std::string& name)
{
    processSections().begin(name, nullptr);
}

double quantifyEnd(const std::string& name)
{
    return processSections().end(name);
}

char* INTEG_profiler::start(char* token, const std::string& name, bool active)
{
    if (token == nullptr) return nullptr;
    *token = active ? 1 : 0;
    // The token's address identifies the frame, so the token must stay in place until it is
    // stopped.
    if (active) processSections().begin(name, token);
    return token;
}

void INTEG_profiler::stop(const char* token)
{
    if (token == nullptr || *token == 0) return;
    processSections().stopOwner(token);
}

INTEG_profiler::INTEG_profiler(const std::string& name) noexcept
{
    try {
        m_token = new char(0);
        start(m_token, name, true);
        // A restart opens no section: the token owns no frame, and closing it must not close
        // the sections opened after the restart.
        if (name.empty()) *m_token = 0;
    } catch (...) {
        delete m_token;
        m_token = nullptr;
    }
}

INTEG_profiler::~INTEG_profiler()
{
    if (m_token == nullptr) return;
    // Must come before the delete, because stop reads the token.
    stop(m_token);
    delete m_token;
    m_token = nullptr;
}

double globalElapsedSeconds()
{
    return processSections().elapsedSeconds();
}

void resetGlobalTimers()
{
    processSections().reset();
}

int clockTimerStart(int& index, double value)
{
    ClockTimerSlots& slots = clockTimerSlots();
    index = static_cast<int>(slots.values.size());
    slots.values.push_back(value);
    slots.ticks.push_back(clockTicks());
    return index;
}

void clockTimerStop(int index)
{
    ClockTimerSlots& slots = clockTimerSlots();
    if (index < 0 || static_cast<std::size_t>(index) >= slots.ticks.size()) return;
    // The slot changes from start tick to elapsed ticks: started at 500 and stopped at 740, it
    // holds 240. An index is therefore to be stopped once.
    slots.ticks[static_cast<std::size_t>(index)] = clockTicks() - slots.ticks[static_cast<std::size_t>(index)];
}

const std::vector<double>& clockTimerValues()
{
    return clockTimerSlots().values;
}

const std::vector<std::int64_t>& clockTimerTicks()
{
    return clockTimerSlots().ticks;
}

void clockTimerClear()
{
    // Both lists are emptied together because one index serves both; numbering starts again at 0.
    clockTimerSlots().values.clear();
    clockTimerSlots().ticks.clear();
}

void resetRealTimeBase()
{
    realTimeBase() = platform::steadyClockNanoseconds();
}

double realTimeSeconds()
{
    return static_cast<double>(platform::steadyClockNanoseconds() - realTimeBase()) / 1e9;
}

void steadyClockNow(std::int64_t& nanoseconds)
{
    nanoseconds = platform::steadyClockNanoseconds();
}

std::int64_t clockTicks()
{
    // Whole milliseconds, cut off: 2999999 nanoseconds give 2 ticks. clockTicksPerSecond and the
    // divisions by 1000.0 above rely on this unit.
    return (platform::steadyClockNanoseconds() - processOrigin()) / 1000000;
}

std::int64_t clockTicksPerSecond()
{
    return 1000;
}
