// The model object's in-memory state copies, freezing, boundary and post-process laws and
// expression evaluation, on the model of the partition table fixture "engine".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "kernel/INTEG_simula.h"
#include "partition_table_model.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

using testsupport::PartitionTableModel;
using testsupport::SolverModel;

namespace {

// The engine model: X is dyn[0], the first of two states; B and C are the boundaries 0 and 1;
// N is an integer.
struct Engine {
    Engine() : model(testsupport::encryptedTable("engine"), 512)
    {
        // The number of states is set first because it sizes the freeze flags, one for each state.
        model.nStates = 2;
        model.frozenStates = INTEG_simula::allocInts(model.nStates);
        solver = model.getSolver();
        solver->buildSymbols();
        // Anything reported while the symbols were built is dropped, so a test sees only the
        // reports it causes itself.
        model.results.clear();
    }
    // Gives each report as its code, a space and its message, and empties the list. Every call
    // therefore returns only what came since the previous one, and a second call in a row returns
    // nothing.
    std::vector<std::string> reports()
    {
        std::vector<std::string> texts;
        for (const auto& result : model.results)
            texts.push_back(std::to_string(result.code) + " " + result.message);
        model.results.clear();
        return texts;
    }
    PartitionTableModel model;
    INTEG_solver* solver = nullptr;
};

// One object serves as both kinds of law: evalBounds keeps the times it was asked for and call
// counts its runs, so a test can tell which hook reached it and how often.
class CountingLaw : public INTEG_interfaceBoundLawFcn, public INTEG_interfaceGenericFcn {
public:
    void evalBounds(double time) override { times.push_back(time); }
    void call() override { ++calls; }
    std::vector<double> times;
    int calls = 0;
};

}  // namespace

TEST(Freezing, ByAddressAndForAllStates)
{
    SolverModel model;
    model.nUnknowns = 4;
    model.nStates = 3;
    model.dyn = INTEG_simula::allocReals(model.nUnknowns);
    model.frozenStates = INTEG_simula::allocInts(model.nStates);
    // The result is the number of states whose flag changed, not the number that are frozen: 3 the
    // first time and 0 when repeated. After one state has been frozen by address, the same call
    // gives 2.
    EXPECT_EQ(model.FREEZE_DYNAMICS(), 3);
    EXPECT_EQ(model.FREEZE_DYNAMICS(), 0);
    EXPECT_EQ(model.UNFREEZE_DYNAMICS(), 3);
    EXPECT_EQ(model.UNFREEZE_DYNAMICS(), 0);

    model.FREEZE(&model.dyn[1]);
    EXPECT_TRUE(model.ISFROZEN(&model.dyn[1]));
    EXPECT_EQ(model.FREEZE_DYNAMICS(), 2);
    model.UNFREEZE(&model.dyn[2]);
    EXPECT_EQ(model.frozenStates[2], 0);
    // An algebraic unknown and addresses outside the unknowns are no states.
    double outside = 0.0;
    // Only three flags exist, so treating dyn[3] or the element before dyn as a state would write
    // outside frozenStates. These addresses, a foreign one and null must all be ignored.
    for (double* address : {&model.dyn[3], &outside, model.dyn - 1, static_cast<double*>(nullptr)}) {
        model.FREEZE(address);
        EXPECT_FALSE(model.ISFROZEN(address));
    }
    EXPECT_EQ((std::vector<int>(model.frozenStates, model.frozenStates + 3)),
              (std::vector<int>{1, 1, 0}));
    // The model layer's freeze operations are the same.
    model.getSolver()->unfreeze(&model.dyn[0]);
    EXPECT_FALSE(model.ISFROZEN(&model.dyn[0]));
    EXPECT_TRUE(model.getSolver()->isFrozen(&model.dyn[1]));
}

