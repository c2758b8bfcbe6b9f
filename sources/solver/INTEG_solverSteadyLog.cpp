// The log sections of steady calculations, of the systems that model code hands to the solver
// and of integrations: their header and footer, the counting of calculations by kind, and the
// drawing script of the charts that the Newton solver's report places in a calculation page.

#include "core/TKI_enumNames.h"
#include "core/TKI_error_handler.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_simula.h"
#include "MVC/MVC_builtinSymbols.h"
#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_solver.h"
#include "solver/INTEG_solverLogText.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

// Every text of a calculation's header and footer carries this tag: nothing is written at
// DEBUG_LEVEL 0.
const char* const kTag = "DBG1";
// Separate from kTag because writeChartScript makes its own test against kChartDebugLevel before
// it writes.
const char* const kChartScriptTag = "DBG0";
// Opened in printSteadyHeader and closed in printSteadyFooter. Both calls stand before the early
// returns, so the pair stays matched when no log text is wanted.
const char* const kTimingSection = "STEADY/nlsolver";
// Opened in printIntegHeader but closed in finishIntegStamp, not in the footer.
const char* const kIntegTimingSection = "INTEG";

const char* const kSteady = calcKindSteady;
const char* const kSteadyExtern = calcKindSteadyExtern;
const char* const kSteadyInternal = calcKindSteadyInternal;
// Has no row in kKindCounters, so these calculations get a number and a registered stamp but do
// not enter the run statistics.
const char* const kAlgInternal = calcKindAlgInternal;
const char* const kInequalityProblem = calcKindInequalityProblem;
const char* const kTransient = calcKindTransient;

// A section of a calculation page that starts unfolded.
const char* const kUnfolded = "data-collapsed=\"false\"";
const char* const kNoDetails = "No details available";

// The lowest DEBUG_LEVEL at which the charts of a calculation are drawn.
const int kChartDebugLevel = 4;

const char* steadyMethodName(int smethod)
{
    switch (smethod) {
    case 1:
        return "NR";
    case 2:
        return "MINPACK";
    default:
        return "UNKNOWN_METHOD";
    }
}

// The codes start at 1 and the array at 0: 3 gives names[2], "FRACTOL", while 0 or 5 falls outside
// the range test and gives the unknown text.
const char* toleranceTypeName(int tolType)
{
    static const char* const names[] = {"RELTOL", "ABSTOL", "FRACTOL", "RELTOL_DELTA"};
    return tolType >= 1 && tolType <= 4 ? names[tolType - 1] : "UNKNOWN_TOLERANCE";
}

std::string ruleFor(const std::string& line)
{
    return std::string(line.size(), '=');
}

std::string anchorFor(const std::string& name)
{
    return "<a name=\"" + escapeXmlMarkup(name) + "\"></a>";
}

// Leaves the div open, so the footer has to write the matching closing tag. The attributes are
// pasted straight after the collapsible ones and must bring their own leading space. The body is
// escaped here, so callers pass plain text.
std::string sectionOpening(const std::string& attributes, const std::string& body)
{
    return std::string("<div ") + htmlCollapsibleAttributes + attributes + ">\n<h1>" +
           escapeHtmlText(body) + "</h1>";
}

// The counters of one kind in the run statistics.
struct t_kindCounters {
    const char* kind;
    // Pointers to members rather than to counters: a row names a field, and countCalculationKind
    // applies it to its own statistics object.
    std::int32_t INTEG_statistics::*solved;
    std::int32_t INTEG_statistics::*failed;
    // The silent counters are raised in addition to the two above, not in place of them.
    std::int32_t INTEG_statistics::*solvedSilent;
    std::int32_t INTEG_statistics::*failedSilent;
};

