// The step of the hybrid Powell solver and what it is measured with: the machine constants, the
// safe Euclidean norm, the dogleg step and the forward-difference Jacobian.
#include <algorithm>
#include <cmath>

#include "daenum/DAE_array.h"
#include "nonlinear/HYBRD.h"

using daenum::Mat1;
using daenum::Vec1;

namespace {
const int kPrecision = 1;
}

double DPMPAR(const int* I)
{
    switch (*I) {
    case 1: return 2.22044604926e-16;
    case 2: return 2.22507385852e-308;
    case 3: return 1.79769313485e+308;
    default: return 0.0;
    }
}

double ENORM(const int* N, const double* X)
{
    const int n = *N;
    if (n < 1) {
        return 0.0;
    }
    // Components up to rdwarf are small, from rgiant/n on large: their squares would underflow
    // or overflow, so each of those two sums is kept relative to its largest element.
    const double rdwarf = 3.834e-20, rgiant = 1.304e19;
    Vec1<const double> x(X);
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, x1max = 0.0, x3max = 0.0;
    const double agiant = rgiant / static_cast<double>(n);
    for (int i = 1; i <= n; ++i) {
        const double xabs = std::fabs(x(i));
        if (xabs > rdwarf && xabs < agiant) {
            s2 += xabs * xabs;
        } else if (xabs > rdwarf) {
            if (xabs > x1max) {
                const double ratio = x1max / xabs;
                s1 = 1.0 + s1 * ratio * ratio;
                x1max = xabs;
            } else {
                const double ratio = xabs / x1max;
                s1 += ratio * ratio;
            }
        } else if (xabs > x3max) {
            const double ratio = x3max / xabs;
            s3 = 1.0 + s3 * ratio * ratio;
            x3max = xabs;
        } else if (xabs != 0.0) {
            const double ratio = xabs / x3max;
            s3 += ratio * ratio;
        }
    }
    if (s1 != 0.0) {
        return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
    }
    if (s2 != 0.0) {
        if (s2 >= x3max) {
            return std::sqrt(s2 * (1.0 + (x3max / s2) * (x3max * s3)));
        }
        return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
    }
    return x3max * std::sqrt(s3);
}

void DOGLEG(const int* N, const double* R, const int* /*LR*/, const double* DIAG, const double* QTB,
            const double* DELTA, double* X, double* WA1, double* WA2)
{
    const int n = *N;
    const double delta = *DELTA;
    Vec1<const double> r(R), diag(DIAG), qtb(QTB);
    Vec1<double> x(X), wa1(WA1), wa2(WA2);
    const double epsmch = DPMPAR(&kPrecision);

    // The Gauss-Newton direction by back substitution; a zero diagonal element is replaced by a
    // tiny multiple of the largest element of its column.
    int jj = static_cast<int>(static_cast<long long>(n) * (n + 1) / 2) + 1;
    for (int k = 1; k <= n; ++k) {
        const int j = n - k + 1;
        jj -= k;
        int l = jj + 1;
        double sum = 0.0;
        for (int i = j + 1; i <= n; ++i) {
            sum += r(l) * x(i);
            ++l;
        }
        double temp = r(jj);
        if (temp == 0.0) {
            l = j;
            for (int i = 1; i <= j; ++i) {
                temp = std::max(temp, std::fabs(r(l)));
                l += n - i;
            }
            temp = epsmch * temp;
            if (temp == 0.0) {
                temp = epsmch;
            }
        }
        x(j) = (qtb(j) - sum) / temp;
    }

    // Taken as it is when it lies inside the region.
    for (int j = 1; j <= n; ++j) {
        wa1(j) = 0.0;
        wa2(j) = diag(j) * x(j);
    }
    const double qnorm = ENORM(N, wa2.at(1));
    if (qnorm <= delta) {
        return;
    }

    // The scaled gradient direction.
    int l = 1;
    for (int j = 1; j <= n; ++j) {
        const double temp = qtb(j);
        for (int i = j; i <= n; ++i) {
            wa1(i) += r(l) * temp;
            ++l;
        }
        wa1(j) /= diag(j);
    }

    const double gnorm = ENORM(N, wa1.at(1));
    double sgnorm = 0.0;
    double alpha = delta / qnorm;
    if (gnorm != 0.0) {
        // The point along the scaled gradient at which the quadratic is least.
        for (int j = 1; j <= n; ++j) {
            wa1(j) = (wa1(j) / gnorm) / diag(j);
        }
        l = 1;
        for (int j = 1; j <= n; ++j) {
            double sum = 0.0;
            for (int i = j; i <= n; ++i) {
                sum += r(l) * wa1(i);
                ++l;
            }
            wa2(j) = sum;
        }
        const double temp = ENORM(N, wa2.at(1));
        sgnorm = (gnorm / temp) / temp;

        // Inside the region the gradient step alone is too short: go along the dogleg to the
        // boundary.
        alpha = 0.0;
        if (sgnorm < delta) {
            const double bnorm = ENORM(N, QTB);
            const double dq = delta / qnorm, sd = sgnorm / delta;
            double t = (bnorm / gnorm) * (bnorm / qnorm) * sd;
            t = t - dq * (sd * sd) + std::sqrt((t - dq) * (t - dq) + (1.0 - dq * dq) * (1.0 - sd * sd));
            alpha = (dq * (1.0 - sd * sd)) / t;
        }
    }

    // The convex combination of the Gauss-Newton and the scaled gradient directions.
    const double temp = (1.0 - alpha) * std::min(sgnorm, delta);
    for (int j = 1; j <= n; ++j) {
        x(j) = temp * wa1(j) + alpha * x(j);
    }
}

