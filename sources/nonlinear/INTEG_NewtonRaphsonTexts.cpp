// The Newton solver's words: the result sentence of each code and the singular-Jacobian report.
#include <string>

#include "core/INTEG_topClass.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "solver/INTEG_solver.h"

namespace {

// Shared tail of the sentences for codes 2, 3, 5, 6 and 7. It leaves its bracket open, so whatever
// follows must be codeEnd.
const char kStepAdvice[] = "Check whether the step limitation imposed in unknowns is too strict (internal error code: ";

// Closes the bracket that the caller's text opened: code 5 gives "5)".
std::string codeEnd(int code)
{
    return std::to_string(code) + ")";
}

}  // namespace

// The sentence is chosen by the argument, but the limits and m_iflag are read from the object, so
// the text fits only while the settings of that solve are still in place.
std::string INTEG_NewtonRaphson::resultText(int code) const
{
    switch (code) {
    case 0:
        return "Wrong solver control parameters: Take a look to the solver configuration values (internal error code: " +
               codeEnd(code);
    case 1:
        return "Convergence reached.";
    case 2:
        // The std::string wrapper is needed: two character arrays cannot be joined with +.
        return std::string("Convergence not reached: Iteration is not making good progress as measured by the "
                           "improvement from the last 20 iterations trials. ") +
               kStepAdvice + codeEnd(code);
    case 3:
        return std::string("Convergence not reached: Iteration is not making good progress as measured by the "
                           "improvement from the last 30 Jacobian evaluations. ") +
               kStepAdvice + codeEnd(code);
    case 4:
        return "Convergence not reached: The step reduction that would be applied is too small (No further "
               "improvement is possible).) (internal error code: " +
               codeEnd(code);
    case 5:
        return "Convergence not reached: Maximum number of iterations reached (" + std::to_string(m_maxIter) +
               ").\nRecommendation: You can try to increase MAXITER. " + kStepAdvice + codeEnd(code);
    case 6:
        // m_maxFEval is the limit in force, which can exceed the configured one: with MAXFEVAL 100
        // and n = 3 the text shows 200 * 4 = 800.
        return "Convergence not reached: Maximum number of residues evaluations reached (" +
               std::to_string(m_maxFEval) + ").\nRecommendation: You can try to increase MAXFVAL. " + kStepAdvice +
               codeEnd(code);
    case 7:
        return "Convergence not reached: Maximum number of Jacobian evaluations reached (" +
               std::to_string(m_maxJacEval) + ").\nRecommendation: You can try to increase MAXJACEVAL. " +
               kStepAdvice + codeEnd(code);
    default:
        // m_iflag, not the code, tells a failed evaluation from an unknown end, so a positive code
        // without its own case also lands here.
        if (m_iflag < 0) {
            return "Execution terminated due to problems in residues evaluation. (internal error code: " +
                   codeEnd(code);
        }
        return "Convergence not reached: Unknown problem. (internal error code: " + codeEnd(code);
    }
}

void INTEG_NewtonRaphson::reportSingularJacobian(int box, int iteration)
{
    // Only a negative box counts as the global system here; box 0 is printed as "0".
    const std::string label = box < 0 ? "Global box" : std::to_string(box);
    const std::string iterationText = "Iteration " + std::to_string(iteration);
    std::string detail;
    // Rows are unknowns and columns are residues, printed from 1. An unknown beyond the name list
    // gets empty brackets.
    for (std::size_t j = 0; j < m_nullRow.size(); ++j) {
        if (!m_nullRow[j]) continue;
        if (!detail.empty()) detail += ",";
        detail += " Row " + std::to_string(j + 1) + "[" + (j < m_unkNames.size() ? m_unkNames[j] : std::string()) +
                  "] is null";
    }
    // Continues the same list, so the comma test also separates the last row from the first
    // column: " Row 2[a] is null, Column 1[Residue(1)] is null".
    for (std::size_t i = 0; i < m_nullColumn.size(); ++i) {
        if (!m_nullColumn[i]) continue;
        if (!detail.empty()) detail += ",";
        detail += " Column " + std::to_string(i + 1) + "[Residue(" + std::to_string(i + 1) + ")] is null";
    }
    // Caps the text at 1000 characters. Rows come first, so a long list loses its columns first,
    // and the last entry may be cut in the middle.
    if (detail.size() > 1000) detail.resize(1000);
    // Without a solver or a top object there is nowhere to send the report, and the text is
    // dropped silently.
    if (m_solver == nullptr || m_solver->topClass() == nullptr) return;
    m_solver->topClass()->runErrReport(267, label.c_str(), iterationText.c_str(), detail.c_str());
}
