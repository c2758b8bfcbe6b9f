// The performance report: the table of timing sections and the real-time log with its chart.
#include "kernel/INTEG_performanceReport.h"

#include <algorithm>
#include <cfloat>
#include <iomanip>
#include <locale>
#include <sstream>

#include "core/TKI_htmlLog.h"
#include "core/TKI_numberText.h"

namespace {

// Finding either name among the sections is enough for the report to count as complete.
const char* const kPhaseSections[] = {"INIT_COMPONENTS", "INIT_EXPERIMENT"};

const char* const kAnalysisHead = "<h2>SIMULATION PERFORMANCE ANALYSIS</h2>";
const char* const kTotalOpen = "<h3>TOTAL TIME CONSUMED: ";
const char* const kTotalClose = " seconds</h3>";
const char* const kTableTitle = "<h3>FUNCTION CALLING TABLE, SORTED BY INCLUSIVE(s)</h3>";
const char* const kIncompleteNote =
    "<p>Note: simulation executed without full performance analysis information might be "
    "incomplete.</p>";
const char* const kInformation =
    "<p>Information:</p><ul><li>Inclusive(s): execution time in seconds of a given function.</li>"
    "<li>Exclusive(s): execution time in seconds of a given function without taking into "
    "account the functions it calls.</li></ul>"
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"Statistics\">";
const char* const kHeaderRow =
    "<tr><th nowrap=\"nowrap\"><b>#</b></th><th nowrap=\"nowrap\"><b>ID</b></th>"
    "<th nowrap=\"nowrap\"><b>INCLUSIVE(s)</b></th><th nowrap=\"nowrap\"><b>INCLUSIVE(%)</b></th>"
    "<th nowrap=\"nowrap\"><b>EXCLUSIVE(s)</b></th><th nowrap=\"nowrap\"><b>EXCLUSIVE(%)</b></th>"
    "<th nowrap=\"nowrap\"><b>CALLS</b></th></tr>";
const char* const kCellOpen = "<td nowrap=\"nowrap\">";
const char* const kCellClose = "</td>";

const char* const kRealTimeHead = "<h2>REAL TIME LOG</h2>";
const char* const kNoRealTimeData =
    "\nNo real time data registered. Please consider setting ENABLE_LOG_RT = TRUE in your "
    "experiment. Data will be collected if running transient simulations with INTEG() or "
    "INTEG_CINT().<br / >";
// This text becomes part of HTML ids and of script variable names, so it may hold only characters
// valid in both, such as letters, digits and underscores.
const char* const kRealTimeChartId = "rt_deadline";

// A stream that writes numbers the same way under every locale.
std::ostringstream numberStream()
{
    std::ostringstream stream;
    // Under a global locale with a decimal comma, 0.5 would become "0,5" and read as two entries
    // in the comma-separated lists of the chart script.
    stream.imbue(std::locale::classic());
    return stream;
}

// The decimals are padded or rounded to the number asked for: 1.5 with 3 decimals gives "1.500".
std::string fixed(double value, int decimals)
{
    std::ostringstream stream = numberStream();
    stream << std::fixed << std::setprecision(decimals) << value;
    return stream.str();
}

// The stream's default notation (six significant digits).
std::string plain(double value)
{
    return formatReal(value, 6, -1.0, false);
}

double tickSeconds(std::int64_t ticks)
{
    // A tick is a millisecond here, so 1500 ticks give 1.5 seconds.
    return static_cast<double>(ticks) / 1000.0;
}

// "[" + the values in fixed notation with 6 decimals, separated by "," + "]".
std::string chartList(const std::vector<double>& values)
{
    // The text is also a valid script array: 0.5 and 1 give "[0.500000,1.000000]", and no values
    // give "[]".
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ",";
        text += fixed(values[i], 6);
    }
    return text + "]";
}