const t_kindCounters kKindCounters[] = {
    {kSteady, &INTEG_statistics::steadySolved, &INTEG_statistics::steadyFailed,
     &INTEG_statistics::steadySolvedSilent, &INTEG_statistics::steadyFailedSilent},
    {kSteadyExtern, &INTEG_statistics::externalSolved, &INTEG_statistics::externalFailed,
     &INTEG_statistics::externalSolvedSilent, &INTEG_statistics::externalFailedSilent},
    {kSteadyInternal, &INTEG_statistics::internalSolved, &INTEG_statistics::internalFailed,
     &INTEG_statistics::internalSolvedSilent, &INTEG_statistics::internalFailedSilent},
    {kInequalityProblem, &INTEG_statistics::inequalitySolved, &INTEG_statistics::inequalityFailed,
     &INTEG_statistics::inequalitySolvedSilent, &INTEG_statistics::inequalityFailedSilent},
    {kTransient, &INTEG_statistics::transientSolved, &INTEG_statistics::transientFailed,
     &INTEG_statistics::transientSolvedSilent, &INTEG_statistics::transientFailedSilent},
};

// "More details" to the calculation's own page, or "No details available" without one.
std::string detailsLink(TKI_manager* runManager, const std::string& name)
{
    std::string page;
    std::string second;
    // Without a manager the page name stays empty, which leads to the same fallback text as a
    // calculation that has no page.
    if (runManager != nullptr) runManager->errors_getLogFileInfo(name, page, second);
    const std::string file = pathFileName(page);
    return file.empty() ? std::string(kNoDetails)
                        : std::string("<a rel=\"external\" href=\"./") + htmlLogSubfolderName +
                              "/" + escapeXmlMarkup(file) + "\">More details</a>";
}

}  // namespace

// Fills the stamp, starts the timing and opens the log sections that printSteadyFooter closes. The
// footer repeats the tests on inInteg and m_debugLevel to decide what to close, so both must have
// the same values at header and footer or the divs no longer balance.
void INTEG_solver::printSteadyHeader(INTEG_calculation_stamp& stamp, bool external)
{
    INTEG_simula& model = *owner;
    model.resetCounters();
    // The footer takes over a positive error code from currentStamp, so a result left from the
    // previous calculation would be reported for this one.
    currentStamp.clear();

    copyCalculationLabels(stamp);

    // The order of the tests matters: a system solved while both inInteg and inSteady are set
    // counts as internal to the integration. Only the STEADY and the external branch empty
    // pendingCharts; the nested kinds leave the charts collected so far for the calculation around
    // them.
    if (!external) {
        pendingCharts.clear();
        stamp.kind = kSteady;
        stamp.kindNumber = ++steadyCount;
        stamp.identifier = std::string(kSteady) + "-" + std::to_string(stamp.kindNumber);
    } else if (model.inInteg) {
        stamp.kind = kAlgInternal;
        stamp.kindNumber = ++internalAlgCount;
        stamp.identifier = "internal-alg-" + std::to_string(stamp.kindNumber);
    } else if (model.inSteady) {
        // Solved inside a STEADY statement: the new stamp keeps its empty kind and name.
    } else if (inequalities != nullptr) {
        stamp.kind = kSteadyInternal;
        // The number comes from the inequality solver, not from a counter of this class.
        stamp.kindNumber = inequalities->getCurrentCountInternalSteadys();
        stamp.identifier = "internal-steady-" + std::to_string(stamp.kindNumber);
    } else {
        pendingCharts.clear();
        stamp.kind = kSteadyExtern;
        stamp.kindNumber = ++externalSteadyCount;
        stamp.identifier = "external-steady-" + std::to_string(stamp.kindNumber);
    }
    // The steady calculations of an inequality problem are named after the problem, which
    // keeps the stamp of the last one.
    if (inequalities != nullptr && !model.inSteady && !model.inInteg) {
        // For problem 2 and its third steady calculation the identifier becomes the problem kind
        // followed by "-2-internal-steady-3".
        stamp.identifier = std::string(kInequalityProblem) + "-" +
                           std::to_string(inequalities->getIndexOfProblem()) + "-" +
                           stamp.identifier;
        inequalities->setCurrInternalSteadyStatus(stamp);
    }
    stamp.fullName = stamp.genFullCalcName();
    quantifyBegin(kTimingSection);

    // Only text output is skipped from here on. The stamp is already named and the timing is
    // running, so the footer can still count and register the calculation.
    if (!model.traceProgramme() && !model.logProgramme()) return;

    const bool inIntegration = model.inInteg && !model.inSteady;
    std::string integration;
    if (inIntegration) {
        const char* method = integMethodName(model.IMETHOD);
        integration = std::string(", ") + (method != nullptr ? method : "UNKNOWN_METHOD") +
                      " integration";
    }
    // -1.0 in lastSteadyTime marks that no time is set, and the model's current TIME is printed
    // instead.
    const double time = lastSteadyTime == -1.0 ? model.TIME : lastSteadyTime;
    const std::string& name = stamp.identifier;
    const std::string body = name + " (TIME: " + formatStreamReal(time) + integration +
                             ", Method: " + steadyMethodName(model.SMETHOD) +
                             ", TOLTYPE: " + toleranceTypeName(model.TOLTYPE) +
                             ", TOLERANCE: " + formatStreamReal(model.TOLERANCE) + ")";
    const std::string header = "Begin " + body;
    const std::string anchor = anchorFor(name);

    currentCalcLogName = name;
    // A reference to the flag itself: each assignment redirects the writes that follow it, false
    // to the main log and true to the calculation page.
    bool& toCalcLog = calculationLogFlag(model);
    if (model.inInteg) {
        toCalcLog = true;
    } else {
        toCalcLog = false;
        if (model.m_debugLevel < 1) logSolverHtml(model, kTag, anchor);
    }
    showSolverText(model, kTag, ruleFor(header));
    showSolverText(model, kTag, header);
    if (!model.inInteg) logSolverHtml(model, kTag, sectionOpening("", body));
    if (model.m_debugLevel >= 1) {
        toCalcLog = true;
        if (!model.inInteg) logSolverHtml(model, kTag, anchor);
        // Calculations nested in an inequality problem or an integration start folded, so that
        // they do not bury the page of the enclosing one.
        const bool folded = stamp.kind == kSteadyInternal || stamp.kind == kAlgInternal;
        logSolverHtml(model, kTag,
                      sectionOpening(folded ? "" : std::string(" ") + kUnfolded, body));
    }
}

