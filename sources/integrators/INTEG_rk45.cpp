// Embedded Runge-Kutta-Fehlberg 4(5).
#include "integrators/INTEG_rk45.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/TKI_numberText.h"
#include "integrators/INTEG_hermite.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Advances a model by one accepted step per integrateTo call, choosing the step length from the
// difference between a fourth and a fifth order result. Derivatives come from evaluate, which runs
// the model and hands back the model's own vector. Each accepted step leaves its two ends, states
// and derivatives, in the object: interpolate works between them, and the next step may reuse the
// end derivatives instead of evaluating again. A restart or reset invalidates those ends, and
// stepMemory and setStepMemory carry them to another moment or object.
const int kRk45Index = 20;
const char* const kRk45Name = "RK45";
const double kSafetyFactor = 0.9;
const int kMaxAttempts = 500;
const double kSameTime = 1e-10;
const char* const kInterpolationText = "RK45 step interpolation table.";

// Keeps arrays non-empty even for a count of 0, because init takes an empty startState to mean
// that nothing has been sized.
std::size_t atLeastOne(int count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

}  // namespace

INTEG_rk45::INTEG_rk45(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver)
    : INTEG_method(ownerModel, index, owningSolver, kRk45Name, false)
{
}

INTEG_method* INTEG_rk45::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    // Null lets the registry's factory go on to the next prototype. The null tests matter because
    // init, restart and evaluate use the model without checking it.
    if (index != kRk45Index || owningSolver == nullptr || ownerModel == nullptr) return nullptr;
    return new INTEG_rk45(ownerModel, index, owningSolver);
}

void INTEG_rk45::init()
{
    // Arrays never sized (after create or reset) hold no entry even for m = 0, whose arrays
    // keep one: that case is sized again on every call.
    if (!startState.empty() && slopes[0].size() == static_cast<std::size_t>(nDerivatives)) return;
    const std::size_t m = atLeastOne(nDerivatives);
    const std::size_t n = atLeastOne(nStates);
    for (std::vector<double>& k : slopes) k.assign(m, 0.0);
    startState.assign(n, 0.0);
    endState.assign(n, 0.0);
    startDerivatives.assign(m, 0.0);
    endDerivatives.assign(m, 0.0);
    errorWeights.assign(m, 0.0);
    // Equal times mark that no step exists yet; interpolate refuses to answer while they are
    // equal.
    startTime = endTime = model->TIME;
    nextStep = model->INIT_INTEG_STEP;
    safetyFactor = kSafetyFactor;
    maxAttempts = kMaxAttempts;
    endDerivativesCurrent = false;
}

void INTEG_rk45::reset()
{
    // Emptied arrays make the next init size everything again and reload the initial step from the
    // model.
    for (std::vector<double>& k : slopes) k.clear();
    startState.clear();
    endState.clear();
    startDerivatives.clear();
    endDerivatives.clear();
    errorWeights.clear();
    startTime = endTime = nextStep = safetyFactor = 0.0;
    endDerivativesCurrent = false;
    workBound.restart();
}

std::vector<double> INTEG_rk45::stepMemory() const
{
    // Layout: five marks, then four arrays, each preceded by its length. With n = 2 and m = 1 that
    // is 5 + 4 + 6 = 15 numbers. Before init or after a reset the lengths are 0, and setStepMemory
    // turns such a memory down.
    std::vector<double> memory = {startTime, endTime, nextStep, safetyFactor, endDerivativesCurrent ? 1.0 : 0.0};
    for (const std::vector<double>* values : {&startState, &startDerivatives, &endState, &endDerivatives}) {
        memory.push_back(static_cast<double>(values->size()));
        memory.insert(memory.end(), values->begin(), values->end());
    }
    return memory;
}

