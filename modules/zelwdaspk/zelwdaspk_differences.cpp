// The difference quotients of a problem: the sensitivity residuals that IDAS asks for, and the
// sparse iteration matrix dF/dy + cj dF/dy' over the pattern's column groups.
//
// The sensitivity residuals come from the derivative matrices rather than from differences
// along each s_k: one increment along s_k moves every unknown at once, and the rounding of the
// large ones then swamps what the small ones contribute (on Robertson at rtol 1e-8, atol 1e-12
// IDAS's own directional differences keep its corrector from converging).
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "zelwdaspk_problem.h"

namespace {

double* data(N_Vector v) { return N_VGetArrayPointer(v); }

}  // namespace

// Fills the derivative matrices at (t, y, y') by central differences: dF/dy and dF/dy' as values
// over the entries of m_columns, dF/dp as a dense column of n per parameter. Answers 0, or the
// first nonzero answer of evaluate.
int zelwdaspk_problem::derivativesAt(double t, const double* y, const double* yp)
{
    const int n = m_setup.n;
    // The matrices stay good for exactly the point they were made at. The flag is tested first
    // because the kept vectors may still be empty.
    if (m_haveDerivatives && t == m_derivativesTime && std::equal(y, y + n, m_derivativesY.begin()) &&
        std::equal(yp, yp + n, m_derivativesYp.begin()))
        return 0;
    // Withdrawn before the matrices are overwritten, so that an evaluation failing halfway does
    // not leave half-filled ones passing for valid.
    m_haveDerivatives = false;
    const zelsdl_pattern& p = m_columns;
    const std::size_t entries = static_cast<std::size_t>(p.entries());
    m_dFdy.assign(entries, 0.0);
    m_dFdyp.assign(entries, 0.0);
    m_dFdp.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m_setup.npres), 0.0);
    m_movedY.assign(y, y + n);
    m_movedYp.assign(yp, yp + n);
    m_plus.resize(static_cast<std::size_t>(n));
    m_minus.resize(static_cast<std::size_t>(n));
    const double* w = errorWeights();
    // One derivative matrix after the other: the columns of a group move together, each by the
    // cube root of the unit roundoff of its own unknown's size (at least its tolerance).
    for (int which = 0; which < 2; ++which) {
        std::vector<double>& moved = which == 0 ? m_movedY : m_movedYp;
        const double* base = which == 0 ? y : yp;
        std::vector<double>& out = which == 0 ? m_dFdy : m_dFdyp;
        // A row's whole change is credited to one column of the group, so no two columns of a
        // group may have an entry in the same row.
        for (const std::vector<int>& group : p.groups) {
            m_increments.resize(group.size());
            for (double sign : {1.0, -1.0}) {
                for (std::size_t k = 0; k < group.size(); ++k) {
                    const int j = group[k];
                    const double size = std::max({std::fabs(y[j]), std::fabs(yp[j]), 1.0 / w[j]});
                    // With y_j = 2, y'_j = -50 and a tolerance of 1e-6, y_j moves by
                    // kCentralIncrement * 2 and y'_j by kCentralIncrement * 50. The tolerance
                    // keeps the move from vanishing at 0.
                    const double inc = kCentralIncrement * (which == 0 ? std::max(std::fabs(y[j]), 1.0 / w[j]) : size);
                    moved[static_cast<std::size_t>(j)] = base[j] + sign * inc;
                    if (sign > 0.0) m_increments[k] = inc;
                }
                const int flag = evaluate(t, m_movedY.data(), m_movedYp.data(),
                                          sign > 0.0 ? m_plus.data() : m_minus.data(), m_call.senpar);
                // Only one group may be off the base at a time, and the parameter differences
                // further down count on both vectors being unmoved.
                for (int j : group) moved[static_cast<std::size_t>(j)] = base[j];
                if (flag != 0) return flag;
            }
            for (std::size_t k = 0; k < group.size(); ++k) {
                const int j = group[k];
                // The distance between the two points as rounded, not 2 * inc: next to a large
                // base[j] the sums lose low digits of the increment.
                const double span = (base[j] + m_increments[k]) - (base[j] - m_increments[k]);
                for (int e = p.starts[static_cast<std::size_t>(j)]; e < p.starts[static_cast<std::size_t>(j) + 1]; ++e) {
                    const std::size_t i = static_cast<std::size_t>(p.rows[static_cast<std::size_t>(e)]);
                    out[static_cast<std::size_t>(e)] = (m_plus[i] - m_minus[i]) / span;
                }
            }
        }
    }
    for (int k = 0; k < m_setup.npres; ++k) {
        const double nominal = m_call.senpar[k];
        const double inc = kCentralIncrement * m_scales[static_cast<std::size_t>(k)];
        for (double sign : {1.0, -1.0}) {
            // Copying the whole block each time also takes back the move of the parameter before,
            // and the caller's SENPAR stays untouched.
            std::copy(m_call.senpar, m_call.senpar + m_setup.np, m_parameters.begin());
            m_parameters[static_cast<std::size_t>(k)] = nominal + sign * inc;
            const int flag = evaluate(t, m_movedY.data(), m_movedYp.data(), sign > 0.0 ? m_plus.data() : m_minus.data(),
                                      m_parameters.data());
            if (flag != 0) return flag;
        }
        const double span = (nominal + inc) - (nominal - inc);
        for (int i = 0; i < n; ++i)
            m_dFdp[static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)] =
                (m_plus[static_cast<std::size_t>(i)] - m_minus[static_cast<std::size_t>(i)]) / span;
    }
    m_derivativesTime = t;
    m_derivativesY.assign(y, y + n);
    m_derivativesYp.assign(yp, yp + n);
    m_haveDerivatives = true;
    return 0;
}

