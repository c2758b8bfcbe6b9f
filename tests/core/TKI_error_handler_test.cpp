#include "core/TKI_error_handler.h"

#include "core/TKI_output.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <list>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string screenText;
bool recordScreen(const char* text, bool)
{
    screenText += text;
    return true;
}

// A handler of a deck manager whose screen output is recorded, run in a fresh working folder
// (names with a drive colon are opened relative to it).
class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        screenText.clear();
        m_output.setFunction(recordScreen);
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    std::string file(const std::string& name) const { return m_dir.file(name); }

    testsupport::TempDir m_dir;
    std::filesystem::path m_previous;
    TKI_manager m_manager{true, "plant", nullptr, nullptr};
    TKI_output m_output;
    TKI_error_handler m_handler{&m_manager, &m_output};
};

using ErrorHandlerStreams = ErrorHandlerTest;
using ErrorHandlerTextLog = ErrorHandlerTest;
using ErrorHandlerReports = ErrorHandlerTest;

}  // namespace

TEST_F(ErrorHandlerStreams, RelativeNamesAreJoinedToTheDestinationPath)
{
    std::filesystem::create_directory(file("out"));
    struct Case {
        std::string destination;
        std::string name;
        std::string expectedPath;
    };
    const Case cases[] = {
        {file("out/"), "a.txt", file("out/a.txt")},
        // No separator is put between the two.
        {file("out"), "b.txt", file("outb.txt")},
        // Absolute names and names with a drive colon are taken as they are.
        {file("out/"), file("c.txt"), file("c.txt")},
        {file("out/"), "d:drive.txt", file("d:drive.txt")},
    };
    for (const Case& c : cases) {
        m_handler.setDestinationPath(c.destination);
        ASSERT_TRUE(m_handler.initCout(c.name.c_str(), true)) << c.name;
        m_handler.handleCout() << "text of " << c.name;
        m_handler.closeCout();
        EXPECT_EQ(testsupport::readFile(c.expectedPath), "text of " + c.name) << c.name;
    }
}

TEST_F(ErrorHandlerStreams, TruncateEmptiesAndOtherwiseAppends)
{
    const std::string path = file("f.txt");
    testsupport::writeFile(path, "old|");
    ASSERT_TRUE(m_handler.initCout(path.c_str(), false));
    m_handler.handleCout() << "appended";
    m_handler.closeCout();
    EXPECT_EQ(testsupport::readFile(path), "old|appended");

    ASSERT_TRUE(m_handler.initCout(path.c_str(), true));
    m_handler.handleCout() << "new";
    m_handler.closeCout();
    EXPECT_EQ(testsupport::readFile(path), "new");
}

TEST_F(ErrorHandlerStreams, AFileThatCannotBeOpenedChangesNothing)
{
    const std::string good = file("good.txt");
    ASSERT_TRUE(m_handler.initCout(good.c_str(), true));
    const std::string bad = file("missing/folder/x.txt");
    EXPECT_FALSE(m_handler.initCout(bad.c_str(), true));
    EXPECT_EQ(m_handler.currentOfstreamFileName(), good);
    EXPECT_TRUE(m_handler.streamStack().empty());
    // Not registered: closing it is refused.
    EXPECT_FALSE(m_handler.closeFile(bad));
    // The current file is still the one written to.
    m_handler.handleCout() << "kept";
    m_handler.closeCout();
    EXPECT_EQ(testsupport::readFile(good), "kept");
}

TEST_F(ErrorHandlerStreams, TheCurrentFileAgainIsNoChange)
{
    const std::string path = file("same.txt");
    ASSERT_TRUE(m_handler.initCout(path.c_str(), true));
    m_handler.handleCout() << "one ";
    // Neither reopened (which would empty it) nor pushed on the stack.
    ASSERT_TRUE(m_handler.initCout(path.c_str(), true));
    m_handler.handleCout() << "two";
    EXPECT_TRUE(m_handler.streamStack().empty());
    m_handler.closeCout();
    EXPECT_EQ(testsupport::readFile(path), "one two");
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
}

