// The DASSL routines allocate nothing: the counting replacements of DAE_allocationCounter.h
// (operator new and, outside the sanitizer builds, malloc, calloc and realloc) see no
// allocation during whole runs, dense and banded, with failures, messages and the initial
// derivatives.
#include "DAE_problems.h"
#include "DASSL_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "DAE_allocationCounter.h"

namespace {

using daetest::Counting;

TEST(DasslAllocation, TheHooksCount)
{
    long seen;
    {
        // Through volatile pointers, so the compiler cannot drop the pairs.
        void* (*volatile allocate)(std::size_t) = std::malloc;
        void (*volatile release)(void*) = std::free;
        void* (*volatile allocateNew)(std::size_t) = ::operator new;
        void (*volatile releaseNew)(void*) noexcept = ::operator delete;
        Counting c;
        release(allocate(16));
        releaseNew(allocateNew(16));
        seen = c.allocations();
    }
#ifdef DASSL_TEST_SANITIZED
    EXPECT_EQ(seen, 1);
#else
    EXPECT_EQ(seen, 3);  // operator new counts itself and its malloc
#endif
}

TEST(DasslAllocation, NoneDuringWholeRuns)
{
    const auto p = daeproblems::robertsonStart();
    dasslharness::Harness dense({3}, [](double t, const double* y, const double* yp, double* f,
                                        int&) { daeproblems::robertson(t, y, yp, f); });
    dense.y = p.y0;
    dense.yp = {0.0, 0.0, 0.0};  // inconsistent: the initial derivatives are computed
    dense.info[10] = 1;
    dense.rtol = 1e-8;
    dense.atol = 1e-14;
    dense.recordMessages = false;
    dense.reductions.reserve(100000);

    const daeproblems::Heat1D heat{200};
    dasslharness::Options bandOptions;
    bandOptions.neq = heat.n;
    bandOptions.banded = true;
    bandOptions.ml = 1;
    bandOptions.mu = 1;
    dasslharness::Harness band(bandOptions, [&heat](double t, const double* y, const double* yp,
                                                    double* f, int&) { heat.residual(t, y, yp, f); });
    const auto hp = heat.start();
    band.y = hp.y0;
    band.yp = hp.yp0;
    band.recordMessages = false;
    band.reductions.reserve(100000);

    dasslharness::Harness failing({2}, [](double t, const double* y, const double* yp, double* f,
                                          int& ires) {
        f[0] = yp[0] + y[0];
        f[1] = yp[1] + y[1];
        if (t > 0.2) {
            ires = -2;
        }
    });
    failing.y = {1.0, 1.0};
    failing.yp = {-1.0, -1.0};
    failing.recordMessages = false;
    failing.reductions.reserve(100000);

    int denseResult = 0;
    int bandResult = 0;
    int failResult = 0;
    int unanswered = 0;
    long seen;
    {
        Counting c;
        // A short first interval keeps the initial derivatives' first step small.
        denseResult = dense.integrateTo(1e-3);
        if (denseResult == 3) {
            denseResult = dense.integrateTo(4e5);
        }
        bandResult = band.integrateTo(0.1);
        failResult = failing.integrateTo(1.0);
        unanswered = failing.call(1.0);  // the -998 message
        seen = c.allocations();
    }
    EXPECT_EQ(denseResult, 3);
    EXPECT_EQ(bandResult, 3);
    EXPECT_EQ(failResult, -11);
    EXPECT_EQ(unanswered, -11);
    EXPECT_GT(dense.nst(), 100);
    EXPECT_EQ(seen, 0);
}

}  // namespace
