// The engine of the one-dimensional finders: stepwise ZBRENT and NBRENT, NBRENT and the minimum
// search over a function object.
#include "nonlinear/INTEG_rootFinder1DInt.h"

#include <cmath>
#include <sstream>
#include <utility>

namespace {

const char* const kZBrent = "ZBRENT";
const char* const kNBrent = "NBRENT";
const char* const kLowerBound = "New lower bound for the bracket.";
const char* const kUpperBound = "New upper bound for the bracket.";
const char* const kIterating = "Iterating...";
const char* const kRootFound = "Root found!";
const char* const kRootNotFound = "Root NOT found!";
const char* const kUnknownError = "Unknown error!";
const char* const kInvalidFunction = "Invalid function pointer.";
const char* const kNBrentError =
    "Unknown error! Probably wrong function pointer. Check that the function pointer is of type "
    "double(*)(double)";
const char* const kMinimumFound = "Minimum or maximum found!";
const char* const kMinimumNotFound =
    "Minimum or maximum not found within the specified number of iterations.";
const char* const kMinimumError = "Unknown error. Probably wrong function pointer.";

// The numeric order matters: startsNewSearch takes every state below kLower as ended, so a new
// state for a running search must be 2 or more.
enum State { kNone = 0, kFound = 1, kLower = 2, kUpper = 3, kNotBracketed = -1,
             kNotConverged = -2, kError = -3 };

std::string notBracketed(double x1, double x2)
{
    std::ostringstream text;
    text << "Root isn't bracketed within [" << x1 << ", " << x2 << "]";
    return text.str();
}

}  // namespace

// The settings factor, eps and maxTries are kept, so values changed by the caller hold for later
// searches too.
void INTEG_rootFinder1DInt::reset()
{
    status = kNone;
    phase = 0;
    count = 0;
    a = b = c = 0.0;
    fa = fb = fc = 0.0;
    d = e = 0.0;
    flag = false;
    method.clear();
}

void INTEG_rootFinder1DInt::setStatus(int value)
{
    if (value >= -3 && value <= 3) status = value;
}

int INTEG_rootFinder1DInt::answer(int state, double at, const std::string& text, double& result,
                                  std::string& message)
{
    status = state;
    result = at;
    message = text;
    return status;
}

// States 0, 1 and the negative ones are below 2. An empty method does not by itself force a reset,
// because phase 0 then starts the search anyway.
bool INTEG_rootFinder1DInt::startsNewSearch(const char* own) const
{
    return status < kLower || (!method.empty() && method != own);
}

// --- ZBRENT ---------------------------------------------------------------------------------------

int INTEG_rootFinder1DInt::stepZBrent(const double& x1, const double& x2, double& result,
                                      std::string& message, const double& value,
                                      const double& tol, const int& maxIter)
{
    try {
        if (startsNewSearch(kZBrent)) reset();
        if (phase == 0) {
            method = kZBrent;
            // With eps = 3e-8, w is 3e-5, so ends that are both 0 become [-3e-5, 3e-5]. Without a
            // width the widening step, a multiple of b - a, would stay 0.
            if (x1 != x2) {
                a = x1;
                b = x2;
            } else {
                const double w = 1000.0 * eps;
                a = (1.0 - w) * x1 - w;
                b = (1.0 + w) * x2 + w;
            }
            phase = 1;
            return answer(kLower, a, kLowerBound, result, message);
        }
        // The value is f(a), asked for by the call before. The answer kUpper makes phase 2 store
        // the next value in fb.
        if (phase == 1) {
            fa = value;
            phase = 2;
            return answer(kUpper, b, kUpperBound, result, message);
        }
        if (phase == 2) {
            // The state answered last tells which end the value belongs to, so it must not be
            // changed between two calls.
            if (status == kLower) fa = value;
            if (status == kUpper) fb = value;
            if (count >= maxTries)
                return answer(kNotBracketed, b, notBracketed(x1, x2), result, message);
            // The test is strict: a product of 0 counts as no sign change and leads to another
            // widening.
            if (fa * fb < 0.0) {
                phase = 3;
                // Equal signs of fb and fc make the first iteration set c from a, which is why c
                // needs no value here. The count starts again because it now counts iterations,
                // and the flag rules out convergence in this call.
                fc = fb;
                count = 0;
                flag = true;
                return zbrentIteration(result, message, value, tol, maxIter, false);
            }
            // The end with the smaller |f| moves, as the root is more likely beyond it; on a tie b
            // moves. From [0, 1] the step is 1.6, giving [-1.6, 1] or [0, 2.6], so each widening
            // multiplies the width by 2.6.
            const double g = factor * (b - a);
            if (std::fabs(fb) > std::fabs(fa)) {
                a -= g;
                answer(kLower, a, kLowerBound, result, message);
            } else {
                b += g;
                answer(kUpper, b, kUpperBound, result, message);
            }
            ++count;
            // The last widening permitted replaces the request just made, so the new end is never
            // evaluated. The message names the caller's x1 and x2, not the widened ends.
            if (count >= maxTries)
                answer(kNotBracketed, b, notBracketed(x1, x2), result, message);
            return status;
        }
        return zbrentIteration(result, message, value, tol, maxIter, true);
    } catch (...) {
        return answer(kError, b, kUnknownError, result, message);
    }
}

