// The Newton solver the equation solver keeps per system between its solves: a sequence of
// steady solves and solves of model code, with settings, frozen states and names changed between
// them, gives bit for bit the points, counts and reports of the same sequence with a Newton
// solver built afresh for every solve; the kept set-up is built again exactly when something
// its settings record depends on changes, and a solve of a system inside its own solve gets one
// of its own. The reports of box solves that nobody reads are not made, and the reports that are
// made keep their numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_newtonSetups.h"
#include "solver/INTEG_solver.h"
#include "keeping_manager.h"
#include "steady_model.h"
#include "test_support.h"

namespace {

using hybrdtest::Problem;
using steadytest::steady;
using steadytest::SystemModel;

// x^2 = 2, the system model code hands over.
class SquareRoot : public INTEG_interfaceFresAlg {
public:
    bool isEmpty() override { return false; }
    void callResidues(int*, double* x, double* r, int*) override { r[0] = x[0] * x[0] - 2.0; }
};

std::uint64_t bits(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The report numbers (anchors "Residue-<k>-<report>") left out: they count the reports of the
// whole process.
std::string withoutReportNumbers(const std::string& text)
{
    return std::regex_replace(text, std::regex("Residue-([0-9]+)-[0-9]+"), "Residue-$1-#");
}

// Everything a solve leaves that the tests compare.
struct Outcome {
    int status = 0, code = 0;
    std::string text, report;
    int residues = 0, jacobians = 0, iterations = 0;
    std::vector<std::uint64_t> point;
    std::uint64_t error = 0;

    bool operator==(const Outcome& o) const
    {
        return status == o.status && code == o.code && text == o.text && report == o.report &&
               residues == o.residues && jacobians == o.jacobians && iterations == o.iterations &&
               point == o.point && error == o.error;
    }
};

// A changing sequence of solves: the steady system from its start, again from where it ended,
// with a step limit and a tolerance set for single unknowns, with the first state frozen and
// the model's settings changed, and a system of model code at two boxes in between.
std::vector<Outcome> runSequence(bool freshEverySolve)
{
    const Problem& p = hybrdtest::problemNamed("helical_valley");
    SystemModel model(p.n, [f = p.f](int n, const double* x, double* r) { f(n, x, r); }, 1);
    INTEG_solver* solver = model.getSolver();
    model.SMETHOD = 1;
    model.TOLTYPE = 2;
    model.TOLERANCE = 1e-10;
    model.m_debugLevel = 3;
    const std::vector<double> start = p.start(p.n);

    std::vector<Outcome> outcomes;
    const auto record = [&](int status, int code, const std::string& text, const INTEG_calculation_stamp& stamp,
                            const double* x, int n) {
        Outcome o;
        o.status = status;
        o.code = code;
        o.text = text;
        o.report = withoutReportNumbers(stamp.furtherText);
        o.residues = stamp.residues;
        o.jacobians = stamp.jacobians;
        o.iterations = stamp.validIterations;
        o.error = bits(stamp.largestError);
        for (int i = 0; i < n; ++i) o.point.push_back(bits(x[i]));
        outcomes.push_back(o);
    };
    const auto steadySolve = [&]() {
        if (freshEverySolve) solver->newtonSetups.clear();
        const steadytest::SteadyRun run = steady(model);
        record(run.status, run.code, run.text, solver->calcStamp(), model.dyn, p.n);
        if (freshEverySolve) {
            EXPECT_EQ(solver->newtonSetups.size(), 1u);
        }
    };
    const auto modelCodeSolve = [&](int box, double from) {
        if (freshEverySolve) solver->newtonSetups.clear();
        SquareRoot system;
        double x = from, r = 0.0;
        int code = 0;
        std::string text;
        const bool ok = solver->solveExternalSystem(&system, 1, &x, &r, &code, box, text);
        INTEG_calculation_stamp stamp;
        stamp.largestError = r;
        record(ok ? 1 : 0, code, text, stamp, &x, 1);
    };

    std::copy(start.begin(), start.end(), model.dyn);
    steadySolve();
    steadySolve();
    modelCodeSolve(3, 1.0);
    modelCodeSolve(0, 0.5);
    std::copy(start.begin(), start.end(), model.dyn);
    // The unknowns of this model have no symbols: all of them go by one name.
    solver->storeJacobianInfo(solver->getDynamicVarName(0, -1), 1e-7, 1e-6, 0.75, 1e20, 0, 0, 0, 0);
    model.NL_STEP_REL = 0.05;
    steadySolve();
    std::copy(start.begin(), start.end(), model.dyn);
    EXPECT_TRUE(solver->setResidueInfo(2, 1e-4, 2, 1.0));
    steadySolve();
    modelCodeSolve(3, 3.0);
    std::copy(start.begin(), start.end(), model.dyn);
    model.frozenStates[0] = 1;
    model.der[0] = start[0];
    steadySolve();
    model.frozenStates[0] = 0;
    model.MAXITER = 3;
    std::copy(start.begin(), start.end(), model.dyn);
    steadySolve();
    model.MAXITER = 200;
    model.TOLERANCE = 1e-6;
    steadySolve();
    return outcomes;
}

TEST(NewtonSetups, KeptSolverSolvesAsOneBuiltForEachSolve)
{
    const std::vector<Outcome> kept = runSequence(false);
    const std::vector<Outcome> fresh = runSequence(true);
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE("solve " + std::to_string(k + 1));
        EXPECT_TRUE(kept[k] == fresh[k]) << kept[k].text << "\n" << fresh[k].text;
        EXPECT_EQ(kept[k].report, fresh[k].report);
    }
    // Every solve converged but the one limited by MAXITER (code 5, its report made by the
    // failure).
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const bool limited = k + 2 == kept.size();
        EXPECT_EQ(kept[k].code, limited ? 5 : 1) << k;
    }
    EXPECT_EQ(kept[kept.size() - 2].status, 11);
    EXPECT_NE(kept[kept.size() - 2].report.find("Maximum number of iterations"), std::string::npos);
    EXPECT_NE(kept.front().report.find("Calculated Jacobian Matrix"), std::string::npos);
}

