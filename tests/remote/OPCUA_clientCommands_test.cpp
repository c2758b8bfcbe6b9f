// The remote deck commands against the node-opcua mirror of a deck's server: the method calls
// and command writes on the wire, the bus texts both ways, the state files, the wait and the
// INTEGCINT figure, and the refusals that send nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "OPCUA_clientSupport.h"
#include "remote/EOpcuaDeckBus.h"
#include "remote/INTEG_opcuaCommandTiming.h"
#include "test_support.h"

using namespace clienttest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Opens the save-in-progress flag to the tests, so that a second SAVESTATE during a running one
// can be played through without threads.
class ProbeWithState : public ClientProbe {
public:
    void setSaveStateBusy(bool busy) { saveStateBusy = busy; }
    bool saveStateIsBusy() const { return saveStateBusy; }
};

// Gives every test its own client and, through start(), its own mirror process to talk to.
// GoogleTest builds a new fixture object per test, so connections and pending counts do not carry
// over; the command timing does, being shared, and TearDown() puts it back.
class CommandsOnMirror : public ::testing::Test {
protected:
    // A skip in SetUp() keeps the test body from running, so without the peer these tests show as
    // skipped and not as failed.
    void SetUp() override
    {
        if (!uatest::peerAvailable()) GTEST_SKIP() << "node-opcua peer not installed (scripts/install-deps)";
    }
    // The timing is reached through a reference to shared state. Without this reset, a short wait
    // limit or the stepping clock set by one test would still hold in the next.
    void TearDown() override { opcuaCommandTiming() = opcuaCommandTimingDefaults(); }

    // Starts a mirror with the given switches and connects the fixture's client to it. Tests call
    // it first, since url is empty until then. It returns void because the ASSERT macros leave the
    // function with a plain return.
    void start(const std::vector<std::string>& args = {})
    {
        mirror = std::make_unique<Mirror>(args);
        ASSERT_TRUE(mirror->ready()) << mirror->output();
        url = mirror->url();
        // The second argument is the suppress switch: false lets the commands go out, while true
        // makes them return good without sending.
        ASSERT_EQ(client.opcuaConnect(url, false), kGood);
    }

    // The requests and the standard output of one operation.
    std::vector<std::string> sentDuring(const std::function<void()>& op, std::string* printed = nullptr)
    {
        std::vector<std::string> sent;
        // The request recording runs inside the output capture, so both results come from one
        // single run of op. Running op twice would send its requests twice.
        const std::string out = stdoutOf([&] { sent = mirror->textsDuring(op); });
        if (printed != nullptr) *printed = out;
        return sent;
    }

    // Builds the line the mirror records for a method call. inputJson must already carry its JSON
    // quotes: call("method_run", "\"RUN\"") gives CallRequest ns=2;s=server_methods
    // ns=5;s=method_run "RUN". The default indexes hold for a mirror with all its namespaces; the
    // fallback test passes others.
    std::string call(const std::string& method, const std::string& inputJson, const std::string& object = "ns=2;s=server_methods",
                     const std::string& methodNs = "ns=5")
    {
        return "CallRequest " + object + " " + methodNs + ";s=" + method + " " + inputJson;
    }

    ProbeWithState client;
    std::unique_ptr<Mirror> mirror;
    // Serves as the address and also as the id the commands look a connection up by. The match is
    // on the exact text, so url + "/" is unknown until a connection is made under that name.
    std::string url;
};

// 17 significant digits tell any two doubles apart, so a value that is off in its last bit shows
// up. Whole numbers come out short, 3.0 as "3", and an infinity as "inf". The longest result, with
// sign, point and exponent, fits well within 40 characters.
std::string real(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Ends each request with a line feed, so one comparison checks number, order and content of the
// requests, and a failure prints them all. An empty list gives the empty text.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A bus with one value of every kind, so that what a call changes shows.
void fill(EOpcuaDeckBus& bus)
{
    // These values are unlike any the replies bring, so a value that a call failed to replace can
    // be told from one it stored.
    bus.setValueR(1, -1.0);
    bus.setValueB(1, true);
    bus.setValueI(1, -1);
    bus.setValueS(1, "kept");
}

// Lists the values of a bus by kind, counting positions from 1, for example "R 3 5 B I -4 S". All
// four letters are written even when a kind is empty, and texts stand in brackets so that an empty
// one shows as [].
std::string valuesOf(EOpcuaDeckBus& bus)
{
    std::string text = "R";
    for (int i = 1; i <= bus.getSizeValuesR(); ++i) text += " " + real(bus.getValueR(i));
    text += " B";
    for (int i = 1; i <= bus.getSizeValuesB(); ++i) text += bus.getValueB(i) ? " 1" : " 0";
    text += " I";
    for (int i = 1; i <= bus.getSizeValuesI(); ++i) text += " " + std::to_string(bus.getValueI(i));
    text += " S";
    for (int i = 1; i <= bus.getSizeValuesS(); ++i) text += " [" + bus.getValueS(i) + "]";
    return text;
}

}  // namespace

