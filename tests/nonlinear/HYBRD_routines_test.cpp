// The routines under the hybrid Powell solver against cminpack's on random data: the norm over
// all three magnitude ranges, QR with and without pivoting, the explicit Q, the rank-one update
// and its rotations, the dogleg step over the whole range of step bounds, and the difference
// Jacobian (dense and banded), all to 1e-13 relative; and the one stated difference of the
// dense Jacobian, its step for components near zero.
#include "nonlinear/HYBRD.h"

#include "HYBRD_system.h"

#include <cminpack.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using hybrdtest::RecordingSystem;
using Vector = std::vector<double>;

constexpr double kTolerance = 1e-13;

// Our machine precision is the decimal 2.22044604926e-16, cminpack's the exact 2^-52: results
// that divide by it differ by their ratio, 4.6e-12.
constexpr double kPrecisionTolerance = 1e-11;

// Each element within `tolerance` of the reference, relative to the larger magnitude.
void expectSame(const Vector& ours, const Vector& theirs, const std::string& what, double tolerance = kTolerance)
{
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    int reported = 0;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        const double a = ours[k], b = theirs[k];
        const double scale = std::max(std::fabs(a), std::fabs(b));
        if (!(std::fabs(a - b) <= tolerance * scale) && reported++ < 5) {
            ADD_FAILURE() << what << "[" << k << "]: ours " << a << ", cminpack " << b;
        }
    }
}

class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
    Vector vector(std::size_t n, double lo = -1.0, double hi = 1.0)
    {
        Vector v(n);
        for (double& e : v) e = uniform(lo, hi);
        return v;
    }
    // |value| log-uniform in [lo, hi], random sign.
    double magnitude(double lo, double hi)
    {
        const double v = std::exp(uniform(std::log(lo), std::log(hi)));
        return uniform(0.0, 1.0) < 0.5 ? -v : v;
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }

private:
    std::mt19937 engine_;
};

TEST(HybridRoutines, NormEqualsCminpackForSmallMiddleAndLargeComponents)
{
    Random random(110);
    // Ranges of |x(i)|: below the small limit 3.834e-20, between, above the large one
    // (1.304e19 / n).
    struct Range {
        double lo, hi;
    };
    const Range small{1e-300, 1e-20}, middle{1e-19, 1e17}, large{1e19, 1e300};
    const std::vector<std::vector<Range>> mixes = {
        {small}, {middle}, {large}, {small, middle}, {middle, large}, {small, large}, {small, middle, large}};
    for (const auto& mix : mixes) {
        for (int n : {1, 2, 8}) {
            for (int trial = 0; trial < 50; ++trial) {
                Vector x(static_cast<std::size_t>(n));
                for (double& e : x) {
                    const Range& r = mix[static_cast<std::size_t>(random.pick(0, static_cast<int>(mix.size()) - 1))];
                    e = random.pick(0, 9) == 0 ? 0.0 : random.magnitude(r.lo, r.hi);
                }
                expectSame({ENORM(&n, x.data())}, {enorm(n, x.data())}, "ENORM n=" + std::to_string(n));
            }
        }
    }
    const int zero = 0;
    EXPECT_EQ(ENORM(&zero, nullptr), 0.0);
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(DPMPAR(&i), (std::vector<double>{2.22044604926e-16, 2.22507385852e-308, 1.79769313485e+308}[i - 1]));
    }
}

// A QR factorisation by both implementations, from the same matrix.
struct Factored {
    Vector a, rdiag, acnorm;
    std::vector<int> ipvt;
};

Factored qrfacOurs(int m, int n, Vector a, bool pivot)
{
    Factored f{std::move(a), Vector(static_cast<std::size_t>(n)), Vector(static_cast<std::size_t>(n)),
               std::vector<int>(static_cast<std::size_t>(n))};
    Vector wa(static_cast<std::size_t>(n));
    const int pivotWord = pivot ? -1 : 0;
    QRFAC(&m, &n, f.a.data(), &m, &pivotWord, f.ipvt.data(), &n, f.rdiag.data(), f.acnorm.data(), wa.data());
    return f;
}

