/*
 * Runs MA28 on 1-based triples and supplies independent answers to compare it with. prepare or
 * prepareWithLengths fills the arrays, factorise overwrites them with the factors, and solve or
 * multipliedOut then reads them. Part of a factorisation's result lives in the global records
 * rather than in Factors, so multipliedOut must run before another analysis replaces MA28DISP.
 * captureChannel collects printed messages, and RecordsGuard keeps one test's settings from
 * reaching the next.
 */
#include "MA28_testSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <umfpack.h>

#include "daenum/MA28_analyse.h"
#include "daenum/MA28_solve.h"
#include "tables/ENG_engineTables.h"
#include "test_support.h"

namespace ma28test {

Factors prepare(const Triplets& t, double licnFactor, double lirnFactor, double u)
{
    // The floor of nz + 1 wins for small factors: with 6 entries, factor 10 gives length 60 but
    // factor 1 gives 7 instead of 6.
    return prepareWithLengths(t, std::max(static_cast<int>(licnFactor * t.nz()), t.nz() + 1),
                              std::max(static_cast<int>(lirnFactor * t.nz()), t.nz() + 1), u);
}

// Both lengths must be at least t.nz(), because the copies below write that many entries without a
// check.
Factors prepareWithLengths(const Triplets& t, int licn, int lirn, double u)
{
    Factors f;
    f.n = t.n;
    f.nz = t.nz();
    f.u = u;
    f.licn = licn;
    f.lirn = lirn;
    f.a.assign(static_cast<std::size_t>(f.licn), 0.0);
    f.icn.assign(static_cast<std::size_t>(f.licn), 0);
    f.irn.assign(static_cast<std::size_t>(f.lirn), 0);
    std::copy(t.val.begin(), t.val.end(), f.a.begin());
    std::copy(t.col.begin(), t.col.end(), f.icn.begin());
    std::copy(t.row.begin(), t.row.end(), f.irn.begin());
    // Five sections of n integers, read back through rowlen, rowperm, colperm, llen and offlen.
    // The minimum of 1 keeps the array non-empty for order zero.
    f.keep.assign(static_cast<std::size_t>(5 * std::max(f.n, 1)), 0);
    f.iwork.assign(static_cast<std::size_t>(8 * std::max(f.n, 1)), 0);
    // At least two elements even for n = 1, since work(1) and work(2) can return the growth
    // estimate and AMAXABS.
    f.work.assign(static_cast<std::size_t>(std::max(f.n, 2)), 0.0);
    return f;
}

// Replaces the matrix in f.a and f.icn by its factors, so another analysis needs freshly prepared
// arrays. Success or failure is left in f.iflag for the caller to test.
void factorise(Factors& f)
{
    MA28AD(&f.n, &f.nz, f.a.data(), &f.licn, f.irn.data(), &f.lirn, f.icn.data(), &f.u, f.keep.data(),
           f.iwork.data(), f.work.data(), &f.iflag);
}

Factors factorise(const Triplets& t, double licnFactor, double lirnFactor, double u)
{
    Factors f = prepare(t, licnFactor, lirnFactor, u);
    factorise(f);
    return f;
}

// b is taken by value because the solution overwrites the right-hand side; the caller's vector
// stays intact and can be reused for a reference solve.
std::vector<double> solve(Factors& f, std::vector<double> b, int mode)
{
    std::vector<double> w(static_cast<std::size_t>(std::max(f.n, 1)));
    MA28SOLVE(&f.n, f.a.data(), &f.licn, f.icn.data(), f.keep.data(), b.data(), w.data(), &mode);
    return b;
}

std::vector<double> multipliedOut(const Factors& f)
{
    const int n = f.n;
    auto at = [n](std::vector<double>& m, int i, int j) -> double& {
        return m[static_cast<std::size_t>((i - 1) * n + (j - 1))];
    };
    std::vector<double> result(static_cast<std::size_t>(n * n), 0.0);
    std::vector<double> lower(result.size(), 0.0);
    std::vector<double> upper(result.size(), 0.0);
    // A negative offlen(1) marks a single block, where no off-diagonal entries exist and the other
    // offlen values must not be read. Otherwise those rows lie back to back from position 1, so
    // pos runs on across rows.
    if (f.offlen(1) >= 0) {
        int pos = 1;
        for (int i = 1; i <= n; ++i) {
            for (int k = 0; k < f.offlen(i); ++k, ++pos) {
                at(result, i, f.icn[pos - 1]) += f.a[pos - 1];
            }
        }
    }
    // FACTPOS(1) is the 1-based start of the diagonal blocks' factors, as left by the latest
    // factorisation.
    int pos = MA28DISP.FACTPOS[0];
    for (int i = 1; i <= n; ++i) {
        at(lower, i, i) = 1.0;
        for (int k = 0; k < f.rowlen(i); ++k, ++pos) {
            const int j = f.icn[pos - 1];
            if (k < f.llen(i)) {
                // The first llen(i) entries of a row are multipliers stored negated, with L's unit
                // diagonal implied; the rest belong to U, pivot included. For [[4, 1], [1, 3]]
                // pivoted in order, -0.25 is stored and U holds 2.75, so row 2 column 2 comes back
                // as 0.25 x 1 + 2.75 = 3.
                at(lower, i, j) = -f.a[pos - 1];
            } else {
                at(upper, i, j) = f.a[pos - 1];
            }
        }
    }
    for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= n; ++k) {
            const double l = at(lower, i, k);
            if (l == 0.0) continue;
            for (int j = 1; j <= n; ++j) {
                // Adds to the off-diagonal blocks already in result, so the sum is the whole
                // permuted matrix.
                at(result, i, j) += l * at(upper, k, j);
            }
        }
    }
    return result;
}