// Runs each command once against the mirror and checks three things together: the status, the
// exact request and the exact trace.
TEST_F(CommandsOnMirror, EachCommandCallsItsMethodWithItsInputAndTraces)
{
    start();
    TempDir dir;
    // These 4 bytes account for the two RESTORESTATE sizes below: 24 with this file and 20 with
    // the missing one, whose text is sent as empty.
    writeFile(dir.file("state.rpt"), "x\ny\n");
    EOpcuaDeckBus bus;
    bus.addNameR("X");
    bus.addNameI("N");
    bus.setValueR(1, 2.5);
    bus.setValueI(1, 3);
    // The names go in as S, B, R, R while the expected request has R, R, B, S, so the order on the
    // wire must come from the kinds and not from the order of adding.
    EOpcuaDeckBus mixed;
    mixed.addNameS("LABEL");
    mixed.addNameB("FLAG");
    mixed.addNameR("A");
    mixed.addNameR("B");
    mixed.setValueS(1, "a b");
    mixed.setValueB(1, true);
    // Plain 17-digit output would give 0.10000000000000001; the expected request holds 0.1.
    mixed.setValueR(1, 0.1);
    mixed.setValueR(2, 1e-300);
    struct Case {
        const char* what;
        // The call is kept for later because it must run inside sentDuring(). The closures refer
        // to the local buses and folder, which therefore have to outlive the loop.
        std::function<int()> run;
        std::string sent;
        std::string trace;  // after the prefix
    };
    // Holds the url, so it can be built only after start() has set it.
    const std::string prefix = "Calling command (" + url + ", ";
    // The order matters for the bus mixed: GETBUS stores the mirror's reply into it, so it has to
    // come after the SETBUS that expects 0.1 and 1e-300.
    const std::vector<Case> cases = {
        {"RUN", [&] { return client.opcuaDeckDoRUN(url); }, call("method_run", "\"RUN\""), "RUN): OK\n"},
        {"RESET", [&] { return client.opcuaDeckDoRESET(url); }, call("method_reset", "\"RESET\""), "RESET): OK\n"},
        {"INTEGCINT", [&] { return client.opcuaDeckDoINTEGCINT(url); }, call("method_integ_cint", "\"INTEG_CINT\""),
         "INTEGCINT): OK (INTEG_CINT output.INTEG_CINT).\n"},
        {"RESTORESTATE of a file sends the whole text",
         [&] { return client.opcuaDeckDoRESTORESTATE(url, dir.file("state.rpt")); },
         call("method_restore_state", "\"x\\ny\\n\""), "RESTORESTATE): OK (scalar size: 24).\n"},
        {"RESTORESTATE of a missing file sends the empty text",
         [&] { return client.opcuaDeckDoRESTORESTATE(url, dir.file("missing.rpt")); },
         call("method_restore_state", "\"\""), "RESTORESTATE): OK (scalar size: 20).\n"},
        {"SETBUS", [&] { return client.opcuaDeckSetBusValues(url, &bus); },
         call("method_setbus", "\"R;X;2.5*I;N;3\""), "SETBUS): OK\n"},
        {"SETBUS in kind order, reals with 17 digits cleaned",
         [&] { return client.opcuaDeckSetBusValues(url, &mixed); },
         call("method_setbus", "\"R;A;0.1*R;B;1e-300*B;FLAG;1*S;LABEL;a b\""), "SETBUS): OK\n"},
        {"GETBUS", [&] { return client.opcuaDeckGetBusValues(url, &mixed); },
         call("method_getbus", "\"R;A*R;B*B;FLAG*S;LABEL\""), "GETBUS): OK\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int rc = -1;
        std::string printed;
        const std::vector<std::string> sent = sentDuring([&] { rc = c.run(); }, &printed);
        EXPECT_EQ(rc, kGood);
        // The single line feed at the end means exactly one request: a repeated or additional one
        // makes the texts differ.
        EXPECT_EQ(joined(sent), c.sent + "\n");
        EXPECT_EQ(printed, prefix + c.trace);
    }
}

TEST_F(CommandsOnMirror, SaveStateWritesTheAnswerAsOneTextOrInPieces)
{
    start();
    TempDir dir;
    const std::string prefix = "Calling command (" + url + ", SAVESTATE): ";
    // The old text is longer than the 14 bytes of the new state, so writing over it without
    // cutting the file would leave a visible tail.
    writeFile(dir.file("one.rpt"), "an older state that is replaced");
    std::string printed = stdoutOf([&] { EXPECT_EQ(client.opcuaDeckDoSAVESTATE(url, dir.file("one.rpt")), kGood); });
    EXPECT_EQ(printed, prefix + "OK (scalar size: 14).\n");
    EXPECT_EQ(readFile(dir.file("one.rpt")), "line 1\nline 2\n");

    // Switches the mirror's answer to an array of texts. It is done outside sentDuring(), so this
    // write is not among the requests compared below.
    ASSERT_EQ(client.opcuaDeckSetValueI(url, "SAVESTATE_FORM", 1), kGood);
    std::vector<std::string> sent = sentDuring(
        [&] { EXPECT_EQ(client.opcuaDeckDoSAVESTATE(url, dir.file("pieces.rpt")), kGood); }, &printed);
    EXPECT_EQ(joined(sent), call("method_save_state", "\"SAVESTATE\"") + "\n");
    EXPECT_EQ(printed, prefix + "OK (array size: 3).\n");
    // The three pieces of 50000 characters must follow one another in order with nothing between
    // them, 150000 bytes in all.
    EXPECT_EQ(readFile(dir.file("pieces.rpt")), std::string(50000, 'a') + std::string(50000, 'b') + std::string(50000, 'c'));
    // The flag has to be down again after a finished save, or the next SAVESTATE would be refused
    // as already running.
    EXPECT_FALSE(client.saveStateIsBusy());

    // One already running: refused, nothing sent, and the running one keeps its flag.
    client.setSaveStateBusy(true);
    sent = sentDuring([&] { EXPECT_EQ(client.opcuaDeckDoSAVESTATE(url, dir.file("busy.rpt")), kBadNotFound); }, &printed);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(printed, "");
    // If the refused call lowered the flag on its way out, a further call could start while the
    // first was still saving.
    EXPECT_TRUE(client.saveStateIsBusy());
    struct stat info;
    // stat() fails on a path that does not exist, so a result other than 0 shows that the refused
    // save did not even create an empty file.
    EXPECT_NE(::stat(dir.file("busy.rpt").c_str(), &info), 0);
}

// Plants a reply in the mirror, fetches it with GETBUS and compares the whole bus. The request
// depends on the names alone, so it is the same for every reply.
TEST_F(CommandsOnMirror, GetBusStoresTheReplyByPositionWithinEachKind)
{
    start();
    EOpcuaDeckBus bus;
    bus.addNameR("A");
    bus.addNameR("B");
    bus.addNameI("N");
    const std::string separator =
        "ERROR:You must change in your Operating System to use '.' as decimal separator (instead of ',').\n"
        "Use Regional Configuration settings in your Control Panel.\n";
    struct Case {
        const char* reply;
        std::string values;
        std::string printed;  // while the reply is stored, before the trace ends
    };
    // In "R;A;*R;B;3" the empty last piece is dropped, which leaves two fields where three are
    // needed. That item is skipped and the 3 becomes the first real. In the reply starting with X,
    // just R;B;4 has a valid kind and exactly three fields. Flag 5 is stored as true, and numbers
    // out of range become inf or 2147483647.
    const Case cases[] = {
        {"R;A;1.5*R;B;2*I;N;7", "R 1.5 2 B I 7 S", ""},
        // Values go by position: the names in the reply are not looked at.
        {"R;Z;3*I;Q;-4*R;Y;5", "R 3 5 B I -4 S", ""},
        {"R;A;*R;B;3", "R 3 B I S", ""},
        {"X;A;1*R;B;4*R;A*R;A;1;2*;;*", "R 4 B I S", ""},
        {"", "R B I S", ""},
        {"S;L;a b*B;F;5*B;G;0*S;M; ", "R B 1 0 I S [a b] []", ""},
        {" R ; A ; 2 ** R;B;x * I;N;12abc", "R 2 0 B I 12 S", ""},
        {"R;A;1.5.2", "R 1.5 B I S", separator},
        {"I;N;99999999999*R;A;1e999", "R inf B I 2147483647 S", ""},
    };
    const std::string prefix = "Calling command (" + url + ", GETBUS): ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Set before the recording begins, so that the GETBUS call is the one request seen.
        ASSERT_EQ(client.opcuaDeckSetValueS(url, "GETBUS_REPLY", c.reply), kGood);
        // Old values in all four kinds show that a reply replaces everything: after the empty
        // reply no value may be left, not even in B and S, for which this bus has no names.
        fill(bus);
        std::string printed;
        const std::vector<std::string> sent = sentDuring([&] { EXPECT_EQ(client.opcuaDeckGetBusValues(url, &bus), kGood); }, &printed);
        EXPECT_EQ(joined(sent), call("method_getbus", "\"R;A*R;B*I;N\"") + "\n");
        EXPECT_EQ(valuesOf(bus), c.values);
        // The trace is written in two parts, the prefix before the call and OK after it, so the
        // separator message lands between them on the same line.
        EXPECT_EQ(printed, prefix + c.printed + "OK\n");
    }
}

