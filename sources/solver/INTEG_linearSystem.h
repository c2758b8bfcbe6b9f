#pragma once
// Dense linear systems A X = B. Matrices are column-major with a leading dimension: element
// (i, j), both from 0, of a matrix of order n is a[i + j * lda], and rows n .. lda - 1 are
// padding that is never read or written. Pivot vectors hold n 1-based row numbers in the LAPACK
// convention (row k was interchanged with row ipiv[k]).
//
// factorLU and substituteLU work in place on the caller's arrays without allocating; the
// integrators call them in every Newton iteration. solve and solveWithMethod take the argument
// list of LAPACK's DGESV and solve by the linear-solver setting LMETHOD; solve reads it from the
// model at every call, so the model must not be null there.
class INTEG_simula;

// The values of LMETHOD.
enum t_lsMethods : int {
    LS_INT1 = 1,     // LAPACK DGESV
    LS_INT2 = 2,     // the runtime's own LU decomposition
    LS_EXT_PRL = 3   // not solved here
};

class INTEG_linearSystem {
public:
    // The model is not owned.
    explicit INTEG_linearSystem(INTEG_simula* model) : m_model(model) {}
    INTEG_linearSystem(const INTEG_linearSystem&) = delete;
    INTEG_linearSystem& operator=(const INTEG_linearSystem&) = delete;

    virtual ~INTEG_linearSystem();
    // Overwrites b with the solution of the system factored by factorLU; nothing for n = 0.
    virtual void substituteLU(const double* a, int lda, int n, const int* ipiv, double* b);
    // P A = L U in place with partial pivoting (the first of equal candidates wins): L unit lower
    // below the diagonal, U on and above it, as LAPACK's DGETRF leaves them. 0, or the 1-based
    // column of the first pivot that is exactly zero (the later columns are then left as they
    // are).
    virtual int factorLU(double* a, int lda, int n, int* ipiv);
    // solveWithMethod with the LMETHOD of the model that the model's solver (created when
    // needed) answers for; false.
    virtual bool solve(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb,
                       int* info);

    // DGESV's arguments: with LS_INT1 LAPACK DGESV, with LS_INT2 factorLU and substituteLU for
    // each of the nrhs columns of B; info 0, or the zero pivot's column (b unchanged), or -1, -2,
    // -4, -7 for n < 0, nrhs < 0, lda < max(1, n), ldb < max(1, n) with nothing computed. Any
    // other method computes nothing and leaves info as it was.
    void solveWithMethod(int method, int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b,
                         int* ldb, int* info);

    INTEG_simula* model() const { return m_model; }

private:
    INTEG_simula* m_model;
};
