/*
 * Drives a TKI_error_handler against a temporary folder and compares the HTML pages it leaves
 * there with text built from the constants below. mainHead and calcHead join those pieces for a
 * deck or non-deck run, and expectPage checks head, body and footer in turn. The first argument of
 * writeHtmlLog picks the main page or the calculation page. close ends the former and closePoint
 * the latter, so expectPage has to come after the matching call. currentCalcLogName names the
 * calculation page and lives outside the handler, so it keeps its value between tests. The last
 * tests check free text and file-name functions without a handler.
 */
#include "core/TKI_htmlLog.h"

#include "core/TKI_error_handler.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string installFixture = TEST_DATA_DIR "/install";

// Shared by the main page and the auxiliary page. It stops before the title, because the auxiliary
// page puts its own title there.
const char* const headStart = R"html(<!DOCTYPE html>
<html><head>
<meta http-equiv="Content-Type" content="text/html;charset=utf-8" />
<meta http-equiv="cache-control" content="max-age=0" />
<meta http-equiv="cache-control" content="no-cache" />
<meta http-equiv="expires" content="0" />
<meta http-equiv="expires" content="Tue, 01 Jan 1980 1:00:00 GMT" />
<meta http-equiv="pragma" content="no-cache" />
)html";

// Paths are relative to the page that holds them: the main page lies beside the log folder, so it
// reaches the resources through ./log/css.
const char* const mainResources = R"html(<link href="./log/css/mlog.css" rel="stylesheet">
<link href="./log/css/jquery.mobile-1.4.1.min.css" rel="stylesheet">
<script src="./log/css/jquery-1.10.2.min.js"></script>
<script src="./log/css/jquery.mobile-1.4.1.min.js"></script>
<script src="./log/css/Chart.bundle.js"></script>
)html";

// The same five resources as seen from inside the log folder, where the calculation pages lie. The
// auxiliary page is expected to carry this block too.
const char* const cssResources = R"html(<link href="./css/mlog.css" rel="stylesheet">
<link href="./css/jquery.mobile-1.4.1.min.css" rel="stylesheet">
<script src="./css/jquery-1.10.2.min.js"></script>
<script src="./css/jquery.mobile-1.4.1.min.js"></script>
<script src="./css/Chart.bundle.js"></script>
)html";

const char* const bodyStart = R"html(</head><body>
<div data-role="page">
<div data-role="main" class="ui-content">
)html";

const char* const mainNavigation =
    R"html(<div class="qindex"><a class="qindexHL" rel="external" data-ajax='false' href="simulation.log.html">Simulation Log</a> |
<a class="qindex" rel="external" data-ajax='false' href="./log/summary_table.log.html">Summary</a> |
<a class="qindex" rel="external" data-ajax='false' href="./log/errors.log.html">Errors</a> |
<a class="qindex" rel="external" data-ajax='false' href="./log/performance.log.html">Performance</a>
</div><h2>SIMULATION LOG<br /></h2>
)html";

const char* const calcHeadStart = R"html(<!DOCTYPE html>
<html><head><meta http-equiv="Content-Type" content="text/html;charset=utf-8">
<title>Simulation Log</title>
)html";

// Links as seen from the log folder, hence ../ for the main page. Besides the heading, the summary
// target differs from that of mainNavigation, so the two blocks can't be derived from each other
// by changing the path alone.
const char* const calcNavigation = R"html(<div class="qindex">
<a class="qindexHL" rel="external" data-ajax='false' href="../simulation.log.html">Simulation Log</a> |
<a class="qindex" rel="external" data-ajax='false' href="summary_tree.log.html">Summary</a> |
<a class="qindex" rel="external" data-ajax='false' href="errors.log.html">Errors</a> |
<a class="qindex" rel="external" data-ajax='false' href="performance.log.html">Performance</a>
</div><h2>INTERNAL CALCULATION LOG<br /></h2>
)html";