// The canvas, its buttons and the script that draws the deadlines beside the elapsed times.
std::string realTimeChart(const std::string& id, const std::vector<double>& labels,
                          const std::vector<double>& deadlines,
                          const std::vector<double>& elapsed)
{
    const std::string config = "config_" + id;
    // The chart is kept as a property of window because it is created inside the onload function
    // but used by the button handlers outside it.
    const std::string chart = "window.myLine_" + id;
    std::string block;
    block += "<div style=\"width:75%;\">\n";
    block += "  <canvas id=\"canvas_" + id + "\"></canvas>\n";
    block += "  <button style=\"width:15%; display: inline-block;\" id=\"showPlot_" + id +
             "\">Show Plots</button>\n";
    block += "  <button style=\"width:15%; display: inline-block;\" id=\"hidePlot_" + id +
             "\">Hide Plots</button>\n";
    block += "</div>\n";
    block += "<script>\n";
    // The browser runs this function after the whole script has been executed, so the
    // configuration written further down already has its value when the chart is created. The
    // assignment replaces an onload handler set earlier in the page.
    block += "window.onload = function() {\n";
    block += "var ctx_" + id + " = document.getElementById(\"canvas_" + id +
             "\").getContext(\"2d\");\n";
    block += chart + " = new Chart(ctx_" + id + ", " + config + ");\n";
    block += "};\n";
    // The index is the position of the dataset: 0, the deadlines, is red and 1, the elapsed times,
    // is blue. Reordering the datasets below would swap their colours.
    block += "var myColors = function(myindex, opacity) {\n";
    block += "  var alpha = opacity || '.3';\n";
    block += "  if (myindex == 0) return 'rgba(255,0,0,' + alpha + ')';\n";
    block += "  if (myindex == 1) return 'rgba(0,0,255,' + alpha + ')';\n";
    block += "  return 'rgba(0,0,0,' + alpha + ')';\n";
    block += "};\n";
    block += "var " + config + " = {\n";
    block += "  type: 'line',\n";
    block += "  data: {\n";
    // Labels, deadlines and elapsed times are matched by position, so the three lists must have
    // the same length.
    block += "    labels: " + chartList(labels) + ",\n";
    block += "    datasets: [{\n";
    block += "\t\t label:\"RT deadline (s)\",\n";
    block += "        data: " + chartList(deadlines) + ",\n";
    block += "        fill: false,\n";
    block += "        hidden: false,\n";
    block += "    }, {\n";
    block += "\t\t label:\"Elapsed time (s)\",\n";
    block += "        data: " + chartList(elapsed) + ",\n";
    block += "        fill: false,\n";
    block += "        hidden: false,\n";
    block += "    }]\n";
    block += "  },\n";
    block += "  options: {\n";
    block += "    responsive: true,\n";
    block += "    title: {\n";
    block += "      display: true,\n";
    block += "      text: 'REAL TIME DEADLINE'\n";
    block += "    },\n";
    block += "    tooltips: {\n";
    block += "      mode: 'label',\n";
    block += "    },\n";
    block += "    hover: {\n";
    block += "      mode: 'dataset'\n";
    block += "    },\n";
    block += "    scales: {\n";
    block += "      xAxes: [{\n";
    block += "        display: true,\n";
    block += "        scaleLabel: {\n";
    block += "          display: true,\n";
    block += "          labelString: 'Simulation time (s)'\n";
    block += "        }\n";
    block += "      }],\n";
    block += "      yAxes: [{\n";
    block += "        display: true,\n";
    block += "        scaleLabel: {\n";
    block += "          display: true,\n";
    block += "          labelString: 'Duration (s)'\n";
    block += "        }\n";
    block += "      }]\n";
    block += "    }\n";
    block += "  }\n";
    block += "};\n";
    // The colours are filled in while the script runs, before onload builds the chart from this
    // configuration.
    block += config + ".data.datasets.forEach(function(dataset, i) {\n";
    block += "dataset.borderColor = myColors(i,0.4);\n";
    block += "dataset.backgroundColor = myColors(i,0.5);\n";
    block += "dataset.pointBorderColor = myColors(i,0.7);\n";
    block += "dataset.pointBackgroundColor = myColors(i,0.5);\n";
    block += "dataset.pointBorderWidth = 1;\n";
    block += "});\n";
    // Each pair holds the id prefix of a button and the value its click gives to "hidden" in both
    // datasets, so one loop writes the two handlers. The prefixes must match the button ids
    // written above.
    const char* const buttons[][2] = {{"showPlot_", "false"}, {"hidePlot_", "true"}};
    for (const auto& button : buttons) {
        block += "$('#" + std::string(button[0]) + id + "').click(function() {\n";
        block += "  " + config + ".data.datasets.forEach(function(dataset) {\n";
        block += "    dataset.hidden = " + std::string(button[1]) + ";\n";
        block += "  });\n";
        // Changing the configuration alone would not redraw the chart. The chart exists by the
        // time of the call if the page has finished loading.
        block += "  " + chart + ".update();\n";
        block += "});\n";
    }
    block += "</script>\n";
    return block;
}

}  // namespace

bool hasFullPerformanceInfo(const std::map<std::string, t_timingSection>& sections)
{
    for (const char* name : kPhaseSections) {
        if (sections.count(name) != 0) return true;
    }
    return false;
}

bool hasFullPerformanceInfo()
{
    return hasFullPerformanceInfo(timingSections().sections());
}