// Covers refusals made before sending and failures that come up after the answer. All cases share
// one client, so a state left behind by one would disturb those after it.
TEST_F(CommandsOnMirror, BadInputIsRefusedAndNothingIsLost)
{
    start();
    TempDir dir;
    const std::string prefix = "Calling command (" + url + ", ";
    struct Case {
        const char* what;
        std::function<int(EOpcuaDeckBus&)> run;
        int status;
        bool sends;          // the request still goes out (the refusal comes after the answer)
        std::string printed;
    };
    // Makes a bus whose names and values match in number, so that a refusal can come just from the
    // text under test and not from a count that differs.
    const auto named = [](EOpcuaDeckBus& b, const std::string& name, const std::string& text) {
        b.addNameR("A");
        b.setValueR(1, 1.0);
        b.addNameS(name);
        b.setValueS(1, text);
    };
    const std::vector<Case> cases = {
        {"unknown id", [&](EOpcuaDeckBus& b) { return client.opcuaDeckSetBusValues("opc.tcp://127.0.0.1:1", &b); },
         kBadNotFound, false, ""},
        {"unknown id, RUN", [&](EOpcuaDeckBus&) { return client.opcuaDeckDoRUN(url + "/"); }, kBadNotFound, false, ""},
        {"unknown id, async", [&](EOpcuaDeckBus&) { return client.opcuaDeckDoRUN_async("x"); }, kBadNotFound, false, ""},
        {"null bus, GETBUS", [&](EOpcuaDeckBus&) { return client.opcuaDeckGetBusValues(url, nullptr); }, kBadNotFound, false, ""},
        {"null bus, SETBUS", [&](EOpcuaDeckBus&) { return client.opcuaDeckSetBusValues(url, nullptr); }, kBadNotFound, false, ""},
        {"two R names and one R value",
         [&](EOpcuaDeckBus& b) {
             // Two names against one value: the request would have no value for B. This refusal
             // prints nothing, unlike those for a ';' or '*'.
             b.addNameR("A");
             b.addNameR("B");
             b.setValueR(1, 1.0);
             return client.opcuaDeckSetBusValues(url, &b);
         },
         kBadNotFound, false, ""},
        {"';' in a text value would set TIME",
         [&](EOpcuaDeckBus& b) {
             // Sent as it stands, this would read S;LABEL;x*R;TIME;5 and split into two items, the
             // second one setting TIME to 5.
             named(b, "LABEL", "x*R;TIME;5");
             return client.opcuaDeckSetBusValues(url, &b);
         },
         kBadNotFound, false, prefix + "SETBUS): NOK (bus item S 1 \"LABEL\" holds ';' or '*').\n"},
        {"';' in a name, SETBUS",
         [&](EOpcuaDeckBus& b) {
             named(b, "L;X", "x");
             return client.opcuaDeckSetBusValues(url, &b);
         },
         kBadNotFound, false, prefix + "SETBUS): NOK (bus item S 1 \"L;X\" holds ';' or '*').\n"},
        {"'*' in a name, GETBUS",
         [&](EOpcuaDeckBus& b) {
             b.addNameI("N");
             // The message counts within the kind and from 1, so this second integer name is
             // reported as I 2.
             b.addNameI("M*R;TIME");
             return client.opcuaDeckGetBusValues(url, &b);
         },
         kBadNotFound, false, prefix + "GETBUS): NOK (bus item I 2 \"M*R;TIME\" holds ';' or '*').\n"},
        {"a text value is no part of a GETBUS request",
         [&](EOpcuaDeckBus& b) {
             // GETBUS sends names without values, here R;A*S;LABEL, so a ';' in a value cannot
             // break the request and must not stop it.
             named(b, "LABEL", "x;y");
             return client.opcuaDeckGetBusValues(url, &b);
         },
         kGood, true, prefix + "GETBUS): OK\n"},
        {"a request above the bus text cap",
         [&](EOpcuaDeckBus& b) {
             // The guard is a local of this closure and lives until the call below has returned,
             // so the limit is in force while the request is built.
             TestEnvironmentGuard env({"ZELINT_OPCUA_BUS_MAX"});
             env.set("ZELINT_OPCUA_BUS_MAX", "12");
             // The request is R;WFCMD*R;ALT: 7 bytes, 1 for the '*' and 5 more make 13, one above
             // the limit of 12.
             b.addNameR("WFCMD");
             b.addNameR("ALT");
             return client.opcuaDeckGetBusValues(url, &b);
         },
         kBadNotFound, false, prefix + "GETBUS): NOK (bus text of 13 bytes above ZELINT_OPCUA_BUS_MAX 12).\n"},
        {"a request at the cap goes out",
         [&](EOpcuaDeckBus& b) {
             TestEnvironmentGuard env({"ZELINT_OPCUA_BUS_MAX"});
             // The same 13 bytes against a limit of 13: the limit itself is still allowed.
             env.set("ZELINT_OPCUA_BUS_MAX", "13");
             b.addNameR("WFCMD");
             b.addNameR("ALT");
             return client.opcuaDeckGetBusValues(url, &b);
         },
         kGood, true, prefix + "GETBUS): OK\n"},
        {"SAVESTATE into a folder name",
         [&](EOpcuaDeckBus&) { return client.opcuaDeckDoSAVESTATE(url, dir.path()); }, kBadNotFound, true,
         prefix + "SAVESTATE): NOK (803e0000).\n"},
        {"SAVESTATE under a missing folder",
         [&](EOpcuaDeckBus&) { return client.opcuaDeckDoSAVESTATE(url, dir.file("none/state.rpt")); }, kBadNotFound, true,
         prefix + "SAVESTATE): NOK (803e0000).\n"},
    };
    // Every case gets an empty bus of its own and fills it in its closure, so names do not pile up
    // from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EOpcuaDeckBus bus;
        int rc = -1;
        std::string printed;
        const std::vector<std::string> sent = sentDuring([&] { rc = c.run(bus); }, &printed);
        EXPECT_EQ(rc, c.status);
        // The number of requests tells a refusal made up front (none) from a failure after the
        // answer (one), as when SAVESTATE has its text but cannot write the file.
        EXPECT_EQ(sent.size(), c.sends ? 1u : 0u) << joined(sent);
        EXPECT_EQ(printed, c.printed);
        // Matters most for the two failed saves: a flag left up after the error would block later
        // saves on this client.
        EXPECT_FALSE(client.saveStateIsBusy());
    }
}

