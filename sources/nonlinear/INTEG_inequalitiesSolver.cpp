// The inequality solver: a problem solved by the model's own nonlinear solver in up to three
// passes, the residue of each group with the switch of its enforced inequality while the solver
// runs, the final selection and its reports.
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_inequalities.h"
#include "nonlinear/INTEG_inequalitiesTexts.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"

namespace {

// Codes handed to runErrReport or stored in info and in error records; callers tell the failures
// apart by them.
const int kGroupRangeError = 260;
const int kGroupUnexpectedError = 261;
const int kCannotSolve = 204;
const int kNoModelInfo = 20;
const int kFinalEvaluationFailed = 216;
// Number of times execSolver may run the model's solver for one problem, the first run included.
const int kPasses = 3;
// Repeated combinations allowed within a pass before reportChange sets the loop lock.
const int kLoopLimit = 100;
const int kSaturated = 2;
// Both values are cast straight to INE_RESULT by updateInequalitiesOfGroupOnlyStatus, so they must
// stay in step with that enumeration.
const int kSolvedStatus = 1;
const int kViolatedStatus = 3;

// Solver states: a Jacobian, a trial point, the final evaluation at a solution.
const int kJacobianState = 2;
const int kTrialState = 3;
const int kFinalState = 4;

const double kLargest = std::numeric_limits<double>::max();
const double kLowest = std::numeric_limits<double>::lowest();
const char* const kChangeTag = "DBG1";

// The model that model code's calls run on: the current one, else the bound one.
INTEG_simula* currentModel(INTEG_simula* bound)
{
    return INTEG_simula::s_current != nullptr ? INTEG_simula::s_current : bound;
}

// The solver's current inequality object for a scope: registered (when asked) and cleared when
// the scope ends, however it ends, so that the solver never keeps an object that is gone.
class t_registration {
public:
    // With registerNow false nothing is set and only the clearing at the end matters; nlsolver and
    // nldsolver use it so for the whole problem, while execSolver registers the object anew for
    // each pass.
    t_registration(INTEG_solver* solver, INTEG_inequalities* object, bool registerNow)
        : m_solver(solver)
    {
        if (m_solver != nullptr && registerNow) m_solver->inequalities = object;
    }
    ~t_registration()
    {
        if (m_solver != nullptr) m_solver->inequalities = nullptr;
    }
    // A copy would clear the solver's pointer when it is destroyed, while the first object is
    // still in its scope.
    t_registration(const t_registration&) = delete;
    t_registration& operator=(const t_registration&) = delete;

private:
    INTEG_solver* m_solver;
};

bool isFatal(const ERROR_INFO& error)
{
    // Errors below severity 99 that do not ask to stop end only the current pass in execSolver.
    return error.severity() >= 99 || error.isStop();
}

}  // namespace

// --- solving a problem -------------------------------------------------------------------------

bool INTEG_inequalities::nlsolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res,
                                  int* info, std::string* message)
{
    // ineSolver writes through the pointer without testing it, so a caller that passes none gets a
    // local variable.
    int ignored = 0;
    if (info == nullptr) info = &ignored;
    INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
    if (solver != nullptr) solver->clearErrorsLog(true);
    const t_registration registration(solver, this, false);
    const bool ok = ineSolver(alg, n, x, res, info, nullptr, nullptr, false, message);
    // An info of 1 says that the equations converged, which can be true while an inequality is
    // still violated. The solver's error record then supplies the code and message, so the caller
    // does not see a success code with a false result.
    if (!ok && *info == 1 && solver != nullptr) solver->getCurrentErrorInfo(info, message);
    return ok;
}

bool INTEG_inequalities::nldsolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res,
                                   int* info, std::string* equationNames,
                                   std::string* unknownNames, std::string* message)
{
    int ignored = 0;
    if (info == nullptr) info = &ignored;
    INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
    if (solver != nullptr) solver->clearErrorsLog(true);
    const t_registration registration(solver, this, false);

    INTEG_simula* current = currentModel(m_model);
    const double id = current != nullptr ? current->eCreatePointId() : ERROR_INFO::noKillpoint;
    // Each way out of the solve below has to run this, or the kill point of a finished calculation
    // would stay set on the model.
    const auto releaseKillpoint = [&]() {
        if (current != nullptr) current->eSetKillpointId(id, false, false);
    };
    if (current != nullptr) current->eSetKillpointId(id, true, true);

    bool ok = false;
    try {
        ok = ineSolver(alg, n, x, res, info, equationNames, unknownNames, true, message);
    } catch (const ERROR_INFO& e) {
        // Errors meant for an outer point go on to the caller; the others are absorbed here and
        // become a false result. The kill point is released before throwing again, so the outer
        // level finds its own state.
        if (e.needsPropagateException(id)) {
            releaseKillpoint();
            throw;
        }
        ok = false;
    } catch (...) {
        releaseKillpoint();
        msg(ineText::internalException(), 0);
        throw;
    }
    releaseKillpoint();
    if (!ok && *info == 1 && solver != nullptr) solver->getCurrentErrorInfo(info, message);
    return ok;
}