int INTEG_rootFinder1DInt::zbrentIteration(double& result, std::string& message,
                                           const double& value, const double& tol,
                                           const int& maxIter, bool entered)
{
    // Here fb still holds the value of the iterate before. With fb = 2, a value of 0.1 is below
    // 0.2 and holds convergence back for one call; an exact zero after a nonzero value is held
    // back as well.
    if (entered) {
        // A value far below the last one is no proof of convergence yet.
        flag = std::fabs(value) < 0.1 * std::fabs(fb);
        if (status == kUpper) fb = value;
    }
    if (count >= maxIter)
        return answer(kNotConverged, b, kRootNotFound, result, message);
    // The root must stay between b and c. When their values have the same sign, a, the previous
    // iterate, has the opposite one and takes the place of c; the step history restarts with the
    // full width.
    if (fb * fc > 0.0) {
        c = a;
        fc = fa;
        e = d = b - a;
    }
    // Puts the smaller |f| in b. Afterwards a and c are both the old b, which selects the secant
    // formula below.
    if (std::fabs(fb) > std::fabs(fc)) {
        a = b;
        b = c;
        c = a;
        fa = fb;
        fb = fc;
        fc = fa;
    }
    // Since xm is half the bracket, half of tol is compared with it. For b = 1 and tol = 1e-6,
    // tol1 is 6e-8 + 5e-7 = 5.6e-7.
    const double tol1 = 2.0 * eps * std::fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if ((std::fabs(xm) <= tol1 || fb == 0.0) && !flag)
        return answer(kFound, b, kRootFound, result, message);
    // Interpolation is tried only while the step before last was not tiny and the last step
    // reduced |f|; otherwise the bracket is halved.
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
        const double s = fb / fa;
        double p = 0.0;
        double q = 0.0;
        // Two distinct points give a secant step. With a = c = 1, fa = -3, b = 3 and fb = 1: s =
        // -1/3, xm = -1, p = 2/3 and q = 4/3, which after the sign change below make d = -0.5 and
        // b = 2.5.
        if (a == c) {
            p = 2.0 * xm * s;
            q = 1.0 - s;
        } else {
            // Three distinct points give inverse quadratic interpolation, written as a correction
            // to b so that rounding affects only the small step.
            const double qa = fa / fc;
            const double r = fb / fc;
            p = s * (2.0 * xm * qa * (qa - r) - (b - a) * (r - 1.0));
            q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
        }
        // The sign moves into q, so that p can be compared with the bounds without dividing first.
        if (p > 0.0) q = -q;
        p = std::fabs(p);
        // The step p / q must stay within about three quarters of the way from b to c and below
        // half the step before last. A step away from c makes the first term negative and is
        // refused.
        const double bound = std::fmin(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q));
        if (2.0 * p < bound) {
            e = d;
            d = p / q;
        } else {
            d = xm;
            e = d;
        }
    } else {
        d = xm;
        e = d;
    }
    // Only fa is updated here; fb keeps the old value until the next call has compared the new one
    // with it.
    a = b;
    fa = fb;
    // Moves at least tol1 towards c, so the next abscissa does not practically repeat the last
    // one.
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    answer(kUpper, b, kUpperBound, result, message);
    ++count;
    // At the limit the result is the iterate just proposed, whose value has not been asked for.
    if (count >= maxIter) {
        status = kNotConverged;
        message = kRootNotFound;
    }
    return status;
}

// --- NBRENT ---------------------------------------------------------------------------------------

