// The performance report: the section table in order of inclusive time, the note of a run
// without its phase sections, and the real-time log in both forms; pauses of the real-time
// pacing.
#include "kernel/INTEG_performanceReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kernel/INTEG_simula.h"

namespace {

// The clock of the sections that the tests build: moved by hand.
std::int64_t g_now = 0;
// Returns the hand-set counter, which makes the times in the expected tables exact. The reports
// show 1000 ticks as one second.
std::int64_t manualClock()
{
    return g_now;
}

// Opens and closes a section so that it holds `ticks` of inclusive time.
void timeSection(TKI_timingSections& sections, const std::string& name, std::int64_t ticks)
{
    // The clock moves between begin and end, so the ticks also count towards a section that is
    // still open around this one.
    sections.begin(name, nullptr);
    g_now += ticks;
    sections.end(name);
}

// The total of 10.000 seconds is fixed in this text, so it fits just those reports that are made
// with a total of 10.0.
const char* const kHead =
    "<h2>SIMULATION PERFORMANCE ANALYSIS</h2><h3>TOTAL TIME CONSUMED: 10.000 seconds</h3>"
    "<h3>FUNCTION CALLING TABLE, SORTED BY INCLUSIVE(s)</h3>\n";
const char* const kNote =
    "<p>Note: simulation executed without full performance analysis information might be "
    "incomplete.</p>\n";
const char* const kTableStart =
    "<p>Information:</p><ul><li>Inclusive(s): execution time in seconds of a given function.</li>"
    "<li>Exclusive(s): execution time in seconds of a given function without taking into "
    "account the functions it calls.</li></ul>"
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"Statistics\">\n"
    "<tr><th nowrap=\"nowrap\"><b>#</b></th><th nowrap=\"nowrap\"><b>ID</b></th>"
    "<th nowrap=\"nowrap\"><b>INCLUSIVE(s)</b></th><th nowrap=\"nowrap\"><b>INCLUSIVE(%)</b></th>"
    "<th nowrap=\"nowrap\"><b>EXCLUSIVE(s)</b></th><th nowrap=\"nowrap\"><b>EXCLUSIVE(%)</b></th>"
    "<th nowrap=\"nowrap\"><b>CALLS</b></th></tr>\n";
const char* const kTableEnd = "</table>\n<br/>\n";

// The cells follow the column order of the table head: position, name, inclusive seconds and
// percent, exclusive seconds and percent, calls.
std::string row(const std::vector<std::string>& cells)
{
    std::string text = "<tr>";
    for (const std::string& cell : cells) text += "<td nowrap=\"nowrap\">" + cell + "</td>";
    return text + "</tr>\n";
}

}  // namespace

TEST(PerformanceAnalysis, SectionsInDescendingInclusiveTimeWithTiesInNameOrder)
{
    g_now = 0;
    TKI_timingSections sections(&manualClock);
    timeSection(sections, "beta", 2000);
    // gamma is open from tick 2000 to 5000, which makes 3.000 s inclusive, or 30 percent of 10 s.
    // The 2000 ticks of alpha inside it leave 1.000 s exclusive. The later call adds no time but
    // raises its count to 2.
    sections.begin("gamma", nullptr);
    g_now += 1000;
    timeSection(sections, "alpha", 2000);  // inside gamma: off gamma's exclusive time
    sections.end("gamma");
    timeSection(sections, "gamma", 0);     // a second call

    const std::string html = performanceAnalysisHtml(sections.sections(), 10.0, "<h2>RT</h2>");
    // alpha and beta tie at 2.000 s; alpha comes first although beta was timed earlier. The
    // real-time text passed as the last argument is appended unchanged.
    const std::string expected =
        std::string(kHead) + kNote + kTableStart +
        row({"0", "gamma", "3.000", "30.00", "1.000", "10.00", "2"}) +
        row({"1", "alpha", "2.000", "20.00", "2.000", "20.00", "1"}) +
        row({"2", "beta", "2.000", "20.00", "2.000", "20.00", "1"}) + kTableEnd + "<h2>RT</h2>";
    EXPECT_EQ(html, expected);
}

