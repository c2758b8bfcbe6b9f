// The deck client's deployments, with a probe host that records how it was started.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "OPCUA_clientSupport.h"
#include "remote/ua/statusCodes.h"
#include "simula_fixture.h"
#include "test_support.h"

using clienttest::stdoutOf;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The entries of a folder named prefix*, sorted.
std::vector<std::string> entriesOf(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    // A folder that cannot be opened gives an empty list, the same answer as a folder without
    // matching entries.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            // Copied at once, because the next readdir may overwrite the entry it comes from.
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

bool exists(const std::string& path)
{
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The probe's record, once it is complete.
std::string probeRecord(const std::string& folder)
{
    const std::string path = folder + "/probe.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The probe runs in a process of its own and may write after the deployment has returned. Its
    // record is polled for every 10 ms, and after 10 seconds the result is an empty text, so a
    // missing record fails a comparison instead of hanging the test.
    while (!exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return exists(path) ? readFile(path) : std::string();
}

// A deck folder: the probe host as "dos_probe", a file that is no program as "dos_plain", a
// subfolder with a file and a link to it.
class DeckFolder {
public:
    DeckFolder()
    {
        // Only the bytes are copied here, not the file's mode, hence the chmod that follows.
        writeFile(dir_.file("dos_probe"), readFile(DOS_PROBE));
        ::chmod(dir_.file("dos_probe").c_str(), 0755);
        // This one gets no chmod, as it serves as a host file that is found but cannot be started.
        writeFile(dir_.file("dos_plain"), "no program\n");
        ::mkdir(dir_.file("sub").c_str(), 0755);
        writeFile(dir_.file("sub/data.txt"), "deck data\n");
        ::symlink("sub/data.txt", dir_.file("link").c_str());
    }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

// Port 16750 and verbosity 2 are fixed in the text, so it fits only deployments made with those
// two values.
std::string running(const std::string& platform, const std::string& program)
{
    return "Running system binary (platform: " + platform + ", port: 16750, verbosity: 2, filepath: " + program + ")\n";
}
const std::string kOk = "Running system binary finished OK.\n";
const std::string kNok = "Running system binary finished NOK.\n";
const std::string kMissing = "Error: cannot find system binary.\n";

// TEMP and TMPDIR are unset and TMP points to the fixture's own folder, so copies land where the
// tests can count them. The members the body uses are declared before env_ and therefore exist
// when it runs.
class ClientDeploy : public ::testing::Test {
protected:
    ClientDeploy() : env_({"TEMP", "TMP", "TMPDIR"})
    {
        env_.set("TEMP", nullptr);
        env_.set("TMP", temp_.path().c_str());
        env_.set("TMPDIR", nullptr);
    }

    // The host the probe ran as: checks its record in `folder` and that it was reaped.
    void expectProbeRanIn(const std::string& folder, const std::string& program)
    {
        const std::string record = probeRecord(folder);
        // The program path comes first as argument 0, then the options in the order -v, -p. The
        // host also has to run in its own folder and in a session of its own, so it does not hang
        // on the session of the test.
        const std::string expected = "arg " + program + "\narg -v\narg 2\narg -p\narg 16750\ncwd " + folder +
                                     "\nsession own\n";
        // Only the start is compared, because the descriptor lines follow it and are checked
        // apart.
        EXPECT_EQ(record.substr(0, expected.size()), expected) << record;
        std::vector<std::string> fds;
        // Each hit starts at the newline before "fd", so the text is taken from one character
        // later up to the next newline: "\nfd 0 /dev/null\n" gives "fd 0 /dev/null".
        for (std::size_t at = record.find("\nfd "); at != std::string::npos; at = record.find("\nfd ", at + 1))
            fds.push_back(record.substr(at + 1, record.find('\n', at + 1) - at - 1));
        std::sort(fds.begin(), fds.end());
        // Exactly these three: input from /dev/null, both outputs in the log, and no descriptor
        // inherited from the client, which would otherwise stay open as long as the host lives.
        EXPECT_EQ(fds, std::vector<std::string>({"fd 0 /dev/null", "fd 1 " + folder + "/dos.log",
                                                 "fd 2 " + folder + "/dos.log"}));
        // atol gives 0 for an empty or missing number, which the next check turns into a failure.
        const long pid = std::atol(readFile(folder + "/dos.pid").c_str());
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(testsupport::processGoneWithin(static_cast<int>(pid), 10000));
        // Read only after the process has gone, when nothing more can be added to the log.
        EXPECT_EQ(readFile(folder + "/dos.log"), "probe started\n");
    }

    // The main model as model code hands it over.
    void* owner() { return static_cast<INTEG_topClass*>(&model_); }

    TempDir temp_;
    testsupport::TestSimula model_;

private:
    TestEnvironmentGuard env_;
};

}  // namespace

TEST_F(ClientDeploy, ACopyGoesIntoAFreshFolderOfTheTemporaryFolder)
{
    DeckFolder deck;
    EOpcuaClient client(owner());
    int rc = -1;
    const std::string out = stdoutOf([&] { rc = client.opcuaDeckDeploy(deck.path(), 1, "probe", 16750, 2); });
    EXPECT_EQ(rc, 0);
    const std::vector<std::string> made = entriesOf(temp_.path(), "opcua_");
    ASSERT_EQ(made.size(), 1u);
    const std::string folder = made[0];
    // temp_.file("opcua_") is the path up to the prefix, so this asks for exactly six more
    // characters in the folder's name.
    EXPECT_EQ(folder.size(), temp_.file("opcua_").size() + 6);
    EXPECT_EQ(out, running("probe", folder + "/dos_probe") + kOk);
    expectProbeRanIn(folder, folder + "/dos_probe");
    EXPECT_EQ(readFile(folder + "/sub/data.txt"), "deck data\n");
    char target[64] = {0};
    // readlink adds no terminator. The zeroed buffer and the size less one supply it. The 12 is
    // the length of "sub/data.txt": the link was copied as a link with its relative target, so it
    // points to the file inside the copy.
    EXPECT_EQ(::readlink((folder + "/link").c_str(), target, sizeof target - 1), 12);
    EXPECT_STREQ(target, "sub/data.txt");
    struct stat info;
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The copy is open to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The deck folder itself is untouched.
    EXPECT_FALSE(exists(deck.path() + "/probe.txt"));
}

// TEMP goes before TMP, and TMP before TMPDIR. The second case sets TEMP to an empty text, which
// is passed over as if it were unset, so TMP wins although TMPDIR is set too.
TEST_F(ClientDeploy, TheTemporaryFolderIsTheFirstOfItsSettings)
{
    TempDir first;
    TempDir second;
    struct Case {
        const char* temp;
        const char* tmp;
        const char* tmpdir;
        const TempDir* expected;
    };
    const Case cases[] = {
        {first.path().c_str(), second.path().c_str(), nullptr, &first},
        {"", second.path().c_str(), first.path().c_str(), &second},
        {nullptr, nullptr, second.path().c_str(), &second},
    };
    TestEnvironmentGuard env({"TEMP", "TMP", "TMPDIR"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected == &first ? "first" : "second");
        env.set("TEMP", c.temp);
        env.set("TMP", c.tmp);
        env.set("TMPDIR", c.tmpdir);
        DeckFolder deck;
        EOpcuaClient client(owner());
        // The second folder serves two cases, so the last one finds a copy already there.
        // Comparing with the count before, 1 to 2 there, keeps the cases independent.
        const std::size_t before = entriesOf(c.expected->path(), "opcua_").size();
        std::string out = stdoutOf([&] { EXPECT_EQ(client.opcuaDeckDeploy(deck.path(), 1, "probe", 16750, 2), 0); });
        const std::vector<std::string> made = entriesOf(c.expected->path(), "opcua_");
        ASSERT_EQ(made.size(), before + 1) << out;
        probeRecord(made.back());
    }
}

TEST_F(ClientDeploy, RefusalsAndFailuresAnswerTheirStatusAndMessage)
{
    DeckFolder deck;
    // The deck path with every '/' turned round and one '\' added at the end: /a/b becomes \a\b\.
    // The expected output has plain slashes and no doubled one, so both have to be normalised.
    const std::string backslashed = [&] {
        std::string text = deck.path();
        std::replace(text.begin(), text.end(), '/', '\\');
        return text + "\\";
    }();
    struct Case {
        const char* label;
        std::string folder;
        int copy;
        const char* platform;
        bool withModel;
        int status;
        std::string output;
    };
    // The output shows how far each call got. An empty folder prints nothing and a bad platform
    // gives no "Running" line, as it is refused before a path is built from it. A host that cannot
    // start is printed with its whole command line.
    const Case cases[] = {
        {"empty folder text", "", 1, "probe", true, static_cast<int>(ua::status::BadNotFound), ""},
        {"empty folder text, no copy", "", 0, "probe", true, static_cast<int>(ua::status::BadNotFound), ""},
        {"missing host", deck.path(), 0, "absent", true, 1,
         running("absent", deck.path() + "/dos_absent") + kMissing + kNok},
        {"no main model", deck.path(), 0, "probe", false, 1,
         running("probe", deck.path() + "/dos_probe") + kMissing + kNok},
        {"a platform going up", deck.path(), 1, "../x", true, 1, kMissing + kNok},
        {"a platform with '/'", deck.path(), 1, "sub/x", true, 1, kMissing + kNok},
        {"a platform with '\\'", deck.path(), 0, "sub\\x", true, 1, kMissing + kNok},
        {"a platform with '..'", deck.path(), 0, "x..y", true, 1, kMissing + kNok},
        {"a missing deck folder", deck.path() + "/none", 1, "probe", true, 1,
         "Error: cannot copy deck folder.\n" + kNok},
        {"a host that cannot start", backslashed, 0, "plain", true, 1,
         running("plain", deck.path() + "/dos_plain") + deck.path() + "/dos_plain -v 2 -p 16750\n" + kNok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without a main model the client is given null. The deployment then answers as if the
        // host were missing, although the file is there.
        EOpcuaClient client(c.withModel ? owner() : nullptr);
        int rc = -1;
        const std::string out = stdoutOf([&] { rc = client.opcuaDeckDeploy(c.folder, c.copy, c.platform, 16750, 2); });
        EXPECT_EQ(rc, c.status);
        EXPECT_EQ(out, c.output);
    }
    // Nothing was copied for a refused deployment, and no host ran.
    EXPECT_TRUE(entriesOf(temp_.path(), "opcua_").empty());
    // Checked after all cases, because they share one deck folder: a probe started by any of them
    // in that folder would have left its record.
    EXPECT_FALSE(exists(deck.path() + "/probe.txt"));
}

TEST_F(ClientDeploy, WithoutACopyTheHostRunsInTheDeckFolderWrittenWithBackslashes)
{
    DeckFolder deck;
    std::string text = deck.path();
    std::replace(text.begin(), text.end(), '/', '\\');
    EOpcuaClient client(owner());
    int rc = -1;
    const std::string out = stdoutOf([&] { rc = client.opcuaDeckDeploy(text, 0, "probe", 16750, 2); });
    EXPECT_EQ(rc, 0);
    // The path is reported with slashes although it was given with backslashes.
    EXPECT_EQ(out, running("probe", deck.path() + "/dos_probe") + kOk);
    expectProbeRanIn(deck.path(), deck.path() + "/dos_probe");
    // The temporary folder stays empty, so the run above used the deck folder itself.
    EXPECT_TRUE(entriesOf(temp_.path(), "opcua_").empty());
}

TEST_F(ClientDeploy, TwoDeploymentsWithinOneSecondGetTwoFolders)
{
    DeckFolder deck;
    EOpcuaClient client(owner());
    const auto start = std::chrono::steady_clock::now();
    stdoutOf([&] {
        EXPECT_EQ(client.opcuaDeckDeploy(deck.path(), 1, "probe", 16750, 2), 0);
        EXPECT_EQ(client.opcuaDeckDeploy(deck.path(), 1, "probe", 16750, 2), 0);
    });
    // The premise of the test. If the two calls took longer, different names could come from the
    // clock alone, so a slow run fails instead of passing without proof.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const std::vector<std::string> made = entriesOf(temp_.path(), "opcua_");
    ASSERT_EQ(made.size(), 2u);
    // Each folder has to hold a full record of its own, which shows that the second deployment did
    // not run in, or write over, the first.
    for (const std::string& folder : made) expectProbeRanIn(folder, folder + "/dos_probe");
}

// Uses the real host program, not the probe. It looks for its deck library in the working folder,
// and each case gives it a number or kind of file it has to refuse.
TEST_F(ClientDeploy, TheHostProgramRunsExactlyOneDeckLibrary)
{
    struct Case {
        const char* label;
        std::vector<std::string> libraries;  // files put beside the host
        std::string said;                    // the start of its log
    };
    const Case cases[] = {
        {"none", {}, "dos: no deck library (tesk_*.so) in the working folder\n"},
        {"two", {"tesk_a.so", "tesk_b.so"}, "dos: more than one deck library (tesk_*.so) in the working folder\n"},
        {"not a library", {"tesk_x.so"}, "dos: cannot load ./tesk_x.so: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir deck;
        writeFile(deck.file("dos_linux64_gcc"), readFile(DOS_HOST));
        ::chmod(deck.file("dos_linux64_gcc").c_str(), 0755);
        // Present in each case. It ends in .so but does not start with tesk_, so it must not be
        // counted: "none" still finds no library and "not a library" finds just one.
        writeFile(deck.file("libzelint_linux64_gcc.so"), "a runtime library is no deck library\n");
        for (const std::string& name : c.libraries) writeFile(deck.file(name), "no library\n");
        EOpcuaClient client(owner());
        // The deployment answers 0 although the host will give up: the status tells that it was
        // started, and what went wrong later is found only in its log.
        stdoutOf([&] { EXPECT_EQ(client.opcuaDeckDeploy(deck.path(), 0, "linux64_gcc", 16750, 0), 0); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The pid file may appear after the call has returned, so it is waited for before it is
        // read.
        while (!exists(deck.file("dos.pid")) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long pid = std::atol(readFile(deck.file("dos.pid")).c_str());
        ASSERT_GT(pid, 0);
        // The host has to end by itself, as nothing here sends it a signal. Waiting for that also
        // means the log is complete when it is read.
        EXPECT_TRUE(testsupport::processGoneWithin(static_cast<int>(pid), 10000));
        const std::string log = readFile(deck.file("dos.log"));
        // Only the start is compared, as the loader's own reason follows "cannot load ./tesk_x.so:
        // " and its wording depends on the system.
        EXPECT_EQ(log.substr(0, c.said.size()), c.said) << log;
    }
}