// A suppressed connection must look like success to its caller, yet leave the server, the bus, the
// pending count, the overhead figure and the disk as they were.
TEST_F(CommandsOnMirror, SuppressedCommandsSendNothingAndChangeNothing)
{
    start();
    TempDir dir;
    ProbeWithState quiet;
    ASSERT_EQ(quiet.opcuaConnect(url, true), kGood);
    // With CINT at 0.1 an INTEGCINT that really ran would leave a figure above 0, so the 0.0
    // checked at the end means something.
    ASSERT_EQ(quiet.opcuaDeckSetValue(url, "CINT", 0.1), kGood);
    EOpcuaDeckBus bus;
    bus.addNameR("A");
    // GETBUS and SETBUS refuse this name on a connection that is not suppressed. Getting kGood
    // here shows that suppression is decided before the names are looked at.
    bus.addNameS("L;X");
    fill(bus);
    const std::string before = valuesOf(bus);
    // The parallel INTEGCINT must stay at index 3, since the check of the printed text below picks
    // it out by that number.
    const std::vector<std::function<int()>> commands = {
        [&] { return quiet.opcuaDeckDoRUN(url); },
        [&] { return quiet.opcuaDeckDoRESET(url); },
        [&] { return quiet.opcuaDeckDoINTEGCINT(url); },
        [&] { return quiet.opcuaDeckDoINTEGCINT_parallel(); },
        [&] { return quiet.opcuaDeckDoSAVESTATE(url, dir.file("s.rpt")); },
        [&] { return quiet.opcuaDeckDoRESTORESTATE(url, dir.file("s.rpt")); },
        [&] { return quiet.opcuaDeckGetBusValues(url, &bus); },
        [&] { return quiet.opcuaDeckSetBusValues(url, &bus); },
        [&] { return quiet.opcuaDeckDoRUN_async(url); },
        [&] { return quiet.opcuaDeckDoINTEGCINT_async(url); },
        [&] { return quiet.opcuaDeckDoRESET_async(url); },
    };
    for (std::size_t k = 0; k < commands.size(); ++k) {
        SCOPED_TRACE(k);
        int rc = -1;
        std::string printed;
        const std::vector<std::string> sent = sentDuring([&] { rc = commands[k](); }, &printed);
        EXPECT_EQ(rc, kGood);
        EXPECT_TRUE(sent.empty()) << joined(sent);
        // The parallel loop writes its own two texts; the commands write nothing.
        EXPECT_EQ(printed, k == 3 ? "Calling command (INTEGCINT in parallel): OK.\n" : "");
    }
    EXPECT_EQ(valuesOf(bus), before);
    // The asynchronous commands must not count writes they did not send, or a later wait would
    // look for answers that cannot come.
    EXPECT_EQ(quiet.slot(0)->pendingAsyncCalls, 0);
    EXPECT_EQ(quiet.opcuaDeckGetOverheadINTEGCINT(url), 0.0);
    struct stat info;
    EXPECT_NE(::stat(dir.file("s.rpt").c_str(), &info), 0);
}