double INTEG_rootFinder1DInt::nbrentTrial(double tol)
{
    double s = 0.0;
    // Three different values are needed, or a denominator would be 0. The first trial has c = a
    // and therefore takes the secant.
    if (fa != fc && fb != fc) {
        s = a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc)) +
            c * fa * fb / ((fc - fa) * (fc - fb));
    } else {
        s = b - fb * (b - a) / (fb - fa);
    }
    const double delta = 2.0 * eps * std::fabs(b) + 0.5 * tol;
    // The trial point must lie between (3a + b)/4 and b, whichever side of b the end a is on
    // (after a swap a lies above b).
    const double quarter = (3.0 * a + b) / 4.0;
    // For a = 0 and b = 4 the trial must lie strictly between 1 and 4. Written as a negation, the
    // test also sends a NaN to bisection.
    const bool outside = !((quarter < s && s < b) || (b < s && s < quarter));
    // A step must be less than half of an earlier one: |b - c| after a bisection, |c - d| after an
    // interpolation. The flag starts true, so d is not read before it has been set.
    const bool bisect = outside ||
                        (flag && (std::fabs(s - b) >= std::fabs(b - c) / 2.0 ||
                                  std::fabs(b - c) < delta)) ||
                        (!flag && (std::fabs(s - b) >= std::fabs(c - d) / 2.0 ||
                                   std::fabs(c - d) < delta));
    if (bisect) {
        s = 0.5 * (a + b);
        flag = true;
    } else {
        flag = false;
    }
    return s;
}

void INTEG_rootFinder1DInt::keepBestAtB()
{
    if (std::fabs(fb) > std::fabs(fa)) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
}

// A trial value of 0 goes to a, and keepBestAtB then swaps it into b, where the callers' test fb
// == 0 finds it.
void INTEG_rootFinder1DInt::takeTrial(double s, double fs)
{
    if (fa * fs < 0.0) {
        b = s;
        fb = fs;
    } else {
        a = s;
        fa = fs;
    }
    keepBestAtB();
}

// Phases 0 and 1 ask for the two ends, phase 2 checks them, and phase 5 waits for the value at the
// trial point. Phase 4 marks the stretch between taking a value and proposing the next point.
int INTEG_rootFinder1DInt::stepNBrent(const double& x1, const double& x2, double& result,
                                      std::string& message, const double& value,
                                      const double& tol, const int& maxIter)
{
    try {
        if (startsNewSearch(kNBrent)) reset();
        if (phase == 0) {
            method = kNBrent;
            a = x1;
            phase = 1;
            return answer(kLower, a, kLowerBound, result, message);
        }
        if (phase == 1) {
            fa = value;
            b = x2;
            phase = 2;
            return answer(kUpper, b, kUpperBound, result, message);
        }
        if (phase == 2) {
            fb = value;
            // Unlike in ZBRENT, a product of 0 passes: keepBestAtB moves the end with value 0 to b
            // and the search ends in this same call.
            if (fa * fb > 0.0)
                return answer(kNotBracketed, b, notBracketed(x1, x2), result, message);
            keepBestAtB();
            c = a;
            fc = fa;
            flag = true;
            phase = 4;
        } else if (phase == 5) {
            // The trial abscissa has waited in e since the last call, so the value passed must be
            // f at that point.
            takeTrial(e, value);
            ++count;
            phase = 4;
        }
        status = kUpper;
        if (fb == 0.0 || std::fabs(b - a) <= tol)
            return answer(kFound, b, kRootFound, result, message);
        if (count >= maxIter)
            return answer(kNotConverged, b, kRootNotFound, result, message);
        e = nbrentTrial(tol);
        // The history moves on only after nbrentTrial has read the old c and d, and before the
        // next call changes b.
        d = c;
        c = b;
        fc = fb;
        phase = 5;
        // While the search runs, the result is the point to evaluate; the best point so far stays
        // in b and is answered at the end.
        result = e;
        message = kIterating;
        return status;
    } catch (...) {
        return answer(kError, b, kUnknownError, result, message);
    }
}

// Sets neither method nor phase. Each return leaves a state below 2, so a stepwise call made
// afterwards starts afresh.
int INTEG_rootFinder1DInt::solveNBrentPtr(double& x1, double& x2, double& result,
                                          std::string& message, INTEG_interfaceRootFinder1dFcn* f,
                                          const double& tol, const int& maxIter)
{
    reset();
    if (f == nullptr)
        return answer(kError, x2, kInvalidFunction, result, message);
    try {
        a = x1;
        b = x2;
        fa = f->evalFunction(a);
        fb = f->evalFunction(b);
        if (fa * fb > 0.0)
            return answer(kNotBracketed, x2, notBracketed(x1, x2), result, message);
        keepBestAtB();
        flag = true;
        c = a;
        fc = fa;
        d = 0.0;
        int iterations = 0;
        while (fb != 0.0 && std::fabs(b - a) > tol && iterations < maxIter) {
            const double s = nbrentTrial(tol);
            const double fs = f->evalFunction(s);
            // takeTrial may overwrite or swap b, so the old best point is saved first to become c.
            const double passStart = b;
            const double passStartValue = fb;
            takeTrial(s, fs);
            ++iterations;
            d = c;
            c = passStart;
            fc = passStartValue;
        }
        count = iterations;
        result = b;
        // Tested again because the loop may have stopped at the limit in the very pass that
        // converged; convergence then wins.
        if (fb == 0.0 || std::fabs(b - a) <= tol) {
            status = kFound;
            message = kRootFound;
        } else {
            status = kNotConverged;
            message = kRootNotFound;
        }
        return status;
    } catch (...) {
        return answer(kError, b, kNBrentError, result, message);
    }
}

