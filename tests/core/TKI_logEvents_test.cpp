/*
 * Checks how TKI_manager filters, formats and routes log messages to the HTML log, the text log
 * and the screen. RecordingManager swaps the manager's error handler for one that records its
 * input, and screenFunction records the screen output, so both feed the shared list `logged` in
 * the order of the calls. The fixture empties that list before each test, and its event helper
 * sends one message through logEvent. The final test uses a plain manager with real files to show
 * that the same path works from end to end.
 */
#include "core/TKI_logEvents.h"

#include "core/TKI_error_handler.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What reached the logs and the screen, in order.
struct LoggedText {
    std::string where;  // "html", "text" or "screen"
    std::string text;
    // Screen entries leave this and the next two at neutral values, because the screen function
    // receives just the text.
    bool pointLog = false;
    double time = 0.0;
    std::string tag;
};
// At namespace scope because screenFunction is a plain function pointer and has no object to store
// into. It outlives the fixture, hence the clear in SetUp.
std::vector<LoggedText> logged;

bool screenFunction(const char* text, bool)
{
    logged.push_back({"screen", text, false, 0.0, ""});
    return true;
}

// A log writer that keeps what it is handed instead of writing pages.
class RecordingHandler : public TKI_error_handler {
public:
    using TKI_error_handler::TKI_error_handler;
    bool writeHtmlLog(bool pointLog, double time, const char* tag, const char* text) override
    {
        // A null tag is stored as an empty text, since building a std::string from a null pointer
        // is undefined.
        logged.push_back({"html", text, pointLog, time, tag != nullptr ? tag : ""});
        return htmlAnswer;
    }
    // Fixed at true, so the answer doesn't depend on a log folder; the fixture never turns logging
    // on.
    bool htmlLogTakes() const override { return true; }
    bool writeTextLog(bool pointLog, double time, const char* tag, const char* text) override
    {
        logged.push_back({"text", text, pointLog, time, tag != nullptr ? tag : ""});
        return true;
    }
    // What writeHtmlLog reports back. A test sets it to false to play a failing writer; the text
    // is recorded all the same.
    bool htmlAnswer = true;
};

class RecordingManager : public TKI_manager {
public:
    // The base constructor has already made an ordinary handler, so that one is deleted before the
    // pointer is replaced. From then on the manager's calls through m_errors reach the recording
    // overrides.
    RecordingManager() : TKI_manager(true, "deck", nullptr, nullptr)
    {
        delete m_errors;
        handler = new RecordingHandler(this, m_output);
        m_errors = handler;
        outputs_setFunction(&screenFunction);
    }
    // Points to the same object as m_errors and owns nothing; it gives tests the derived type, and
    // with it htmlAnswer.
    RecordingHandler* handler;
};

class LogEvents : public ::testing::Test {
protected:
    // Runs after m_manager has been built, so anything recorded during its construction is dropped
    // as well.
    void SetUp() override { logged.clear(); }

    // logEvent with the flags given and the message text.
    void event(const std::string& text, bool silent, bool toScreen, bool toLog,
               const char* tag = "DBG0", int level = 0, double time = TKI_NO_LOG_TIME,
               int precision = 6, const std::string& kind = "", int style = 0)
    {
        std::ostringstream message;
        message << text;
        // logEvent is expected to answer true whatever the flags say, so this holds for filtered
        // messages and for a refusing HTML writer too.
        EXPECT_TRUE(m_manager.logEvent(false, time, tag, message, silent, toScreen, toLog, level,
                                       precision, kind, style));
    }

    // Keeps the order within one destination but loses the order between destinations; a test that
    // needs the latter looks at `logged` directly.
    std::vector<std::string> texts(const std::string& where) const
    {
        std::vector<std::string> found;
        for (const LoggedText& entry : logged)
            if (entry.where == where)
                found.push_back(entry.text);
        return found;
    }

