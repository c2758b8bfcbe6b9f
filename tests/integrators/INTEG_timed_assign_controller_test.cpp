// The time-event controller on the model of the partition table fixture "engine": scheduling
// and cancelling, execution, the listing, the saved lines and their restore by the solver.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "event_model.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "partition_table_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::capturedLogMessages;
using testsupport::PartitionTableModel;

namespace {

// The engine model: X is dyn[0] (REAL), N unkI[0] (INTEGER), LABEL unkS[0] (STRING) = "text".
struct Engine {
    Engine() : model(testsupport::encryptedTable("engine"), 512)
    {
        model.partitionName = "engine";
        solver = model.getSolver();
        solver->buildSymbols();
        model.unkS[0] = "text";
        controller = solver->timedAssigns;
    }
    double& X() { return model.dyn[0]; }
    std::int32_t& N() { return model.unkI[0]; }
    std::string& LABEL() { return model.unkS[0]; }

    PartitionTableModel model;
    INTEG_solver* solver = nullptr;
    INTEG_timed_assign_controller* controller = nullptr;
};

// The pending events as (time, id) in time order.
std::vector<std::pair<double, std::string>> pending(const INTEG_timed_assign_controller& c)
{
    std::vector<std::pair<double, std::string>> events;
    for (const auto& entry : c.eventsByTime) events.push_back({entry.first, entry.second->id});
    return events;
}

// What the state reader does with a saved "@TIME_EVENT" line: eight words split at single
// blanks, the partition compared, the type word, the id and the expression decoded, then the
// solver's restore at the model's TIME.
bool restoreLine(Engine& engine, const std::string& line)
{
    const std::vector<std::string> words = splitString(line, ' ', false, false);
    if (words.size() != 8 || words[1] != "engine") return false;
    double time = 0.0;
    if (!parseReal(words[2].c_str(), time)) return false;
    const int type = words[5] == "STRING" ? 3 : words[5] == "INTEGER" ? 2 : 1;
    const std::string expression = words[7] == "%%%" ? "" : replaceChar(words[7], '$', ' ');
    return engine.solver->addTimeEvent(engine.model.TIME, time, words[3], words[4], type,
                                       replaceChar(words[6], '$', ' '), expression);
}

}  // namespace

TEST(TimedAssignments, SchedulingCancelsTheTargetsConflictingEvents)
{
    Engine e;
    e.model.m_debugLevel = 2;
    double other = 0.0;
    capturedScreen().clear();
    // Two events of X closer than 1e-10: the second stays, the first is cancelled and logged.
    e.model.addTimedAssignR(0.0, &e.X(), 1.0, 10.0, "first", nullptr);
    e.model.addTimedAssignR(0.0, &e.X(), 2.0, 10.0 + 5e-11, "second", nullptr);
    EXPECT_EQ(capturedLogMessages(),
              (std::vector<std::string>{"Added time event at TIME=10 ID: \"first\"",
                                        "Canceled time event at TIME=10 (first)",
                                        "Added time event at TIME=10.000000000049999 ID: \"second\""}));
    // 1e-3 apart both stay; equal times of other targets keep the order they were added in.
    e.model.addTimedAssignR(0.0, &e.X(), 3.0, 10.001, "third", nullptr);
    e.model.addTimedAssignR(0.0, &other, 4.0, 10.0 + 5e-11, "other", nullptr);
    e.model.addTimedAssignI(0.0, &e.N(), 5, 10.0 + 5e-11, "n", nullptr);
    EXPECT_EQ(pending(*e.controller),
              (std::vector<std::pair<double, std::string>>{{10.0 + 5e-11, "second"},
                                                           {10.0 + 5e-11, "other"},
                                                           {10.0 + 5e-11, "n"},
                                                           {10.001, "third"}}));
    // In the past: nothing; exactly now: accepted. A unique event replaces all of X's.
    e.model.addTimedAssignR(5.0, &e.X(), 1.0, 4.0, "a", nullptr);
    e.model.addUniqueTimedAssignR(3.0, &e.X(), 6.0, 3.0, "unique");
    EXPECT_EQ(pending(*e.controller),
              (std::vector<std::pair<double, std::string>>{{3.0, "unique"},
                                                           {10.0 + 5e-11, "other"},
                                                           {10.0 + 5e-11, "n"}}));
    EXPECT_EQ(e.controller->eventsByTarget.count(&e.X()), 1u);
    // Parked events (at 1e98 or later) are added without a line.
    capturedScreen().clear();
    e.model.addUniqueTimedAssignR(0.0, &other, 1.0, 1e99, "parked");
    EXPECT_EQ(capturedLogMessages(), std::vector<std::string>{"Canceled time event at TIME=10 (other)"});
    EXPECT_EQ(e.controller->eventsByTarget.count(&other), 1u);
}

