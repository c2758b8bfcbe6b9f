// The zero-crossing locator: construction, the scan of two sets of root-function values, the
// weighted regula falsi on the selected function with its hand-over to Brent's method, and the
// marking of the functions that cross.
#include "integrators/INTEG_root_finder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "integrators/INTEG_event_handler.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// The band of a root function whose condition is not known (the default tolerance, squared).
const double kDefaultTolerance = 1e-7;
// The regula falsi gives up after this many passes, Brent's method after this many evaluations
// inside its loop; the relative part of Brent's tolerance.
// (The relative part of the search's time tolerance is two machine epsilons of a double: a
// single-precision epsilon there would place an event at t = 1e4 more than 1e-4 s late.)
const int kMaxPasses = 81;
const int kMaxBrentEvaluations = 40;

// +1, -1, or 0 for zero and NaN.
int signOf(double v)
{
    if (v > 0.0) return 1;
    if (v < 0.0) return -1;
    return 0;
}

}  // namespace

INTEG_root_finder::INTEG_root_finder(INTEG_solver* owningSolver)
    : solver(owningSolver), eps(machineEpsilon())
{
    const INTEG_event_handler& handler = *solver->eventHandler;
    const int roots = handler.nRoots;
    // With no root functions the arrays stay null, which is why evaluateAt and locateRoot also
    // return early on a zero count before they touch them.
    if (roots == 0) return;
    const std::size_t size = static_cast<std::size_t>(roots);
    trialValues.reset(new double[size]());
    candidateValues.reset(new double[size]());
    leftValues.reset(new double[size]());
    rootTolerance.reset(new double[size]);
    for (int i = 0; i < roots; ++i) {
        const INTEG_event_handler::t_condition* condition = handler.conditionOfRoot(i);
        const double tolerance = condition != nullptr ? condition->tolerance : kDefaultTolerance;
        // The square is compared with function values directly, so the default tolerance of 1e-7
        // gives a band of 1e-14.
        rootTolerance[static_cast<std::size_t>(i)] = tolerance * tolerance;
    }
}

INTEG_root_finder::~INTEG_root_finder() = default;

INTEG_topClass* INTEG_root_finder::topClass()
{
    return solver != nullptr ? solver->topClass() : nullptr;
}

TKI_manager* INTEG_root_finder::manager()
{
    return solver != nullptr ? solver->manager() : nullptr;
}

double INTEG_root_finder::machineEpsilon()
{
    volatile double x = 1.0;
    while (1.0 + x != 1.0) x = x / 2.0;
    // The loop ends on the first x that no longer changes 1.0, 2^-53 for IEEE doubles, so doubling
    // steps back to the last one that did.
    return 2.0 * x;
}

// --- the search --------------------------------------------------------------------------------

void INTEG_root_finder::evaluateAt(double t, double* dst)
{
    INTEG_event_handler& handler = *solver->eventHandler;
    if (handler.nRoots == 0) return;
    INTEG_simula& model = *solver->owner;
    // The order matters: interpolate fills dyn and der, the residue evaluation reads them, and the
    // root functions come last. The model's previous contents are overwritten, so whoever needs
    // the state at t1 again must evaluate there.
    solver->interpolate(t, model.dyn, model.der);
    double time = t;
    model.fres_root(&time, model.dyn, model.der, model.res);
    handler.evalRootFunctions(t, model.dyn, model.ldr, dst);
}

double INTEG_root_finder::selectedValueAt(double t)
{
    // Trials go into their own array so that a search leaves the candidate and left-end values
    // intact. selectedRoot must not be -1 here, because it is used as an index.
    evaluateAt(t, trialValues.get());
    return trialValues[static_cast<std::size_t>(selectedRoot)];
}

bool INTEG_root_finder::isTied(int root) const
{
    return tiedRoots.count(root) != 0;
}

int INTEG_root_finder::scanCrossings(int n, const double* from, const double* to,
                                     bool* strictCrossing, double* zeroed, bool* onlyZeros)
{
    const INTEG_event_handler& handler = *solver->eventHandler;
    selectedRoot = -1;
    *strictCrossing = false;
    tiedRoots.clear();
    double best = 0.0;
    int count = 0;
    int zeros = 0;
    for (int i = 0; i < n; ++i) {
        if (!handler.rootEnabled[static_cast<std::size_t>(i)]) continue;
        const double band = rootTolerance[static_cast<std::size_t>(i)];
        // A function that starts within its band is taken as already at zero, so leaving zero does
        // not count as a new crossing.
        if (band >= std::fabs(from[i])) continue;
        if (band >= std::fabs(to[i])) {
            ++count;
            ++zeros;
            // `zeroed` may be the same array as `to`, as in locateRoot's search loop; to[i] is not
            // read again after this write.
            zeroed[i] = 0.0;
            continue;
        }
        // A NaN has sign 0, so the product is not -1 and the function is passed over.
        if (signOf(from[i]) * signOf(to[i]) != -1) continue;
        ++count;
        // The share of the interval left after the linear crossing: from 1 to -3 gives 3/4, a
        // crossing after a quarter of the interval, and beats 3 to -1, which gives 1/4.
        const double ratio = std::fabs(to[i] / (to[i] - from[i]));
        if (ratio > best) {
            selectedRoot = i;
            best = ratio;
            *strictCrossing = true;
            tiedRoots.clear();
            tiedRoots.insert(i);
        } else if (std::fabs(ratio - best) <= band && !tiedRoots.empty()) {
            tiedRoots.insert(i);
        }
    }
    *onlyZeros = zeros > 0 && count == zeros;
    return count;
}

