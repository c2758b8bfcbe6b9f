// The DASSL methods on their own: published stiff problems against scipy's Radau, the sparse
// method beside the dense one, the retries and failure reports, the texts of the return codes,
// the step settings and array sizes, the take-over between drivers and the sparsity files of a
// collecting run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/TKI_base64.h"
#include "daenum/DASSL_host.h"
#include "daenum/DASSL_sparseMode.h"
#include "integrators/INTEG_ddassl.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "problem_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::PatternModel;
using testsupport::StiffProblem;

namespace {

using Solution = std::vector<std::vector<double>>;

// The first evaluation of every step attempt.
const int kStepStartState = 1;

// A model whose residues can be spoiled (NaN) in the evaluations `spoil` names, and that counts
// the reads of its sparsity record.
class FaultyModel : public PatternModel {
public:
    using PatternModel::PatternModel;
    // The real residues are computed first and then overwritten, so a spoiled evaluation has still
    // run the whole model. The solver's residue call mode says which evaluation this is; without a
    // solver the mode is -1.
    void fres(double* time, double* x, double* d, double* r) override
    {
        PatternModel::fres(time, x, d, r);
        const int mode = m_solver != nullptr ? m_solver->getResidueCallMode() : -1;
        // An empty spoil leaves the model healthy. The test for it has to come first, because
        // calling an empty std::function throws.
        if (spoil && spoil(mode))
            std::fill(r, r + nUnknowns, std::numeric_limits<double>::quiet_NaN());
    }
    // Counts the read and then passes the pattern model's record on unchanged, so a test can tell
    // whether a driver kept its pattern or fetched it anew.
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        ++recordReads;
        return PatternModel::gsi(length, chunkLength, chunks);
    }
    std::function<bool(int)> spoil;
    int recordReads = 0;
};

// Index 1 gives the dense method and index 2 the sparse one. The caller owns the result. A missing
// method is only recorded as a failure here and null is still returned, so callers check it before
// use. The method is given a pointer to the model, and the tests declare it after the model so
// that it is destroyed first.
std::unique_ptr<INTEG_method> dassl(int index, INTEG_simula& model)
{
    std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(index, model.getSolver(), &model));
    EXPECT_NE(method, nullptr);
    return method;
}

// Repeated calls up to tout, as the solver makes them; false (and a failure) when a call
// failed.
bool integrate(INTEG_method& method, INTEG_simula& model, double tout)
{
    // One call may stop well short of tout. The method moves model.TIME forward itself through the
    // pointer it gets, and that is what ends the loop.
    for (int calls = 0; model.TIME < tout; ++calls) {
        // Has to start at 0 for each call: a successful call leaves the status as it was, so only
        // a failure makes it nonzero.
        int status = 0;
        std::string reason;
        EXPECT_TRUE(method.integrateTo(&model.TIME, tout, &status, &reason));
        if (status != 0) {
            ADD_FAILURE() << method.name << " failed at " << model.TIME << ": " << reason;
            return false;
        }
        // Ends a run whose time no longer advances. No failure is recorded here, so the caller has
        // to notice the false result.
        if (calls > 1000000) return false;
    }
    return true;
}

// One method carries on through the output times without a restart, and row k holds the state at
// times[k]. On a failure the rows gathered so far are returned, so callers compare the number of
// rows with the number of times before indexing.
Solution runProblem(int index, StiffProblem problem, const std::vector<double>& times, double rtol,
                    double atol)
{
    const daeproblems::Problem start = testsupport::problemStart(problem);
    const int states = testsupport::problemStates(problem);
    PatternModel model(states, start.neq - states);
    testsupport::useProblem(model, problem);
    model.REL_ERROR = rtol;
    model.ABS_ERROR = atol;
    auto method = dassl(index, model);
    Solution rows;
    if (method == nullptr) return rows;
    model.TIME = 0.0;
    for (double tout : times) {
        if (!integrate(*method, model, tout)) return rows;
        // The loop in integrate also ends when the time has passed tout, so this equality is what
        // shows that the method lands exactly on the requested time.
        EXPECT_EQ(model.TIME, tout);
        rows.push_back(model.state());
    }
    return rows;
}

