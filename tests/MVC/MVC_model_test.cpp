/*
 * Exercises the base model through the TestModel helper: its map of attached views, the release of
 * symbol entries, the stop button checks, the communication interval loops, and what it reports to
 * its owner. Destruction is counted in variables that outlive the model, so they can still be read
 * once the model's scope has closed. StubComm plays the host that the stop checks ask, and
 * ScriptedModel feeds prepared statuses to the loops. The table tests build a new model for each
 * row, so no row depends on the one before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MVC/INTEG_interfaceComm.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC_testModel.h"
#include "core/ERROR_INFO.h"
#include "kernel/INTEG_calculation_stamp.h"

using ::testing::HasSubstr;

namespace {

// An entry that counts its destruction.
class CountedEntry : public MVC_symbol_info {
public:
    // Several entries may carry the same name and then add to one count; the chain of three "R"
    // entries relies on this and expects 3.
    CountedEntry(const std::string& name, std::map<std::string, int>& destroyed)
        : MVC_symbol_info(name, nullptr, "", REAL, ALGEBRAIC, nullptr, "", 0, 0, 0, true, nullptr, -1),
          m_destroyed(destroyed)
    {
    }
    // An entry that is never destroyed leaves no key at all, because operator[] creates the zero
    // only here. Comparing the whole map therefore shows a leak as a missing key and a double
    // release as a count that is too high.
    ~CountedEntry() override { ++m_destroyed[m_name]; }

private:
    // Held by reference, so the map must outlive every entry; the test declares it before the
    // model that owns them.
    std::map<std::string, int>& m_destroyed;
};

// A communication object whose answers and exceptions the test sets; it logs every call.
class StubComm : public INTEG_interfaceComm {
public:
    int stopPressedAtStart(int reserved) override { return answer("start", reserved); }
    int stopPressed(INTEG_calculation_stamp* stamp) override
    {
        // A null stamp gets a text of its own, so the log can tell it from a stamp of some kind.
        // This call has no reserved argument, and the 0 passed here gives the "/0" ending that the
        // expected logs show.
        return answer("stamp:" + (stamp != nullptr ? stamp->kind : std::string("null")), 0);
    }
    int bodyEnded(int reserved) override { return answer("end", reserved); }

    int pressed = 0;
    // The enumeration has no name, so code outside reaches its type through decltype on the
    // member.
    enum { NONE, STOP_RECORD, OTHER } throws = NONE;
    std::vector<std::string> calls;

private:
    // The call is logged before anything is thrown, so a host that fails still leaves a trace: the
    // "host failure" row expects outcome 0 together with "stamp:steady/0".
    int answer(const std::string& call, int reserved)
    {
        calls.push_back(call + "/" + std::to_string(reserved));
        if (throws == STOP_RECORD) throw ERROR_INFO(false, "from the host");
        if (throws == OTHER) throw std::runtime_error("host failure");
        return pressed;
    }
};

// A model whose steps answer a script of statuses.
class ScriptedModel : public TestModel {
public:
    // The loops must hand on the caller's own pointers, which the two checks compare with this
    // object's members. A loop that runs past its script makes at() throw std::out_of_range
    // instead of reading beyond the vector.
    t_statusIntegration integrateStep(int* code, std::string* message) override
    {
        EXPECT_EQ(code, &errorCode);
        EXPECT_EQ(message, &errorText);
        return script.at(steps++);
    }
    std::vector<t_statusIntegration> script;
    std::size_t steps = 0;
    int errorCode = 1;
    std::string errorText;
};

}  // namespace

TEST(ModelViews, AttachFindDetachAndDelete)
{
    TestModel model;
    EXPECT_EQ(model.findView("v"), nullptr);
    EXPECT_FALSE(model.deleteView("v"));
    EXPECT_FALSE(model.detachView("v"));
    // "#ALL" without views answers true and changes nothing.
    EXPECT_TRUE(model.setReportActive("#ALL", false));

    int destroyed = 0;
    // Constructing the view attaches it under its name, as the findView checks below show. The
    // pointers stay raw because deleteView, or the model's own end, destroys whatever is attached.
    auto* first = new TestView(&model, "v", nullptr, false, false, false, &destroyed);
    auto* other = new TestView(&model, "w", nullptr, false, false, false, &destroyed);
    EXPECT_EQ(model.findView("v"), first);
    // An absent name answers true here but false on the empty model above, so the result does not
    // tell whether a view was deleted.
    EXPECT_TRUE(model.deleteView("absent"));

    EXPECT_TRUE(model.setReportActive("#ALL", false));
    EXPECT_FALSE(first->active());
    EXPECT_FALSE(other->active());
    EXPECT_TRUE(model.setReportActive("w", true));
    EXPECT_TRUE(other->active());
    EXPECT_FALSE(first->active());
    EXPECT_FALSE(model.setReportActive("absent", true));

    // A second view of a taken name is refused: the first keeps the name, the creator deletes
    // the second.
    auto* second = new TestView(&model, "v", nullptr, false, false, false, &destroyed);
    EXPECT_EQ(model.findView("v"), first);
    EXPECT_NE(model.findView(second->name()), second);
    EXPECT_FALSE(model.attachView(second));
    delete second;
    EXPECT_EQ(destroyed, 1);

    // This also shows that deleting the refused namesake did not remove the first view's place in
    // the map.
    EXPECT_TRUE(model.deleteView("v"));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(model.findView("v"), nullptr);

    // A detached view belongs to whoever detached it.
    EXPECT_TRUE(model.detachView("w"));
    EXPECT_EQ(model.findView("w"), nullptr);
    // Declared after the model and the counter, so the view is destroyed first and its count goes
    // to a variable that still exists.
    std::unique_ptr<TestView> kept(other);
    EXPECT_EQ(destroyed, 2);
}

TEST(ModelViews, TheModelDestroysItsAttachedViews)
{
    int destroyed = 0;
    // The lambda bounds the model's life: "a" and "b" die with it, giving 2, while "c" is returned
    // and used afterwards.
    auto* detached = [&] {
        TestModel model;
        new TestView(&model, "a", nullptr, false, false, false, &destroyed);
        new TestView(&model, "b", nullptr, false, false, false, &destroyed);
        auto* view = new TestView(&model, "c", nullptr, false, false, false, &destroyed);
        model.detachView("c");
        // The view leaves the map first and then drops its pointer to the model, which is about to
        // go out of scope while the view lives on.
        view->detachModel();
        return view;
    }();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(detached->model(), nullptr);
    EXPECT_EQ(detached->topClass(), nullptr);
    delete detached;
    EXPECT_EQ(destroyed, 3);
}

// A view whose construction fails after the base attached it (a report file that cannot be
// created), or that its creator deletes, takes itself out of the model's map: the model never
// walks or destroys a freed view, and the name is free again.
TEST(ModelViews, ViewsDestroyedOutsideTheModelLeaveItsMap)
{
    // The base constructor has finished when the body throws, so the language runs the TestView
    // destructor but not one for FailingView. That is why the count is 1 after the failed
    // construction.
    class FailingView : public TestView {
    public:
        FailingView(MVC_model* model, int* destroyed) : TestView(model, "out", nullptr, false, false, false, destroyed)
        {
            throw std::runtime_error("the view's file cannot be created");
        }
    };
    int destroyed = 0;
    {
        TestModel model;
        EXPECT_THROW({ FailingView view(&model, &destroyed); }, std::runtime_error);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(model.findView("out"), nullptr);

        delete new TestView(&model, "deleted", nullptr, false, false, false, &destroyed);
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(model.findView("deleted"), nullptr);

        auto* again = new TestView(&model, "out", nullptr, false, false, false, &destroyed);
        EXPECT_EQ(model.findView("out"), again);
        // "#ALL" walks the whole map, so an entry left behind by either destroyed view would be
        // reached here.
        EXPECT_TRUE(model.setReportActive("#ALL", false));
        EXPECT_FALSE(again->active());
    }
    EXPECT_EQ(destroyed, 3);
}

// Every entry is destroyed exactly once: one entry under several names, a chain of replaced
// entries under one name, experiment constants, and an entry in both maps.
TEST(ModelLifetime, EveryEntryIsReleasedOnce)
{
    std::map<std::string, int> destroyed;
    {
        TestModel model;
        auto* shared = new CountedEntry("S", destroyed);
        // "0_first_alias" sorts before "S" and "zz_alias" after it, so a walk in name order meets
        // the shared entry both before and after its own name.
        model.symbolMap["S"] = shared;
        model.symbolMap["0_first_alias"] = shared;
        model.symbolMap["zz_alias"] = shared;

        auto* oldest = new CountedEntry("R", destroyed);
        auto* middle = new CountedEntry("R", destroyed);
        auto* newest = new CountedEntry("R", destroyed);
        // The chain runs newest, middle, oldest. The oldest entry is in no map and can be released
        // only by following the chain.
        middle->setPreviousEntry(oldest);
        newest->setPreviousEntry(middle);
        model.symbolMap["R"] = newest;
        // The replaced entry is still known under a name of its own.
        model.symbolMap["0R_alias"] = middle;

        model.secondSymbolMap["K"] = new CountedEntry("K", destroyed);
        auto* both = new CountedEntry("B", destroyed);
        model.symbolMap["B"] = both;
        model.secondSymbolMap["B"] = both;

        model.propertyMap["S"] = new MVC_symbol_prop("alias");
        // The array information refers to the shared entry without owning it, since the count for
        // "S" must stay at 1.
        model.arrayMap.emplace("A", MVC_arrayInfo(&model.owner, shared, {1}));
    }
    EXPECT_EQ(destroyed, (std::map<std::string, int>{{"B", 1}, {"K", 1}, {"R", 3}, {"S", 1}}));
}

TEST(ModelStopButton, StopAnswersAsOneTable)
{
    enum Check { STAMP, BODY_START, BODY_END };
    struct Case {
        const char* label;
        Check check;
        const char* kind;  // the stamp's kind; null for no stamp
        int pressed;
        int throws;
        bool hasComm;
        int outcome;  // 1 true, 0 false, 2 ERROR_INFO thrown
        const char* message;
        bool isStop;
        const char* calls;
    };
    // The calls column separates "asked and not pressed" from "never asked": the internal kinds
    // have pressed at 1, yet expect true and an empty log.
    const Case cases[] = {
        {"not pressed", STAMP, "steady", 0, StubComm::NONE, true, 1, "", false, "stamp:steady/0"},
        {"pressed", STAMP, "transient", 1, StubComm::NONE, true, 2, "Button STOP activated", true,
         "stamp:transient/0"},
        {"pressed, negative", STAMP, "steady", -3, StubComm::NONE, true, 2, "Button STOP activated",
         true, "stamp:steady/0"},
        {"internal algebra is never asked", STAMP, "alg-internal", 1, StubComm::NONE, true, 1, "",
         false, ""},
        {"internal steady is never asked", STAMP, "steady-internal", 1, StubComm::NONE, true, 1, "",
         false, ""},
        {"no stamp", STAMP, nullptr, 0, StubComm::NONE, true, 1, "", false, "stamp:null/0"},
        {"no communication object", STAMP, "steady", 1, StubComm::NONE, false, 1, "", false, ""},
        {"host failure", STAMP, "steady", 1, StubComm::OTHER, true, 0, "", false, "stamp:steady/0"},
        {"host error record passes", STAMP, "steady", 0, StubComm::STOP_RECORD, true, 2,
         "from the host", false, "stamp:steady/0"},
        {"body start pressed", BODY_START, nullptr, 1, StubComm::NONE, true, 2,
         "Button STOP activated", true, "start/0"},
        {"body start not pressed", BODY_START, nullptr, 0, StubComm::NONE, true, 1, "", false,
         "start/0"},
        {"body start host failure", BODY_START, nullptr, 0, StubComm::OTHER, true, 0, "", false,
         "start/0"},
        {"body start without object", BODY_START, nullptr, 1, StubComm::NONE, false, 1, "", false, ""},
        {"body end ignores the answer", BODY_END, nullptr, 1, StubComm::NONE, true, 1, "", false,
         "end/0"},
        {"body end host failure", BODY_END, nullptr, 0, StubComm::OTHER, true, 0, "", false, "end/0"},
        {"body end host error record", BODY_END, nullptr, 0, StubComm::STOP_RECORD, true, 2,
         "from the host", false, "end/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestModel model;
        StubComm comm;
        comm.pressed = c.pressed;
        comm.throws = static_cast<decltype(comm.throws)>(c.throws);
        if (c.hasComm) {
            EXPECT_TRUE(model.owner.commSetFunctor(static_cast<INTEG_interfaceComm*>(&comm)));
        }
        INTEG_calculation_stamp stamp;
        if (c.kind != nullptr) stamp.kind = c.kind;
        // No row expects -1, so a check that produces no outcome cannot pass by accident.
        int outcome = -1;
        try {
            bool answer = false;
            if (c.check == STAMP) answer = model.checkStopButton(c.kind != nullptr ? &stamp : nullptr);
            else if (c.check == BODY_START) answer = model.checkStopButtonAtBodyStart();
            else answer = model.notifyBodyEnd();
            outcome = answer ? 1 : 0;
        } catch (const ERROR_INFO& error) {
            outcome = 2;
            EXPECT_EQ(error.msg(), c.message);
            EXPECT_EQ(error.isStop(), c.isStop);
        }
        EXPECT_EQ(outcome, c.outcome);
        std::string calls;
        for (const std::string& call : comm.calls) calls += call;
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(ModelLoops, CommunicationIntervalLoopsStopWhereTheyShould)
{
    struct Case {
        std::vector<t_statusIntegration> script;
        t_statusIntegration cint;
        std::size_t cintSteps;
        t_statusIntegration cintEvent;
        std::size_t cintEventSteps;
    };
    // Each script is played through both loops. For IS_EVENT, IS_STEP, IS_CINT, integrateCint
    // passes over the event and returns after 3 steps, while integrateCintEvent returns IS_EVENT
    // after 1. STEADY_BEGIN is treated like an event, and INTEG_END and INTEG_NOK end both loops.
    const Case cases[] = {
        {{IS_STEP, IS_STEP, IS_CINT}, IS_CINT, 3, IS_CINT, 3},
        {{INTEG_END}, INTEG_END, 1, INTEG_END, 1},
        {{IS_STEP, INTEG_NOK}, INTEG_NOK, 2, INTEG_NOK, 2},
        {{IS_EVENT, IS_STEP, IS_CINT}, IS_CINT, 3, IS_EVENT, 1},
        {{STEADY_BEGIN, IS_EVENT, INTEG_END}, INTEG_END, 3, STEADY_BEGIN, 1},
        {{IS_STEP, IS_EVENT, STEADY_BEGIN, IS_CINT}, IS_CINT, 4, IS_EVENT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.script));
        ScriptedModel model;
        model.script = c.script;
        EXPECT_EQ(model.integrateCint(&model.errorCode, &model.errorText), c.cint);
        EXPECT_EQ(model.steps, c.cintSteps);
        // Rewinds the script, so the second loop starts from the same first status.
        model.steps = 0;
        EXPECT_EQ(model.integrateCintEvent(&model.errorCode, &model.errorText), c.cintEvent);
        EXPECT_EQ(model.steps, c.cintEventSteps);
    }
}

TEST(ModelBase, CallsThatADerivedModelMustReplaceAreSoftwareErrors)
{
    TestModel model;
    model.refreshViews();
    model.printCountersH5();
    const std::vector<t_softwareError>& errors = model.owner.recorder.softwareErrors;
    // The size must be asserted before the two records are indexed.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "Called MVC_model::refreshViews()");
    EXPECT_EQ(errors[0].line, 551);
    EXPECT_EQ(errors[1].message, "Called MVC_model::printCountersH5()");
    EXPECT_EQ(errors[1].line, 561);
    for (const t_softwareError& error : errors) {
        EXPECT_EQ(error.severity, SW_ERROR);
        EXPECT_EQ(error.file, "sources/MVC/MVC_model");
    }
}

TEST(ModelBase, FilePathsAreResolvedOrReportedWith244)
{
    TestModel model;
    EXPECT_EQ(model.expandFilePath("/abs\\dir/file.txt"), "/abs/dir/file.txt");
    EXPECT_TRUE(model.owner.reports.empty());
    const std::string unresolved = model.expandFilePath("%NO_SUCH_VARIABLE_ZX%/f.txt");
    // A path that cannot be resolved comes back unchanged, and the report with code 244 is the
    // only sign of the failure.
    EXPECT_EQ(unresolved, "%NO_SUCH_VARIABLE_ZX%/f.txt");
    ASSERT_EQ(model.owner.codes(), std::vector<int>{244});
    EXPECT_THAT(model.owner.reports[0].message, HasSubstr("ERROR when trying to expand %NO_SUCH_VARIABLE_ZX%"));
}
