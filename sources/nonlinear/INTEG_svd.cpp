// The singular value decomposition: the Golub-Reinsch factorisation, the sort of its values and
// the inverse condition number.
#include "nonlinear/INTEG_svd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// The fixed failure message names the module by its own source name and line.
const char* const kFailureFormat = "ERROR: %s\n     in file %s at line %d\n";
const char* const kNoConvergence = "no convergence in 30 svdcmp iterations";
const char* const kSourceName = "sources/NR3/svd";
const int kSourceLine = 224;
const int kMaxIterations = 30;
const double kEpsilon = 2.220446049250313e-16;

// A zero of either sign counts as positive here, unlike with std::copysign, which would follow the
// sign of -0.0.
double withSignOf(double magnitude, double sign)
{
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// The text goes to the standard output before the throw; INTEG_svd::decompose catches the
// exception, so its caller sees only false.
[[noreturn]] void failNoConvergence()
{
    std::printf(kFailureFormat, kNoConvergence, kSourceName, kSourceLine);
    std::fflush(stdout);
    throw std::runtime_error(kNoConvergence);
}

}  // namespace

SvdVector::SvdVector(int count) : length(count), values(count > 0 ? static_cast<std::size_t>(count) : 0)
{
}

// Both factors are widened before multiplying: 50000 rows by 50000 columns would overflow a 32-bit
// int.
SvdMatrix::SvdMatrix(int rowCount, int columnCount)
    : rows(rowCount),
      columns(columnCount),
      block(rowCount > 0 && columnCount > 0
                ? static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount)
                : 0)
{
}

// The input is copied into u, which the factorisation then overwrites. The threshold tsh is set
// later, by INTEG_svd::decompose.
SvdDecomposition::SvdDecomposition(const SvdMatrix& a)
    : m(a.rows), n(a.columns), u(a), v(a.columns, a.columns), w(a.columns), eps(kEpsilon)
{
}

// Dividing by the larger magnitude keeps the squares from overflowing: 3 and 4 give 4 · sqrt(1 +
// 0.5625) = 5. The zero test avoids 0 / 0.
double SvdDecomposition::pythag(double a, double b)
{
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    if (absA > absB) return absA * std::sqrt(1.0 + (absB / absA) * (absB / absA));
    if (absB == 0.0) return 0.0;
    return absB * std::sqrt(1.0 + (absA / absB) * (absA / absB));
}