TEST(TimedAssignments, DueEventsRunInTimeOrderAndAreRemoved)
{
    Engine e;
    e.model.m_debugLevel = 2;
    double a = 0.0;
    std::int32_t b = 0;
    std::string c;
    e.model.addTimedAssignR(0.0, &a, 1.5, 10.0, "a", nullptr);
    e.model.addTimedAssignI(0.0, &b, 7, 10.0 + 5e-11, "b", "");
    e.model.addTimedAssignS(0.0, &c, "set", 10.0, "c", nullptr);
    e.model.addTimedAssignR(0.0, &a, 9.0, 11.0, "later", nullptr);
    EXPECT_EQ(e.model.nextTimedAssign(), 10.0);
    EXPECT_FALSE(e.model.executeTimedAssign(10.0 - 2e-10));
    capturedScreen().clear();
    // Due at t means at most t + 1e-10: 10 - 5e-11 runs the events at 10 and 10 + 5e-11.
    EXPECT_TRUE(e.model.executeTimedAssign(10.0 - 5e-11));
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, "set");
    EXPECT_EQ(capturedLogMessages(),
              (std::vector<std::string>{"Executed time event at TIME=10 ID: \"a\"",
                                        "Executed time event at TIME=10 ID: \"c\"",
                                        "Executed time event at TIME=10 ID: \"b\""}));
    EXPECT_EQ(pending(*e.controller), (std::vector<std::pair<double, std::string>>{{11.0, "later"}}));
    EXPECT_FALSE(e.model.executeTimedAssign(10.5));
    EXPECT_TRUE(e.model.executeTimedAssign(11.0));
    EXPECT_EQ(a, 9.0);
    // Nothing pending.
    EXPECT_EQ(e.model.nextTimedAssign(), DBL_MAX);
    EXPECT_FALSE(e.model.executeTimedAssign(DBL_MAX));
    EXPECT_EQ(e.controller->saveEvents(e.solver), std::vector<std::string>{"NULL"});
    EXPECT_EQ(e.model.GET_EVENTS(), "");
}