TEST_F(ErrorHandlerStreams, UnnamedStringStreamsAreNumbered)
{
    // The empty name equals the empty name of "no string stream": nothing happens.
    m_handler.initCoutStream("");
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
    EXPECT_TRUE(m_handler.streamStack().empty());

    m_handler.initCoutStream("S");
    m_handler.initCoutStream("");
    const std::string first = m_handler.currentOstrstreamName();
    m_handler.initCoutStream("");
    const std::string second = m_handler.currentOstrstreamName();

    std::smatch match;
    ASSERT_TRUE(std::regex_match(first, match, std::regex("_def_stream_([0-9]+)"))) << first;
    const int number = std::stoi(match[1]);
    EXPECT_EQ(second, "_def_stream_" + std::to_string(number + 1));
    EXPECT_EQ(m_handler.streamStack(), (std::list<std::string>{"S", first}));
}

TEST_F(ErrorHandlerStreams, StrReturnsTheStreamTextAndTheFileBeforeIt)
{
    const std::string path = file("A.txt");
    ASSERT_TRUE(m_handler.initCout(path.c_str(), true));
    m_handler.handleCout() << "file ";
    m_handler.initCoutStream("S");
    EXPECT_EQ(m_handler.currentOfstream(), nullptr);
    m_handler.handleCout() << "stream " << 0.1;
    // String streams write 17 significant digits.
    EXPECT_EQ(m_handler.str(), "stream 0.10000000000000001");
    EXPECT_EQ(m_handler.currentOfstreamFileName(), path);
    EXPECT_NE(m_handler.currentOfstream(), nullptr);
    EXPECT_EQ(m_handler.currentOstrstreamName(), "");
    EXPECT_TRUE(m_handler.streamStack().empty());
    m_handler.handleCout() << "again";
    m_handler.closeCout();
    EXPECT_EQ(testsupport::readFile(path), "file again");
    // Without a current string stream str gives nothing.
    EXPECT_EQ(m_handler.str(), "");
}

TEST_F(ErrorHandlerStreams, CloseCoutReturnsToTheEarlierFile)
{
    const std::string a = file("a.txt");
    const std::string b = file("b.txt");
    ASSERT_TRUE(m_handler.initCout(a.c_str(), true));
    ASSERT_TRUE(m_handler.initCout(b.c_str(), true));
    EXPECT_EQ(m_handler.streamStack(), std::list<std::string>{a});
    m_handler.handleCout() << "to b";
    m_handler.closeCout();
    // Flushed and closed at once.
    EXPECT_EQ(testsupport::readFile(b), "to b");
    EXPECT_EQ(m_handler.currentOfstreamFileName(), a);
    m_handler.handleCout() << "to a";
    m_handler.closeCout();
    EXPECT_EQ(testsupport::readFile(a), "to a");
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
    // Without a current file closeCout does nothing.
    m_handler.closeCout();
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
}

TEST_F(ErrorHandlerStreams, CloseFileKeepsAnotherCurrentFile)
{
    // Before any file was opened there is nothing to refuse.
    EXPECT_TRUE(m_handler.closeFile("never.txt"));

    const std::string a = file("a.txt");
    const std::string b = file("b.txt");
    ASSERT_TRUE(m_handler.initCout(a.c_str(), true));
    m_handler.handleCout() << "A";
    ASSERT_TRUE(m_handler.initCout(b.c_str(), true));

    EXPECT_FALSE(m_handler.closeFile("unknown.txt"));
    EXPECT_TRUE(m_handler.closeFile(a));
    EXPECT_EQ(testsupport::readFile(a), "A");
    EXPECT_EQ(m_handler.currentOfstreamFileName(), b);
    m_handler.handleCout() << "B";

    // Closing the current file leaves none current; the stack is not touched.
    EXPECT_TRUE(m_handler.closeFile(b));
    EXPECT_EQ(testsupport::readFile(b), "B");
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
    EXPECT_EQ(m_handler.streamStack(), std::list<std::string>{a});
}

TEST_F(ErrorHandlerStreams, RestartKeepsAClosedFileNameWhileStringStreamsExist)
{
    const std::string a = file("a.txt");
    ASSERT_TRUE(m_handler.initCout(a.c_str(), true));
    m_handler.initCoutStream("S");
    ASSERT_TRUE(m_handler.closeFile(a));
    m_handler.handleCout() << "s";
    EXPECT_EQ(m_handler.str(), "s");
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
    EXPECT_EQ(m_handler.streamStack(), std::list<std::string>{a});

    // Without a string-stream map (after close) the stale name is dropped.
    m_handler.close();
    m_handler.restart();
    EXPECT_TRUE(m_handler.streamStack().empty());
}