bool INTEG_inequalities::ineSolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res,
                                   int* info, std::string* names1, std::string* names2,
                                   bool useNamedSolver, std::string* message)
{
    INTEG_calculation_stamp stamp;
    printIneqHeader(stamp, std::string());
    m_internalSteadyCount = 0;
    m_satisfyMainNow = false;
    if (m_model == nullptr) {
        msg(ineText::notInitialised(), 1);
        *info = kNoModelInfo;
        return false;
    }

    if (m_groups.empty()) {
        // Without groups the passes hold nothing to satisfy: the problem is solved exactly when
        // the model's solver converged.
        bool result = false;
        std::optional<ERROR_INFO> pending;
        try {
            result = execSolver(alg, n, x, res, info, names1, names2, useNamedSolver, message) &&
                     *info == 1;
        } catch (const ERROR_INFO& e) {
            // A fatal error or an outer calculation's kill point leaves once the problem is
            // closed, as it does from a problem with groups.
            if (e.needsPropagateException(DBL_MAX)) pending = e;
        } catch (...) {
        }
        printIneqFooter(stamp, result, std::string());
        if (pending) throw ERROR_INFO(*pending);
        return result;
    }

    bool solved = true;
    std::string logTable =
        "<br><br><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"Final "
        "statistics of inequalities\">\n";
    m_solving = true;
    for (auto& entry : m_groups) entry.second.result = INE_UNSET;
    m_used.clearValues();
    // The negated comparison also holds for a NaN. A threshold near the largest double keeps the
    // enforced inequality of the previous problem; a smaller one, such as 0.1, sends saturated
    // groups that are not frozen back to their first inequality.
    const bool keepEnforced = !(m_initialConvergentError < 0.9 * kLargest);
    for (auto& entry : m_groups) {
        INE_group& group = entry.second;
        if (group.type != kSaturated) continue;
        // While a saturated group is pending, getResidueOfGroup makes no selection for the groups,
        // which lets the solver approach the main condition first.
        group.pendingMain = true;
        if (!group.frozen && !keepEnforced) group.current = 0;
    }

    // An error of the passes is thrown again once the reports are written.
    std::optional<ERROR_INFO> pending;
    bool throwPending = false;
    // Stays at -9 if the solver throws, and then the test on INE_OK below cannot accept the
    // problem, even with satisfied groups.
    m_lastSolverInfo = -9;
    try {
        execSolver(alg, n, x, res, info, names1, names2, useNamedSolver, message);
        m_lastSolverInfo = *info;
    } catch (const ERROR_INFO& e) {
        pending = e;
        throwPending = e.needsPropagateException(DBL_MAX);
        m_solving = false;
    } catch (...) {
        // An exception of unknown type is turned into an error record, so it can be kept while the
        // reports are written and thrown afterwards with the kill point in force now.
        pending = ERROR_INFO(9, kCannotSolve, 32, 98, std::string(), std::string(),
                             topClass()->eKillpointId());
        throwPending = true;
        m_solving = false;
    }

    const double time = m_model->TIME;
    for (auto& entry : m_groups) {
        INE_group& group = entry.second;
        // With canChange false the call judges the group on its last evaluated status, and the
        // residue methods keep their enforced inequality.
        group.result = getNextEqualityAsMain(time, group, false);
        group.pendingMain = false;
    }
    for (auto& entry : m_groups) {
        INE_group& group = entry.second;
        switch (group.result) {
        case INE_OK:
            // Satisfied inequalities are not enough: the point counts only if the solver converged
            // on the equations as well.
            if (m_lastSolverInfo != 1) solved = false;
            break;
        case INE_ALL_TRIED:
        case INE_NOT_OK:
            solved = false;
            break;
        default: {
            solved = false;
            const std::string text = ineText::invalidProblemResult(group.result);
            msg(text, 1);
            html(text, 1, false);
            break;
        }
        }
        group.pendingMain = false;
    }

    if (solved && *info == 1) {
        INTEG_solver* solver = m_model->getSolver();
        INTEG_simula* current = currentModel(m_model);
        // The residues are called once more at the solution in the final state, so that model code
        // can tell this evaluation from a trial point; the scope object bounds how long the state
        // lasts.
        const INTEG_residueCallModeScope state(solver, kFinalState);
        const double id = current->eCreatePointId();
        current->eSetKillpointId(id, true, true);
        try {
            int flag = 1;
            alg->callResidues(&n, x, res, &flag);
        } catch (const ERROR_INFO& e) {
            current->eSetKillpointId(id, false, false);
            if (e.needsPropagateException(id)) throw;
            *info = kFinalEvaluationFailed;
            solved = false;
        } catch (...) {
            current->eSetKillpointId(id, false, false);
            msg(ineText::internalException(), 0);
            throw;
        }
        current->eSetKillpointId(id, false, false);
    }

    // Counted before the reports, because the statistics, the summary and the global result below
    // include this problem.
    if (solved)
        ++m_countProblemsOk;
    else
        ++m_countProblemsNok;

    std::string text;
    bool tablePrinted = false;
    std::string status;
    // The order of the reports matters: the statistics add rows to the table opened above, and
    // printGlobalResults adds the last row, closes the table and writes it. printIneqFooter ends
    // the section only after that.
    printStatistics(text, tablePrinted, logTable);
    m_solving = false;
    printResults(1, time, INE_PRINT_SUMMARY, -1, -1, true);
    printGlobalResults(text, tablePrinted, logTable, status);
    printIneqFooter(stamp, solved, std::string());
    if (INTEG_solver* solver = m_model->getSolver()) solver->reportPeriodResults(m_model->TIME, true);

    if (pending && throwPending) throw ERROR_INFO(*pending);
    return solved;
}

