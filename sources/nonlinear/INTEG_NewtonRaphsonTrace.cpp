// The HTML trace of a Newton solve: statistics, settings, unknowns, residue equations, the
// iterations' unknowns, increments and residues, the Jacobians, and the evolution charts with
// their data files. Names and residue expressions are escaped (escapeHtmlText in content,
// escapeXmlMarkup in attribute values); chart ids and data-file names keep only characters that
// are safe in a script identifier and in a file name.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

#include "MVC/MVC_builtinSymbols.h"
#include "core/TKI_files.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "solver/INTEG_solver.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

// Numbers the reports that reach the parameter tables (the anchors of the residue links).
int s_reportCounter = 0;

// Opens a scrolling div around a wide table; each use must be closed by a </div> after the
// </table>.
const char kContainer[] = "<div style=\"width: 100%; height: 100%; overflow: auto\">";
// An empty coloured column between the unknowns and the traced variables. The header and the cell
// form must appear at the same positions, or the columns shift against their headings.
const char kSeparatorHeader[] = "<th nowrap=\"nowrap\" bgcolor=\"#4B0082\"></th>";
const char kSeparatorCell[] = "<td nowrap=\"nowrap\" bgcolor=\"#4B0082\"></td>";
const char kLegend[] =
    "<p><b>I</b>: Iteration, <b>VI</b>: Valid-iteration, <b>SR</b>: Step-reduction, <b>SRU</b>: "
    "Step-reduction-unknown.</p>";
// The largest number of unknowns that is still drawn: 50 gives a chart, 51 a warning.
constexpr int kChartLimit = 50;

// Opens the table only; the caller writes the rows and the closing tag. The summary goes into an
// attribute as it stands, so it must not hold double quotes.
std::string tableOpen(const std::string& summary)
{
    return "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"" + summary + "\">";
}

const char* rowColour(int row)
{
    return row % 2 == 0 ? "white" : "lightgrey";
}

// Serves both the global criterion and the mode of a single residue, which share the same codes.
const char* tolTypeName(int type)
{
    switch (type) {
    case 1: return "RELTOL";
    case 2: return "ABSTOL";
    case 3: return "FRACTOL";
    case 4: return "RELTOL_DELTA";
    default: return "UNKNOWN";
    }
}

// The text is inserted unchanged, because some headings carry entities such as &delta;. Names must
// therefore be escaped by the caller.
std::string header(const std::string& text, bool yellow = false)
{
    return std::string("<th nowrap=\"nowrap\"") + (yellow ? " bgcolor=\"yellow\"" : "") + ">" + text + "</th>";
}

// A data cell; `attributes` (with their leading blank) go into the opening tag, `bold` wraps the
// content.
std::string cell(const std::string& content, const std::string& attributes = std::string(), bool bold = false)
{
    // Neither the content nor the attributes are escaped here, since callers also pass ready
    // markup such as anchors.
    return "<td nowrap=\"nowrap\"" + attributes + ">" + (bold ? "<b>" + content + "</b>" : content) + "</td>";
}

// The text lies between double quotes, so names in it go through escapeXmlMarkup first. The
// leading blank lets the result be appended directly to other attributes.
std::string title(const std::string& text)
{
    return " title=\"" + text + "\"";
}

// Characters outside [A-Za-z0-9_] (and '-' when keepDash) become '_'.
std::string safeId(const std::string& id, bool keepDash)
{
    std::string out = id;
    for (char& c : out) {
        // Works byte by byte, as unsigned values, so bytes above 127 fail the range tests whatever
        // the sign of char. A letter stored in two bytes becomes two underscores.
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!plain && !(keepDash && u == '-')) c = '_';
    }
    return out;
}

// The classic locale keeps the decimal point and adds no digit grouping, whatever the program's
// global locale is. The digits are significant ones: 1234.5678 with 6 digits gives 1234.57.
std::string numberText(double value, int digits)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(digits);
    text << value;
    return text.str();
}

}  // namespace