// A regular expression, unlike the other pieces: the date and time change with each run, so their
// digits are matched by count alone. The parentheses and the dots of the version are escaped to
// stand for themselves.
const char* const generatedPattern =
    "<p><font size=\"2\">\\(Document generated automatically with Quorvane Version: 7\\.0\\.8 "
    "Date: [0-9]{4}:[0-9]{2}:[0-9]{2} Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\\)</font></p>\n"
    "</div>\n</div>\n</body>\n</html>\n";

// A deck run links no style sheets or scripts, so the resource block drops out and the title is
// followed directly by bodyStart.
std::string mainHead(bool deck)
{
    return std::string(headStart) + "<title>Simulation Log</title>\n" + (deck ? "" : mainResources) +
           bodyStart + mainNavigation;
}

// Adds no title line, because calcHeadStart already holds one.
std::string calcHead(bool deck)
{
    return std::string(calcHeadStart) + (deck ? "" : cssResources) + bodyStart + calcNavigation;
}

// The page is `head`, then `body`, then the generated-by line (after `footerStart`) and the
// closing tags.
void expectPage(const std::string& path, const std::string& head, const std::string& body,
                const std::string& footerStart)
{
    const std::string text = testsupport::readFile(path);
    // Guards the substr calls below, which throw when the start lies past the end of the text. A
    // failed ASSERT leaves this function but not the calling test.
    ASSERT_GE(text.size(), head.size() + body.size()) << path << ":\n" << text;
    EXPECT_EQ(text.substr(0, head.size()), head) << path;
    EXPECT_EQ(text.substr(head.size(), body.size()), body) << path;
    // Whatever follows the expected body counts as footer, and regex_match has to cover all of it.
    // With an empty body, a stray "<p>x</p>" on the page would land here and fail the match.
    const std::string footer = text.substr(head.size() + body.size());
    EXPECT_TRUE(std::regex_match(footer, std::regex(footerStart + generatedPattern)))
        << path << " ends with:\n" << footer;
}

// A log folder "run" in a fresh working folder; managers with the test installation.
class HtmlSimulationLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered before the change, so that TearDown can go back.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
    }
    void TearDown() override
    {
        // The handler was given a raw pointer to the manager, so it goes first.
        m_handler.reset();
        m_manager.reset();
        // The fixture's members, m_dir among them, are destroyed after TearDown, so the process
        // has to leave that folder here.
        std::filesystem::current_path(m_previous);
    }

    // Builds the manager and a separate handler on it, then turns logging on for the given folder.
    // The folder need not exist yet, since several tests create it afterwards. The reference stays
    // valid until TearDown or another call, which would replace both objects.
    TKI_error_handler& handler(bool deck, const std::string& logFolder)
    {
        m_manager = std::make_unique<TKI_manager>(deck, "plant", installFixture.c_str(), nullptr);
        m_handler = std::make_unique<TKI_error_handler>(m_manager.get(), nullptr);
        m_handler->setLogIsActive(true, logFolder);
        return *m_handler;
    }

    std::string file(const std::string& name) const { return m_dir.file(name); }

    testsupport::TempDir m_dir;
    std::filesystem::path m_previous;
    std::unique_ptr<TKI_manager> m_manager;
    // Declared after m_manager, so it is destroyed before it even without the resets in TearDown.
    std::unique_ptr<TKI_error_handler> m_handler;
};

}  // namespace