bool INTEG_inequalities::execSolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res,
                                    int* info, std::string* names1, std::string* names2,
                                    bool useNamedSolver, std::string* message)
{
    *info = 1;
    int passes = kPasses;
    bool first = true;
    for (;;) {
        INTEG_solver* solver = m_model->getSolver();
        {
            // The inner block ends the registration right after the run, before the groups are
            // examined and before a following pass registers the object again.
            const t_registration registration(solver, this, true);
            // Only the first pass may hold back the selection in favour of the main conditions;
            // later passes choose freely from their first residue.
            m_satisfyMainNow = first && m_satisfyMainEquationOnStart;
            m_loopCount = 0;
            ++m_internalSteadyCount;
            try {
                if (useNamedSolver)
                    m_model->nldsolver(alg, n, x, res, info, names1, names2, nullptr);
                else
                    m_model->nlsolver(alg, n, x, res, info, message);
            } catch (const ERROR_INFO& e) {
                // A fatal error ends the problem; any other one ends the pass only.
                if (isFatal(e)) throw;
            } catch (...) {
                msg(ineText::internalException(), 0);
                throw;
            }
        }

        // Group results were set by getResidueOfGroup during the run. With no groups the loop
        // leaves this true, so one pass is enough.
        bool allSatisfied = true;
        for (const auto& entry : m_groups) allSatisfied = allSatisfied && entry.second.result == INE_OK;
        if (allSatisfied) return true;

        // Info 2 and 3 allow another pass, as does 1 with a group not yet satisfied; other values
        // are reported and end the problem. The return value is true in these cases too, so
        // callers must look at info and the groups.
        if (*info == 2 || *info == 3) {
            if (solver == nullptr) return true;
        } else if (*info != 1) {
            topClass()->runErrReport(kCannotSolve, ineText::solverWhere(), ineText::solverReason());
            return true;
        }
        m_satisfyMainNow = false;
        first = false;
        // Starting from 3, the counter reaches 0 after the third run, and the problem ends with
        // whatever the groups then hold.
        if (--passes <= 0) return true;
    }
}

// --- the residue of a group ----------------------------------------------------------------------

bool INTEG_inequalities::checkCurrent(INE_group& group, int index)
{
    // Guards the indexing of the vector: 0 to count - 1 pass, and an empty group accepts none. The
    // report shows the position counted from 1, as in the tables.
    const int count = static_cast<int>(group.inequalities.size());
    if (index >= 0 && index < count) return true;
    topClass()->runErrReport(kGroupRangeError, group.name.c_str(), count, index + 1);
    return false;
}

double INTEG_inequalities::residueOf(INE_group& group, int k)
{
    // A negative type means not chosen yet; the model's TOLTYPE is taken on first use and kept for
    // later calls.
    if (m_residueType < 0 && m_model != nullptr) m_residueType = m_model->TOLTYPE;
    if (group.method == NCP_RESIDUE) return getResidueNCP(&group);
    const INTEG_inequality& inequality = group.inequalities[static_cast<std::size_t>(k)];
    // Type 3 gives the solver the relative deviation, the others the plain difference. With value
    // 1.1 and limit 1.0 that is about 0.0952 in size against 0.1.
    if (m_residueType == 3) return inequality.deviation;
    return inequality.value - inequality.limit;
}