TEST(Freezing, ByNameReportsNamesThatAreNoStates)
{
    struct Case {
        const char* operation;
        std::function<bool(INTEG_simula&, const std::string&)> call;
        const char* prefix;
        const char* notAState;
    };
    const Case cases[] = {
        {"FREEZE_DYNAMIC", [](INTEG_simula& m, const std::string& n) { return m.FREEZE_DYNAMIC(n); },
         "Using FREEZE_DYNAMIC() detected that variable ",
         " is not a valid dynamic variable to be frozen"},
        {"UNFREEZE_DYNAMIC",
         [](INTEG_simula& m, const std::string& n) { return m.UNFREEZE_DYNAMIC(n); },
         "Using UNFREEZE_DYNAMIC() detected that variable ",
         " is not a valid dynamic variable to be unfrozen"},
        {"ISFROZEN_DYNAMIC",
         [](INTEG_simula& m, const std::string& n) { return m.ISFROZEN_DYNAMIC(n); },
         "Using ISFROZEN_DYNAMIC() detected that variable ",
         " is not a valid dynamic variable to be unfrozen"},
    };
    // Each operation is tried with a name that does not exist and with N, which exists but is an
    // integer. The two give different messages under the same code 244.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        Engine e;
        // One state starts frozen and the other free, so a refused call that froze or released
        // something would change one of the two flags.
        e.model.frozenStates[1] = 1;
        // The report is fatal: on a model it ends the statement.
        EXPECT_THROW(c.call(e.model, "NOSUCH"), ERROR_INFO);
        EXPECT_THROW(c.call(e.model, "N"), ERROR_INFO);
        // Both reports are in the list although each call threw, so a report is recorded before
        // the exception leaves.
        EXPECT_EQ(e.reports(),
                  (std::vector<std::string>{std::string("244 ") + c.prefix + "NOSUCH cannot be found\n",
                                            std::string("244 ") + c.prefix + "N" + c.notAState + "\n"}));
        EXPECT_EQ(e.model.frozenStates[0], 0);
        EXPECT_EQ(e.model.frozenStates[1], 1);
    }
    // A fresh model follows X through the whole cycle by name, checking the flag behind it.
    // FREEZE_DYNAMIC and UNFREEZE_DYNAMIC answer true on success, and a valid name reports
    // nothing.
    Engine e;
    EXPECT_FALSE(e.model.ISFROZEN_DYNAMIC("X"));
    EXPECT_TRUE(e.model.FREEZE_DYNAMIC("X"));
    EXPECT_EQ(e.model.frozenStates[0], 1);
    EXPECT_TRUE(e.model.ISFROZEN_DYNAMIC("X"));
    EXPECT_TRUE(e.model.UNFREEZE_DYNAMIC("X"));
    EXPECT_FALSE(e.model.ISFROZEN(&e.model.dyn[0]));
    EXPECT_TRUE(e.reports().empty());
}

TEST(BoundaryLaws, UseEquationForBoundaryRefusesWhatIsNoBoundary)
{
    const std::string prefix = "In function useEquationForBoundary(). Variable ";
    struct Case {
        const char* name;
        const char* report;
    };
    const Case cases[] = {
        {"", "214 ASSERT ERROR failed: In function useEquationForBoundary(), variable not found\n"},
        {"NOSUCH", "214 ASSERT ERROR failed: In function useEquationForBoundary(). Variable NOSUCH "
                   "not found\n"},
        {"X", "213 ASSERT WARNING failed: In function useEquationForBoundary(). Variable X is not a "
              "boundary\n"},
        // A boundary index below 0 (and one beyond the model's use flags).
        {"B", "214 ASSERT ERROR failed: In function useEquationForBoundary(). Variable B has a "
              "wrong index\n"},
        {"C", "214 ASSERT ERROR failed: In function useEquationForBoundary(). Variable C has a "
              "wrong index\n"},
    };
    Engine e;
    // The model has use flags for boundaries 0 and 1, so -1 and 2 lie just outside on either side.
    e.solver->findSymbol("B")->setBoundaryINumber(-1);
    e.solver->findSymbol("C")->setBoundaryINumber(2);
    // An accepted call writes 0 or -1, so 5 and 6 can survive only if nothing was written.
    e.model.boundLawSelections[0] = 5;
    e.model.boundLawSelections[1] = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal does not depend on whether the equation is being switched on or off, and it
        // answers false without throwing.
        for (bool use : {true, false}) {
            EXPECT_FALSE(e.model.useEquationForBoundaryStr(c.name, use));
            EXPECT_EQ(e.reports(), std::vector<std::string>{c.report});
        }
        EXPECT_EQ(e.model.boundLawSelections[0], 5);
        EXPECT_EQ(e.model.boundLawSelections[1], 6);
    }
}