// Afterwards the input equals u · diag(w) · transposed v, with w not negative but still unsorted;
// reorder has to follow before w[0] can be read as the largest value.
void SvdDecomposition::decompose()
{
    std::vector<double> rv1(static_cast<std::size_t>(std::max(n, 1)), 0.0);
    double g = 0.0;
    double scale = 0.0;
    double anorm = 0.0;
    int l = 0;

    // Householder reduction to bidiagonal form: the diagonal in w, the superdiagonal in rv1.
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        // Stores the superdiagonal entry left by the previous row's pass, with its scaling undone.
        // At i = 0 both factors are 0, so rv1[0] is 0.
        rv1[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        if (i < m) {
            for (int k = i; k < m; ++k) scale += std::fabs(u[k][i]);
            // Scaling by the sum of magnitudes keeps the squares in range. A sum of 0 means there
            // is nothing to eliminate and would make the division fail.
            if (scale != 0.0) {
                for (int k = i; k < m; ++k) {
                    u[k][i] /= scale;
                    s += u[k][i] * u[k][i];
                }
                const double f = u[i][i];
                // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits.
                // With f = 3 and s = 25: g = -5, h = -40 and the new pivot is 8.
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                u[i][i] = f - g;
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = i; k < m; ++k) sum += u[k][i] * u[k][j];
                    const double factor = sum / h;
                    for (int k = i; k < m; ++k) u[k][j] += factor * u[k][i];
                }
                // The reflection vector stays in u, scaled back, because the accumulation of the
                // left-hand transformations reads it again.
                for (int k = i; k < m; ++k) u[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        // The last column has no superdiagonal entry to its right, so no row reflection is made
        // for it.
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(u[i][k]);
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    u[i][k] /= scale;
                    s += u[i][k] * u[i][k];
                }
                const double f = u[i][l];
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                u[i][l] = f - g;
                // From l on rv1 is only scratch space here; each entry gets its real value at the
                // start of its own pass.
                for (int k = l; k < n; ++k) rv1[k] = u[i][k] / h;
                for (int j = l; j < m; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k) sum += u[j][k] * u[i][k];
                    for (int k = l; k < n; ++k) u[j][k] += sum * rv1[k];
                }
                for (int k = l; k < n; ++k) u[i][k] *= scale;
            }
        }
        // The largest sum of a diagonal entry and its superdiagonal neighbour sets the scale by
        // which entries count as negligible later.
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }

    // The right-hand transformations, accumulated into v.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            // g and l come from the turn before, that is from column i + 1, so this loop must run
            // downwards.
            if (g != 0.0) {
                // Divided twice, so that a tiny u[i][l] cannot underflow the quotient.
                for (int j = l; j < n; ++j) v[j][i] = (u[i][j] / u[i][l]) / g;
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k) sum += u[i][k] * v[k][j];
                    for (int k = l; k < n; ++k) v[k][j] += sum * v[k][i];
                }
            }
            for (int j = l; j < n; ++j) v[i][j] = v[j][i] = 0.0;
        }
        v[i][i] = 1.0;
        g = rv1[i];
        l = i;
    }

    // The left-hand transformations, accumulated into u.
    for (int i = std::min(m, n) - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j) u[i][j] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double sum = 0.0;
                for (int k = l; k < m; ++k) sum += u[k][i] * u[k][j];
                const double f = (sum / u[i][i]) * g;
                for (int k = i; k < m; ++k) u[k][j] += f * u[k][i];
            }
            for (int j = i; j < m; ++j) u[j][i] *= g;
        } else {
            // A zero singular value leaves no reflection to undo; the 1 added below turns the
            // column into a unit vector.
            for (int j = i; j < m; ++j) u[j][i] = 0.0;
        }
        u[i][i] += 1.0;
    }

    // Diagonalisation of the bidiagonal form, one singular value after the other from the last.
    const double negligible = eps * anorm;
    for (int k = n - 1; k >= 0; --k) {
        for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
            // Looks upwards from k for the start of a block that can be treated alone. Stopping at
            // a negligible rv1[l] needs no further work; stopping at a negligible w[nm] first
            // needs the cancellation below.
            bool cancel = true;
            int nm = 0;
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                // rv1[0] is always zero, so the search ends at l = 0 at the latest.
                if (l == 0 || std::fabs(rv1[l]) <= negligible) {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[nm]) <= negligible) break;
            }
            if (cancel) {
                // w[nm] is negligible: rv1[l] is chased away by rotations from row l on.
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    // Once the carried entry is negligible, the remaining rotations would change
                    // nothing that matters.
                    if (std::fabs(f) <= negligible) break;
                    g = w[i];
                    double h = pythag(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const double y = u[j][nm];
                        const double z = u[j][i];
                        u[j][nm] = y * c + z * s;
                        u[j][i] = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            // A block of one row means that w[k] has converged. Negating both w[k] and its column
            // of v leaves the product unchanged and makes the value non-negative.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // Checked after the convergence test, so each value gets 30 tests but at most 29 QR
            // steps.
            if (iteration == kMaxIterations) failNoConvergence();

            // One implicit-shift QR step, the shift from the trailing 2 × 2 block.
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            double h = rv1[k];
            // With l below k, the search found none of rv1[k], w[k - 1] and w[l] negligible, which
            // keeps the divisors of the shift away from 0.
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
            double c = 1.0;
            double s = 1.0;
            // Each turn makes two rotations that push the unwanted entry one row further down: the
            // first is applied to columns of v, the second to columns of u.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    x = v[jj][j];
                    z = v[jj][i];
                    v[jj][j] = x * c + z * s;
                    v[jj][i] = z * c - x * s;
                }
                z = pythag(f, h);
                w[j] = z;
                // When z is 0 any rotation serves, so c and s keep their last values instead of
                // being divided by 0.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    y = u[jj][j];
                    z = u[jj][i];
                    u[jj][j] = y * c + z * s;
                    u[jj][i] = z * c - y * s;
                }
            }
            // The entry at the top of the block is cleared, and what remains of the chase becomes
            // the new rv1[k], which shrinks from step to step until the search finds it
            // negligible.
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

