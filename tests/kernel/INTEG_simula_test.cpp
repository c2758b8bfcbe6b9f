/*
 * Exercises INTEG_simula mostly as a bare object, together with the small classes EResiduesLogInfo
 * and INTEG_statistics. The tests set the model's public fields by hand and then call the method
 * that reads them. Trees are built with setMainModel, where a root is its own main model; kill
 * point, point ids and validity results then live on the root, and the tests check them from both
 * the root and the sub-model. Constructing or destroying a model also changes the static
 * s_current, so the order in which models are declared matters to the tests that read it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "kernel/EResiduesLogInfo.h"
#include "kernel/INTEG_simula.h"
#include "kernel/INTEG_statistics.h"
#include "simula_fixture.h"

using testsupport::TestSimula;

namespace {

// Keeps the times it is called with in call order, so that one vector comparison checks the
// number, the order and the arguments of the calls.
class RecordingBoundsLaw : public INTEG_interfaceBoundLawFcn {
public:
    void evalBounds(double time) override { times.push_back(time); }
    std::vector<double> times;
};

}  // namespace

TEST(IntegSimula, AModelThatOverridesNothingHasNoEventsNoEmbeddedDataAndIsTheCurrentModel)
{
    INTEG_simula model;
    EXPECT_EQ(INTEG_simula::s_current, &model);
    EXPECT_EQ(model.isMathModel(), 1.0);
    EXPECT_FALSE(model.solverExists());
    // DBL_MIN is the mark for no kill point. It is the smallest positive normal double, not a
    // negative number, so it must be compared for equality and not by sign.
    EXPECT_EQ(model.eKillpointId(), DBL_MIN);
    EXPECT_EQ(model.defaultReportSeparator(), "\t");
    EXPECT_EQ(model.digits, 9);
    EXPECT_EQ(model.debugLevel(), 1);
    EXPECT_EQ(model.mainModelPtr(), nullptr);

    // The counts start at -5 so that any write to them shows: four untouched values add up to -20.
    // A default model must return null and leave its outputs alone.
    int conditions = -5, whens = -5, zones = -5, flags = -5;
    const char** whenTexts = nullptr;
    const char** zoneTexts = nullptr;
    int* offsets = nullptr;
    EXPECT_EQ(model.initEvents(conditions, whens, zones, flags, whenTexts, zoneTexts, offsets),
              nullptr);
    EXPECT_EQ(conditions + whens + zones + flags, -20);

    // The same check for the three embedded data getters: 7 + 7 stays 14 only if none of them
    // writes a length.
    unsigned length = 7, chunk = 7;
    const char** chunks = nullptr;
    EXPECT_FALSE(model.gst(&length, &chunk, &chunks));
    EXPECT_FALSE(model.gsi(&length, &chunk, &chunks));
    EXPECT_FALSE(model.gcs(&length, &chunk, &chunks));
    EXPECT_EQ(length + chunk, 14u);
    EXPECT_EQ(model.sparseGetEquiv(3, nullptr), -1);

    // Callers that get the model untyped read it as its first base.
    EXPECT_EQ(static_cast<void*>(static_cast<INTEG_topClass*>(&model)), static_cast<void*>(&model));

    model.setDefaultReportSeparator(";");
    EXPECT_EQ(model.defaultReportSeparator(), ";");
    // The report header of the tree prints this time.
    model.TIME = 4.25;
    EXPECT_EQ(model.modelTime(), 4.25);
}

TEST(IntegSimula, TheCurrentModelIsClearedWhenItGoes)
{
    // The first model is on the heap so that it can be destroyed while the second one, created
    // later, is still alive.
    auto first = std::make_unique<INTEG_simula>();
    INTEG_simula second;
    EXPECT_EQ(INTEG_simula::s_current, &second);
    // Destroying a model that is not the current one must leave s_current as it is.
    first.reset();
    EXPECT_EQ(INTEG_simula::s_current, &second);
    {
        INTEG_simula third;
    }
    // The third model replaced the second as the current one. When it goes, the pointer becomes
    // null and does not fall back to the second, although that model still exists.
    EXPECT_EQ(INTEG_simula::s_current, nullptr);
}

TEST(IntegSimula, KillPointIsClaimedAndReleasedOnTheRootMainModel)
{
    // The root has to be set as its own main model, since both models reach the shared kill point
    // through that link.
    INTEG_simula main;
    main.setMainModel(&main);
    INTEG_simula sub;
    sub.setMainModel(&main);

    struct Step {
        INTEG_simula* model;
        double id;
        bool set;
        bool reset;
        bool answer;
        double after;
    };
    // The rows run in order on one shared state, so each depends on those before it. The root
    // claims 5, which blocks a claim and a release by 7, and only a release with 5 brings back
    // DBL_MIN. Then the sub-model claims 3, which blocks the root's 8. A claim with the reset flag
    // replaces the held id, here 3 by 7, where a plain claim would be refused.
    const Step steps[] = {
        {&main, 5, true, false, true, 5},        {&main, 7, true, false, false, 5},
        {&main, 7, false, false, false, 5},      {&main, 5, false, false, true, DBL_MIN},
        {&sub, 3, true, false, true, 3},         {&main, 8, true, false, false, 3},
        {&sub, 7, true, true, true, 7},          {&sub, 7, false, false, true, DBL_MIN},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(step.model->eSetKillpointId(step.id, step.set, step.reset), step.answer);
        EXPECT_EQ(main.killpointId, step.after);
        EXPECT_EQ(sub.eKillpointId(), step.after);
        // The claim is stored on the root only. The sub-model's own field keeps its initial value,
        // even while its getter answers with the root's id.
        EXPECT_EQ(sub.killpointId, DBL_MIN);
    }
}

TEST(IntegSimula, PointIdsComeFromOneCounterOfTheTreeAndWrap)
{
    INTEG_simula main;
    main.setMainModel(&main);
    INTEG_simula sub;
    sub.setMainModel(&main);
    // The counter starts at the smallest int, -2147483648, and is raised before it is handed out,
    // so the first id is -2147483647. Calls through either model continue the same sequence.
    EXPECT_EQ(main.eCreatePointId(), -2147483647.0);
    EXPECT_EQ(sub.eCreatePointId(), -2147483646.0);
    EXPECT_EQ(main.eCreatePointId(), -2147483645.0);
    // The sub-model's counter is never advanced. The value is written as a subtraction because the
    // literal 2147483648 does not fit an int.
    EXPECT_EQ(sub.pointIdCounter, -2147483647 - 1);

    // The last id before the wrap is 2147483644, three below the largest int. The next call starts
    // again at -2147483647, the first id of a new tree, so the counter never overflows.
    main.pointIdCounter = 2147483643;
    EXPECT_EQ(main.eCreatePointId(), 2147483644.0);
    EXPECT_EQ(main.eCreatePointId(), -2147483647.0);
}

TEST(IntegSimula, RangeViolationIsReportedAtTheConfiguredSeverity)
{
    struct Case {
        int action;
        const char* banner;  // empty: recorded only
        int severity;
        int firstError;
        bool throws;
    };
    // The banner holds severity, code, category and source in that order, as in 7:257:51:98.
    // Warning and error store 257 in the result but leave 979 as the first error code, while kill
    // point and fatal leave 257 there. With SEV_NONE or SEV_DISABLE the violation is still
    // recorded, as severity 1 and code 979, but nothing is printed and the first error code stays
    // 0.
    const Case cases[] = {
        {SEV_WARNING, "***  WARNING level 2 (code RUV:7:257:51:98)  ***", 7, 979, false},
        {SEV_ERROR, "***  ERROR level 2 (code RUV:8:257:51:98)  ***", 8, 979, false},
        {SEV_KILLPOINT, "***  KILLPOINT level 2 (code RUV:9:257:51:98)  ***", 9, 257, false},
        {SEV_FATAL, "***  FATAL level 3 (code RUV:99:257:51:98)  ***", 99, 257, true},
        {SEV_NONE, "", 1, 0, false},
        {SEV_DISABLE, "", 1, 0, false},
    };
    // The text is built with the formatting function and then pinned to a literal, so a change in
    // number formatting fails once here and not in every row of the table.
    const std::string text = "Range of variable P violated, actual value is " +
                             formatReal(5.0, 17) + ", valid range is [" + formatReal(0.0, 17) +
                             "," + formatReal(1.0, 17) + "]";
    ASSERT_EQ(text, "Range of variable P violated, actual value is 5, valid range is [0,1]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TestSimula model;
        model.rangeAction = c.action;
        model.TIME = 2.5;
        // Only the fatal action throws. The exception is caught here so that the checks below also
        // run for that row: the result must have been recorded and printed before the throw.
        bool thrown = false;
        try {
            model.reportOutOfRangeViolation(0, "P", 5.0, 0.0, 1.0);
        } catch (const ERROR_INFO&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.throws);
        EXPECT_EQ(model.firstErrorCode, c.firstError);
        // A hard stop, because the first element is read next.
        ASSERT_EQ(model.results.size(), 1u);
        const auto& result = model.results[0];
        EXPECT_EQ(result.severity, c.severity);
        EXPECT_EQ(result.code, c.banner[0] == '\0' ? 979 : 257);
        EXPECT_EQ(result.category, 51);
        EXPECT_EQ(result.source, 98);
        EXPECT_EQ(result.secondaryId, "P");
        EXPECT_EQ(result.message, text);
        // The header carries the model's TIME.
        const std::string shown =
            c.banner[0] == '\0' ? ""
                                : "\n\n[TIME: 2.5] " + std::string(c.banner) + "\n" + text + "\n";
        EXPECT_EQ(capturedScreen(), shown);
    }
}

TEST(IntegSimula, SubModelReportsItsRangeViolationThroughTheMainModel)
{
    TestSimula main;
    INTEG_simula sub;
    sub.setMainModel(&main);
    sub.rangeAction = SEV_FATAL;  // the main model's action counts
    // With the sub-model's own fatal action this call would throw. It returns and records severity
    // 7 with first error code 979, the same outcome as the SEV_WARNING row above, because the main
    // model's untouched action decides.
    sub.reportOutOfRangeViolation(0, "Q", -1.0, 0.0, 2.0);
    EXPECT_EQ(main.firstErrorCode, 979);
    ASSERT_EQ(main.results.size(), 1u);
    EXPECT_EQ(main.results[0].severity, 7);
    // Nothing is noted on the sub-model itself, so code that looks for errors has to ask the main
    // model.
    EXPECT_EQ(sub.firstErrorCode, 0);
    // A sub-model's own validity results go to the main model too.
    sub.setValidityResult(8, 500, 1, 98, "id", "text");
    ASSERT_EQ(main.results.size(), 2u);
    EXPECT_EQ(main.results[1].code, 500);
}

TEST(IntegSimula, InformationNamesPreferTheAskedForm)
{
    INTEG_simula model;
    EXPECT_EQ(model.infoLibraryName(false), nullptr);
    EXPECT_EQ(model.infoComponentName(true), nullptr);
    // Only the full forms are set at first, so asking for the short form has to fall back to them.
    // Once both exist the flag decides: false gives the short form, true the full one. Removing
    // the full library name below checks the fallback in the other direction. Null comes back only
    // when neither form is set.
    model.componentNameFull = "LIB.COMP";
    model.partitionNameFull = "LIB.COMP.PART";
    model.libraryNameFull = "LIBFULL";
    EXPECT_STREQ(model.infoComponentName(false), "LIB.COMP");
    EXPECT_STREQ(model.infoPartitionName(false), "LIB.COMP.PART");
    EXPECT_STREQ(model.infoLibraryName(false), "LIBFULL");
    model.componentName = "COMP";
    model.partitionName = "PART";
    model.libraryName = "LIB";
    EXPECT_STREQ(model.infoComponentName(false), "COMP");
    EXPECT_STREQ(model.infoComponentName(true), "LIB.COMP");
    EXPECT_STREQ(model.infoPartitionName(false), "PART");
    EXPECT_STREQ(model.infoPartitionName(true), "LIB.COMP.PART");
    EXPECT_STREQ(model.infoLibraryName(false), "LIB");
    EXPECT_STREQ(model.infoLibraryName(true), "LIBFULL");
    model.libraryNameFull = nullptr;
    EXPECT_STREQ(model.infoLibraryName(true), "LIB");

    EXPECT_EQ(model.partName(), "");
    // In the escaped form a plus sign makes the next letter a capital and is itself dropped, so
    // +engine+a reads EngineA.
    model.partNameEscaped = "+engine+a";
    EXPECT_EQ(model.partName(), "EngineA");
}

TEST(IntegSimula, InitDefaultsCopiesTheDefaultArraysAndClearsTheBoundLawSelections)
{
    INTEG_simula model;
    model.nUnknowns = 3;
    model.dyn = INTEG_simula::allocReals(3);
    model.der = INTEG_simula::allocReals(3);
    // This vector has no default array of its own. It is filled from the defaults of der, so after
    // the call both hold the same numbers.
    model.ldr = INTEG_simula::allocReals(3);
    model.dynDefaults = INTEG_simula::allocReals(3);
    model.derDefaults = INTEG_simula::allocReals(3);
    model.nUnkI = 2;
    model.unkI = INTEG_simula::allocInts(2);
    model.unkIDefaults = INTEG_simula::allocInts(2);
    model.nUnkS = 1;
    model.unkS = INTEG_simula::allocTexts(1);
    model.unkSDefaults = INTEG_simula::allocTexts(1);
    model.nUnkR = 4;  // no vectors: skipped
    model.nBoundLawSelections = 2;
    model.boundLawSelections = INTEG_simula::allocInts(2);
    // The defaults differ by index and the targets all start at 99, so a skipped or shifted copy
    // shows. For index 2 the call must leave 3 in dyn and -3 in both der and ldr.
    for (int i = 0; i < 3; ++i) {
        model.dynDefaults[i] = 1.0 + i;
        model.derDefaults[i] = -1.0 - i;
        model.dyn[i] = model.der[i] = model.ldr[i] = 99.0;
    }
    model.unkIDefaults[0] = 4;
    model.unkIDefaults[1] = 5;
    model.unkSDefaults[0] = "start";
    model.unkS[0] = "changed";
    // The selections have no default array either. They are set to -1 here because the call must
    // bring them to 0, and fresh storage would already hold 0.
    model.boundLawSelections[0] = -1;
    model.boundLawSelections[1] = -1;

    model.initDefaults();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.dyn[i], 1.0 + i);
        EXPECT_EQ(model.der[i], -1.0 - i);
        EXPECT_EQ(model.ldr[i], -1.0 - i);
    }
    EXPECT_EQ(model.unkI[0], 4);
    EXPECT_EQ(model.unkI[1], 5);
    EXPECT_EQ(model.unkS[0], "start");
    EXPECT_EQ(model.boundLawSelections[0], 0);
    EXPECT_EQ(model.boundLawSelections[1], 0);
}

TEST(IntegSimula, DestroyReleasesWhatTheModelOwnsOnceAndKeepsTheRest)
{
    // This array does not come from the allocation functions, so releasing it would be an error.
    // It is given to the model below to prove that destroy leaves such pointers alone.
    static double constants[2] = {1.5, 2.5};
    INTEG_simula* model = new INTEG_simula(true, true, "destroyTest", nullptr);
    // This constructor creates a manager that the model does not release, so the test takes
    // ownership. The model is deleted explicitly further down, before this pointer goes out of
    // scope, and so the manager outlives it.
    std::unique_ptr<TKI_manager> manager(model->manager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(model->mainModel(), model);
    INTEG_simula owner;
    model->ownerModel = &owner;
    model->nUnknowns = 4;
    model->nStates = 2;
    model->dyn = INTEG_simula::allocReals(4);
    model->der = INTEG_simula::allocReals(4);
    model->ldr = INTEG_simula::allocReals(4);
    model->res = INTEG_simula::allocReals(4);
    model->dynDefaults = INTEG_simula::allocReals(4);
    model->derDefaults = INTEG_simula::allocReals(4);
    model->frozenStates = INTEG_simula::allocInts(2);
    model->nUnkR = 3;
    model->unkR = INTEG_simula::allocReals(3);
    model->unkRDefaults = INTEG_simula::allocReals(3);
    model->nUnkI = 2;
    model->unkI = INTEG_simula::allocInts(2);
    model->unkIDefaults = INTEG_simula::allocInts(2);
    model->nUnkS = 2;
    model->unkS = INTEG_simula::allocTexts(2);
    model->unkSDefaults = INTEG_simula::allocTexts(2);
    model->unkS[1] = std::string(100, 'x');  // a text on the heap
    model->nTyp = 2;
    model->typ = INTEG_simula::allocEnumTypes(2);
    model->nBoxes = 1;
    model->forcedBox = INTEG_simula::allocInts(2);
    model->nZones = 1;
    model->zoneBranches = INTEG_simula::allocInts(1);
    model->nBoundLawSelections = 5;
    model->boundLawSelections = INTEG_simula::allocInts(5);
    model->nCteR = 2;
    model->cteR = constants;
    model->libraryName = "LIB";

    // Besides freeing the arrays, destroy must null the pointers and zero the counts. That is what
    // allows the second call below, and the third one from the destructor, to find nothing left to
    // free.
    EXPECT_TRUE(model->destroy());
    EXPECT_EQ(model->dyn, nullptr);
    EXPECT_EQ(model->unkS, nullptr);
    EXPECT_EQ(model->typ, nullptr);
    EXPECT_EQ(model->boundLawSelections, nullptr);
    EXPECT_EQ(model->nUnknowns, 0);
    EXPECT_EQ(model->ownerModel, nullptr);
    EXPECT_EQ(model->mainModel(), nullptr);
    // Generated code's constants and texts, and the manager, are not the model's to release.
    EXPECT_EQ(model->cteR, constants);
    EXPECT_STREQ(model->libraryName, "LIB");
    EXPECT_EQ(model->manager(), manager.get());

    EXPECT_TRUE(model->destroy());
    delete model;  // runs destroy once more
    EXPECT_EQ(constants[1], 2.5);
}

TEST(IntegSimula, AllocationFunctionsGiveClearedStorageOrNothing)
{
    // A count of zero or less gives a null pointer and not an empty array, so callers have to
    // check the pointer before they use it.
    EXPECT_EQ(INTEG_simula::allocReals(0), nullptr);
    EXPECT_EQ(INTEG_simula::allocInts(-3), nullptr);
    EXPECT_EQ(INTEG_simula::allocTexts(0), nullptr);
    EXPECT_EQ(INTEG_simula::allocEnumTypes(0), nullptr);
    INTEG_simula model;
    model.unkR = INTEG_simula::allocReals(3);
    model.unkI = INTEG_simula::allocInts(3);
    model.typ = INTEG_simula::allocEnumTypes(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.unkR[i], 0.0);
        EXPECT_EQ(model.unkI[i], 0);
    }
    EXPECT_EQ(model.typ[0].names, nullptr);
    EXPECT_EQ(model.typ[0].size, 0);
}

TEST(IntegSimula, BoundsExperimentHookCallsTheBoundsLawWhenOneIsSet)
{
    INTEG_simula model;
    model.evalBoundsExp(1.0);  // no law: nothing
    RecordingBoundsLaw law;
    model.boundsLaw = &law;
    model.evalBoundsExp(2.0);
    model.evalBoundsExp(3.5);
    EXPECT_EQ(law.times, (std::vector<double>{2.0, 3.5}));
}

TEST(ResiduesLogInfo, DefaultsSettersResetAndCopies)
{
    // In a new object -1 marks a call number, time, threshold or digit count that has not been
    // set, and all input and output flags are on.
    INTEG_simula model;
    EResiduesLogInfo info(&model);
    EXPECT_EQ(info.mainModelPtr(), &model);
    EXPECT_EQ(info.firstCall(), -1);
    EXPECT_EQ(info.lastCall(), -1);
    EXPECT_EQ(info.startTime(), -1.0);
    EXPECT_EQ(info.endTime(), -1.0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(info.inputFlag(i));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(info.outputFlag(i));
    // There are three input flags and two output flags. An index outside its range, above or
    // below, answers false.
    EXPECT_FALSE(info.inputFlag(3));
    EXPECT_FALSE(info.outputFlag(-1));
    EXPECT_FALSE(info.jacobianFlag());
    EXPECT_EQ(info.threshold(), -1.0);
    EXPECT_EQ(info.digits(), -1);
    EXPECT_EQ(info.removeNumbering(), 0.0);

    info.setRangeCalls(3, 5);
    info.setRangeTime(0.5, 2.0);
    info.setInputsFlags(false, true, false);
    info.setOutputFlags(true, false);
    info.setJacobianFlag(true);
    info.setThreshold(1e-3);
    info.setDigits(6);
    // The copy is taken while the fields hold values other than the defaults, so a field the copy
    // constructor forgot would show its default here.
    EResiduesLogInfo copy(info);
    EXPECT_EQ(copy.mainModelPtr(), &model);
    EXPECT_EQ(copy.firstCall(), 3);
    EXPECT_EQ(copy.lastCall(), 5);
    EXPECT_EQ(copy.startTime(), 0.5);
    EXPECT_EQ(copy.endTime(), 2.0);
    EXPECT_FALSE(copy.inputFlag(0));
    EXPECT_TRUE(copy.inputFlag(1));
    EXPECT_FALSE(copy.inputFlag(2));
    EXPECT_TRUE(copy.outputFlag(0));
    EXPECT_FALSE(copy.outputFlag(1));
    EXPECT_TRUE(copy.jacobianFlag());
    EXPECT_EQ(copy.threshold(), 1e-3);
    EXPECT_EQ(copy.digits(), 6);

    // A reset brings back the defaults but keeps the link to the main model.
    info.reset();
    EXPECT_EQ(info.mainModelPtr(), &model);
    EXPECT_EQ(info.firstCall(), -1);
    EXPECT_EQ(info.endTime(), -1.0);
    EXPECT_TRUE(info.inputFlag(0));
    EXPECT_TRUE(info.outputFlag(1));
    EXPECT_FALSE(info.jacobianFlag());
    EXPECT_EQ(info.digits(), -1);

    // The setter reduces its argument to 0 or 1: whatever differs from zero gives 1. So 0.5 and -3
    // become 1, negative zero counts as zero, and NaN becomes 1 because it compares unequal to
    // zero.
    const double flags[][2] = {{0.0, 0.0}, {-0.0, 0.0}, {0.5, 1.0}, {-3.0, 1.0}, {NAN, 1.0}};
    for (const auto& flag : flags) {
        info.setRemoveNumbering(flag[0]);
        EXPECT_EQ(info.removeNumbering(), flag[1]) << flag[0];
    }
}

TEST(RunStatistics, TwentyCountersStartAtZero)
{
    // The loop below reads the structure as a plain array of 32-bit integers. This check stops the
    // build if a counter is added, removed or given another size, before that loop could miss a
    // member or run past the end.
    static_assert(sizeof(INTEG_statistics) == 20 * sizeof(std::int32_t), "twenty counters");
    INTEG_statistics statistics;
    const auto* counters = reinterpret_cast<const std::int32_t*>(&statistics);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(counters[i], 0) << i;
    statistics.transientFailedSilent = 4;
    INTEG_statistics copy = statistics;
    EXPECT_EQ(copy.transientFailedSilent, 4);
}