// Gives an empty text for an index outside the list, so a limiter of -1 or a short name list does
// no harm.
std::string INTEG_NewtonRaphson::nameText(const std::vector<std::string>& names, int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

// Record 0 is the start point and each iteration adds one, hence m_iter + 1, cut to what is really
// stored: with m_iter 3 at most records 0 to 3 are shown. The max keeps a negative count from
// becoming a huge unsigned number.
int INTEG_NewtonRaphson::includedRecords() const
{
    return static_cast<int>(std::min<std::size_t>(m_records.size(), static_cast<std::size_t>(std::max(m_iter, 0)) + 1));
}

// Only in the global system is unknown j compared with state j of the model, so a box solve has no
// frozen unknowns. The test reads m_box of the last solve, not the box given to htmlReport, and
// indexes at or beyond nStates are never looked up.
bool INTEG_NewtonRaphson::unknownFrozen(int j) const
{
    const INTEG_simula* mdl = model();
    return m_box < 0 && mdl != nullptr && j < mdl->nStates && mdl->frozenStates != nullptr &&
           mdl->frozenStates[j] != 0;
}

// A non-null model implies a non-null m_solver, which is why m_solver is used without its own
// test. The level tested is the model's, not this object's m_debugLevel: charts need 4 there.
bool INTEG_NewtonRaphson::chartsAllowed()
{
    INTEG_simula* mdl = model();
    if (mdl == nullptr || m_solver->topClass() == nullptr) return false;
    return !m_solver->topClass()->deck && m_solver->chartsAvailable && mdl->m_debugLevel >= 4 && mdl->logProgramme();
}

// Each heading links to the row of its residue in the table of residue equations. The reportId
// must be the one htmlReport used for those anchors: residue 2 of report 7 links to #Residue-2-7.
std::string INTEG_NewtonRaphson::residueHeaders(const std::string& reportId) const
{
    std::string out;
    for (int k = 1; k <= m_n; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        std::ostringstream tolerance;
        tolerance.imbue(std::locale::classic());
        tolerance.precision(15);
        tolerance << m_resTol[i];
        out += "<th nowrap=\"nowrap\" title=\"Residue Number: " + std::to_string(k) +
               "\nResidue Expression: " + escapeXmlMarkup(m_resNames[i]) +
               "\nNormalisation Mode: " + tolTypeName(m_resType[i]) + "\nLocal Tolerance: " + tolerance.str() +
               "\n\"><b><a rel=\"external\" data-ajax='false' href=\"#Residue-" + std::to_string(k) + "-" + reportId +
               "\">Residue-" + std::to_string(k) + "</a></b></th>";
    }
    return out;
}

// A full report numbers itself when it reaches the parameter tables (DEBUG_LEVEL above 1, a
// system with unknowns), and only then may it draw charts.
void INTEG_NewtonRaphson::skipReport()
{
    // The condition must stay equal to the one under which htmlReport advances the counter.
    // Otherwise a skipped report would shift the numbers of the later ones.
    if (m_debugLevel > 1 && m_n != 0) ++s_reportCounter;
}

bool INTEG_NewtonRaphson::reportMakesCharts()
{
    // True means only that charts are possible: plotEvolution still draws none after a single
    // iteration, with more than 50 unknowns, or when its folder cannot be made.
    return m_debugLevel > 1 && m_n != 0 && chartsAllowed();
}

// Builds the page in m_trace from top to bottom and copies it to out, which is also the return
// value. Level 1 gives the result and the statistics, level 2 adds settings, tables and possible
// charts, level 3 adds the Jacobians.
std::string& INTEG_NewtonRaphson::htmlReport(std::string& out, int box, bool summaryOnly,
                                             const std::string& message,
                                             std::vector<std::string>* plotIds)
{
    const std::string result = message.empty() ? resultText(m_info) : message;
    // The summary leaves before m_trace and the report counter are touched, so asking for it does
    // not change the numbering.
    if (summaryOnly) {
        out = result;
        return out;
    }
    // Both calls are needed: str replaces the text, while clear only resets the stream's error
    // flags.
    m_trace.str(std::string());
    m_trace.clear();
    // Becomes part of the chart ids, so that charts of different boxes do not collide: box 3 gives
    // "-box3", while 0 and negative values share "-global".
    const std::string anchor = box < 1 ? "-global" : "-box" + std::to_string(box);
    if (m_debugLevel < 1) {
        out = m_trace.str();
        return out;
    }

    INTEG_simula* mdl = model();
    std::string label;
    // A steady calculation nested in an integration counts as steady: the integration method is
    // named only when inInteg is set and inSteady is not. Without a model the method falls to 0,
    // which reads UNKNOWN_METHOD, and the time is 0.
    if (mdl != nullptr && mdl->inInteg && !mdl->inSteady) {
        const char* name = integMethodName(mdl->IMETHOD);
        label = std::string(name != nullptr ? name : "UNKNOWN_METHOD") + " integration,";
    } else {
        const int method = mdl != nullptr ? mdl->SMETHOD : 0;
        label = std::string(method == 1 ? "NR" : method == 2 ? "MINPACK" : "UNKNOWN_METHOD") + ",";
    }
    const double time = mdl != nullptr ? mdl->TIME : 0.0;
    std::ostream& s = m_trace;
    if (m_debugLevel > 1) {
        s << "<br><br><hr size=\"2\"/><h2><b>(" << label;
        // Leaves before the counter is advanced, which is why skipReport also tests m_n. At level
        // 1 this branch is not reached, and an empty problem still gets its statistics.
        if (m_n == 0) {
            s << " EMPTY NON-LINEAR PROBLEM. NO UNKNOWNS FOUND, TIME: " << time << ") </b></h2><hr size=\"2\"/>";
            out = m_trace.str();
            return out;
        }
        if (box > 0) s << " BOX " << box << " ITERATION, TIME: " << time << ") ";
        else s << " GLOBAL ITERATION, TIME: " << time << ") ";
        s << "</b></h2><hr size=\"2\"/>\n";
    }
    s << "<p>" << result << "</p>\n";

    s << "<h2>Statistics</h2>\n" << tableOpen("Tracing") << "\n";
    // The valid figures stand beside the totals, which also include rejected iterations; a large
    // gap between the two shows how much work was thrown away.
    const std::pair<const char*, int> statistics[] = {
        {"Number of unknowns", m_n},
        {"Number of valid iterations", m_validIter},
        {"Number of valid Jacobian evaluations", m_iterJac},
        {"Number of valid Broyden estimations", m_iterBroyden},
        {"Number of total iterations", m_iter},
        {"Number of total Jacobian evaluations", m_nJacEval},
        {"Number of total Broyden estimations", m_nBroyden},
        {"Number of total residues evaluations", m_nFEval}};
    for (const auto& row : statistics) {
        s << "<tr>" << cell(row.first, std::string(), true) << cell(std::to_string(row.second)) << "</tr>\n";
    }
    s << "</table>\n";

    if (m_debugLevel > 1) {
        s << "<h2>Solver parameters</h2>\n";
        // The counter belongs to the program, not to the object, so anchors stay distinct when the
        // reports of several solvers end up in one page. The number is taken once and handed to
        // all tables of this report.
        const std::string reportId = std::to_string(++s_reportCounter);
        s << "<h3>Global settings</h3>\n" << tableOpen("Global settings") << "\n";
        auto setting = [&s](const char* name, const std::string& value) {
            s << "<tr>" << cell(name, std::string(), true) << cell(value) << "</tr>\n";
        };
        setting("Global convergence criteria (TOLTYPE)", tolTypeName(m_tolType));
        // With 15 digits a setting reads as it was entered, 1e-06 for example, without the
        // rounding tail that 17 digits would show.
        setting("Global tolerance (TOLERANCE)", numberText(m_tolerance, 15));
        setting("Maximum number of iterations (MAXITER)", std::to_string(m_maxIter));
        setting("Maximum number of valid/no-valid residue evaluations (MAXFEVAL)", std::to_string(m_maxFEval));
        setting("Maximum number of valid/no-valid Jacobian evaluations (MAXJACEVAL)", std::to_string(m_maxJacEval));
        setting("Maximum number of consecutive Broyden updates (MAXBROYDEN)", std::to_string(m_maxBroyden));
        s << "</table>\n";

        if (m_nPoints > 1) {
            s << "<h3>Multipoint parameters</h3>\n<p>Number of points = " << m_nPoints
              << "</p>\n<p>Number of global unknown variables = " << m_nGlobalUnknowns << "</p>\n"
              << tableOpen("Multipoint parameters") << "\n<tr>" << header("Point") << header("Number of unknowns")
              << header("Number of equations") << "</tr>\n";
            for (int k = 0; k < m_nPoints; ++k) {
                const auto p = static_cast<std::size_t>(k);
                // A point beyond the end of either list is shown with 0.
                s << "<tr bgcolor=\"" << rowColour(k) << "\">" << cell("Point " + std::to_string(k + 1))
                  << cell(std::to_string(p < m_pointUnknowns.size() ? m_pointUnknowns[p] : 0))
                  << cell(std::to_string(p < m_pointEquations.size() ? m_pointEquations[p] : 0)) << "</tr>\n";
            }
            s << "</table>\n";
        }

        s << "<h2>Unknown variables</h2>\n"
          << "<p>Colors: yellow background means that dynamic is frozen, instead uses the derivative</p>\n"
          << kContainer << "\n"
          << tableOpen("Unknown variables parameters") << "\n<tr>" << header("#") << header("Name")
          << header("Initial guess") << header("Absolute perturbation") << header("Relative perturbation")
          << header("Absolute maximum step") << header("Relative maximum step") << "</tr>\n";
        // The names, perturbations and step limits are indexed without a size test, so each of
        // these lists must hold m_n entries.
        for (int j = 0; j < m_n; ++j) {
            const auto u = static_cast<std::size_t>(j);
            const std::string yellow = unknownFrozen(j) ? " bgcolor=\"yellow\"" : "";
            // Taken from the first record, because m_x has moved on to the last accepted point by
            // now. "NA" appears when the solve left no records.
            const std::string initial = m_records.empty() || u >= m_records[0].x.size()
                                            ? std::string("NA")
                                            : numberText(m_records[0].x[u], 15);
            s << "<tr bgcolor=\"" << rowColour(j) << "\">" << cell(std::to_string(j + 1), yellow)
              << cell(escapeHtmlText(m_unkNames[u]), yellow, true) << cell(initial, yellow)
              << cell(numberText(m_dxAbs[u], 15), yellow) << cell(numberText(m_dxRel[u], 15), yellow)
              << cell(numberText(m_stepAbs[u], 15), yellow) << cell(numberText(m_stepRel[u], 15), yellow)
              << "</tr>\n";
        }
        s << "</table>\n</div>\n";

        s << "<h2>Residue equations</h2>\n"
          << kContainer << "\n"
          << tableOpen("Residue equations parameters") << "\n<tr>" << header("#") << header("Normalisation mode")
          << header("Local tolerance") << header("Residue expression") << "</tr>\n";
        for (int k = 1; k <= m_n; ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            s << "<tr bgcolor=\"" << rowColour(k - 1) << "\">"
              << cell("<a name=\"Residue-" + std::to_string(k) + "-" + reportId + "\">Residue-" + std::to_string(k) +
                          "</a>:",
                      std::string(), true)
              << cell(tolTypeName(m_resType[i])) << cell(numberText(m_resTol[i], 15))
              << cell(escapeHtmlText(m_resNames[i])) << "</tr>\n";
        }
        s << "</table>\n</div>\n";

        s << "<h2>Iterative process results</h2>\n";
        // When charts is true, chartsAllowed has proved that m_solver is not null, and the next
        // lines rely on it.
        const bool charts = plotIds != nullptr && chartsAllowed();
        std::string calcName;
        if (charts) m_solver->nameInternalCalc(calcName);
        // When no included record was rejected, a chart of the valid iterations would equal the
        // full one, so the table methods leave it out.
        bool allValid = true;
        for (int k = 0; k < includedRecords(); ++k) allValid = allValid && m_records[static_cast<std::size_t>(k)].valid != 0;
        // Charts are switched off by passing null instead of plotIds; the tables are written
        // either way.
        traceUnknownTable(charts ? calcName + anchor : std::string(), charts ? plotIds : nullptr, allValid);
        traceResidueTable(charts ? calcName + anchor : std::string(), reportId, charts ? plotIds : nullptr,
                          allValid);
        // The result is repeated below the long tables, so that it can be read without scrolling
        // back to the top.
        s << "<p>" << result << "</p>\n";
        if (m_debugLevel > 2) traceJacobians(reportId);
    }
    out = m_trace.str();
    return out;
}

// Writes the table of values, then the table of increments, then the charts. The order matters:
// the second table fills deltaUnk in the records, and the charts read it.
void INTEG_NewtonRaphson::traceUnknownTable(const std::string& chartId, std::vector<std::string>* plotIds,
                                            bool allValid)
{
    std::ostream& s = m_trace;
    const int records = includedRecords();
    // For RELTOL_DELTA the two quantities to compare, the step bound and the norm of x times the
    // tolerance, are shown in every row.
    const bool deltaColumns = m_tolType == 4;
    // Writes the leading cells of a row for both tables. It must produce the same columns in the
    // same order as firstHeaders, including the two optional ones.
    auto firstColumns = [&](const INTEG_debug_info& record, const std::string& vi) {
        char factor[32];
        std::snprintf(factor, sizeof factor, "%.2g", record.stepScale);
        s << cell(std::to_string(record.iteration)) << cell(vi)
          << cell(record.stepScale != 1.0 ? std::string(factor) : std::string("NO"))
          << cell(record.stepLimiter >= 0 ? escapeHtmlText(nameText(m_unkNames, record.stepLimiter)) : std::string("-"));
        if (deltaColumns) s << cell(numberText(record.delta, 15)) << cell(numberText(record.xnorm * m_tolerance, 15));
    };
    auto firstHeaders = [&]() {
        s << "<tr>" << header("I") << header("VI") << header("SR") << header("SRU");
        if (deltaColumns) s << header("DELTA") << header("XNORM*TOL");
    };
    auto viText = [](const INTEG_debug_info& record) {
        return record.valid != 0 ? std::to_string(record.validIteration) : std::string("NO");
    };

    s << "<h3>Unknown tracing table. Jacobian variables plus variables marked with trace flag.</h3>\n"
      << "<p>Colors: yellow background means that dynamic is frozen, instead uses the derivative. Orange "
         "background means highest relative increment</p>\n"
      << kLegend << "\n<br/>\n" << kContainer << "\n" << tableOpen("Unknowns") << "\n";
    firstHeaders();
    s << kSeparatorHeader;
    for (int j = 0; j < m_n; ++j) s << header(escapeHtmlText(m_unkNames[static_cast<std::size_t>(j)]), unknownFrozen(j));
    s << kSeparatorHeader;
    // The traced variables stand to the right of the second separator; their names go with the
    // debugValues of each record by position.
    for (const std::string& name : m_debugVarNames) s << header(escapeHtmlText(name));
    s << "</tr>\n";
    for (int k = 0; k < records; ++k) {
        const INTEG_debug_info& record = m_records[static_cast<std::size_t>(k)];
        const std::string vi = viText(record);
        // Stays -1 in the first row, which has no earlier point to compare with, so nothing is
        // marked there.
        int largest = -1;
        if (k > 0) {
            const INTEG_debug_info& previous = m_records[static_cast<std::size_t>(k - 1)];
            double best = -1.0;
            for (std::size_t j = 0; j < record.x.size() && j < previous.x.size(); ++j) {
                // The change is relative to the previous value, but absolute when that value is
                // below 1e-6 in size, so unknowns near zero do not win every row. From 200 to 210
                // counts 0.05; from 1e-9 to 0.01 counts about 0.01 instead of ten million.
                const double d = std::fabs(previous.x[j]) >= 1e-6 ? previous.x[j] : 1.0;
                const double change = std::fabs(record.x[j] - previous.x[j]) / std::fabs(d);
                // The strict comparison keeps the first of equal changes. As best starts at -1, a
                // row where nothing moved marks the first unknown; a NaN change is never marked.
                if (change > best) {
                    best = change;
                    largest = static_cast<int>(j);
                }
            }
        }
        s << "<tr bgcolor=\"" << rowColour(k) << "\">";
        firstColumns(record, vi);
        s << kSeparatorCell;
        const std::string prefix = "I: " + std::to_string(record.iteration) + "\nVI: " + vi + "\n";
        for (std::size_t j = 0; j < record.x.size(); ++j) {
            const bool mark = static_cast<int>(j) == largest;
            s << cell(numberText(record.x[j], 15),
                      (mark ? " bgcolor=\"Orange\"" : "") +
                          title(prefix + "Variable: " + escapeXmlMarkup(nameText(m_unkNames, static_cast<int>(j)))),
                      mark);
        }
        s << kSeparatorCell;
        // Stops at the shorter of the two lists, so a record with fewer values gives a shorter row
        // instead of a read past its end.
        for (std::size_t v = 0; v < m_debugVarNames.size() && v < record.debugValues.size(); ++v) {
            s << cell(escapeHtmlText(record.debugValues[v].inStringFormat(6, true, true)),
                      title(prefix + "Tracing Variable: " + escapeXmlMarkup(m_debugVarNames[v])));
        }
        s << "</tr>\n";
    }
    s << "</table>\n</div>\n<br/>\n";

    // With one iteration or none there is no evolution to show. deltaUnk is then left unfilled,
    // which does no harm because plotEvolution stops on the same condition.
    if (m_iter <= 1) return;
    s << "<h3>Increment of unknowns with respect to their initial value.</h3>\n"
      << "<p>Criteria: &delta;&nbsp;unk is calculated as (unk - unk0) / unk0, where unk0 is the initial value</p>\n"
      << "<p>Colors: yellow background means that dynamic is frozen, instead uses the derivative. Orange "
         "background means highest normalized unknown on iteration</p>\n"
      << kLegend << "\n<br/>\n" << kContainer << "\n" << tableOpen("Unknowns (normalized)") << "\n";
    firstHeaders();
    for (int j = 0; j < m_n; ++j) {
        s << header("&delta;&nbsp;" + escapeHtmlText(m_unkNames[static_cast<std::size_t>(j)]), unknownFrozen(j));
    }
    s << "</tr>\n";
    // A reference into the first record. It stays valid because the loop changes deltaUnk only and
    // neither adds nor removes records.
    const std::vector<double>& initial = m_records[0].x;
    for (int k = 0; k < records; ++k) {
        INTEG_debug_info& record = m_records[static_cast<std::size_t>(k)];
        // Cleared first, so that asking for the report again replaces the increments instead of
        // appending to them.
        record.deltaUnk.clear();
        for (std::size_t j = 0; j < record.x.size() && j < initial.size(); ++j) {
            const double x0 = initial[j];
            record.deltaUnk.push_back(x0 == 0.0 ? (record.x[j] + 1.0 - x0) / (x0 + 1.0) : (record.x[j] - x0) / x0);
        }
        int largest = -1;
        // The start row is left unmarked. In the others the largest increment since the start is
        // marked, not the largest change since the row before as in the first table.
        if (k > 0) {
            double best = -1.0;
            for (std::size_t j = 0; j < record.deltaUnk.size(); ++j) {
                if (std::fabs(record.deltaUnk[j]) > best) {
                    best = std::fabs(record.deltaUnk[j]);
                    largest = static_cast<int>(j);
                }
            }
        }
        const std::string vi = viText(record);
        const std::string prefix = "I: " + std::to_string(record.iteration) + "\nVI: " + vi + "\n";
        s << "<tr bgcolor=\"" << rowColour(k) << "\">";
        firstColumns(record, vi);
        for (std::size_t j = 0; j < record.deltaUnk.size(); ++j) {
            const bool mark = static_cast<int>(j) == largest;
            s << cell(numberText(record.deltaUnk[j], 15),
                      (mark ? " bgcolor=\"Orange\"" : "") +
                          title(prefix + "Delta Variable: " +
                                escapeXmlMarkup(nameText(m_unkNames, static_cast<int>(j)))),
                      mark);
        }
        s << "</tr>\n";
    }
    s << "</table>\n</div>\n";
    // The two variants need different ids, because the id names both the data file and the script
    // variables; the same id would overwrite the first chart's file.
    if (plotIds != nullptr) {
        plotEvolution(chartId + "-unknown-delta-evolution", s, 0, false, plotIds);
        if (!allValid) plotEvolution(chartId + "-unknown-delta-evolution-valid", s, 0, true, plotIds);
    }
}

// One row per record with the raw residues, the global error and the convergence ratio, followed
// by the residue charts. Unlike the unknowns' charts these need no preparation, since they read
// the residues straight from the records.
void INTEG_NewtonRaphson::traceResidueTable(const std::string& chartId, const std::string& reportId,
                                            std::vector<std::string>* plotIds, bool allValid)
{
    std::ostream& s = m_trace;
    const int records = includedRecords();
    s << "<h3>Convergence process table</h3>\n"
      << "<p>Colors: yellow background means that dynamic is frozen, instead uses the derivative. Orange "
         "background means highest residue on iteration. Green background means convergence reached.</p>\n"
      << "<p><b>I</b>: Iteration, <b>VI</b>: Valid-iteration.</p>\n<br/>\n"
      << kContainer << "\n" << tableOpen("Residues") << "\n<tr>" << header("I") << header("VI")
      << residueHeaders(reportId) << header("Global Error") << header("Convergence Ratio") << "</tr>\n";
    for (int k = 0; k < records; ++k) {
        const INTEG_debug_info& record = m_records[static_cast<std::size_t>(k)];
        const bool last = k == records - 1;
        const std::string vi = record.valid != 0 ? std::to_string(record.validIteration) : std::string("NO");
        const std::string prefix = "I: " + std::to_string(record.iteration) + "\nVI: " + vi + "\n";
        // The last row shows the outcome of the whole solve, green or red in every cell. This
        // colour takes the place of the marks for single residues, which the other rows carry.
        const std::string finalColour =
            last ? (record.converged != 0 ? " bgcolor=\"Chartreuse\"" : " bgcolor=\"red\"") : std::string();
        int largest = -1;
        double best = -1.0;
        for (std::size_t i = 0; i < record.f.size(); ++i) {
            // Compares plain absolute values, not residues divided by their tolerances, so the
            // marked one need not be the furthest from passing its own test.
            if (std::fabs(record.f[i]) > best) {
                best = std::fabs(record.f[i]);
                largest = static_cast<int>(i);
            }
        }
        s << "<tr bgcolor=\"" << rowColour(k) << "\">" << cell(std::to_string(record.iteration), finalColour)
          << cell(vi, finalColour);
        for (std::size_t i = 0; i < record.f.size(); ++i) {
            std::string attributes = finalColour;
            bool bold = false;
            if (!last) {
                // Convergence is tested before size: the largest residue is green, not orange,
                // once it meets its tolerance. A residue without a stored flag counts as not
                // converged unless the whole record converged.
                const bool converged = (i < record.resConverged.size() && record.resConverged[i]) || record.converged != 0;
                if (converged) {
                    attributes = " bgcolor=\"Chartreuse\"";
                } else if (static_cast<int>(i) == largest) {
                    attributes = " bgcolor=\"Orange\"";
                    bold = true;
                }
            }
            attributes += title(prefix + "Residue Number: " + std::to_string(i + 1) + "\nResidue Expression: " +
                                escapeXmlMarkup(nameText(m_resNames, static_cast<int>(i))));
            s << cell(numberText(record.f[i], 15), attributes, bold);
        }
        s << cell(numberText(record.fnorm, 15), finalColour + title(prefix + "Global Error"))
          << cell(numberText(record.convRatio, 15), finalColour + title(prefix + "Convergence Ratio")) << "</tr>\n";
    }
    s << "</table>\n</div>\n";
    if (plotIds != nullptr) {
        plotEvolution(chartId + "-residue-evolution", s, 1, false, plotIds);
        if (!allValid) plotEvolution(chartId + "-residue-evolution-valid", s, 1, true, plotIds);
    }
}

// Walks the records and writes a matrix only where one was calculated; kind 0 and kind 2 get a
// sentence instead.
void INTEG_NewtonRaphson::traceJacobians(const std::string& reportId)
{
    std::ostream& s = m_trace;
    const int records = includedRecords();
    s << "<h3>Calculated Jacobian Matrix</h3>\n";
    for (int k = 0; k < records; ++k) {
        // Record 0 is presented as iteration 1, so record 1 is passed over. With four records the
        // numbers shown are 1, 2 and 3.
        if (k == 1) continue;
        const INTEG_debug_info& record = m_records[static_cast<std::size_t>(k)];
        const int shown = k == 0 ? 1 : k;
        if (record.kind == 0) {
            s << "<p>No iteration needed. Jacobian not calculated.</p>\n";
            continue;
        }
        const std::string validity =
            record.valid != 0 ? " (Valid iteration " + std::to_string(record.validIteration != 0 ? record.validIteration : 1) + ")"
                              : std::string(" (Invalid iteration)");
        if (record.kind == 2) {
            s << "<p>Iteration " << shown << ": Broyden factorized rank-one update of 1/J matrix." << validity
              << "</p>\n";
            continue;
        }
        // The null flags describe only the latest Jacobian, so red is limited to the last record.
        // In earlier matrices the same positions may well have been non-zero.
        const bool last = k == records - 1;
        s << "<p>Colors: red background means null row or column</p>\n<p>Iteration " << shown
          << ": Calculated Jacobian matrix (J)" << validity << "</p>\n"
          << kContainer << "\n" << tableOpen("Jacobian matrix (Iteration " + std::to_string(k) + ")") << "\n"
          << "<tr><th nowrap=\"nowrap\" bgcolor=\"#A8A8A8\"><b>JACOBIAN (J)</b></th>" << residueHeaders(reportId)
          << "</tr>\n";
        // The outer index is the unknown and the inner one the residue, so a table row holds the
        // derivatives of all residues with respect to one unknown. That is why j goes with
        // m_nullRow and i with m_nullColumn.
        for (std::size_t j = 0; j < record.jacobian.size(); ++j) {
            const std::string name = nameText(m_unkNames, static_cast<int>(j));
            s << "<tr bgcolor=\"" << rowColour(static_cast<int>(j)) << "\">" << cell(escapeHtmlText(name), std::string(), true);
            for (std::size_t i = 0; i < record.jacobian[j].size(); ++i) {
                std::string attributes;
                if (last && ((j < m_nullRow.size() && m_nullRow[j]) || (i < m_nullColumn.size() && m_nullColumn[i]))) {
                    attributes = " bgcolor=red";
                }
                attributes += title("Position (Variable, Residue): " + std::to_string(j + 1) + "," +
                                    std::to_string(i + 1) + "\nVariable: " + escapeXmlMarkup(name) +
                                    "\nResidue Expression: " + escapeXmlMarkup(nameText(m_resNames, static_cast<int>(i))));
                s << cell(numberText(record.jacobian[j][i], 15), attributes);
            }
            s << "</tr>\n";
        }
        s << "</table>\n</div>\n";
    }
}

// Writes the data file first and the chart's markup afterwards. When there is no manager or a
// folder cannot be made, it returns with nothing in the stream and no id added.
void INTEG_NewtonRaphson::plotEvolution(const std::string& id, std::ostream& stream, int kind, bool validOnly,
                                        std::vector<std::string>* plotIds)
{
    if (plotIds == nullptr || m_iter <= 1) return;
    // Too many curves give a warning in the page instead of a chart; no file is written and no id
    // is added.
    if (m_n >= kChartLimit + 1) {
        stream << "<p>Warning: " << (validOnly ? "valid " : "") << (kind == 1 ? "residue" : "unknown")
               << " evolution plot no generated, too many unknowns (limit to plot is " << kChartLimit << ")</p>\n";
        return;
    }
    const int records = includedRecords();
    // The explicit return type hands back the record's own vector instead of a copy. For kind 0
    // that is deltaUnk, which traceUnknownTable must have filled before.
    auto seriesOf = [kind](const INTEG_debug_info& record) -> const std::vector<double>& {
        return kind == 1 ? record.f : record.deltaUnk;
    };
    // Holds record numbers, not values. With record 2 rejected out of four, the valid chart uses
    // 0, 1 and 3, and these numbers also become the labels of the axis.
    std::vector<int> shown;
    for (int k = 0; k < records; ++k) {
        if (!validOnly || m_records[static_cast<std::size_t>(k)].valid != 0) shown.push_back(k);
    }

    std::ostringstream data;
    data.imbue(std::locale::classic());
    data.precision(9);
    data << "#" << id << "\n";
    int line = 0;
    for (int k : shown) {
        // The first column of the file counts lines without gaps, so in a valid-only file it can
        // differ from the iteration labels in the chart.
        data << line++;
        const std::vector<double>& values = seriesOf(m_records[static_cast<std::size_t>(k)]);
        for (int i = 0; i < m_n; ++i) {
            // The tab is written even when the value is missing, so that later values stay in
            // their columns.
            data << "\t";
            if (static_cast<std::size_t>(i) < values.size()) data << values[static_cast<std::size_t>(i)];
        }
        data << "\n";
    }

    TKI_manager* manager = m_solver != nullptr ? m_solver->manager() : nullptr;
    if (manager == nullptr) return;
    const std::string destination = manager->destinationPath();
    // Without a destination the folder is the relative path "log", which depends on the working
    // directory of the program.
    std::string folder = destination.empty() ? std::string("log") : destination + "/log";
    normalizePathSeparators(folder);
    if (!createDirectoryPath(folder)) return;
    std::string dataFolder = folder + "/log_data";
    normalizePathSeparators(dataFolder);
    if (!createDirectoryPath(dataFolder)) return;
    // Cleaning the id keeps separators and dots of a calculation name out of the path:
    // "a/b-box2-residue-evolution" gives "plot_a_b-box2-residue-evolution_data.dat".
    const std::string fileName = "plot_" + safeId(id, true) + "_data.dat";
    writeStringToFile(dataFolder + "/" + fileName, data.str());
    // The link is relative, so it resolves only from a page that lies in the log folder itself.
    const std::string link = "./log_data/" + fileName;

    // Dashes must go as well here, because the id becomes part of variable names such as
    // config_<id>, where a dash would be read as a minus.
    const std::string chart = safeId(replaceAllSubstrings(id, "-", "_"), false);
    // One stream serves all series. The classic locale matters here: a decimal comma would split a
    // number into two array elements.
    std::ostringstream values;
    values.imbue(std::locale::classic());
    values.precision(15);
    // The script defines config_<id> but does not create the chart itself; the show and hide
    // buttons need window.myLine_<id> to exist when they are clicked. The colour functions are
    // declared again with each chart, which var allows.
    stream << "<div style=\"width:75%;\">\n"
           << "  <canvas id=\"canvas_" << chart << "\"></canvas>\n"
           << "  <button style=\"width:15%; display: inline-block;\" id=\"showPlot_" << chart
           << "\">Show Plots</button>\n"
           << "  <button style=\"width:15%; display: inline-block;\" id=\"hidePlot_" << chart
           << "\">Hide Plots</button>\n"
           << "  <button style=\"width:15%; display: inline-block;\" id=\"viewDataFile_" << chart
           << "\">View data file</button>\n"
           << "</div>\n<script>\n"
           << "var randomColorFactor = function() {\n"
           << "  return Math.round(Math.random() * 255);\n"
           << "};\n"
           << "var randomColor = function(opacity) {\n"
           << "  return 'rgba(' + randomColorFactor() + ',' + randomColorFactor() + ',' + randomColorFactor() + ',' "
              "+ (opacity || '.3') + ')';\n"
           << "};\n"
           << "var config_" << chart << " = {\n"
           << "  type: 'line',\n"
           << "  data: {\n"
           << "    labels: [\n";
    for (std::size_t k = 0; k < shown.size(); ++k) stream << (k > 0 ? "," : "") << shown[k];
    stream << "\n\t\t\t\t],\n    datasets: [\n";
    for (int series = 1; series <= m_n; ++series) {
        if (series > 1) stream << ",\n";
        // Empties the text for the next series; the locale and the precision set above stay in
        // force.
        values.str(std::string());
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const std::vector<double>& v = seriesOf(m_records[static_cast<std::size_t>(shown[k])]);
            if (k > 0) values << ",";
            // A missing value leaves its place between the commas empty, so the later values keep
            // their iterations.
            if (static_cast<std::size_t>(series - 1) < v.size()) values << v[static_cast<std::size_t>(series - 1)];
        }
        // The number in the label is the position from 1, as in the tables: "r2" is Residue-2, and
        // "(u2)" marks the second unknown.
        const std::string label = kind == 1 ? "r" + std::to_string(series)
                                            : nameText(m_unkNames, series - 1) + " (u" + std::to_string(series) + ")";
        stream << "      {\n"
               << "        label: \"" << label << "\",\n"
               << "        data: [" << values.str() << "],\n"
               << "        fill: false,\n"
               << "        hidden: false,\n"
               << "      }\n";
    }
    // Colours are drawn at random in the browser, one per series, so they change each time the
    // page is loaded. The buttons set the hidden flag of all series and then call update to
    // redraw.
    stream << "\t  ]\n"
           << "  },\n"
           << "  options: {\n"
           << "    responsive: true,\n"
           << "    title: {\n"
           << "      display:true,\n"
           << "      text:'" << (kind == 1 ? "Residue" : "Unknown") << " Evolution"
           << (validOnly ? " (Only Valid Iterations)'" : "'") << "\n"
           << "    },\n"
           << "    tooltips: {\n"
           << "      mode: 'label',\n"
           << "    },\n"
           << "    hover: {\n"
           << "      mode: 'dataset'\n"
           << "    },\n"
           << "    legend: {\n"
           << "      position: 'bottom',\n"
           << "    },\n"
           << "    scales: {\n"
           << "      xAxes: [{\n"
           << "        display: true,\n"
           << "        scaleLabel: {\n"
           << "          show: true,\n"
           << "          labelString: 'Iterations'\n"
           << "        }\n"
           << "      }],\n"
           << "      yAxes: [{\n"
           << "        display: true,\n"
           << "        scaleLabel: {\n"
           << "          show: true,\n"
           << "          labelString: 'Value'\n"
           << "        }\n"
           << "      }]\n"
           << "    }\n"
           << "  }\n"
           << "};\n"
           << "$.each(config_" << chart << ".data.datasets, function(i, dataset) {\n"
           << "var color = randomColor(0.6);\n"
           << "dataset.borderColor = color;\n"
           << "dataset.backgroundColor = color;\n"
           << "dataset.pointBorderColor = color;\n"
           << "dataset.pointBackgroundColor = color;\n"
           << "dataset.pointBorderWidth = 1;\n"
           << "});\n"
           << "$('#showPlot_" << chart << "').click(function() {\n"
           << "  $.each(config_" << chart << ".data.datasets, function(i, dataset) {\n"
           << "     dataset.hidden = false;})\n"
           << "  window.myLine_" << chart << ".update();\n"
           << "});\n"
           << "$('#hidePlot_" << chart << "').click(function() {\n"
           << "  $.each(config_" << chart << ".data.datasets, function(i, dataset) {\n"
           << "     dataset.hidden = true;})\n"
           << "  window.myLine_" << chart << ".update();\n"
           << "});\n"
           << "$('#viewDataFile_" << chart << "').click(function() {\n"
           << "  var win = window.open(\"" << link << "\", '_blank');\n"
           << "  win.focus();\n"
           << "});\n"
           << "</script>\n";
    // Added last, so a listed id has its canvas and configuration in the stream. It is the cleaned
    // form, the one that follows canvas_ and config_, not the id passed in.
    plotIds->push_back(chart);
}
