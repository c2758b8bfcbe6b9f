/*
 * Factors a compressed-column matrix with KLU and solves one right-hand side in place. setup must
 * come first, since setMatrix refuses the initial size of -1. setMatrix remembers the address of
 * the right-hand side, so solve takes no argument and works on whatever that array holds when it
 * is called. The KLU steps share m_common, which carries their settings and status.
 */
#include "zelsdl_kluSolver.h"

namespace {

const char* kluStatusText(int status)
{
    switch (status) {
    case KLU_SINGULAR: return "the matrix is singular";
    case KLU_OUT_OF_MEMORY: return "out of memory";
    case KLU_INVALID: return "invalid matrix or arguments";
    case KLU_TOO_LARGE: return "the problem is too large";
    default: return "unknown failure";
    }
}

}  // namespace

zelsdl_kluSolver::zelsdl_kluSolver()
{
    // Has to run before any other KLU call, as they all read their parameters from m_common.
    klu_defaults(&m_common);
}

zelsdl_kluSolver::~zelsdl_kluSolver()
{
    freeFactors();
}

bool zelsdl_kluSolver::fail(const char* step, int status)
{
    m_lastError = std::string(step) + ": " + kluStatusText(status) + " (KLU status " +
                  std::to_string(status) + ")";
    return false;
}

void zelsdl_kluSolver::freeFactors()
{
    if (m_numeric != nullptr) klu_free_numeric(&m_numeric, &m_common);
    if (m_symbolic != nullptr) klu_free_symbolic(&m_symbolic, &m_common);
}

bool zelsdl_kluSolver::setup(int n, int nnz)
{
    m_lastError.clear();
    freeFactors();
    if (n < 0 || nnz < 0) return fail("setup", KLU_INVALID);
    m_n = n;
    return true;
}

bool zelsdl_kluSolver::setMatrix(const double* values, double* rhs, const int* colIndex,
                                 const int* colStart, const int* rowIndex)
{
    (void)colIndex;  // the column starts say the same
    m_lastError.clear();
    freeFactors();
    if (m_n < 0) return fail("setMatrix", KLU_INVALID);
    m_rhs = rhs;
    // An empty system needs no factors, so the pointers are not checked for it and solve succeeds
    // at once.
    if (m_n == 0) return true;
    if (values == nullptr || rhs == nullptr || colStart == nullptr || rowIndex == nullptr)
        return fail("setMatrix", KLU_INVALID);
    int* starts = const_cast<int*>(colStart);
    int* rows = const_cast<int*>(rowIndex);
    m_symbolic = klu_analyze(m_n, starts, rows, &m_common);
    if (m_symbolic == nullptr) return fail("klu_analyze", m_common.status);
    m_numeric = klu_factor(starts, rows, const_cast<double*>(values), m_symbolic, &m_common);
    if (m_numeric == nullptr || m_common.status != KLU_OK) {
        // The status is copied first because freeFactors hands the same m_common back to KLU.
        const int status = m_common.status;
        freeFactors();
        return fail("klu_factor", status);
    }
    return true;
}

bool zelsdl_kluSolver::solve()
{
    m_lastError.clear();
    if (m_n == 0) return true;
    if (m_numeric == nullptr) return fail("solve", KLU_INVALID);
    // One right-hand side with leading dimension m_n.
    if (!klu_solve(m_symbolic, m_numeric, m_n, 1, m_rhs, &m_common) || m_common.status != KLU_OK)
        return fail("klu_solve", m_common.status);
    return true;
}

bool zelsdl_kluSolver::complete()
{
    freeFactors();
    m_rhs = nullptr;
    return true;
}
