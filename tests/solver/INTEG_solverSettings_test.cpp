// The settings the solver hands every algebraic solve (the record filled from the model, the
// residue settings by number and the Jacobian settings by name), the variables traced in the
// Newton records, and the residue log's selection of calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "nonlinear/INTEG_newtonRecords.h"
#include "plant_model.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"
#include "test_support.h"

namespace {

using testsupport::SolverModel;

// The model's own settings in the tests below.
void setModelDefaults(SolverModel& model)
{
    // All values differ from one another, so a setting copied into the wrong field makes a
    // comparison fail.
    model.m_debugLevel = 3;
    model.TOLTYPE = 4;
    model.TOLERANCE = 1e-7;
    model.MAXITER = 77;
    model.MAXFEVAL = 88;
    model.MAXJACEVAL = 9;
    model.MAXBROYDEN = 11;
    // These four stand in for the first four values of a Jacobian setting when a variable has none
    // of its own or gives an unusable one.
    model.NL_DX_ABS = 1e-9;
    model.NL_DX_REL = 2e-8;
    model.NL_STEP_ABS = 5.0;
    model.NL_STEP_REL = 0.5;
    // Replaces an unusable tolerance, the eighth value of a Jacobian setting.
    model.ABS_ERROR = 1e-4;
}

// Residue settings are found by number and unknown settings by name, and both end up in one record
// indexed from 0. Each case selects a system by its box number: -2 is the set of extra equations,
// -1 the global system, and a positive number a box.
TEST(SolverSettings, RecordFilledFromTheModelAndBothTables)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    setModelDefaults(model);
    // residue settings by number: 1 RELTOL, 2 FRACTOL, 11 RELTOL_DELTA (box 3 from position 10)
    ASSERT_TRUE(solver->setResidueInfo(1, 1e-3, 1, 2.0));
    // The type given is not always the type recorded: 1 and 4 arrive in the record as 2, while 3
    // stays 3. The expected residues below rely on this.
    ASSERT_TRUE(solver->setResidueInfo(2, 1e-2, 3, 3.0));
    ASSERT_TRUE(solver->setResidueInfo(11, 1e-5, 4, 4.0));
    // the second call for a number replaces the first
    ASSERT_TRUE(solver->setResidueInfo(12, 9.0, 3, 9.0));
    ASSERT_TRUE(solver->setResidueInfo(12, 1e-6, 2, 5.0));
    // Numbers start at 1, so 0 is refused.
    EXPECT_FALSE(solver->setResidueInfo(0, 1.0, 2, 1.0));
    // Jacobian settings by name
    solver->storeJacobianInfo("B", 1e-3, 1e-4, 0.25, 0.125, 0, 0, 0, 0);
    // The first four values become dxAbs, dxRel, stepAbs and stepRel of the unknown; the record
    // checks below do not look at the other four.
    solver->storeJacobianInfo("C", 2e-3, 2e-4, 0.5, 0.0625, 0, 0, 0, 0);
    // The key really ends in a dash, to show that such a name is looked up and recorded unchanged.
    solver->storeJacobianInfo("D-", 3e-3, 3e-4, 0.75, 0.03125, 0, 0, 0, 0);
    // The position counts from 0 and residue numbers from 1: box 3 at position 10 gives its two
    // residues the numbers 11 and 12. Box 8 is left out on purpose for a case below.
    solver->residueBoxes = {{3, 10, {}}, {5, -1, {}}};