TEST(NewtonSetups, BuiltAgainWhenTheirRecordWouldChange)
{
    SystemModel model(3, [](int, const double* x, double* r) { r[0] = r[1] = r[2] = x[0]; }, 2);
    INTEG_solver* solver = model.getSolver();
    solver->residueBoxes = {{-1, 0, {1, 2, 3}}, {2, 1, {2, 3}}};
    INTEG_newtonSetups& setups = solver->newtonSetups;
    const auto builtNow = [&](int box, int n, bool flag) { return setups.acquire(*solver, box, n, flag).built(); };

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Each change gives what it changes another value than it had.
    const std::vector<Change> changes = {
        {"DEBUG_LEVEL", [&] { model.m_debugLevel += 1; }},
        {"TOLTYPE", [&] { model.TOLTYPE = model.TOLTYPE == 1 ? 2 : 1; }},
        {"TOLERANCE", [&] { model.TOLERANCE *= 2.0; }},
        {"a NaN TOLERANCE", [&] { model.TOLERANCE = std::nan(""); }},
        {"a finite TOLERANCE again", [&] { model.TOLERANCE = 1e-6; }},
        {"MAXITER", [&] { model.MAXITER += 1; }},
        {"MAXFEVAL", [&] { model.MAXFEVAL += 1; }},
        {"MAXJACEVAL", [&] { model.MAXJACEVAL += 1; }},
        {"MAXBROYDEN", [&] { model.MAXBROYDEN += 1; }},
        {"NL_DX_ABS", [&] { model.NL_DX_ABS *= 2.0; }},
        {"NL_DX_REL", [&] { model.NL_DX_REL *= 2.0; }},
        {"NL_STEP_ABS", [&] { model.NL_STEP_ABS = model.NL_STEP_ABS == 2.0 ? 3.0 : 2.0; }},
        {"NL_STEP_REL", [&] { model.NL_STEP_REL *= 0.5; }},
        {"a residue setting", [&] { solver->setResidueInfo(1, 1e-3, 2, 1.0); }},
        {"the same residue setting again", [&] { solver->setResidueInfo(1, 1e-3, 2, 1.0); }},
        {"a Jacobian setting", [&] { solver->storeJacobianInfo("X", 1e-3, 0, 0, 0, 0, 0, 0, 0); }},
        {"a frozen state", [&] { model.frozenStates[1] = 1 - model.frozenStates[1]; }},
        {"the extra unknowns' names", [&] { solver->extraUnknownNames.push_back("u"); }},
        {"the extra residues' names", [&] { solver->extraResidueNames.push_back("r"); }},
        {"a box's first residue", [&] { solver->residueBoxes[1].residueOffset += 1; }},
        {"a box's residues", [&] { solver->residueBoxes[1].residueIds[0] += 1; }},
        {"another box", [&] { solver->residueBoxes.push_back({7, 2, {3}}); }},
    };
    for (const auto& [box, n, flag] : {std::tuple<int, int, bool>{-1, 3, true}, {2, 2, true}, {-2, 1, false}}) {
        SCOPED_TRACE("box " + std::to_string(box));
        EXPECT_TRUE(builtNow(box, n, flag));
        EXPECT_FALSE(builtNow(box, n, flag));
        // another number of unknowns or box flag is another record
        EXPECT_TRUE(builtNow(box, n + 1, flag));
        EXPECT_TRUE(builtNow(box, n, flag));
        EXPECT_TRUE(builtNow(box, n, !flag));
        EXPECT_FALSE(builtNow(box, n, flag));
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            c.apply();
            EXPECT_TRUE(builtNow(box, n, flag));
            EXPECT_FALSE(builtNow(box, n, flag));
        }
    }
    // A set-up in use is not handed out again: the inner lease has a solver of its own.
    builtNow(-1, 3, true);
    const INTEG_newtonSetups::Lease outer = setups.acquire(*solver, -1, 3, true);
    {
        const INTEG_newtonSetups::Lease inner = setups.acquire(*solver, -1, 3, true);
        EXPECT_TRUE(inner.built());
        EXPECT_NE(&inner.newton(), &outer.newton());
    }
    EXPECT_FALSE(outer.built());
}