// The two texts follow each other with nothing between them, and neither the times nor the tags
// passed along show up on the page.
TEST_F(HtmlSimulationLog, MainPageWithResourcesFromTheInstallation)
{
    TKI_error_handler& log = handler(false, file("run"));
    std::filesystem::create_directory(file("run"));
    EXPECT_TRUE(log.writeHtmlLog(false, 1.5, "DBG0", "<p>one</p>"));
    EXPECT_TRUE(log.writeHtmlLog(false, 2.5, "DBG1", "<p>two</p>"));
    // Writes the generated-by line and closing tags that expectPage looks for.
    log.close();
    expectPage(file("run/simulation.log.html"), mainHead(false), "<p>one</p><p>two</p>", "");

    const std::vector<std::string> copied = {
        "etc/mlog.css", "3rdparty/jquery/jquery.mobile-1.4.1.min.css",
        "3rdparty/jquery/jquery-1.10.2.min.js", "3rdparty/jquery/jquery.mobile-1.4.1.min.js",
        "3rdparty/chartjs/Chart.bundle.js"};
    for (const std::string& source : copied) {
        // The copies lie flat in one folder: "3rdparty/chartjs/Chart.bundle.js" ends up as
        // run/log/css/Chart.bundle.js.
        const std::string target =
            file("run/log/css/") + std::filesystem::path(source).filename().string();
        EXPECT_EQ(testsupport::readFile(target), testsupport::readFile(installFixture + "/" + source))
            << target;
    }
}

// The check is made per file, not per folder: an existing log/css with one resource in it still
// receives the missing ones, while the file already there keeps its content.
TEST_F(HtmlSimulationLog, ResourcesAlreadyThereAreKept)
{
    std::filesystem::create_directories(file("run/log/css"));
    testsupport::writeFile(file("run/log/css/mlog.css"), "mine");
    TKI_error_handler& log = handler(false, file("run"));
    log.writeHtmlLog(false, 0.0, "DBG0", "x");
    EXPECT_EQ(testsupport::readFile(file("run/log/css/mlog.css")), "mine");
    EXPECT_TRUE(std::filesystem::exists(file("run/log/css/Chart.bundle.js")));
}

TEST_F(HtmlSimulationLog, DeckModeCopiesAndLinksNoResources)
{
    TKI_error_handler& log = handler(true, file("run"));
    std::filesystem::create_directory(file("run"));
    // Set before the first calculation text, because that write opens the page and fixes its name.
    currentCalcLogName = "steady-1";
    log.writeHtmlLog(false, 0.0, "DBG0", "main");
    log.writeHtmlLog(true, 0.0, "DBG0", "calc");
    log.closePoint();
    log.close();
    // The log folder is still needed in a deck run, as the calculation page lies in it; just the
    // css folder is left out.
    EXPECT_TRUE(std::filesystem::is_directory(file("run/log")));
    EXPECT_FALSE(std::filesystem::exists(file("run/log/css")));
    expectPage(file("run/simulation.log.html"), mainHead(true), "main", "");
    expectPage(file("run/log/simulation_steady-1.log.html"), calcHead(true), "calc", "<br/>");
}

// SetUp has made m_dir the working folder, so a page written to a relative path shows up directly
// under m_dir, with its log folder beside it.
TEST_F(HtmlSimulationLog, EmptyLogFolderMeansTheWorkingFolder)
{
    TKI_error_handler& log = handler(false, "");
    log.writeHtmlLog(false, 0.0, "DBG0", "here");
    log.close();
    expectPage(file("simulation.log.html"), mainHead(false), "here", "");
    EXPECT_TRUE(std::filesystem::exists(file("log/css/mlog.css")));
}

// Switched-off logging is no failure: both writes answer true, yet no page, no resource and no
// auxiliary file appears, and no calculation page counts as open.
TEST_F(HtmlSimulationLog, NothingIsWrittenWhileLoggingIsOff)
{
    TKI_error_handler& log = handler(false, file("run"));
    log.setLogIsActive(false, "");
    std::filesystem::create_directory(file("run"));
    EXPECT_TRUE(log.writeHtmlLog(false, 0.0, "DBG0", "x"));
    EXPECT_TRUE(log.writeHtmlLog(true, 0.0, "DBG0", "x"));
    log.createLogAux(file("run/aux.html").c_str(), "body", "title");
    log.close();
    EXPECT_TRUE(std::filesystem::is_empty(file("run")));
    EXPECT_FALSE(log.isPointLogOpen());
}