// Node ids are built from the namespace indexes found on the server. Taking one namespace away
// shows the index used in its place and that the others are still found at their new positions.
TEST_F(CommandsOnMirror, NamespacesTheServerLacksFallBack)
{
    struct Case {
        const char* without;
        std::string run;    // the Call of RUN
        std::string async;  // the Write of the asynchronous RUN
    };
    // Without namespace_object the object falls back to ns=0;i=85, the standard Objects folder,
    // and the later namespaces move down by one: methods from 5 to 4, commands from 6 to 5. A
    // missing method or command namespace falls back to index 1, while the object, standing before
    // them at 2, keeps its place.
    const Case cases[] = {
        {"namespace_object", call("method_run", "\"RUN\"", "ns=0;i=85", "ns=4"), "WriteRequest ns=5;s=command_run Int32 1"},
        {"namespace_method", call("method_run", "\"RUN\"", "ns=2;s=server_methods", "ns=1"),
         "WriteRequest ns=5;s=command_run Int32 1"},
        {"namespace_command", call("method_run", "\"RUN\""), "WriteRequest ns=1;s=command_run Int32 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.without);
        // A new client per mirror, so that nothing learned from the previous server's namespaces
        // can be reused. start() is not used here because it connects the fixture's shared client.
        ProbeWithState fresh;
        mirror = std::make_unique<Mirror>(std::vector<std::string>{std::string("--without=") + c.without});
        ASSERT_TRUE(mirror->ready()) << mirror->output();
        url = mirror->url();
        ASSERT_EQ(fresh.opcuaConnect(url, false), kGood);
        const std::vector<std::string> sent = sentDuring([&] {
            fresh.opcuaDeckDoRUN(url);
            fresh.opcuaDeckDoRUN_async(url);
            // The wait belongs inside the recording: the asynchronous write is then answered
            // before the list of requests is taken.
            EXPECT_EQ(fresh.opcuaDeckWait(), kGood);
        });
        EXPECT_EQ(joined(sent), c.run + "\n" + c.async + "\n");
    }
}

// Follows the pending count through plain waits, a second connection and a reconnect. The count
// must go up once for each write and down once when it completes, or a wait ends too early or runs
// to its limit.
TEST_F(CommandsOnMirror, AsynchronousWritesAndTheWait)
{
    start();
    // A second name of the same server: the connect looks only at the connections of its own
    // name, so the earlier write is still in flight when the connection is made.
    const std::string url2 = url + "/";
    std::string printed;
    std::vector<std::string> sent = sentDuring(
        [&] {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(client.opcuaDeckDoRUN_async(url), kGood);
            // The three answers are not taken in before the wait, so the count still stands at 3
            // here.
            EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 3);
            EXPECT_EQ(client.opcuaDeckWait(), kGood);
        },
        &printed);
    const std::string write = "WriteRequest ns=6;s=command_run Int32 1\n";
    EXPECT_EQ(joined(sent), write + write + write);
    const std::string async = "Calling command asynchronously (" + url + ", command_run): ";
    // The asynchronous trace has no OK and no line end, because the outcome is not known yet. The
    // three run together on one line, and the wait opens with a line feed of its own.
    EXPECT_EQ(printed, async + async + async + "\nWaiting pending asynchronous tasks...OK.\n");
    EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 0);

    sent = sentDuring([&] {
        EXPECT_EQ(client.opcuaDeckDoINTEGCINT_async(url), kGood);
        EXPECT_EQ(client.opcuaDeckDoRESET_async(url), kGood);
        EXPECT_EQ(client.opcuaDeckWait(), kGood);
    });
    EXPECT_EQ(joined(sent), "WriteRequest ns=6;s=command_integ_cint Int32 1\nWriteRequest ns=6;s=command_reset Int32 1\n");

    // A connection made while a write is pending counts only its own writes: the wait still
    // sees the earlier write complete, and later waits are not thrown off by it.
    EXPECT_EQ(client.opcuaDeckDoRUN_async(url), kGood);
    // The second name gets slot 1, while the pending write stays with slot 0.
    ASSERT_EQ(client.opcuaConnect(url2, false), kGood);
    EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 1);
    EXPECT_EQ(client.opcuaDeckWait(), kGood);
    EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 0);
    EXPECT_EQ(client.opcuaDeckDoRUN_async(url), kGood);
    // From here to the end of the test this name hides the fixture's start().
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.opcuaDeckWait(), kGood);
    // A count that had slipped by one would not reach 0 when the answer arrives, and the wait
    // would go on. The bound of 5 seconds is generous for a local server that answers at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 0);
    EXPECT_EQ(client.slot(1)->pendingAsyncCalls, 0);

    // A connection under the same name first takes in what has arrived on the earlier one (to see
    // whether it closed): the pending write may complete then, and it is counted once either way.
    EXPECT_EQ(client.opcuaDeckDoRUN_async(url), kGood);
    ASSERT_EQ(client.opcuaConnect(url, false), kGood);
    // Both 0 and 1 are correct, depending on whether the answer had arrived by the time of the
    // reconnect. A negative count would mean the same write was taken off twice.
    EXPECT_LE(client.slot(0)->pendingAsyncCalls, 1);
    EXPECT_GE(client.slot(0)->pendingAsyncCalls, 0);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(client.opcuaDeckWait(), kGood);
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(5));
    EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 0);

    // A write that cannot be sent completes at once: a closed connection waits for nothing.
    client.opcuaDisconnect(url);
    // A client without connections has nothing to wait for and reports success.
    ClientProbe idle;
    EXPECT_EQ(idle.opcuaDeckWait(), kGood);
}