// In these tests code 293 is the notice that an integration is being retried and code 201 the
// report of a failure.
long countOf(const testsupport::PatternModel& model, int code)
{
    return std::count_if(model.results.begin(), model.results.end(),
                         [code](const testsupport::t_validityResult& r) { return r.code == code; });
}

// Robertson's DAE form on a model of its own, with tolerances 1e-6 / 1e-10.
void useRobertsonDae(PatternModel& model)
{
    testsupport::useProblem(model, StiffProblem::robertsonDae);
    model.REL_ERROR = 1e-6;
    model.ABS_ERROR = 1e-10;
    model.TIME = 0.0;
}

struct ProblemCase {
    int index;
    StiffProblem problem;
    std::vector<double> times;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter
// of a failing case, so it has to stay in the namespace of ProblemCase.
void PrintTo(const ProblemCase& c, std::ostream* os)
{
    *os << "IMETHOD " << c.index << " on " << testsupport::radauName(c.problem);
}

class DasslProblems : public testing::TestWithParam<ProblemCase> {};

}  // namespace

TEST_P(DasslProblems, AgreeWithRadau)
{
    const ProblemCase& c = GetParam();
    const Solution ours = runProblem(c.index, c.problem, c.times, 1e-6, 1e-10);
    const Solution radau = testsupport::radauReference(c.problem, 1e-20, c.times);
    // A failed run returns fewer rows than times; stopping here keeps the loops below from
    // indexing past the end.
    ASSERT_EQ(ours.size(), c.times.size());
    ASSERT_EQ(radau.size(), c.times.size());
    for (std::size_t k = 0; k < c.times.size(); ++k) {
        SCOPED_TRACE(c.times[k]);
        ASSERT_EQ(ours[k].size(), radau[k].size());
        for (std::size_t i = 0; i < ours[k].size(); ++i) {
            // Components that the absolute tolerance governs are left out.
            if (std::fabs(radau[k][i]) < 1e-7) continue;
            EXPECT_LE(std::fabs(ours[k][i] - radau[k][i]), 1e-4 * std::fabs(radau[k][i])) << i;
        }
    }
}

// The two Robertson times lie four decades apart, so the second row also tests a long continuation
// with much larger steps from the state reached at 40.
INSTANTIATE_TEST_SUITE_P(
    Stiff, DasslProblems,
    testing::Values(ProblemCase{1, StiffProblem::robertsonDae, {40.0, 4e5}},
                    ProblemCase{2, StiffProblem::robertsonDae, {40.0, 4e5}},
                    ProblemCase{1, StiffProblem::hires, {321.8122}},
                    ProblemCase{2, StiffProblem::hires, {321.8122}},
                    ProblemCase{2, StiffProblem::pollution, {60.0}}));

TEST(Ddassl, RobertsonAtFortyAndTheSparseMethodBesideTheDenseOne)
{
    // The tolerances are far tighter than the agreement asked for below, so that the integration
    // error of either run does not hide a difference between the two matrix treatments.
    const Solution dense = runProblem(1, StiffProblem::robertsonDae, {40.0, 4e5}, 1e-10, 1e-14);
    const Solution sparse = runProblem(2, StiffProblem::robertsonDae, {40.0, 4e5}, 1e-10, 1e-14);
    ASSERT_EQ(dense.size(), 2u);
    ASSERT_EQ(sparse.size(), 2u);
    const std::vector<double> published = {0.7158271, 9.185535e-6, 0.2841637};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(dense[0][i], published[i], 1e-4 * published[i]);
        // The small constant keeps the bound usable for tiny components. For the second one at
        // time 40, about 9.19e-6, the bound is 9.19e-14 + 1e-14, roughly 1.02e-13.
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(sparse[k][i], dense[k][i], 1e-8 * std::fabs(dense[k][i]) + 1e-14);
    }
}

