/*
 * Solves dense linear systems, either through LAPACK or with an LU decomposition of its own.
 * solve() takes the method from the model and passes it to solveWithMethod(), which checks the
 * sizes before any array is touched. factorLU() overwrites the matrix with its factors and fills
 * the pivot vector; substituteLU() needs both unchanged, and can then be called for any number of
 * right-hand sides.
 */
#include "solver/INTEG_linearSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/TKI_lapack.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// DGESV's argument checks; 0 when the arguments are legal.
int dgesvArgumentError(int n, int nrhs, int lda, int ldb)
{
    if (n < 0) return -1;
    if (nrhs < 0) return -2;
    // The result is minus the argument's place in DGESV's list, and the first illegal one decides:
    // n = 3 with lda = 2 gives -4. Even n = 0 needs a leading dimension of 1.
    if (lda < std::max(1, n)) return -4;
    if (ldb < std::max(1, n)) return -7;
    return 0;
}

}  // namespace

INTEG_linearSystem::~INTEG_linearSystem() = default;

int INTEG_linearSystem::factorLU(double* a, int lda, int n, int* ipiv)
{
    for (int k = 0; k < n; ++k) {
        double* column = a + static_cast<long>(k) * lda;
        int pivotRow = k;
        double largest = std::fabs(column[k]);
        for (int i = k + 1; i < n; ++i) {
            const double candidate = std::fabs(column[i]);
            if (candidate > largest) {
                largest = candidate;
                pivotRow = i;
            }
        }
        ipiv[k] = pivotRow + 1;
        // Only an exact zero stops the factorization; a tiny pivot is accepted. The pivot entry is
        // already stored by then.
        if (column[pivotRow] == 0.0) return k + 1;
        if (pivotRow != k) {
            // The swap covers the finished columns on the left too, so the multipliers move with
            // their rows and substituteLU() can apply all interchanges to b before it eliminates.
            for (int j = 0; j < n; ++j) {
                double* other = a + static_cast<long>(j) * lda;
                std::swap(other[k], other[pivotRow]);
            }
        }
        const double inverse = 1.0 / column[k];
        for (int i = k + 1; i < n; ++i) column[i] *= inverse;
        const double* const __restrict multipliers = column;
        for (int j = k + 1; j < n; ++j) {
            double* const __restrict target = a + static_cast<long>(j) * lda;
            const double factor = target[k];
            if (factor == 0.0) continue;
            for (int i = k + 1; i < n; ++i) target[i] -= factor * multipliers[i];
        }
    }
    return 0;
}

void INTEG_linearSystem::substituteLU(const double* a, int lda, int n, const int* ipiv, double* b)
{
    if (n <= 0) return;
    // For A with rows (2, 1) and (4, 4) and b = (4, 12), the rows were swapped, so b becomes (12,
    // 4). The multiplier 0.5 makes it (12, -2), and going backwards with U = (4, 4; 0, -1) gives
    // 2, then (12 - 8) / 4 = 1.
    for (int k = 0; k < n; ++k) {
        if (ipiv[k] != k + 1) std::swap(b[k], b[ipiv[k] - 1]);
    }
    for (int k = 0; k + 1 < n; ++k) {
        const double* column = a + static_cast<long>(k) * lda;
        const double value = b[k];
        for (int i = k + 1; i < n; ++i) b[i] -= column[i] * value;
    }
    for (int k = n - 1; k > 0; --k) {
        const double* column = a + static_cast<long>(k) * lda;
        b[k] /= column[k];
        const double value = b[k];
        for (int i = 0; i < k; ++i) b[i] -= column[i] * value;
    }
    b[0] /= a[0];
}

void INTEG_linearSystem::solveWithMethod(int method, int* n, int* nrhs, double* a, int* lda,
                                         int* ipiv, double* b, int* ldb, int* info)
{
    if (method != LS_INT1 && method != LS_INT2) return;
    *info = dgesvArgumentError(*n, *nrhs, *lda, *ldb);
    if (*info != 0) return;
    if (method == LS_INT1) {
        dgesv_(n, nrhs, a, lda, ipiv, b, ldb, info);
        return;
    }
    *info = factorLU(a, *lda, *n, ipiv);
    if (*info != 0) return;
    for (int column = 0; column < *nrhs; ++column)
        substituteLU(a, *lda, *n, ipiv, b + static_cast<long>(column) * *ldb);
}

bool INTEG_linearSystem::solve(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b,
                               int* ldb, int* info)
{
    const int method = m_model->getSolver()->owner->LMETHOD;
    solveWithMethod(method, n, nrhs, a, lda, ipiv, b, ldb, info);
    // The return value says nothing about success; callers must look at info.
    return false;
}