// The stamp is taken by value, so the run time, status and error result filled in here do not
// reach the caller's copy; they are kept in currentStamp and in the registered stamp.
void INTEG_solver::printSteadyFooter(INTEG_calculation_stamp stamp, bool converged,
                                     const std::string& reason, bool external)
{
    INTEG_simula& model = *owner;
    const bool topLevel = inequalities == nullptr && !model.inSteady && !model.inInteg;
    // A nested external solve writes no script and leaves its charts pending. The call comes
    // before toCalcLog is reassigned below, while the flag still has the value the solve left in
    // it.
    if (!external || topLevel) writeChartScript();

    // An error code already in the stamp wins; the one noted in currentStamp during the solve only
    // fills a gap.
    if (stamp.result.errorCode() == 0 && currentStamp.result.errorCode() > 0)
        stamp.result = currentStamp.result;
    stamp.solved = converged;
    // Converged decides only when no status was set. A solve that converged but was marked
    // STEADY_NOK stays NOK, both in the statistics and in the footer text.
    if (stamp.result.m_status == IS_IDLE) stamp.result.m_status = converged ? STEADY_OK : STEADY_NOK;
    stamp.runTime = quantifyEnd(kTimingSection);
    stamp.debugLevel = model.debugLevel();
    countCalculationKind(stamp.kind, stamp.result.m_status == STEADY_OK, model.silentMode());
    currentStamp = stamp;
    registerCalcStamp(stamp);

    bool& toCalcLog = calculationLogFlag(model);
    if (!model.traceProgramme() && !model.logProgramme()) {
        // An internal-alg calculation leaves the flag alone, because the integration around it is
        // still running and goes on writing.
        if (stamp.kind != kAlgInternal) toCalcLog = false;
        return;
    }

    const std::string& name = stamp.identifier;
    // The reason is appended directly to "NOK", so it must bring its own separator; it is dropped
    // when the status is OK.
    const std::string status =
        converged && stamp.result.m_status != STEADY_NOK ? std::string("OK") : "NOK" + reason;
    const std::string footer =
        "End of " + name + " (Status: " + status +
        ", Max-Error: " + formatRealOrNA(stamp.largestError) +
        ", Runtime: " + formatRealOrNA(stamp.runTime) + "s" +
        ", Jacob.: " + formatIntOrNA(stamp.jacobians) +
        ", Iter.: " + formatIntOrNA(stamp.validIterations) +
        ", Residues: " + formatIntOrNA(stamp.residues) + ")";

    TKI_manager* runManager = model.manager();
    std::string link;
    if (!model.silentMode() && model.m_debugLevel > 0) link = detailsLink(runManager, name);

    // The closing lines go where the opening lines went: to the main log, or to the integration's
    // page when inside one.
    toCalcLog = model.inInteg;
    showSolverText(model, kTag, footer);
    showSolverText(model, kTag, ruleFor(footer));
    if (!model.inInteg) {
        logSolverHtml(model, kTag, "\n" + link + "\n");
        logSolverHtml(model, kTag, "\n</div>\n");
    }
    // Closes the second section, the one the header opened on the calculation page.
    if (model.m_debugLevel > 0) {
        toCalcLog = true;
        logSolverHtml(model, kTag, "\n</div>\n");
    }
    // Inside an integration its page stays open for the rest of it; inside an inequality
    // problem the inequality solver closes it.
    if (inequalities == nullptr && !model.inInteg) {
        if (runManager != nullptr) runManager->errors_closePoint();
        toCalcLog = false;
    }
}