TEST_F(ErrorHandlerStreams, RestartReturnsToAnEarlierStringStream)
{
    m_handler.initCoutStream("outer");
    m_handler.handleCout() << "o";
    m_handler.initCoutStream("inner");
    m_handler.handleCout() << "i";
    EXPECT_EQ(m_handler.str(), "i");
    EXPECT_EQ(m_handler.currentOstrstreamName(), "outer");
    EXPECT_EQ(m_handler.str(), "o");
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
}

TEST_F(ErrorHandlerStreams, PrecisionAndTheStreamOfNowhere)
{
    // With no current stream the text goes nowhere: no file appears, no stream becomes current,
    // and the precision set meanwhile reaches no stream that is made later.
    std::ostream& nowhere = m_handler.handleCout();
    nowhere << "lost" << std::flush;
    EXPECT_FALSE(nowhere.good());
    m_handler.setPrecisionInActualStream(4);
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
    EXPECT_EQ(&m_handler.handleCout(), &nowhere);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));

    m_handler.initCoutStream("S");
    m_handler.handleCout() << 2.0 / 3.0 << ' ';
    m_handler.setPrecisionInActualStream(3);
    m_handler.handleCout() << 2.0 / 3.0;
    EXPECT_EQ(m_handler.str(), "0.66666666666666663 0.667");
}

TEST_F(ErrorHandlerStreams, CloseFinishesEveryStreamButKeepsTheStack)
{
    const std::string a = file("a.txt");
    const std::string b = file("b.txt");
    ASSERT_TRUE(m_handler.initCout(a.c_str(), true));
    m_handler.handleCout() << "A";
    ASSERT_TRUE(m_handler.initCout(b.c_str(), true));
    m_handler.handleCout() << "B";
    m_handler.initCoutStream("S");
    m_handler.close();
    EXPECT_EQ(testsupport::readFile(a), "A");
    EXPECT_EQ(testsupport::readFile(b), "B");
    EXPECT_TRUE(m_handler.hasNoCurrentStream());
    EXPECT_EQ(m_handler.currentOfstreamFileName(), "");
    EXPECT_EQ(m_handler.currentOstrstreamName(), "");
    EXPECT_EQ(m_handler.streamStack(), (std::list<std::string>{a, b}));
    // The handler is usable again: a file opens afresh.
    ASSERT_TRUE(m_handler.initCout(a.c_str(), false));
    m_handler.handleCout() << "+";
    m_handler.closeCout();
    EXPECT_EQ(testsupport::readFile(a), "A+");
}

// A replacing file reaches the disk only when closeCout completes it; abandoned, or left open
// when the handler closes, it leaves the old file as it was and nothing beside it.
TEST_F(ErrorHandlerStreams, AReplacingFileReachesTheDiskWhenCompleted)
{
    const std::string a = file("a.txt");
    const std::string state = file("state.txt");
    testsupport::writeFile(state, "old");
    ASSERT_TRUE(m_handler.initCout(a.c_str(), true));
    ASSERT_TRUE(m_handler.initCoutReplacing(state.c_str()));
    EXPECT_EQ(m_handler.currentOfstreamFileName(), state);
    m_handler.handleCout() << "new";
    m_handler.handleCout().flush();
    EXPECT_EQ(testsupport::readFile(state), "old");
    EXPECT_TRUE(m_handler.closeCout());
    EXPECT_EQ(testsupport::readFile(state), "new");
    EXPECT_EQ(m_handler.currentOfstreamFileName(), a) << "back to the file before";

    ASSERT_TRUE(m_handler.initCoutReplacing(state.c_str()));
    m_handler.handleCout() << "unfinished";
    m_handler.abandonCout();
    EXPECT_EQ(testsupport::readFile(state), "new");
    EXPECT_EQ(m_handler.currentOfstreamFileName(), a);

    ASSERT_TRUE(m_handler.initCoutReplacing(state.c_str()));
    m_handler.handleCout() << "never completed";
    m_handler.close();
    EXPECT_EQ(testsupport::readFile(state), "new");
    EXPECT_EQ(testsupport::entryNames(m_dir.path()), (std::vector<std::string>{"a.txt", "state.txt"}));
}

