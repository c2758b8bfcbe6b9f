// A sample user backward-Euler plug-in: each step is the runtime's own Newton iteration of
// BACKEULER, run here through the runtime's services (prepare and solve, dense for
// BACKEULER_EXT and sparse for BACKEULER_SPARSE_EXT), so that it reproduces the built-in
// methods. It refuses an instance without states, and a step that does not converge answers 3
// with its reason.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "integrators/INTEG_backwardEulerPlugin.h"

#define BEU_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

const int kNotConverged = 3;
const int kOutsideStep = 1;

struct Instance {
    int m = 0;
    double* states = nullptr;
    double relTolerance = 0.0;
    double absTolerance = 0.0;
    int maxIterations = 0;
    int maxBroyden = 0;
    bool sparse = false;
    beuDerivativesFcn derivatives = nullptr;
    beuPrepareFcn prepare = nullptr;
    beuSolveFcn solve = nullptr;
    beuHermiteFcn hermite = nullptr;
    void* user = nullptr;

    // The last step: its ends with their derivatives; whether f0 belongs to t0.
    double t0 = 0.0;
    double t1 = 0.0;
    std::vector<double> y0, f0, y1, f1;
    // The iterations of the last Newton pass.
    int iterations = 0;
    bool f0Current = false;
    std::vector<double> y, f, delta, b, w;
    int reuseLimit = 0;
    int stepsSinceRefresh = 0;
    std::string lastError;
};

void weightsOf(Instance& s, const double* y)
{
    for (int k = 0; k < s.m; ++k) s.w[k] = 1.0 / (std::fabs(y[k]) * s.relTolerance + s.absTolerance);
}

// One service call; false with the text when it did not answer 0.
bool ok(Instance& s, int code, const char* what)
{
    if (code == 0) return true;
    s.lastError = std::string("the runtime's ") + what + " answered " + std::to_string(code);
    return false;
}

// The implicit-Euler residual (y - y0) - h f(y) of the last iterate within the tolerances
// (weighted RMS norm at most 1).
bool residualMet(const Instance& s, double h)
{
    double sum = 0.0;
    for (int k = 0; k < s.m; ++k) {
        const double r = (s.delta[k] - h * s.f[k]) / (std::fabs(s.y[k]) * s.relTolerance + s.absTolerance);
        sum += r * r;
    }
    return std::sqrt(sum / s.m) <= 1.0;
}

// The Newton iteration from the step's start: 1 converged (fresh: a Jacobian at every iterate,
// and the residual met too), 0 not converged or diverging with a kept Jacobian, -1 a service
// failed.
int iterate(Instance& s, double prepareTime, double h, double tout, bool fresh)
{
    const int m = s.m;
    s.y = s.y0;
    weightsOf(s, s.y0.data());
    std::fill(s.delta.begin(), s.delta.end(), 0.0);
    s.iterations = 0;
    if (!ok(s, s.derivatives(tout, s.y.data(), s.f.data(), s.user), "derivatives")) return -1;
    double c = 2.0, cPrevious = 2.0, rate = 1.0;
    bool converging = false;
    int j = 0;
    const auto goOn = [&]() {
        if (c * rate > 0.1) return true;
        return fresh && c * rate <= 0.1 && !residualMet(s, h);
    };
    while (j < s.maxIterations && goOn()) {
        weightsOf(s, s.y.data());
        for (int k = 0; k < m; ++k) s.b[k] = h * s.f[k] - s.delta[k];
        const bool refresh = fresh || s.stepsSinceRefresh >= s.reuseLimit;
        if (refresh &&
            !ok(s, s.prepare(prepareTime, h, s.y.data(), s.f.data(), s.w.data(), s.user, false, true), "preparation"))
            return -1;
        if (!ok(s, s.solve(h, s.b.data(), false, s.user), "solve")) return -1;
        if (!std::isnan(c)) cPrevious = c;
        double sum = 0.0;
        for (int k = 0; k < m; ++k) {
            s.delta[k] += s.b[k];
            s.y[k] = s.y0[k] + s.delta[k];
            sum += (s.w[k] * s.b[k]) * (s.w[k] * s.b[k]);
        }
        c = std::sqrt(sum / m);
        if (j > 0) {
            const double ratio = c / cPrevious;
            rate = std::max(ratio, 0.3 * rate);
            if (!std::isnan(ratio)) converging = ratio < 3.0;
            if (!fresh) {
                // Diverging with a kept Jacobian: the step starts again instead.
                if (!(ratio < 3.0)) return 0;
                s.stepsSinceRefresh = s.stepsSinceRefresh < s.reuseLimit ? s.stepsSinceRefresh + 1 : 0;
            }
        }
        if (fresh || (j == 0 && s.stepsSinceRefresh >= s.reuseLimit)) s.stepsSinceRefresh = 0;
        if (!ok(s, s.derivatives(tout, s.y.data(), s.f.data(), s.user), "derivatives")) return -1;
        s.iterations = ++j;
    }
    const bool converged = c * rate <= 0.1 || (converging && j >= s.maxIterations);
    return converged && residualMet(s, h) ? 1 : 0;
}

