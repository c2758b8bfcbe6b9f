/*
 * Checks section timing, first on an object driven by a hand-moved clock and then on the
 * process-wide one that uses real time. Sections form a stack: opening pushes a frame, closing
 * pops it and books its time under the section's name, and time spent in an inner section is taken
 * out of the exclusive time of the one around it. Frames opened by a profiler carry an owner and
 * are closed through that owner, together with whatever is still open above them. The process-wide
 * tests share one state, so they reset it at their start and end. The remaining tests cover the
 * real-time base, the numbered clock slots and the raw clocks.
 */
#include "core/TKI_timing.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <thread>

namespace {

// The clock of the sections under test: tests move it by hand.
std::int64_t g_now = 0;
// One step of this clock counts as a millisecond: the sections divide by 1000 to report seconds.
std::int64_t manualClock()
{
    return g_now;
}

// GoogleTest builds a new fixture for each test, so sections starts empty, whereas g_now outlives
// the test and has to be put back in SetUp.
class TimingSectionsTest : public testing::Test {
protected:
    void SetUp() override { g_now = 1000; }
    TKI_timingSections sections{&manualClock};

    const t_timingSection& section(const std::string& name) { return sections.sections().at(name); }
};

}  // namespace

TEST_F(TimingSectionsTest, NestedSectionsChargeExclusiveTimeToTheInnerOne)
{
    sections.begin("A", nullptr);
    g_now += 100;
    sections.begin("B", nullptr);
    g_now += 30;
    EXPECT_DOUBLE_EQ(sections.end("B"), 0.030);
    g_now += 20;
    EXPECT_DOUBLE_EQ(sections.end("A"), 0.150);

    // A was open for 100 + 30 + 20 = 150 ticks, and the 30 spent in B are taken off its exclusive
    // time.
    EXPECT_EQ(section("A").calls, 1);
    EXPECT_EQ(section("A").inclusive, 150);
    EXPECT_EQ(section("A").exclusive, 120);
    EXPECT_EQ(section("B").inclusive, 30);
    EXPECT_EQ(section("B").exclusive, 30);
    EXPECT_EQ(sections.openCount(), 0u);
}

TEST_F(TimingSectionsTest, RepeatedAndRecursiveOpeningsCountEachCall)
{
    for (int i = 0; i < 3; ++i) {
        sections.begin("loop", nullptr);
        g_now += 10;
        sections.begin("loop", nullptr);
        g_now += 5;
        sections.end("loop");
        sections.end("loop");
    }
    EXPECT_EQ(section("loop").calls, 6);
    // In one pass the outer opening lasts 15 ticks and the inner one 5. Inclusive time adds both
    // and so counts the inner 5 twice, while exclusive time adds 10 + 5 and equals the time that
    // really passed.
    EXPECT_EQ(section("loop").inclusive, 3 * (15 + 5));
    EXPECT_EQ(section("loop").exclusive, 3 * 15);
}

TEST_F(TimingSectionsTest, EndOfAnotherSectionChangesNothing)
{
    sections.begin("outer", nullptr);
    sections.begin("inner", nullptr);
    g_now += 50;
    // Just the innermost section can be closed by name. A call for another one returns 0.0 and
    // leaves the stack alone; the 50 ticks are not booked yet, because times are added when a
    // section closes.
    EXPECT_EQ(sections.end("outer"), 0.0);
    EXPECT_EQ(sections.end("missing"), 0.0);
    EXPECT_EQ(sections.openCount(), 2u);
    EXPECT_EQ(section("outer").inclusive, 0);
    EXPECT_EQ(section("inner").inclusive, 0);

    TKI_timingSections empty(&manualClock);
    EXPECT_EQ(empty.end("outer"), 0.0);
}

TEST_F(TimingSectionsTest, ProfilerFrameIsClosedOnlyByItsOwner)
{
    // The address of the token identifies the owner of the frame.
    char token = 1;
    sections.begin("profiled", &token);
    g_now += 10;
    // The name matches and the frame is on top, yet end refuses it because it has an owner.
    EXPECT_EQ(sections.end("profiled"), 0.0);
    EXPECT_EQ(sections.openCount(), 1u);
    sections.stopOwner(&token);
    EXPECT_EQ(sections.openCount(), 0u);
    EXPECT_EQ(section("profiled").inclusive, 10);
}