void FDJAC1(HYBRD_residues fcn, const int* N, double* X, const double* FVEC, double* FJAC,
            const int* LDFJAC, int* IFLAG, const int* ML, const int* MU, const double* EPSFCN,
            double* WA1, double* WA2)
{
    const int n = *N;
    const int ml = *ML, mu = *MU;
    Vec1<double> x(X), wa1(WA1), wa2(WA2);
    Vec1<const double> fvec(FVEC);
    Mat1<double> fjac(FJAC, *LDFJAC);
    const double epsmch = DPMPAR(&kPrecision);
    const double eps = std::sqrt(std::max(*EPSFCN, epsmch));

    if (static_cast<long long>(ml) + mu + 1 >= n) {
        // Dense: one evaluation per column. The step never falls below eps, so components near
        // zero are not perturbed by a step that is lost in their rounding.
        for (int j = 1; j <= n; ++j) {
            const double temp = x(j);
            const double h = std::max(eps, eps * std::fabs(temp));
            x(j) = temp + h;
            hybrdEvaluate(fcn, n, X, WA1, *IFLAG);
            if (*IFLAG < 0) {
                return;
            }
            x(j) = temp;
            for (int i = 1; i <= n; ++i) {
                fjac(i, j) = (wa1(i) - fvec(i)) / h;
            }
        }
        return;
    }

    // Banded: columns msum apart share no row, so one evaluation serves all of them.
    const int msum = ml + mu + 1;
    const auto stepOf = [eps](double value) {
        const double h = eps * std::fabs(value);
        return h == 0.0 ? eps : h;
    };
    for (int k = 1; k <= msum; ++k) {
        for (int j = k; j <= n; j += msum) {
            wa2(j) = x(j);
            x(j) = wa2(j) + stepOf(wa2(j));
        }
        hybrdEvaluate(fcn, n, X, WA1, *IFLAG);
        if (*IFLAG < 0) {
            return;
        }
        for (int j = k; j <= n; j += msum) {
            x(j) = wa2(j);
            const double h = stepOf(wa2(j));
            for (int i = 1; i <= n; ++i) {
                fjac(i, j) = 0.0;
                if (i >= j - mu && i <= j + ml) {
                    fjac(i, j) = (wa1(i) - fvec(i)) / h;
                }
            }
        }
    }
}
