/*
 * Collects a square sparse matrix in compressed-column form together with one right-hand side, and
 * has a solver created by the SDL loader solve the system. Entries must come in ascending column
 * order, while rows within a column may come in any order. The right-hand side and the solution
 * share m_rhs: a successful solve replaces b, so b must be filled again before the next one.
 * setToZero() restarts the filling with the same dimensions.
 */
#include "solver/INTEG_linearSystemSparse.h"

#include <climits>
#include <string>

#include "core/SDL_interface.h"
#include "core/TKI_sdlLoader.h"

namespace {

const int kWrongArgument = 240;
const int kFatalSolverError = 244;
const char* const kClassName = "INTEG_linearSystemSparse";
const char* const kFillA = "fill_A";
const char* const kFillB = "fill_B";
const char* const kGetX = "get_X";
const char* const kCreateFailed = "Error creating solver instance!";
const char* const kSolveFailed = "Error solving the linear system!";

std::string rangeText(int low, int high)
{
    return "[" + std::to_string(low) + ", " + std::to_string(high) + "]";
}

// Hands the solver object back to the wrapper however the solve ends.
class t_solverRelease {
public:
    explicit t_solverRelease(SDL_lsSparse* solver) : m_solver(solver) {}
    t_solverRelease(const t_solverRelease&) = delete;
    t_solverRelease& operator=(const t_solverRelease&) = delete;
    // The pointer is used without a check, so the guard may only be made for a solver that was
    // really created.
    ~t_solverRelease() { m_solver->release(); }

private:
    SDL_lsSparse* m_solver;
};

}  // namespace

// Negative sizes are stored as 0 and the arrays are allocated before the checks report them, so
// the object stays usable as an empty system.
INTEG_linearSystemSparse::INTEG_linearSystemSparse(void* model, int n, int nnz)
    : m_n(n < 0 ? 0 : n), m_nnz(nnz < 0 ? 0 : nnz)
{
    setMainModel(static_cast<INTEG_topClass*>(model));
    m_values.assign(m_nnz, 0.0);
    m_rowIndex.assign(m_nnz, 0);
    m_colIndex.assign(m_nnz, 0);
    // There is one start more than there are columns; the last one marks the end of the last
    // column.
    m_colStart.assign(static_cast<std::size_t>(m_n) + 1, 0);
    m_rhs.assign(m_n, 0.0);
    checkArgument(kClassName, "n", n, 0, INT_MAX);
    checkArgument(kClassName, "nnz", nnz, 0, INT_MAX);
}

INTEG_linearSystemSparse::~INTEG_linearSystemSparse() = default;

bool INTEG_linearSystemSparse::checkArgument(const char* function, const char* argument, int value,
                                             int low, int high)
{
    // Both bounds are inclusive. For n = 0 the index range becomes [0, -1], which refuses every
    // value.
    if (value >= low && value <= high) return true;
    runErrReport(kWrongArgument, function, argument, std::to_string(value).c_str(),
                 rangeText(low, high).c_str());
    return false;
}

void INTEG_linearSystemSparse::fill_A(int row, int col, double value)
{
    // All checks come before the first store, so a refused entry changes neither the arrays nor
    // the count.
    if (!checkArgument(kFillA, "entry", m_count + 1, 1, m_nnz)) return;
    if (!checkArgument(kFillA, "row", row, 0, m_n - 1)) return;
    if (!checkArgument(kFillA, "col", col, 0, m_n - 1)) return;
    const int previous = m_count > 0 ? m_colIndex[m_count - 1] : -1;
    // A column before the previous entry's is refused, because its start has already been fixed.
    if (!checkArgument(kFillA, "col", col, previous < 0 ? 0 : previous, m_n - 1)) return;
    // Columns skipped since the previous entry are empty: they start where this one does.
    for (int column = previous + 1; column <= col; ++column) m_colStart[column] = m_count;
    m_values[m_count] = value;
    m_rowIndex[m_count] = row;
    m_colIndex[m_count] = col;
    ++m_count;
    if (m_count == m_nnz) finishColumnStarts();
}

void INTEG_linearSystemSparse::fill_B(int i, double value)
{
    if (checkArgument(kFillB, "i", i, 0, m_n - 1)) m_rhs[i] = value;
}

void INTEG_linearSystemSparse::setToZero()
{
    // With the count at 0 the next entry has no previous column, so the old indices and column
    // starts are overwritten as filling goes on.
    m_count = 0;
    m_rhs.assign(m_rhs.size(), 0.0);
    m_values.assign(m_values.size(), 0.0);
}

double INTEG_linearSystemSparse::get_X(int i)
{
    return checkArgument(kGetX, "i", i, 0, m_n - 1) ? m_rhs[i] : 0.0;
}

void INTEG_linearSystemSparse::finishColumnStarts()
{
    const int last = m_count > 0 ? m_colIndex[m_count - 1] : -1;
    // With n = 4 and entries in columns 0, 0 and 2, fill_A() has set the starts 0, 2, 2; this loop
    // adds 3 and 3 for the empty column 3 and the end. Running it again gives the same values.
    for (int column = last + 1; column <= m_n; ++column) m_colStart[column] = m_count;
}

bool INTEG_linearSystemSparse::solveSparse()
{
    std::string message;
    TKI_sdlLoader* loader = createSdlLoader(message, this);
    if (loader == nullptr) {
        runErrReport(kFatalSolverError, message.c_str());
        return false;
    }
    SDL_lsSparse* solver = loader->createLsSparse();
    if (solver == nullptr) {
        runErrReport(kFatalSolverError, kCreateFailed);
        return false;
    }
    // Needed when fewer than m_nnz entries were filled, as fill_A() closes the columns only at the
    // last one.
    finishColumnStarts();
    // The wrapper works on a copy of b, so a failed solve leaves b as it was.
    std::vector<double> solution(m_rhs);
    bool solved = false;
    std::string error;
    {
        t_solverRelease release(solver);
        solved = solver->setup(m_n, m_count) &&
                 solver->setMatrix(m_values.data(), solution.data(), m_colIndex.data(),
                                   m_colStart.data(), m_rowIndex.data()) &&
                 solver->solve();
        // complete() stands on the left of && so that it runs even after a failed step.
        solved = solver->complete() && solved;
        if (!solved) {
            const char* text = solver->lastError();
            // The message is copied into a string while the solver still exists, as the guard
            // releases it at the end of this block.
            error = text != nullptr && *text != '\0' ? text : kSolveFailed;
        }
    }
    if (!solved) {
        runErrReport(kFatalSolverError, error.c_str());
        return false;
    }
    m_rhs.swap(solution);
    return false;
}