std::vector<double> permutedDense(const Triplets& t, const Factors& f)
{
    const int n = t.n;
    std::vector<int> newRow(static_cast<std::size_t>(n + 1)), newCol(static_cast<std::size_t>(n + 1));
    for (int i = 1; i <= n; ++i) {
        // Inverts the permutations: rowperm = 2, 3, 1 gives newRow[2] = 1, newRow[3] = 2,
        // newRow[1] = 3. The absolute value is needed because a sign on an entry is a marker, not
        // part of the index.
        newRow[static_cast<std::size_t>(std::abs(f.rowperm(i)))] = i;
        newCol[static_cast<std::size_t>(std::abs(f.colperm(i)))] = i;
    }
    std::vector<double> dense(static_cast<std::size_t>(n * n), 0.0);
    for (int k = 0; k < t.nz(); ++k) {
        const int i = newRow[static_cast<std::size_t>(t.row[k])];
        const int j = newCol[static_cast<std::size_t>(t.col[k])];
        dense[static_cast<std::size_t>((i - 1) * n + (j - 1))] += t.val[k];
    }
    return dense;
}

std::vector<double> umfpackSolve(const Triplets& t, const std::vector<double>& b, bool transposed)
{
    const int n = t.n;
    const int nz = t.nz();
    std::vector<int> ti(static_cast<std::size_t>(nz)), tj(static_cast<std::size_t>(nz));
    for (int k = 0; k < nz; ++k) {
        // UMFPACK counts from 0, the triples from 1.
        ti[k] = t.row[k] - 1;
        tj[k] = t.col[k] - 1;
    }
    std::vector<int> ap(static_cast<std::size_t>(n + 1)), ai(static_cast<std::size_t>(nz));
    std::vector<double> ax(static_cast<std::size_t>(nz));
    // The conversion sums duplicates, so nz is an upper bound for the compressed arrays.
    if (umfpack_di_triplet_to_col(n, n, nz, ti.data(), tj.data(), t.val.data(), ap.data(), ai.data(), ax.data(),
                                  nullptr) != UMFPACK_OK) {
        throw std::runtime_error("umfpack_di_triplet_to_col failed");
    }
    void* symbolic = nullptr;
    void* numeric = nullptr;
    // A singular matrix makes the numeric step return a warning status, which also ends in the
    // exception: there is no reference solution for it.
    if (umfpack_di_symbolic(n, n, ap.data(), ai.data(), ax.data(), &symbolic, nullptr, nullptr) != UMFPACK_OK ||
        umfpack_di_numeric(ap.data(), ai.data(), ax.data(), symbolic, &numeric, nullptr, nullptr) != UMFPACK_OK) {
        throw std::runtime_error("UMFPACK factorisation failed");
    }
    std::vector<double> x(static_cast<std::size_t>(n));
    const int status = umfpack_di_solve(transposed ? UMFPACK_At : UMFPACK_A, ap.data(), ai.data(), ax.data(),
                                        x.data(), b.data(), numeric, nullptr, nullptr);
    // Both objects are freed before the status is tested, so a failed solve releases them too.
    umfpack_di_free_symbolic(&symbolic);
    umfpack_di_free_numeric(&numeric);
    if (status != UMFPACK_OK) throw std::runtime_error("umfpack_di_solve failed");
    return x;
}