TEST_F(TimingSectionsTest, StoppingAProfilerClosesSectionsLeftOpenInsideIt)
{
    char token = 1;
    sections.begin("outside", nullptr);
    g_now += 5;
    sections.begin("profiled", &token);
    g_now += 10;
    sections.begin("left open", nullptr);
    g_now += 7;
    // Closes "left open" first and "profiled" after it, both at the same clock value: 7 ticks for
    // the inner one, 10 + 7 = 17 for the outer one, and 17 - 7 = 10 exclusive.
    sections.stopOwner(&token);

    EXPECT_EQ(sections.openCount(), 1u);
    EXPECT_EQ(section("left open").inclusive, 7);
    EXPECT_EQ(section("profiled").inclusive, 17);
    EXPECT_EQ(section("profiled").exclusive, 10);
    g_now += 3;
    // 5 + 17 + 3 = 25 ticks in total. The 7 ticks of "left open" are already part of the 17, so
    // they are not subtracted a second time.
    EXPECT_DOUBLE_EQ(sections.end("outside"), 0.025);
    EXPECT_EQ(section("outside").exclusive, 25 - 17);
}

TEST_F(TimingSectionsTest, ResetAndElapsedSeconds)
{
    // Marks that elapsedSeconds has not been asked yet.
    EXPECT_EQ(sections.lastElapsedSeconds(), -DBL_MAX);
    sections.begin("A", nullptr);
    sections.reset();
    EXPECT_EQ(sections.openCount(), 0u);
    EXPECT_TRUE(sections.sections().empty());
    // The clock has not moved since the reset, and the result is still one tick: that is a lower
    // limit, not an offset, as 1500 ticks later give exactly 1.5.
    EXPECT_DOUBLE_EQ(sections.elapsedSeconds(), 0.001);
    g_now += 1500;
    EXPECT_DOUBLE_EQ(sections.elapsedSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(sections.lastElapsedSeconds(), 1.5);

    sections.begin("B", nullptr);
    sections.begin("", nullptr);  // an empty name resets instead of opening
    EXPECT_EQ(sections.openCount(), 0u);
    EXPECT_TRUE(sections.sections().empty());
    EXPECT_DOUBLE_EQ(sections.elapsedSeconds(), 0.001);
}

TEST(TimingProcessWide, QuantifyAndProfilerShareOneStack)
{
    resetGlobalTimers();
    EXPECT_DOUBLE_EQ(globalElapsedSeconds(), 0.001);
    quantifyBegin("outer");
    char token = 0;
    // An active start hands its token pointer back and sets the token to 1, the mark that stop
    // looks for.
    EXPECT_EQ(INTEG_profiler::start(&token, "profiled", true), &token);
    EXPECT_EQ(token, 1);
    quantifyBegin("inner");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    INTEG_profiler::stop(&token);  // closes "inner" with it
    EXPECT_EQ(timingSections().openCount(), 1u);
    // With "inner" and "profiled" gone, "outer" is on top again and can be closed by name.
    EXPECT_GT(quantifyEnd("outer"), 0.0);

    const auto& table = timingSections().sections();
    ASSERT_EQ(table.size(), 3u);
    // The sleep lasts 20 ms; the lower limit leaves room for clock rounding.
    EXPECT_GE(table.at("inner").inclusive, 15);
    EXPECT_GE(table.at("profiled").inclusive, table.at("inner").inclusive);
    EXPECT_EQ(table.at("profiled").exclusive, table.at("profiled").inclusive - table.at("inner").inclusive);
    EXPECT_GE(globalElapsedSeconds(), 0.015);
    resetGlobalTimers();
}

TEST(TimingProcessWide, InactiveProfilerDoesNothing)
{
    resetGlobalTimers();
    char token = 1;
    EXPECT_EQ(INTEG_profiler::start(&token, "never", false), &token);
    // An inactive start writes 0 over the old 1, so the later stop knows that it has nothing to
    // close and leaves "open" on the stack.
    EXPECT_EQ(token, 0);
    EXPECT_EQ(timingSections().openCount(), 0u);
    quantifyBegin("open");
    INTEG_profiler::stop(&token);
    EXPECT_EQ(timingSections().openCount(), 1u);
    // A null token opens nothing, even with the active flag set.
    EXPECT_EQ(INTEG_profiler::start(nullptr, "x", true), nullptr);
    INTEG_profiler::stop(nullptr);
    EXPECT_EQ(timingSections().openCount(), 1u);
    resetGlobalTimers();
}

TEST(TimingProcessWide, AProfilerTimesTheScopeItLivesIn)
{
    resetGlobalTimers();
    {
        // The constructor opens the section and the destructor closes it, so the braces decide
        // what is measured.
        INTEG_profiler outer("outer");
        EXPECT_EQ(timingSections().openCount(), 1u);
        for (int call = 0; call < 2; ++call) {
            INTEG_profiler inner("inner");
            quantifyBegin("left open");  // closed with the profiler around it
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        EXPECT_EQ(timingSections().openCount(), 1u);
    }
    EXPECT_EQ(timingSections().openCount(), 0u);
    const auto& table = timingSections().sections();
    EXPECT_EQ(table.at("outer").calls, 1);
    EXPECT_EQ(table.at("inner").calls, 2);
    EXPECT_EQ(table.at("left open").calls, 2);
    // Two sleeps of 3 ms make at least 6, less one for rounding. The time of "left open" is
    // contained in "inner", which is why the next check subtracts "inner" alone.
    EXPECT_GE(table.at("inner").inclusive, 5);
    EXPECT_EQ(table.at("outer").exclusive,
              table.at("outer").inclusive - table.at("inner").inclusive);
    resetGlobalTimers();
}

TEST(TimingProcessWide, AProfilerWithoutANameRestartsTimingAndClosesNothing)
{
    resetGlobalTimers();
    quantifyBegin("before");
    {
        // The empty name drops "before" along with the whole table.
        INTEG_profiler restart("");
        EXPECT_EQ(timingSections().openCount(), 0u);
        EXPECT_TRUE(timingSections().sections().empty());
        quantifyBegin("after");
    }
    // The restart owns no section: the one opened after it stays open.
    EXPECT_EQ(timingSections().openCount(), 1u);
    EXPECT_GE(quantifyEnd("after"), 0.0);
    EXPECT_EQ(timingSections().sections().at("after").calls, 1);
    resetGlobalTimers();
}

TEST(TimingRealTime, SecondsSinceTheBase)
{
    resetRealTimeBase();
    const double first = realTimeSeconds();
    EXPECT_GE(first, 0.0);
    // A small first reading shows that the base was really moved to the present.
    EXPECT_LT(first, 0.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(realTimeSeconds() - first, 0.004);
}

TEST(TimingClockSlots, StartAndStop)
{
    // Slots stay for the life of the process, so the expected index is counted from those that
    // already exist.
    const std::size_t first = clockTimerValues().size();
    int index = -1;
    // An index of -1 asks for a new slot, whose number comes back both as the result and through
    // the reference.
    EXPECT_EQ(clockTimerStart(index, 2.5), static_cast<int>(first));
    EXPECT_EQ(index, static_cast<int>(first));
    int second = -1;
    clockTimerStart(second, 7.0);
    EXPECT_EQ(second, index + 1);
    EXPECT_EQ(clockTimerValues()[first], 2.5);
    // One slot entry has two meanings: the start tick while the timer runs, and the elapsed ticks
    // once it is stopped. It must be read before the stop to be compared later.
    const std::int64_t startTicks = clockTimerTicks()[first];
    EXPECT_GE(startTicks, 0);

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clockTimerStop(index);
    const std::int64_t elapsed = clockTimerTicks()[first];
    EXPECT_GE(elapsed, 4);
    EXPECT_LE(elapsed, clockTicks() - startTicks);

    const std::vector<std::int64_t> before = clockTimerTicks();
    // The size is the first index out of range; neither it nor -1 may change a slot.
    clockTimerStop(static_cast<int>(before.size()));
    clockTimerStop(-1);
    EXPECT_EQ(clockTimerTicks(), before);
}

TEST(TimingClocks, TicksAndSteadyClock)
{
    EXPECT_EQ(clockTicksPerSecond(), 1000);
    std::int64_t a = 0;
    std::int64_t b = 0;
    steadyClockNow(a);
    const std::int64_t ticks = clockTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    steadyClockNow(b);
    EXPECT_GE(ticks, 0);
    // The steady clock counts nanoseconds, so 3 ms are 3000000, while clockTicks counts
    // milliseconds and is given one tick of slack.
    EXPECT_GE(b - a, 3000000);
    EXPECT_GE(clockTicks(), ticks + 2);
}