void INTEG_solver::printIntegHeader(INTEG_calculation_stamp& stamp)
{
    INTEG_simula& model = *owner;
    periodCount = 0;
    model.resetCounters();
    pendingCharts.clear();
    // Must come before the labels and the kind are set, or it would wipe them. printSteadyHeader
    // does no such clearing and relies on the stamp it is given.
    stamp.clear();
    copyCalculationLabels(stamp);
    stamp.kind = kTransient;
    stamp.kindNumber = ++transientCount;
    stamp.identifier = std::string(kTransient) + "-" + std::to_string(stamp.kindNumber);
    stamp.fullName = stamp.genFullCalcName();
    quantifyBegin(kIntegTimingSection);

    if (!model.traceProgramme() && !model.logProgramme()) return;

    const std::string& name = stamp.identifier;
    currentCalcLogName = name;
    const std::string anchor = anchorFor(name);
    bool& toCalcLog = calculationLogFlag(model);
    toCalcLog = false;
    if (model.m_debugLevel < 1) logSolverHtml(model, kTag, anchor);
    const char* method = integMethodName(model.IMETHOD);
    const std::string body = name + " (TIME: " + formatStreamReal(model.TIME) +
                             ", TSTOP: " + formatStreamReal(model.TSTOP) +
                             ", CINT: " + formatStreamReal(model.CINT) +
                             ", Method: " + (method != nullptr ? method : "UNKNOWN_METHOD") + ")";
    const std::string header = "Begin " + body;
    showSolverText(model, kTag, ruleFor(header));
    showSolverText(model, kTag, header);
    // With tracing alone, only the two text lines above are written and no sections are opened.
    if (!model.logProgramme()) return;
    logSolverHtml(model, kTag, sectionOpening("", body));
    if (model.m_debugLevel >= 1) {
        toCalcLog = true;
        logSolverHtml(model, kTag, anchor);
        logSolverHtml(model, kTag, sectionOpening(std::string(" ") + kUnfolded, body));
    }
}

