/*
 * Follows an error report from the call that issues it to the banner on the screen, the entry in
 * the solver's lists and, for fatal severity, the exception. The function library formats and
 * files the reports, and the model then answers queries on two lists, one for the current run and
 * one for all errors. Reports that agree in code and secondary id are merged into one entry with a
 * count, so tests that need separate entries vary one of them. Screen text is gathered in a shared
 * buffer, which tests clear before they look for new output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_utf8.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "screen_capture.h"
#include "simula_fixture.h"
#include "solver/INTEG_solver.h"

using testsupport::TestSimula;

namespace {

// A model with its solver, whose reports are kept in the solver's lists; its function library
// is the model itself (its main-model pointer points to the model).
class ErrorModel : public TestSimula {
public:
    // The returned solver is not used here. The call is made for its effect, since a model that
    // never asks for its solver has none and its lists stay empty, as the end of ListQueries
    // shows.
    ErrorModel()
    {
        setMainModelPtr(this);
        getSolver();
    }
};


}  // namespace

TEST(IntegFunctionsErrors, BannerWordLevelAndPosition)
{
    struct Case {
        int severity;
        const char* file;
        int line;
        const char* path;
        const char* banner;
    };
    const Case cases[] = {
        {7, nullptr, 0, "A.B", "***  WARNING level 1 (code 7:500:01:98) path: A.B  ***"},
        {1, nullptr, 0, "A.B", "***  WARNING level 1 (code 1:500:01:98) path: A.B  ***"},
        {8, "m.el", 12, "A.B",
         "***  ERROR level 2 (code 8:500:01:98) path: A.B in file \"m.el\" at line 12  ***"},
        {9, "m.el", 0, nullptr, "***  KILLPOINT level 2 (code 9:500:01:98) path: . in file \"m.el\" ***"},
        {99, nullptr, 0, nullptr, "***  FATAL level 3 (code 99:500:01:98) path: .  ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        // A new model for each case keeps its report at index 1; with a shared one the reports of
        // code 500 would be merged.
        ErrorModel model;
        capturedScreen().clear();
        // Fatal severity leaves by exception. Of the others, a killpoint returns false and the
        // rest return true.
        if (c.severity == 99) {
            EXPECT_THROW(model.issueError(500, c.severity, 1, 98, c.file, c.line, c.path, "x=%d", 3),
                         ERROR_INFO);
        } else {
            EXPECT_EQ(model.issueError(500, c.severity, 1, 98, c.file, c.line, c.path, "x=%d", 3),
                      c.severity != 9);
        }
        EXPECT_NE(capturedScreen().find(std::string(c.banner) + "\n"), std::string::npos)
            << capturedScreen();
        // The report is in the list even when the call threw.
        ASSERT_EQ(model.numberOfErrors(false), 1);
        const ERROR_INFO filed = model.getErrorInfo(1, false);
        EXPECT_EQ(filed.msg(), "x=3");
        EXPECT_EQ(filed.severity(), c.severity);
        EXPECT_EQ(filed.errorCode(), 500);
    }
}

TEST(IntegFunctionsErrors, MessagesThatCannotBeMadeOrAreTooLong)
{
    ErrorModel model;
    // A format that gives no text.
    model.issueError(500, 7, 1, 98, nullptr, 0, "A", "%s", "");
    EXPECT_EQ(model.getErrorInfo(1, false).msg(),
              "Cannot prepare error message. Probably the error message (code 500) has a wrong "
              "format\n");

    // 6,000 characters of two bytes each: cut at 5000 bytes, between two characters.
    std::string long2;
    for (int i = 0; i < 6000; ++i) long2 += "\xC3\xB1";
    // The text has 12000 bytes. The limit of 5000 falls after 2500 whole characters, so nothing
    // more has to go. Each report here has its own code, which gives it an entry of its own.
    model.issueError(501, 7, 1, 98, nullptr, 0, "A", "%s", long2.c_str());
    const std::string message = model.getErrorInfo(2, false).msg();
    EXPECT_EQ(message.size(), 5000u);
    EXPECT_TRUE(isValidUtf8(message));
    // An odd cut falls back to the character boundary.
    model.issueError(502, 7, 1, 98, nullptr, 0, "A", "%s", ("a" + long2).c_str());
    EXPECT_EQ(model.getErrorInfo(3, false).msg().size(), 4999u);

    // The banner: a path of 600 characters is cut at 400 bytes.
    capturedScreen().clear();
    const std::string longPath(600, 'p');
    model.issueError(503, 7, 1, 98, nullptr, 0, longPath.c_str(), "x");
    // The text before the path takes 46 bytes, so 354 of the 600 letters fit into the 400. The
    // closing stars are lost, but the line break is still written.
    const std::string expected =
        "***  WARNING level 1 (code 7:503:01:98) path: " + longPath;
    EXPECT_NE(capturedScreen().find(expected.substr(0, 400) + "\n"), std::string::npos);
    EXPECT_EQ(capturedScreen().find(expected.substr(0, 401)), std::string::npos);
}

TEST(IntegFunctionsErrors, AssertionsAreFiledPerSite)
{
    ErrorModel model;
    model.issueError(213, 7, 1, 98, "m.el", 12, "A", "first");
    model.issueError(213, 7, 1, 98, "m.el", 12, "A", "again");
    model.issueError(213, 7, 1, 98, "m.el", 13, "A", "other line");
    // Without an assertion code, one entry for one code, keeping the first message.
    model.issueError(500, 7, 1, 98, "m.el", 12, "A", "first");
    model.issueError(500, 7, 1, 98, "m.el", 14, "A", "second");
    // Five calls leave three entries: two sites for code 213 and one for code 500.
    ASSERT_EQ(model.numberOfErrors(false), 3);
    EXPECT_EQ(model.getErrorInfo(1, false).secondaryId(), "m.el12");
    EXPECT_EQ(model.getErrorInfo(1, false).count(), 2);
    EXPECT_EQ(model.getErrorInfo(2, false).secondaryId(), "m.el13");
    EXPECT_EQ(model.getErrorInfo(3, false).secondaryId(), "");
    EXPECT_EQ(model.getErrorInfo(3, false).msg(), "first");

    // The condition becomes the secondary id and is also put before the message. With a null
    // condition, as below, the message stays as it was given.
    model.issueErrorAssert(214, 8, 1, 98, "m.el", 20, "A", "x>0", "bad");
    const ERROR_INFO assertion = model.getErrorInfo(4, false);
    EXPECT_EQ(assertion.msg(), "Assertion violation(x>0): bad");
    EXPECT_EQ(assertion.secondaryId(), "x>0");
    model.issueErrorAssert(214, 8, 1, 98, "m.el", 21, "A", nullptr, "plain");
    EXPECT_EQ(model.getErrorInfo(5, false).msg(), "plain");

    // Without a model there is nowhere to file a report, so the calls return false.
    INTEG_functions alone(nullptr);
    EXPECT_FALSE(alone.issueError(500, 7, 1, 98, nullptr, 0, "A", "x"));
    EXPECT_FALSE(alone.issueErrorAssert(214, 8, 1, 98, nullptr, 0, "A", "x>0", "x"));
    EXPECT_FALSE(alone.eRunErrReport(242, "text"));
}

TEST(IntegFunctionsErrors, CatalogueReportsAndTheStopStatement)
{
    ErrorModel model;
    EXPECT_TRUE(model.eRunErrReport(242, "file \"a.tab\""));
    ASSERT_EQ(model.numberOfErrors(false), 1);
    EXPECT_EQ(model.getErrorInfo(1, false).errorCode(), 242);
    EXPECT_EQ(model.getErrorInfo(1, false).msg(), "file \"a.tab\"\n");

    capturedScreen().clear();
    try {
        // Stopping is reported as a fatal error: the text is shown, entry 2 is filed and the
        // exception leaves the call.
        model.stopSimulation("pressure too high");
        ADD_FAILURE() << "stopSimulation returned";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.errorCode(), 287);
        EXPECT_EQ(error.severity(), 99);
    }
    EXPECT_NE(capturedScreen().find("--- STOP SIMULATION --- \npressure too high"),
              std::string::npos);
    EXPECT_EQ(model.getErrorInfo(2, false).errorCode(), 287);

    INTEG_functions alone(nullptr);
    // Without a model the call simply returns, and an exception here would fail the test.
    alone.stopSimulation("nothing happens");
}

TEST(IntegSimulaErrors, CheckErrorsCondensesTheListOfAllErrors)
{
    struct Entry {
        int severity;
        int code;
        int category;
    };
    // The expected numbers join severity, code, category and source as decimal digits: 8, 205, 22
    // and 98 give 82052298. In the mixed case, first is the worst entry of category 22 and second
    // the worst of category 11. With one category alone, second is still the most severe entry,
    // and of equals the earlier one counts.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int first;
        int second;
        const char* firstMessage;
        const char* secondMessage;
    };
    const Case cases[] = {
        {"an empty list", {}, 0, 0, "", ""},
        {"one group each", {{7, 300, 22}, {9, 205, 11}, {8, 205, 22}}, 82052298, 92051198,
         "m8:205", "m9:205"},
        {"the first of equal severities", {{8, 301, 22}, {8, 302, 22}}, 83012298, 83012298,
         "m8:301", "m8:301"},
        {"only bad operations", {{7, 979, 11}, {9, 980, 11}}, 79791198, 99801198, "m7:979",
         "m9:980"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorModel model;
        // Each entry about an object of its own, so that none is merged with another.
        int object = 0;
        for (const Entry& e : c.entries)
            model.getSolver()->setValidityResult(
                e.severity, e.code, e.category, 98, "object" + std::to_string(++object),
                ("m" + std::to_string(e.severity) + ":" + std::to_string(e.code)).c_str());
        // The current run's list does not count.
        model.resetErrorsLog(true);
        // Start values that no case expects, so the empty list must actively write 0 and empty
        // text.
        int first = -1;
        int second = -1;
        std::string firstMessage = "old";
        std::string secondMessage = "old";
        model.checkErrors(first, second, &firstMessage, &secondMessage);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(firstMessage, c.firstMessage);
        EXPECT_EQ(secondMessage, c.secondMessage);
        // The message pointers are optional, and the numbers are still delivered without them.
        model.checkErrors(first, second, nullptr, nullptr);
        EXPECT_EQ(first, c.first);
    }
}

TEST(IntegSimulaErrors, ListQueries)
{
    ErrorModel model;
    // Entries are numbered from 1. An empty list gives the index -1, and asking for entry 0
    // returns a record with code 0 and status 1.
    EXPECT_EQ(model.getErrorIndexWithMaxSeverity(false), -1);
    EXPECT_EQ(model.getErrorInfo(0, false).errorCode(), 0);
    EXPECT_EQ(model.getErrorInfo(0, false).m_status, 1);
    // The argument true selects the current run's list and false the list of all errors. Both
    // reports enter both lists, and clearing the first list leaves the second intact.
    model.getSolver()->setValidityResult(7, 300, 1, 98, "", "warning");
    model.getSolver()->setValidityResult(8, 204, 1, 98, "", "error");
    EXPECT_EQ(model.numberOfErrors(true), 2);
    EXPECT_EQ(model.getErrorIndexWithMaxSeverity(true), 2);
    model.resetErrorsLog(true);
    EXPECT_EQ(model.numberOfErrors(true), 0);
    EXPECT_EQ(model.numberOfErrors(false), 2);
    model.resetErrorsLog(false);
    EXPECT_EQ(model.numberOfErrors(false), 0);

    // Without a solver the lists are empty.
    TestSimula bare;
    int first = -1;
    int second = -1;
    bare.checkErrors(first, second, nullptr, nullptr);
    // Both numbers started at -1, so a sum of 0 shows that they were overwritten.
    EXPECT_EQ(first + second, 0);
    EXPECT_EQ(bare.numberOfErrors(false), 0);
    EXPECT_FALSE(bare.solverExists());
}
