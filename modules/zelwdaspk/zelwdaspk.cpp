// The DASPK module "zelwdaspk_<toolset>.so": the entries DDASPK, DDATRP and DSENSD with the
// argument lists the runtime's DASPK driver passes, over SUNDIALS IDAS (README.md beside this
// file gives every INFO, IWORK, RWORK, IPAR and RPAR entry read or written, and how each maps
// onto IDAS).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "zelwdaspk_problem.h"

#define DASPK_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

// The routines the module never calls (JAC, PSOL and the four further ones).
using UnusedFcn = int (*)();

// DASSL's return codes that the module gives.
enum : int {
    kStepTaken = 1,
    kStopReached = 2,
    kOutputReached = 3,
    kTooMuchWork = -1,
    kTooMuchAccuracy = -2,
    kBadWeight = -3,
    kErrorTestFailures = -6,
    kNoConvergence = -7,
    kSingularMatrix = -8,
    kResidualRefused = -10,
    kResidualStopped = -11,
    kNoInitialValues = -12,
    kIllegalInput = -33,
};

// The fixed part of RWORK and IWORK (DASSL's layout).
const int kFixedReals = 50;
const int kFixedIntegers = 40;
// The steps one-step calls may take toward one output time before the run counts as one that
// cannot get there (DASSL's 500 steps of a call that integrates to TOUT, for calls that take one
// step each).
const long kStepsPerOutput = 100000;

int dasslCode(int flag)
{
    switch (flag) {
    case IDA_TOO_MUCH_WORK: return kTooMuchWork;
    case IDA_TOO_MUCH_ACC: return kTooMuchAccuracy;
    case IDA_BAD_EWT: return kBadWeight;
    case IDA_ERR_FAIL: return kErrorTestFailures;
    case IDA_CONV_FAIL:
    case IDA_NLS_FAIL:
    case IDA_CONSTR_FAIL: return kNoConvergence;
    case IDA_LSETUP_FAIL:
    case IDA_LSOLVE_FAIL: return kSingularMatrix;
    case IDA_REP_RES_ERR:
    case IDA_REP_SRES_ERR: return kResidualRefused;
    case IDA_RES_FAIL:
    case IDA_SRES_FAIL:
    case IDA_FIRST_RES_FAIL: return kResidualStopped;
    default: return kIllegalInput;
    }
}

// The arguments of one DDASPK call.
struct Arguments {
    zelwdaspk_residual res;
    int neq;
    double* t;
    double* y;
    double* yp;
    double tout;
    int* info;
    const double* rtol;
    const double* atol;
    double* rwork;
    int lrw;
    int* iwork;
    int liw;
    double* rpar;
    int* ipar;
    double* senpar;
};

bool sparseForm(const int* info) { return info[5] == 2; }
bool idsGiven(const int* info) { return info[15] == 1 || info[10] == 1; }

// The illegal inputs DASSL refuses (with those of the sparse form and the parameter blocks); n
// and np on success.
bool legal(const Arguments& a, int& n, int& np)
{
    const int* info = a.info;
    np = info[18];
    if (a.neq < 1 || np < 0 || a.neq % (np + 1) != 0) return false;
    n = a.neq / (np + 1);
    if (info[0] != 0 && info[0] != 1) return false;
    if (a.lrw < kFixedReals || a.liw < kFixedIntegers) return false;
    long needed = kFixedIntegers;
    if (idsGiven(info)) needed += n;
    if (sparseForm(info)) needed = kFixedIntegers + 2L * n + std::max(a.iwork[0], 0);
    if (a.liw < needed) return false;
    const int tolerances = info[1] == 1 ? n : 1;
    bool anyPositive = false;
    for (int i = 0; i < tolerances; ++i) {
        if (a.rtol[i] < 0.0 || a.atol[i] < 0.0) return false;
        anyPositive = anyPositive || a.rtol[i] > 0.0 || a.atol[i] > 0.0;
    }
    if (!anyPositive) return false;
    if (info[3] == 1) {
        const double tstop = a.rwork[0];
        if ((tstop - a.tout) * (a.tout - *a.t) < 0.0 || (tstop - *a.t) * (a.tout - *a.t) < 0.0) return false;
    }
    return !(info[6] == 1 && a.rwork[1] < 0.0) && !(info[7] == 1 && a.rwork[2] == 0.0) && a.tout != *a.t;
}

zelwdaspk_setup setupOf(const Arguments& a, int n, int np)
{
    const int* info = a.info;
    zelwdaspk_setup s;
    s.n = n;
    s.np = np;
    s.npres = std::min(std::max(info[21], 0), np);
    s.method = info[24];
    s.rtol = a.rtol[0];
    s.atol = a.atol;
    s.vectorTolerances = info[1] == 1;
    s.maxOrder = info[8] == 1 ? a.iwork[2] : 0;
    s.initialStep = info[7] == 1 ? a.rwork[2] : 0.0;
    if (idsGiven(info)) s.ids = a.iwork + kFixedIntegers;
    s.computeInitial = info[10] == 1;
    if (sparseForm(info)) {
        s.sparse = true;
        s.entries = std::max(a.iwork[0], 0);
        s.rowCounts = a.iwork + kFixedIntegers + n;
        s.columns = s.rowCounts + n;
    }
    return s;
}

