// The DASSL integration methods: the arrays, the call of DDASSL with its retries and reports,
// and the callbacks of the routines.
#include "integrators/INTEG_ddassl.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>

#include "core/TKI_numberText.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_sparseMode.h"
#include "integrators/INTEG_dasslShared.h"
#include "integrators/INTEG_denseStorage.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// create answers only to these two indices and returns null for any other, so a registry index and
// the method built for it have to change together.
const int kDenseIndex = 1;
const int kSparseIndex = 2;
// The limit applies to retryCount, which survives from one integrateTo to the next: the eleventh
// failure in a row that could be retried is reported instead of retried.
const int kMaxRetries = 10;
const int kMaxOrder = 5;
// RWORK positions (1-based) the driver touches.
const int kTstop = 1;
const int kReachedTime = 4;
const int kPsi = 29;
// The first of four vectors of n entries. The history that interpolate needs comes after three of
// them, at position 41 + 3n: with n = 3 that is RWORK(50), index 49 in C++.
const int kPhiBase = 41;
const int kKold = 8;

// The model's switch of the nonlinearity report (TSMITG).
const int kNonlinearitySwitch = 0;

const char* const kMessagePrefix = "\n\nDASSL solver message: ";
const char* const kMessageSuffix = "\n\n";
const char* const kDefaultBody = "Probably, either a hidden discontinuity or a bad initialisation";

// The storage failures of the sparse LU package (lirn or licn too small, factors discarded, no
// room for the block form).
bool storageFailure(int iflag) { return iflag <= -3 && iflag >= -7; }

// New zeroed storage of `size` entries with the old entries kept as far as both hold.
template <class T>
T* resized(T* old, std::int64_t oldSize, std::int64_t size)
{
    // At least one entry is allocated, so a size of 0 still gives a valid pointer. If new throws,
    // the old array has not been deleted yet and the caller's pointer still owns it; init relies
    // on this when it frees everything after a failure.
    T* fresh = new T[static_cast<std::size_t>(std::max<std::int64_t>(size, 1))]();
    if (old != nullptr) std::copy(old, old + std::min(oldSize, size), fresh);
    delete[] old;
    return fresh;
}

// The entries the work arrays need: IWORK (LIW), RWORK (LRW, also its capacity) and RPAR. In
// sparse mode RWORK and IWORK hold what the sparse path lays out besides the routine's own
// entries, which is also what the routine checks LRW and LIW against then.
struct WorkLengths {
    std::int64_t liw = 0;
    std::int64_t lrw = 0;
    std::int64_t rpar = 0;
    // Counted by an int, and (the dense matrix in RWORK) no larger than the machine's memory.
    bool fit(std::int64_t n, bool sparse) const
    {
        // The lengths are held in 64 bits so that an oversized value can be seen here before it is
        // cast to int. In dense form LRW grows with n squared: n = 46336 needs 2147441970 entries
        // and still fits, n = 46337 does not. The memory test is skipped for the sparse form,
        // which stores no full matrix.
        return liw <= INT_MAX && lrw <= INT_MAX && rpar <= INT_MAX && (sparse || densestorage::fits(n));
    }
};

WorkLengths workLengths(std::int64_t n, std::int64_t nnz, std::int64_t aux, bool sparse)
{
    WorkLengths l;
    // For n = 3 the dense form gives LIW 33, LRW 3 * (5 + 3 + 4) + 50 = 86 and RPAR 18. With 5
    // nonzeros and an auxiliary size of 2 the sparse form gives LIW 125 + 8 + 87 + 62 = 282 and
    // LRW 60 + 30 + 50 = 140. reportFailure prints the same numbers, so both uses must go through
    // this function.
    l.liw = sparse ? 25 * nnz + 4 * aux + 29 * n + 62 : n + 30;
    l.lrw = sparse ? 12 * nnz + (kMaxOrder + 5) * n + 50 : n * (kMaxOrder + n + 4) + 50;
    l.rpar = 3 * n + 9;
    return l;
}

}  // namespace

INTEG_ddassl::INTEG_ddassl(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver,
                           const std::string& methodName, bool sparseMode)
    : INTEG_method(ownerModel, index, owningSolver, methodName, false), sparse(sparseMode)
{
    IDID = 0;
    // The capacities must be zero before init runs, because init passes them to resized as the
    // number of old entries to copy.
    rworkCapacity = 0;
    rparCapacity = 0;
    init();
    INFO[10] = 0;
    INFO[2] = 1;
    INFO[3] = 1;
}