double INTEG_inequalities::getResidueOfGroup(const std::string& name, const double& time,
                                             int* index)
{
    try {
        INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
        // Residues may be asked for outside a pass of execSolver; the solver then learns here
        // which object is in charge.
        if (solver != nullptr && solver->inequalities == nullptr) solver->inequalities = this;
        // Taken from the solver's state before the group is evaluated, so one call uses a single
        // answer for the whole selection.
        const bool canChange = isPossibleToChangeIneqNow(time);
        ++m_countGroupResidueCalls;

        INE_group* group = getGroup(name);
        if (group == nullptr) {
            report(ineText::notAGroupName(name), 0);
            // Failures return -1 and not 0, since a zero residue would look to the solver like a
            // fulfilled equation.
            return -1.0;
        }
        // While boxes are being solved, a group with an initial inequality of its own uses that
        // one, and neither selection nor counters of checks are touched.
        if (solver != nullptr && solver->solvingBoxes && group->initIndex != -1)
            return getResidueOfGroupAtIntegBegin(name, time, index);
        if (index != nullptr) *index = group->current + 1;
        if (group->inequalities.empty()) {
            report(ineText::emptyGroup(group->name), 0);
            return -1.0;
        }
        // Values, limits, deviations and status must be fresh before the selection below, which
        // reads them from the group instead of evaluating again.
        if (updateInequalitiesOfGroup(*group, time) == INE_UNSET) {
            report(ineText::cannotUpdate(group->name), 0);
            return -1.0;
        }
        if (debugLevel() > 2) {
            group->result = INE_IN_NEWTON;
            m_lastSolverInfo = -9;
        }

        const INE_METHOD method = group->method;
        // The other methods, which try combinations, skip this block and keep their inequality
        // while the solver iterates.
        if (method == DIRECT_CHANGE_RESIDUE || method == IMPROVED_CHANGE_RESIDUE ||
            method == CHANGE_RESIDUE || method == NCP_RESIDUE) {
            if (!checkCurrent(*group, group->current)) return -1.0;
            const INTEG_inequality& enforced =
                group->inequalities[static_cast<std::size_t>(group->current)];
            const double v = enforced.value;
            const double l = enforced.limit;
            // Relative distance to the limit, taken as 0 when the sum nearly vanishes, to avoid
            // the division. Limit 1.1 and value 0.9 give 0.2 / 2.0 = 0.1, so a threshold of 0.2
            // ends the wait for the main condition and one of 0.05 does not.
            const double rel = std::fabs(l + v) < 1e-20 ? 0.0 : (l - v) / (l + v);
            if (m_initialConvergentError > std::fabs(rel) || !m_satisfyMainNow)
                group->pendingMain = false;
            if (!m_forceReduceDeviationOfSelectedEquation) group->pendingMain = false;
            if (method == NCP_RESIDUE && std::fabs(group->ncpResidue) < 1e-6)
                group->pendingMain = false;

            // One pending group holds back the selection in the others too; otherwise they would
            // switch on values from a point still far from the main solution.
            bool anyPending = false;
            for (const auto& entry : m_groups) anyPending = anyPending || entry.second.pendingMain;
            if (!anyPending) {
                // Once no group is pending the waiting phase is over for the rest of the pass: the
                // flag is cleared, so the test above no longer keeps a group pending.
                m_satisfyMainNow = false;
                m_lastSolverInfo = -9;
                const INE_RESULT r = getNextEqualityAsMain(time, *group, canChange);
                if (r == INE_CHANGED && canChange) {
                    // Marked only after the change has been reported, because reportChange looks
                    // for a repeated combination and would otherwise find this one already marked.
                    setCurrentSecuenceAsUsed(true);
                    if (solver != nullptr) solver->markInequalityGroupSolved();
                }
            }
        }

        if (!checkCurrent(*group, group->current)) return -1.0;
        // Uses the group's current position afresh, since the selection may have moved it; the
        // reference taken above could belong to the inequality just left.
        const double result = residueOf(*group, group->current);
        if (index != nullptr) *index = group->current + 1;
        return result;
    } catch (const ERROR_INFO& e) {
        // Only errors addressed to an outer level leave; the rest become the failed residue -1.
        if (e.needsPropagateException(DBL_MAX)) throw;
        return -1.0;
    } catch (...) {
        topClass()->runErrReport(kGroupUnexpectedError, name.c_str());
        return -1.0;
    }
}

double INTEG_inequalities::getResidueOfGroupAtIntegBegin(const std::string& name,
                                                         const double& time, int* index)
{
    INE_group* group = getGroup(name);
    if (group == nullptr) {
        report(ineText::notAGroupName(name), 0);
        return -1.0;
    }
    updateInequalitiesOfGroup(*group, time);
    const int k = group->initIndex;
    // A negative position means there is nothing to enforce at the start, and a zero residue
    // leaves the equation fulfilled.
    if (k < 0) return 0.0;
    if (!checkCurrent(*group, k)) return -1.0;
    const double result = residueOf(*group, k);
    if (index != nullptr) *index = k + 1;
    return result;
}

