// The Newton-Raphson solver takes the same path as before, bit for bit: over the published test
// problems and a set of settings (Broyden updates or none, step limits, each tolerance type, a
// second solve on the same object, a model whose values the residues read and write, with the
// snapshot and without, the trace of every iteration, an inequality group that switches its
// equation), every evaluation's point, residues and residue-call mode, the model values the
// residues saw, the result and counters and the full report are hashed and compared with
// data/newton_path_hashes.txt, which the solver wrote before its bookkeeping was trimmed
// (ZELINT_WRITE_NEWTON_HASHES=<file> writes it again).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
#include "inequality_model.h"
#include "newton_system.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "recorded_hashes.h"
#include "solver_fixture.h"

namespace {

using newtontest::RecordingResidues;

// A hash with the solver's vectors too.
class Hash : public testsupport::BitHash {
public:
    using BitHash::add;
    void add(const std::vector<double>& values)
    {
        add(static_cast<int>(values.size()));
        for (double v : values) add(v);
    }
};

// The settings a case changes from the defaults of newton_system.h.
struct Variant {
    std::string name;
    std::function<void(INTEG_solver_info&)> adjust;
};

const std::vector<Variant>& variants()
{
    static const std::vector<Variant> list = {
        {"defaults", [](INTEG_solver_info&) {}},
        {"no_broyden", [](INTEG_solver_info& info) { info.maxBroyden = 0; }},
        {"two_broyden_step_limits",
         [](INTEG_solver_info& info) {
             info.maxBroyden = 2;
             for (int i = 0; i < info.n; ++i) {
                 info.stepRel[i] = 0.2;
                 info.stepAbs[i] = 0.5;
             }
         }},
        {"reltol_delta",
         [](INTEG_solver_info& info) {
             info.tolType = 4;
             info.tolerance = 1e-8;
         }},
        {"abstol",
         [](INTEG_solver_info& info) {
             info.tolType = 2;
             for (int i = 0; i < info.n; ++i) info.resTol[i] = 1e-9;
         }},
        {"few_iterations", [](INTEG_solver_info& info) { info.maxIter = 7; }},
        {"wide_differences",
         [](INTEG_solver_info& info) {
             for (int i = 0; i < info.n; ++i) {
                 info.dxAbs[i] = 1e-4;
                 info.dxRel[i] = 1e-3;
             }
         }},
    };
    return list;
}

void addEvaluations(Hash& h, const RecordingResidues& residues)
{
    h.add(residues.count());
    for (const auto& e : residues.evaluations) {
        h.add(e.x);
        h.add(e.f);
        h.add(e.mode);
    }
}

void addOutcome(Hash& h, INTEG_NewtonRaphson& newton, bool ok, int status, const std::vector<double>& x,
                const std::vector<double>& f)
{
    h.add(ok ? 1 : 0);
    h.add(status);
    h.add(x);
    h.add(f);
    h.add(newton.getIterations());
    h.add(newton.getJacobianEvals());
    h.add(newton.getResiduesEvals());
    h.add(newton.getResidueNorm());
}

// The full report without the process-wide report number in its anchors, which depends on the
// reports made before.
std::string fullReport(INTEG_NewtonRaphson& newton, int box)
{
    std::string report;
    newton.htmlReport(report, box, false, std::string(), nullptr);
    static const std::regex number("(Residue-[0-9]+-)[0-9]+");
    return std::regex_replace(report, number, "$1#");
}

// Plain systems without an equation solver, every problem under every variant, and a second
// solve on the same object from the first one's end scaled back towards the start.
void hashPlainSystems(std::map<std::string, std::uint64_t>& hashes)
{
    for (const auto& problem : hybrdtest::problems()) {
        for (const Variant& variant : variants()) {
            INTEG_solver_info info;
            newtontest::fillDefaults(info, problem.n);
            variant.adjust(info);
            INTEG_NewtonRaphson newton(info, nullptr);
            RecordingResidues residues([&](int n, const double* x, double* f) { problem.f(n, x, f); });
            newton.m_functor = &residues;
            Hash h;
            for (int solve = 0; solve < 2; ++solve) {
                std::vector<double> x = problem.start(problem.n);
                if (solve == 1) {
                    for (double& v : x) v *= 10.0;
                }
                std::vector<double> f(x.size(), 0.0);
                int status = -99;
                const bool ok = newton.solve(x.data(), f.data(), &status, -1);
                addOutcome(h, newton, ok, status, x, f);
            }
            addEvaluations(h, residues);
            hashes[problem.name + "/" + variant.name] = h.value();
        }
    }
}

// Model code whose residues read model values the previous evaluation wrote (the Jacobian's
// columns see what the snapshot puts back, or what the last evaluation left), through the
// equation solver, with the trace of every iteration at DEBUG_LEVEL 3.
void hashModelSystems(std::map<std::string, std::uint64_t>& hashes)
{
    for (const char* name : {"rosenbrock", "powell_singular", "wood", "helical_valley", "chebyquad",
                             "broyden_tridiagonal"}) {
        const hybrdtest::Problem& problem = hybrdtest::problemNamed(name);
        for (bool saveModelState : {true, false}) {
            for (int box : {-1, 2}) {
                testsupport::SolverModel model;
                INTEG_solver* solver = model.getSolver();
                model.nUnkR = 3;
                model.unkR = INTEG_simula::allocReals(3);
                model.nUnkI = 1;
                model.unkI = INTEG_simula::allocInts(1);
                model.nUnkS = 1;
                model.unkS = INTEG_simula::allocTexts(1);
                model.unkR[0] = -1.0;
                INTEG_solver_info info;
                newtontest::fillDefaults(info, problem.n);
                info.saveModelState = saveModelState;
                info.debugLevel = 3;
                info.maxBroyden = 3;
                INTEG_NewtonRaphson newton(info, solver);
                Hash h;
                RecordingResidues residues(
                    [&](int n, const double* x, double* f) {
                        h.add(model.unkR[0]);
                        h.add(model.unkR[1]);
                        h.add(model.unkI[0]);
                        h.add(model.unkS[0]);
                        problem.f(n, x, f);
                        // A residue that depends on what the model kept from the evaluation before.
                        f[0] += 1e-9 * std::tanh(model.unkR[0]);
                        model.unkR[0] = x[0] + 0.5 * model.unkR[1];
                        model.unkR[1] = f[n - 1];
                        model.unkI[0] += 1;
                        model.unkS[0] = model.unkI[0] % 3 == 0 ? "even" : "odd";
                    },
                    solver);
                newton.m_functor = &residues;
                std::vector<double> x = problem.start(problem.n);
                std::vector<double> f(x.size(), 0.0);
                int status = -99;
                const bool ok = newton.solve(x.data(), f.data(), &status, box);
                addOutcome(h, newton, ok, status, x, f);
                addEvaluations(h, residues);
                h.add(static_cast<int>(newton.m_records.size()));
                h.add(fullReport(newton, box));
                hashes[std::string("model/") + name + (saveModelState ? "/snapshot" : "/no_snapshot") + "/box" +
                       std::to_string(box)] = h.value();
            }
        }
    }
}

// A saturated group whose enforced inequality switches at a trial point, with and without the
// object's request for a fresh Jacobian, at DEBUG_LEVEL 2.
void hashInequalitySystems(std::map<std::string, std::uint64_t>& hashes)
{
    for (bool force : {true, false}) {
        for (double limit : {5.0, -3.0}) {
            inequalitytest::Problem problem;
            inequalitytest::Evaluator evaluator(problem.point,
                                                [limit](const inequalitytest::Point& p, double* values, double* limits) {
                                                    values[0] = p.x[0];
                                                    limits[0] = 10.0;
                                                    values[1] = 2.0 * p.x[0] + 0.1 * p.x[1];
                                                    limits[1] = 2.0 * limit;
                                                });
            INTEG_inequalities& o = problem.object;
            ASSERT_TRUE(o.addGroup("g", 2, &evaluator, false));
            ASSERT_TRUE(o.addInequality("g", "x=target", 3, 1, 0.0));
            ASSERT_TRUE(o.addInequality("g", "x<limit", 2, 2, 0.0));
            o.setForceCalculateJacobianIfEquationChanges(force);
            INTEG_solver& solver = problem.solver();
            INTEG_solver_info info;
            newtontest::fillDefaults(info, 2, 1e-10);
            info.debugLevel = 2;
            RecordingResidues residues(
                [&](int, const double* point, double* f) {
                    problem.point.x = {point[0], point[1]};
                    f[0] = o.getResidueOfGroup("g", 0.0, nullptr);
                    f[1] = point[1] * point[1] - 4.0 + 0.01 * point[0];
                },
                &solver);
            INTEG_NewtonRaphson newton(info, &solver);
            newton.m_functor = &residues;
            solver.currentNewton = &newton;
            solver.inequalities = &o;
            o.m_satisfyMainNow = true;
            o.m_groups["g"].pendingMain = true;
            std::vector<double> x = {0.0, 1.0}, f = {0.0, 0.0};
            int status = -99;
            const bool ok = newton.solve(x.data(), f.data(), &status, -1);
            solver.currentNewton = nullptr;
            solver.inequalities = nullptr;
            Hash h;
            addOutcome(h, newton, ok, status, x, f);
            addEvaluations(h, residues);
            h.add(fullReport(newton, -1));
            hashes[std::string("inequality/") + (force ? "force" : "keep") + "/limit" + std::to_string(limit)] =
                h.value();
        }
    }
}

std::map<std::string, std::uint64_t> computeHashes()
{
    std::map<std::string, std::uint64_t> hashes;
    hashPlainSystems(hashes);
    hashModelSystems(hashes);
    hashInequalitySystems(hashes);
    return hashes;
}

TEST(NewtonPaths, EveryEvaluationResultAndReportAsBefore)
{
    const std::map<std::string, std::uint64_t> hashes = computeHashes();
    if (testsupport::compareWithRecordedHashes(hashes, std::string(TEST_DATA_DIR) + "/newton_path_hashes.txt",
                                               "ZELINT_WRITE_NEWTON_HASHES")) {
        GTEST_SKIP() << "wrote " << hashes.size() << " hashes";
    }
}

}  // namespace