TEST(TimedAssignments, StringEventsConcatenateTextsAndStringVariables)
{
    Engine e;
    e.model.m_debugLevel = 2;
    std::string target = "before";
    struct Case {
        const char* expression;
        const char* result;
        // The token that cannot be evaluated; null when the expression evaluates.
        const char* failing;
    };
    const Case cases[] = {
        {"\"pre fix \" + LABEL", "pre fix text", nullptr},
        {"LABEL+\"-\"+LABEL", "text-text", nullptr},
        {"\"a+b\" + \"\"", "a+b", nullptr},
        // N is no string variable; NOSUCH is no variable, not even under the library name.
        {"\"x\" + N", "static", "N"},
        {"NOSUCH", "static", "NOSUCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        e.model.addTimedAssignS(0.0, &target, "static", 1.0, "s", c.expression);
        capturedScreen().clear();
        EXPECT_TRUE(e.model.executeTimedAssign(1.0));
        EXPECT_EQ(target, c.result);
        if (c.failing != nullptr) {
            EXPECT_EQ(capturedLogMessages(),
                      std::vector<std::string>{
                          "Executed time event at TIME=1 ID: \"s\", but expression \"" +
                          std::string(c.expression) +
                          "\" cannot be evaluated dynamically. Error: Error when evaluating a "
                          "time event for a string variable. Variable \"" + c.failing +
                          "\" either cannot be found or the type is wrong. Taken the static "
                          "evaluation at the beginning."});
        }
    }
}

TEST(TimedAssignments, NumericExpressionsAreEvaluatedWhenTheEventRuns)
{
    Engine e;
    double a = 0.0;
    std::int32_t n = 0;
    e.X() = 1.25;
    // A real event keeps the result as its value; an integer event truncates 2.9 to 2 and keeps
    // its static value; an expression that fails assigns the static value.
    t_timedAssign* real = e.controller->addTimedAssign(&e.model, 0.0, &a, 1.0, false, "r", "X * 2");
    real->type = 0;
    real->value.real = -1.0;
    e.model.addTimedAssignI(0.0, &n, 5, 1.0, "i", "2.9");
    EXPECT_EQ(e.model.GET_EVENTS(), "@TIME_EVENT TIME: 1  r\n@TIME_EVENT TIME: 1  i\n");
    EXPECT_EQ(real->value.real, 2.5);
    e.X() = 2.0;
    EXPECT_TRUE(e.model.executeTimedAssign(1.0));
    EXPECT_EQ(a, 4.0);
    EXPECT_EQ(n, 2);
    e.model.addTimedAssignR(1.0, &a, 7.0, 2.0, "bad", "1 +");
    EXPECT_TRUE(e.model.executeTimedAssign(2.0));
    EXPECT_EQ(a, 7.0);
}

TEST(TimedAssignments, SavedLinesSurviveTheRestore)
{
    Engine e;
    double local = 0.0;
    e.model.addTimedAssignR(0.0, &e.X(), 0.1 + 0.2, 7.5, "my event", nullptr);
    e.model.addTimedAssignI(0.0, &e.N(), -3, 8.0, "n", nullptr);
    e.model.addTimedAssignS(0.0, &e.LABEL(), "a b  c", 9.0, "set the label", nullptr);
    e.model.addTimedAssignS(0.0, &e.LABEL(), "unused", 9.5, "joined", "\"x y\" + LABEL");
    // A target that is no variable of the model is left out.
    e.model.addTimedAssignR(0.0, &local, 1.0, 8.5, "local", nullptr);
    const std::vector<std::string> lines = e.controller->saveEvents(e.solver);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "@TIME_EVENT engine 7.5 X 0.30000000000000004 REAL my$event %%%",
                  "@TIME_EVENT engine 8 N -3 INTEGER n %%%",
                  "@TIME_EVENT engine 9 LABEL a$b$$c STRING set$the$label %%%",
                  "@TIME_EVENT engine 9.5 LABEL x$ytext STRING joined \"x$y\"$+$LABEL"}));
    ASSERT_TRUE(e.model.manager()->errors_initCoutStream("state"));
    EXPECT_EQ(e.controller->saveEventsToFile(e.solver), 4);
    std::string written;
    for (const std::string& line : lines) written += line + "\n";
    EXPECT_EQ(e.model.manager()->errors_str(), written);

    // Restored into a fresh model at TIME 7: the same lines, and the events assign the same.
    Engine restored;
    restored.model.TIME = 7.0;
    for (const std::string& line : lines) EXPECT_TRUE(restoreLine(restored, line)) << line;
    EXPECT_EQ(restored.controller->saveEvents(restored.solver), lines);
    restored.model.TIME = 9.0;
    EXPECT_TRUE(restored.model.executeTimedAssign(9.0));
    EXPECT_EQ(restored.X(), 0.1 + 0.2);
    EXPECT_EQ(restored.N(), -3);
    EXPECT_EQ(restored.LABEL(), "a b  c");
    EXPECT_TRUE(restored.model.executeTimedAssign(9.5));
    EXPECT_EQ(restored.LABEL(), "x ya b  c");

    // The format's limit: a '$' of a text comes back as a blank.
    Engine dollar;
    dollar.model.addTimedAssignS(0.0, &dollar.LABEL(), "a$b", 1.0, "d$d", nullptr);
    const std::vector<std::string> saved = dollar.controller->saveEvents(dollar.solver);
    EXPECT_EQ(saved, std::vector<std::string>{"@TIME_EVENT engine 1 LABEL a$b STRING d$d %%%"});
    Engine back;
    ASSERT_TRUE(restoreLine(back, saved[0]));
    EXPECT_TRUE(back.model.executeTimedAssign(1.0));
    EXPECT_EQ(back.LABEL(), "a b");
}