double INTEG_inequalities::getResidueNCP(INE_group* group)
{
    if (group == nullptr) return 0.0;
    const std::size_t m = group->inequalities.size();
    // The model's function takes parallel arrays, so the fields are copied out of the inequalities
    // position by position.
    std::vector<double> values(m), limits(m);
    std::vector<int> signs(m), types(m);
    for (std::size_t i = 0; i < m; ++i) {
        const INTEG_inequality& inequality = group->inequalities[i];
        values[i] = inequality.value;
        limits[i] = inequality.limit;
        signs[i] = inequality.sign;
        types[i] = inequality.type;
    }
    double residue = 0.0;
    if (m_model != nullptr)
        residue = m_model->evalIneqsGroup(static_cast<int>(m), values.data(), limits.data(),
                                          signs.data(), types.data(), group->type, m_ncpParams[0],
                                          m_ncpParams[1], m_ncpParams[2], m_ncpFunction);
    // Kept in the group for two later readers: the next getResidueOfGroup, which ends the wait for
    // the main condition below 1e-6, and the table of printResults.
    group->ncpResidue = residue;
    return residue;
}

// --- evaluation and tests --------------------------------------------------------------------------

namespace {

// The deviation and the relation a group's inequality i is tested with.
void testedDeviation(const INTEG_inequalities::INE_group& group, std::size_t i, double& d,
                     INTEG_inequality_SIGN& s)
{
    const INTEG_inequalities::INTEG_inequality& inequality = group.inequalities[i];
    const bool enforced = static_cast<int>(i) == group.current;
    // The enforced inequality is solved as an equation, so a deviation to either side counts
    // against it.
    s = enforced ? S_Equal : inequality.sign;
    d = inequality.deviation;
    // The first deviation of a saturated group is stored as value minus limit whatever its sign,
    // so a greater-than relation needs it reversed here. With value 1.1 and limit 1.0 it goes from
    // 0.0952 to -0.0952 and passes.
    if (group.type == kSaturated && i == 0 && inequality.sign == S_Greater) d = -d;
}

}  // namespace

INE_RESULT INTEG_inequalities::updateInequalitiesOfGroup(INE_group& group, const double& time)
{
    try {
        if (!group.evaluator) return INE_UNSET;
        const std::size_t m = group.inequalities.size();
        // The evaluator writes through raw pointers, so both buffers must have one place per
        // inequality beforehand; the zeros remain for entries it does not write.
        group.valuesBuffer.assign(m, 0.0);
        group.limitsBuffer.assign(m, 0.0);
        // Not a number, infinite, the lowest double or below -10 means that there is no usable
        // time, and the evaluator is called without it. A time of -10 exactly is still passed on.
        if (std::isfinite(time) && time != kLowest && !(time < -10.0))
            group.evaluator->evalGroup(group.valuesBuffer.data(), group.limitsBuffer.data(), time);
        else
            group.evaluator->evalGroupNoTime(group.valuesBuffer.data(), group.limitsBuffer.data());

        for (std::size_t i = 0; i < m; ++i) {
            INTEG_inequality& inequality = group.inequalities[i];
            inequality.value = group.valuesBuffer[i];
            inequality.limit = group.limitsBuffer[i];
            // Exact equality, including two infinities of the same sign, gives 0 without the
            // division in calculateDeviation.
            if (inequality.value == inequality.limit) {
                inequality.deviation = 0.0;
            } else {
                const bool mainOfSaturated = i == 0 && group.type == kSaturated;
                // Makes a positive deviation mean a violation. For "value > limit" with 1.1 and
                // 1.0 the raw 0.0952 becomes -0.0952. The first of a saturated group keeps its raw
                // sign, because the selection needs to know on which side of the target it lies.
                const double factor = mainOfSaturated || inequality.sign == S_Lower ? 1.0 : -1.0;
                inequality.deviation = calculateDeviation(inequality) * factor;
            }
        }
        const INE_RESULT status = updateInequalitiesOfGroupOnlyStatus(group, time);
        // getNextEqualityAsMain reads this status, so an evaluation that failed does not overwrite
        // the last good one.
        if (status != INE_UNSET) group.status = status;
        return status;
    } catch (const ERROR_INFO& e) {
        if (e.needsPropagateException(DBL_MAX)) throw;
        return INE_UNSET;
    } catch (...) {
        return INE_UNSET;
    }
}

INE_RESULT INTEG_inequalities::updateInequalitiesOfGroupOnlyStatus(INE_group& group,
                                                                   const double&)
{
    try {
        int status = kSolvedStatus;
        for (std::size_t i = 0; i < group.inequalities.size(); ++i) {
            INTEG_inequality& inequality = group.inequalities[i];
            double d = 0.0;
            INTEG_inequality_SIGN s = S_Equal;
            testedDeviation(group, i, d, s);
            // A deactivated inequality passes without a comparison and cannot make the group
            // violated.
            inequality.satisfied = !inequality.active || compareValues(d, s);
            if (!inequality.satisfied) status = kViolatedStatus;
        }
        return static_cast<INE_RESULT>(status);
    } catch (const ERROR_INFO& e) {
        if (e.needsPropagateException(DBL_MAX)) throw;
        return INE_UNSET;
    } catch (...) {
        return INE_UNSET;
    }
}