Factored qrfacTheirs(int m, int n, Vector a, bool pivot)
{
    Factored f{std::move(a), Vector(static_cast<std::size_t>(n)), Vector(static_cast<std::size_t>(n)),
               std::vector<int>(static_cast<std::size_t>(n))};
    Vector wa(static_cast<std::size_t>(n));
    qrfac(m, n, f.a.data(), m, pivot ? 1 : 0, f.ipvt.data(), n, f.rdiag.data(), f.acnorm.data(), wa.data());
    return f;
}

struct Shape {
    int m, n;
    bool pivot;
    const char* kind;  // "random", "rank-deficient": equal columns and a zero column
};

TEST(HybridRoutines, QrFactorisationAndItsQEqualCminpack)
{
    const Shape shapes[] = {{8, 8, false, "random"}, {8, 8, true, "random"},       {11, 8, false, "random"},
                            {11, 8, true, "random"}, {5, 8, false, "random"},      {8, 8, true, "rank-deficient"},
                            {8, 8, false, "rank-deficient"}};
    Random random(111);
    for (const Shape& s : shapes) {
        for (int trial = 0; trial < 20; ++trial) {
            const std::string what = std::to_string(s.m) + "x" + std::to_string(s.n) + (s.pivot ? " pivoted " : " ") +
                                     s.kind + " #" + std::to_string(trial);
            SCOPED_TRACE(what);
            const auto mm = static_cast<std::size_t>(s.m);
            Vector a = random.vector(mm * static_cast<std::size_t>(s.n), -2.0, 2.0);
            if (std::string(s.kind) == "rank-deficient") {
                std::copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(mm), a.begin() + 3 * static_cast<std::ptrdiff_t>(mm));
                std::fill(a.begin() + 5 * static_cast<std::ptrdiff_t>(mm), a.begin() + 6 * static_cast<std::ptrdiff_t>(mm), 0.0);
            }
            const Factored ours = qrfacOurs(s.m, s.n, a, s.pivot);
            const Factored theirs = qrfacTheirs(s.m, s.n, a, s.pivot);
            expectSame(ours.a, theirs.a, "a");
            expectSame(ours.rdiag, theirs.rdiag, "rdiag");
            expectSame(ours.acnorm, theirs.acnorm, "acnorm");
            if (s.pivot) {
                EXPECT_EQ(ours.ipvt, theirs.ipvt);
            }

            // Q (m by m) from the factored form, by each implementation from the same input.
            Vector q(mm * mm, 0.0);
            std::copy(ours.a.begin(), ours.a.begin() + static_cast<std::ptrdiff_t>(mm * static_cast<std::size_t>(std::min(s.m, s.n))), q.begin());
            for (std::size_t k = mm * static_cast<std::size_t>(std::min(s.m, s.n)); k < q.size(); ++k) {
                q[k] = random.uniform(-1.0, 1.0);  // columns QFORM must overwrite
            }
            Vector qOurs = q, qTheirs = q, wa(mm);
            QFORM(&s.m, &s.n, qOurs.data(), &s.m, wa.data());
            qform(s.m, s.n, qTheirs.data(), s.m, wa.data());
            expectSame(qOurs, qTheirs, "Q");
        }
    }
}

struct Update {
    Vector s, v, w;
    bool sing;
};