    RecordingManager m_manager;
};

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(LogEvents, FiltersBySilentModeSwitchesAndDebugTag)
{
    // The digit of a DBG tag is the lowest level at which it passes: DBG4 is dropped at level 3
    // and logged at level 4, while DBG0 passes at level 0. The two switches then choose the
    // destinations independently of each other.
    struct {
        bool silent, toScreen, toLog;
        const char* tag;
        int level;
        bool html, screen;
    } const cases[] = {
        {true, true, true, "DBG0", 4, false, false},     // silent wins over both switches
        {false, false, false, "DBG0", 4, false, false},  // both switches off
        {false, true, true, "DBG0", 0, true, true},
        {false, true, true, "DBG1", 0, false, false},
        {false, true, true, "DBG1", 1, true, true},
        {false, true, true, "DBG4", 3, false, false},
        {false, true, true, "DBG4", 4, true, true},
        {false, true, true, "INFO", 0, false, false},  // other tags need level 1
        {false, true, true, "INFO", 1, true, true},
        {false, true, true, "DBG5", 0, false, false},
        {false, true, true, nullptr, 1, true, true},
        {false, true, false, "DBG0", 0, false, true},
        {false, false, true, "DBG0", 0, true, false},
    };
    for (const auto& c : cases) {
        logged.clear();
        event("message", c.silent, c.toScreen, c.toLog, c.tag, c.level);
        const std::string label = std::string(c.tag != nullptr ? c.tag : "(null)") + " level " +
                                  std::to_string(c.level) + (c.silent ? " silent" : "");
        // The HTML copy is wrapped in a paragraph, while the screen copy gets a line end.
        EXPECT_EQ(texts("html"), c.html ? Texts{"<p>message</p>"} : Texts{}) << label;
        EXPECT_EQ(texts("screen"), c.screen ? Texts{"message\n"} : Texts{}) << label;
    }
}

TEST_F(LogEvents, TimePrefixUsesThePrecisionInDefaultNotation)
{
    // The precision counts significant digits, not decimals: 8/3 with 3 gives 2.67, and 123456
    // with 3 switches to 1.23e+05 because the number has more digits than that. Just
    // TKI_NO_LOG_TIME suppresses the prefix; zero, a large negative time and even NaN are printed.
    struct {
        double time;
        int precision;
        const char* screen;
    } const cases[] = {
        {TKI_NO_LOG_TIME, 6, "m\n"},
        {0.0, 6, "[TIME: 0]   m\n"},
        {8.0 / 3.0, 3, "[TIME: 2.67]   m\n"},
        {8.0 / 3.0, 17, "[TIME: 2.6666666666666665]   m\n"},
        {123456.0, 3, "[TIME: 1.23e+05]   m\n"},
        {1e-7, 2, "[TIME: 1e-07]   m\n"},
        {-2147483647.0, 10, "[TIME: -2147483647]   m\n"},
        {std::numeric_limits<double>::quiet_NaN(), 6, "[TIME: nan]   m\n"},
    };
    for (const auto& c : cases) {
        logged.clear();
        event("m", false, true, true, "DBG0", 0, c.time, c.precision);
        EXPECT_EQ(texts("screen"), Texts{c.screen}) << c.screen;
        // The HTML copy carries the same prefix, without the screen's line end.
        std::string line(c.screen);
        // Each expected screen text ends with "\n", so dropping one character leaves the line
        // itself: "[TIME: 0]   m" becomes "<p>[TIME: 0]   m</p>".
        line.pop_back();
        EXPECT_EQ(texts("html"), Texts{"<p>" + line + "</p>"});
    }
}

