/*
 * Estimates J by perturbing y one column group at a time, then forms and factors c I - h J for
 * repeated solves. init fixes the pattern and sizes the work arrays, prepare fills and factors,
 * and solve needs a prepare that went as far as the factors. The right-hand side travels through
 * m_rhs, whose address the KLU solver holds while the factors exist.
 */
#include "zelsdl_sparseJacobian.h"

#include <algorithm>
#include <cmath>

#include "zelsdl_differences.h"

namespace {
// 2^-26, about the square root of the unit roundoff.
const double kRelativeIncrement = 1.4901161193847656e-08;
}  // namespace

zelsdl_sparseJacobian::~zelsdl_sparseJacobian()
{
    // The factors go first, while the solver still exists to release them.
    dropFactors();
    if (m_solver != nullptr) m_solver->release();
}

void zelsdl_sparseJacobian::dropFactors()
{
    if (m_solver != nullptr && m_factored) m_solver->complete();
    m_factored = false;
}

bool zelsdl_sparseJacobian::init(int n, int, int entries, SDL_sparsityReaderFcn reader,
                                 void* context, void* model, int, int,
                                 SDL_derivativesFcn derivatives, void* user,
                                 const double* minPerturbation, const double* maxPerturbation,
                                 int, int, bool)
{
    m_lastError.clear();
    // Comes before the vectors are resized, because the solver still holds the address of m_rhs.
    dropFactors();
    if (n < 1) return fail("the sparse Jacobian needs at least one unknown");
    if (derivatives == nullptr) return fail("null derivative function given to the sparse Jacobian");
    m_n = n;
    std::string note;
    m_pattern = buildPattern(n, entries, reader, context, model, note);
    m_derivatives = derivatives;
    m_user = user;
    m_minPerturbation.clear();
    m_maxPerturbation.clear();
    if (minPerturbation != nullptr) m_minPerturbation.assign(minPerturbation, minPerturbation + n);
    if (maxPerturbation != nullptr) m_maxPerturbation.assign(maxPerturbation, maxPerturbation + n);
    // Taken from the pattern, not from the entries argument, as added diagonal positions or the
    // full matrix can make it larger.
    const std::size_t count = static_cast<std::size_t>(m_pattern.entries());
    m_jacobian.assign(count, 0.0);
    m_matrix.assign(count, 0.0);
    m_rhs.assign(static_cast<std::size_t>(n), 0.0);
    m_out.assign(static_cast<std::size_t>(n), 0.0);
    // The zeros just assigned are not a Jacobian, so currentMatrix refuses until prepare has
    // evaluated one.
    m_haveJacobian = false;
    if (m_solver == nullptr) m_solver = new zelsdl_kluSolver();
    return true;
}

bool zelsdl_sparseJacobian::prepare(double t, double* y, const double* f, const double* weights,
                                    int, double h, double c, bool jacobianOnly)
{
    m_lastError.clear();
    if (m_n < 1) return fail("the sparse Jacobian is not initialised");
    if (y == nullptr || f == nullptr || weights == nullptr)
        return fail("null argument given to the sparse Jacobian's prepare");
    for (const std::vector<int>& group : m_pattern.groups) {
        m_saved.resize(group.size());
        m_increments.resize(group.size());
        for (std::size_t k = 0; k < group.size(); ++k) {
            const int j = group[k];
            // The larger of a relative step and the reciprocal weight, so y[j] = 0 still gets a
            // step. For y[j] = 2 and weight 1e6 it is max(2.98e-8, 1e-6) = 1e-6, before the
            // bounds.
            double inc = std::max(std::fabs(y[j]) * kRelativeIncrement, 1.0 / weights[j]);
            inc = boundedIncrement(inc, j, m_minPerturbation, m_maxPerturbation);
            m_saved[k] = y[j];
            // The step y[j] really takes after rounding, which the quotient must use: with y[j] =
            // 1 and inc = 0.1 it is 0.10000000000000009.
            m_increments[k] = (y[j] + inc) - y[j];
            y[j] += inc;
        }
        bool ok = false;
        try {
            ok = m_derivatives(t, y, m_out.data(), m_user);
        } catch (...) {
            // An exception counts as a failed evaluation, so the caller's y is still restored
            // below.
            ok = false;
        }
        // Writes the saved values back, since subtracting the increments could leave rounding
        // errors in y.
        for (std::size_t k = 0; k < group.size(); ++k) y[group[k]] = m_saved[k];
        if (!ok) return fail("the derivatives could not be evaluated for the sparse Jacobian");
        for (std::size_t k = 0; k < group.size(); ++k) {
            const int j = group[k];
            for (int e = m_pattern.starts[j]; e < m_pattern.starts[j + 1]; ++e) {
                const int i = m_pattern.rows[e];
                // No other column of the group has row i, so the whole change in m_out[i] is
                // credited to y[j]. A change from 5 to 5.2 over a step of 0.1 gives 2.
                m_jacobian[e] = (m_out[i] - f[i]) / m_increments[k];
            }
        }
    }
    m_haveJacobian = true;
    // Factors from an earlier prepare stay usable on this path.
    if (jacobianOnly) return true;

    dropFactors();
    for (std::size_t e = 0; e < m_matrix.size(); ++e) m_matrix[e] = -h * m_jacobian[e];
    // With h = 0.1, c = 1 and a diagonal J entry of -50, the loop above gives 5 and this makes it
    // 6. It relies on the pattern containing every diagonal position.
    for (int j = 0; j < m_n; ++j) m_matrix[m_pattern.diagonal[j]] += c;
    if (!m_solver->setup(m_n, m_pattern.entries()) ||
        !m_solver->setMatrix(m_matrix.data(), m_rhs.data(), nullptr, m_pattern.starts.data(),
                             m_pattern.rows.data()))
        return fail(m_solver->lastError());
    m_factored = true;
    return true;
}

bool zelsdl_sparseJacobian::solve(double* b)
{
    m_lastError.clear();
    if (b == nullptr) return fail("null argument given to the sparse Jacobian's solve");
    if (!m_factored) return fail("the sparse iteration matrix is not factored");
    // Copies into the existing storage, so the address given to setMatrix stays valid. b changes
    // only after a successful solve.
    std::copy(b, b + m_n, m_rhs.begin());
    if (!m_solver->solve()) return fail(m_solver->lastError());
    std::copy(m_rhs.begin(), m_rhs.end(), b);
    return true;
}

bool zelsdl_sparseJacobian::currentMatrix(void*, int* columnStarts, int* rowIndices,
                                          const double** values, int* entries)
{
    if (columnStarts == nullptr || values == nullptr || entries == nullptr)
        return fail("null argument given to currentMatrix");
    if (!m_haveJacobian) return fail("no Jacobian has been evaluated yet");
    // Hands out J itself, not c I - h J. columnStarts needs room for n + 1 values and rowIndices,
    // which may be null, for one per entry; the values stay owned here and the next prepare
    // overwrites them.
    std::copy(m_pattern.starts.begin(), m_pattern.starts.end(), columnStarts);
    if (rowIndices != nullptr) std::copy(m_pattern.rows.begin(), m_pattern.rows.end(), rowIndices);
    *values = m_jacobian.data();
    *entries = m_pattern.entries();
    return true;
}
