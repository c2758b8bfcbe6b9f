// Saves whose writing fails, in every format: onto the full device /dev/full (through a link),
// onto a small tmpfs filled to its last byte, and over a good file when the file size limit cuts
// the write part way. Each runs in a child process, which must report the failure with the file
// and the system's reason, keep the old file byte for byte, leave no other file behind and end
// cleanly (the HDF5 library's exit handlers included).
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "MVC/MVC_stateFiles.h"
#include "MVC_tableModel.h"
#include "core/EVector.h"
#include "failing_media.h"
#include "h5_store.h"

using namespace mvctest;

namespace {

using testsupport::Medium;
using testsupport::mediumName;

struct SaveCase {
    const char* what;
    const char* file;
    int report;
    std::function<void(StatesModel&)> save;
    // The variables' line of a state saved with its events is logged before the events are added.
    int savedLines = 0;
};

const std::vector<SaveCase>& saveCases()
{
    static const std::vector<SaveCase> cases = {
        {"text", "state.txt", stateWriteError, [](StatesModel& m) { m.model.SAVE_STATE("state", T_TEXT, false); }},
        {"xml", "state.xml", stateWriteError, [](StatesModel& m) { m.model.SAVE_STATE("state", T_XML, false); }},
        {"csv", "state.csv", stateWriteError, [](StatesModel& m) { m.model.SAVE_VARS("state.csv", "*", T_CSV); }},
        {"html", "state.html", stateWriteError, [](StatesModel& m) { m.model.SAVE_STATE("state", T_HTML, false); }},
        {"text dump", "state.txt", stateWriteError, [](StatesModel& m) { m.model.SAVE_STATE("state", T_TEXT, true); }},
        {"with events", "state.rpt", stateWriteError, [](StatesModel& m) { m.model.SAVE_STATE_EVENTS("state"); }, 1},
        {"list", "list.txt", stateWriteError,
         [](StatesModel& m) {
             EVectorString names;
             names.elements = {"X", "Y", "S", "R[1]", "R[2]", "R[3]", "R[4]", "R[5]", "R[6]", "R[7]"};
             m.model.SAVE_VARS_VECTOR("list.txt", &names, T_TEXT);
         }},
        {"hdf5", "state.h5", stateHdf5Error, [](StatesModel& m) { m.model.SAVE_VARS("state.h5", "*", T_HDF5); }},
    };
    return cases;
}

// A model whose values differ from one save to the next: the old file and the new text differ.
void giveValues(StatesModel& m, double x)
{
    m.X() = x;
    m.Y() = x / 3;
    m.S() = "text of " + std::to_string(x);
    for (int i = 1; i <= 7; ++i) m.R(i) = x * i + 0.1;
}

// The save of the case in a child, on the medium; the child's findings.
std::string failedSaveInChild(const SaveCase& c, Medium medium, const TempDir& folder)
{
    const std::string target = folder.file(c.file);
    if (medium == Medium::fullTmpfs && !testsupport::mountPrivateTmpfs(folder.path(), 8 << 20))
        return "skip=no tmpfs can be mounted here\n";
    std::string old;
    if (medium == Medium::deviceFull) {
        if (::symlink("/dev/full", target.c_str()) != 0) return "setup=no link\n";
    } else {
        StatesModel m(folder);
        giveValues(m, 1.25);
        c.save(m);
        old = testsupport::readFile(target);
    }
    if (medium == Medium::fullTmpfs) testsupport::fillFileSystem(folder.file("filler"));
    if (medium == Medium::sizeLimit) testsupport::limitFileSize(old.size() / 2);

    std::ostringstream seen;
    {
        StatesModel m(folder);
        giveValues(m, 2.5);
        seen << "threw=" << throwsFatal([&] { c.save(m); }) << "\n";
        seen << "reports=" << m.reportCount(c.report) << "\n";
        for (const auto& report : m.reports()) {
            if (report.first == c.report) {
                std::string message = report.second;
                for (char& ch : message) ch = ch == '\n' ? ' ' : ch;
                seen << "message=" << message << "\n";
            }
        }
        seen << "saved=" << loggedLines("Saved variables").size() << "\n";
        seen << "savedEvents=" << loggedLines("Saved events").size() << "\n";
    }
    seen << testsupport::keptFindings(medium, target, old, folder.path());
    return seen.str();
}

class FailedSave : public testing::TestWithParam<std::tuple<std::size_t, Medium>> {};

TEST_P(FailedSave, IsReportedAndKeepsTheOldFile)
{
    const SaveCase& c = saveCases()[std::get<0>(GetParam())];
    const Medium medium = std::get<1>(GetParam());
    std::unique_ptr<h5test::StoreModule> module;
    if (c.report == stateHdf5Error) module = std::make_unique<h5test::StoreModule>();
    TempDir folder;
    const testsupport::ChildOutcome child = testsupport::runInChild([&] { return failedSaveInChild(c, medium, folder); });
    ASSERT_TRUE(child.exited) << "signal " << child.signal << "\n" << child.text;
    ASSERT_EQ(child.status, 0) << child.text;
    if (child.text.rfind("skip=", 0) == 0) GTEST_SKIP() << testsupport::childValue(child.text, "skip");
    const std::string& seen = child.text;
    EXPECT_EQ(testsupport::childValue(seen, "threw"), "1") << seen;
    EXPECT_EQ(testsupport::childValue(seen, "reports"), "1") << seen;
    const std::string message = testsupport::childValue(seen, "message");
    EXPECT_NE(message.find(c.file), std::string::npos) << message;
    const char* reason = medium == Medium::sizeLimit ? "File too large" : "No space left on device";
    EXPECT_NE(message.find(reason), std::string::npos) << message;
    EXPECT_EQ(testsupport::childValue(seen, "saved"), std::to_string(c.savedLines)) << "no line of a save for a failed one\n" << seen;
    EXPECT_EQ(testsupport::childValue(seen, "savedEvents"), "0") << seen;
    EXPECT_EQ(testsupport::childValue(seen, "kept"), "1") << seen;
    const std::string entries = medium == Medium::fullTmpfs ? "filler," + std::string(c.file) : std::string(c.file);
    EXPECT_EQ(testsupport::childValue(seen, "entries"), entries) << "no temporary file is left\n" << seen;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FailedSave,
                         testing::Combine(testing::Range<std::size_t>(0, saveCases().size()),
                                          testing::Values(Medium::deviceFull, Medium::fullTmpfs,
                                                          Medium::sizeLimit)),
                         [](const testing::TestParamInfo<FailedSave::ParamType>& info) {
                             std::string name = saveCases()[std::get<0>(info.param)].what;
                             for (char& ch : name) ch = ch == ' ' ? '_' : ch;
                             return name + "_" + mediumName(std::get<1>(info.param));
                         });

// Saves whose file cannot even be made: a missing folder, a name longer than the file system
// takes, a link that leads back to itself, and a read-only file system (a tmpfs of the child's,
// made read-only over an earlier state). Each is reported (250) with the file and the system's
// reason, and leaves the folder as it was.
struct UnopenableCase {
    const char* what;
    // Prepares the folder; the name to save, "" when the medium cannot be made here.
    std::function<std::string(const TempDir&)> prepare;
    const char* reason;
};

TEST(FailedSave, AFileThatCannotBeMadeIsReportedWithTheReason)
{
    const std::vector<UnopenableCase> cases = {
        {"missing folder", [](const TempDir&) { return std::string("no/such/folder/state.txt"); },
         "No such file or directory"},
        {"name of 256 bytes", [](const TempDir&) { return std::string(252, 'n') + ".txt"; }, "File name too long"},
        {"link loop",
         [](const TempDir& folder) {
             return ::symlink("loop.txt", folder.file("loop.txt").c_str()) == 0 ? std::string("loop.txt")
                                                                                 : std::string();
         },
         "Too many levels of symbolic links"},
        {"read-only file system",
         [](const TempDir& folder) {
             if (!testsupport::mountPrivateTmpfs(folder.path(), 1 << 20)) return std::string();
             {
                 StatesModel m(folder);
                 giveValues(m, 1.25);
                 m.model.SAVE_STATE("state", T_TEXT, false);
             }
             return testsupport::remountReadOnly(folder.path()) ? std::string("state.txt") : std::string();
         },
         "Read-only file system"},
    };
    for (const UnopenableCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const testsupport::ChildOutcome child = testsupport::runInChild([&] {
            const std::string name = c.prepare(folder);
            if (name.empty()) return std::string("skip=the medium cannot be made here\n");
            const std::string before = testsupport::entriesText(folder.path());
            auto stateText = [&folder] {
                std::ifstream in(folder.file("state.txt"), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            };
            const std::string old = stateText();
            std::ostringstream seen;
            StatesModel m(folder);
            giveValues(m, 2.5);
            seen << "threw=" << throwsFatal([&] { m.model.SAVE_STATE(name, T_TEXT, false); }) << "\n";
            seen << "reports=" << m.reportCount(stateWriteError) << "\n";
            for (const auto& report : m.reports()) {
                std::string message = report.second;
                for (char& ch : message) ch = ch == '\n' ? ' ' : ch;
                seen << "message=" << report.first << " " << message << "\n";
            }
            seen << "kept=" << (testsupport::entriesText(folder.path()) == before && stateText() == old)
                 << "\n";
            return seen.str();
        });
        ASSERT_TRUE(child.exited) << child.text;
        if (child.text.rfind("skip=", 0) == 0) continue;
        EXPECT_EQ(testsupport::childValue(child.text, "threw"), "1") << child.text;
        EXPECT_EQ(testsupport::childValue(child.text, "reports"), "1") << child.text;
        const std::string message = testsupport::childValue(child.text, "message");
        EXPECT_EQ(message.rfind("250 Error in SAVE_STATE file \"", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(testsupport::childValue(child.text, "kept"), "1") << child.text;
    }
}

}  // namespace