// Kind "WRITE" sends the text to the screen untouched, so a line can be continued by the next
// message. Any other kind gets a line end added, and the comparison is case-sensitive: "write"
// counts as another kind.
TEST_F(LogEvents, WriteKindKeepsItsOwnLineEndsAndHtmlGoesFirst)
{
    event("WRITE out\n", false, true, true, "DBG0", 0, TKI_NO_LOG_TIME, 6, "WRITE");
    event("no end", false, true, false, "DBG0", 0, TKI_NO_LOG_TIME, 6, "WRITE");
    event("lower", false, true, false, "DBG0", 0, TKI_NO_LOG_TIME, 6, "write");
    event("other", false, true, false, "DBG0", 0, TKI_NO_LOG_TIME, 6, "PRINT");
    // Four events but five entries, as the first one goes to both destinations.
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[0].where, "html");
    EXPECT_EQ(logged[0].text, "<p>WRITE out</p>");
    EXPECT_EQ(logged[1].where, "screen");
    EXPECT_EQ(texts("screen"), (Texts{"WRITE out\n", "no end", "lower\n", "other\n"}));
}

// The time prefix is part of the text that is tested for emptiness: without a time the result is a
// line break, with time 1.5 it is a paragraph holding the prefix. The second event has the screen
// switched off, so two screen texts remain.
TEST_F(LogEvents, EmptyMessageIsALineBreakInTheHtmlLog)
{
    event("", false, true, true);
    event("\n", false, false, true);
    event("", false, true, true, "DBG0", 0, 1.5);
    EXPECT_EQ(texts("html"), (Texts{"<br />", "<br />", "<p>[TIME: 1.5]   </p>"}));
    EXPECT_EQ(texts("screen"), (Texts{"\n", "[TIME: 1.5]   \n"}));
}

TEST_F(LogEvents, HtmlTextIsEscapedAndWrappedInTheHeadingStyle)
{
    // Styles 1 to 3 choose the heading level and other values, negative ones included, add no
    // heading. One heading encloses all paragraphs of a message, and a message that is just a line
    // end becomes a break without one.
    struct {
        const char* text;
        int style;
        const char* html;
    } const cases[] = {
        {"Title", 0, "<p>Title</p>"},
        {"Title", 1, "<h1><b><p>Title</p></h1></b>"},
        {"Title", 2, "<h2><b><p>Title</p></h2></b>"},
        {"Title", 3, "<h3><b><p>Title</p></h3></b>"},
        {"Title", 4, "<p>Title</p>"},
        {"Title", -1, "<p>Title</p>"},
        {"a\nb", 0, "<p>a</p><p>b</p>"},
        {"a\n", 0, "<p>a</p>"},
        {"\n", 2, "<br />"},
        // Names and messages come from input files: they must not turn into markup.
        {"x < y && z > w", 0, "<p>x &lt; y &amp;&amp; z &gt; w</p>"},
        {"<script>alert(1)</script>\n&amp;", 1,
         "<h1><b><p>&lt;script&gt;alert(1)&lt;/script&gt;</p><p>&amp;amp;</p></h1></b>"},
    };
    for (const auto& c : cases) {
        logged.clear();
        std::ostringstream text;
        text << c.text;
        // log is called directly here. It takes no debug level, so a DBG2 message goes through
        // without any filtering.
        EXPECT_TRUE(m_manager.log(true, 2.0, "DBG2", text, c.style));
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].text, c.html) << c.text;
        EXPECT_TRUE(logged[0].pointLog);
        EXPECT_EQ(logged[0].time, 2.0);
        EXPECT_EQ(logged[0].tag, "DBG2");
    }

    // log reports the HTML writer's answer; logEvent always reports true.
    m_manager.handler->htmlAnswer = false;
    std::ostringstream text;
    text << "refused";
    EXPECT_FALSE(m_manager.log(false, TKI_NO_LOG_TIME, "DBG0", text, 0));
    // The check for true sits inside event, with htmlAnswer still false.
    event("refused", false, false, true);
}

