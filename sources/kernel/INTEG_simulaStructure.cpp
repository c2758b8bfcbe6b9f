// The structure statements of an experiment body: cases, calculations and points with their log
// lines and HTML blocks, the record of a user calculation, and the result branches.
#include <string>

#include "core/TKI_enumNames.h"
#include "core/TKI_htmlLog.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "solver/INTEG_solverLogText.h"

namespace {

// Keeps the nesting of an experiment body: a case holds calculations and a calculation holds
// points. The names of the open levels live in the solver, and an empty name means there is
// nothing to close. Each begin first runs the end of its own level, and each end first runs the
// end of the level inside it, so a body may start the next item without closing the last. Ending a
// named calculation with reporting on also makes sure that a calculation stamp exists for its
// number. The branch statements instead mark the solver's current stamp and report it at once.
const char* const kTag = "DBG1";
const char* const kBlockEnd = "\n</div>\n";

// The parameters part of a calculation's texts.
std::string parametersPart(const std::string& parameters)
{
    return parameters.empty() ? std::string() : ", parameters: " + parameters;
}

// A begin statement's pair: its log line and the opening of its block, whose heading shows
// the (escaped) title.
void logBegin(INTEG_simula& model, const std::string& line, const std::string& htmlTitle)
{
    // The title goes into the heading as it stands, so callers must escape every name before
    // passing it.
    model.logLine(kTag, line);
    logSolverHtml(model, kTag,
                  std::string("<div ") + htmlCollapsibleAttributes + ">\n<h1>" + htmlTitle + "</h1>");
}

void logEnd(INTEG_simula& model, const std::string& line)
{
    model.logLine(kTag, line);
    logSolverHtml(model, kTag, kBlockEnd);
}

std::string quotedHtml(const std::string& text)
{
    return "\"" + escapeHtmlText(text) + "\"";
}

// For example, name C1, type steady and parameters alt=0 give "C1" (steady, parameters: alt=0);
// without parameters the part after the type drops out.
std::string calculationHead(const std::string& name, const std::string& type,
                            const std::string& parameters)
{
    return "\"" + name + "\" (" + type + parametersPart(parameters) + ")";
}

std::string calculationHeadHtml(const std::string& name, const std::string& type,
                                const std::string& parameters)
{
    return quotedHtml(name) + " (" + escapeHtmlText(type + parametersPart(parameters)) + ")";
}

}  // namespace

void INTEG_simula::CASE_BEGIN(const std::string& name, const bool& report)
{
    // Must run before the new name is stored, because the end lines are built from the old one.
    // With case A, calculation C and point P open, beginning case B logs the ends of P, C and A,
    // then the start of B.
    CASE_END(report);
    INTEG_solver* solver = getSolver();
    if (report) logBegin(*this, "\nBegin case \"" + name + "\"...\n", "Case " + quotedHtml(name));
    solver->caseName = name;
    // CASE_END clears the name but not this flag, so it still tells later that a case was named.
    if (!name.empty()) solver->caseNameGiven = true;
}

void INTEG_simula::CASE_END(const bool& report)
{
    CALC_END(report);
    INTEG_solver* solver = getSolver();
    if (report && !solver->caseName.empty())
        logEnd(*this, "\nEnd of case \"" + solver->caseName + "\"\n");
    solver->caseName.clear();
}

void INTEG_simula::NEW_CASE(const std::string& name)
{
    // With reporting off the ends of the open levels are silent too, and an open calculation gets
    // no stamp from CALC_END.
    CASE_BEGIN(name, false);
}

void INTEG_simula::CALC_BEGIN(const std::string& name, const std::string& type,
                              const std::string& parameters, const bool& report)
{
    CALC_END(report);
    INTEG_solver* solver = getSolver();
    if (report)
        logBegin(*this, "\nBegin calculation " + calculationHead(name, type, parameters) + "...\n",
                 "Calculation " + calculationHeadHtml(name, type, parameters));
    // Raised only after CALC_END, which compares the old number with the registered stamps.
    // Unnamed calculations are counted as well.
    ++solver->calcCounter;
    solver->calcName = name;
    solver->calcDescription = type;
    solver->calcParameters = parameters;
    if (!name.empty()) solver->calcNameGiven = true;
    if (!type.empty()) solver->calcDescriptionGiven = true;
    if (!parameters.empty()) solver->calcParametersGiven = true;
}

void INTEG_simula::CALC_END(const bool& report)
{
    POINT_END(report);
    INTEG_solver* solver = getSolver();
    if (report && !solver->calcName.empty()) {
        logEnd(*this, "\nEnd of calculation " +
                          calculationHead(solver->calcName, solver->calcDescription,
                                          solver->calcParameters) +
                          "\n");
        // A steady or transient calculation that ran inside has registered itself under this
        // number already.
        const auto& registered = solver->calcStampList();
        // With counter 3, a last stamp numbered 2 means nothing was registered for this
        // calculation and one is added; a last stamp numbered 3 means it is already there. The
        // empty test comes first because size() - 1 would wrap around.
        if (registered.empty() || registered[registered.size() - 1].number < solver->calcCounter) {
            // The point has been ended above: the record carries none.
            INTEG_calculation_stamp stamp;
            // Has to come before the labels are cleared at the end of this method.
            solver->copyCalculationLabels(stamp);
            stamp.identifier = solver->calcDescription;
            stamp.fullName = stamp.genFullCalcName();
            stamp.solved = true;
            stamp.result.m_status = OK;
            stamp.debugLevel = debugLevel();
            solver->registerCalcStamp(stamp);
        }
    }
    // Cleared even when nothing was reported, so a repeated CALC_END finds no name and writes
    // nothing.
    solver->calcName.clear();
    solver->calcDescription.clear();
    solver->calcParameters.clear();
}

void INTEG_simula::POINT_BEGIN(const std::string& name, const bool& report)
{
    POINT_END(report);
    INTEG_solver* solver = getSolver();
    if (report) logBegin(*this, "\nBegin point \"" + name + "\"\n", "Point " + quotedHtml(name));
    solver->pointName = name;
    if (!name.empty()) solver->pointNameGiven = true;
}

void INTEG_simula::POINT_END(const bool& report)
{
    INTEG_solver* solver = getSolver();
    if (report && !solver->pointName.empty())
        logEnd(*this, "\nEnd of point \"" + solver->pointName + "\"\n");
    solver->pointName.clear();
}

namespace {

// Fills the solver's current stamp in place, not a copy, so the name and status must be set before
// the results are reported, and they stay in the stamp afterwards.
void reportBranch(INTEG_simula& model, const std::string& name, t_statusIntegration status)
{
    INTEG_solver* solver = model.getSolver();
    INTEG_calculation_stamp& stamp = solver->calcStamp();
    stamp.fullName = name;
    stamp.result.m_status = status;
    solver->reportPeriodResults(model.TIME, false);
    solver->checkStopButton(&solver->calcStamp());
}

}  // namespace

void INTEG_simula::NEW_BRANCH(const std::string& name)
{
    reportBranch(*this, name, BRANCH_TYPE);
}

void INTEG_simula::USE_BRANCH(const std::string& name)
{
    reportBranch(*this, name, BRANCH_USE);
}
