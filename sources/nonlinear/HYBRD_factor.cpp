// The QR factorisation of the hybrid Powell solver and its rank-one update: Householder QR with
// optional column pivoting, the explicit Q, the Givens update of the triangular factor and the
// product of a matrix with the update's rotations.
#include "nonlinear/HYBRD.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "daenum/DAE_array.h"
#include "nonlinear/HYBRD_rotations.h"
#include "tables/ENG_conventions.h"

using daenum::Mat1;
using daenum::Vec1;

namespace {

const int kPrecision = 1;
const int kLargest = 3;

}  // namespace

void QRFAC(const int* M, const int* N, double* A, const int* LDA, const int* PIVOT, int* IPVT,
           const int* /*LIPVT*/, double* RDIAG, double* ACNORM, double* WA)
{
    const int m = *M, n = *N;
    const bool pivot = eng::isTrue(*PIVOT);
    Mat1<double> a(A, *LDA);
    Vec1<int> ipvt(IPVT);
    Vec1<double> rdiag(RDIAG), acnorm(ACNORM), wa(WA);
    const double epsmch = DPMPAR(&kPrecision);

    for (int j = 1; j <= n; ++j) {
        acnorm(j) = ENORM(M, a.at(1, j));
        rdiag(j) = acnorm(j);
        wa(j) = rdiag(j);
        if (pivot) {
            ipvt(j) = j;
        }
    }

    const int minmn = std::min(m, n);
    for (int j = 1; j <= minmn; ++j) {
        if (pivot) {
            // Bring the column of largest remaining norm into the pivot position.
            int kmax = j;
            for (int k = j; k <= n; ++k) {
                if (rdiag(k) > rdiag(kmax)) {
                    kmax = k;
                }
            }
            if (kmax != j) {
                for (int i = 1; i <= m; ++i) {
                    std::swap(a(i, j), a(i, kmax));
                }
                rdiag(kmax) = rdiag(j);
                wa(kmax) = wa(j);
                std::swap(ipvt(j), ipvt(kmax));
            }
        }

        // The Householder transformation that reduces column j to a multiple of the j-th unit
        // vector.
        const int below = m - j + 1;
        double ajnorm = ENORM(&below, a.at(j, j));
        if (ajnorm != 0.0) {
            if (a(j, j) < 0.0) {
                ajnorm = -ajnorm;
            }
            for (int i = j; i <= m; ++i) {
                a(i, j) /= ajnorm;
            }
            a(j, j) += 1.0;

            // Apply it to the remaining columns and update their norms.
            for (int k = j + 1; k <= n; ++k) {
                double sum = 0.0;
                for (int i = j; i <= m; ++i) {
                    sum += a(i, j) * a(i, k);
                }
                double temp = sum / a(j, j);
                for (int i = j; i <= m; ++i) {
                    a(i, k) -= temp * a(i, j);
                }
                if (!pivot || rdiag(k) == 0.0) {
                    continue;
                }
                temp = a(j, k) / rdiag(k);
                rdiag(k) *= std::sqrt(std::max(0.0, 1.0 - temp * temp));
                const double ratio = rdiag(k) / wa(k);
                if (0.05 * ratio * ratio <= epsmch) {
                    // The downdated norm has lost its accuracy: compute it again.
                    const int rest = m - j;
                    rdiag(k) = ENORM(&rest, a.at(j + 1, k));
                    wa(k) = rdiag(k);
                }
            }
        }
        rdiag(j) = -ajnorm;
    }
}