TEST_F(HtmlSimulationLog, InternalCalculationPageAndItsRecord)
{
    TKI_error_handler& log = handler(false, file("run"));
    std::filesystem::create_directory(file("run"));
    currentCalcLogName = "steady-1";
    EXPECT_FALSE(log.isPointLogOpen());
    // The first text with the point-log flag opens the calculation page; later ones are appended
    // to it until closePoint.
    EXPECT_TRUE(log.writeHtmlLog(true, 0.0, "DBG1", "<p>calc</p>"));
    EXPECT_TRUE(log.isPointLogOpen());
    // Without the point-log flag a text goes to the main page even now.
    EXPECT_TRUE(log.writeHtmlLog(false, 0.0, "DBG1", "<p>main</p>"));
    EXPECT_TRUE(log.writeHtmlLog(true, 0.0, "DBG1", "<p>more</p>"));
    // The footer of a calculation page starts with an extra "<br/>", which is why expectPage takes
    // footerStart.
    log.closePoint();
    EXPECT_FALSE(log.isPointLogOpen());
    // Nothing to close a second time.
    log.closePoint();

    expectPage(file("run/log/simulation_steady-1.log.html"), calcHead(false),
               "<p>calc</p><p>more</p>", "<br/>");
    // Both start with a value, so the checks show that a successful look-up assigns both, the
    // second one with an empty text.
    std::string link = "untouched";
    std::string second = "untouched";
    EXPECT_TRUE(log.getLogFileInfo("steady-1", link, second));
    // The link is relative to the folder of the main page, so "run/" isn't part of it.
    EXPECT_EQ(link, "log/simulation_steady-1.log.html");
    EXPECT_EQ(second, "");

    log.close();
    expectPage(file("run/simulation.log.html"), mainHead(false), "<p>main</p>", "");
}

// Callers can preset a fallback: a failed look-up changes neither output, where a successful one
// overwrites both.
TEST_F(HtmlSimulationLog, AnUnknownLabelLeavesTheOutputsAlone)
{
    TKI_error_handler& log = handler(false, file("run"));
    std::string link = "keep";
    std::string second = "keep too";
    EXPECT_FALSE(log.getLogFileInfo("none", link, second));
    EXPECT_EQ(link, "keep");
    EXPECT_EQ(second, "keep too");
}

// An empty label can be used again and again, unlike a named one, which is refused the second
// time. Each page gets the next number, and the record under the empty label then points to the
// latest page.
TEST_F(HtmlSimulationLog, EveryUnlabeledCalculationGetsItsOwnPage)
{
    TKI_error_handler& log = handler(false, file("run"));
    std::filesystem::create_directory(file("run"));
    currentCalcLogName.clear();
    EXPECT_TRUE(log.writeHtmlLog(true, 0.0, "DBG1", "first"));
    log.closePoint();
    std::string firstLink;
    std::string second;
    ASSERT_TRUE(log.getLogFileInfo("", firstLink, second));
    EXPECT_TRUE(log.writeHtmlLog(true, 0.0, "DBG1", "second"));
    log.closePoint();
    std::string secondLink;
    // The same empty label now gives the second page, so the first link had to be fetched before
    // the second calculation began.
    ASSERT_TRUE(log.getLogFileInfo("", secondLink, second));

    // The pages are numbered by a counter of the process.
    std::smatch match;
    ASSERT_TRUE(std::regex_match(firstLink, match, std::regex("log/simulation([0-9]+)\\.log\\.html")))
        << firstLink;
    // Other tests in the same process may have moved the counter, so the test reads the first
    // number and expects the next: after simulation4 comes simulation5.
    const int number = std::stoi(match[1]);
    EXPECT_EQ(secondLink, "log/simulation" + std::to_string(number + 1) + ".log.html");
    expectPage(file("run/" + firstLink), calcHead(false), "first", "<br/>");
    expectPage(file("run/" + secondLink), calcHead(false), "second", "<br/>");
}

