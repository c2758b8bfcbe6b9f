// The published test problems solved by HYBRD1, by cminpack's hybrd1 and by scipy's
// root(method='hybr'): the same roots to 1e-8, with the evaluation counts side by side in the
// output. cminpack's hybrd with HYBRD1's own settings (step-bound factor 0.1) is shown beside
// them: the factor decides which root a problem with several roots ends at.
#include <cminpack.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
#include "HYBRD_system.h"
#include "reference_outcomes.h"
#include "nonlinear/HYBRD.h"
#include "test_support.h"

namespace {

using hybrdtest::Problem;
using hybrdtest::cminpackResidues;
using hybrdtest::difference;
using hybrdtest::Outcome;
using hybrdtest::RecordingSystem;
using Vector = std::vector<double>;

constexpr double kTol = 1e-12;

RecordingSystem::Function of(const Problem& p)
{
    return [f = p.f](int n, const double* x, double* out) { f(n, x, out); };
}

Outcome cminpackHybrd1(const Problem& p)
{
    RecordingSystem system(of(p));
    Outcome o{0, 0, p.start(p.n), 0};
    Vector fvec(o.x.size()), wa(static_cast<std::size_t>(hybrdWorkSize(p.n)));
    o.info = hybrd1(cminpackResidues, nullptr, p.n, o.x.data(), fvec.data(), kTol, wa.data(), static_cast<int>(wa.size()));
    o.nfev = system.count();
    return o;
}

TEST(HybridProblems, RootsAgreeWithCminpackAndScipy)
{
    // The trigonometric problem is left out: from its standard start no implementation reaches
    // a root (ours ends with 2, cminpack with 4, scipy with 5).
    std::vector<Problem> list;
    for (const auto& p : hybrdtest::problems()) {
        if (p.name != "trigonometric") list.push_back(p);
    }
    const auto scipy = hybrdtest::referenceOutcomes("1e-12 100", list, false);
    ASSERT_EQ(scipy.size(), list.size());

    std::printf("%-29s %17s | %13s | %13s | %13s | %s\n", "problem (n)", "HYBRD1 info/it/ev", "hybrd1 inf/ev",
                "f=0.1 inf/ev", "scipy st/ev", "difference to hybrd1, f=0.1, scipy");
    for (std::size_t k = 0; k < list.size(); ++k) {
        const Problem& p = list[k];
        SCOPED_TRACE(p.name);
        RecordingSystem counter(of(p));
        const auto run = hybrdtest::runHybrd1(p.start(p.n), kTol);
        const Outcome a{run.info, counter.count(), run.x, 0};
        const Outcome b = cminpackHybrd1(p), c = hybrdtest::cminpackAsHybrd1(p, p.start(p.n), kTol);
        const Outcome& s = scipy[k];
        const double db = difference(a.x, b.x), dc = difference(a.x, c.x), ds = difference(a.x, s.x);
        std::printf("%-26s(%2d) %5d %4d %6d | %6d %6d | %6d %6d | %6d %6d | %.1e %.1e %.1e\n", p.name.c_str(), p.n,
                    a.info, run.iterations, a.nfev, b.info, b.nfev, c.info, c.nfev, s.info, s.nfev, db, dc, ds);

        EXPECT_EQ(a.info, 1);
        // At the singular root of Powell's function the references' step test never passes:
        // they end at the root with "no further progress" (4, or 5 for slow progress), where
        // the residue test converges.
        for (int info : {b.info, c.info, s.info}) {
            if (p.name == "powell_singular") {
                EXPECT_TRUE(info == 4 || info == 5) << info;
            } else {
                EXPECT_EQ(info, 1);
            }
        }
        EXPECT_LE(dc, 1e-8);
        if (p.name == "brown_almost_linear") {
            // Roots (1, ..., 1) and (a, ..., a, a^(1-n)): the step-bound factor 100 leads to the
            // first, 0.1 to the second.
            const double alpha = a.x[0];
            EXPECT_NEAR(alpha, 0.9794303033, 1e-9);
            EXPECT_NEAR(a.x.back(), std::pow(alpha, 1 - p.n), 1e-8);
            EXPECT_LE(difference(b.x, s.x), 1e-8);
            continue;
        }
        EXPECT_LE(db, 1e-8);
        EXPECT_LE(ds, 1e-8);
    }
}

}  // namespace