bool INTEG_inequalities::compareValues(const double& deviation, const INTEG_inequality_SIGN& sign)
{
    try {
        double tolerance = m_tolerance;
        // A negative tolerance means not set. The comparisons below are strict: with 1e-6 a
        // deviation of exactly 1e-6 fails, and so does a NaN.
        if (tolerance < 0.0) tolerance = m_model != nullptr ? m_model->getSteadyTolerance() : 1e-6;
        switch (sign) {
        case S_Greater:
        case S_Lower:
            return tolerance > deviation;
        case S_Equal:
            return tolerance > std::fabs(deviation);
        default:
            return true;
        }
    } catch (...) {
        return false;
    }
}

double INTEG_inequalities::calculateDeviation(INTEG_inequality& inequality)
{
    double v = inequality.value;
    double l = inequality.limit;
    // A zero, opposite signs or very different sizes would give a meaningless relative deviation,
    // so both numbers are moved by the same constant. Value 0 and limit 0.5 with shift 1 become 1
    // and 1.5, and the result is -0.5 / 1.25 = -0.4.
    if (v == 0.0 || l == 0.0 || v / l < 1e-5 || l / v < 1e-5) {
        const double c = inequality.shift != 0.0 ? inequality.shift : m_nonZeroConst;
        v += c;
        l += c;
        inequality.shiftUsed = c;
        // The shift itself can produce a zero: value 0 and limit -1 with shift 1 give 1 and 0. A
        // second shift makes them 2 and 1, and shiftUsed records 2.
        if (v == 0.0 || l == 0.0) {
            v += c;
            l += c;
            inequality.shiftUsed = 2.0 * c;
        }
    } else {
        inequality.shiftUsed = 0.0;
    }
    if (l == v) return 0.0;
    // Difference over the mean size: 1.1 against 1.0 gives 0.1 / 1.05, about 0.0952. The sign is
    // that of value minus limit; the caller adapts it to the relation.
    return (v - l) / (std::fabs(l + v) * 0.5);
}

bool INTEG_inequalities::isPossibleToChangeIneqNow(const double&)
{
    INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
    if (solver == nullptr || solver->probingExtraEquations) return false;
    const int state = solver->getResidueCallMode();
    // A Jacobian is built from differences of residues, so an equation that changed between two of
    // them would spoil its columns.
    if (state == kJacobianState) return false;
    if (state != kTrialState) return true;
    // At a trial point a change is allowed only with a single group and without the loop lock; in
    // the states other than these two it is allowed.
    return !m_loopLock && m_groups.size() <= 1;
}

// --- the selection of the enforced inequality -------------------------------------------------------

int INTEG_inequalities::newtonIteration()
{
    INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
    const int iterations = solver != nullptr ? solver->newtonIterations() : -1;
    // Negative counts, the missing solver included, become -2, which keeps them apart from the -1
    // that printResults reads as no count given.
    return iterations < 0 ? -2 : iterations;
}

void INTEG_inequalities::reportChange(const INE_group& group, int from, int iteration, double time)
{
    std::string text = ineText::residueChanged(group.name, iteration, from + 1, group.current + 1);
    // The group already holds its new position but is not marked as used yet, so a hit here means
    // that the same combination was enforced before. The count starts again with each pass; the
    // 101st repetition sets the lock that isPossibleToChangeIneqNow reads at trial points.
    if (isCurrentSecuenceUsed()) {
        ++m_loopCount;
        text += ineText::loopDetected();
        if (m_loopCount > kLoopLimit) m_loopLock = true;
    }
    INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
    text += ineText::solverStatus(solver != nullptr ? solver->solverStatusName() : "ST_UNKNOWN");
    if (m_model == nullptr) return;

    // Silent mode is switched off for this one message and put back afterwards, so that a change
    // of equation leaves a trace in silent runs too.
    const bool wasSilent = m_model->silentMode();
    m_model->setSilentMode(false);
    INTEG_topClass* top = m_model->topClass();
    if (TKI_manager* manager = top != nullptr ? top->manager() : nullptr) {
        std::ostringstream message;
        message << text;
        const bool silent = top->silentMode();
        const bool toScreen = top->traceProgramme();
        const bool toLog = top->logProgramme();
        manager->logEvent(top->pointLogFlag, time, kChangeTag, message, silent, toScreen, toLog,
                          top->debugLevel(), top->logPrecision, std::string(), 0);
    }
    m_model->setSilentMode(wasSilent);
}

