/*
 * Tests waiting, sleeping, unit conversion and the timing sections behind quantify_begin and
 * quantify_end. The wait functions take their clock as an argument, so most cases run on a
 * simulated clock that moves only when it is read or slept on, which makes hours or milliseconds
 * equally quick to test; one test uses the real clock. The section tests work on process-wide
 * timers and a process-wide log switch, so they reset the timers first and put the switch back at
 * the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/INTEG_topClass.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_timeFunctions.h"
#include "simula_fixture.h"

namespace {

// A simulated clock: every reading moves it on by 0.1 ms (the cost of spinning), a sleep by the
// time slept.
struct SimulatedClock {
    // The state is static because the clock is handed over as the addresses of static functions,
    // which carry no object. All cases therefore share it, and start has to be called before each
    // one.
    static double now;
    static int readings;
    static std::int64_t slept;
    static void start(double seconds)
    {
        now = seconds;
        readings = 0;
        slept = 0;
    }
    static double seconds()
    {
        ++readings;
        now += 1e-4;
        return now;
    }
    static std::int64_t ticks()
    {
        // A tick is a whole millisecond. This goes through seconds, so reading the ticks also
        // moves the clock and counts as a reading.
        return static_cast<std::int64_t>(std::floor(seconds() * 1000.0));
    }
    static void sleep(std::int64_t nanoseconds)
    {
        slept += nanoseconds;
        now += static_cast<double>(nanoseconds) / 1e9;
    }
    static const t_waitClock& clock()
    {
        static const t_waitClock simulated{&seconds, &ticks, &sleep};
        return simulated;
    }
};
double SimulatedClock::now = 0.0;
int SimulatedClock::readings = 0;
std::int64_t SimulatedClock::slept = 0;

// The process-wide log switch of the quantify gate, put back afterwards.
struct LogSwitch {
    // The initialisers save the current values when the object is created, so it must be declared
    // before a test changes the switch. The destructor restores them however the test ends.
    bool set = INTEG_topClass::logOverrideSet;
    bool on = INTEG_topClass::logOverride;
    ~LogSwitch()
    {
        INTEG_topClass::logOverrideSet = set;
        INTEG_topClass::logOverride = on;
    }
};

}  // namespace

TEST(TimeFunctions, WaitForTimeWaitsUntilTheTargetOrAnswersFalseAtOnce)
{
    struct Case {
        double time, offset, shift;
        double startsAt;
        bool waits;
        // The simulated seconds since the base when a wait returns.
        double returnsAt;
    };
    // The target is the time minus the offset, plus the shift if that is positive: 5 - 1 gives 4
    // and 5 + 2 gives 7. A target already passed answers false, and so does a time equal to its
    // offset. The row with 1e-11 shows that a difference this close to zero counts as no wait,
    // even with the clock at -1.
    const Case cases[] = {
        {5.0, 0.0, 0.0, 2.0, true, 5.0},
        {5.0, 0.0, 0.0, 6.0, false, 0.0},
        {3.0, 3.0, 0.0, 0.0, false, 0.0},
        {1e-11, 0.0, 0.0, -1.0, false, 0.0},
        {5.0, 0.0, 2.0, 2.0, true, 7.0},
        {5.0, 1.0, 0.0, 0.0, true, 4.0},
        // A shift that is not positive is not taken off.
        {5.0, 0.0, -2.0, 2.0, true, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " " << c.offset << " " << c.shift << " at "
                                        << c.startsAt);
        SimulatedClock::start(c.startsAt);
        EXPECT_EQ(waitForTime(SimulatedClock::clock(), c.time, c.offset, c.shift), c.waits);
        if (c.waits) {
            // The wait may not end early, and it may overshoot by less than 1 ms, which is ten
            // readings of this clock.
            EXPECT_GT(SimulatedClock::now, c.returnsAt);
            EXPECT_LT(SimulatedClock::now, c.returnsAt + 1e-3);
            // Most of the wait is slept, the end spun.
            const double sleptAtLeast = (c.returnsAt - c.startsAt - 0.01) * 1e9;
            EXPECT_GT(SimulatedClock::slept, static_cast<std::int64_t>(sleptAtLeast));
        } else {
            // A refusal costs exactly one look at the clock and no sleep.
            EXPECT_EQ(SimulatedClock::readings, 1);
            EXPECT_EQ(SimulatedClock::slept, 0);
        }
    }
}

TEST(TimeFunctions, WaitForTimeOnTheRealClock)
{
    // Restarting the time base makes the following readings small, so the first one can be checked
    // against half a second.
    resetTime();
    const double start = getTime(0);
    EXPECT_LT(start, 0.5);
    EXPECT_TRUE(waitForTime(start + 0.03, 0.0, 0.0));
    EXPECT_GE(getTime(0), start + 0.03);
    EXPECT_FALSE(waitForTime(start + 0.03, 0.0, 0.0));
}

TEST(TimeFunctions, SleepTimeWaitsWholeSecondsOfClockTicks)
{
    struct Case {
        double seconds;
        std::int64_t ticks;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is cut off, so 1.2 s waits 1000 ticks and 2.9 s waits 2000. Anything below one
    // second, negative values and NaN return without reading the clock.
    const Case cases[] = {{0.5, 0}, {0.9, 0}, {1.2, 1000}, {2.9, 2000}, {-3.0, 0}, {nan, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        SimulatedClock::start(100.0);
        // Worked out from the stored time directly, because calling ticks would move the clock and
        // spoil the count of readings.
        const std::int64_t before =
            static_cast<std::int64_t>(std::floor(SimulatedClock::now * 1000.0));
        sleepTime(SimulatedClock::clock(), c.seconds);
        const std::int64_t passed =
            static_cast<std::int64_t>(std::floor(SimulatedClock::now * 1000.0)) - before;
        if (c.ticks == 0) {
            EXPECT_EQ(SimulatedClock::readings, 0);
        } else {
            EXPECT_GE(passed, c.ticks);
            EXPECT_LE(passed, c.ticks + 1);
        }
    }
}

TEST(TimeFunctions, GetTimeUnits)
{
    struct Case {
        int unit;
        double value;
    };
    // Units 1 to 3 multiply the seconds by 1000 per step, -1 gives minutes and -2 hours. An
    // unknown unit such as 7 falls back to seconds.
    const Case cases[] = {{0, 2.5},     {1, 2500.0},        {2, 2.5e6}, {3, 2.5e9},
                          {-1, 2.5 / 60.0}, {-2, 2.5 / 3600.0}, {7, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_DOUBLE_EQ(timeInUnit(2.5, c.unit), c.value);
    }
}

TEST(GlobalCounter, BeginEmptiesTheSectionsAndAnEndInTheSameTickGivesOneTick)
{
    testsupport::TestSimula model;
    // A section is left open on purpose: beginning the global counter must drop both the recorded
    // sections and the stack of open ones.
    quantifyBegin("LEFT_OPEN");
    model.beginGlobalCounterTime();
    EXPECT_TRUE(timingSections().sections().empty());
    EXPECT_EQ(timingSections().openCount(), 0u);
    // An end in the same tick as the begin counts as one tick of 1 ms and not as zero. The same
    // value is kept as the last elapsed time.
    EXPECT_DOUBLE_EQ(model.endGlobalCounterTime(), 0.001);
    EXPECT_DOUBLE_EQ(timingSections().lastElapsedSeconds(), 0.001);
}

TEST(GlobalCounter, QuantifyOpensAndClosesSectionsThroughItsGate)
{
    LogSwitch restore;
    struct Case {
        const char* what;
        bool logSwitchSet, logSwitchOn;
        bool mainModel;
        bool silent;
        int debugLevel, level;
        bool force;
        bool opens;
    };
    // Force opens the gate by itself. Otherwise the log switch must be both set and on, a main
    // model must be present, and the level may not exceed the debug level. Silent mode lowers the
    // debug level to 0, so level 1 is refused even with debug level 4, while level 0 still passes.
    const Case cases[] = {
        {"forced without log or main model", false, false, false, false, 1, 4, true, true},
        {"log on, level reached", true, true, true, false, 3, 3, false, true},
        {"log on, level above the debug level", true, true, true, false, 2, 3, false, false},
        {"log switch set off", true, false, true, false, 4, 1, false, false},
        {"log switch never set", false, true, true, false, 4, 1, false, false},
        {"no main model", true, true, false, false, 4, 1, false, false},
        {"silent: debug level 0", true, true, true, true, 4, 1, false, false},
        {"silent, level 0", true, true, true, true, 4, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The timers belong to the process, so without this reset a section opened in an earlier
        // row would be counted in this one.
        resetGlobalTimers();
        INTEG_topClass::logOverrideSet = c.logSwitchSet;
        INTEG_topClass::logOverride = c.logSwitchOn;
        testsupport::TestSimula model;
        model.setDebugLevel(c.debugLevel);
        model.setSilentMode(c.silent);
        model.setMainModelPtr(c.mainModel ? &model : nullptr);
        model.quantify_begin("A", c.level, c.force);
        EXPECT_EQ(timingSections().sections().count("A"), c.opens ? 1u : 0u);
        EXPECT_EQ(timingSections().openCount(), c.opens ? 1u : 0u);
        // The end passes through the same gate as the begin. A refused end returns 0 and touches
        // nothing, which keeps the pair balanced as long as both get the same level and force.
        const double seconds = model.quantify_end("A", c.level, c.force);
        if (c.opens) {
            EXPECT_LT(seconds, 0.1);
        } else {
            EXPECT_EQ(seconds, 0.0);
        }
        EXPECT_EQ(timingSections().openCount(), 0u);
    }

    // A close of another section than the innermost one changes nothing.
    resetGlobalTimers();
    testsupport::TestSimula model;
    model.quantify_begin("A", 0, true);
    EXPECT_EQ(model.quantify_end("B", 0, true), 0.0);
    EXPECT_EQ(timingSections().openCount(), 1u);
    // A closed gate leaves the section open.
    INTEG_topClass::logOverrideSet = false;
    EXPECT_EQ(model.quantify_end("A", 0, false), 0.0);
    EXPECT_EQ(timingSections().openCount(), 1u);
    model.quantify_end("A", 0, true);
    EXPECT_EQ(timingSections().openCount(), 0u);
    // Of the three attempts to close the section only the last one succeeded, so it counts as a
    // single call.
    EXPECT_EQ(timingSections().sections().at("A").calls, 1);
}
