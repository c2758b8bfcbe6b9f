// The nonlinear solves of model code's own systems (nldsolver, nlsolver) and the settings model
// code gives the solver for its residues and unknowns, the sensitivity results, the settings of
// an outside integrator and the binding of an inequality object.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_killpointScope.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_errorList.h"
#include "solver/INTEG_solver.h"

namespace {

// The box number of a system outside the model's boxes.
const int kOutsideBoxes = -2;
const int kToleranceChanged = 975;
const int kFatalMessage = 244;
// t_tolTypes
const int kRelTol = 1;
const int kAbsTol = 2;
const int kRelTolDelta = 4;

// Gives exactly n texts whatever the caller passed: a null array yields n empty ones, and a
// negative n yields none.
std::vector<std::string> namesOf(const std::string* names, int n)
{
    std::vector<std::string> out(static_cast<std::size_t>(std::max(n, 0)));
    if (names != nullptr) std::copy(names, names + out.size(), out.begin());
    return out;
}

}  // namespace

// Solves the caller's system of n unknowns through the solver and answers whether it converged.
// The result of the solve, its error and its text are all collected before the Restore object puts
// the run's state back. A null system is refused before anything is changed.
bool INTEG_simula::nldsolver(INTEG_interfaceFresAlg* system, int n, double* x, double* r,
                             int* code, std::string* equationNames, std::string* unknownNames,
                             std::string* message)
{
    if (system == nullptr) return false;
    INTEG_solver* solver = getSolver();
    // The run's list starts empty, so that a failure finds its own error there; the records
    // of the run from before the solve come back afterwards, in front of the solve's own, so
    // that the statement running it still sees them.
    INTEG_errorList earlier;
    // After the swap the solver's list is the fresh empty one and the local object holds the run's
    // earlier records.
    std::swap(earlier, solver->runErrors);
    const bool second = secondSolveActive;
    // The external-solve flag ends cleared, the second solve flag as it was and the run's
    // records complete, however the solve ends.
    struct Restore {
        INTEG_simula& model;
        INTEG_solver& solver;
        INTEG_errorList& earlier;
        bool second;
        ~Restore()
        {
            model.externalSolveActive = false;
            model.secondSolveActive = second;
            // The order matters: the solve's records are first added behind the earlier ones, and
            // only then does the joined list go back to the solver. Swapping first would leave the
            // solver without the joined list.
            earlier.fileAll(solver.runErrors);
            std::swap(earlier, solver.runErrors);
        }
    } restore{*this, *solver, earlier, second};

    bool converged = false;
    std::string text;
    {
        // The kill point and the reset of the perturbed variable end with this block, in reverse
        // order of their creation, so both are over before the error is looked up below.
        INTEG_killpointScope killpoint(*this);
        struct PerturbedVariableOff {
            INTEG_simula& model;
            ~PerturbedVariableOff() { model.jacPerturbedVar = -1; }
        } perturbedOff{*this};
        solver->assignExtraEquationNames(namesOf(equationNames, n), namesOf(unknownNames, n));
        try {
            converged = solver->solveExternalSystem(system, n, x, r, code, kOutsideBoxes, text);
        } catch (const ERROR_INFO& e) {
            // An exception meant for a kill point further out must travel on, and the extra names
            // are cleared here because the code below is then not reached. One that ends at this
            // kill point counts as a solve that did not converge.
            if (e.needsPropagateException(killpoint.id())) {
                solver->clearExtraEquationNames();
                throw;
            }
            converged = false;
        }
    }
    if (message != nullptr) {
        *message = text;
        solver->clearExtraEquationNames();
    }
    // Codes 0 and 1 do not tell what failed, so the solver is asked for its current error. This
    // must happen before Restore runs, while the list still holds the solve's own records alone.
    if (!converged && code != nullptr && (*code == 0 || *code == 1))
        solver->getCurrentErrorInfo(code, message);
    return converged;
}

// Makes up numbered names and hands the system to nldsolver. With n = 2 the equations are "Residue
// equation 1" and "Residue equation 2", the unknowns "Var 1" and "Var 2".
bool INTEG_simula::nlsolver(INTEG_interfaceFresAlg* system, int n, double* x, double* r,
                            int* code, std::string* message)
{
    std::vector<std::string> equations(static_cast<std::size_t>(std::max(n, 0)));
    std::vector<std::string> unknowns(equations.size());
    for (std::size_t i = 0; i < equations.size(); ++i) {
        equations[i] = "Residue equation " + std::to_string(i + 1);
        unknowns[i] = "Var " + std::to_string(i + 1);
    }
    return nldsolver(system, n, x, r, code, equations.data(), unknowns.data(), message);
}