TEST(TimedAssignments, RestoreOfOneSavedEvent)
{
    struct Case {
        const char* what;
        const char* name;
        const char* value;
        int type;
        double time;
        bool result;
        bool created;
    };
    const Case cases[] = {
        {"a real", "X", "1.5", 1, 3.0, true, true},
        {"an integer", "N", "-12", 2, 3.0, true, true},
        {"a string", "LABEL", "a$b", 3, 3.0, true, true},
        {"an unknown variable", "NOSUCH", "1", 1, 3.0, false, false},
        {"an empty real", "X", "", 1, 3.0, false, false},
        {"a real with characters left over", "X", "1.5x", 1, 3.0, false, false},
        {"a real written with a comma", "X", "1,5", 1, 3.0, false, false},
        {"an empty integer", "N", "", 2, 3.0, false, false},
        {"an integer with a fraction", "N", "3.5", 2, 3.0, false, false},
        {"a real event for an integer variable", "N", "1.5", 1, 3.0, false, false},
        {"an integer event for a real variable", "X", "2", 2, 3.0, false, false},
        {"a string event for a real variable", "X", "text", 3, 3.0, false, false},
        {"another type", "X", "1", 4, 3.0, true, false},
        {"an event before TIME", "X", "1", 1, 1.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.model.TIME = 2.0;
        EXPECT_EQ(e.solver->restoreTimeEvent(2.0, c.time, c.name, c.value, c.type, "id", ""),
                  c.result);
        EXPECT_EQ(e.controller->eventsByTime.size(), c.created ? 1u : 0u);
        if (!c.created) continue;
        e.model.executeTimedAssign(c.time);
        const std::string assigned = c.type == 1   ? formatReal(e.X())
                                     : c.type == 2 ? formatInt(e.N())
                                                   : e.LABEL();
        EXPECT_EQ(assigned, c.type == 1 ? "1.5" : c.type == 2 ? "-12" : "a b");
    }
}

// The state reader of the model layer takes the same lines as restoreLine above: a state file
// of them, restored with RESTORE_STATE_EVENTS, re-creates the events the splitter re-creates.
TEST(TimedAssignments, TheStateReaderTakesTheSavedLines)
{
    Engine e;
    e.model.addTimedAssignR(0.0, &e.X(), 0.1 + 0.2, 7.5, "my event", nullptr);
    e.model.addTimedAssignI(0.0, &e.N(), -3, 8.0, "n", nullptr);
    e.model.addTimedAssignS(0.0, &e.LABEL(), "a b  c", 9.0, "set the label", nullptr);
    e.model.addTimedAssignS(0.0, &e.LABEL(), "unused", 9.5, "joined", "\"x y\" + LABEL");
    e.model.addTimedAssignS(0.0, &e.LABEL(), "a$b", 9.75, "d$d", nullptr);
    const std::vector<std::string> lines = e.controller->saveEvents(e.solver);
    ASSERT_EQ(lines.size(), 5u);
    testsupport::TempDir folder;
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    testsupport::writeFile(folder.file("events.txt"), file);

    Engine bySplitter;
    bySplitter.model.TIME = 7.0;
    for (const std::string& line : lines) EXPECT_TRUE(restoreLine(bySplitter, line)) << line;
    Engine byReader;
    byReader.model.TIME = 7.0;
    byReader.model.RESTORE_STATE_EVENTS(folder.file("events.txt"));
    EXPECT_EQ(byReader.controller->saveEvents(byReader.solver), lines);
    EXPECT_EQ(byReader.controller->saveEvents(byReader.solver),
              bySplitter.controller->saveEvents(bySplitter.solver));
}
