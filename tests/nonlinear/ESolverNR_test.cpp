// The Newton-Raphson solver for model code: the published test problems solved through it agree
// with cminpack's hybrd and scipy's fsolve (the evaluation counts of the three side by side in
// the output), and its life cycle: no main model, consecutive solves, reset, the empty system.
#include <cminpack.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
#include "HYBRD_system.h"
#include "newton_system.h"
#include "reference_outcomes.h"
#include "nonlinear/ESolverNR.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "solver_fixture.h"
#include "test_support.h"

namespace {

using hybrdtest::difference;
using hybrdtest::Outcome;
using hybrdtest::Problem;
using hybrdtest::RecordingSystem;
using newtontest::RecordingResidues;
using Vector = std::vector<double>;

const std::vector<std::string> kProblems = {"rosenbrock", "powell_singular", "helical_valley", "broyden_tridiagonal"};

// cminpack's hybrd as hybrd1 sets it up (step-bound factor 100), with its Jacobians counted
// from the calls it makes with iflag 2.
Outcome cminpackHybrd(const Problem& p)
{
    RecordingSystem system([f = p.f](int n, const double* x, double* out) { f(n, x, out); });
    const int n = p.n, lr = n * (n + 1) / 2;
    const auto nn = static_cast<std::size_t>(n);
    Outcome o;
    o.x = p.start(n);
    Vector fvec(nn), diag(nn, 1.0), fjac(nn * nn), r(static_cast<std::size_t>(lr)), qtf(nn), w1(nn), w2(nn), w3(nn),
        w4(nn);
    int nfev = 0;
    o.info = hybrd(hybrdtest::cminpackResidues, nullptr, n, o.x.data(), fvec.data(), 1e-12, 200 * (n + 1), n - 1,
                   n - 1, 0.0, diag.data(), 2, 100.0, 0, &nfev, fjac.data(), n, r.data(), lr, qtf.data(), w1.data(),
                   w2.data(), w3.data(), w4.data());
    o.nfev = system.count();
    int columns = 0;
    for (const auto& e : system.evaluations()) columns += e.iflag == 2 ? 1 : 0;
    o.njev = columns / n;
    return o;
}

TEST(ModelCodeNewton, PublishedProblemsAgreeWithCminpackAndScipy)
{
    std::vector<Problem> list;
    for (const auto& name : kProblems) list.push_back(hybrdtest::problemNamed(name));
    const auto scipy = hybrdtest::referenceOutcomes("--fsolve 1e-12", list, true);
    ASSERT_EQ(scipy.size(), list.size());

    std::printf("%-24s | %-18s | %-18s | %-18s | %s\n", "problem (n)", "Newton st/ev/jac", "hybrd inf/ev/jac",
                "fsolve ier/ev/jac", "difference to hybrd, fsolve");
    for (std::size_t k = 0; k < list.size(); ++k) {
        const Problem& p = list[k];
        SCOPED_TRACE(p.name);
        testsupport::SolverModel model;
        model.TOLERANCE = 1e-12;
        ESolverNR solver;
        solver.setMainModel(&model);
        RecordingResidues residues([f = p.f](int n, const double* x, double* out) { f(n, x, out); });
        Vector x = p.start(p.n), f(static_cast<std::size_t>(p.n));
        int status = -9;
        const bool ok = solver.solve(&residues, p.n, x.data(), f.data(), &status);
        ASSERT_NE(solver.m_newton, nullptr);
        const Outcome mine{status, solver.m_newton->getResiduesEvals(), x, solver.m_newton->getJacobianEvals()};
        const Outcome reference = cminpackHybrd(p);
        const Outcome& s = scipy[k];
        const double dr = difference(mine.x, reference.x), ds = difference(mine.x, s.x);
        std::printf("%-20s(%2d) | %4d %6d %6d | %4d %6d %6d | %4d %6d %6d | %.1e %.1e\n", p.name.c_str(), p.n,
                    mine.info, mine.nfev, mine.njev, reference.info, reference.nfev, reference.njev, s.info, s.nfev,
                    s.njev, dr, ds);

        EXPECT_TRUE(ok);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(mine.nfev, residues.count());
        EXPECT_LE(dr, 1e-8);
        EXPECT_LE(ds, 1e-8);
        // A variant of the same method: evaluation counts of the same order as the references'.
        EXPECT_LE(mine.nfev, 4 * std::max(reference.nfev, s.nfev));
        EXPECT_GE(mine.njev, 1);
        // f holds the residues at the root returned.
        Vector expected(f.size());
        p.f(p.n, x.data(), expected.data());
        EXPECT_EQ(f, expected);
    }
}

TEST(ModelCodeNewton, WithoutMainModelNothingHappens)
{
    ESolverNR solver;
    RecordingResidues residues([](int, const double* x, double* f) { f[0] = x[0] - 1.0; });
    double x = 0.0, f = 0.0;
    int status = 42;
    EXPECT_FALSE(solver.solve(&residues, 1, &x, &f, &status));
    EXPECT_EQ(status, 42);
    EXPECT_EQ(residues.count(), 0);
    EXPECT_EQ(solver.m_newton, nullptr);
}

TEST(ModelCodeNewton, SolvesResetAndTheEmptySystem)
{
    testsupport::SolverModel model;
    ESolverNR solver;
    solver.setMainModel(&model);
    RecordingResidues residues([](int, const double* x, double* f) { f[0] = x[0] * x[0] - 9.0; });

    double x = 1.0, f = 0.0;
    int status = 0;
    EXPECT_TRUE(solver.solve(&residues, 1, &x, &f, &status));
    EXPECT_EQ(status, 1);
    EXPECT_NEAR(x, 3.0, 1e-6);
    INTEG_NewtonRaphson* first = solver.m_newton;
    ASSERT_NE(first, nullptr);
    const int firstCount = first->getResiduesEvals();

    // a second solve starts a Newton object of its own (the sanitizer run sees the first freed)
    x = -1.0;
    EXPECT_TRUE(solver.solve(&residues, 1, &x, &f, &status));
    EXPECT_NEAR(x, -3.0, 1e-6);
    ASSERT_NE(solver.m_newton, nullptr);
    EXPECT_EQ(solver.m_newton->getResiduesEvals(), residues.count() - firstCount);

    solver.reset();
    EXPECT_EQ(solver.m_newton, nullptr);
    solver.reset();
    EXPECT_EQ(solver.m_newton, nullptr);

    // n = 0: one call with n = 0, status 1
    RecordingResidues empty([](int, const double*, double*) {});
    status = 0;
    EXPECT_TRUE(solver.solve(&empty, 0, nullptr, nullptr, &status));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(empty.count(), 1);

    // the model's settings reach the solve: a refused setting gives 0 without a call
    model.NL_DX_ABS = 0.0;
    RecordingResidues refused([](int, const double* x, double* f) { f[0] = x[0]; });
    x = 1.0;
    EXPECT_FALSE(solver.solve(&refused, 1, &x, &f, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(refused.count(), 0);
}

}  // namespace