TEST(BoundaryLaws, UseFlagsLawsAndBoundsEquations)
{
    Engine e;
    MVC_symbol_info* b = e.solver->findSymbol("B");
    MVC_symbol_info* c = e.solver->findSymbol("C");
    ASSERT_EQ(b->boundaryINumber(), 0);
    ASSERT_EQ(c->boundaryINumber(), 1);
    // Switching the equation off stores -1 in the boundary's selection and switching it on stores
    // 0. Name and address lead to the same entry.
    EXPECT_TRUE(e.model.useEquationForBoundaryStr("C", false));
    EXPECT_EQ(e.model.boundLawSelections[1], -1);
    EXPECT_TRUE(e.model.useEquationForBoundary(static_cast<double*>(b->valueAddress()), false));
    EXPECT_EQ(e.model.boundLawSelections[0], -1);
    EXPECT_TRUE(e.model.useEquationForBoundaryStr("C", true));
    EXPECT_EQ(e.model.boundLawSelections[1], 0);
    double nowhere = 0.0;
    // An address that belongs to no variable has no name to report, so the text VarNotFound stands
    // in its place.
    EXPECT_FALSE(e.model.useEquationForBoundary(&nowhere, true));
    EXPECT_EQ(e.reports(),
              std::vector<std::string>{"214 ASSERT ERROR failed: In function "
                                       "useEquationForBoundary(). Variable VarNotFound not found\n"});
    EXPECT_TRUE(e.reports().empty());

    // The bounds law runs through the model's default hook until the default is restored, which
    // also sends every boundary back to its equation.
    CountingLaw law;
    // The model calls the law through a pointer, and law is destroyed before e because it is
    // declared later. Both the bounds law and the post-process law are therefore removed again
    // before the test ends.
    e.model.setBoundsLaw(&law);
    e.model.evalBoundsExp(2.5);
    e.model.setBoundsLawDefault();
    e.model.evalBoundsExp(3.5);
    EXPECT_EQ(law.times, std::vector<double>{2.5});
    // This selection was -1 from the switch-off above, so the 0 comes from restoring the default.
    EXPECT_EQ(e.model.boundLawSelections[0], 0);

    // Without a law the call does nothing, both before one is set and after it is removed. Of the
    // four calls only the two in between are counted.
    e.model.ePostprocessCall();
    e.model.eSetPostprocessLaw(&law);
    e.model.ePostprocessCall();
    e.model.ePostprocessCall();
    e.model.eRemovePostprocessLaw();
    e.model.ePostprocessCall();
    EXPECT_EQ(law.calls, 2);

    // The count is compared with its earlier value because the table may already have given B
    // equations. An unknown name is passed over without a report.
    const int before = b->boundLawNumber();
    e.model.varHasEquationInBoundBlock("B");
    e.model.varHasEquationInBoundBlock("NOSUCH");
    EXPECT_EQ(b->boundLawNumber(), before + 1);
    EXPECT_TRUE(e.reports().empty());
}