TEST(Ddassl, ACorrectorFailureIsRetriedOnceFromAMovedStartAndTheRunCompletes)
{
    FaultyModel model(2, 1);
    useRobertsonDae(model);
    auto method = dassl(1, model);
    ASSERT_NE(method, nullptr);
    INTEG_solver& solver = *model.getSolver();
    solver.setResidueCallMode(0);
    // The first evaluation of every step attempt fails (the corrector then cannot converge)
    // until the re-initialisation evaluates the model outside the routine's phases.
    bool failing = true;
    // The switch is thrown by the first evaluation in mode 0, which was also set before the run.
    // From then on nothing is spoiled, so the retry meets a healthy model while the first attempt
    // could not succeed.
    model.spoil = [&failing](int mode) {
        if (mode == 0) failing = false;
        return failing && mode == kStepStartState;
    };
    // An arbitrary marker instead of 0: finding it unchanged after the call proves that a retry
    // that succeeds does not touch the status at all, rather than setting it to a success value.
    int status = 77;
    std::string reason;
    EXPECT_TRUE(method->integrateTo(&model.TIME, 40.0, &status, &reason));
    EXPECT_FALSE(failing);
    EXPECT_EQ(countOf(model, 293), 1);
    ASSERT_FALSE(model.results.empty());
    EXPECT_EQ(model.results.front().message, "DASSL method is retrying integration.\n");
    EXPECT_EQ(countOf(model, 201), 0);
    EXPECT_EQ(status, 77);
    EXPECT_GT(model.TIME, 0.0);
    EXPECT_EQ(model.TIME, static_cast<INTEG_ddassl*>(method.get())->reachedTime());
    // The loop is written out instead of using integrate, which clears the status before its calls
    // and would lose the marker.
    while (model.TIME < 40.0) {
        ASSERT_TRUE(method->integrateTo(&model.TIME, 40.0, &status, &reason));
        ASSERT_EQ(status, 77) << reason;
    }
    EXPECT_NEAR(model.dyn[0], 0.7158271, 1e-4);
    EXPECT_EQ(countOf(model, 293), 1);
}

TEST(Ddassl, TenFailedRetriesInARowEndInTheReportWithoutAnother)
{
    FaultyModel model(2, 1);
    useRobertsonDae(model);
    auto method = dassl(1, model);
    ASSERT_NE(method, nullptr);
    // The spoiling never stops here, so the retry fails just like the first attempt and the call
    // ends in a report.
    model.spoil = [](int mode) { return mode == kStepStartState; };
    const std::string text =
        "Reason: \n\nDASSL solver message: The corrector could not converge, probably due to an "
        "inaccurate or ill-conditioned Jacobian.\n\n";
    for (int call = 1; call <= 11; ++call) {
        SCOPED_TRACE(call);
        int status = 0;
        std::string reason;
        EXPECT_TRUE(method->integrateTo(&model.TIME, 40.0, &status, &reason));
        EXPECT_EQ(status, -7);
        // The retry notices stop at ten while the reports go on. After call 10 there are 10
        // notices and 10 reports, after call 11 still 10 notices but 11 reports. The driver
        // therefore has to keep its count of failed retries from one call to the next.
        EXPECT_EQ(countOf(model, 293), std::min(call, 10));
        EXPECT_EQ(countOf(model, 201), call);
        ASSERT_EQ(model.results.back().code, 201);
        EXPECT_NE(model.results.back().message.find(text), std::string::npos) << model.results.back().message;
    }
}

TEST(Ddassl, AnUnreadableSparsityRecordFailsTheStepAndTheRunGoesOn)
{
    PatternModel model(2, 1);
    useRobertsonDae(model);
    ++model.sparseNonZeros;  // the record's header no longer matches
    auto method = dassl(2, model);
    ASSERT_NE(method, nullptr);
    // An earlier run's factorisation ran out of storage; this one never factorises.
    daenum::setDasslSparseFactorFlag(-5);
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        int status = 0;
        std::string reason;
        // The routine prints its read error to standard output, so the output is captured around
        // the call and can be checked.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(method->integrateTo(&model.TIME, 40.0, &status, &reason));
        const std::string out = testing::internal::GetCapturedStdout();
        // The routine refuses a further call after its failure without trying again.
        if (call == 1) {
            EXPECT_NE(out.find(" ERROR reading file -1\n"), std::string::npos) << out;
        }
        EXPECT_EQ(status, -11);
        EXPECT_EQ(model.TIME, 0.0);
        ASSERT_EQ(model.results.back().code, 201);
        EXPECT_NE(model.results.back().message.find("IRES equal to -2 was encountered"), std::string::npos);
        // The factor flag left at -5 belongs to an earlier run. The report must not blame the
        // factorisation when this run failed before reaching one.
        EXPECT_EQ(model.results.back().message.find("sparse factorisation"), std::string::npos)
            << model.results.back().message;
    }
    // The flag is shared by the whole process, so it is cleared again for the tests that follow.
    daenum::setDasslSparseFactorFlag(0);
}