INTEG_ddassl::~INTEG_ddassl()
{
    // The pattern is written only when one was collected. An exception must not leave a
    // destructor, since that would end the program, so a failed write is dropped.
    if (model != nullptr && sparsityStore().dimension > 0) {
        try {
            writeSparsityInfo(model->getExperimentDir(), model->nStates);
        } catch (...) {
        }
    }
    // The process-wide host pointer must not outlive the driver it points to. Another driver that
    // has become host in the meantime is left in place.
    if (currentDasslHost() == this) setCurrentDasslHost(nullptr);
}

INTEG_method* INTEG_ddassl::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    if (owningSolver == nullptr || ownerModel == nullptr) return nullptr;
    if (index == kDenseIndex) return new INTEG_ddassl(ownerModel, index, owningSolver, "DASSL", false);
    if (index == kSparseIndex)
        return new INTEG_ddassl(ownerModel, index, owningSolver, "DASSL_SPARSE", true);
    return nullptr;
}

// Sizes the three work arrays from the model's current counts and puts the driver back to its
// starting state. The constructor, reset and integrateTo all come here, the last when the counts
// have changed, so it must work both with and without existing arrays. Negative counts are taken
// as zero.
void INTEG_ddassl::init()
{
    if (model == nullptr) return;
    const std::int64_t n = std::max(model->nUnknowns, 0);
    const std::int64_t nnz = std::max(model->sparseNonZeros, 0);
    const std::int64_t aux = std::max(model->sparseAuxSize, 0);
    neq = static_cast<std::int32_t>(n);
    sizedNonzeros = static_cast<std::int32_t>(nnz);
    sizedAuxSize = static_cast<std::int32_t>(aux);

    const WorkLengths lengths = workLengths(n, nnz, aux, sparse);
    bool allocated = lengths.fit(n, sparse);
    if (allocated) {
        try {
            intWork = resized(intWork, intWorkLength, lengths.liw);
            // Each length is stored directly after its own array is replaced, so when a later
            // allocation throws, the lengths still describe the arrays that exist.
            intWorkLength = static_cast<int>(lengths.liw);
            realWork = resized(realWork, rworkCapacity, lengths.lrw);
            rworkCapacity = static_cast<int>(lengths.lrw);
            realWorkLength = rworkCapacity;
            evalWork = resized(evalWork, rparCapacity, lengths.rpar);
            rparCapacity = static_cast<int>(lengths.rpar);
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        // No arrays at all: every call reports the storage (integrateTo).
        delete[] intWork;
        delete[] realWork;
        delete[] evalWork;
        intWork = nullptr;
        realWork = nullptr;
        evalWork = nullptr;
        // Null pointers and zero lengths go together: a later init then starts from nothing, with
        // no old entries to copy.
        intWorkLength = realWorkLength = rworkCapacity = rparCapacity = 0;
    }

    // This also clears INFO[3], the switch for the stop time, so integrateTo has to set it again
    // before every call of the routine.
    std::fill(INFO, INFO + 15, 0);
    INFO[2] = 1;
    if (evalWork != nullptr) {
        evalWork[2] = 0.25;
        evalWork[3] = 0.4;
    }
    intParams[3] = 4;
    // Besides starting clean, this lifts the lock of -998 and -999, under which integrateTo no
    // longer calls the routine. restart does not lift it.
    IDID = 0;

    restart(0.0);
    intParams[1] = 0;
    retryCount = 0;
}

void INTEG_ddassl::restart(double /*t*/)
{
    // INFO(1) = 0 makes DDASSL treat its next call as the start of a new problem, dropping the
    // step size and order it had built up. It is cleared even without arrays; the step limits
    // below live in RWORK and need them.
    INFO[0] = 0;
    workBound.restart();
    if (model == nullptr || realWork == nullptr) return;
    setInitialStep(model->INIT_INTEG_STEP);
    setMaxStep(model->MAX_INTEG_STEP);
}

void INTEG_ddassl::setMaxStep(double h) { dasslshared::setMaxStep(INFO, realWork, h); }

void INTEG_ddassl::setInitialStep(double h) { dasslshared::setInitialStep(INFO, realWork, h); }

void INTEG_ddassl::reset() { init(); }

// Sets a flag in the integer parameters that callRoutine hands to DDASSL. init does not write this
// entry, so resizing the arrays keeps the request.
void INTEG_ddassl::collectSparsityInfo() { intParams[5] = 1; }

double INTEG_ddassl::reachedTime() { return realWork != nullptr ? realWork[kReachedTime - 1] : 0.0; }

// Evaluates the routine's stored history at t without taking a step, so it depends on RWORK and
// IWORK as the last DDASSL call left them. Without unknowns or arrays the output vectors stay
// untouched.
void INTEG_ddassl::interpolate(double t, double* states, double* derivatives)
{
    if (model == nullptr || model->nUnknowns == 0 || neq == 0 || realWork == nullptr) return;
    const double tn = reachedTime();
    const int n = neq;
    DDATRP(&tn, &t, states, derivatives, &n, &intWork[kKold - 1], &realWork[kPhiBase + 3 * n - 1],
           &realWork[kPsi - 1]);
}

// The residue call mode can change during the call, through setSolverState. It is saved first and
// put back on both the normal and the exception path, so the solver never keeps a mode that
// belonged to the inside of a step.
void INTEG_ddassl::callRoutine(double* t, double tout)
{
    INTEG_simula& m = *model;
    const int mode = solver->getResidueCallMode();
    const int n = neq;
    try {
        DDASSL(dasslResidual, &n, t, m.dyn, m.der, &tout, INFO, &relTolerance, &absTolerance, &IDID,
               realWork, &realWorkLength, intWork, &intWorkLength, evalWork, intParams, nullptr);
    } catch (...) {
        solver->setResidueCallMode(mode);
        throw;
    }
    m.setJacobianEvals(intParams[1]);
    solver->setResidueCallMode(mode);
}

bool INTEG_ddassl::integrateTo(double* t, double target, int* status, std::string* reason)
{
    if (INTEG_method::integrateTo(t, target, status, reason)) return true;
    INTEG_simula& m = *model;
    // The unknowns grew (extra equations) or shrank, or the sparse path's counts changed, since
    // the arrays were sized: the layout must fit what the routines will lay out.
    if (m.nUnknowns != neq ||
        (sparse && (std::max(m.sparseNonZeros, 0) != sizedNonzeros ||
                    std::max(m.sparseAuxSize, 0) != sizedAuxSize)))
        init();
    // The tolerances are read afresh for each call because DDASSL gets them by address and raises
    // them when it returns -2. The raised values serve the failure text and must not carry over
    // into the next call.
    relTolerance = m.REL_ERROR;
    absTolerance = m.ABS_ERROR;
    if (realWork == nullptr) {
        IDID = -33;
        // Clears the flag of an earlier factorisation, so that the report names only the missing
        // arrays.
        daenum::setDasslSparseFactorFlag(0);
        reportFailure(*t, t, status, reason);
        return true;
    }
    // DDARESET runs only when the host changes, not on every call, and the switch is made before
    // the routine can call back.
    if (currentDasslHost() != this) {
        DDARESET();
        setCurrentDasslHost(this);
    }
    const double entry = *t;
    // With INFO(4) = 1 the routine takes RWORK(1) as a time it must not step past, so the model is
    // not evaluated beyond the target.
    realWork[kTstop - 1] = target;
    INFO[3] = 1;
    dasslshared::copyModelSettings(m, evalWork, intParams);

    // The copies are taken after a possible init, so their length matches the current neq. They
    // serve the exception path only; a failure told by IDID leaves the vectors as the routine left
    // them.
    entryStates.assign(m.dyn, m.dyn + neq);
    entryDerivatives.assign(m.der, m.der + neq);
    try {
        if (IDID != -999 && IDID != -998) {
            // The failure report names a factorisation of this call only.
            daenum::setDasslSparseFactorFlag(0);
            callRoutine(t, target);
        }
        // A step can succeed and still use up the allowance for reaching this target. The code
        // then becomes -1, which is not among the retried codes, so control goes straight to
        // reportFailure.
        if (IDID > 0 && !workBound.step(target, *t)) {
            IDID = -1;
            reportLongRun(target);
        } else if (IDID > 0) {
            // The residues are brought into line with the states and time just reached before the
            // caller sees them. Success at the first attempt is also what clears the retry count;
            // success after a retry leaves it standing.
            evaluateAtReachedTime(t, m.dyn, m.der, m.res);
            retryCount = 0;
            return true;
        }
        if ((IDID == -6 || IDID == -7 || IDID == -12) && retryCount < kMaxRetries) {
            ++retryCount;
            // The new start is measured from the entry time, not from where the routine stopped:
            // with entry 2.0 and evalWork[0] = 0.001 it is 2.001.
            const double moved = entry + evalWork[0];
            *t = moved;
            m.runErrReport(293, name.c_str());
            solver->reinitAfterEvent(*t);
            // The re-initialisation restarts the solver's current method; this one starts
            // afresh from the moved start whichever method that is.
            restart(*t);
            callRoutine(t, target);
            // A retry counts only if time moved beyond the new start. Otherwise the IDID of this
            // second call is the one reported.
            if (IDID >= 0 && *t > moved) {
                evaluateAtReachedTime(t, m.dyn, m.der, m.res);
                return true;
            }
        }
    } catch (...) {
        std::copy(entryStates.begin(), entryStates.end(), m.dyn);
        std::copy(entryDerivatives.begin(), entryDerivatives.end(), m.der);
        *t = entry;
        // The routine's history belongs to the abandoned step and no longer matches the restored
        // vectors, so the next call must start afresh.
        restart(entry);
        throw;
    }
    reportFailure(entry, t, status, reason);
    return true;
}

void INTEG_ddassl::reportLongRun(double tout)
{
    INTEG_simula& m = *model;
    const int worst = intParams[0];
    std::string text = std::to_string(INTEG_workBound::kStepsPerOutput) +
                       " Internal steps without reaching time = " + formatReal(tout, 17);
    // The index is checked because it selects entries of the state and derivative vectors; outside
    // 0..neq-1 the line about the variable is left out.
    if (worst >= 0 && worst < neq)
        text += "\nWorst var is: " + solver->getDynamicVarName(worst, -1) + ", Value = " +
                formatReal(m.dyn[worst], 17) + " and Deriv = " + formatReal(m.der[worst], 17);
    m.logLine("DBG1", text);
}

// Builds one text from what the caller already had in reason, the message of the code and any
// storage details, then gives it to the log, to reason and to report 201. It must cope with
// missing work arrays, since integrateTo also calls it when none could be allocated.
void INTEG_ddassl::reportFailure(double entry, double* t, int* status, std::string* reason)
{
    INTEG_simula& m = *model;
    *status = IDID;
    std::string text = reason != nullptr ? *reason : std::string();
    text += messageForIdid(IDID, relTolerance, absTolerance);
    if (realWork == nullptr) {
        // The members hold zero after a failed allocation, so the wanted lengths are worked out
        // again from the model's counts.
        const WorkLengths lengths = workLengths(std::max(m.nUnknowns, 0), std::max(m.sparseNonZeros, 0),
                                                std::max(m.sparseAuxSize, 0), sparse);
        text += "The work arrays cannot be allocated: RWORK needs " + std::to_string(lengths.lrw) +
                " and IWORK " + std::to_string(lengths.liw) + " entries.\n";
    }
    const int iflag = daenum::dasslSparseFactorFlag();
    if (sparse && storageFailure(iflag)) {
        // For 200 nonzeros the text says 2000 entries. The factor is a long long so that the
        // product cannot overflow an int when there are many nonzeros.
        text += "The sparse factorisation needs more than its storage of 10 x NNZ = " +
                std::to_string(10LL * m.sparseNonZeros) + " entries (factorisation flag " +
                std::to_string(iflag) + ").\n";
    }
    if (!text.empty()) m.logLine("DBG1", text);
    if (reason != nullptr) *reason = text;
    m.runErrReport(201, entry, *t, text.c_str());
}

// Turns a return code into the full message, with prefix and closing newlines. The two tolerances
// are used for code -2 only, where they hold the values DDASSL proposes. An unlisted code gets the
// default text, so the result is never empty.
std::string INTEG_ddassl::messageForIdid(int idid, double rtol, double atol)
{
    std::ostringstream body;
    switch (idid) {
    case -1:
        body << dasslshared::kLargeWork;
        break;
    case -2:
        body << "The error tolerances are too stringent.\n"
             << "An estimated proper value for relative tolerance is " << rtol << "\n"
             << "An estimated proper value for absolute tolerance is " << atol;
        break;
    case -3:
        body << "The local error test cannot be satisfied because you specified a zero\n"
                "or NAN component in LOCALERROR = RELTOL * ABS(DYN(I)) + ABSTOL, which\n"
                "makes the corresponding computed solution zero. This means a pure\n"
                "relative error test is impossible for the corresponding component.";
        break;
    case -6:
        body << dasslshared::kErrorTestFailures;
        break;
    case -7:
        body << "The corrector could not converge, probably due to an inaccurate or "
                "ill-conditioned Jacobian.";
        break;
    case -8:
        body << "The matrix of partial derivatives is singular. Some of your equations may be "
                "redundant, please check them. There might also be no solution or the solution "
                "isn't unique.";
        break;
    case -9:
        body << "The corrector could not converge. there were repeated error test failures in "
                "this step. There might be a discontinuity or singularity in the solution. "
                "Please reset DASSL before trying to use it again.";
        break;
    case -10:
        body << dasslshared::kIresMinusOne;
        break;
    case -11:
        body << dasslshared::kIresMinusTwo;
        break;
    case -12:
        body << dasslshared::kInitialYprime;
        break;
    case -33:
        body << "Cannot recover from the integration.";
        break;
    case -998:
        body << "Impossible to continue with integration. Check previous error messages.";
        break;
    case -999:
        body << "Bad call to DASSL. Possibly an infinite loop. Integration aborted." << kDefaultBody;
        break;
    default:
        body << kDefaultBody;
        break;
    }
    return kMessagePrefix + body.str() + kMessageSuffix;
}

// --- callbacks ------------------------------------------------------------------------------------

void INTEG_ddassl::residual(double t, const double* y, const double* yprime, double* delta,
                            int& /*ires*/, double* /*rpar*/, int* /*ipar*/)
{
    if (model == nullptr) return;
    // The model takes the time by address; a local copy keeps the routine's own value out of its
    // reach.
    double time = t;
    // The routine hands the model's own vectors or its scratch copies; fres_root reads them only.
    model->fres_root(&time, const_cast<double*>(y), const_cast<double*>(yprime), delta);
}

// Switches the residue call mode and answers whether an inequality group changed since the last
// time it was asked. Reading clears the mark, so one change is answered with true once.
bool INTEG_ddassl::setSolverState(double /*t*/, int code)
{
    if (solver == nullptr) return false;
    solver->setResidueCallMode(code);
    const bool raised = solver->inequalityGroupChanged;
    solver->inequalityGroupChanged = false;
    return raised;
}

void INTEG_ddassl::reportStepReduction(double t, double r, const int* ipar)
{
    // The wish for these reports is tested before the variable's name is looked up and the time
    // formatted.
    if (model == nullptr || !stepReductionReportsWanted(*model)) return;
    const std::string name = solver->getDynamicVarName(ipar[0], -1);
    const std::string timeText = formatReal(t, 17, -1.0, false);
    // The report gives the factor by which the step shrank, the inverse of the ratio r: r = 0.25
    // is shown as 4.
    model->runErrReport(235, timeText.c_str(), 1.0 / r, name.c_str(), -1.0);
    if (model->debugLevel() >= 4 && topClass() != nullptr)
        topClass()->reportTransientReduction(t, 1.0 / r, ipar[0], -1.0);
}

void INTEG_ddassl::saveState()
{
    if (model != nullptr) model->saveState(false);
}

void INTEG_ddassl::restoreState()
{
    if (model != nullptr) model->restoreState(false, false);
}

void INTEG_ddassl::collectSparsity(int n, const double* pd) { collectSparsityPattern(n, pd); }

void INTEG_ddassl::reportJacobianNonlinearity(double x, int col, int /*row*/, double measure)
{
    if (model == nullptr || !model->solverFlags[kNonlinearitySwitch] || model->nUnknowns == 0)
        return;
    // The column counts from 1 and the model's unknowns from 0, with the states first. With 3
    // states, column 4 becomes index 3 and is algebraic, while column 3 becomes index 2 and is a
    // state.
    const int i = col - 1;
    const std::string variable = solver->getDynamicVarName(i, -1);
    std::string equation = solver->getDynamicEquation(i, -1);
    const bool algebraic = i >= model->nStates;
    // A state without equation text is shown as having a zero derivative, such as x' = 0. An
    // algebraic variable keeps its empty text.
    if (!algebraic && equation.empty()) equation = variable + "' = 0";
    const std::string timeText = formatReal(x, 17, -1.0, false);
    model->runErrReport(233, timeText.c_str(), measure, variable.c_str(),
                        algebraic ? "Algebraic" : "Derivative", equation.c_str());
}

// This and the auxiliary size come from the model as it is now, not from the sizes kept by init.
// integrateTo compares the two beforehand and resizes, so that the layout made from these answers
// fits the arrays.
int INTEG_ddassl::sparseNonzeros() { return model != nullptr ? model->sparseNonZeros : 0; }

int INTEG_ddassl::sparseAuxSize() { return model != nullptr ? model->sparseAuxSize : 0; }

int INTEG_ddassl::readSparsePattern(int n, int nnz, int aux, int* rcnt, int* rcol, int* drcnt,
                                    int* drcol)
{
    // Without a model the answer is -1 and the four output arrays are not written.
    if (model == nullptr) return -1;
    return readModelSparsityPattern(*model, n, nnz, aux, rcnt, rcol, drcnt, drcol);
}

INTEG_method* makeDdasslPrototype()
{
    // Uses the tag constructor instead of the solver form, so the init call made there does not
    // run for the prototype.
    return new INTEG_ddassl(Exemplar::PrototypeTag{});
}