// The mirror takes the writes but leaves them unanswered, so what ends the wait is either its own
// limit or the time-out of the requests.
TEST_F(CommandsOnMirror, TheWaitOnADeckThatNeverAnswers)
{
    start({"--stall-commands"});
    for (int k = 0; k < 2; ++k) ASSERT_EQ(client.opcuaDeckDoRUN_async(url), kGood);
    ASSERT_EQ(client.slot(0)->pendingAsyncCalls, 2);
    // A limit shorter than the request time-out gives up with the writes still counted.
    opcuaCommandTiming().waitLimitSeconds = 0.3;
    std::string printed = stdoutOf([&] { EXPECT_EQ(client.opcuaDeckWait(), kBadNotFound); });
    EXPECT_EQ(printed, "\nWaiting pending asynchronous tasks...ERROR.\n");
    // Giving up must not clear the count: the writes are still open, and the second wait below
    // needs them counted to see them complete.
    EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 2);
    // The shipped limit outlasts the 3000 ms time-out, which completes both writes.
    opcuaCommandTiming() = opcuaCommandTimingDefaults();
    const auto start = std::chrono::steady_clock::now();
    // A write that timed out counts as completed, so the wait returns kGood and prints OK. That
    // result says nothing is pending any more, not that the deck carried out the commands.
    printed = stdoutOf([&] { EXPECT_EQ(client.opcuaDeckWait(), kGood); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(printed, "\nWaiting pending asynchronous tasks...OK.\n");
    EXPECT_EQ(client.slot(0)->pendingAsyncCalls, 0);
}

namespace {

// The reading the clock will give next. It is not reset between cases, which does no harm because
// the differences between readings are what count.
std::int64_t s_clock = 0;
std::int64_t s_step = 0;
// Stands in for the real clock. Each reading is s_step after the one before, so a call that reads
// it at its start and end measures exactly s_step milliseconds however long it really took: with
// 50 the readings are 0, 50, 100 and so on.
std::int64_t steppingClock()
{
    const std::int64_t now = s_clock;
    s_clock += s_step;
    return now;
}

}  // namespace

TEST_F(CommandsOnMirror, TheIntegCintFigureRelatesCintToTheCallsTime)
{
    start();
    ASSERT_EQ(client.opcuaDeckSetValue(url, "CINT", 0.1), kGood);
    opcuaCommandTiming().nowMs = steppingClock;
    struct Case {
        std::int64_t ms;
        double figure;
    };
    // The figure is CINT in milliseconds over the measured time: 100 / 50 = 2 and 100 / 400 =
    // 0.25. A time of 0 gives 100, the same as 1 ms would, so there is no division by zero.
    for (const Case& c : {Case{50, 2.0}, Case{0, 100.0}, Case{400, 0.25}}) {
        SCOPED_TRACE(c.ms);
        s_step = c.ms;
        EXPECT_EQ(client.opcuaDeckDoINTEGCINT(url), kGood);
        EXPECT_DOUBLE_EQ(client.opcuaDeckGetOverheadINTEGCINT(url), c.figure);
    }
    // Every connection in turn, without their own traces; the figure also after a failed call.
    ASSERT_EQ(client.opcuaConnect(url, false), kGood);
    s_step = 50;
    std::vector<std::string> sent;
    const std::string printed = stdoutOf([&] {
        sent = mirror->textsDuring([&] { EXPECT_EQ(client.opcuaDeckDoINTEGCINT_parallel(), kGood); });
    });
    EXPECT_EQ(printed, "Calling command (INTEGCINT in parallel): OK.\n");
    // One request for each of the two connections, although both lead to the same mirror.
    EXPECT_EQ(sent.size(), 2u);
    // Both figures at 2.0 show that each call is timed by two readings in a row. If both calls
    // read their start first and their end afterwards, 100 ms would lie between a start and its
    // end, and the figure would be 1.0.
    EXPECT_DOUBLE_EQ(client.slot(0)->overheadINTEGCINT, 2.0);
    EXPECT_DOUBLE_EQ(client.slot(1)->overheadINTEGCINT, 2.0);
    // An unknown id gives 0.0, the same value as a connection that has no figure yet.
    EXPECT_EQ(client.opcuaDeckGetOverheadINTEGCINT("none"), 0.0);
    // With no connections the loop has nothing to do, but it still prints its two texts and
    // succeeds.
    ClientProbe empty;
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(empty.opcuaDeckDoINTEGCINT_parallel(), kGood); }),
              "Calling command (INTEGCINT in parallel): OK.\n");
}