TEST(Ddassl, FactorStorageThatIsTooShortIsNamedInTheReport)
{
    const int n = 1000;
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> column(0, n - 1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<std::vector<int>> columns(n);
    std::vector<std::vector<double>> values(n);
    testsupport::Pattern rows(n);
    for (int i = 0; i < n; ++i) {
        // The diagonal goes in first, and columns are then drawn until the row holds six different
        // ones. A column drawn twice does not enlarge the row, hence a loop on the size and not a
        // count of draws.
        rows[i].insert(i);
        while (rows[i].size() < 6) rows[i].insert(column(random));
        for (int c : rows[i]) {
            columns[i].push_back(c);
            // The five other entries of a row are at most 1 in size, so together they stay below
            // the 10 on the diagonal. The matrix is therefore strictly diagonally dominant and
            // cannot be singular, which leaves the fill-in of the scattered pattern as the reason
            // for the factorisation to fail.
            values[i].push_back(c == i ? -10.0 : value(random));
        }
    }
    PatternModel model(n);
    model.rhs = [&](double, const double* x, double* f) {
        for (int i = 0; i < n; ++i) {
            f[i] = 0.0;
            for (std::size_t k = 0; k < columns[i].size(); ++k) f[i] += values[i][k] * x[columns[i][k]];
        }
    };
    model.setPattern(rows, n);
    std::vector<double> start(n, 1.0);
    model.setState(start);
    model.makeDerivativesConsistent();
    auto method = dassl(2, model);
    ASSERT_NE(method, nullptr);
    int status = 0;
    std::string reason;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(method->integrateTo(&model.TIME, 0.1, &status, &reason));
    testing::internal::GetCapturedStdout();
    EXPECT_LT(status, 0);
    ASSERT_FALSE(model.results.empty());
    EXPECT_EQ(model.results.back().code, 201);
    EXPECT_NE(model.results.back().message.find("storage of 10 x NNZ = " + std::to_string(10 * model.sparseNonZeros)),
              std::string::npos)
        << model.results.back().message;
}

TEST(Ddassl, TheSparseArraysGrowWithTheNonzerosAndAnArrayThatCannotBeAllocatedIsNamed)
{
    // Diffusion along a chain of 10^5 unknowns, y' = A y with A = tridiag(1, -2, 1), started on
    // one eigenvector of A: y(t) = exp(lambda t) y(0). Its dense matrix would need 10^10 entries.
    const int n = 100000;
    const double kPi = 3.14159265358979323846;
    const int mode = n / 2;
    // With this angle sin(angle * (i + 1)) is zero at i = -1 and at i = n, since angle * (n + 1)
    // is a whole multiple of pi. The neighbours missing at both ends of the chain therefore count
    // as zeros, which makes the vector an exact eigenvector. As mode is n / 2, the angle is close
    // to pi / 2 and lambda close to -2.
    const double angle = mode * kPi / (n + 1);
    const double lambda = -4.0 * std::sin(angle / 2.0) * std::sin(angle / 2.0);
    testsupport::Pattern rows(n);
    for (int i = 0; i < n; ++i) {
        for (int j = std::max(i - 1, 0); j <= std::min(i + 1, n - 1); ++j) rows[i].insert(j);
    }
    PatternModel model(n);
    model.rhs = [](double, const double* x, double* f) {
        for (int i = 0; i < n; ++i)
            f[i] = -2.0 * x[i] + (i > 0 ? x[i - 1] : 0.0) + (i + 1 < n ? x[i + 1] : 0.0);
    };
    model.setPattern(rows, n);
    std::vector<double> start(n);
    for (int i = 0; i < n; ++i) start[i] = std::sin(angle * (i + 1));
    model.setState(start);
    model.makeDerivativesConsistent();
    model.REL_ERROR = 1e-8;
    model.ABS_ERROR = 1e-10;
    {
        auto method = dassl(2, model);
        ASSERT_NE(method, nullptr);
        ASSERT_TRUE(integrate(*method, model, 1.0));
        EXPECT_TRUE(model.results.empty()) << model.results.front().message;
        const double decay = std::exp(lambda);
        // A sample of 101 components, from 0 to 99700. The bound is relative to the decay factor,
        // about 0.135, and not to the component, because some components of the sine are close to
        // zero.
        for (int i = 0; i < n; i += 997) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(model.dyn[i], decay * start[i], 1e-6 * decay);
        }
    }

    // The dense figure of 5 x 10^4 unknowns, 2.5 x 10^9 entries, is more than RWORK can count:
    // nothing is allocated, and every call reports what the arrays would need.
    const int wide = 50000;
    // For n unknowns the dense method needs n * (n + 9) + 50 reals and n + 30 integers. With n =
    // 50000 that is 50000 * 50009 + 50 = 2500450050, above the largest 32-bit signed integer,
    // 2147483647.
    PatternModel big(wide);
    big.rhs = [](double, const double* x, double* f) {
        for (int i = 0; i < wide; ++i) f[i] = -x[i];
    };
    auto dense = dassl(1, big);
    ASSERT_NE(dense, nullptr);
    EXPECT_EQ(dense->realWork, nullptr);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        int status = 0;
        std::string reason;
        // The call still returns true; the failure shows only in the status and the reason. The
        // second round checks that the refusal is repeated and the time stays at its start.
        EXPECT_TRUE(dense->integrateTo(&big.TIME, 1.0, &status, &reason));
        EXPECT_EQ(status, -33);
        EXPECT_EQ(big.TIME, 0.0);
        const std::string storage =
            "The work arrays cannot be allocated: RWORK needs 2500450050 and IWORK 50030 entries.\n";
        EXPECT_NE(reason.find("Cannot recover from the integration.\n\n" + storage), std::string::npos) << reason;
        ASSERT_FALSE(big.results.empty());
        EXPECT_EQ(big.results.back().code, 201);
        EXPECT_NE(big.results.back().message.find(storage), std::string::npos);
    }
    // Without arrays the interpolation writes nothing and a restart allocates nothing.
    double x[1] = {-7.0}, xdot[1] = {-9.0};
    dense->interpolate(0.5, x, xdot);
    EXPECT_EQ(x[0], -7.0);
    EXPECT_EQ(xdot[0], -9.0);
    dense->restart(0.0);
    EXPECT_EQ(dense->realWork, nullptr);
    // In DASSL a zero in the first INFO entry announces the first call of a new problem, so the
    // restart has taken effect even without arrays.
    EXPECT_EQ(static_cast<INTEG_ddassl&>(*dense).INFO[0], 0);
}