// A file that could not be written whole makes closeCout false with the system's reason; a
// replacing file that cannot be written at all is refused at once and changes nothing.
TEST_F(ErrorHandlerStreams, AFailedWriteIsTheResultOfTheClose)
{
    ASSERT_TRUE(m_handler.initCout("/dev/full", true));
    m_handler.handleCout() << std::string(100000, 'x');
    EXPECT_FALSE(m_handler.closeCout());
    EXPECT_EQ(m_handler.closeError(), "No space left on device");

    const std::string link = file("full.txt");
    ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
    ASSERT_TRUE(m_handler.initCoutReplacing(link.c_str()));
    m_handler.handleCout() << "x";
    EXPECT_FALSE(m_handler.closeCout());
    EXPECT_EQ(m_handler.closeError(), "No space left on device");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    m_handler.initCoutStream("S");
    EXPECT_FALSE(m_handler.initCoutReplacing(file("no/such/folder/x.txt").c_str()));
    EXPECT_EQ(m_handler.closeError(), "No such file or directory");
    EXPECT_EQ(m_handler.currentOstrstreamName(), "S");
    EXPECT_TRUE(m_handler.streamStack().empty());
}

TEST_F(ErrorHandlerStreams, WriteToFileLeavesTheCurrentStream)
{
    m_handler.initCoutStream("S");
    const std::string side = file("side.txt");
    m_handler.writeToFile(side.c_str(), "one ");
    std::ostream& stream = m_handler.writeToFile(side.c_str(), "two");
    stream.flush();
    EXPECT_EQ(testsupport::readFile(side), "one two");
    EXPECT_EQ(m_handler.currentOstrstreamName(), "S");
    // The file is registered like the others.
    EXPECT_TRUE(m_handler.closeFile(side));
}

TEST_F(ErrorHandlerStreams, SplitterIsNeverActive)
{
    EXPECT_FALSE(m_handler.isSplitFuncsActive());
    EXPECT_EQ(m_handler.analizeSplit("a\nb\n"), "a\nb\n");
    m_handler.stopSplitFunction();
    EXPECT_FALSE(m_handler.isSplitFuncsActive());
}

TEST_F(ErrorHandlerTextLog, WrittenOnlyWhileLoggingIsOn)
{
    const std::string folder = file("run");
    std::filesystem::create_directory(folder);
    const std::string log = folder + "/simulation.log.txt";

    m_handler.setLogIsActive(false, folder);
    EXPECT_FALSE(m_handler.logIsActive());
    EXPECT_TRUE(m_handler.writeTextLog(false, 0.0, "DBG0", "lost"));
    EXPECT_FALSE(std::filesystem::exists(log));

    // An empty folder keeps the one set before.
    m_handler.setLogIsActive(true, "");
    EXPECT_TRUE(m_handler.logIsActive());
    EXPECT_TRUE(m_handler.writeTextLog(false, 0.0, "DBG0", "first "));
    EXPECT_TRUE(m_handler.writeTextLog(true, 1.0, "DBG1", "second\n"));
    // Flushed with every text.
    EXPECT_EQ(testsupport::readFile(log), "first second\n");

    m_handler.close();
    const std::regex expected(
        "first second\n\\(Document generated automatically with Quorvane Version: 7\\.0\\.8 "
        "Date: [0-9]{4}:[0-9]{2}:[0-9]{2} Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\\)\n");
    const std::string text = testsupport::readFile(log);
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    // close forgets the log; the next text opens it again and goes after what it held.
    EXPECT_TRUE(m_handler.writeTextLog(false, 0.0, "DBG0", "continued\n"));
    EXPECT_EQ(testsupport::readFile(log), text + "continued\n");
    m_handler.close();
    const std::string twice = testsupport::readFile(log);
    EXPECT_EQ(twice.rfind(text + "continued\n(Document generated automatically with ", 0), 0u)
        << twice;

    // A new handler starts the log afresh.
    TKI_error_handler next(&m_manager, &m_output);
    next.setLogIsActive(true, folder);
    EXPECT_TRUE(next.writeTextLog(false, 0.0, "DBG0", "new run"));
    EXPECT_EQ(testsupport::readFile(log), "new run");
}

