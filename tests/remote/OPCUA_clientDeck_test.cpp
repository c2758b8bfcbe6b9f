// The deck client end to end on loopback: the TJ1 server deck deployed with the host program,
// driven value by value, stopped by its pid.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "OPCUA_clientSupport.h"
#include "remote/ua/statusCodes.h"
#include "simula_fixture.h"
#include "test_support.h"

#ifdef TESK_TJ1_OPCUA_LIBRARY

using clienttest::ClientProbe;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const char* const kPassword = "Pw-deck-5c1f";

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The folder a deployment made under `temp` after the ones already `known`.
std::string newFolder(const std::string& temp, std::vector<std::string>& known)
{
    std::string made;
    if (DIR* dir = ::opendir(temp.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string path = temp + "/" + entry->d_name;
            if (std::string(entry->d_name).compare(0, 6, "opcua_") == 0 &&
                std::find(known.begin(), known.end(), path) == known.end())
                made = path;
        }
        ::closedir(dir);
    }
    if (!made.empty()) known.push_back(made);
    return made;
}

// The folder as a deck is shipped: the deck library and its cardpack, the host program, and the
// runtime library (a link to the built one).
void makeDeckFolder(const TempDir& deck)
{
    writeFile(deck.file("tesk_tj1_opcua.so"), readFile(TESK_TJ1_OPCUA_LIBRARY));
    writeFile(deck.file("dos_linux64_gcc"), readFile(DOS_HOST));
    ::chmod(deck.file("dos_linux64_gcc").c_str(), 0755);
    ::symlink(ZELINT_RUNTIME_LIBRARY, deck.file("libzelint_linux64_gcc.so").c_str());
    const testsupport::CommandResult packed = testsupport::runCommand(
        std::string(TESK_GEN) + " --pack-only --out " + testsupport::shellQuote(deck.path()) + " --title " +
        testsupport::shellQuote("TJ1 sample deck cardpack 1.0.0") + " tmp_deck_configuration=" +
        testsupport::shellQuote(TESK_TJ1_OPCUA_GENERATED "/tesk_tj1_opcua_supplier_config.xml") +
        " tmp_deck_input_supplier=" + testsupport::shellQuote(DECKS_SOURCE_DIR "/tj1/supplier_input.xml") + " 2>&1");
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    ASSERT_TRUE(exists(deck.file("deck.dat")));
}

}  // namespace

TEST(ClientDeck, ADeployedDeckIsDrivenValueByValueAndEndsWithoutATrace)
{
    TestEnvironmentGuard env({"TEMP", "TMP", "TMPDIR", "ZELINT_OPCUA_LOGIN", "ZELINT_OPCUA_LOGINS"});
    TempDir temp;
    env.set("TEMP", nullptr);
    env.set("TMP", temp.path().c_str());
    env.set("TMPDIR", nullptr);
    // The host takes the server's logins from the environment it inherits.
    const std::string login = std::string("user1:") + kPassword;
    env.set("ZELINT_OPCUA_LOGIN", login.c_str());
    env.set("ZELINT_OPCUA_LOGINS", login.c_str());
    TempDir deck;
    makeDeckFolder(deck);
    if (HasFatalFailure()) return;

    testsupport::TestSimula model;
    ClientProbe client(static_cast<INTEG_topClass*>(&model));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    // A port found free may be taken before the server listens: another one is tried then.
    std::vector<std::string> made;
    std::string folder;
    std::string log;
    int pid = 0;
    int port = 0;
    for (int attempt = 0; attempt < 10 && folder.empty(); ++attempt) {
        port = uatest::freeServerPort();
        ASSERT_NE(port, 0);
        ASSERT_EQ(client.opcuaDeckDeploy(deck.path(), 1, "linux64_gcc", port, 1), 0);
        const std::string candidate = newFolder(temp.path(), made);
        ASSERT_FALSE(candidate.empty());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (pid == 0 && exists(candidate + "/dos.pid")) pid = std::atoi(readFile(candidate + "/dos.pid").c_str());
            log = exists(candidate + "/dos.log") ? readFile(candidate + "/dos.log") : "";
            if (log.find("listening on opc.tcp://") != std::string::npos) {
                folder = candidate;
                break;
            }
            if ((pid > 0 && testsupport::processGoneWithin(pid, 0)) || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (folder.empty()) {
            ASSERT_NE(log.find("Cannot listen"), std::string::npos) << log;
            if (pid > 0) ::kill(pid, SIGKILL);
            pid = 0;
        }
    }
    ASSERT_FALSE(folder.empty());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(exists(folder + "/deck.dat"));

    const std::string url = "opc.tcp://127.0.0.1:" + std::to_string(port);
    const bool suppress = false;
    ASSERT_EQ(client.opcuaConnect(url, suppress), 0);
    const t_opcuaClient* slot = client.slot(0);
    EXPECT_EQ(std::vector<int>({slot->nsObject, slot->nsInformation, slot->nsVariable, slot->nsMethod,
                                slot->nsCommand, slot->nsParameter, slot->nsDiagnosis}),
              std::vector<int>({2, 3, 4, 5, 6, 7, 8}));

    EXPECT_EQ(client.opcuaDeckSetValue(url, "WFCMD", 0.45), 0);
    EXPECT_EQ(client.opcuaDeckSetValue(url, "TSTOP", 10.0), 0);
    EXPECT_EQ(client.opcuaDeckSetValue(url, "CINT", 0.1), 0);
    EXPECT_EQ(client.cint(), 0.1);
    EXPECT_EQ(client.opcuaDeckGetValue(url, "WFCMD"), 0.45);
    EXPECT_EQ(client.opcuaDeckGetValue(url, "CINT"), 0.1);
    // A write the deck refuses answers its status: T4 is no deck input.
    EXPECT_EQ(client.opcuaDeckSetValue(url, "T4", 1.0), static_cast<int>(ua::status::BadNotWritable));
    EXPECT_EQ(client.opcuaDeckSetValueS(url, "LABEL", "driven"), 0);
    std::string label;
    EXPECT_EQ(client.opcuaDeckGetValueS(url, "LABEL", &label), 0);
    EXPECT_EQ(label, "driven");

    const double before = client.opcuaDeckGetValue(url, "TIME");
    EXPECT_EQ(client.opcuaDeckSetCmd(url, "command_integ_cint", 1), 0);
    EXPECT_NEAR(client.opcuaDeckGetValue(url, "TIME"), before + 0.1, 1e-12);
    EXPECT_GT(client.opcuaDeckGetStatus(url, "diagnosis_cint_rt_factor"), 0.0);
    EXPECT_EQ(client.opcuaDeckGetStatusI(url, "diagnosis_cint_error_code"), 0);

    EXPECT_EQ(client.opcuaDisconnectAll(), 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // The host takes a second or more to end; then it is reaped, so nothing of it is left.
    const bool gone = testsupport::processGoneWithin(pid, 30000);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(gone) << "the host is still there (running or a zombie)";
    EXPECT_NE(out.find("Running system binary (platform: linux64_gcc, port: " + std::to_string(port) +
                       ", verbosity: 1, filepath: " + folder + "/dos_linux64_gcc)\n"),
              std::string::npos)
        << out;
    log = readFile(folder + "/dos.log");
    EXPECT_NE(log.find("received ctrl-c"), std::string::npos) << log;
    // In a sanitizer build the host is checked as the tests are.
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(log.find(report), std::string::npos) << log;
    for (const std::string& text : {out, err, log}) EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

#endif