TEST(Ddassl, TheTextOfEveryReturnCode)
{
    struct Case {
        int idid;
        const char* body;
    };
    const Case cases[] = {
        {-1, "A large amount of work has been expended. (About 500 steps)"},
        {-2, "The error tolerances are too stringent.\nAn estimated proper value for relative "
             "tolerance is 0.0025\nAn estimated proper value for absolute tolerance is 1e-09"},
        {-3, "The local error test cannot be satisfied because you specified a zero\nor NAN "
             "component in LOCALERROR = RELTOL * ABS(DYN(I)) + ABSTOL, which\nmakes the "
             "corresponding computed solution zero. This means a pure\nrelative error test is "
             "impossible for the corresponding component."},
        {-6, "DDASSL had repeated error test failures on the last attempted step."},
        {-7, "The corrector could not converge, probably due to an inaccurate or ill-conditioned "
             "Jacobian."},
        {-8, "The matrix of partial derivatives is singular. Some of your equations may be "
             "redundant, please check them. There might also be no solution or the solution "
             "isn't unique."},
        {-9, "The corrector could not converge. there were repeated error test failures in this "
             "step. There might be a discontinuity or singularity in the solution. Please reset "
             "DASSL before trying to use it again."},
        {-10, "The corrector could not converge because IRES was equal to minus one."},
        {-11, "IRES equal to -2 was encountered and control is being returned to the calling "
              "program."},
        {-12, "DDASSL failed to compute the initial YPRIME."},
        {-33, "Cannot recover from the integration."},
        {-998, "Impossible to continue with integration. Check previous error messages."},
        {-999, "Bad call to DASSL. Possibly an infinite loop. Integration aborted.Probably, either "
               "a hidden discontinuity or a bad initialisation"},
        {-4, "Probably, either a hidden discontinuity or a bad initialisation"},
        {0, "Probably, either a hidden discontinuity or a bad initialisation"},
    };
    // The tolerances are passed for every code, but only the text of -2 contains them. The last
    // two rows, -4 and 0, have no text of their own and get the general sentence. The strings are
    // compared exactly, including the missing space in the text of -999.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idid);
        EXPECT_EQ(INTEG_ddassl::messageForIdid(c.idid, 0.0025, 1e-9),
                  std::string("\n\nDASSL solver message: ") + c.body + "\n\n");
    }
}