TEST(PerformanceAnalysis, EmptyTableAndTheNoteOfAnIncompleteRun)
{
    const std::map<std::string, t_timingSection> none;
    EXPECT_EQ(performanceAnalysisHtml(none, 10.0, ""),
              std::string(kHead) + kNote + kTableStart + kTableEnd);

    // Either phase section is enough to drop the note; a section name is shown as text.
    const struct {
        std::vector<std::string> names;
        bool full;
    } cases[] = {
        {{}, false},
        {{"INIT_COMPONENTS"}, true},
        {{"INIT_EXPERIMENT"}, true},
        {{"INIT_COMPONENTS", "INIT_EXPERIMENT"}, true},
        {{"INIT_components", "model<x>"}, false},
    };
    // Names must match exactly, including case: "INIT_components" does not count as a phase
    // section.
    for (const auto& c : cases) {
        std::map<std::string, t_timingSection> sections;
        for (const std::string& name : c.names) sections[name] = t_timingSection{1, 0, 0};
        SCOPED_TRACE(c.names.empty() ? std::string("none") : c.names.front());
        EXPECT_EQ(hasFullPerformanceInfo(sections), c.full);
        const std::string html = performanceAnalysisHtml(sections, 10.0, "");
        // The note and the full-information answer must be opposites, which ties the report to
        // hasFullPerformanceInfo.
        EXPECT_EQ(html.find(kNote) != std::string::npos, !c.full);
        // The raw angle brackets must not reach the page, where a browser would take them for a
        // tag.
        EXPECT_EQ(html.find("model<x>"), std::string::npos);
    }
}

TEST(PerformanceAnalysis, ProcessWideSectionsAndTotal)
{
    // The timers are shared by the whole process, so sections left by other tests have to be
    // cleared first.
    resetGlobalTimers();
    quantifyBegin("INIT_EXPERIMENT");
    quantifyEnd("INIT_EXPERIMENT");
    const double total = globalElapsedSeconds();
    std::string html = "earlier text";
    EXPECT_TRUE(printPerformanceAnalysis(html, false));
    // Searching backwards from position 0 can match just the start of the text. The earlier
    // content has therefore been replaced, not extended.
    EXPECT_EQ(html.rfind("<h2>SIMULATION PERFORMANCE ANALYSIS</h2>", 0), 0u);
    char totalText[32];
    std::snprintf(totalText, sizeof totalText, "%.3f", total);
    EXPECT_NE(html.find(std::string("TOTAL TIME CONSUMED: ") + totalText + " seconds"),
              std::string::npos);
    EXPECT_NE(html.find("<td nowrap=\"nowrap\">INIT_EXPERIMENT</td>"), std::string::npos);
    EXPECT_EQ(html.find("<p>Note:"), std::string::npos);
    EXPECT_TRUE(hasFullPerformanceInfo());
    EXPECT_NE(html.find("<h2>REAL TIME LOG</h2>"), std::string::npos);
    resetGlobalTimers();
    // The reset removes the phase section, so the run no longer counts as fully analysed.
    EXPECT_FALSE(hasFullPerformanceInfo());
}

TEST(RealTimeLog, IntervalsThatMissedRealTimeAsLines)
{
    // Deadlines are in seconds and elapsed times in milliseconds. 150 ms exceeds 0.1 s in the
    // second interval, so two of three equal intervals are in time, or 66.67 percent. The late one
    // starts after the first 0.1 s and ends at 0.2 s.
    const std::string html = realTimeLogHtml({0.1, 0.1, 0.1}, {50, 150, 80}, false);
    EXPECT_EQ(html,
              "<h2>REAL TIME LOG</h2>\n"
              "<h3>Achieved real time throughout 66.67% of the simulation.</h3>\n\n"
              "Real time not reached from TIME = 0.1 s to TIME = 0.2 s. Expected runtime 0.1 s, "
              "elapsed time 0.15 s<br/>\n"
              "<br/>");
    // Every interval in time: no line; an interval exactly at its deadline counts as in time.
    EXPECT_EQ(realTimeLogHtml({0.5, 1.0}, {500, 20}, false),
              "<h2>REAL TIME LOG</h2>\n"
              "<h3>Achieved real time throughout 100.00% of the simulation.</h3>\n\n<br/>");
}