INE_RESULT INTEG_inequalities::getNextEqualityAsMain(const double& time, INE_group& group,
                                                     bool canChange)
{
    // The scan below moves group.current to try positions, so the starting one is kept to be
    // restored whenever no change is made.
    const int b = group.current;
    int r = group.status;
    // Without a violation the selection ends here, and an unset status is passed on as it is.
    if (r != kViolatedStatus) {
        ++m_countNoChange;
        group.result = static_cast<INE_RESULT>(r);
        group.current = b;
        return static_cast<INE_RESULT>(r);
    }
    ++m_countViolated;
    const INE_METHOD method = group.method;
    const int m = static_cast<int>(group.inequalities.size());

    // These methods go through the combinations one by one; the improved variant does so only
    // while the solver has not converged, and otherwise chooses by deviation below.
    if (method == CHECK_ALL_LIMIT || (method == IMPROVED_CHECK_ALL_LIMIT && m_lastSolverInfo != 1)) {
        // The first combination not used yet; a frozen group keeps its inequality.
        bool found = group.frozen;
        for (int k = 0; !found && k < m; ++k) {
            // isCurrentSecuenceUsed takes no argument and looks at the groups as they stand, so
            // the position has to be set before asking.
            group.current = k;
            found = !isCurrentSecuenceUsed();
        }
        if (!found) {
            group.result = INE_ALL_TRIED;
            group.current = b;
            return INE_ALL_TRIED;
        }
        r = INE_CHANGED;
    } else {
        int f = -1;
        // For these two methods the first inequality is the main condition and does not compete
        // with the limits in the scan.
        const int start = method == DIRECT_CHANGE_RESIDUE || method == NCP_RESIDUE ? 1 : 0;
        bool seenUpper = false, seenOther = false;
        double H = kLowest, G = kLowest;
        int iH = -1, iG = -1;
        // In a saturated group this is the signed error of the main condition, positive when its
        // value is above the target.
        const double Q = m > 0 ? group.inequalities[0].deviation : 0.0;
        double greatest = kLowest;
        // The comparison below is strict, so the second inequality cannot win against its own
        // deviation; it can still be chosen by the test of closeness.
        if (method == NCP_RESIDUE && m > 1) greatest = group.inequalities[1].deviation;
        double smallest = kLargest;
        double smallestAbsolute = kLargest;
        for (int i = start; i < m; ++i) {
            const INTEG_inequality& inequality = group.inequalities[static_cast<std::size_t>(i)];
            if (!inequality.active) continue;
            group.current = i;
            const double d = inequality.deviation;
            if (method == DIRECT_CHANGE_RESIDUE) {
                if (inequality.type == T_Upper) {
                    // Keeps the most violated upper limit in H and the most violated other one in
                    // G. Upper limits with -0.4 and 0.1 leave H = 0.1 and its position in iH.
                    if (!seenUpper || d > H) {
                        H = d;
                        iH = i;
                    }
                    seenUpper = true;
                } else {
                    if (!seenOther || d > G) {
                        G = d;
                        iG = i;
                    }
                    seenOther = true;
                }
                continue;
            }
            const bool candidate = method == IMPROVED_CHANGE_RESIDUE || method == CHANGE_RESIDUE ||
                                   ((method == IMPROVED_CHECK_ALL_LIMIT || method == NCP_RESIDUE) &&
                                    !isCurrentSecuenceUsed());
            if (candidate) {
                // Of the deviations -0.2, 0.05 and 0.3 the first rule picks 0.3, the worst
                // violation, and the second 0.05, the one nearest its limit. In a tie the earlier
                // position stays.
                if (m_selectGreatestDeviation) {
                    if (d > greatest) {
                        greatest = d;
                        f = i;
                    }
                } else if (std::fabs(d) < smallest) {
                    smallest = std::fabs(d);
                    f = i;
                }
            }
            // The NCP method also accepts an inequality closer to its limit than those before it,
            // even when its combination was used, so the search does not end empty once the
            // combinations are used up.
            if (method == NCP_RESIDUE && std::fabs(d) < smallestAbsolute) {
                smallestAbsolute = std::fabs(d);
                f = i;
            }
        }

        if (!checkCurrent(group, b)) {
            group.result = INE_ALL_TRIED;
            return INE_ALL_TRIED;
        }
        INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
        if (method == DIRECT_CHANGE_RESIDUE && solver != nullptr) {
            if (!canChange) {
                // When a change is prohibited the choice is the position already enforced, so the
                // test for an empty selection below is not triggered.
                f = b;
            } else if (group.keepMain && b == 0 && ((seenUpper && H < 0.0) || (seenOther && G < 0.0))) {
                canChange = false;
                f = b;
            } else if (seenUpper && seenOther) {
                selectDeviationAll(Q, H, iH, G, iG, f);
            } else if (seenUpper) {
                selectDeviationGreater(Q, H, iH, f);
            } else if (seenOther) {
                selectDeviationLower(Q, G, iG, f);
            } else {
                // With no active limit only the main condition is left.
                f = 0;
            }
        }

        // No position was chosen, for instance because the inequalities are deactivated or their
        // combinations are used; the starting one is put back before leaving.
        if (f == -1) {
            report(ineText::selectionProblem(), 1);
            group.result = INE_ALL_TRIED;
            group.current = b;
            return INE_ALL_TRIED;
        }
        if (!group.frozen && canChange) {
            group.current = f;
            // Choosing the position already enforced is no change, and the group stays reported as
            // violated.
            if (f != b) r = INE_CHANGED;
        } else {
            group.current = b;
        }
    }

    if (group.type == kSaturated) {
        if (m == 0) {
            topClass()->runErrReport(kGroupRangeError, group.name.c_str(), 0, 1);
            group.result = INE_ALL_TRIED;
            return INE_ALL_TRIED;
        }
        if (group.current != 0) {
            if (!checkCurrent(group, group.current)) {
                group.current = b;
                group.result = INE_ALL_TRIED;
                return INE_ALL_TRIED;
            }
            const bool upper =
                group.inequalities[static_cast<std::size_t>(group.current)].type == T_Upper;
            // With a limit enforced, the main condition can be missed on one side only: at an
            // upper limit its value may stay below the target, at another limit above it. When it
            // is enforced itself it becomes an equality again.
            group.inequalities[0].sign = upper ? S_Lower : S_Greater;
        } else {
            group.inequalities[0].sign = S_Equal;
        }
    }

    if (r == INE_CHANGED) {
        const int iteration = newtonIteration();
        // Has to follow the update of group.current, from which it takes the new position; the old
        // one goes in as b.
        reportChange(group, b, iteration, time);
        // The newly enforced inequality is now tested as an equality and the main one may have a
        // new sign, so the satisfied flags are refreshed for the table printed next.
        updateInequalitiesOfGroupOnlyStatus(group, time);
        printResults(2, time, INE_PRINT_DETAILED, iteration, iteration, false);
    }

    if (!checkCurrent(group, b)) {
        group.result = INE_ALL_TRIED;
        return INE_ALL_TRIED;
    }
    group.result = static_cast<INE_RESULT>(r);
    // Undoes the positions tried in the scan; only a real change may leave another inequality
    // enforced.
    if (r != INE_CHANGED) group.current = b;
    return static_cast<INE_RESULT>(r);
}