// Has to run between printIntegHeader and printIntegFooter: it ends the timing the header began,
// and the footer receives a const stamp and prints the values set here.
void INTEG_solver::finishIntegStamp(INTEG_calculation_stamp& stamp, bool converged)
{
    const INTEG_simula& model = *owner;
    // Iterations are not reported for an integration; its footer has no such entry.
    stamp.validIterations = 0;
    stamp.jacobians = model.jacobianEvals;
    stamp.residues = model.residueEvals;
    stamp.solved = converged;
    stamp.runTime = quantifyEnd(kIntegTimingSection);
    stamp.debugLevel = model.debugLevel();
}

void INTEG_solver::printIntegFooter(const INTEG_calculation_stamp& stamp)
{
    INTEG_simula& model = *owner;
    // Counted and registered before the early return, so runs without log output also appear in
    // the statistics. Here the solved flag decides, not the result status as in printSteadyFooter.
    countCalculationKind(stamp.kind, stamp.solved, model.silentMode());
    registerCalcStamp(stamp);
    bool& toCalcLog = calculationLogFlag(model);
    if (!model.traceProgramme() && !model.logProgramme()) {
        toCalcLog = false;
        return;
    }
    const std::string& name = stamp.identifier;
    const std::string footer = "End of " + name + " (Status: " + (stamp.solved ? "OK" : "NOK") +
                               ", Runtime: " + formatRealOrNA(stamp.runTime) + "s" +
                               ", Jacob.: " + formatIntOrNA(stamp.jacobians) +
                               ", Residues: " + formatIntOrNA(stamp.residues) + ")";
    TKI_manager* runManager = model.manager();
    std::string link;
    if (runManager != nullptr && !model.silentMode() && model.m_debugLevel >= 1) {
        link = detailsLink(runManager, name);
        // Comes before the flag is switched to the main log below. At debug levels 1 to 3 only the
        // link is produced, since writeChartScript has the higher threshold.
        writeChartScript();
    }
    toCalcLog = false;
    showSolverText(model, kTag, footer);
    showSolverText(model, kTag, ruleFor(footer));
    logSolverHtml(model, kTag, "\n" + link + "\n");
    logSolverHtml(model, kTag, "\n</div>\n");
    if (model.m_debugLevel >= 1) {
        toCalcLog = true;
        logSolverHtml(model, kTag, "\n</div>\n");
    }
    if (runManager != nullptr) runManager->errors_closePoint();
    toCalcLog = false;
}

// Looks the kind up in kKindCounters. A kind without a row, such as internal-alg or the empty kind
// of a solve inside STEADY, changes nothing, and the result is true in either case. A failed
// steady calculation in a silent run adds one to steadyFailed and one to steadyFailedSilent.
bool INTEG_solver::countCalculationKind(const std::string& kind, bool solved, bool silentRun)
{
    for (const t_kindCounters& counters : kKindCounters) {
        if (kind != counters.kind) continue;
        ++(statistics.*(solved ? counters.solved : counters.failed));
        if (silentRun) ++(statistics.*(solved ? counters.solvedSilent : counters.failedSilent));
        break;
    }
    return true;
}

void INTEG_solver::writeChartScript()
{
    INTEG_simula& model = *owner;
    // Returning here keeps pendingCharts as it is; the next top-level header empties it.
    if (model.deck || !chartsAvailable || model.m_debugLevel < kChartDebugLevel ||
        !model.logProgramme() || pendingCharts.empty())
        return;
    // One script holds all pending charts because assigning window.onload replaces an earlier
    // handler on the same page. Waiting for onload ensures that the canvases exist when they are
    // looked up.
    std::string script = "<script>\nwindow.onload = function() {\n";
    for (const std::string& id : pendingCharts) {
        // The id becomes part of JavaScript variable names, so it may hold only characters valid
        // there. For id 7 the page must already provide the element canvas_7 and the variable
        // config_7.
        script += "var ctx_" + id + " = document.getElementById(\"canvas_" + id +
                  "\").getContext(\"2d\");\n";
        script += "window.myLine_" + id + " = new Chart(ctx_" + id + ", config_" + id + ");\n";
    }
    script += "};\n</script>\n";
    logSolverHtml(model, kChartScriptTag, script);
    // Emptied so that a later footer does not draw the same charts again.
    pendingCharts.clear();
}