int step(Instance& s, double* t, double tout)
{
    const double t0 = *t;
    const double h = tout - t0;
    std::copy(s.states, s.states + s.m, s.y0.begin());
    if (!s.f0Current || t0 != s.t1) {
        if (!ok(s, s.derivatives(t0, s.y0.data(), s.f0.data(), s.user), "derivatives")) return kNotConverged;
    } else {
        s.f0 = s.f1;
    }
    if (s.reuseLimit == 0) s.reuseLimit = s.stepsSinceRefresh = std::max(1, s.maxBroyden);
    // The Jacobian is evaluated at the step's end: the dense preparation adds h to the time
    // it is given, the sparse one takes it as it is.
    const double prepareTime = s.sparse ? tout : t0;
    // With the kept Jacobian first; when that does not end within the tolerances, once more
    // from the start with a Jacobian at every iterate, as the built-in methods do.
    int outcome = iterate(s, prepareTime, h, tout, false);
    if (outcome == 0) outcome = iterate(s, prepareTime, h, tout, true);
    if (outcome < 0) return kNotConverged;
    if (outcome == 0) {
        std::copy(s.y0.begin(), s.y0.end(), s.states);
        s.lastError = "The sample plug-in's Newton iteration did not converge in " +
                      std::to_string(s.iterations) + " iterations from time " + std::to_string(t0) + ".";
        return kNotConverged;
    }
    // The accepted values become the model's, its derivatives included.
    if (!ok(s, s.prepare(prepareTime, h, s.y.data(), s.f.data(), s.w.data(), s.user, false, false), "preparation"))
        return kNotConverged;
    std::copy(s.y.begin(), s.y.end(), s.states);
    s.t0 = t0;
    s.t1 = tout;
    s.y1 = s.y;
    s.f1 = s.f;
    s.f0Current = true;
    *t = tout;
    return 0;
}

}  // namespace

BEU_ENTRY void* beuCreateInstance(double time, int m, double* states, double relTolerance,
                                  double absTolerance, int maxIterations, int maxBroyden,
                                  bool sparse, int jacobianSize, double*, int, int*, int, double*,
                                  beuDerivativesFcn derivatives, beuPrepareFcn prepareDense,
                                  beuPrepareFcn prepareSparse, beuSolveFcn solveDense,
                                  beuSolveFcn solveSparse, beuDenseJacobianFcn,
                                  beuSparseJacobianFcn, beuHermiteFcn hermite, void* user)
{
    if (m < 1 || jacobianSize < 1 || states == nullptr || derivatives == nullptr) return nullptr;
    Instance* s = new (std::nothrow) Instance();
    if (s == nullptr) return nullptr;
    s->m = m;
    s->states = states;
    s->relTolerance = relTolerance;
    s->absTolerance = absTolerance;
    s->maxIterations = maxIterations;
    s->maxBroyden = maxBroyden;
    s->sparse = sparse;
    s->derivatives = derivatives;
    s->prepare = sparse ? prepareSparse : prepareDense;
    s->solve = sparse ? solveSparse : solveDense;
    s->hermite = hermite;
    s->user = user;
    s->t0 = s->t1 = time;
    for (std::vector<double>* v : {&s->y0, &s->f0, &s->y1, &s->f1, &s->y, &s->f, &s->delta, &s->b, &s->w})
        v->assign(static_cast<std::size_t>(m), 0.0);
    return s;
}

BEU_ENTRY void beuDeleteInstance(void* instance)
{
    delete static_cast<Instance*>(instance);
}

BEU_ENTRY const char* beuGetLastError(void* instance)
{
    return instance != nullptr ? static_cast<Instance*>(instance)->lastError.c_str() : "";
}

BEU_ENTRY int beuStep(void* instance, double* t, double tout)
{
    if (instance == nullptr || t == nullptr) return kNotConverged;
    return step(*static_cast<Instance*>(instance), t, tout);
}

BEU_ENTRY int beuInterp(void* instance, double t, double* states, double* derivatives)
{
    if (instance == nullptr || states == nullptr || derivatives == nullptr) return kOutsideStep;
    Instance& s = *static_cast<Instance*>(instance);
    if (s.t1 == s.t0 || t < s.t0 || t > s.t1) {
        s.lastError = "The sample plug-in cannot interpolate at time " + std::to_string(t) +
                      " outside its last step.";
        return kOutsideStep;
    }
    if (s.hermite(t, s.t0, s.t1, s.y0.data(), s.y1.data(), s.f0.data(), s.f1.data(), s.m, states, s.user) != 0 ||
        s.derivatives(t, states, derivatives, s.user) != 0) {
        s.lastError = "The runtime's services failed inside the interpolation.";
        return kOutsideStep;
    }
    return 0;
}

BEU_ENTRY void beuRestart(void* instance, double t, double*)
{
    if (instance == nullptr) return;
    Instance& s = *static_cast<Instance*>(instance);
    s.t0 = s.t1 = t;
    s.f0Current = false;
    s.reuseLimit = s.stepsSinceRefresh = 0;
}