TEST(StateCopies, SaveAndRestoreInMemoryBitForBit)
{
    SolverModel model;
    model.nUnknowns = 5;
    model.nStates = 3;
    model.dyn = INTEG_simula::allocReals(5);
    model.der = INTEG_simula::allocReals(5);
    model.ldr = INTEG_simula::allocReals(5);
    model.nUnkR = 4;
    model.unkR = INTEG_simula::allocReals(4);
    model.nUnkI = 3;
    model.unkI = INTEG_simula::allocInts(3);
    model.nUnkS = 2;
    model.unkS = INTEG_simula::allocTexts(2);
    // Values whose bits a careless copy changes: -0, a NaN with a payload, a denormal.
    std::uint64_t payload = 0x7ff8000000000123ULL;
    double nan;
    std::memcpy(&nan, &payload, sizeof nan);
    const double samples[] = {-0.0, nan, 4.9e-324, 0.1 + 0.2, -1e300};
    for (int i = 0; i < 5; ++i) {
        model.dyn[i] = samples[i];
        // Each vector takes the samples in another order, so a copy that mixed up dyn, der and ldr
        // would not go unnoticed.
        model.der[i] = samples[4 - i];
        model.ldr[i] = samples[(i + 2) % 5];
    }
    for (int i = 0; i < 4; ++i) model.unkR[i] = samples[i + 1];
    for (int i = 0; i < 3; ++i) model.unkI[i] = -7 * i - 1;
    model.unkS[0] = "first";
    // The explicit length of 8 keeps the null character and what follows it; a copy made as a C
    // string would stop after "with".
    model.unkS[1] = std::string("with\0nul", 8);

    // Collects the raw bytes of what a copy must preserve, because comparing doubles would miss a
    // lost sign of zero and would find a NaN unequal to itself. Only the first three elements of
    // der and ldr are taken, one for each state.
    const auto bits = [&model] {
        std::vector<unsigned char> all;
        const auto add = [&all](const void* p, std::size_t n) {
            const auto* c = static_cast<const unsigned char*>(p);
            all.insert(all.end(), c, c + n);
        };
        add(model.dyn, 5 * sizeof(double));
        add(model.der, 3 * sizeof(double));
        add(model.ldr, 3 * sizeof(double));
        add(model.unkR, 4 * sizeof(double));
        add(model.unkI, 3 * sizeof(std::int32_t));
        for (int i = 0; i < 2; ++i) add(model.unkS[i].data(), model.unkS[i].size());
        return all;
    };
    const std::vector<unsigned char> saved = bits();
    model.saveState(false);
    // Overwrites everything with values that are not among the samples, so whatever matches after
    // a restore must have come from the copy.
    const auto scramble = [&model] {
        for (int i = 0; i < 5; ++i) model.dyn[i] = model.der[i] = model.ldr[i] = 9.0;
        for (int i = 0; i < 4; ++i) model.unkR[i] = 9.0;
        for (int i = 0; i < 3; ++i) model.unkI[i] = 9;
        model.unkS[0] = model.unkS[1] = "nine";
    };
    scramble();
    model.restoreState(false, false);
    EXPECT_EQ(bits(), saved);
    // der and ldr beyond the states are not part of the copy.
    EXPECT_EQ(model.der[4], 9.0);

    // Skipping the unknowns, and keeping integers and strings.
    scramble();
    model.restoreState(true, true);
    EXPECT_EQ(model.dyn[0], 9.0);
    // In the saved bytes unkR starts after 5 values of dyn, 3 of der and 3 of ldr, hence the
    // offset of 11 doubles.
    EXPECT_EQ(std::memcmp(model.unkR, saved.data() + 11 * sizeof(double), 4 * sizeof(double)), 0);
    // The first argument of restoreState left out the unknowns, and the second left the integers
    // and strings as they were; only the real variables came back.
    EXPECT_EQ(model.unkI[0], 9);
    EXPECT_EQ(model.unkS[0], "nine");
    // A copy that skips the unknowns keeps the earlier copy of them.
    model.unkR[0] = 1.0;
    // The copy now mixes two moments: the unknowns of the first save, and the other variables as
    // they stand here, with unkR[0] at 1.0 and the texts at "nine".
    model.saveState(true);
    scramble();
    model.restoreState(false, false);
    EXPECT_EQ(std::memcmp(model.dyn, saved.data(), 5 * sizeof(double)), 0);
    EXPECT_EQ(model.unkR[0], 1.0);
    EXPECT_EQ(model.unkS[1], "nine");
}

TEST(StateCopies, ARestoreNeverWritesPastTheVectors)
{
    SolverModel model;
    model.nUnknowns = 4;
    model.dyn = INTEG_simula::allocReals(4);
    model.dyn[3] = 3.0;
    model.saveState(false);
    // The model shrank (a restore of a smaller model); nothing beyond its count is written.
    model.nUnknowns = 2;
    // The copy holds 0, 0, 0 and 3 for four unknowns. With the count reduced to 2, dyn[0] must
    // return to 0 while dyn[3] keeps the 7, although the copy has a value for it.
    model.dyn[0] = model.dyn[3] = 7.0;
    model.restoreState(false, false);
    EXPECT_EQ(model.dyn[0], 0.0);
    EXPECT_EQ(model.dyn[3], 7.0);
    // Without any vector both do nothing.
    SolverModel empty;
    empty.saveState(false);
    empty.restoreState(false, false);
    EXPECT_TRUE(empty.dynBackup.empty());
}

TEST(ModelExpressions, EvaluatedOverTheModelsVariables)
{
    Engine e;
    e.model.dyn[0] = 1.5;
    double value = 0.0;
    std::string error = "untouched";
    // X names dyn[0], so 1.5 * 2 gives exactly 3. Success leaves the error text untouched, which
    // means that a caller has to go by the answer and not by the text.
    EXPECT_TRUE(e.model.eEvalExpr("X * 2", &value, &error));
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(e.model.eEvalExpr("X +", &value, &error));
    // A failed evaluation still writes to the result: the earlier 3 is replaced by -9999, and the
    // error text is filled in.
    EXPECT_EQ(value, -9999.0);
    EXPECT_NE(error, "untouched");
}