double INTEG_root_finder::brentSearch(double a, double b, double tol, int* status)
{
    // b is swapped and moved during the search, so the right end is kept to cap the time returned
    // for an exact zero.
    const double givenB = b;
    *status = 0;
    double fa = selectedValueAt(a);
    double fb = selectedValueAt(b);
    if (fa * fb > 0.0) *status = 1;
    double c = a;
    double fc = fa;
    double d = b - a;
    double e = d;
    for (int evaluations = 0;;) {
        // Keeps the root between b and c: when both have the same sign, c goes back to the
        // previous point a. d is the latest step and e the one before it.
        if (fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Makes b the end with the smaller function value, since the next step starts from b and
        // it is the best estimate so far.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2.0 * eps * std::fabs(b) + tol / 2.0;
        const double xm = (c - b) / 2.0;
        // An exact zero is answered slightly later, by tol1, so that the function has reached or
        // passed zero there, but not beyond the given right end.
        if (fb == 0.0) return std::min(b + tol1, givenB);
        // Once the bracket is small enough its later end is returned, where the function already
        // has its new sign and can be marked as crossing.
        if (std::fabs(xm) <= tol1) return xm > 0.0 ? c : b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p;
            double q;
            // Two distinct points allow only a secant step, three an inverse quadratic one. With a
            // = c = 0, fa = -2, b = 1 and fb = 1, p = 0.5 and q becomes -1.5, so b moves by -1/3
            // to 2/3, the linear root.
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            // The interpolated step is taken only if it covers less than three quarters of the way
            // from b to c and less than half the step before last; otherwise the bracket is
            // bisected, which keeps it shrinking.
            if (2.0 * p < std::min(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = e = xm;
            }
        } else {
            d = e = xm;
        }
        a = b;
        fa = fb;
        // A step is at least tol1 long and otherwise goes towards c, so that trials do not pile up
        // at practically the same time.
        if (std::fabs(d) > tol1)
            b += d;
        else
            b += xm > 0.0 ? tol1 : -tol1;
        fb = selectedValueAt(b);
        if (++evaluations >= kMaxBrentEvaluations) {
            *status = 2;
            return b + tol1;
        }
    }
}

bool INTEG_root_finder::flipsAtCandidate(double atStart, double atEnd, double atCandidate)
{
    if (signOf(atStart) * signOf(atEnd) == 1) return false;
    if (signOf(atCandidate) == -signOf(atStart) && signOf(atStart) != 0) return false;
    // With 2 at the start and -1 at the end, a candidate of 0.1 qualifies because -0.1 lies
    // between them; 1.5 does not, because -1.5 is below the end value.
    if (atStart > 0.0 && atEnd < 0.0) return atEnd < -atCandidate && -atCandidate < atStart;
    if (atStart < 0.0 && atEnd > 0.0) return atStart < -atCandidate && -atCandidate < atEnd;
    return false;
}

int INTEG_root_finder::locateRoot(int n, double t0, double t1, double* tOut, double* valuesAtT0,
                                  double* valuesAtT1, int* crossed, bool findEvents)
{
    INTEG_event_handler& handler = *solver->eventHandler;
    INTEG_simula& model = *solver->owner;
    // -1 means that Brent's method has not run; the sign correction in the marking loop requires
    // exactly 0.
    int brentStatus = -1;
    std::fill(crossed, crossed + n, 0);
    if (n == 0) return 0;
    const std::size_t size = static_cast<std::size_t>(n);
    double* candidate = candidateValues.get();
    double* left = leftValues.get();

    // Uses the model as it stands, without interpolation, so the caller must still have it at t1.
    handler.evalRootFunctions(t1, model.dyn, model.ldr, valuesAtT1);
    bool strictCrossing = false;
    bool onlyZeros = false;
    int m = scanCrossings(n, valuesAtT0, valuesAtT1, &strictCrossing, candidate, &onlyZeros);
    // m changes during the search; the first count decides at the end whether the values and the
    // model may need restoring.
    const int first = m;
    if (m > 0 && !findEvents) onlyZeros = true;
    if (onlyZeros) *tOut = t1;

    if (strictCrossing && !onlyZeros) {
        std::copy(valuesAtT0, valuesAtT0 + size, left);
        double leftTime = t0;
        double rightTime = t1;
        // The tolerance grows with the time itself: for t1 = 10 it is about 2.2e-13.
        const double tolT = std::max(std::fabs(t0), std::fabs(t1)) * eps * 100.0;
        double weight = 1.0;
        bool halve = true;
        bool done = false;
        for (int pass = 0; pass < kMaxPasses && !done; ++pass) {
            // With a single crossing left in the bracket there is no order to settle between
            // functions, so Brent's method finishes the work.
            if (m == 1) {
                *tOut = brentSearch(leftTime, rightTime, tolT, &brentStatus);
                // Brent's last trial need not be the time it returns, so the model and all values
                // are brought to *tOut here.
                evaluateAt(*tOut, candidate);
                break;
            }
            // A smaller weight on the left value moves the trial left, a larger one right. On [0,
            // 1] with values 1 and -1, a weight of 0.5 gives 1/3 instead of 1/2. It halves after
            // the right end moved and doubles after the left end did, so that the other end gets
            // its turn.
            weight = halve ? weight * 0.5 : weight * 2.0;
            const int k = selectedRoot;
            const std::size_t kk = static_cast<std::size_t>(k);
            *tOut = rightTime - (rightTime - leftTime) * valuesAtT1[kk] /
                                    (valuesAtT1[kk] - weight * left[kk]);
            evaluateAt(*tOut, candidate);
            m = scanCrossings(n, left, candidate, &strictCrossing, candidate, &onlyZeros);
            if (onlyZeros) break;
            // The scan clears selectedRoot when nothing changes sign strictly, so the function
            // that drove this pass is put back.
            if (selectedRoot == -1) selectedRoot = k;
            if (strictCrossing) {
                // Something crosses before the trial time, so the later part of the bracket is
                // dropped; valuesAtT1 now holds the values at rightTime, not at t1.
                rightTime = *tOut;
                std::copy(candidate, candidate + size, valuesAtT1);
                halve = true;
            } else if (m > 0) {
                *tOut = std::min(*tOut + 2.0 * eps * std::fabs(*tOut) + tolT / 2.0, rightTime);
                evaluateAt(*tOut, candidate);
                done = true;
            } else {
                leftTime = *tOut;
                std::copy(candidate, candidate + size, left);
                halve = false;
                // Nothing crosses up to the trial time; the remaining part is scanned afresh
                // because another function may now cross first.
                m = scanCrossings(n, left, valuesAtT1, &strictCrossing, candidate, &onlyZeros);
                if (onlyZeros) {
                    *tOut = rightTime;
                    break;
                }
            }
            // The right end is chosen because the crossing lies before it, so the sign change is
            // visible in the values there.
            if (!done && tolT > std::fabs(rightTime - leftTime)) {
                *tOut = rightTime;
                evaluateAt(rightTime, candidate);
                done = true;
            }
        }
    } else if (m > 0) {
        *tOut = t1;
        std::copy(valuesAtT1, valuesAtT1 + size, candidate);
    }

    int count = 0;
    if (m > 0) {
        for (int j = 0; j < n; ++j) {
            if (!handler.rootEnabled[static_cast<std::size_t>(j)]) continue;
            // After a clean Brent search a tied function may still sit just short of zero;
            // negating its value lets the sign test below mark it.
            if (brentStatus == 0 && isTied(j) &&
                flipsAtCandidate(valuesAtT0[j], valuesAtT1[j], candidate[j]))
                candidate[j] = -candidate[j];
            const double band = rootTolerance[static_cast<std::size_t>(j)];
            const bool withinBand = band >= std::fabs(candidate[j]);
            // A function that was exactly 0 at t0 is not marked, so a value zeroed at one event
            // does not trigger again when it is passed in as the next start value.
            if (valuesAtT0[j] != 0.0 &&
                (withinBand || signOf(valuesAtT0[j]) * signOf(candidate[j]) == -1)) {
                crossed[j] = 1;
                ++count;
                if (withinBand) candidate[j] = 0.0;
            }
        }
    }
    if (first > 0) {
        // When nothing is marked, the search may have left the model at a trial time and other
        // values in valuesAtT1, so both are evaluated again at t1.
        if (count == 0)
            evaluateAt(t1, valuesAtT1);
        else
            std::copy(candidate, candidate + size, valuesAtT1);
    }
    return count;
}