// Steady solves (their stamp is the solver's own) around a box of model code below the top level,
// whose stamp ends with the call: at DEBUG_LEVEL 3 every converged solve makes a report, the box's
// is made only for a log that takes it, and either way it takes its number.
TEST(NewtonSetups, BoxReportMadeOnlyForALogAndNumberedAlways)
{
    for (const bool logOn : {false, true}) {
        SCOPED_TRACE(logOn ? "log on" : "log off");
        testsupport::KeepingManager keeping;
        SystemModel model(1, [](int, const double* x, double* r) { r[0] = x[0] - 3.0; });
        // A log that keeps what it is handed; the model's own one is off.
        if (logOn) model.setManager(&keeping);
        model.setLogProgramme(true);
        INTEG_solver* solver = model.getSolver();
        model.SMETHOD = 1;
        model.TOLTYPE = 2;
        model.m_debugLevel = 3;
        const auto reportNumber = [](const std::string& report) {
            std::smatch m;
            EXPECT_TRUE(std::regex_search(report, m, std::regex("Residue-1-([0-9]+)"))) << report;
            return m.empty() ? -1 : std::stoi(m[1]);
        };

        model.dyn[0] = 1.0;
        ASSERT_EQ(steady(model).status, 8);
        const int first = reportNumber(solver->calcStamp().furtherText);
        SquareRoot system;
        double x = 1.0, r = 0.0;
        int code = 0;
        std::string text;
        ASSERT_TRUE(solver->solveExternalSystem(&system, 1, &x, &r, &code, 3, text));
        model.dyn[0] = 1.0;
        ASSERT_EQ(steady(model).status, 8);
        EXPECT_EQ(reportNumber(solver->calcStamp().furtherText), first + 2);
        int boxReports = 0;
        for (const auto& [tag, block] : keeping.handler->blocks)
            if (tag == "DBG3" && block.find("BOX 3 ITERATION") != std::string::npos) ++boxReports;
        EXPECT_EQ(boxReports, logOn ? 1 : 0);
    }
}

}  // namespace