// Sorts w in descending order; INTEG_svd depends on this when it reads the largest value from w[0]
// and the smallest from the end.
void SvdDecomposition::reorder()
{
    std::vector<double> su(static_cast<std::size_t>(std::max(m, 1)));
    std::vector<double> sv(static_cast<std::size_t>(std::max(n, 1)));
    int inc = 1;
    do {
        // For n = 5 inc grows to 4 and then 13; the division at the top of the sort then gives the
        // increments 4 and 1.
        inc = 3 * inc + 1;
    } while (inc <= n);
    // Shell's sort with the increments ..., 40, 13, 4, 1; the columns move with their values.
    do {
        inc /= 3;
        for (int i = inc; i < n; ++i) {
            const double sw = w[i];
            for (int k = 0; k < m; ++k) su[k] = u[k][i];
            for (int k = 0; k < n; ++k) sv[k] = v[k][i];
            int j = i;
            // The strict comparison stops at equal values, which avoids needless column moves.
            while (w[j - inc] < sw) {
                w[j] = w[j - inc];
                for (int k = 0; k < m; ++k) u[k][j] = u[k][j - inc];
                for (int k = 0; k < n; ++k) v[k][j] = v[k][j - inc];
                j -= inc;
                // Leaves before the loop condition would read w at a negative index.
                if (j < inc) break;
            }
            w[j] = sw;
            for (int k = 0; k < m; ++k) u[k][j] = su[k];
            for (int k = 0; k < n; ++k) v[k][j] = sv[k];
        }
    } while (inc > 1);
    // A pair of columns with more negative entries than positive ones changes sign.
    for (int k = 0; k < n; ++k) {
        int negative = 0;
        for (int i = 0; i < m; ++i) negative += u[i][k] < 0.0 ? 1 : 0;
        for (int j = 0; j < n; ++j) negative += v[j][k] < 0.0 ? 1 : 0;
        // For a 2 × 2 matrix at least 3 of the 4 entries must be negative. Changing both columns
        // together leaves u · diag(w) · transposed v as it was.
        if (negative > (m + n) / 2) {
            for (int i = 0; i < m; ++i) u[i][k] = -u[i][k];
            for (int j = 0; j < n; ++j) v[j][k] = -v[j][k];
        }
    }
}

INTEG_svd::~INTEG_svd()
{
    release();
}

void INTEG_svd::release()
{
    m_decomposition.reset();
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
    std::vector<double>().swap(m_matrix);
}

// The old result is dropped first, so after a failure none is left, and a must not point into
// m_matrix. Reading a by rows or by columns exchanges the roles of u and v but gives the same
// singular values.
bool INTEG_svd::decompose(int n, const double* a)
{
    release();
    if (n < 1 || a == nullptr) return false;
    try {
        const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        m_matrix.resize(count);
        svdCopyMatrix(n, a, m_matrix.data());
        SvdMatrix matrix(n, n);
        std::copy(m_matrix.begin(), m_matrix.end(), matrix.block.begin());
        auto record = std::make_unique<SvdDecomposition>(matrix);
        record->decompose();
        record->reorder();
        // Needs the sorted w, since w[0] must be the largest value. For n = 4 the factor is 0.5 ·
        // sqrt(9) = 1.5, times w[0] and eps.
        record->tsh = 0.5 * std::sqrt(static_cast<double>(record->m + record->n + 1)) *
                      record->w[0] * record->eps;
        // Stored only once every step has succeeded, so inverseCondition cannot see a
        // half-finished record.
        m_decomposition = std::move(record);
        return true;
    } catch (...) {
        release();
        return false;
    }
}

// Without a decomposition the answer is false and out is unchanged. Values from 4 down to 0.5 give
// 0.125; a singular matrix gives 0, with true.
bool INTEG_svd::inverseCondition(double& out) const
{
    if (!m_decomposition) return false;
    const SvdVector& w = m_decomposition->w;
    const double largest = w[0];
    const double smallest = w[w.size() - 1];
    out = largest <= 0.0 || smallest <= 0.0 ? 0.0 : smallest / largest;
    return true;
}

// The target must have room for n · n values; for n below 1 nothing is copied.
bool svdCopyMatrix(int n, const double* from, double* to)
{
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0;
    std::copy(from, from + count, to);
    return true;
}