TEST(RealTimeLog, ChartOfDeadlinesAndElapsedTimes)
{
    // The same samples as in the line form, so the percentage is the same and just the
    // presentation differs.
    const std::string html = realTimeLogHtml({0.1, 0.1, 0.1}, {50, 150, 80}, true);
    const std::string head =
        "<h2>REAL TIME LOG</h2>\n"
        "<h3>Achieved real time throughout 66.67% of the simulation.</h3>\n\n"
        "<div style=\"width:75%;\">\n"
        "  <canvas id=\"canvas_rt_deadline\"></canvas>\n"
        "  <button style=\"width:15%; display: inline-block;\" id=\"showPlot_rt_deadline\">Show "
        "Plots</button>\n"
        "  <button style=\"width:15%; display: inline-block;\" id=\"hidePlot_rt_deadline\">Hide "
        "Plots</button>\n"
        "</div>\n"
        "<script>\n"
        "window.onload = function() {\n"
        "var ctx_rt_deadline = document.getElementById(\"canvas_rt_deadline\").getContext(\"2d\");\n"
        "window.myLine_rt_deadline = new Chart(ctx_rt_deadline, config_rt_deadline);\n"
        "};\n";
    EXPECT_EQ(html.substr(0, head.size()), head);
    // The closing text is exactly 15 characters long, counting its line break.
    EXPECT_EQ(html.substr(html.size() - 15), "</script>\n<br/>");
    EXPECT_EQ(html.find("Real time not reached"), std::string::npos);
    // The labels are running sums of the deadlines, 0.1, 0.2 and 0.3, and the elapsed times are
    // converted to seconds, so 50 becomes 0.050000.
    for (const char* piece : {
             "var config_rt_deadline = {\n",
             "    labels: [0.100000,0.200000,0.300000],\n",
             "\t\t label:\"RT deadline (s)\",\n        data: [0.100000,0.100000,0.100000],\n",
             "\t\t label:\"Elapsed time (s)\",\n        data: [0.050000,0.150000,0.080000],\n",
             "text: 'REAL TIME DEADLINE'", "      mode: 'label',\n", "      mode: 'dataset'\n",
             "          labelString: 'Simulation time (s)'\n",
             "          labelString: 'Duration (s)'\n",
             "dataset.borderColor = myColors(i,0.4);\n",
             "dataset.pointBorderWidth = 1;\n",
             "$('#hidePlot_rt_deadline').click(function() {\n",
             "    dataset.hidden = true;\n",
             "  window.myLine_rt_deadline.update();\n",
         }) {
        EXPECT_NE(html.find(piece), std::string::npos) << piece;
    }
}

TEST(RealTimeLog, NoSamplesAndTheEmptiedListsOfTheProcess)
{
    const std::string noData =
        "<h2>REAL TIME LOG</h2>\nNo real time data registered. Please consider setting "
        "ENABLE_LOG_RT = TRUE in your experiment. Data will be collected if running transient "
        "simulations with INTEG() or INTEG_CINT().<br / >";
    EXPECT_EQ(realTimeLogHtml({}, {}, true), noData);
    // Two deadlines with one elapsed time cannot be paired, and the report treats this like having
    // no samples.
    EXPECT_EQ(realTimeLogHtml({0.1, 0.1}, {5}, false), noData);

    // Samples of earlier tests in the same process would otherwise enter the percentage.
    clockTimerClear();
    int slot = -1;
    // The timer is stopped at once, far inside its deadline of one second, so the single interval
    // counts as in time.
    clockTimerStart(slot, 1.0);
    clockTimerStop(slot);
    EXPECT_NE(printRealTimeLog(false).find("throughout 100.00%"), std::string::npos);
    // The next report starts from new samples.
    EXPECT_TRUE(clockTimerValues().empty());
    // The first report has used up the samples, so the second finds none, and the chart form makes
    // no difference to that message.
    EXPECT_EQ(printRealTimeLog(true), noData);
}

TEST(RealTimePause, ResumeAddsTheSpanSinceTheLastPause)
{
    INTEG_simula model;
    EXPECT_EQ(model.rtPauseMoment, 0.0);
    EXPECT_EQ(model.rtPausedSeconds, 0.0);
    model.pauseRT();
    // The moment is read from a running clock, so it is compared with a small tolerance.
    EXPECT_NEAR(model.rtPauseMoment, realTimeSeconds(), 0.05);
    // A pause two seconds ago.
    model.rtPauseMoment -= 2.0;
    // Adds the time from the pause moment until now to the total. The moment itself is kept, which
    // is why a second call counts the same span again.
    model.resumeRT();
    EXPECT_NEAR(model.rtPausedSeconds, 2.0, 0.05);
    // Resuming again without a new pause adds the whole span since that pause once more.
    model.resumeRT();
    // Two spans of about 2 s add up to 4 s; the tolerance is doubled because both spans carry
    // their own delay.
    EXPECT_NEAR(model.rtPausedSeconds, 4.0, 0.1);
}
