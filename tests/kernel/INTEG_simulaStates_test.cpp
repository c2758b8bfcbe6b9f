// The event-state statements on a model with WHEN clauses and pending time events: the saved
// file with its state lines, its log line and its closed descriptor, and the restore that brings
// the events back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "event_model.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::EventModel;
using testsupport::TempDir;
using testsupport::WhenModel;

namespace {

// An event model whose fatal reports return instead of throwing, as for a model that is not a
// math model: the statements then go on after the report.
class ReturningModel : public EventModel {
public:
    double isMathModel() override { return 0.0; }
};

// Whether a descriptor of this process is open on the file.
bool descriptorOpenOn(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path linked = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && linked == target) return true;
    }
    return false;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

}  // namespace

TEST(StateStatements, EventStateHoldsTheWhensAndTimeEventsAndComesBack)
{
    TempDir folder;
    WhenModel<> saved(folder);
    for (int w = 0; w < 3; ++w) saved.solver->eventHandler->whenArmed[w] = false;
    saved.model.TSTOP = 10.0;
    saved.model.addTimedAssignR(0.0, &saved.model.TSTOP, 0.1, 5.0, "stop later", nullptr);
    saved.model.addTimedAssignI(0.0, &saved.model.MAXITER, 7, 6.0, "iterations", nullptr);
    const std::vector<std::string> eventLines = saved.solver->timedAssigns->saveEvents(saved.solver);
    capturedScreen().clear();
    saved.model.SAVE_STATE_EVENTS("s");

    const std::string path = folder.file("s.rpt");
    ASSERT_TRUE(fileExists(path));
    EXPECT_FALSE(descriptorOpenOn(path));
    EXPECT_EQ(testsupport::capturedLogMessages().back(),
              "Saved events to file \"" + path + "\" (WHEN=3, TimeEvents=2, format: ASCII)");
    const std::vector<std::string> lines = linesOf(testsupport::readFile(path));
    ASSERT_GT(lines.size(), 6u);
    int variableLines = 0;
    for (const std::string& line : lines) variableLines += line[0] != '\t' && line[0] != '@' ? 1 : 0;
    // The state lines follow the variables, and the end line that counts them all closes the file.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"@WHEN_INACTIVE engine 1", "@WHEN_INACTIVE engine 2",
                                        "@WHEN_INACTIVE engine 3",
                                        "@TIME_EVENT engine 5 TSTOP 0.1 REAL stop$later %%%",
                                        "@TIME_EVENT engine 6 MAXITER 7 INTEGER iterations %%%",
                                        "\t-- END OF SNAPSHOT: " + std::to_string(variableLines + 5) + " LINES"}));

    // A fresh model: its own pending event goes, the saved ones and the WHEN states come back.
    WhenModel<> restored(folder);
    restored.model.addTimedAssignR(0.0, &restored.model.TSTOP, 99.0, 3.0, "cleared", nullptr);
    for (int w = 0; w < 3; ++w) EXPECT_TRUE(restored.solver->eventHandler->whenRestoreMark[w]);
    restored.model.RESTORE_STATE_EVENTS("s");
    EXPECT_EQ(restored.model.TSTOP, 10.0);
    EXPECT_EQ(restored.solver->timedAssigns->saveEvents(restored.solver), eventLines);
    for (int w = 0; w < 3; ++w) EXPECT_FALSE(restored.solver->eventHandler->whenRestoreMark[w]) << w;
    std::vector<std::string> summaries;
    for (const std::string& line : testsupport::capturedLogMessages()) {
        if (line.rfind("End of reading variables", 0) == 0) summaries.push_back(line);
    }
    EXPECT_EQ(summaries, std::vector<std::string>{"End of reading variables (OK: " + std::to_string(variableLines) +
                                                  ", NOK: 0, dismissed: 0 , WHENs=3 , TIME_EVENTS=2 , "
                                                  "format: ASCII)"});
    restored.model.TIME = 5.0;
    EXPECT_TRUE(restored.model.executeTimedAssign(5.0));
    EXPECT_EQ(restored.model.TSTOP, 0.1);
}

TEST(StateStatements, EventStateNamesAndTheTextFormat)
{
    TempDir folder;
    std::filesystem::create_directory(folder.file("dir.v"));
    WhenModel<> m(folder);
    // A name with a '.' only in its folder is saved as text, with the text extension.
    m.model.SAVE_STATE_EVENTS("dir.v/point1");
    EXPECT_TRUE(fileExists(folder.file("dir.v/point1.txt")));
    EXPECT_EQ(testsupport::readFile(folder.file("dir.v/point1.txt")).rfind("\t-- SNAPSHOT OF MODEL ", 0), 0u);
    // ".txt" as given.
    m.model.SAVE_STATE_EVENTS("p.txt");
    EXPECT_TRUE(fileExists(folder.file("p.txt")));
    EXPECT_FALSE(descriptorOpenOn(folder.file("p.txt")));
}

TEST(StateStatements, EventStateWhoseFileCannotBeOpenedClosesNothingElse)
{
    TempDir folder;
    WhenModel<ReturningModel> m(folder);
    for (int w = 0; w < 3; ++w) m.solver->eventHandler->whenArmed[w] = false;
    TKI_manager& manager = *m.model.manager();
    ASSERT_TRUE(manager.errors_initCout(folder.file("other.txt").c_str(), true));
    m.model.SAVE_STATE_EVENTS("missing/s.rpt");
    EXPECT_EQ(m.model.results.back().code, 250);
    EXPECT_NE(m.model.results.back().message.find("No such file or directory"), std::string::npos);
    // The file that was current stays current and open; no state line went into it.
    EXPECT_EQ(manager.errors_currentOfstreamFileName(), folder.file("other.txt"));
    manager.errors_closeCout();
    EXPECT_EQ(testsupport::readFile(folder.file("other.txt")), "");
}