std::vector<double> multiply(const Triplets& t, const std::vector<double>& x, bool transposed)
{
    std::vector<double> y(static_cast<std::size_t>(t.n), 0.0);
    for (int k = 0; k < t.nz(); ++k) {
        if (transposed) {
            // The transposed product only swaps the roles of row and column; repeated positions
            // add up by themselves.
            y[t.col[k] - 1] += t.val[k] * x[t.row[k] - 1];
        } else {
            y[t.row[k] - 1] += t.val[k] * x[t.col[k] - 1];
        }
    }
    return y;
}

namespace {

double infinityNorm(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace

double relativeResidual(const Triplets& t, const std::vector<double>& x, const std::vector<double>& b,
                        bool transposed)
{
    // r first holds the product and is then turned into b minus it in place.
    std::vector<double> r = multiply(t, x, transposed);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = b[i] - r[i];
    // ||A||: largest absolute row sum of A (or of A^T), duplicates summed first.
    std::vector<double> sums(static_cast<std::size_t>(t.n), 0.0);
    for (int k = 0; k < t.nz(); ++k) {
        sums[(transposed ? t.col[k] : t.row[k]) - 1] += std::fabs(t.val[k]);
    }
    return infinityNorm(r) / (infinityNorm(sums) * infinityNorm(x) + infinityNorm(b));
}

double relativeDifference(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> d(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) d[i] = x[i] - y[i];
    // y is the reference and sets the scale, so the arguments are not interchangeable: x = (1, 2),
    // y = (1, 4) gives 2/4 = 0.5, the reverse 1. y must not be all zero.
    return infinityNorm(d) / infinityNorm(y);
}

std::vector<double> randomVector(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = dist(gen);
    return v;
}

Triplets randomMatrix(int n, double perRow, unsigned seed, double diagonal)
{
    // One generator feeds both positions and values, so changing the order of draws changes the
    // matrix behind every seed the tests use.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> index(1, n);
    Triplets t;
    t.n = n;
    for (int i = 1; i <= n; ++i) {
        t.add(i, i, diagonal + value(gen));
    }
    // A number of draws, not of entries: n = 80 and perRow = 3 give 240 draws, and those hitting
    // the diagonal or a taken position are dropped without a retry.
    const int extra = static_cast<int>(perRow * n);
    std::set<std::pair<int, int>> taken;
    for (int k = 0; k < extra; ++k) {
        const int r = index(gen);
        const int c = index(gen);
        if (r != c && taken.insert({r, c}).second) t.add(r, c, value(gen));
    }
    return t;
}

Triplets proportionalRows()
{
    Triplets t;
    t.n = 2;
    t.add(1, 1, 2.0);
    t.add(1, 2, 4.0);
    t.add(2, 1, 1.0);
    t.add(2, 2, 2.0);
    return t;
}

std::vector<std::string> captureChannel(const std::function<void()>& f)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("channel6.txt");
    FREDIRECT(path.c_str(), static_cast<int64_t>(path.size()));
    f();
    // Closed before reading, so that the closing line checked below is in the file.
    FCLOSEREDIRECT();
    std::istringstream text(testsupport::readFile(path));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) lines.push_back(line);
    if (lines.size() < 2 || lines.front() != " Fortran routines output: " ||
        lines.back() != " Close fortran routines output.") {
        throw std::runtime_error("unexpected channel file");
    }
    // A run that prints nothing yields an empty vector.
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
}

// Guards may be nested: one inside a loop brings back the enclosing test's settings after each
// case. A new record needs a member, a copy here and an assignment in the destructor.
RecordsGuard::RecordsGuard()
    : ma28control_(MA28CONTROL), ma28info_(MA28INFO), ma28disp_(MA28DISP), ma28refine_(MA28REFINE),
      ma30control_(MA30CONTROL), ma30counts_(MA30COUNTS), ma30pivot_(MA30PIVOT), ma30residual_(MA30RESIDUAL),
      ma30drop_(MA30DROP), mc23control_(MC23CONTROL), ma30pivotstats_(MA30PIVOTSTATS)
{
}

// Also runs when a failed ASSERT returns early from the test.
RecordsGuard::~RecordsGuard()
{
    MA28CONTROL = ma28control_;
    MA28INFO = ma28info_;
    MA28DISP = ma28disp_;
    MA28REFINE = ma28refine_;
    MA30CONTROL = ma30control_;
    MA30COUNTS = ma30counts_;
    MA30PIVOT = ma30pivot_;
    MA30RESIDUAL = ma30residual_;
    MA30DROP = ma30drop_;
    MC23CONTROL = mc23control_;
    MA30PIVOTSTATS = ma30pivotstats_;
}

}  // namespace ma28test