TEST(LogEventParagraphs, EachLineBecomesAParagraph)
{
    // A line end closes a paragraph and does not open another: "a\n" gives one, "\n" gives an
    // empty one, and an empty text gives none. Escaping has to come before this step, because
    // afterwards it would hit the paragraph tags as well.
    struct {
        const char* text;
        const char* html;
    } const cases[] = {
        {"", ""},
        {"a", "<p>a</p>"},
        {"a\nb", "<p>a</p><p>b</p>"},
        {"a\n", "<p>a</p>"},
        {"\n", "<p></p>"},
        {"a\n\nb\n", "<p>a</p><p></p><p>b</p>"},
        {"<b>", "<p><b></p>"},  // not escaped here
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToHtmlParagraphs(c.text), c.html) << c.text;
}

// logDirect is for callers that bring finished markup: it obeys the switch and the tag filter but
// neither escapes nor wraps. Callers must escape any foreign text in it themselves.
TEST_F(LogEvents, DirectWritersPassTheTextUnchanged)
{
    std::ostringstream html;
    html << "<table><tr><td>raw</td></tr></table>";
    const bool on = true;
    const bool off = false;
    EXPECT_TRUE(m_manager.logDirect(true, 3.0, "DBG1", html, on, 1));
    EXPECT_TRUE(m_manager.logDirect(false, 3.0, "DBG1", html, on, 0));   // tag filtered
    EXPECT_TRUE(m_manager.logDirect(false, 3.0, "DBG0", html, off, 4));  // switched off
    // Of the three calls just the first gets through; the other two are filtered, yet still answer
    // true.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].where, "html");
    EXPECT_EQ(logged[0].text, "<table><tr><td>raw</td></tr></table>");
    EXPECT_TRUE(logged[0].pointLog);
    EXPECT_EQ(logged[0].time, 3.0);
    EXPECT_EQ(logged[0].tag, "DBG1");

    // The plain-text log takes every block, whatever the flags say.
    logged.clear();
    std::ostringstream block;
    block << "residue 1 < 2\n";
    // Would be dropped twice over by the rules of logDirect, as the switch is off and DBG4 needs
    // level 4, and still reaches the text log.
    EXPECT_TRUE(m_manager.logDirectAscii(false, TKI_NO_LOG_TIME, "DBG4", block, off, 0));
    EXPECT_EQ(texts("text"), Texts{"residue 1 < 2\n"});
    EXPECT_TRUE(texts("html").empty());
    EXPECT_TRUE(texts("screen").empty());
}

TEST(LogEventFiles, MessagesReachTheHtmlAndTextLogFiles)
{
    testsupport::TempDir folder;
    {
        // The inner block destroys the manager before the files are read, so that pages still open
        // are finished by then. The folder is declared outside and outlives it.
        TKI_manager manager(true, "deck", nullptr, nullptr);
        manager.errors_setLogIsActive(true, folder.path());
        std::ostringstream message;
        message << "Variable <T> & more";
        const bool no = false;
        const bool yes = true;
        manager.logEvent(false, 1.25, "DBG0", message, no, no, yes, 0, 6, "", 2);
        std::ostringstream raw;
        raw << "<hr/>";
        manager.logDirect(false, TKI_NO_LOG_TIME, "DBG0", raw, yes, 0);
        std::ostringstream block;
        block << "block\n";
        manager.logDirectAscii(false, TKI_NO_LOG_TIME, "DBG0", block, no, 0);
    }
    const std::string page = testsupport::readFile(folder.file("simulation.log.html"));
    // The heading and the raw block stand side by side, which shows that both calls write to one
    // page in order and that just the first is escaped. A search is used because the page head
    // comes before them.
    EXPECT_NE(page.find("<h2><b><p>[TIME: 1.25]   Variable &lt;T&gt; &amp; more</p></h2></b><hr/>"),
              std::string::npos)
        << page;
    // rfind with position 0 can match just at the very start, so this checks that the file begins
    // with the block.
    EXPECT_EQ(testsupport::readFile(folder.file("simulation.log.txt")).rfind("block\n", 0), 0u);
}
