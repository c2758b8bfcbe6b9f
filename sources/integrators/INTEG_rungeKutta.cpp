// Classical fourth-order Runge-Kutta.
#include "integrators/INTEG_rungeKutta.h"

namespace {
// create compares against this value, and the ODE-form constructor passes the same one, so both
// forms carry one index.
const int kRungeKuttaIndex = 3;
const char* const kRungeKuttaName = "RK4 (Runge-Kutta-order-4)";
const char* const kRungeKuttaOdeName = "Runge-Kutta-4";
}  // namespace

INTEG_rungeKutta::INTEG_rungeKutta(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver)
    : INTEG_method(ownerModel, index, owningSolver, kRungeKuttaName, true)
{
    // Inside a constructor this virtual call resolves to this class's own init, so the work arrays
    // have their size before step writes into them by index.
    init();
}

INTEG_rungeKutta::INTEG_rungeKutta(INTEG_simula* owner, INTEG_interfaceOdeFcn* function, int size)
    : INTEG_method(owner, kRungeKuttaIndex, function, size, kRungeKuttaOdeName)
{
    init();
}

INTEG_method* INTEG_rungeKutta::create(int index, INTEG_solver* owningSolver,
                                       INTEG_simula* ownerModel)
{
    if (index != kRungeKuttaIndex) return nullptr;
    return new INTEG_rungeKutta(ownerModel, index, owningSolver);
}

void INTEG_rungeKutta::init()
{
    oneStep::allocate(*this, *this);
    // A negative nStates counts as 0, because the cast to an unsigned type would otherwise turn it
    // into a huge size. With nStates = 4 each array gets 6 values.
    const std::size_t size = static_cast<std::size_t>(nStates > 0 ? nStates : 0) + 2;
    // The list holds pointers, so the members themselves are resized and cleared; assign also
    // makes a repeated init start from zeros.
    for (std::vector<double>* work : {&x0, &f, &k1, &k2, &k3, &k4, &x1, &x2, &x3})
        work->assign(size, 0.0);
}

bool INTEG_rungeKutta::integrateTo(double* t, double target, int* status, std::string* reason)
{
    return oneStep::integrateTo(*this, t, target, status, reason);
}

void INTEG_rungeKutta::interpolate(double t, double* x, double* xdot)
{
    oneStep::interpolate(*this, t, x, xdot);
}

bool INTEG_rungeKutta::fixedStep(double* t, double h, double* x, double* xdot)
{
    return oneStep::fixedStep(*this, t, h, x, xdot);
}

bool INTEG_rungeKutta::evalDerivatives(double t, double* x, int, double* d)
{
    return oneStep::evalDerivatives(*this, t, x, d, false);
}

// The first m entries are integrated; entries m to n - 1 are not, and pass from stage to stage. n
// must fit the work arrays, which nothing checks here. Example for x' = x with x = 1, h = 0.1: k1
// = 0.1, k2 = 0.105, k3 = 0.10525, k4 = 0.110525, so out = 1 + 0.631025 / 6, about 1.1051708.
void INTEG_rungeKutta::step(double* x, double* xdot, int n, double t, double h, double* out)
{
    const int m = nDerivatives;
    // The start state is copied first because out may be the same array as x, and every stage adds
    // its slope to the unchanged start.
    std::copy(x, x + n, x0.begin());
    std::copy(xdot, xdot + m, f.begin());
    evalDerivatives(t, x0.data(), n, f.data());
    for (int i = 0; i < m; ++i) {
        k1[i] = h * f[i];
        x1[i] = x0[i] + k1[i] / 2.0;
    }
    for (int i = m; i < n; ++i) x1[i] = x0[i];
    evalDerivatives(t + h / 2.0, x1.data(), n, f.data());
    for (int i = 0; i < m; ++i) {
        k2[i] = h * f[i];
        x2[i] = x0[i] + k2[i] / 2.0;
    }
    // The tail comes from the previous stage state, not from x0, so whatever the evaluation wrote
    // into x1 there is carried on.
    for (int i = m; i < n; ++i) x2[i] = x1[i];
    evalDerivatives(t + h / 2.0, x2.data(), n, f.data());
    for (int i = 0; i < m; ++i) {
        k3[i] = h * f[i];
        x3[i] = x0[i] + k3[i];
    }
    for (int i = m; i < n; ++i) x3[i] = x2[i];
    evalDerivatives(t + h, x3.data(), n, f.data());
    for (int i = 0; i < m; ++i) {
        // The slopes of the fourth stage are what xdot holds when it is handed to the last
        // evaluation.
        xdot[i] = f[i];
        k4[i] = h * f[i];
        out[i] = x0[i] + (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) / 6.0;
    }
    for (int i = m; i < n; ++i) out[i] = x3[i];
    // This object lives until the end of the function, so it covers the evaluation at the new
    // point and none of the four stages.
    INTEG_stopOnBadOperationScope stop(*this);
    evalDerivatives(t + h, out, n, xdot);
}

INTEG_method* makeRungeKuttaPrototype()
{
    return new INTEG_rungeKutta(Exemplar::PrototypeTag{});
}