TEST_F(HtmlSimulationLog, ARepeatedLabelLeavesItsEarlierPageAlone)
{
    TKI_error_handler& log = handler(false, file("run"));
    std::filesystem::create_directory(file("run"));
    currentCalcLogName = "transient-1";
    EXPECT_TRUE(log.writeHtmlLog(true, 0.0, "DBG1", "first"));
    log.closePoint();
    const std::string page = file("run/log/simulation_transient-1.log.html");
    // Read after closePoint, so the copy includes the footer, and a second footer added later
    // would show up as a difference.
    const std::string earlier = testsupport::readFile(page);
    // A second calculation under the same label is refused, and its page is not opened over
    // the earlier one.
    EXPECT_FALSE(log.writeHtmlLog(true, 0.0, "DBG1", "refused"));
    EXPECT_FALSE(log.isPointLogOpen());
    // A repeat of the refused write, to show that the refusal leaves nothing half open that a
    // later text could slip into.
    EXPECT_FALSE(log.writeHtmlLog(true, 0.0, "DBG1", "refused too"));
    // No page is open at this point, so this must not add another footer to the earlier one.
    log.closePoint();
    log.close();
    EXPECT_EQ(testsupport::readFile(page), earlier);
    expectPage(page, calcHead(false), "first", "<br/>");
    std::string link;
    std::string second;
    EXPECT_TRUE(log.getLogFileInfo("transient-1", link, second));
    EXPECT_EQ(link, "log/simulation_transient-1.log.html");
}

TEST_F(HtmlSimulationLog, CloseLeavesTheInternalCalculationPageOpen)
{
    TKI_error_handler& log = handler(false, file("run"));
    std::filesystem::create_directory(file("run"));
    currentCalcLogName = "steady-2";
    log.writeHtmlLog(true, 0.0, "DBG1", "calc");
    log.close();
    // No text was sent to the main page, yet it exists with its head and footer around an empty
    // body.
    expectPage(file("run/simulation.log.html"), mainHead(false), "", "");
    EXPECT_TRUE(log.isPointLogOpen());
    // The calculation page can still be completed after the main page has been closed.
    log.closePoint();
    expectPage(file("run/log/simulation_steady-2.log.html"), calcHead(false), "calc", "<br/>");
}

// Closing is not final for a handler: a later text reopens the page and adds a part behind the
// closing tags, with its own footer. The test never creates the run folder itself, so the handler
// has to.
TEST_F(HtmlSimulationLog, AMessageAfterCloseContinuesThePage)
{
    TKI_error_handler& log = handler(false, file("run"));
    EXPECT_TRUE(log.writeHtmlLog(false, 0.0, "DBG0", "<p>one</p>"));
    log.close();
    const std::string path = file("run/simulation.log.html");
    const std::string first = testsupport::readFile(path);
    EXPECT_TRUE(log.writeHtmlLog(false, 0.0, "DBG0", "<p>two</p>"));
    log.close();
    EXPECT_TRUE(log.writeHtmlLog(false, 0.0, "DBG0", "<p>three</p>"));
    log.close();

    // What the page held stays; each later part is a body of its own.
    const std::string text = testsupport::readFile(path);
    ASSERT_EQ(text.substr(0, first.size()), first);
    // Matches bodyStart without the "</head>", since a continued page gets no second head. It is
    // used as a regular expression below and holds no characters that are special there.
    const std::string part = std::string("<body>\n<div data-role=\"page\">\n") +
                             "<div data-role=\"main\" class=\"ui-content\">\n";
    const std::string rest = text.substr(first.size());
    EXPECT_TRUE(std::regex_match(rest, std::regex(part + "<p>two</p>" + generatedPattern + part +
                                                  "<p>three</p>" + generatedPattern)))
        << rest;

    // --noout suppresses the parsed tree and 2>&1 adds the error stream, so an empty output means
    // that xmllint had nothing to complain about. The tool must be installed where the tests run.
    const auto lint = testsupport::runCommand("xmllint --html --noout " +
                                              testsupport::shellQuote(path) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0);
    EXPECT_EQ(lint.output, "");

    // A new handler starts the page afresh.
    TKI_error_handler next(m_manager.get(), nullptr);
    // Whether a page is continued depends on the handler and not on the file: the same path, still
    // holding three parts, is replaced here.
    next.setLogIsActive(true, file("run"));
    next.writeHtmlLog(false, 0.0, "DBG0", "<p>new run</p>");
    next.close();
    expectPage(path, mainHead(false), "<p>new run</p>", "");
}