TEST(HybridRoutines, RankOneUpdateAndItsRotationsEqualCminpack)
{
    Random random(112);
    struct Case {
        int m, n;
        const char* kind;  // "random", "zeros in v", "singular": a zero diagonal element that survives
    };
    const Case cases[] = {{8, 8, "random"}, {11, 8, "random"}, {8, 8, "zeros in v"}, {8, 8, "singular"}, {1, 1, "random"}};
    for (const Case& c : cases) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.n) + " " + c.kind + " #" + std::to_string(trial));
            const std::string kind = c.kind;
            const int ls = c.n * (2 * c.m - c.n + 1) / 2;
            Vector s = random.vector(static_cast<std::size_t>(ls), -3.0, 3.0);
            Vector u = random.vector(static_cast<std::size_t>(c.m));
            Vector v = random.vector(static_cast<std::size_t>(c.n));
            if (kind == "zeros in v") {
                v[1] = v[4] = 0.0;
            }
            if (kind == "singular") {
                // Nothing rotates (v = e(n)) and nothing is added (u = 0): the zero stays.
                std::fill(u.begin(), u.end(), 0.0);
                std::fill(v.begin(), v.end(), 0.0);
                v.back() = 1.0;
                s[static_cast<std::size_t>(c.m)] = 0.0;  // the second diagonal element
            }
            Update ours{s, v, Vector(static_cast<std::size_t>(c.m)), false};
            Update theirs = ours;
            int singOurs = 0, singTheirs = 0;
            R1UPDT(&c.m, &c.n, ours.s.data(), &ls, u.data(), ours.v.data(), ours.w.data(), &singOurs);
            r1updt(c.m, c.n, theirs.s.data(), ls, u.data(), theirs.v.data(), theirs.w.data(), &singTheirs);
            expectSame(ours.s, theirs.s, "s");
            expectSame(ours.v, theirs.v, "v");
            expectSame(ours.w, theirs.w, "w");
            EXPECT_EQ(singOurs & 1, singTheirs & 1);
            EXPECT_EQ(singOurs != 0, kind == "singular");

            // The rotations just made, and arbitrary codes on both sides of 1, applied to a
            // matrix and to a row vector.
            std::vector<std::pair<Vector, Vector>> codes = {{ours.v, ours.w}};
            Vector cv(static_cast<std::size_t>(c.n)), cw(static_cast<std::size_t>(c.m));
            for (double& e : cv) e = random.magnitude(0.01, 100.0);
            for (double& e : cw) e = random.magnitude(0.01, 100.0);
            codes.emplace_back(cv, cw);
            for (const auto& [rv, rw] : codes) {
                for (int rows : {c.m, 1}) {
                    Vector a = random.vector(static_cast<std::size_t>(rows * c.n), -2.0, 2.0);
                    Vector aOurs = a, aTheirs = a;
                    R1MPYQ(&rows, &c.n, aOurs.data(), &rows, rv.data(), rw.data());
                    r1mpyq(rows, c.n, aTheirs.data(), rows, rv.data(), rw.data());
                    expectSame(aOurs, aTheirs, "R1MPYQ rows=" + std::to_string(rows));
                }
            }
        }
    }
}

TEST(HybridRoutines, DoglegStepEqualsCminpackForEveryStepBound)
{
    Random random(113);
    const int n = 8, lr = n * (n + 1) / 2;
    for (const char* kind : {"random", "zero diagonal", "zero column", "zero right side"}) {
        for (int trial = 0; trial < 10; ++trial) {
            SCOPED_TRACE(std::string(kind) + " #" + std::to_string(trial));
            Vector r = random.vector(static_cast<std::size_t>(lr), -2.0, 2.0);
            Vector diag = random.vector(n, 0.5, 2.0);
            Vector qtb = random.vector(n, -3.0, 3.0);
            const std::string k = kind;
            // Row i of the packed upper triangle starts at 1 + (i-1)(2n-i+2)/2.
            const auto rowStart = [](int i) { return static_cast<std::size_t>((i - 1) * (2 * n - i + 2) / 2); };
            if (k == "zero diagonal") r[rowStart(5)] = 0.0;
            if (k == "zero column") {
                for (int i = 1; i <= 3; ++i) r[rowStart(i) + static_cast<std::size_t>(3 - i)] = 0.0;
            }
            if (k == "zero right side") std::fill(qtb.begin(), qtb.end(), 0.0);
            for (double delta = 1e-5; delta < 1e6; delta *= 3.0) {
                Vector xOurs(n), xTheirs(n), wa1(n), wa2(n);
                DOGLEG(&n, r.data(), &lr, diag.data(), qtb.data(), &delta, xOurs.data(), wa1.data(), wa2.data());
                dogleg(n, r.data(), lr, diag.data(), qtb.data(), delta, xTheirs.data(), wa1.data(), wa2.data());
                // A zero diagonal element is replaced by a multiple of the machine precision.
                expectSame(xOurs, xTheirs, "x at delta " + std::to_string(delta),
                           k == "zero diagonal" ? kPrecisionTolerance : kTolerance);
            }
        }
    }
}