TEST_F(ErrorHandlerTextLog, TheLogFolderIsMadeWithItsParents)
{
    // Texts written before any HTML message must not be lost because nothing made the folder.
    const std::string folder = file("results/run 1");
    m_handler.setLogIsActive(true, folder);
    EXPECT_TRUE(m_handler.writeTextLog(false, 0.0, "DBG0", "early\n"));
    EXPECT_EQ(testsupport::readFile(folder + "/simulation.log.txt"), "early\n");
}

TEST_F(ErrorHandlerTextLog, EmptyLogFolderMeansTheWorkingFolder)
{
    m_handler.setLogIsActive(true, "");
    m_handler.writeTextLog(false, 0.0, "DBG0", "here");
    EXPECT_EQ(testsupport::readFile(file("simulation.log.txt")), "here");
}

TEST_F(ErrorHandlerTextLog, ALogThatCannotBeOpenedLosesItsTextsQuietly)
{
    // A file stands where the log folder's parent should be: the folder cannot be made.
    testsupport::writeFile(file("blocker"), "a file");
    m_handler.setLogIsActive(true, file("blocker/run"));
    EXPECT_TRUE(m_handler.writeTextLog(false, 0.0, "DBG0", "lost"));
    EXPECT_TRUE(m_handler.writeTextLog(false, 0.0, "DBG0", "lost"));
    m_handler.close();
    EXPECT_EQ(testsupport::readFile(file("blocker")), "a file");
}

namespace {

// Sets the manager's "FATAL_ACTION" as if the user configuration held it (a deck manager reads
// no configuration file).
void setFatalAction(TKI_manager& manager, const char* value)
{
    manager.settings()->userConfigLoaded = true;
    if (value != nullptr)
        manager.settings()->userConfig.variables["FATAL_ACTION"] = value;
}

}  // namespace

TEST_F(ErrorHandlerReports, SoftwareErrorIsPrintedWithFileAndLine)
{
    m_handler.handleSoftwareError(SW_ERROR, "model.cpp", 42, "x > 0", "check");
    EXPECT_EQ(screenText, "Assertion violation: x > 0\nFile: model.cpp\nLine: 42\n");

    // The other reports show nothing.
    screenText.clear();
    m_handler.reportSoftwareError(2, "model.cpp", 1, "text");
    m_handler.reportSystemError(2, "solver", "text");
    m_handler.reportUserError(2, "text");
    EXPECT_EQ(screenText, "");
}

TEST_F(ErrorHandlerReports, FatalErrorUnderContinueReturns)
{
    setFatalAction(m_manager, "continue");
    m_handler.handleSoftwareError(SW_FATAL, "model.cpp", 7, "lost", nullptr);
    EXPECT_EQ(screenText, "Assertion violation: lost\nFile: model.cpp\nLine: 7\n");
    m_handler.reportSystemError(3, "solver", "text");
}

TEST_F(ErrorHandlerReports, FatalErrorEndsTheProcessByTheSetting)
{
    struct Case {
        const char* value;  // null: the setting is absent
        bool aborts;        // else exit status 1
    };
    const Case cases[] = {
        {nullptr, true}, {"", true}, {"abort", true}, {"Continue", false},
        {"continue ", false}, {"stop", false},
    };
    for (const Case& c : cases) {
        const std::string label = c.value != nullptr ? c.value : "(absent)";
        const auto fatalReport = [&] {
            setFatalAction(m_manager, c.value);
            m_handler.handleSoftwareError(SW_FATAL, "model.cpp", 7, "bad", nullptr);
        };
        const auto fatalSystemError = [&] {
            setFatalAction(m_manager, c.value);
            m_handler.reportSystemError(3, "solver", "bad");
        };
        if (c.aborts) {
            EXPECT_EXIT(fatalReport(), ::testing::KilledBySignal(SIGABRT), "") << label;
            EXPECT_EXIT(fatalSystemError(), ::testing::KilledBySignal(SIGABRT), "") << label;
        } else {
            EXPECT_EXIT(fatalReport(), ::testing::ExitedWithCode(1), "") << label;
            EXPECT_EXIT(fatalSystemError(), ::testing::ExitedWithCode(1), "") << label;
        }
    }
}

TEST_F(ErrorHandlerReports, ConstructionEmptiesTheCalculationLabel)
{
    currentCalcLogName = "steady-3";
    TKI_error_handler other(&m_manager, &m_output);
    EXPECT_EQ(currentCalcLogName, "");
}
