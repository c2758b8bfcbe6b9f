// The deck client end to end on loopback: the TJ1 server deck deployed with the host program,
// driven value by value, stopped by its pid.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "OPCUA_clientSupport.h"
#include "OPCUA_deckHosts.h"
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
    clienttest::makeDeckFolder(deck);
    if (HasFatalFailure()) return;

    testsupport::TestSimula model;
    ClientProbe client(static_cast<INTEG_topClass*>(&model));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    std::vector<std::string> made;
    clienttest::DeckHost host;
    clienttest::deployDeckHost(client, deck.path(), temp.path(), made, host);
    if (HasFatalFailure()) return;
    const std::string& folder = host.folder;
    const int port = host.port;
    const int pid = host.pid;
    EXPECT_TRUE(clienttest::pathExists(folder + "/deck.dat"));

    const std::string& url = host.url;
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
    const std::string log = readFile(folder + "/dos.log");
    EXPECT_NE(log.find("received SIGTERM"), std::string::npos) << log;
    // In a sanitizer build the host is checked as the tests are.
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(log.find(report), std::string::npos) << log;
    for (const std::string& text : {out, err, log}) EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

#endif