// --- the minimum search ---------------------------------------------------------------------------

int INTEG_rootFinder1DInt::solveMinNBrentPtr(double& x1, double& x2, double& result,
                                             std::string& message,
                                             INTEG_interfaceRootFinder1dFcn* f, const double& tol,
                                             const int& maxIter)
{
    reset();
    // About 0.381966, the fraction of an interval at which the golden section places its next
    // point.
    const double golden = (3.0 - std::sqrt(5.0)) / 2.0;
    // About 1.5e-8. Near a minimum f changes with the square of the distance, so a finer relative
    // step would be lost in rounding.
    const double sqeps = std::sqrt(2.220446049250313e-16);
    // The search needs a <= b; ends given the other way round are taken in order.
    if (x1 > x2) std::swap(x1, x2);
    // The swap above changes the caller's x1 and x2; from here on only the local copies shrink.
    double lo = x1;
    double hi = x2;
    double x = lo + golden * (hi - lo);
    double v = x;
    double w = x;
    result = x;
    double step = 0.0;
    double previous = 0.0;
    // The result already holds the first interior point, so without a function object the caller
    // gets that abscissa with state -3.
    if (f == nullptr) {
        status = kError;
        message = kMinimumError;
        return status;
    }
    try {
        double fx = f->evalFunction(x);
        double fv = fx;
        double fw = fx;
        int iterations = 0;
        bool found = false;
        for (;;) {
            const double xm = 0.5 * (lo + hi);
            const double tol1 = sqeps * std::fabs(x) + tol;
            const double tol2 = 2.0 * tol1;
            // Equivalent to saying that the farther end of the bracket is at most tol2 away from
            // x.
            if (std::fabs(x - xm) <= tol2 - 0.5 * (hi - lo)) {
                found = true;
                break;
            }
            if (iterations >= maxIter) break;
            bool goldenStep = true;
            // Here previous is the step before last. It is 0 in the first pass, which therefore
            // takes a golden section step.
            if (std::fabs(previous) > tol1) {
                // The parabola through x, w and v has its extremum at x + p / q; the sign is moved
                // into p so that q is not negative.
                const double r1 = (x - w) * (fx - fv);
                double q = (x - v) * (fx - fw);
                double p = (x - v) * q - (x - w) * r1;
                q = 2.0 * (q - r1);
                if (q > 0.0)
                    p = -p;
                else
                    q = -q;
                const double before = previous;
                previous = step;
                // The step must be below half the step before last and land inside the bracket.
                // Coinciding points give q = 0, which fails the strict test before any division.
                if (std::fabs(p) < std::fabs(0.5 * q * before) && p > q * (lo - x) &&
                    p < q * (hi - x)) {
                    step = p / q;
                    const double u = x + step;
                    if (u - lo < tol2 || hi - u < tol2) step = x < xm ? tol1 : -tol1;
                    goldenStep = false;
                }
            }
            if (goldenStep) {
                // Steps into the larger part: on [0, 1] with x = 0.382, previous is 0.618, step is
                // 0.236 and the trial point is 0.618.
                previous = x < xm ? hi - x : lo - x;
                step = golden * previous;
            }
            const double u = std::fabs(step) >= tol1 ? x + step : (step > 0.0 ? x + tol1 : x - tol1);
            const double fu = f->evalFunction(u);
            // With an equal or better value, the old x becomes an end of the bracket and the
            // records shift: x to w, w to v.
            if (fu <= fx) {
                if (x > u)
                    hi = x;
                else
                    lo = x;
                v = w;
                fv = fw;
                w = x;
                fw = fx;
                x = u;
                fx = fu;
                result = x;
            } else {
                if (x > u)
                    lo = u;
                else
                    hi = u;
                // x is the best point, w the second best and v the one before. At the start they
                // coincide, so the equality tests let worse points fill the places.
                if (fu <= fw || w == x) {
                    v = w;
                    fv = fw;
                    w = u;
                    fw = fu;
                } else if (fu <= fv || v == x || v == w) {
                    v = u;
                    fv = fu;
                }
            }
            ++iterations;
        }
        a = lo;
        b = hi;
        count = iterations;
        status = found ? kFound : kNotConverged;
        message = found ? kMinimumFound : kMinimumNotFound;
        return status;
    } catch (...) {
        return answer(kError, x, kMinimumError, result, message);
    }
}
