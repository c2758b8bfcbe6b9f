#pragma once
// The content of the "Simulation Performance" page: the total run time, the table of timing
// sections (the profiled phases and functions of an instrumented model, and the runtime's own
// sections) sorted by inclusive time, and the real-time log of the communication intervals
// integrated while ENABLE_LOG_RT was on, with its chart.
//
// Rules a caller must know:
// - The total is the last value measured by globalElapsedSeconds (0 before the first
//   measurement): measure it first. A total of 0 gives non-finite percentages.
// - printRealTimeLog (and so printPerformanceAnalysis) empties the real-time samples: the next
//   report starts from new ones.
// - Section names are shown as text (escaped); the page that carries the chart block must load
//   the chart and jQuery scripts.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/TKI_timing.h"

// Replaces `html` by the performance report of the process-wide sections, followed by
// printRealTimeLog(chart). Always true.
bool printPerformanceAnalysis(std::string& html, bool chart);
// A section named "INIT_COMPONENTS" or one named "INIT_EXPERIMENT" exists (the phase sections
// of a partition generated with function performance analysis).
bool hasFullPerformanceInfo();
// The real-time log section of the process-wide samples, which are emptied.
std::string printRealTimeLog(bool chart);

// The same reports over given data.
bool hasFullPerformanceInfo(const std::map<std::string, t_timingSection>& sections);
std::string performanceAnalysisHtml(const std::map<std::string, t_timingSection>& sections,
                                    double totalSeconds, const std::string& realTimeLog);
// deadlines[i]: the CINT of interval i in seconds; ticks[i]: the clock ticks spent on it.
std::string realTimeLogHtml(const std::vector<double>& deadlines,
                            const std::vector<std::int64_t>& ticks, bool chart);
