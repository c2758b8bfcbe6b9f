#pragma once
// The singular value decomposition A = U·diag(w)·Vᵀ of a square matrix, by Golub and Reinsch
// (Householder bidiagonalisation, accumulation of both transformations, implicit-shift QR on
// the bidiagonal form), and the inverse condition number w(n)/w(1) that the matrix built-in
// matRCN reports.
//
// Rules a caller must know:
// - decompose(n, a) reads the n·n values of a row by row (element (i, j) at a[i·n + j]); it
//   first releases what the object held, and after a failure (n < 1, or a singular value that
//   does not converge in 30 QR iterations) the object holds no decomposition.
// - After a success the singular values are in decreasing order, the columns of U and V moved
//   with them, and each pair of columns has at most half of its entries negative.
// - Non-convergence prints "ERROR: no convergence in 30 svdcmp iterations" with the module's
//   source name and line on standard output; nothing is thrown to the caller.
#include <memory>
#include <vector>

#include "core/ZELINT_export.h"

// A counted array of doubles.
struct ZELINT_API SvdVector {
    explicit SvdVector(int length = 0);
    double& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    double operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    int size() const { return length; }

    int length;
    std::vector<double> values;
};

// A rows × columns matrix in one contiguous block, row after row.
struct ZELINT_API SvdMatrix {
    SvdMatrix(int rows = 0, int columns = 0);
    double* operator[](int i) { return block.data() + static_cast<std::size_t>(i) * columns; }
    const double* operator[](int i) const
    {
        return block.data() + static_cast<std::size_t>(i) * columns;
    }

    int rows;
    int columns;
    std::vector<double> block;
};

// One decomposition: u (m × n) holds the input and is overwritten by U.
struct ZELINT_API SvdDecomposition {
    SvdDecomposition(const SvdMatrix& a);

    // The factorisation; throws std::runtime_error when a value does not converge.
    void decompose();
    // Sorts the values in decreasing order (with their columns) and fixes the signs.
    void reorder();
    // √(a² + b²) without destructive overflow or underflow.
    static double pythag(double a, double b);

    int m;
    int n;
    SvdMatrix u;
    SvdMatrix v;
    SvdVector w;
    double eps;
    // Below this a singular value counts as zero: 0.5·√(m + n + 1)·w(1)·eps.
    double tsh = 0.0;
};

class ZELINT_API INTEG_svd {
public:
    INTEG_svd() = default;
    INTEG_svd(const INTEG_svd&) = delete;
    INTEG_svd& operator=(const INTEG_svd&) = delete;
    // Releases the matrix copy and the decomposition.
    virtual ~INTEG_svd();

    // True on success; see the header's opening.
    bool decompose(int n, const double* a);
    // out = w(n)/w(1), or 0 when either is not positive; false (out untouched) without a
    // decomposition.
    bool inverseCondition(double& out) const;
    // The current decomposition; null before a successful decompose.
    const SvdDecomposition* decomposition() const { return m_decomposition.get(); }

private:
    void release();

    std::vector<double> m_matrix;
    std::unique_ptr<SvdDecomposition> m_decomposition;
};

// Copies n·n doubles; true.
ZELINT_API bool svdCopyMatrix(int n, const double* from, double* to);