void INTEG_rk45::setStepMemory(const std::vector<double>& memory)
{
    const std::size_t marks = 5;
    // The arrays are collected here first and the fields written only after all checks, so a
    // rejected memory leaves the method as it was.
    std::vector<std::vector<double>> ends;
    std::size_t at = marks;
    for (int k = 0; k < 4; ++k) {
        if (at >= memory.size()) return;
        const double count = memory[at++];
        // The negated test also rejects NaN. Comparing with what is left of the memory, before the
        // cast, keeps the copied range inside the vector.
        if (!(count >= 0.0) || count > static_cast<double>(memory.size() - at)) return;
        const auto n = static_cast<std::size_t>(count);
        ends.emplace_back(memory.begin() + static_cast<std::ptrdiff_t>(at),
                          memory.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    // Ends of another size belong to another model.
    const std::size_t m = atLeastOne(nDerivatives);
    const std::size_t n = atLeastOne(nStates);
    if (at != memory.size() || ends[0].size() != n || ends[1].size() != m || ends[2].size() != n ||
        ends[3].size() != m)
        return;
    // The work arrays sized as init sizes them, so that the next step takes the memory as it is.
    for (std::vector<double>& k : slopes) k.assign(m, 0.0);
    errorWeights.assign(m, 0.0);
    // Set here because, with m above 0, the next init finds the arrays sized and returns before it
    // would set this limit.
    maxAttempts = kMaxAttempts;
    startTime = memory[0];
    endTime = memory[1];
    nextStep = memory[2];
    safetyFactor = memory[3];
    endDerivativesCurrent = memory[4] != 0.0;
    startState = ends[0];
    startDerivatives = ends[1];
    endState = ends[2];
    endDerivatives = ends[3];
}

void INTEG_rk45::restart(double t)
{
    workBound.restart();
    // The end arrays keep their size and contents, but the equal times block interpolation and the
    // cleared flag forces a fresh evaluation at the start of the next step.
    startTime = endTime = t;
    nextStep = model->INIT_INTEG_STEP;
    endDerivativesCurrent = false;
}

double INTEG_rk45::nextStepAfter(double h, double& error, int attempt) const
{
    // An overflowing norm would give a step of 0, which an accepted attempt would then take
    // for good: it retries like a norm that is not a number.
    if (!std::isfinite(error)) {
        // Any value above 1 keeps the caller's loop running; the tiny step that goes with it
        // shrinks further with each attempt. The attempt count must be at least 1, which
        // integrateTo ensures by incrementing it first.
        error = 2.0;
        return DBL_EPSILON / attempt;
    }
    // A zero error would make the formula below infinite, so growth is fixed at half as much
    // again.
    if (error == 0.0) return 1.5 * h;
    // With a safety factor of 0.9, an error of 16 gives 0.9 · h · 0.5 = 0.45 h, and an error of
    // 0.0001 gives 9 h. Growth has no cap here; integrateTo cuts the step at the target.
    return safetyFactor * h * std::pow(1.0 / error, 0.25);
}

const double* INTEG_rk45::evaluate(double t, double* S)
{
    INTEG_simula& m = *model;
    // The model's state vector takes S even when S is the caller's array, so an evaluation for
    // interpolation overwrites model->dyn.
    if (S != m.dyn) std::copy(S, S + nStates, m.dyn);
    clearAlgebraicsFailure();
    double time = t;
    // The extra unknowns that model code appends are algebraic unknowns of the transient too.
    if (m.nTransientAlgebraics + m.nExtraEquations <= 0) {
        m.fres_root(&time, S, m.der, m.res);
    } else {
        INTEG_boxRequestScope boxes(*this);
        if (m.nExtraEquations > 0)
            evaluateWithExtraEquations(m, t);
        else
            m.fres_root(&time, S, m.der, m.res);
        // The box request ends before the failure check, so a report is made with the request
        // already withdrawn.
        boxes.release();
        checkAlgebraicsFailure(t);
    }
    // This is the model's own vector, overwritten by a later evaluation; callers must use or copy
    // it before they evaluate again.
    return m.ldr;
}

bool INTEG_rk45::startsFromLastEnd(double t) const
{
    // The flag is tested first, so endState is read only after a finished step has filled it. The
    // states must match exactly: if a caller changed even one value since, the stored derivatives
    // no longer belong to them.
    return endDerivativesCurrent && std::fabs(t - endTime) <= kSameTime &&
           std::equal(endState.begin(), endState.begin() + nStates, model->dyn);
}

bool INTEG_rk45::integrateTo(double* t, double target, int* status, std::string* reason)
{
    // The base call settles a target already reached and a model without states; below this line
    // nStates is not 0.
    if (INTEG_method::integrateTo(t, target, status, reason)) return true;
    *status = 0;
    init();
    INTEG_simula& mdl = *model;
    const int n = nStates;
    const int m = nDerivatives;
    const double t0 = *t;
    double* S = mdl.dyn;
    double* y0 = startState.data();
    double* f0 = startDerivatives.data();
    INTEG_methodEvaluationScope evaluations(solver);

    // Must be asked before the flag is cleared on the next line. Clearing it early means that a
    // failed or interrupted step cannot pass its old end derivatives to a later one.
    const bool fromLastEnd = startsFromLastEnd(t0);
    endDerivativesCurrent = false;
    std::copy(S, S + n, y0);
    double h = nextStep;
    // A step of 0 or less stands for the whole distance. A longer one is cut: from 1 to 1.5 with a
    // step of 2, h becomes 0.5.
    if (h <= 0.0) h = target - t0;
    if (target < t0 + h) h = target - t0;
    // Must be read before the next line overwrites both times; it is the length the reduction
    // report compares with.
    const double previous = endTime - startTime;
    startTime = endTime = t0;

    const auto restoreStart = [&]() {
        std::copy(y0, y0 + n, S);
        startTime = endTime = t0;
    };
    // With algebraic unknowns only there is no error to estimate, so a single evaluation at the
    // end time makes the step.
    if (m < 1) {
        endTime = h == target - t0 ? target : t0 + h;
        try {
            evaluate(endTime, S);
        } catch (...) {
            restoreStart();
            nextStep = -1.0;
            throw;
        }
        *t = endTime;
        nextStep = -1.0;
        std::copy(S, S + n, endState.begin());
        *status = 1;
        return true;
    }

    // The largest double is above 1, so the first attempt always runs.
    double error = DBL_MAX;
    int attempt = 0;
    double accepted = h;
    int worst = -1;
    double worstError = 0.0;
    try {
        // Reuse saves one evaluation: a step accepted at once then costs five stages and the end
        // evaluation, six instead of seven.
        if (fromLastEnd) {
            std::copy(endDerivatives.begin(), endDerivatives.begin() + m, f0);
        } else {
            const double* f = evaluate(t0, S);
            std::copy(f, f + m, f0);
            // The evaluation may have solved the algebraic values in S, so the saved start takes
            // them over.
            std::copy(S, S + n, y0);
        }
        std::copy(f0, f0 + m, mdl.der);
        // The weights are fixed at the start of the step and shared by its retries. For y0 = 100,
        // REL_ERROR = 1e-4 and ABS_ERROR = 1e-6 the divisor is 0.010001, so a difference of about
        // 0.01 counts as 1.
        for (int i = 0; i < m; ++i)
            errorWeights[i] = 1.0 / (std::fabs(y0[i]) * mdl.REL_ERROR + mdl.ABS_ERROR);

        double* k1 = slopes[0].data();
        double* k2 = slopes[1].data();
        double* k3 = slopes[2].data();
        double* k4 = slopes[3].data();
        double* k5 = slopes[4].data();
        double* k6 = slopes[5].data();
        // One stage: S gets y0's algebraic values, then k = h · F(t0 + s·h).
        const auto stage = [&](double s, double* k) {
            // Algebraic values start afresh from y0 in each stage, so one stage's solution is not
            // the next one's starting value.
            std::copy(y0 + m, y0 + n, S + m);
            const double* F = evaluate(t0 + s * h, S);
            for (int i = 0; i < m; ++i) k[i] = h * F[i];
        };
        while (attempt < maxAttempts && error > 1.0) {
            if (attempt > 0) std::copy(y0, y0 + n, S);
            // Kept apart because h already holds the proposal for the next step when the loop
            // ends.
            accepted = h;
            for (int i = 0; i < m; ++i) {
                // Only h changes between attempts, so a retry rescales f0 and does not evaluate
                // the start again.
                k1[i] = h * f0[i];
                S[i] = y0[i] + k1[i] / 4.0;
            }
            stage(1.0 / 4.0, k2);
            for (int i = 0; i < m; ++i) S[i] = y0[i] + 3.0 / 32.0 * k1[i] + 9.0 / 32.0 * k2[i];
            stage(3.0 / 8.0, k3);
            for (int i = 0; i < m; ++i)
                S[i] = y0[i] + 1932.0 / 2197.0 * k1[i] - 7200.0 / 2197.0 * k2[i] +
                       7296.0 / 2197.0 * k3[i];
            stage(12.0 / 13.0, k4);
            for (int i = 0; i < m; ++i)
                S[i] = y0[i] + 439.0 / 216.0 * k1[i] - 8.0 * k2[i] + 3680.0 / 513.0 * k3[i] -
                       845.0 / 4104.0 * k4[i];
            stage(1.0, k5);
            for (int i = 0; i < m; ++i)
                S[i] = y0[i] - 8.0 / 27.0 * k1[i] + 2.0 * k2[i] - 3544.0 / 2565.0 * k3[i] +
                       1859.0 / 4104.0 * k4[i] - 11.0 / 40.0 * k5[i];
            stage(1.0 / 2.0, k6);

            double sum = 0.0;
            worst = -1;
            worstError = 0.0;
            for (int i = 0; i < m; ++i) {
                const double y4 = y0[i] + 25.0 / 216.0 * k1[i] + 1408.0 / 2565.0 * k3[i] +
                                  2197.0 / 4104.0 * k4[i] - 1.0 / 5.0 * k5[i];
                const double y5 = y0[i] + 16.0 / 135.0 * k1[i] + 6656.0 / 12825.0 * k3[i] +
                                  28561.0 / 56430.0 * k4[i] - 9.0 / 50.0 * k5[i] +
                                  2.0 / 55.0 * k6[i];
                // The fourth order result is carried on; the fifth order one serves the error
                // estimate alone.
                S[i] = y4;
                const double e = (y5 - y4) * errorWeights[i] * ((y5 - y4) * errorWeights[i]);
                // The test for a negative index selects the first state even when its error is 0
                // or NaN, so worst is a valid index after an attempt.
                if (worst < 0 || e > worstError) {
                    worst = i;
                    worstError = e;
                }
                sum += e;
            }
            // A root mean square: scaled errors 0.6 and 0.8 give sqrt(1.0 / 2) = 0.71, and the
            // step is accepted although the second state is near its limit.
            error = std::sqrt(sum / m);
            ++attempt;
            nextStep = nextStepAfter(h, error, attempt);
            h = nextStep;
        }
        if (error <= 1.0) {
            // A step cut to the remaining distance lands on the target itself.
            endTime = accepted == target - t0 ? target : t0 + accepted;
            // S now holds the fourth order result. This evaluation gives the derivatives the next
            // step can start from, and endState is saved after it because it may still change the
            // algebraic values.
            const double* f1 = evaluate(endTime, S);
            std::copy(f1, f1 + m, endDerivatives.begin());
            std::copy(f1, f1 + m, mdl.der);
            std::copy(S, S + n, endState.begin());
        }
    } catch (...) {
        restoreStart();
        throw;
    }

    if (error > 1.0) {
        const std::string text = "Reached the maximum allowed internal steps (" +
                                 std::to_string(maxAttempts) +
                                 ") without convergence.\nTry relaxing ABS_ERROR and REL_ERROR "
                                 "values.";
        // Here *t has not moved from the start and *status is still 0.
        if (reason != nullptr) *reason = text;
        mdl.runErrReport(201, t0, target, text.c_str());
        return false;
    }
    *t = endTime;
    endDerivativesCurrent = true;
    // This check comes after *t and the end data are set, so a false answer here leaves *t at the
    // time reached, unlike the failure above.
    if (!workBound.step(target, endTime)) {
        const std::string text = "A large amount of work has been expended: " +
                                 std::to_string(INTEG_workBound::kStepsPerOutput) +
                                 " steps without reaching time " + formatReal(target, 17) +
                                 ".\nTry relaxing ABS_ERROR and REL_ERROR values.";
        if (reason != nullptr) *reason = text;
        mdl.runErrReport(201, t0, endTime, text.c_str());
        return false;
    }
    // Needs a rejected attempt as well as a shorter step, so a step merely cut to reach the target
    // is not reported. After a restart the previous length is 0 and nothing is reported either.
    if (accepted < previous && attempt > 1 && worst >= 0)
        reportStepReduction(endTime, previous, accepted, worst, worstError);
    *status = 1;
    return true;
}

void INTEG_rk45::reportStepReduction(double time, double previous, double h, int worst,
                                     double worstError)
{
    if (!stepReductionReportsWanted(*model)) return;
    const std::string timeText = formatReal(time, 17, -1.0, false);
    const std::string name = solver->getDynamicVarName(worst, -1);
    // The ratio is the factor of the reduction: from 0.1 down to 0.02 it is 5.
    model->runErrReport(235, timeText.c_str(), previous / h, name.c_str(), worstError);
    model->reportTransientReduction(time, previous / h, worst, worstError);
}

void INTEG_rk45::interpolate(double t, double* x, double* xdot)
{
    // On refusal x and xdot are left unwritten, so the caller sees only the report.
    if (startTime == endTime || t < startTime || t > endTime || x == nullptr || xdot == nullptr) {
        model->runErrReport(244, kInterpolationText);
        return;
    }
    const int n = nStates;
    const int m = nDerivatives;
    // At the ends the stored values are copied as they are, with no evaluation of the model.
    if (t == startTime || t == endTime) {
        const bool atStart = t == startTime;
        const std::vector<double>& state = atStart ? startState : endState;
        const std::vector<double>& derivatives = atStart ? startDerivatives : endDerivatives;
        std::copy(state.begin(), state.begin() + n, x);
        std::copy(derivatives.begin(), derivatives.begin() + m, xdot);
        return;
    }
    hermiteInterpolate(t, startTime, endTime, startState.data(), startDerivatives.data(),
                       endState.data(), endDerivatives.data(), m, x);
    // The interpolation covers the m dynamic states only. The algebraic ones get the step's start
    // values, from which the evaluation below begins.
    std::copy(startState.begin() + m, startState.begin() + n, x + m);
    INTEG_methodEvaluationScope evaluations(solver);
    const double* f = evaluate(t, x);
    std::copy(f, f + m, xdot);
}

INTEG_method* makeRk45Prototype()
{
    // The prototype constructor links the object into the registry's list; releaseMethodExemplars
    // unlinks and deletes it when the registry created it.
    return new INTEG_rk45(Exemplar::PrototypeTag{});
}