// The counts, step sizes, orders and the time reached into DASSL's places.
void report(zelwdaspk_problem& p, const Arguments& a, long matricesBefore)
{
    const zelwdaspk_counts c = p.counts();
    a.rwork[2] = p.nextStep();
    a.rwork[3] = p.reachedTime();
    a.rwork[4] = p.n();
    a.rwork[5] = p.np();
    a.rwork[6] = p.lastStep();
    a.iwork[6] = p.nextOrder();
    a.iwork[7] = p.lastOrder();
    a.iwork[10] = static_cast<int>(c.steps);
    a.iwork[11] = static_cast<int>(c.residuals);
    a.iwork[12] = static_cast<int>(c.matrices);
    a.iwork[13] = static_cast<int>(c.errorTestFailures);
    a.iwork[14] = static_cast<int>(c.convergenceFailures);
    a.ipar[1] += static_cast<int>(c.matrices - matricesBefore);
}

int integrate(const Arguments& a)
{
    int n = 0, np = 0;
    if (!legal(a, n, np)) {
        a.info[0] = -1;
        return kIllegalInput;
    }
    const int* info = a.info;
    const zelwdaspk_call call{a.res, a.rpar, a.ipar, a.senpar};
    // DASSL's smallest step, RPAR(1): four units of roundoff of the times.
    const double minStep = 4.0 * DBL_EPSILON * std::max(std::fabs(*a.t), std::fabs(a.tout));
    a.rpar[0] = minStep;
    zelwdaspk_problem* p = nullptr;
    long matricesBefore = 0;
    if (info[0] == 0) {
        int flag = 0;
        p = zelwdaspk_problem::create(a.rwork, setupOf(a, n, np), &flag);
        if (p == nullptr) {
            a.info[0] = -1;
            return kIllegalInput;
        }
        flag = p->start(call, *a.t, a.y, a.yp, a.tout);
        if (flag < 0) {
            a.info[0] = -1;
            return info[10] == 1 ? kNoInitialValues : kIllegalInput;
        }
        a.info[0] = 1;
    } else {
        p = zelwdaspk_problem::find(a.rwork);
        if (p == nullptr) {
            a.info[0] = -1;
            return kIllegalInput;
        }
        matricesBefore = p->counts().matrices;
    }
    const double* stop = info[3] == 1 ? &a.rwork[0] : nullptr;
    if (p->configure(a.rtol[0], a.atol, stop, info[6] == 1 ? a.rwork[1] : 0.0, minStep) != IDA_SUCCESS) {
        a.info[0] = -1;
        return kIllegalInput;
    }
    if (a.tout != p->outputTime) {
        p->outputTime = a.tout;
        p->stepsTowardOutput = 0;
    }

    const double direction = a.tout >= *a.t ? 1.0 : -1.0;
    int idid = 0;
    double t = p->reachedTime();
    if (p->counts().steps > 0 && (t - a.tout) * direction >= 0.0) {
        // The last step already passed TOUT.
        t = a.tout;
        idid = kOutputReached;
    } else {
        const bool oneStep = info[2] == 1;
        double reached = *a.t;
        const int flag = p->step(call, a.tout, oneStep, &reached);
        p->rethrowPending();
        if (flag < 0) {
            idid = dasslCode(flag);
            t = p->reachedTime();
            a.ipar[0] = p->worstUnknown();
            a.info[0] = -1;
        } else if (flag == IDA_TSTOP_RETURN) {
            t = reached;
            idid = kStopReached;
        } else if (!oneStep || (reached - a.tout) * direction >= 0.0) {
            t = a.tout;
            idid = kOutputReached;
        } else {
            t = reached;
            idid = kStepTaken;
            if (++p->stepsTowardOutput >= kStepsPerOutput) {
                idid = kTooMuchWork;
                a.ipar[0] = p->worstUnknown();
                a.info[0] = -1;
            }
        }
    }
    if (idid == kStopReached || idid == kOutputReached) p->stepsTowardOutput = 0;
    *a.t = t;
    p->valuesAt(t, a.y, a.yp);
    report(*p, a, matricesBefore);
    return idid;
}

}  // namespace