    // The name given may differ from the one recorded: "A-B" is recorded as "B" and "-C" as "C",
    // the part after the dash.
    struct Unknown {
        std::string given, recorded;
        double dxAbs, dxRel, stepAbs, stepRel;
    };
    const Unknown byDefault{"", "", 1e-9, 2e-8, 5.0, 0.5};
    struct Residue {
        int type;
        double tolerance, scale;
    };
    // The tolerance is the model's TOLERANCE; type 2 and scale 1 apply when no setting exists for
    // the number.
    const Residue defaults{2, 1e-7, 1.0};
    struct Case {
        const char* what;
        int box;
        std::vector<std::string> residueNames;
        std::vector<Unknown> unknowns;
        std::vector<Residue> residues;
    };
    // In the first case "A-B" has no setting of its own, so the one stored for "B" applies. The
    // third residue has number 3, for which nothing was set, and so takes the defaults.
    const std::vector<Case> cases = {
        {"extra equations: numbers 1, 2, 3; names by position",
         -2,
         {"R1", "R2"},
         {{"A-B", "B", 1e-3, 1e-4, 0.25, 0.125},
          {"C", "C", 2e-3, 2e-4, 0.5, 0.0625},
          // no entry of its own, none under its shortened name either: the defaults, shortened
          {"X-Y", "Y", 1e-9, 2e-8, 5.0, 0.5}},
         {{2, 1e-3, 2.0}, {3, 1e-2, 3.0}, defaults}},
        {"names ending in '-' or without '-' are looked up once",
         -2,
         {"R1", "R2", "R3"},
         {{"D-", "D-", 3e-3, 3e-4, 0.75, 0.03125}, {"E", "E", 1e-9, 2e-8, 5.0, 0.5}, {"-C", "C", 2e-3, 2e-4, 0.5, 0.0625}},
         {{2, 1e-3, 2.0}, {3, 1e-2, 3.0}, defaults}},
        {"box 3 numbers its residues from 11", 3, {}, {byDefault, byDefault}, {{2, 1e-5, 4.0}, {2, 1e-6, 5.0}}},
        {"a box with position -1 takes the defaults", 5, {}, {byDefault, byDefault}, {defaults, defaults}},
        {"a box without entry takes the defaults", 8, {}, {byDefault}, {defaults}},
        {"the global system numbers from 1", -1, {}, {byDefault, byDefault}, {{2, 1e-3, 2.0}, {3, 1e-2, 3.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> unknownNames;
        for (const auto& u : c.unknowns) unknownNames.push_back(u.given);
        // Called for box cases as well, where it replaces the names of the case before with empty
        // ones.
        solver->assignExtraEquationNames(c.residueNames, unknownNames);
        // The number of unknowns decides the size of the record; the list of residue names may be
        // shorter.
        const int n = static_cast<int>(c.unknowns.size());
        INTEG_solver_info info;
        solver->fillSolverInfo(info, c.box, n, false);
        EXPECT_EQ(info.n, n);
        EXPECT_FALSE(info.saveModelState);
        EXPECT_EQ(info.debugLevel, 3);
        EXPECT_EQ(info.tolType, 4);
        EXPECT_EQ(info.tolerance, 1e-7);
        EXPECT_EQ(info.maxIter, 77);
        EXPECT_EQ(info.maxFEval, 88);
        EXPECT_EQ(info.maxJacEval, 9);
        EXPECT_EQ(info.maxBroyden, 11);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const Unknown& u = c.unknowns[static_cast<std::size_t>(i)];
            const Residue& r = c.residues[static_cast<std::size_t>(i)];
            EXPECT_EQ(info.resType[i], r.type);
            EXPECT_EQ(info.resTol[i], r.tolerance);
            EXPECT_EQ(info.resScale[i], r.scale);
            EXPECT_EQ(info.dxAbs[i], u.dxAbs);
            EXPECT_EQ(info.dxRel[i], u.dxRel);
            EXPECT_EQ(info.stepAbs[i], u.stepAbs);
            EXPECT_EQ(info.stepRel[i], u.stepRel);
            // Names are compared for the extra equations only, since the box cases here describe
            // no names. A residue beyond the end of the given list must have an empty name.
            if (c.box == -2) {
                EXPECT_EQ(info.unkNames[i], u.recorded);
                EXPECT_EQ(info.resNames[i],
                          static_cast<std::size_t>(i) < c.residueNames.size() ? c.residueNames[static_cast<std::size_t>(i)]
                                                                              : std::string());
            }
        }
    }

    // the record reaches the Newton solver: ABSTOL per residue, the per-unknown settings
    solver->assignExtraEquationNames({"R1"}, {"A-B"});
    INTEG_solver_info info;
    solver->fillSolverInfo(info, -2, 1, true);
    INTEG_NewtonRaphson newton(info, solver);
    // Residue number 1 was set with type 1, which the record turns into 2 before the Newton solver
    // copies it.
    EXPECT_EQ(newton.m_resType, std::vector<int>{2});
    EXPECT_EQ(newton.m_unkNames, std::vector<std::string>{"B"});
    EXPECT_EQ(newton.m_stepRel, std::vector<double>{0.125});
    // The Newton solver works with 400 here, although the record filled from this model carries
    // MAXFEVAL, 88.
    EXPECT_EQ(newton.m_maxFEval, 400);
    EXPECT_TRUE(newton.m_saveModelState);
}

// Each value is judged by its place. The first four must be positive or the model's defaults
// replace them, the fifth and sixth become 0, an unknown constraint code becomes 0, and the
// tolerance falls back to ABS_ERROR.
TEST(SolverSettings, JacobianSettingsReplaceWhatIsNotUsable)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    setModelDefaults(model);
    // Every ordered comparison with NaN is false, so a test that only looks for values at or below
    // zero would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Values = INTEG_solver::t_jacobianSetting;
    struct Case {
        const char* what;
        Values given, stored;
    };
    // In the negative row the constraint -1 survives because it is a code, whereas the -1 in the
    // other places is replaced. In the last row 1.5 lies between two codes and becomes 0.
    const std::vector<Case> cases = {
        {"all usable", {1e-3, 1e-4, 2.0, 0.2, 3.0, 4.0, 2.0, 1e-2}, {1e-3, 1e-4, 2.0, 0.2, 3.0, 4.0, 2.0, 1e-2}},
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0}, {1e-9, 2e-8, 5.0, 0.5, 0, 0, 0, 1e-4}},
        {"negative", {-1, -1, -1, -1, -3, -1, -1, -1}, {1e-9, 2e-8, 5.0, 0.5, 0, 0, -1, 1e-4}},
        {"not a number", {nan, nan, nan, nan, nan, nan, nan, nan}, {1e-9, 2e-8, 5.0, 0.5, 0, 0, 0, 1e-4}},
        {"constraint codes", {1, 1, 1, 1, 1, 1, -2, 1}, {1, 1, 1, 1, 1, 1, -2, 1}},
        {"constraint 1.5 is not a code", {1, 1, 1, 1, 1, 1, 1.5, 1}, {1, 1, 1, 1, 1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Values& v = c.given;
        // The same name is used in every pass, so each call has to replace the whole entry of the
        // one before.
        EXPECT_TRUE(solver->storeJacobianInfo("ENGINE.N", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
        ASSERT_EQ(solver->jacobianSettings->count("ENGINE.N"), 1u);
        // Plain equality works even for the NaN row, because no NaN may remain in what is stored.
        EXPECT_EQ(solver->jacobianSettings->at("ENGINE.N"), c.stored);
    }
    // the defaults are those of the moment of the call
    model.NL_DX_ABS = 7.0;
    // 1.0 is what the last case stored; changing the model afterwards does not touch an existing
    // entry.
    EXPECT_EQ(solver->jacobianSettings->at("ENGINE.N")[0], 1.0);

    // a pattern that matches no symbol leaves one entry under the pattern itself
    const std::size_t before = solver->jacobianSettings->size();
    EXPECT_TRUE(solver->setJacobianInfo("NOTHING*", 1, 1, 1, 1, 1, 1, 1, 1));
    EXPECT_EQ(solver->jacobianSettings->size(), before + 1);
    EXPECT_EQ(solver->jacobianSettings->count("NOTHING*"), 1u);
}

TEST(SolverSettings, ExtraEquationNamesKeptDuringAnIntegration)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    solver->assignExtraEquationNames({"R"}, {"U"});
    model.inInteg = true;
    // The call reports success although it keeps the names, so the return value does not tell
    // whether anything was cleared.
    EXPECT_TRUE(solver->clearExtraEquationNames());
    EXPECT_EQ(solver->extraUnknownNames, std::vector<std::string>{"U"});
    model.inInteg = false;
    EXPECT_TRUE(solver->clearExtraEquationNames());
    EXPECT_TRUE(solver->extraUnknownNames.empty());
    EXPECT_TRUE(solver->extraResidueNames.empty());
}

// A solver with variables of its own: value, category, box and trace flag each.
class TracedModel {
public:
    TracedModel() : solver(model.getSolver()) {}
    void add(const std::string& name, int category, int box, bool traced, double value)
    {
        // Each value has its own allocation because the symbol keeps its address; values held
        // directly in the vector would move when it grows.
        values.push_back(std::make_unique<double>(value));
        auto* symbol = new MVC_symbol_info(name, &model, "", REAL, category, values.back().get(), "unkR", 0, -1e300,
                                           1e300, false, nullptr, -1);
        symbol->setBoxNumber(box);
        solver->symbolMap[name] = symbol;
        MVC_symbol_prop* prop = solver->addSymbolProp(name, "", "", true, false, traced, "NO", "NO");
        // The three lists run in parallel: name, symbol and properties of a variable share one
        // index, so they must always grow together.
        solver->varNames.push_back(name);
        solver->varSymbols.push_back(symbol);
        solver->varProps.push_back(prop);
    }

    // Has to stay declared before solver, whose initialiser calls getSolver() on it.
    SolverModel model;
    INTEG_solver* solver;
    std::vector<std::unique_ptr<double>> values;
};

// Pads to two digits so that alphabetical and numerical order agree, which holds up to 99.
std::string numbered(int k)
{
    return (k < 10 ? "V0" : "V") + std::to_string(k);
}

// The limit of 25 applies to all traced variables together, before the box is considered. A box
// therefore gets its share of V00 to V24 and not 25 of its own.
TEST(SolverDebugVariables, AtMostTwentyFiveByBoxReachTheNewtonRecords)
{
    TracedModel traced;
    // states and algebraics are never traced here; V00..V39 are, in boxes 3 and 4 by turns
    traced.add("A_STATE", DYNAMIC, 3, true, 1.0);
    traced.add("B_ALG", ALGEBRAIC, 3, true, 2.0);
    traced.add("UNTRACED", EXPLICIT, 3, false, 3.0);
    for (int k = 0; k < 40; ++k) traced.add(numbered(k), EXPLICIT, 3 + k % 2, true, 100.0 + k);

    std::vector<std::string> names;
    // Box -1, like box 0 below, selects the variables of all boxes.
    traced.solver->getDebugVariableNames(names, -1);
    ASSERT_EQ(names.size(), 25u);
    for (int k = 0; k < 25; ++k) EXPECT_EQ(names[static_cast<std::size_t>(k)], numbered(k));

    struct Case {
        int box;
        std::size_t count;
        std::string first;
    };
    // Even numbers are in box 3 and odd ones in box 4. V00 to V24 hold 13 even and 12 odd numbers,
    // hence the counts, although each box has 20 traced variables.
    const std::vector<Case> cases = {{0, 25, "V00"}, {3, 13, "V00"}, {4, 12, "V01"}, {9, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The vector still holds the names of the previous call, so the exact size also shows that
        // the call replaces its contents.
        traced.solver->getDebugVariableNames(names, c.box);
        EXPECT_EQ(names.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(names.front(), c.first);
        }
        std::vector<TKI_value> values;
        traced.solver->getDebugVariableValues(values, c.box);
        EXPECT_EQ(values.size(), c.count);
    }

    // a Newton solve of box 4 records the values of box 4's traced variables at each iteration
    class Residues : public INTEG_interfaceFresAlg {
    public:
        explicit Residues(double* watched) : watched_(watched) {}
        bool isEmpty() override { return false; }
        void callResidues(int*, double* x, double* r, int*) override
        {
            // From x = 1 the residue is -3 and the positive root is 2, so the solve needs several
            // iterations and leaves several records.
            r[0] = x[0] * x[0] - 4.0;
            *watched_ = x[0];
        }

    private:
        // Points at the value of V01: three variables were added before V00, which puts V00 at
        // index 3 and V01 at index 4.
        double* watched_;
    } residues(traced.values[3 + 1].get());
    INTEG_solver_info info;
    // Must be set before the record is filled, as the debug level is copied from the model at that
    // moment.
    traced.model.m_debugLevel = 2;
    traced.solver->fillSolverInfo(info, 4, 1, false);
    INTEG_NewtonRaphson newton(info, traced.solver);
    newton.m_functor = &residues;
    // Has to come before the solve, since it gives the Newton solver the names whose values each
    // record then holds.
    newton.setDebugInfoNewton(traced.solver, 4);
    ASSERT_EQ(newton.m_debugVarNames.size(), 12u);
    EXPECT_EQ(newton.m_debugVarNames.front(), "V01");
    double x = 1.0, f = 0.0;
    int status = 0;
    newton.solve(&x, &f, &status, 4);
    EXPECT_EQ(status, 1);
    ASSERT_GT(newton.m_records.size(), 1u);
    for (const INTEG_debug_info& record : newton.m_records) {
        ASSERT_EQ(record.debugValues.size(), 12u);
        // V01 follows the unknown the residues were last evaluated at
        EXPECT_EQ(record.debugValues[0].realValue(), record.x[0]);
    }
    // the trace shows them as columns
    std::string out;
    newton.htmlReport(out, 4, false, "", nullptr);
    // V23 is the last odd number below 25 and so the last variable of box 4 that is traced; V00
    // belongs to box 3.
    EXPECT_NE(out.find("Tracing Variable: V23"), std::string::npos);
    EXPECT_EQ(out.find("Tracing Variable: V00"), std::string::npos);
}

}  // namespace

namespace {

TEST(SolverResidueLog, CallsTakenByRangeAndMode)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    solver->residuesLogActive = true;
    solver->residuesLog.setRangeCalls(10, 12);
    std::vector<int> taken;
    for (int call = 1; call <= 15; ++call) {
        // The counter is read after the call has raised it, so it is the number of the call just
        // judged.
        if (solver->residuesLogWanted(true)) taken.push_back(solver->residuesCallCount);
    }
    EXPECT_EQ(taken, (std::vector<int>{10, 11, 12}));
    // Calls outside the range are refused but still counted; otherwise the range could never be
    // reached.
    EXPECT_EQ(solver->residuesCallCount, 15);
    // not counting
    EXPECT_FALSE(solver->residuesLogWanted(false));
    EXPECT_EQ(solver->residuesCallCount, 15);

    // in a Jacobian without the log's Jacobian flag: neither counted nor taken
    solver->residuesLog.setRangeCalls(0, 0);
    // Mode 2 is the Jacobian mode, ST_JACOBIAN.
    solver->setResidueCallMode(2);
    EXPECT_FALSE(solver->residuesLogWanted(true));
    EXPECT_EQ(solver->residuesCallCount, 15);
    solver->residuesLog.setJacobianFlag(true);
    EXPECT_TRUE(solver->residuesLogWanted(true));
    EXPECT_EQ(solver->residuesCallCount, 16);
    EXPECT_TRUE(solver->residuesLogJacobian);

    // the time range
    solver->setResidueCallMode(3);
    solver->residuesLog.setRangeTime(1.0, 2.0);
    model.TIME = 0.5;
    EXPECT_FALSE(solver->residuesLogWanted(true));
    model.TIME = 1.5;
    EXPECT_TRUE(solver->residuesLogWanted(true));
    model.TIME = 2.5;
    EXPECT_FALSE(solver->residuesLogWanted(true));
    // the switch
    solver->residuesLogActive = false;
    model.TIME = 1.5;
    // The time is back inside the range, so only the switch can be the reason for refusal.
    EXPECT_FALSE(solver->residuesLogWanted(true));
}

// Modes 0 to 4 have names and the other values tried, above and below, give ST_UNKNOWN. An unnamed
// calculation gets a running number.
TEST(SolverNames, ModeNamesAndUnnamedCalculations)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    const std::vector<std::pair<int, std::string>> modes = {{0, "ST_MISC"},  {1, "ST_INIT"},  {2, "ST_JACOBIAN"},
                                                            {3, "ST_INCR"},  {4, "ST_FINAL"}, {7, "ST_UNKNOWN"},
                                                            {-1, "ST_UNKNOWN"}};
    for (const auto& [mode, name] : modes) {
        solver->setResidueCallMode(mode);
        EXPECT_EQ(solver->solverStatusName(), name);
    }

    std::string first, second;
    solver->nameInternalCalc(first);
    solver->nameInternalCalc(second);
    // Asserted, because the number is read from position 9, right after the prefix, and the
    // conversion would throw on text without digits.
    ASSERT_EQ(first.rfind("internal-", 0), 0u);
    ASSERT_EQ(second.rfind("internal-", 0), 0u);
    // Only the step of one is checked, so the test does not depend on where the counter starts.
    EXPECT_EQ(std::stoi(second.substr(9)), std::stoi(first.substr(9)) + 1);
    solver->calcStamp().calcName = "design point";
    EXPECT_TRUE(solver->nameInternalCalc(first));
    EXPECT_EQ(first, "design point");
}

}  // namespace