TEST(Ddassl, ACodeThatForbidsFurtherCallsGoesStraightToTheReport)
{
    PatternModel model(2, 1);
    useRobertsonDae(model);
    auto method = dassl(1, model);
    ASSERT_NE(method, nullptr);
    auto& driver = static_cast<INTEG_ddassl&>(*method);
    for (int code : {-999, -998}) {
        SCOPED_TRACE(code);
        // The code is planted directly, as if an earlier call had left it. The driver has to look
        // at it before calling the routine, which the evaluation count of 0 confirms.
        driver.IDID = code;
        model.forgetEvaluations();
        int status = 0;
        std::string reason = "earlier text.";
        EXPECT_TRUE(method->integrateTo(&model.TIME, 1.0, &status, &reason));
        EXPECT_EQ(model.residueEvaluations, 0);
        EXPECT_EQ(status, code);
        EXPECT_EQ(model.TIME, 0.0);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test: the text already in reason stays and the message is appended to it.
        EXPECT_EQ(reason.rfind("earlier text.\n\nDASSL solver message: ", 0), 0u) << reason;
        EXPECT_EQ(model.results.back().code, 201);
    }
    // Only the reset clears the planted code; after it the same driver integrates normally.
    method->reset();
    EXPECT_EQ(driver.IDID, 0);
    ASSERT_TRUE(integrate(*method, model, 1.0));
}