TEST_F(HtmlSimulationLog, AuxiliaryPage)
{
    TKI_error_handler& log = handler(true, file("run"));
    std::filesystem::create_directory(file("run"));
    const std::string page = file("run/aux.html");
    // The file exists before the first call, and the first case's page before the second.
    // Comparing the whole file shows that each call replaces the content instead of appending to
    // it.
    testsupport::writeFile(page, "previous content that is longer than the page");

    // A null title is replaced by a built-in one; a given title is used as it is.
    struct Case {
        const char* title;
        const char* expectedTitle;
    };
    const Case cases[] = {{nullptr, "Sensitivity Analysis"}, {"Study A", "Study A"}};
    for (const Case& c : cases) {
        // The links are written even for a deck.
        log.createLogAux(page.c_str(), "<table></table>", c.title);
        // This page is written in one go and ends with its own closing tags, without the
        // generated-by line of the log pages.
        EXPECT_EQ(testsupport::readFile(page),
                  std::string(headStart) + "<title>" + c.expectedTitle + "</title>\n" +
                      cssResources + bodyStart +
                      "<table></table>\n<br/><br/><br/></div></div></body></html>")
            << c.expectedTitle;
    }
    // No resources are copied for it.
    EXPECT_FALSE(std::filesystem::exists(file("run/css")));

    // A null body must not leave an empty file behind, and a null path must simply return.
    const std::string other = file("run/other.html");
    log.createLogAux(other.c_str(), nullptr, "T");
    log.createLogAux(nullptr, "body", "T");
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST(HtmlLogText, EscapingKeepsPlainTextPlain)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Quotes stay as they are, so the result suits element text but not a quoted attribute value.
    // Text must be escaped exactly once: an "&lt;" that is already escaped becomes "&amp;lt;" and
    // would be displayed as typed.
    const Case cases[] = {
        {"", ""},
        {"plain \"quoted\" 'text'", "plain \"quoted\" 'text'"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b && c", "a &amp; b &amp;&amp; c"},
        {"&lt;", "&amp;lt;"},
        {"x<y>z", "x&lt;y&gt;z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeHtmlText(c.text), c.expected) << c.text;
}

// The number counts just for an empty label: with "steady-1" the 9 is ignored, while "" and 12
// give simulation12. A label is set off by an underscore, a number is not.
TEST(HtmlLogText, PageFileNames)
{
    EXPECT_EQ(htmlMainPageFileName(), "simulation.log.html");
    EXPECT_EQ(htmlCalcPageFileName("steady-1", 9), "simulation_steady-1.log.html");
    EXPECT_EQ(htmlCalcPageFileName("", 12), "simulation12.log.html");
}

TEST(HtmlLogText, SharedAttributeTexts)
{
    // Other writers put blocks and links into the pages with these texts; they must stay
    // exactly these.
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {htmlPageDivisionAttributes, "data-role=\"page\""},
        {htmlContentDivisionAttributes, "data-role=\"main\" class=\"ui-content\""},
        {htmlExternalLinkAttributes, "rel=\"external\" data-ajax='false'"},
        {htmlCollapsibleAttributes, "data-role=\"collapsible\""},
        {htmlSevereThemeAttributes, "data-mini=\"true\" data-theme=\"c\""},
        {htmlDefaultThemeAttributes, "data-mini=\"true\" data-theme=\"d\""},
    };
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, c.expected);
}