// A smooth system of 8 equations, coupled through a random matrix: f = B sin(x) + x^3/3 + c.
RecordingSystem::Function smoothSystem(const Vector& b, const Vector& c)
{
    return [b, c](int n, const double* x, double* f) {
        for (int i = 0; i < n; ++i) {
            double sum = c[static_cast<std::size_t>(i)] + x[i] * x[i] * x[i] / 3.0;
            for (int j = 0; j < n; ++j) sum += b[static_cast<std::size_t>(j * n + i)] * std::sin(x[j]);
            f[i] = sum;
        }
    };
}

TEST(HybridRoutines, DifferenceJacobianEqualsCminpackDenseAndBanded)
{
    Random random(114);
    const int n = 8;
    RecordingSystem system(smoothSystem(random.vector(n * n), random.vector(n)));
    struct Case {
        int ml, mu;
        bool small;  // components near zero (the banded step is the same rule in both)
    };
    // epsfcn 1e-10 gives both implementations the step 1e-5*|x(j)|: their dense rules differ
    // only for |x(j)| < 1, tested below.
    const double epsfcn = 1e-10;
    for (const Case& c : {Case{n - 1, n - 1, false}, Case{1, 2, false}, Case{1, 2, true}, Case{0, 0, true}}) {
        for (int trial = 0; trial < 10; ++trial) {
            SCOPED_TRACE("ml " + std::to_string(c.ml) + " mu " + std::to_string(c.mu) + " #" + std::to_string(trial));
            Vector x(n);
            for (double& e : x) e = c.small ? (random.pick(0, 3) == 0 ? 0.0 : random.magnitude(1e-6, 0.5)) : random.magnitude(1.0, 3.0);
            const Vector fvec = system.at(x);
            Vector xOurs = x, xTheirs = x, jOurs(n * n, -7.0), jTheirs(n * n, -7.0), wa1(n), wa2(n);
            int iflag = 2;
            FDJAC1(RecordingSystem::residues, &n, xOurs.data(), fvec.data(), jOurs.data(), &n, &iflag, &c.ml, &c.mu, &epsfcn,
                   wa1.data(), wa2.data());
            EXPECT_EQ(iflag, 2);
            fdjac1(hybrdtest::cminpackResidues, nullptr, n, xTheirs.data(), fvec.data(), jTheirs.data(), n, c.ml, c.mu, epsfcn,
                   wa1.data(), wa2.data());
            expectSame(jOurs, jTheirs, "fjac");
            EXPECT_EQ(xOurs, x) << "x is restored";
        }
    }
}

TEST(HybridRoutines, DenseDifferenceStepNeverFallsBelowEps)
{
    // A step eps*|x(j)| would vanish in the rounding of x(j) for these components, and the
    // column with it: the step max(eps, eps*|x(j)|) keeps every column close to the derivative.
    Random random(115);
    const int n = 8;
    const Vector b = random.vector(n * n);
    const Vector x = {0.0, 1e-300, -1e-9, 0.5, -0.999, 1.0, -4.0, 10.0};
    for (double epsfcn : {0.0, 1e-10}) {
        SCOPED_TRACE("epsfcn " + std::to_string(epsfcn));
        const double eps = std::sqrt(std::max(epsfcn, 2.22044604926e-16));
        RecordingSystem system(smoothSystem(b, random.vector(n)));
        const Vector fvec = system.at(x);
        Vector xs = x, fjac(n * n), wa1(n), wa2(n);
        int iflag = 2;
        const int band = n - 1;
        FDJAC1(RecordingSystem::residues, &n, xs.data(), fvec.data(), fjac.data(), &n, &iflag, &band, &band, &epsfcn, wa1.data(),
               wa2.data());
        ASSERT_EQ(system.count(), n);
        for (int j = 0; j < n; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            Vector expected = x;
            expected[uj] = x[uj] + std::max(eps, eps * std::fabs(x[uj]));
            EXPECT_EQ(system.evaluations()[uj].x, expected) << "column " << j + 1;
            for (int i = 0; i < n; ++i) {
                const auto k = static_cast<std::size_t>(j * n + i);
                const double derivative = b[k] * std::cos(x[uj]) + (i == j ? x[uj] * x[uj] : 0.0);
                const double scale = 1.0 + std::fabs(x[uj]) * std::fabs(x[uj]);
                EXPECT_NEAR(fjac[k], derivative, 1e-4 * scale) << "row " << i + 1 << ", column " << j + 1;
            }
        }
    }
}

}  // namespace