namespace {

// The log blocks of an external system's residue calls and Jacobians, in the plain-text log.
TEST(SolverResidueLog, ExternalCallsAndTheirJacobian)
{
    // Declared first so that it is destroyed last, after the model that writes its log into this
    // folder.
    testsupport::TempDir folder;
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    model.manager()->errors_setLogIsActive(true, folder.path());
    model.TIME = 0.5;
    solver->calcStamp().calcName = "design";
    solver->residuesLogActive = true;
    solver->residuesLog.setInputsFlags(true, false, false);
    solver->residuesLog.setOutputFlags(false, true);
    // Without this flag the residue calls made for the Jacobian would be neither logged nor
    // counted, and both call 2 and the final comparison of counts would fail.
    solver->residuesLog.setJacobianFlag(true);
    solver->residuesLog.setDigits(6);

    class Linear : public INTEG_interfaceFresAlg {
    public:
        bool isEmpty() override { return false; }
        // At the start x = 1 the residue is -1 and the slope is 1, which are the values the log
        // must show.
        void callResidues(int*, double* x, double* r, int*) override { r[0] = x[0] - 2.0; }
    } residues;
    INTEG_solver_info info;
    // Names have to be assigned before the record is filled, because the record takes them over; X
    // then appears in the logged variable list.
    solver->assignExtraEquationNames({"R = X - 2"}, {"X"});
    solver->fillSolverInfo(info, -2, 1, false);
    INTEG_NewtonRaphson newton(info, solver);
    newton.m_functor = &residues;
    double x = 1.0, f = 0.0;
    int status = 0;
    newton.solve(&x, &f, &status, -1);
    ASSERT_EQ(status, 1);

    // Read while the model still exists, so the blocks must have reached the file by now.
    const std::string log = testsupport::readFile(folder.file("simulation.log.txt"));
    const std::string stars(78, '*');
    // The first block is compared in one piece, which also checks the order of its sections. The
    // calculation name and the time come from the settings above.
    const std::string firstCall = "\n\n" + stars + "\nRESIDUES_CALL#1: EXTERNAL RESIDUES CALL (nlsolver()) (TIME: 0.5)\n" +
                                  "LOCATION: nldsolver-Residude-Initial (design) \nSOLVER STATUS: ST_INIT\nTIME: 0.5\n" +
                                  stars + "\nEXTERNAL JACOBIAN VARIABLES (EJ) (initial values)\nEJ-1: X = 1\n" +
                                  "----------  OUTPUT EXTERNAL RESIDUES CALL: ----------\nRESIDUES:\nER-Residue[1] = -1\n";
    // The second call belongs to the Jacobian: it has the same location text as the first but
    // another solver status.
    EXPECT_NE(log.find(firstCall), std::string::npos) << log;
    EXPECT_NE(log.find("RESIDUES_CALL#2: EXTERNAL RESIDUES CALL (nlsolver()) (TIME: 0.5)\nLOCATION: "
                       "nldsolver-Residude-Initial (design) \nSOLVER STATUS: ST_JACOBIAN\n"),
              std::string::npos);
    EXPECT_NE(log.find("\n" + stars + "\nJACOBIAN MATRIX EVALUATION (TIME: 0.5)\n" + stars + "\nCalculated Jacobian: \n" +
                       "jac[1][1]= 1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("SOLVER STATUS: ST_INCR\n"), std::string::npos);
    // Holds only if each evaluation counted by the Newton solver passes the log's counter exactly
    // once, those for the Jacobian included.
    EXPECT_EQ(solver->residuesCallCount, newton.getResiduesEvals());
}

}  // namespace

// Covers the names the solver builds itself for the global system and for a box, where the extra
// equations instead take theirs from the caller.
TEST(SolverSettings, TheGlobalSystemAndABoxNameTheirResiduesAndUnknowns)
{
    testsupport::PlantModel model;
    INTEG_solver& solver = model.solver();
    // A setting stored under a variable's name reaches that unknown.
    solver.storeJacobianInfo("A1", 1e-3, 1e-4, 0.25, 0.125, 0, 0, 0, 0);
    struct Case {
        int box;
        std::vector<std::string> residues;
        std::vector<std::string> unknowns;
    };
    // Both lists are in the order of the record, with as many residues as unknowns. A1 occurs in
    // both systems, at position 2 of the global one and position 0 of box 1, so its setting must
    // be found by name.
    const Case cases[] = {
        {-1,
         {"S2' = 0.0", "S1' = 0.0 IN [2] S1' = -S1", "[1] A1 - A0 = 0", "[1] A1 - A0 = 0"},
         {"S2", "S1", "A1", "A0"}},
        {1, {"[1] A1 - A0 = 0", "[3] E = IF B > 0 THEN 2 ELSE 1"}, {"A1", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const int n = static_cast<int>(c.unknowns.size());
        INTEG_solver_info info;
        solver.fillSolverInfo(info, c.box, n, false);
        // The record holds plain arrays without a length, so n bounds the copy used for the
        // comparison.
        EXPECT_EQ(std::vector<std::string>(info.resNames.get(), info.resNames.get() + n), c.residues);
        EXPECT_EQ(std::vector<std::string>(info.unkNames.get(), info.unkNames.get() + n), c.unknowns);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(c.unknowns[static_cast<std::size_t>(i)]);
            // Unknowns other than A1 have no setting and must show the model's own defaults,
            // whatever these are.
            const bool stored = c.unknowns[static_cast<std::size_t>(i)] == "A1";
            EXPECT_EQ(info.dxAbs[i], stored ? 1e-3 : model.NL_DX_ABS);
            EXPECT_EQ(info.stepRel[i], stored ? 0.125 : model.NL_STEP_REL);
        }
    }
}