bool INTEG_inequalities::selectDeviationGreater(double Q, double H, int iH, int& f)
{
    // Chooses between the main condition, with error Q, and the upper limit iH, whose H is
    // positive when violated. Q = -0.3 and H = -0.1 give U = 0.1 and the limit, since the main
    // value is below its target and the limit is near; Q = 0.3 with the same H returns to the main
    // condition.
    const double U = std::max(Q, -H);
    double s;
    // The distance to the limit is larger than the error of the main condition, which therefore
    // wins: Q = 0.1 and H = -0.5 give f = 0.
    if (-H > std::fabs(Q)) {
        s = std::fabs(Q);
        f = 0;
    } else {
        s = U;
        f = Q > -H ? 0 : iH;
    }
    // A violated limit overrides the choice: Q = 0.05 and H = 0.2 first give s = 0.05 and f = 0,
    // and then 0.2 > 0.05 selects iH.
    if (H > s) f = iH;
    return f != 0;
}

bool INTEG_inequalities::selectDeviationLower(double Q, double G, int iG, int& f)
{
    // Mirror image of selectDeviationGreater with the sign of Q reversed: here a main value above
    // its target yields to the limit. Q = 0.3 and G = -0.1 give L = 0.1, and as -0.3 is not above
    // 0.1 the result is iG.
    const double L = std::max(-Q, -G);
    double s;
    if (-G > std::fabs(Q)) {
        s = std::fabs(Q);
        f = 0;
    } else {
        s = L;
        f = -Q > -G ? 0 : iG;
    }
    if (G > s) f = iG;
    return f != 0;
}

bool INTEG_inequalities::selectDeviationAll(double Q, double H, int iH, double G, int iG, int& f)
{
    // L weighs the main condition against the lower limit and U against the upper one. Q = -0.3, H
    // = -0.1 and G = -0.5 give L = 0.5 and U = 0.1; U is the smaller, and as -0.3 is not above 0.1
    // the upper limit iH is chosen.
    const double L = std::max(-Q, -G);
    const double U = std::max(Q, -H);
    double s;
    // Both limits are farther away than the error of the main condition, so that condition is
    // enforced.
    if (L > std::fabs(Q) && U > std::fabs(Q)) {
        s = std::fabs(Q);
        f = 0;
    } else if (U > L) {
        s = L;
        f = -Q > -G ? 0 : iG;
    } else {
        s = U;
        f = Q > -H ? 0 : iH;
    }
    // A violation larger than s goes first, and of the two limits the worse one is taken; equal
    // deviations select the lower limit, as the comparison is strict.
    if (H > s || G > s) f = H > G ? iH : iG;
    return f != 0;
}