// Each block is dF/dy s_k + dF/dy' s'_k + dF/dp_k. All np blocks share the matrices of one
// derivativesAt call, whose nonzero answer goes to IDAS as it is.
int zelwdaspk_problem::sensitivityResiduals(double t, N_Vector y, N_Vector yp, N_Vector* yS, N_Vector* ypS,
                                            N_Vector* rS)
{
    const int flag = derivativesAt(t, data(y), data(yp));
    if (flag != 0) return flag;
    const int n = m_setup.n;
    const zelsdl_pattern& p = m_columns;
    for (int k = 0; k < m_setup.np; ++k) {
        const double* s = data(yS[k]);
        const double* sp = data(ypS[k]);
        double* out = data(rS[k]);
        // Only the first npres parameters have a column in m_dFdp: with np = 3 and npres = 2 the
        // third block starts from zeros and gets the matrix products alone.
        if (k < m_setup.npres)
            std::copy(m_dFdp.begin() + static_cast<std::ptrdiff_t>(k) * n,
                      m_dFdp.begin() + static_cast<std::ptrdiff_t>(k + 1) * n, out);
        else
            std::fill(out, out + n, 0.0);
        for (int j = 0; j < n; ++j) {
            for (int e = p.starts[static_cast<std::size_t>(j)]; e < p.starts[static_cast<std::size_t>(j) + 1]; ++e)
                out[p.rows[static_cast<std::size_t>(e)]] +=
                    m_dFdy[static_cast<std::size_t>(e)] * s[j] + m_dFdyp[static_cast<std::size_t>(e)] * sp[j];
        }
    }
    return 0;
}

// Forward differences against r, the residual at the unmoved point, so one evaluation per group is
// enough. y and y' are moved in place and put back; work receives each moved residual, which F
// reads there.
int zelwdaspk_problem::sparseMatrix(double t, double cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J,
                                    N_Vector work)
{
    double* Y = data(y);
    double* YP = data(yp);
    const double* R = data(r);
    const double* F = data(work);
    double h = 0.0;
    IDAGetCurrentStep(m_memory, &h);
    const double* w = errorWeights();
    const double srur = std::sqrt(DBL_EPSILON);
    sunindextype* starts = SUNSparseMatrix_IndexPointers(J);
    sunindextype* rows = SUNSparseMatrix_IndexValues(J);
    double* values = SUNSparseMatrix_Data(J);
    const zelsdl_pattern& p = m_pattern;
    for (int j = 0; j <= p.n; ++j) starts[j] = p.starts[static_cast<std::size_t>(j)];
    for (int e = 0; e < p.entries(); ++e) rows[e] = p.rows[static_cast<std::size_t>(e)];
    for (const std::vector<int>& group : p.groups) {
        m_saved.resize(2 * group.size());
        m_increments.resize(group.size());
        for (std::size_t k = 0; k < group.size(); ++k) {
            const int j = group[k];
            // IDAS's increment of its dense differences: sqrt(uround) of the size of y_j or
            // h y'_j, at least y_j's tolerance, with the sign of h y'_j.
            double inc = std::max(srur * std::max(std::fabs(Y[j]), std::fabs(h * YP[j])), 1.0 / w[j]);
            if (h * YP[j] < 0.0) inc = -inc;
            // The move Y[j] really takes after rounding, which is what the quotient must divide
            // by.
            inc = (Y[j] + inc) - Y[j];
            m_saved[2 * k] = Y[j];
            m_saved[2 * k + 1] = YP[j];
            m_increments[k] = inc;
            Y[j] += inc;
            // Moving y'_j by cj times the move of y_j yields dF/dy + cj dF/dy' in a single
            // quotient: with cj = 10 and inc = 1e-8, y'_j moves by 1e-7.
            YP[j] += cj * inc;
        }
        const int flag = evaluate(t, Y, YP, data(work), m_call.senpar);
        // Restored from the saved values, since subtracting the increment could leave a rounding
        // error, and ahead of the test of flag, so that a failed evaluation leaves the vectors as
        // they were too.
        for (std::size_t k = 0; k < group.size(); ++k) {
            Y[group[k]] = m_saved[2 * k];
            YP[group[k]] = m_saved[2 * k + 1];
        }
        if (flag != 0) return flag;
        for (std::size_t k = 0; k < group.size(); ++k) {
            const int j = group[k];
            for (int e = p.starts[static_cast<std::size_t>(j)]; e < p.starts[static_cast<std::size_t>(j) + 1]; ++e) {
                const int i = p.rows[static_cast<std::size_t>(e)];
                values[e] = (F[i] - R[i]) / m_increments[k];
            }
        }
    }
    return 0;
}
