/*
 * Checks the path of an error report from a model object to its outputs: the screen, the HTML log,
 * the list of results, the first error code and a thrown ERROR_INFO. runErrReport builds severity,
 * header and message from a catalogue code and its arguments, while reportModelError is given them
 * directly. Trace, warning, assertion, debug and silent settings decide which outputs a report
 * reaches. Fatal reports throw only on a math model, and kill point reports only if a kill point
 * is set as well. Tests that need the return value of a fatal report therefore switch math off
 * first.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>

#include "INTEG_testModel.h"
#include "core/ERROR_INFO.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_error_handler.h"
#include "core/TKI_manager.h"

namespace {

// This is what catalogue code 2 yields for the argument a.txt: severity 99, category 3 and source
// 98. Several tests share the pair, so a change to that entry has to be repeated here.
const char* const kFatalHeader = "***  FATAL level 2 (code RUV:99:002:03:98)  ***";
const char* const kFatalMessage = "Unable to open file \"a.txt\".\n";

// Header and message are inserted as they are, so a caller has to pass text that is already
// escaped for HTML.
std::string block(const char* theme, const std::string& header, const std::string& message)
{
    return std::string("<div data-role=\"collapsible\" data-mini=\"true\" data-theme=\"") + theme +
           "\">\n<h1>" + header + "</h1>\n<p>" + message + "</p>\n</div>\n";
}

// An object of the model's tree that is not the main model.
class TreeMember : public INTEG_topClass {
public:
    // From here on the object's reports go by way of the given model, which must outlive it.
    explicit TreeMember(INTEG_topClass* model) { setMainModel(model); }
};

}  // namespace

TEST(IntegErrorReport, FatalCatalogueEntryIsShownLoggedRecordedAndThrown)
{
    TestMathModel model;
    try {
        model.runErrReport(2, "a.txt");
        // This line is reached only if nothing was thrown.
        FAIL() << "a fatal report on a math model must throw";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.severity(), 99);
        EXPECT_EQ(error.errorCode(), 2);
        EXPECT_EQ(error.category(), 3);
        EXPECT_EQ(error.source(), 98);
        EXPECT_EQ(error.msg(), kFatalMessage);
        EXPECT_EQ(error.secondaryId(), "");
        // The record arrives in its idle state with time 0, although the screen shows 0.5: the
        // model's time is printed but not stored in the exception.
        EXPECT_EQ(error.m_status, 1);
        EXPECT_EQ(error.count(), 1);
        EXPECT_FALSE(error.isStop());
        EXPECT_EQ(error.time(), 0.0);
        EXPECT_EQ(error.eKillpointId(), DBL_MIN);
    }
    EXPECT_EQ(capturedScreen(),
              std::string("\n\n[TIME: 0.5] ") + kFatalHeader + "\n" + kFatalMessage + "\n");
    // The log page holds more than this report, so the block is searched for and not compared with
    // the whole page.
    EXPECT_NE(model.htmlLog().find(block("c", kFatalHeader, kFatalMessage)), std::string::npos);
    // The result is present although the report threw, so recording has to come before the throw.
    ASSERT_EQ(model.results.size(), 1u);
    const t_recordedResult& result = model.results[0];
    EXPECT_EQ(result.severity, 99);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.category, 3);
    EXPECT_EQ(result.source, 98);
    EXPECT_EQ(result.message, kFatalMessage);
    EXPECT_EQ(model.firstErrorCode, 2);
}

// Code 4 has no catalogue entry, so there is no severity, category or source to show: the header
// carries the bare code, and the screen text has no time in front.
TEST(IntegErrorReport, UnknownCodeIsShownWhateverTheDebugLevelAndNeitherRecordedNorThrown)
{
    TestMathModel model;
    // Level 0 would keep an ordinary warning off the screen, which makes it the strictest setting
    // for this check.
    model.m_debugLevel = 0;
    EXPECT_FALSE(model.runErrReport(4));
    const std::string header = "***  ERROR level 2 (code 4)  ***";
    EXPECT_EQ(capturedScreen(), "\n\n" + header + "\nError code unknown\n\n");
    EXPECT_NE(model.htmlLog().find(block("d", header, "Error code unknown\n")),
              std::string::npos);
    EXPECT_TRUE(model.results.empty());
    EXPECT_EQ(model.firstErrorCode, 0);
}

TEST(IntegErrorReport, WarningWithTraceOffGoesToTheHtmlLogOnly)
{
    TestMathModel model;
    model.setTraceProgramme(false);
    // The catalogue text ends with a line break that the argument does not have. The page gets the
    // escaped form, while the recorded result keeps the raw characters.
    EXPECT_TRUE(model.runErrReport(242, "check <b> & go"));
    EXPECT_EQ(capturedScreen(), "");
    // The message is text in the page, not markup.
    EXPECT_NE(model.htmlLog().find(block("d", "***  WARNING level 1 (code RUV:7:242:01:98)  ***",
                                         "check &lt;b&gt; &amp; go\n")),
              std::string::npos);
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].severity, 7);
    EXPECT_EQ(model.results[0].message, "check <b> & go\n");

    // An error (severity 8) reaches the screen even with trace off.
    capturedScreen().clear();
    // Header and message are given directly here. The screen adds its own line break after the
    // message, hence two at the end.
    EXPECT_TRUE(model.reportModelError(500, 8, 1, 98, "", "HEAD", "text\n"));
    EXPECT_EQ(capturedScreen(), "\n\n[TIME: 0.5] HEAD\ntext\n\n");
}

TEST(IntegErrorReport, DebugLevelAndSilentModeDecideWhatIsShown)
{
    // A warning at debug level 0 is recorded without output.
    TestMathModel quiet;
    quiet.m_debugLevel = 0;
    EXPECT_TRUE(quiet.runErrReport(242, "x"));
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_EQ(quiet.results.size(), 1u);

    // A fatal report at debug level 0 raises the level to 1 and is shown.
    quiet.math = false;
    EXPECT_FALSE(quiet.runErrReport(2, "a.txt"));
    // The raised level stays in force after the report, so later warnings of this model are no
    // longer held back by level 0.
    EXPECT_EQ(quiet.m_debugLevel, 1);
    EXPECT_NE(capturedScreen().find(kFatalHeader), std::string::npos);

    // A silent model that reports a fatal error is silent no longer, and the report is shown.
    TestMathModel silentModel;
    silentModel.math = false;
    // Silence ends with the first fatal report and is not restored afterwards.
    silentModel.setSilentMode(true);
    EXPECT_FALSE(silentModel.runErrReport(2, "a.txt"));
    EXPECT_FALSE(silentModel.silentMode());
    EXPECT_NE(capturedScreen().find(kFatalHeader), std::string::npos);

    // A silent model's warning is recorded and not shown on the screen.
    TestMathModel silentWarning;
    // The screen still held the fatal report of silentModel before this model was created, so the
    // empty screen expected below relies on a new model starting with a clear one.
    silentWarning.setSilentMode(true);
    EXPECT_TRUE(silentWarning.runErrReport(242, "x"));
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_EQ(silentWarning.results.size(), 1u);
}

// Codes 212, 213, 214 and 216 are the assertion reports. Switching warnings off drops the first
// three but not the kill point 216; switching checks off drops 216 as well. Codes 242 and 500 pass
// in every row that uses them.
TEST(IntegErrorReport, AssertionSwitchesSilenceOnlyTheAssertionReports)
{
    struct Case {
        bool warnings;
        bool checks;
        int code;
        int severity;
        // The return value alone does not tell whether a report was dropped. With warnings off,
        // 212 gives false and is dropped, and 216 gives false but is recorded and shown. With
        // checks off, a dropped report gives true.
        bool result;
        bool recorded;
        bool shown;
    };
    const Case cases[] = {
        // Warnings off: the assertion note, warning and error are dropped with false.
        {false, true, 212, 1, false, false, false},
        {false, true, 213, 7, false, false, false},
        {false, true, 214, 8, false, false, false},
        {false, true, 216, 9, false, true, true},
        {false, true, 242, 7, true, true, true},
        // Warnings on, checks off: every assertion report is dropped with true ...
        {true, false, 212, 1, true, false, false},
        {true, false, 214, 8, true, false, false},
        {true, false, 216, 9, true, false, false},
        // ... and every other report still goes through.
        {true, false, 242, 7, true, true, true},
        {true, false, 500, 8, true, true, true},
        {true, true, 213, 7, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " warnings " +
                     std::to_string(c.warnings) + " checks " + std::to_string(c.checks));
        TestMathModel model;
        model.setWarnProgramme(c.warnings);
        model.checkAssertions = c.checks;
        EXPECT_EQ(model.reportModelError(c.code, c.severity, 1, 98, "", "HEAD", "text\n"),
                  c.result);
        EXPECT_EQ(model.results.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(capturedScreen().find("HEAD") != std::string::npos, c.shown);
    }

    // A fatal error is thrown even while assertion checks are off.
    TestMathModel model;
    model.checkAssertions = false;
    // Code 2 is not an assertion report, so the switch has no hold on it.
    EXPECT_THROW(model.runErrReport(2, "a.txt"), ERROR_INFO);
}

// DBL_MIN and DBL_MAX both stand for no kill point. With 3.5 the report throws on a math model and
// returns false on any other.
TEST(IntegErrorReport, KillPointReportThrowsOnlyAtASetKillPointOfAMathModel)
{
    struct Case {
        bool math;
        double killpoint;
        bool throws;
    };
    const Case cases[] = {
        {true, DBL_MIN, false},
        {true, DBL_MAX, false},
        {true, 3.5, true},
        {false, 3.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("math " + std::to_string(c.math) + " killpoint " +
                     std::to_string(c.killpoint));
        TestMathModel model;
        model.math = c.math;
        model.killpoint = c.killpoint;
        if (c.throws) {
            try {
                model.runErrReport(216, "x > 0");
                // ADD_FAILURE lets the remaining cases run, whereas FAIL would leave the test.
                ADD_FAILURE() << "no ERROR_INFO thrown";
            } catch (const ERROR_INFO& error) {
                EXPECT_EQ(error.severity(), 9);
                EXPECT_EQ(error.errorCode(), 216);
                // The exception carries the model's kill point as its identifier, which lets a
                // handler recognise its own kill point.
                EXPECT_EQ(error.eKillpointId(), c.killpoint);
            }
        } else {
            EXPECT_FALSE(model.runErrReport(216, "x > 0"));
        }
        // One result is expected in every case, thrown or not.
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].severity, 9);
    }

    // A fatal report on a main model that is not a math model returns false.
    TestMathModel plain;
    plain.math = false;
    EXPECT_FALSE(plain.runErrReport(2, "a.txt"));
    EXPECT_EQ(plain.results.size(), 1u);
}

// Codes 257 and 242 get the same first argument, but only 257 treats it as a variable name and
// stores it as secondary identifier. The reals are printed in short form, 5 and [0,1].
TEST(IntegErrorReport, RangeViolationNamesItsVariableAsSecondaryIdentifier)
{
    TestMathModel model;
    EXPECT_TRUE(model.runErrReport(257, "NX", 5.0, 0.0, 1.0));
    EXPECT_TRUE(model.runErrReport(242, "NX"));
    ASSERT_EQ(model.results.size(), 2u);
    EXPECT_EQ(model.results[0].secondaryId, "NX");
    EXPECT_EQ(model.results[0].message,
              "RANGE of variable \"NX\" violated, value = 5, valid range = [0,1]\n");
    EXPECT_EQ(model.results[1].secondaryId, "");
}

TEST(IntegErrorReport, MemberOfATreeReportsThroughItsMainModel)
{
    TestMathModel model;
    // The model's trace is off while the member's is left as it was, so a warning on the screen
    // can only come from the member's switch. Further down both are reversed.
    model.setTraceProgramme(false);
    model.time = 2.25;
    model.killpoint = 7.0;
    TreeMember member(&model);

    // The member's own trace switch decides whether a warning reaches the screen; the main
    // model's time is printed.
    EXPECT_TRUE(member.runErrReport(242, "seen"));
    EXPECT_EQ(capturedScreen(),
              "\n\n[TIME: 2.25] ***  WARNING level 1 (code RUV:7:242:01:98)  ***\nseen\n\n");
    // Now the member is off and the model on, and the warning has to stay off the screen.
    member.setTraceProgramme(false);
    model.setTraceProgramme(true);
    capturedScreen().clear();
    EXPECT_TRUE(member.runErrReport(242, "unseen"));
    EXPECT_EQ(capturedScreen(), "");

    // The kill point is the main model's, and the main model keeps the first error code.
    EXPECT_THROW(member.runErrReport(216, "member"), ERROR_INFO);
    // The first code stays 242 although 216 followed, and it is kept in the main model, not in the
    // member.
    EXPECT_EQ(model.firstErrorCode, 242);
    EXPECT_EQ(member.firstErrorCode, 0);
    // Reports made by a member do not enter the main model's list of results, unlike those the
    // model makes itself.
    EXPECT_TRUE(model.results.empty());

    // An object outside any tree shows nothing and never throws.
    INTEG_topClass alone;
    capturedScreen().clear();
    // There is no main model to report through, so even a fatal code only returns false.
    EXPECT_FALSE(alone.runErrReport(2, "a.txt"));
    EXPECT_EQ(capturedScreen(), "");
}

TEST(IntegErrorReport, OpenCalculationPageReceivesTheReport)
{
    TestMathModel model;
    // This global name selects the page file, here simulation_steady1.log.html.
    currentCalcLogName = "steady1";
    std::ostringstream opening;
    opening << "start";
    // An entry has to be logged first so that the calculation's page is open when the report
    // arrives; pointLogFlag confirms this below.
    model.manager()->log(true, TKI_NO_LOG_TIME, "DBG0", opening, 0);
    model.runErrReport(242, "inside the calculation");
    EXPECT_TRUE(model.pointLogFlag);
    // The page is closed before it is read back, so that its content is complete in the file.
    model.manager()->errors_closePoint();
    const std::string page =
        testsupport::readFile(model.logFolder() + "/log/simulation_steady1.log.html");
    EXPECT_NE(page.find("inside the calculation"), std::string::npos);
    // The report goes to the calculation's page instead of the general log, not to both.
    EXPECT_EQ(model.htmlLog().find("inside the calculation"), std::string::npos);
    // The name is global and would otherwise carry over into later tests.
    currentCalcLogName.clear();
}

// The return value follows the severity: 1, 7 and 8 give true, 9 and 99 give false. The level is
// not tied to the severity, since both 243 with severity 9 and 285 with severity 8 have level 2.
TEST(IntegErrorReport, BannerLevelAndThemeFollowTheCatalogueEntry)
{
    struct Case {
        int code;
        const char* argument;
        const char* header;
        const char* theme;
        bool result;
    };
    // Severity 1 is announced as a warning; kill points and fatal errors get the "c" theme.
    const Case cases[] = {
        {212, "x > 0", "***  WARNING level 0 (code RUV:1:212:01:98)  ***", "d", true},
        {242, "note", "***  WARNING level 1 (code RUV:7:242:01:98)  ***", "d", true},
        {285, "no licence", "***  ERROR level 2 (code RUV:8:285:01:98)  ***", "d", true},
        {243, "stop", "***  KILLPOINT level 2 (code RUV:9:243:01:98)  ***", "c", false},
        {244, "end", "***  FATAL level 3 (code RUV:99:244:01:98)  ***", "c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TestMathModel model;
        // Code 244 is fatal and would throw on a math model, so math is off to let all rows be
        // checked by their return value.
        model.math = false;
        EXPECT_EQ(model.runErrReport(c.code, c.argument), c.result);
        EXPECT_NE(capturedScreen().find(std::string("[TIME: 0.5] ") + c.header + "\n"),
                  std::string::npos);
        const std::string html = model.htmlLog();
        EXPECT_NE(html.find(std::string("data-theme=\"") + c.theme + "\">\n<h1>" + c.header),
                  std::string::npos);
    }
}

// Null texts count as empty. The time, the line breaks and an empty block in the log are still
// written, and the result is recorded with an empty message.
TEST(IntegErrorReport, AbsentHeaderAndMessageAddNothing)
{
    TestMathModel model;
    EXPECT_TRUE(model.reportModelError(500, 7, 1, 98, "", nullptr, nullptr));
    EXPECT_EQ(capturedScreen(), "\n\n[TIME: 0.5] \n\n");
    EXPECT_NE(model.htmlLog().find(block("d", "", "")), std::string::npos);
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].message, "");
}