TEST(Ddassl, StepSettingsAndTheArraysOfBothModes)
{
    PatternModel model(2, 1);
    useRobertsonDae(model);
    model.INIT_INTEG_STEP = 1e-4;
    model.MAX_INTEG_STEP = 0.5;
    auto dense = dassl(1, model);
    auto sparse = dassl(2, model);
    ASSERT_NE(dense, nullptr);
    ASSERT_NE(sparse, nullptr);
    auto& d = static_cast<INTEG_ddassl&>(*dense);
    auto& s = static_cast<INTEG_ddassl&>(*sparse);
    // Indices here count from 0, so INFO[6] and realWork[1] are DASSL's INFO(7) and RWORK(2), the
    // switch and value of the largest step, and INFO[7] and realWork[2] are INFO(8) and RWORK(3)
    // for the first step.
    EXPECT_EQ(d.INFO[6], 1);
    EXPECT_EQ(d.realWork[1], 0.5);
    EXPECT_EQ(d.INFO[7], 1);
    EXPECT_EQ(d.realWork[2], 1e-4);
    d.setMaxStep(0.0);
    EXPECT_EQ(d.INFO[6], 0);
    EXPECT_EQ(d.realWork[1], 0.0);
    // A value that is not positive turns the setting off. Unlike the largest step, which is
    // overwritten with 0, the old first step of 1e-4 stays in its place and is ignored because the
    // switch is off.
    d.setInitialStep(-1.0);
    EXPECT_EQ(d.INFO[7], 0);
    EXPECT_EQ(d.realWork[2], 1e-4);
    // NEQ 3, NNZ 9, AUX 2: each mode declares the RWORK it holds.
    EXPECT_EQ(d.realWorkLength, 3 * (5 + 3 + 4) + 50);
    EXPECT_EQ(d.rworkCapacity, d.realWorkLength);
    EXPECT_EQ(d.intWorkLength, 3 + 30);
    // The sparse sizes worked out: 108 + 30 + 50 = 188 reals and 225 + 8 + 87 + 62 = 382 integers.
    // The dense method above needs 86 and 33.
    EXPECT_EQ(s.realWorkLength, 12 * 9 + 10 * 3 + 50);
    EXPECT_EQ(s.rworkCapacity, s.realWorkLength);
    EXPECT_EQ(s.intWorkLength, 25 * 9 + 4 * 2 + 29 * 3 + 62);
    EXPECT_EQ(s.rparCapacity, 3 * 3 + 9);
    EXPECT_EQ(d.INFO[2], 1);
    EXPECT_EQ(d.INFO[3], 1);
    EXPECT_EQ(d.intParams[3], 4);
    EXPECT_EQ(d.evalWork[2], 0.25);
    EXPECT_EQ(d.evalWork[3], 0.4);
}

TEST(Ddassl, DriversTakingTurnsReadTheirPatternsAgainAtEverySwitch)
{
    FaultyModel first(2, 1);
    FaultyModel second(2, 1);
    useRobertsonDae(first);
    useRobertsonDae(second);
    auto a = dassl(2, first);
    auto b = dassl(2, second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    int status = 0;
    std::string reason;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // Three calls in a row add a single read: the first takes over from the other driver and
        // reads the record, the next two find their own pattern still in place.
        for (int call = 0; call < 3; ++call) ASSERT_TRUE(a->integrateTo(&first.TIME, 40.0, &status, &reason));
        EXPECT_EQ(first.recordReads, round);
        ASSERT_TRUE(b->integrateTo(&second.TIME, 40.0, &status, &reason));
        EXPECT_EQ(second.recordReads, round);
        // The cast goes through INTEG_ddassl because the host is one of its base classes and its
        // address may differ from that of the method.
        EXPECT_EQ(currentDasslHost(), static_cast<DASSL_host*>(static_cast<INTEG_ddassl*>(b.get())));
    }
    EXPECT_EQ(status, 0) << reason;
    // A driver that goes away leaves no current host behind.
    b.reset();
    EXPECT_EQ(currentDasslHost(), nullptr);
    ASSERT_TRUE(a->integrateTo(&first.TIME, 40.0, &status, &reason));
    // The other driver is gone, but it was the last one to run, so this driver has to take over
    // and read its record a fourth time.
    EXPECT_EQ(first.recordReads, 4);
}