void QFORM(const int* M, const int* N, double* Q, const int* LDQ, double* WA)
{
    const int m = *M, n = *N;
    Mat1<double> q(Q, *LDQ);

    // Zero the strict upper triangle of the first min(m, n) columns, and start the others as
    // the identity's.
    const int minmn = std::min(m, n);
    for (int j = 2; j <= minmn; ++j) {
        for (int i = 1; i <= j - 1; ++i) {
            q(i, j) = 0.0;
        }
    }
    for (int j = n + 1; j <= m; ++j) {
        for (int i = 1; i <= m; ++i) {
            q(i, j) = 0.0;
        }
        q(j, j) = 1.0;
    }

    // Accumulate Q from its factored form, last transformation first (column j of q starts at
    // Q + (j - 1) * ldq; the loops run over positions from 0).
    const std::ptrdiff_t ldq = *LDQ;
    double* work = WA;
    for (int l = 1; l <= minmn; ++l) {
        const int k = minmn - l;
        double* qk = Q + k * ldq;
        for (int i = k; i < m; ++i) {
            work[i] = qk[i];
            qk[i] = 0.0;
        }
        qk[k] = 1.0;
        if (work[k] == 0.0) {
            continue;
        }
        for (int j = k; j < m; ++j) {
            double* qj = Q + j * ldq;
            double sum = 0.0;
            for (int i = k; i < m; ++i) {
                sum += qj[i] * work[i];
            }
            const double temp = sum / work[k];
            for (int i = k; i < m; ++i) {
                qj[i] -= temp * work[i];
            }
        }
    }
}

void R1UPDT(const int* M, const int* N, double* S, const int* /*LS*/, const double* U, double* V,
            double* W, int* SING)
{
    const int m = *M, n = *N;
    Vec1<double> s(S), v(V), w(W);
    Vec1<const double> u(U);
    const double giant = DPMPAR(&kLargest);

    // jj: position of the last diagonal element of s.
    int jj = static_cast<int>(static_cast<long long>(n) * (2LL * m - n + 1) / 2) - (m - n);

    // Move the nontrivial part of the last column of s into w.
    int l = jj;
    for (int i = n; i <= m; ++i) {
        w(i) = s(l);
        ++l;
    }

    // Rotate v into a multiple of the n-th unit vector, which puts a spike into w.
    for (int j = n - 1; j >= 1; --j) {
        jj -= m - j + 1;
        w(j) = 0.0;
        if (v(j) == 0.0) {
            continue;
        }
        const hybrd::Rotation g = hybrd::eliminating(v(n), v(j), giant);
        v(n) = g.sin * v(j) + g.cos * v(n);
        v(j) = g.tau;
        hybrd::rotate<false>(s.at(jj), w.at(j), static_cast<std::size_t>(m - j + 1), g.cos, g.sin);
    }

    // Add the spike of the rank-one update to w.
    for (int i = 1; i <= m; ++i) {
        w(i) += v(n) * u(i);
    }

    // Eliminate the spike.
    bool sing = false;
    for (int j = 1; j <= n - 1; ++j) {
        if (w(j) != 0.0) {
            const hybrd::Rotation g = hybrd::eliminating(s(jj), w(j), giant);
            hybrd::rotate<true>(s.at(jj), w.at(j), static_cast<std::size_t>(m - j + 1), g.cos, g.sin);
            w(j) = g.tau;
        }
        if (s(jj) == 0.0) {
            sing = true;
        }
        jj += m - j + 1;
    }

    // Move w back into the last column of s.
    l = jj;
    for (int i = n; i <= m; ++i) {
        s(l) = w(i);
        ++l;
    }
    if (s(jj) == 0.0) {
        sing = true;
    }
    *SING = sing ? eng::kTrue : eng::kFalse;
}

void R1MPYQ(const int* M, const int* N, double* A, const int* LDA, const double* V, const double* W)
{
    const int m = *M, n = *N;
    Mat1<double> a(A, *LDA);
    Vec1<const double> v(V), w(W);
    double cos = 1.0, sin = 0.0;

    // The rotations of v, last one first.
    for (int j = n - 1; j >= 1; --j) {
        hybrd::decode(v(j), cos, sin);
        hybrd::rotate<false>(a.at(1, j), a.at(1, n), static_cast<std::size_t>(m), cos, sin);
    }
    // Then those of w, first one first.
    for (int j = 1; j <= n - 1; ++j) {
        hybrd::decode(w(j), cos, sin);
        hybrd::rotate<true>(a.at(1, j), a.at(1, n), static_cast<std::size_t>(m), cos, sin);
    }
}