// Works only on its arguments, so it can be used on any set of sections. The real-time log is
// appended as finished HTML and is not escaped, unlike the section names.
std::string performanceAnalysisHtml(const std::map<std::string, t_timingSection>& sections,
                                    double totalSeconds, const std::string& realTimeLog)
{
    // Largest inclusive time first; the map's name order stays among equal times.
    std::vector<std::map<std::string, t_timingSection>::const_iterator> rows;
    // The rows are iterators into the map, which saves copying the sections; they stay valid
    // because the map is not changed here.
    rows.reserve(sections.size());
    for (auto entry = sections.begin(); entry != sections.end(); ++entry) rows.push_back(entry);
    // The comparison must be strict: with ">=" two equal rows would each come before the other,
    // which std::stable_sort does not allow.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a->second.inclusive > b->second.inclusive;
    });

    std::string html;
    html += kAnalysisHead;
    html += kTotalOpen + fixed(totalSeconds, 3) + kTotalClose;
    html += kTableTitle;
    html += "\n";
    if (!hasFullPerformanceInfo(sections)) {
        html += kIncompleteNote;
        html += "\n";
    }
    html += kInformation;
    html += "\n";
    html += kHeaderRow;
    html += "\n";
    int number = 0;
    for (const auto& row : rows) {
        const t_timingSection& section = row->second;
        const double inclusive = tickSeconds(section.inclusive);
        const double exclusive = tickSeconds(section.exclusive);
        // The cells follow the column order of kHeaderRow, so both must change together. Numbering
        // starts at 0. With a total of 6 seconds, 1500 inclusive ticks give "1.500" and "25.00".
        const std::string cells[] = {
            std::to_string(number++),
            escapeHtmlText(row->first),
            fixed(inclusive, 3),
            fixed(inclusive / totalSeconds * 100.0, 2),
            fixed(exclusive, 3),
            fixed(exclusive / totalSeconds * 100.0, 2),
            std::to_string(section.calls),
        };
        html += "<tr>";
        for (const std::string& cell : cells) html += kCellOpen + cell + kCellClose;
        html += "</tr>\n";
    }
    // Closes the table that was opened at the end of kInformation.
    html += "</table>\n";
    html += "<br/>\n";
    html += realTimeLog;
    return html;
}

bool printPerformanceAnalysis(std::string& html, bool chart)
{
    double total = timingSections().lastElapsedSeconds();
    // The value -DBL_MAX means that nothing has been measured yet; without this step it would be
    // printed as the total.
    if (total == -DBL_MAX) total = 0.0;
    const std::string realTimeLog = printRealTimeLog(chart);
    html = performanceAnalysisHtml(timingSections().sections(), total, realTimeLog);
    return true;
}

std::string realTimeLogHtml(const std::vector<double>& deadlines,
                            const std::vector<std::int64_t>& ticks, bool chart)
{
    std::string html = kRealTimeHead;
    // Both lists are read with one index below, so lists of different lengths are treated as no
    // data. The test for an empty list also keeps the final division away from zero.
    if (deadlines.empty() || deadlines.size() != ticks.size()) return html + kNoRealTimeData;

    std::vector<double> elapsed(ticks.size());
    std::transform(ticks.begin(), ticks.end(), elapsed.begin(), tickSeconds);
    std::size_t inTime = 0;
    for (std::size_t i = 0; i < deadlines.size(); ++i) {
        // An interval that takes exactly its deadline counts as in time. The text branch below
        // uses the opposite test, so each interval is either counted here or reported there, given
        // ordinary numbers.
        if (deadlines[i] >= elapsed[i]) ++inTime;
    }

    std::string block;
    if (chart) {
        // Simulated time at the end of each interval, counted from the start of logging.
        std::vector<double> labels(deadlines.size());
        double end = 0.0;
        // The running sum is stored as it grows: deadlines 0.1, 0.1 and 0.2 give the labels 0.1,
        // 0.2 and 0.4.
        for (std::size_t i = 0; i < deadlines.size(); ++i) labels[i] = end += deadlines[i];
        block = realTimeChart(kRealTimeChartId, labels, deadlines, elapsed);
    } else {
        // With deadlines 1 and 1 and elapsed times 0.5 and 1.2, only the second interval is
        // listed, from TIME = 1 to TIME = 2, and the achieved share is 50.00%.
        double start = 0.0;
        for (std::size_t i = 0; i < deadlines.size(); ++i) {
            if (deadlines[i] < elapsed[i]) {
                block += "Real time not reached from TIME = " + plain(start) + " s to TIME = " +
                         plain(start + deadlines[i]) + " s. Expected runtime " +
                         plain(deadlines[i]) + " s, elapsed time " + plain(elapsed[i]) +
                         " s<br/>\n";
            }
            // The start moves on for intervals that were in time as well; otherwise the times of
            // later lines would be too small.
            start += deadlines[i];
        }
    }
    // This is the share of intervals, whatever their lengths: 3 of 4 in time give 75.00.
    const double achieved =
        static_cast<double>(inTime) / static_cast<double>(deadlines.size()) * 100.0;
    html += "\n<h3>Achieved real time throughout " + fixed(achieved, 2) +
            "% of the simulation.</h3>\n\n";
    html += block;
    html += "<br/>";
    return html;
}

std::string printRealTimeLog(bool chart)
{
    // The text is complete before the samples are emptied, so the report cannot lose data to the
    // clear that follows.
    const std::string html = realTimeLogHtml(clockTimerValues(), clockTimerTicks(), chart);
    clockTimerClear();
    return html;
}