TEST(Ddassl, ACollectingRunWritesTheModelsRecordWhenItsDriverGoesAway)
{
    // The store is shared by the whole process. It is emptied first so that entries left by
    // another test do not end up in this model's files.
    sparsityStore().dimension = -1;
    sparsityStore().entries.clear();
    testsupport::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    // The sparsity files are written to the current directory, so the test moves into a temporary
    // one and goes back afterwards.
    std::filesystem::current_path(dir.path());
    {
        PatternModel model(2, 1);
        useRobertsonDae(model);
        auto method = dassl(1, model);
        ASSERT_NE(method, nullptr);
        method->collectSparsityInfo();
        ASSERT_TRUE(integrate(*method, model, 40.0));
        unsigned length = 0, piece = 0;
        const char** pieces = nullptr;
        ASSERT_TRUE(model.gsi(&length, &piece, &pieces));
        std::string text;
        // The record comes as pieces of equal length except the last, which may be shorter. With a
        // length of 10 and pieces of 4 the loop appends 4, 4 and 2 characters.
        for (unsigned at = 0, k = 0; at < length; at += piece, ++k) text.append(pieces[k], std::min(piece, length - at));
        const std::string record = base64Decode(text);
        // Destroying the driver is what writes the files, so they can only be read after this
        // line.
        method.reset();
        EXPECT_EQ(testsupport::readFile(dir.file("sparsityInfo.spa")), record);
        EXPECT_NE(testsupport::readFile(dir.file("sparsityInfo.txt")).find("Number of dynamics: 2\n"),
                  std::string::npos);
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(sparsityStore().dimension, -1);
    sparsityStore().entries.clear();
}

TEST(Ddassl, ASparsityRecordThatChangesSizesTheArraysAgain)
{
    PatternModel model(2, 1);
    useRobertsonDae(model);
    auto method = dassl(2, model);
    ASSERT_NE(method, nullptr);
    auto& s = static_cast<INTEG_ddassl&>(*method);
    EXPECT_EQ(s.intWorkLength, 25 * 9 + 4 * 2 + 29 * 3 + 62);
    // Model code hands out a larger record after the method was made: rows 1 and 3 also hold
    // the diagonal's neighbours, row 2 a derivative too (still the full pattern in G).
    model.setPattern({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 3);
    ASSERT_EQ(model.sparseAuxSize, 3);
    ASSERT_TRUE(integrate(*method, model, 40.0));
    // Only the auxiliary size has grown, from 2 to 3, which adds 4 integers: 382 becomes 386.
    // RWORK does not depend on it and stays at 188. The new sizes are taken up during the
    // integration, without making the method again.
    EXPECT_EQ(s.intWorkLength, 25 * 9 + 4 * 3 + 29 * 3 + 62);
    EXPECT_EQ(s.rworkCapacity, 12 * 9 + 10 * 3 + 50);
    EXPECT_NEAR(model.dyn[0], 0.7158271, 1e-4);
}

TEST(Ddassl, JacobianNonlinearityReportsNameTheKindOfTheColumnAndFollowTheSwitch)
{
    // x' = -z with 0 = z^2 - x^4: both columns of the algebraic row are nonlinear, x a state and
    // z an algebraic unknown. With DBG3 the dense matrix measures every entry against TJNITG.
    for (bool reports : {true, false}) {
        SCOPED_TRACE(reports);
        PatternModel model(1, 1);
        model.rhs = [](double, const double* x, double* f) { f[0] = -x[1]; };
        model.algebraic = [](double, const double* x, double* r) {
            r[0] = x[1] * x[1] - x[0] * x[0] * x[0] * x[0];
        };
        model.setState({1.0, 1.0});
        // Consistent with the start: z = 1 satisfies the algebraic equation and gives x' = -1.
        model.der[0] = -1.0;
        model.REL_ERROR = model.ABS_ERROR = 1e-6;
        model.setDebugLevel(3);
        model.solverFactors[0] = 1e-9;
        model.solverFlags[0] = reports;
        auto method = dassl(1, model);
        ASSERT_NE(method, nullptr);
        ASSERT_TRUE(integrate(*method, model, 0.5));
        // Collected over the reports, since a report names one column. With the switch off both
        // have to stay false, while the solution must be the same.
        bool derivative = false, algebraic = false;
        for (const auto& r : model.results) {
            if (r.code != 233) continue;
            // The time with 17 significant digits, the column's name and the model's equation.
            EXPECT_EQ(r.message.rfind("At time ", 0), 0u) << r.message;
            EXPECT_NE(r.message.find("\nDAE equation with nonlinearity problems:\nUnknown equation\nTo deactivate"),
                      std::string::npos)
                << r.message;
            derivative = derivative || r.message.find("\nVariable type: Derivative\n") != std::string::npos;
            algebraic = algebraic || r.message.find("\nVariable type: Algebraic\n") != std::string::npos;
        }
        EXPECT_EQ(derivative, reports);
        EXPECT_EQ(algebraic, reports);
        // On the branch z = x^2 the system reduces to x' = -x^2 with x(0) = 1, so x(t) = 1 / (1 +
        // t), which is 1 / 1.5 at time 0.5.
        EXPECT_NEAR(model.dyn[0], 1.0 / 1.5, 1e-4);
    }
}