DASPK_ENTRY void DDASPK(zelwdaspk_residual RES, const int* NEQ, double* T, double* Y, double* YPRIME,
                        const double* TOUT, int* INFO, double* RTOL, double* ATOL, int* IDID,
                        double* RWORK, const int* LRW, int* IWORK, const int* LIW, double* RPAR,
                        int* IPAR, UnusedFcn /*JAC*/, UnusedFcn /*PSOL*/, double* SENPAR, UnusedFcn,
                        UnusedFcn, UnusedFcn, UnusedFcn)
{
    const Arguments a{RES, *NEQ, T, Y, YPRIME, *TOUT, INFO, RTOL, ATOL, RWORK, *LRW, IWORK, *LIW, RPAR, IPAR, SENPAR};
    *IDID = kIllegalInput;
    try {
        *IDID = integrate(a);
    } catch (...) {
        // The caller's routine threw: the problem must start again.
        INFO[0] = -1;
        throw;
    }
}

DASPK_ENTRY void DDATRP(const double* /*X*/, const double* XOUT, double* YOUT, double* YPOUT, const int* NEQ,
                        const int* /*NEQ again*/, const int* /*KOLD*/, const double* /*PHI*/, const double* PSI)
{
    // PSI is RWORK(39): the problem is the one of that RWORK.
    zelwdaspk_problem* p = zelwdaspk_problem::find(PSI - 38);
    if (p == nullptr || *NEQ != p->n() * (p->np() + 1)) return;
    p->valuesAt(*XOUT, YOUT, YPOUT);
}

namespace {

// The states and their derivatives (the first n entries of the caller's vectors), moved in place
// by the differences, put back however the evaluation ends.
class MovedValues {
public:
    MovedValues(double* y, double* yp, int n) : m_y(y), m_yp(yp), m_savedY(y, y + n), m_savedYp(yp, yp + n) {}
    ~MovedValues()
    {
        std::copy(m_savedY.begin(), m_savedY.end(), m_y);
        std::copy(m_savedYp.begin(), m_savedYp.end(), m_yp);
    }
    MovedValues(const MovedValues&) = delete;
    MovedValues& operator=(const MovedValues&) = delete;
    const double* y() const { return m_savedY.data(); }
    const double* yp() const { return m_savedYp.data(); }

private:
    double* m_y;
    double* m_yp;
    std::vector<double> m_savedY;
    std::vector<double> m_savedYp;
};

}  // namespace

DASPK_ENTRY void DSENSD(zelwdaspk_quantity QRES, const int* NQ, double* T, double* Y, double* YPRIME,
                        double* QSEN, int* /*INFO*/, double* RWORK, int* /*IWORK*/, int* IRES, double* RPAR,
                        int* IPAR, double* SENPAR)
{
    const int nq = *NQ;
    zelwdaspk_problem* p = zelwdaspk_problem::find(RWORK);
    if (nq <= 0) return;
    if (p == nullptr) {
        *IRES = -2;
        return;
    }
    const int n = p->n();
    const int np = p->np();
    QRES(T, Y, YPRIME, QSEN, IRES, RPAR, IPAR, SENPAR);
    if (np == 0) return;
    // The tolerance of each state, the smallest size its moves are measured against.
    const double* weights = p->errorWeights();
    std::vector<double> plus(static_cast<std::size_t>(nq)), minus(static_cast<std::size_t>(nq));
    std::vector<double> parameters(SENPAR, SENPAR + np);
    MovedValues moved(Y, YPRIME, n);
    const double* y = moved.y();
    const double* yp = moved.yp();
    for (int k = 0; k < np; ++k) {
        // The sensitivity blocks behind the states, which the differences leave alone.
        const double* s = Y + static_cast<std::ptrdiff_t>(k + 1) * n;
        const double* sp = YPRIME + static_cast<std::ptrdiff_t>(k + 1) * n;
        // The derivative along (s_k, s_k', e_k) by central differences with the cube root of the
        // unit roundoff of the parameter's scale, smaller where that would move a state by more
        // than that share of its size.
        const double scale = SENPAR[k] != 0.0 ? std::fabs(SENPAR[k]) : 1.0;
        double growth = 1.0;
        for (int i = 0; i < n; ++i)
            growth = std::max(growth, scale * std::fabs(s[i]) / (std::fabs(y[i]) + 1.0 / weights[i]));
        const double increment = zelwdaspk_problem::kCentralIncrement * scale / growth;
        for (double sign : {1.0, -1.0}) {
            const double h = sign * increment;
            for (int i = 0; i < n; ++i) {
                Y[i] = y[i] + h * s[i];
                YPRIME[i] = yp[i] + h * sp[i];
            }
            std::copy(SENPAR, SENPAR + np, parameters.begin());
            if (k < p->npres()) parameters[static_cast<std::size_t>(k)] += h;
            QRES(T, Y, YPRIME, sign > 0.0 ? plus.data() : minus.data(), IRES, RPAR, IPAR, parameters.data());
        }
        for (int l = 0; l < nq; ++l)
            QSEN[nq + static_cast<std::ptrdiff_t>(k) * nq + l] = (plus[l] - minus[l]) / (2.0 * increment);
    }
}