bool INTEG_simula::setResidueInfo(int residue, double tolerance, int toleranceType, double scale)
{
    // Only the type is replaced, the tolerance goes on as given: a tolerance of 1e-6 with type 4
    // reaches the solver as 1e-6 with type 2, after message 975.
    if (toleranceType == kRelTol || toleranceType == kRelTolDelta) {
        runErrReport(kToleranceChanged);
        toleranceType = kAbsTol;
    }
    return getSolver()->setResidueInfo(residue, tolerance, toleranceType, scale);
}

bool INTEG_simula::setJacobianInfo(const std::string& pattern, double v1, double v2, double v3,
                                   double v4, double minPerturbation, double maxPerturbation,
                                   double v7, double v8)
{
    // Whatever is thrown, by the report or by the solver, becomes false here. Equal perturbation
    // limits pass the test.
    try {
        if (minPerturbation > maxPerturbation) {
            runErrReport(kFatalMessage,
                         "In function setJacobianInfo() the argument maxJacPert can not be lower "
                         "than minJactPert");
            return false;
        }
        return getSolver()->setJacobianInfo(pattern, v1, v2, v3, v4, minPerturbation,
                                            maxPerturbation, v7, v8);
    } catch (...) {
        return false;
    }
}

bool INTEG_simula::setAlgVariableInfo(const std::string& pattern, double v1, double v2,
                                      double v3, double v4, double minPerturbation,
                                      double maxPerturbation, double v7, double v8)
{
    return setJacobianInfo(pattern, v1, v2, v3, v4, minPerturbation, maxPerturbation, v7, v8);
}

// Keeps the pointers and not the contents, so the caller's arrays must stay alive and in place for
// as long as the model may use them.
bool INTEG_simula::setExternalSolverInfo(double* reals, int nReals, int* integers, int nIntegers,
                                         double* furtherReals)
{
    externalSolverReals = reals;
    externalSolverRealCount = nReals;
    externalSolverIntegers = integers;
    externalSolverIntegerCount = nIntegers;
    externalSolverFurtherReals = furtherReals;
    return true;
}

bool INTEG_simula::setDerivativesToZero()
{
    if (der == nullptr) return false;
    // The count is held at zero or more because a negative one would put the end of the range
    // before its start.
    std::fill(der, der + std::max(nUnknowns, 0), 0.0);
    return true;
}

// Both sizes are written even when the answer is false, so a caller can see zero columns.
bool INTEG_simula::getSensitivityResultsDim(int* columns, int* rows)
{
    if (columns != nullptr) *columns = sensitivityCount;
    if (rows != nullptr) *rows = nUnknowns;
    return sensitivityCount > 0;
}

// Copies the sensitivities of the values and of their derivatives into the caller's arrays, each
// of which must hold rows times columns numbers. The sizes are those given by
// getSensitivityResultsDim.
bool INTEG_simula::getSensitivityResults(double* values, double* derivatives)
{
    const int columns = sensitivityCount;
    const int rows = nUnknowns;
    if (columns <= 0) return false;
    if (values == nullptr || derivatives == nullptr || dyn == nullptr || ldr == nullptr)
        return false;
    // Block j of the method's sensitivities follows the model's own values, rows values each.
    for (int k = 0; k < rows; ++k) {
        for (int j = 0; j < columns; ++j) {
            // With 3 rows and 2 columns, k = 1 and j = 1 read element 3 + 1 * 3 + 1 = 7 and write
            // element 1 + 1 * 2 = 3: the source runs unknown by unknown within a block, the result
            // keeps the columns of one unknown together.
            const std::size_t from = static_cast<std::size_t>(rows) +
                                     static_cast<std::size_t>(j) * rows + k;
            const std::size_t to = static_cast<std::size_t>(j) + static_cast<std::size_t>(k) * columns;
            values[to] = dyn[from];
            derivatives[to] = ldr[from];
        }
    }
    return true;
}

bool INTEG_simula::getSensitivityGradientsDerivedQuantity(int quantity,
                                                          void (*function)(double*, double*),
                                                          double* const first,
                                                          double* const second)
{
    return getSolver()->getSensitivityGradients(quantity, function, first, second);
}

bool INTEG_simula::iniInequalityClass(INTEG_inequalities* inequalities)
{
    if (inequalities != nullptr) inequalities->m_model = this;
    // The model becomes the current one even when no inequality object was passed.
    s_current = this;
    return true;
}
