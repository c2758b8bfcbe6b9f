// The dense matrix functions of model code (LU factors, determinant, reciprocal condition
// number) and the complementarity functions with which model code writes inequalities as
// equations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/TKI_lapack.h"
#include "kernel/INTEG_functions.h"
#include "nonlinear/INTEG_svd.h"

namespace {

const int kFatalMessage = 244;
// Lies well away from the small negative codes that name a bad argument, so the two cannot be
// confused.
const int kFailure = -99;

// Inequality kinds and roles in a group.
const int kLowerLimited = 1;  // u >= w
const int kUpperLimited = 2;  // u <= w
// Roles and kinds overlap in value: 2 is an upper limit in both, but 3 exists only as a role. They
// are read from separate arrays and must not be exchanged.
const int kUpperRole = 2;
const int kLowerRole = 3;
const int kDominatingGroup = 1;
const int kSaturatedGroup = 2;

// A value below 1 does not scale a distance.
double scaleOf(double v)
{
    // Limits of 1 and more turn the distance into a relative one, smaller ones leave it absolute.
    // A negative limit such as -50 also gives 1, so a distance never changes sign through its
    // scale.
    return v >= 1.0 ? v : 1.0;
}

// The row-major m × n matrix with row stride lda as a column-major copy of leading dimension m.
std::vector<double> columnMajor(int m, int n, const double* a, int lda)
{
    // Both factors are widened before the multiplication, so the element count cannot overflow
    // int.
    std::vector<double> copy(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
    // Element (i, j) moves from i * lda + j to j * m + i. With m = 2 and lda = 3, element (1, 0)
    // goes from index 3 to index 1.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            copy[static_cast<std::size_t>(j) * m + i] = a[static_cast<std::size_t>(i) * lda + j];
    return copy;
}

}  // namespace

// Factors a in place by way of a column-major copy. A negative result from the checks is the
// position of the bad argument, 0 is success, and a positive one comes from dgetrf_ and names the
// first exactly zero diagonal element of U.
int INTEG_functions::matLU(int m, int n, double* a, int lda, int* ipiv)
{
    if (m < 1) return -1;
    if (n <= 0) return -2;
    if (a == nullptr) return -3;
    if (lda <= 0 || lda < n) return -4;
    if (ipiv == nullptr) return -5;
    try {
        std::vector<double> work = columnMajor(m, n, a, lda);
        // LAPACK yields one pivot for each factored column, so ipiv needs room for min(m, n)
        // entries.
        std::vector<int> pivots(static_cast<std::size_t>(std::min(m, n)));
        int rows = m;
        int columns = n;
        int leading = m;
        int info = 0;
        dgetrf_(&rows, &columns, work.data(), &leading, pivots.data(), &info);
        // The factors are copied back for a positive info too, since the factorization is then
        // complete. Only the first n entries of each row are written; with lda > n the padding
        // stays as it was.
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                a[static_cast<std::size_t>(i) * lda + j] = work[static_cast<std::size_t>(j) * m + i];
        // The pivots stay 1-based, as LAPACK gives them.
        std::copy(pivots.begin(), pivots.end(), ipiv);
        return info;
    } catch (...) {
        return kFailure;
    }
}

// The determinant is the product of the diagonal of U, with one change of sign for each row
// interchange. The input matrix is not altered, and *det is written only on success.
int INTEG_functions::matDet(int n, double* a, double* det)
{
    if (n == 0) return -1;
    if (a == nullptr) return -2;
    if (det == nullptr) return -3;
    // LAPACK would stop the process on a negative order.
    if (n < 0) return kFailure;
    try {
        std::vector<double> work = columnMajor(n, n, a, n);
        std::vector<int> pivots(static_cast<std::size_t>(n));
        int order = n;
        int leading = n;
        int info = 0;
        dgetrf_(&order, &order, work.data(), &leading, pivots.data(), &info);
        // A positive info means a singular matrix and is no error here: the zero on the diagonal
        // of U makes the product 0.
        if (info < 0) return info;
        double product = 1.0;
        for (int i = 0; i < n; ++i) {
            product *= work[static_cast<std::size_t>(i) * n + i];
            // A pivot that differs from its own 1-based row marks an interchange. For the rows (0,
            // 1) and (1, 0) the pivots are 2 and 2 and the diagonal is 1, 1, so the sign flips
            // once and the result is -1.
            if (pivots[static_cast<std::size_t>(i)] != i + 1) product = -product;
        }
        *det = product;
        return 0;
    } catch (...) {
        return kFailure;
    }
}

// Every failure gives -1, and *rcn is written only when both the decomposition and the condition
// number succeed.
int INTEG_functions::matRCN(int n, double* a, double* rcn)
{
    if (rcn == nullptr) return -1;
    INTEG_svd svd;
    if (!svd.decompose(n, a)) return -1;
    double value = 0.0;
    if (!svd.inverseCondition(value)) return -1;
    *rcn = value;
    return 0;
}

// Gives a residual that is zero when a and b are both nonnegative and at least one of them is
// zero, exactly so for kind 2 and for kind 1 with eps = 0 and p > 1. Kind 1 smooths the kink at
// the origin through eps.
double INTEG_functions::NCP_fun(double a, double b, double eps, double lambda, double p, int kind)
{
    if (kind == 1) {
        const double ep = std::pow(eps, p);
        const double inverse = 1.0 / p;
        // With eps = 0 and p = 2, a = 3 and b = 0 give 3 - 3 = 0, while a = 3 and b = 4 give 7 - 5
        // = 2.
        const double phi =
            a + b - std::pow(ep + std::pow(std::fabs(a), p) + std::pow(std::fabs(b), p), inverse);
        if (lambda == 0.0) return phi;
        // The smoothed positive parts (eps^p + |v|^p)^(1/p) + v: never negative, so their
        // product stays finite for every sign of a and b.
        const double positiveA = std::pow(ep + std::pow(std::fabs(a), p), inverse) + a;
        const double positiveB = std::pow(ep + std::pow(std::fabs(b), p), inverse) + b;
        // With eps = 0 each positive part is twice max(v, 0), and 0.25 cancels the two factors of
        // 2. The term then adds lambda * a * b when both are positive and nothing otherwise.
        return phi + 0.25 * lambda * positiveA * positiveB;
    }
    // Equals min(a, b): a = 5 and b = 2 give 5 - 3 = 2. This kind ignores eps, lambda and p.
    if (kind == 2) return a - std::max(0.0, a - b);
    eRunErrReport(kFatalMessage, "Unknown NCP function definition.");
    return 0.0;
}

double INTEG_functions::MCP_fun(double a, double b, double c, double eps, double lambda, double p,
                                int kind)
{
    // The inner call with its negations acts as a maximum. For kind 2 the whole is min(a, max(b,
    // c)): a = 5, b = -1 and c = 2 give 2.
    return NCP_fun(a, -NCP_fun(-b, -c, eps, lambda, p, kind), eps, lambda, p, kind);
}

// Folds the scaled distances to the limits with NCP_fun in array order. A distance is positive
// while its inequality holds, so for kind 2 the result is the smallest one: 3, 0.5 and 2 give 0.5.
// An empty group gives 0.0.
double INTEG_functions::evalIneqsDomGroup(int n, const double* u, const double* w,
                                          const int* kinds, double eps, double lambda, double p,
                                          int ncpKind)
{
    try {
        double r = 0.0;
        bool first = true;
        for (int k = 0; k < n; ++k) {
            double distance = 0.0;
            if (kinds[k] == kUpperLimited) {
                distance = (w[k] - u[k]) / scaleOf(w[k]);
            } else if (kinds[k] == kLowerLimited) {
                distance = (u[k] - w[k]) / scaleOf(w[k]);
            } else {
                eRunErrReport(kFatalMessage, "Dominating group does not accept EQUAL.");
                // The entry is left out of the fold, and first stays as it is, so the next
                // accepted entry can still start it.
                continue;
            }
            // The first distance starts the fold by itself; combining it with the initial 0.0
            // would put a false limit of zero into the group.
            r = first ? distance : NCP_fun(r, distance, eps, lambda, p, ncpKind);
            first = false;
        }
        return r;
    } catch (...) {
        eRunErrReport(kFatalMessage, "Problem evaluating dominating group.");
        return 0.0;
    }
}

// Entry 0 is the target, and neither its kind nor its role is read. The other entries are sorted
// by role into an upper and a lower group, each reduced to one distance by evalIneqsDomGroup.
double INTEG_functions::evalIneqsSatGroup(int n, const double* u, const double* w,
                                          const int* kinds, const int* roles, double eps,
                                          double lambda, double p, int ncpKind)
{
    try {
        if (n < 1) return 0.0;
        // The target is scaled by its own value.
        const double target = (u[0] - w[0]) / scaleOf(u[0]);
        std::vector<double> upperU, upperW, lowerU, lowerW;
        std::vector<int> upperKinds, lowerKinds;
        for (int k = 1; k < n; ++k) {
            if (roles[k] == kUpperRole) {
                upperU.push_back(u[k]);
                upperW.push_back(w[k]);
                upperKinds.push_back(kinds[k]);
            } else if (roles[k] == kLowerRole) {
                lowerU.push_back(u[k]);
                lowerW.push_back(w[k]);
                lowerKinds.push_back(kinds[k]);
            } else {
                eRunErrReport(kFatalMessage,
                              "Inequalities in a Saturated group have to be Upper or Lower.");
            }
        }
        const auto dominating = [&](const std::vector<double>& gu, const std::vector<double>& gw,
                                    const std::vector<int>& gk) {
            // The 1.0 of an empty side never enters the result, because the returns below use that
            // side only when it has entries.
            if (gu.empty()) return 1.0;
            return evalIneqsDomGroup(static_cast<int>(gu.size()), gu.data(), gw.data(), gk.data(),
                                     eps, lambda, p, ncpKind);
        };
        const bool noUpper = upperU.empty();
        const bool noLower = lowerU.empty();
        if (noUpper && noLower) return 0.0;
        const double upper = dominating(upperU, upperW, upperKinds);
        const double lower = dominating(lowerU, lowerW, lowerKinds);
        // Zero when the target is met with the lower limits respected, or when a lower limit is
        // reached and holds u[0] above its target.
        if (noUpper) return NCP_fun(target, lower, eps, lambda, p, ncpKind);
        // The target is negated because an upper limit holds u[0] below it, where target is
        // negative.
        if (noLower) return NCP_fun(upper, -target, eps, lambda, p, ncpKind);
        return NCP_fun(upper, NCP_fun(target, lower, eps, lambda, p, ncpKind), eps, lambda, p,
                       ncpKind);
    } catch (...) {
        eRunErrReport(kFatalMessage, "Problem evaluating saturated group.");
        return 0.0;
    }
}

double INTEG_functions::evalIneqsGroup(int n, const double* u, const double* w, const int* kinds,
                                       const int* roles, int groupType, double eps, double lambda,
                                       double p, int ncpKind)
{
    try {
        // Only the saturated group reads roles; for a dominating group the array is not touched.
        if (groupType == kDominatingGroup)
            return evalIneqsDomGroup(n, u, w, kinds, eps, lambda, p, ncpKind);
        if (groupType == kSaturatedGroup)
            return evalIneqsSatGroup(n, u, w, kinds, roles, eps, lambda, p, ncpKind);
        eRunErrReport(kFatalMessage, "Group has to be either Dominating or Saturated.");
        return 0.0;
    } catch (...) {
        eRunErrReport(kFatalMessage, "Problem evaluating inequalities group.");
        return 0.0;
    }
}
