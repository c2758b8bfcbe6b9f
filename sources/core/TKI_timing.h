#pragma once
// Timing sections for the run statistics: named, nestable sections with call counts, inclusive
// and exclusive times, a global run counter, and numbered clock-timer slots. Times are clock
// ticks of a steady clock, 1000 per second, counted from the start of the process. All state is
// process-wide and unlocked (the calculation runs in one thread).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Totals of one section, in clock ticks.
struct t_timingSection {
    std::int64_t calls = 0;
    std::int64_t inclusive = 0;
    // Inclusive time minus the time of the sections opened inside it.
    std::int64_t exclusive = 0;
};

// The section table, the stack of open sections and the run counter. The process keeps one
// (timingSections()); the clock it reads is given at construction.
class TKI_timingSections {
public:
    using Clock = std::int64_t (*)();
    explicit TKI_timingSections(Clock clock);

    // Opens the named section on top of the stack (owner: a profiler token, or null); the
    // clock is read last. An empty name resets everything instead.
    void begin(const std::string& name, const void* owner);
    // Closes the top section when it is the named one and has no owner; its seconds, else 0.
    double end(const std::string& name);
    // Closes every section from the top down to and including the one of this owner.
    void stopOwner(const void* owner);
    // The run counter restarts; the stack and the table are emptied.
    void reset();
    // Seconds since the run counter started (0.001 when not positive), also stored.
    double elapsedSeconds();

    const std::map<std::string, t_timingSection>& sections() const { return sections_; }
    std::size_t openCount() const { return stack_.size(); }
    // The value stored by elapsedSeconds; -1.7976931348623157e308 until first measured.
    double lastElapsedSeconds() const { return lastElapsed_; }

private:
    struct Frame {
        std::int64_t start;
        const void* owner;
        std::map<std::string, t_timingSection>::iterator section;
    };
    // Charges the top frame with the time up to now and pops it.
    std::int64_t closeTop(std::int64_t now);

    Clock clock_;
    std::map<std::string, t_timingSection> sections_;
    std::vector<Frame> stack_;
    std::int64_t runStart_ = 0;
    double lastElapsed_;
};

// The process-wide sections.
const TKI_timingSections& timingSections();

// Opens a section of the process-wide table; an empty name resets all timing.
void quantifyBegin(const std::string& name);
// Closes the innermost section when it has this name and belongs to no profiler; its seconds,
// else 0 with nothing changed.
double quantifyEnd(const std::string& name);

// A scope timer: generated model code places one around a phase or a function, so that the
// section of its name is open exactly while the object lives. Not copyable: the token's address
// identifies the object's frame on the timing stack.
class INTEG_profiler {
public:
    // Opens the named section with a new token as owner. An empty name resets all timing
    // instead and opens nothing, so the destructor then closes nothing. Never throws: a failure
    // leaves no token, and the destructor then does nothing.
    explicit INTEG_profiler(const std::string& name) noexcept;
    // Closes the token's section, with every section left open inside it, and frees the token.
    ~INTEG_profiler();
    INTEG_profiler(const INTEG_profiler&) = delete;
    INTEG_profiler& operator=(const INTEG_profiler&) = delete;

    // Stores `active` in the token; when active, opens the named section with the token as
    // owner (an empty name resets all timing instead). Returns the token.
    static char* start(char* token, const std::string& name, bool active);
    // For an active token: closes the token's section and every section left open above it.
    static void stop(const char* token);

private:
    // One byte holding the active flag; owned; null when the constructor failed.
    char* m_token = nullptr;
};

// A profiler section of a reader or writer of the runtime, open from construction to
// destruction (closed on every way out); nothing when inactive.
class t_profilerSection {
public:
    t_profilerSection(const char* name, bool active) { INTEG_profiler::start(&m_token, name, active); }
    ~t_profilerSection() { INTEG_profiler::stop(&m_token); }
    t_profilerSection(const t_profilerSection&) = delete;
    t_profilerSection& operator=(const t_profilerSection&) = delete;

private:
    char m_token = 0;
};

double globalElapsedSeconds();
void resetGlobalTimers();

// Appends a slot holding `value` and the current ticks; index receives the slot's number.
int clockTimerStart(int& index, double value);
// The slot's ticks become the ticks elapsed since its start; other indices are ignored.
void clockTimerStop(int index);
const std::vector<double>& clockTimerValues();
const std::vector<std::int64_t>& clockTimerTicks();
// Empties both slot arrays (the real-time report starts again from new slots).
void clockTimerClear();

// The real-time base: an instant of the steady clock, taken when the runtime is loaded and again
// by resetRealTimeBase. Real-time pacing and its pauses measure against it.
void resetRealTimeBase();
// Seconds of the steady clock since the real-time base.
double realTimeSeconds();

// The steady clock in nanoseconds.
void steadyClockNow(std::int64_t& nanoseconds);
// Milliseconds of the steady clock since the process started.
std::int64_t clockTicks();
std::int64_t clockTicksPerSecond();
