// The TJ1 server deck run as a remote deck runs: the launcher (or a host reporting the server
// mode's result) as a child on 127.0.0.1, driven by node-opcua, an OPC UA client that shares no
// code with the server.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TESK_serverProcess.h"
#include "peer_process.h"

using nlohmann::json;

namespace {

// The host prints its result as a signed number, so a status code with the top bit set arrives
// negative: 0x80010000 becomes -2147418112 and 0x80050000 becomes -2147155968.
const long long kBadUnexpectedError = static_cast<int>(0x80010000u);
const long long kBadCommunicationError = static_cast<int>(0x80050000u);

// node(4, "TIME") gives "ns=4;s=TIME". The namespace numbers used in the tests follow the table
// checked in the address space test: 2 objects, 4 variables, 6 commands, 7 parameters, 8
// diagnosis.
std::string node(int ns, const std::string& name) { return "ns=" + std::to_string(ns) + ";s=" + name; }
std::string variable(const std::string& name) { return node(4, name); }

// The answers differ by operation: a read gives an object with status, type and value, a write
// gives only the status text, and a call gives an object with status and outputs.
json read(const std::string& n) { return {{"op", "read"}, {"node", n}}; }
json write(const std::string& n, const char* type, const json& value)
{
    return {{"op", "write"}, {"node", n}, {"type", type}, {"value", value}};
}
json call(const char* method, const json& input) { return {{"op", "call"}, {"method", method}, {"input", input}}; }
json plan(const json& operations, const json& login = decktest::defaultLogin())
{
    return {{"login", login}, {"operations", operations}};
}

// "{PORT}" is left in the arguments on purpose: start() may try several ports and fills in the
// current one at each launch. Tests that pass their own arguments must keep the placeholder, or
// the child and url() disagree about the port.
decktest::Launch launcher(std::vector<std::string> args = {"-v", "0", "-p", "{PORT}"},
                          std::vector<std::string> environment = {})
{
    return {DECKLAUNCH_TJ1_OPCUA, std::move(args), std::move(environment), ""};
}

// Each test gets a new fixture and so a server process of its own with the deck's initial values;
// the destructor of the member ends it. Tests can thus change variables without restoring them.
class Tj1Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no server is started without a
        // client to drive it.
        if (!uatest::peerAvailable()) GTEST_SKIP() << "node-opcua peer not installed (scripts/install-deps)";
    }

    // Starts the server (the launcher unless said otherwise) and fails the test when it does not
    // listen.
    void serve(const decktest::Launch& launch = launcher())
    {
        ASSERT_TRUE(server.start(launch)) << server.standardOutput() << server.standardError();
    }

    // Runs the operations in order through one client process and returns their results by index.
    // Two calls use two client processes, so what one call wrote is seen by the next only because
    // the server keeps it.
    std::vector<json> run(const std::vector<json>& operations, const json& login = decktest::defaultLogin())
    {
        std::string output;
        std::vector<json> results = decktest::runPlan(server.url(), plan(json(operations), login), &output);
        EXPECT_EQ(results.size(), operations.size()) << output;
        // After a count mismatch the list is filled up with nulls, so a test that indexes its
        // results reports failed expectations instead of reading past the end.
        results.resize(operations.size());
        return results;
    }

    decktest::ServerProcess server;
};

// The names whose deck-input visibility is PUBLIC in the TJ1 manifest, the OPC UA deck's TIME,
// TSTOP and CINT, and the deck-only experiment settings.
const std::set<std::string> kPublicInputs = {
    "N", "WFA", "WFCMD", "ALT", "MN", "T0", "P0", "XJ", "TAUWF", "TSTEP", "DWFSTEP", "NLIM", "WFLIMCUT",
    "XMODE", "XFAIL", "LABEL", "TIME", "TSTOP", "CINT", "NSTEPS", "MAXITER", "REL_ERROR", "ABS_ERROR",
    "TOLERANCE"};

// Browses the server first, then derives a second plan from the names found, so a variable added
// to the deck is checked without a change here. The last plan checks how reads, writes and bus
// calls act on one shared set of values.
TEST_F(Tj1Server, AddressSpaceAsAnIndependentClientSeesIt)
{
    serve();
    const std::vector<json> r = run({
        read("ns=0;i=2255"),
        {{"op", "browse"}, {"node", "ns=0;i=85"}},
        {{"op", "browse"}, {"node", node(2, "server_variables")}},
    });
    // Fatal, because the next statement takes iterators into the array.
    ASSERT_TRUE(r[0]["value"].is_array());
    // The first two entries are left out: OPC UA reserves index 0 for its own namespace and index
    // 1 for the local server. What follows starts at index 2, so "namespace_variable" is 4 and
    // "namespace_diagnosis" is 8.
    EXPECT_EQ(json(std::vector<json>(r[0]["value"].begin() + 2, r[0]["value"].end())),
              json({"namespace_object", "namespace_information", "namespace_variable", "namespace_method",
                    "namespace_command", "namespace_parameter", "namespace_diagnosis"}));
    EXPECT_EQ(r[1], json({"0:Server", "2:server_information", "2:server_variables", "2:server_methods",
                          "2:server_commands", "2:server_parameters", "2:server_diagnosis"}));

    // Every variable node: PUBLIC inputs read and write, the others read only.
    std::vector<json> checks;
    std::vector<std::string> names;
    for (const json& n : r[2]) {
        // Browse answers are "namespace:name"; dropping two characters turns "4:WFCMD" into
        // "WFCMD". This holds while the namespace has one digit.
        const std::string name = n.get<std::string>().substr(2);
        names.push_back(name);
        checks.push_back({{"op", "attribute"}, {"node", variable(name)}, {"attribute", "AccessLevel"}});
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "LABEL"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "LIMACT"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "NOZZLE"), names.end());  // an enumeration
    const std::vector<json> access = run(checks);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // AccessLevel is a bit mask with 1 for reading and 2 for writing, so a public input shows
        // 3 and any other variable 1.
        EXPECT_EQ(access[i]["value"], kPublicInputs.count(names[i]) != 0 ? 3 : 1);
    }

    // The order matters: each read checks the write before it, and the bus call checks that a node
    // write and the bus use the same value.
    const std::vector<json> w = run({
        write(variable("T4"), "Double", 1.0),
        read(variable("NOZZLE")),
        write(variable("WFCMD"), "Int32", 5),
        read(variable("WFCMD")),
        call("method_getbus", "R;WFCMD"),
        write(variable("LABEL"), "String", "remote"),
        read(variable("LABEL")),
        write(variable("LABEL"), "String", ""),
        read(variable("LABEL")),
        read(variable("LIMACT")),
    });
    EXPECT_EQ(w[0], "BadNotWritable");
    EXPECT_EQ(w[1]["status"], "BadNodeIdUnknown");
    EXPECT_EQ(w[2], "Good");
    // The client wrote an Int32 to a Double variable; the server converts it and keeps the node's
    // own type.
    EXPECT_EQ(w[3], json({{"status", "Good"}, {"type", "Double"}, {"value", 5.0}}));
    // The deck's own getter sees the written value at once.
    EXPECT_EQ(w[4]["outputs"], json({"R;WFCMD;5"}));
    EXPECT_EQ(w[6]["value"], "remote");
    EXPECT_EQ(w[7], "Good");
    // An emptied text must come back as a String of no characters, not as a null without a type.
    EXPECT_EQ(w[8], json({{"status", "Good"}, {"type", "String"}, {"value", ""}}));
    EXPECT_EQ(w[9], json({{"status", "Good"}, {"type", "Int32"}, {"value", 0}}));
}

// One communication interval is run by writing to a command node, and the diagnosis nodes are read
// right after it in the same plan, so they describe that interval.
TEST_F(Tj1Server, CommunicationIntervalThroughTheCommandNode)
{
    serve();
    const std::vector<json> r = run({
        write(variable("TSTOP"), "Double", 10.0),
        write(variable("CINT"), "Double", 0.1),
        read(variable("TIME")),
        write(node(6, "command_integ_cint"), "Int32", 0),
        read(variable("TIME")),
        read(node(8, "diagnosis_cint_rt_factor")),
        read(node(8, "diagnosis_cint_rt_ok")),
        read(node(8, "diagnosis_cint_error_code")),
        read(node(8, "diagnosis_cint_error_msg")),
        write(node(6, "command_run"), "Int32", 0),
        write(node(6, "command_reset"), "Int32", 0),
    });
    EXPECT_EQ(r[0], "Good");
    EXPECT_EQ(r[1], "Good");
    EXPECT_EQ(r[3], "Good");
    // TIME must advance by the CINT of 0.1 written above. The small tolerance allows for 0.1
    // having no exact binary form.
    EXPECT_NEAR(r[4]["value"].get<double>(), r[2]["value"].get<double>() + 0.1, 1e-12);
    // The factor depends on the speed of the machine, so only its sign can be fixed here.
    EXPECT_GT(r[5]["value"].get<double>(), 0.0);
    EXPECT_TRUE(r[6]["value"] == 0 || r[6]["value"] == 1) << r[6];
    // The flag follows from the factor just read: 250 would give 1, and 0.5 would give 0.
    EXPECT_EQ(r[6]["value"], r[5]["value"].get<double>() >= 1.0 ? 1 : 0);
    EXPECT_EQ(r[7]["value"], 0);
    EXPECT_EQ(r[8]["value"], "");
    EXPECT_EQ(r[9], "Good");
    EXPECT_EQ(r[10], "Good");
}

// All the cases are sent as one plan to one server, so the table is a sequence and not a set of
// independent rows.
TEST_F(Tj1Server, MethodsAndBusTexts)
{
    serve();
    // One call and its expected answer. The output is compared even for a failed call, which still
    // returns one text.
    struct Case {
        const char* method;
        const char* input;
        const char* status;
        const char* output;
    };
    // Rows rely on the ones before them: TIME 10 and XMODE 3 are set first and then read back, and
    // DWFSTEP keeps 0.25 through the row that sets nothing. The first reading row also shows that
    // the answer is grouped as R, B, I, S whatever the order of the request. Reordering or
    // inserting a setting row changes what later rows must expect.
    const Case cases[] = {
        {"method_run", "x", "Good", "RUN output.x"},
        {"method_integ_cint", "y", "Good", "INTEG_CINT output.y"},
        {"method_reset", "z", "Good", "RESET output: z"},
        {"method_setbus", "R;TIME;10*I;XMODE;3", "Good", ""},
        {"method_getbus", "S;ENGSTATE*R;TIME*B;LIMACT*I;XMODE", "Good", "R;TIME;10*B;LIMACT;0*I;XMODE;3*S;ENGSTATE;NORMAL"},
        {"method_getbus", "X;TIME", "BadInternalError", ""},
        {"method_getbus", "R;TIME;5", "BadInternalError", ""},
        // Names the deck cannot answer get no value, and the call fails.
        {"method_getbus", "R;NOPE*S;NOPE", "BadInternalError", "R;NOPE;*S;NOPE;"},
        // Nothing after the last separator: two fields, nothing set; one blank: the value 0.
        {"method_setbus", "R;DWFSTEP;0.25", "Good", ""},
        {"method_setbus", "R;DWFSTEP;", "Good", ""},
        {"method_getbus", "R;DWFSTEP", "Good", "R;DWFSTEP;0.25"},
        {"method_setbus", "R;DWFSTEP; ", "Good", ""},
        {"method_getbus", "R;DWFSTEP", "Good", "R;DWFSTEP;0"},
        // T0 follows its bound law: a bus value is dropped.
        {"method_setbus", "R;T0;300*R;TSTOP;5*S;LABEL;a;b", "Good", ""},
        {"method_getbus", "R;T0*R;TSTOP*S;LABEL", "Good", "R;T0;288.15*R;TSTOP;5*S;LABEL;"},
        // LIMACT is no deck input: the bus cannot set it.
        {"method_setbus", "S;LABEL;  spaced text  *B;LIMACT;7", "Good", ""},
        {"method_getbus", "B;LIMACT*S;LABEL", "Good", "B;LIMACT;0*S;LABEL;spaced text"},
        {"method_setbus", "", "BadInternalError", ""},
        {"method_getbus", "", "BadInternalError", ""},
    };
    std::vector<json> operations;
    for (const Case& c : cases) operations.push_back(call(c.method, c.input));
    const std::vector<json> r = run(operations);
    // Results match the table by position. The trace names the method and its input, since many
    // rows share a method.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].method) + " " + cases[i].input);
        EXPECT_EQ(r[i]["status"], cases[i].status);
        EXPECT_EQ(r[i]["outputs"], json({cases[i].output}));
    }
}

// Level 2 logs each node value read, a bus item's too; writing 0 to the parameter silences it.
TEST_F(Tj1Server, VerbosityZeroSilencesTheNodeLog)
{
    // The server has to start at level 2, or there would be no node log to silence.
    serve(launcher({"-v", "2", "-p", "{PORT}"}));
    // The write to the parameter divides the plan: what comes before it must be logged, and what
    // comes after it must not.
    const std::vector<json> r = run({
        read(variable("WFCMD")), read(variable("WFCMD")), read(variable("WFCMD")), call("method_getbus", "R;WFCMD"),
        call("method_setbus", "R;WFCMD;0.5"),
        write(node(7, "parameter_verbosity"), "Int32", 0),
        read(variable("WFCMD")), read(variable("WFCMD")), call("method_getbus", "R;WFCMD"),
        read(node(7, "parameter_verbosity")),
    });
    EXPECT_EQ(r[5], "Good");
    EXPECT_EQ(r[9]["value"], 0);
    // Stopped before its output is read, so the counts below are taken from a finished log.
    ASSERT_TRUE(server.stop());
    const std::string out = server.standardOutput();
    std::size_t reads = 0;
    // Each search starts one past the last hit, so the loop counts every occurrence once.
    for (std::size_t at = out.find("Node read WFCMD"); at != std::string::npos; at = out.find("Node read WFCMD", at + 1))
        ++reads;
    // Three client reads and the one made by the first bus call give 4. The two reads and the bus
    // call after the level was set to 0 would make it 7.
    EXPECT_EQ(reads, 4u) << out;
    EXPECT_NE(out.find("Node written parameter_verbosity: 0"), std::string::npos) << out;
    const std::size_t getbus = out.find("GETBUS begins");
    EXPECT_NE(getbus, std::string::npos) << out;
    // Two bus reads were made, one on each side of the level change, and only the first may leave
    // this line.
    EXPECT_EQ(out.find("GETBUS begins", getbus + 1), std::string::npos) << out;
    EXPECT_NE(out.find("Node written WFCMD: 0.5"), std::string::npos) << out;
    // "-v" discards the deck's own lines ("deck WFCMD: 0.5" of the SETBUS); the server's log
    // lines stay.
    EXPECT_EQ(out.find("deck WFCMD"), std::string::npos) << out;
}

// Each bad input gets its status and changes nothing; the server serves on.
TEST_F(Tj1Server, BadInputIsRefused)
{
    // The small cap lets a short text exceed it; the texts meant to pass the size check must stay
    // within 64 bytes.
    serve(launcher({"-v", "0", "-p", "{PORT}"}, {"ZELINT_OPCUA_BUS_MAX=64"}));
    const std::string overCap(65, 'x');
    // The same bus read is made three times: before the bad texts, after them, and after the
    // refused restore. Comparing the three answers shows that nothing changed, which the status
    // codes alone would not.
    const std::vector<json> r = run({
        {{"op", "session"}, {"login", {{"user", "user1"}, {"password", "wrong"}}}},
        {{"op", "session"}, {"login", {{"user", "nobody"}, {"password", "quimbelt"}}}},
        {{"op", "session"}, {"login", {{"anonymous", true}}}},
        call("method_getbus", "R;XJ*I;XMODE*S;LABEL"),
        call("method_setbus", "R;XJ*Q;XJ;9*R;XJ;9;9*I;;;*;*XMODE;1"),
        call("method_setbus", "R;XJ;9*R;XJ;9*R;XJ;9*R;XJ;9*R;XJ;9*R;XJ;9*R;XJ;9*R;XJ;9*R;XJ;9*R;XJ;"),
        call("method_getbus", "R;XJ*I;XMODE*S;LABEL"),
        {{"op", "call"}, {"method", "method_restore_state"}, {"input", {{"random", 10000000}, {"seed", 7}}},
         {"quiet", true}},
        call("method_getbus", "R;XJ*I;XMODE*S;LABEL"),
    });
    EXPECT_EQ(r[0], "BadUserAccessDenied");
    EXPECT_EQ(r[1], "BadUserAccessDenied");
    // The endpoint offers no anonymous login, so node-opcua does not even try one (our own client
    // does, and is refused with BadIdentityTokenRejected: the in-process server tests).
    EXPECT_NE(r[2].get<std::string>().find("ANONYMOUS"), std::string::npos) << r[2];
    const json before = r[3]["outputs"];
    // The starting values are written out, so that the later comparisons are made against a known
    // answer and not against an error repeated three times.
    EXPECT_EQ(before, json({"R;XJ;4*I;XMODE;-1*S;LABEL;"}));
    // This text has 35 bytes and passes the cap, so each item is judged by its form: a missing
    // value, an unknown type letter, one field too many, empty fields, and no type letter at all.
    EXPECT_EQ(r[4]["status"], "Good");  // malformed items are skipped
    // The items that fit in this text are well formed and would set XJ to 9, so the unchanged
    // value afterwards shows that the whole text was dropped and not just its end.
    EXPECT_EQ(r[5]["status"], "BadInternalError");  // 68 bytes, above the cap of 64
    EXPECT_EQ(r[5]["outputs"], json({""}));
    EXPECT_EQ(r[6]["outputs"], before);
    // Random bytes end without a line end, so the state reader refuses them as a cut-off file:
    // the restore answers the refusal, and no value changed.
    EXPECT_EQ(r[7]["status"], "BadInternalError");
    // For a quiet call the client reports the length of the output instead of the text. The answer
    // repeats its input after a prefix of 20 characters, which makes 10000020. It also shows that
    // the bus cap of 64 does not apply to this method.
    EXPECT_EQ(r[7]["outputs"], json({std::string("RESTORESTATE output.").size() + 10000000}));
    EXPECT_EQ(r[8]["outputs"], before);
}

TEST_F(Tj1Server, MessageAboveTheCapClosesOnlyItsConnection)
{
    serve(launcher({"-v", "0", "-p", "{PORT}"}, {"ZELINT_OPCUA_MAX_MESSAGE=65536"}));
    // 200000 characters are well above the limit of 65536 set for this server.
    const std::vector<json> big = run({write(variable("LABEL"), "String", {{"repeat", "ab"}, {"length", 200000}})});
    // Only "not Good" is required, because a lost connection is reported in the client's own
    // words.
    EXPECT_NE(big[0], "Good") << big[0];
    // A new client process and so a new connection. An empty LABEL shows that nothing of the
    // oversized write was stored, and XJ that the server still answers.
    const std::vector<json> after = run({read(variable("LABEL")), read(variable("XJ"))});
    EXPECT_EQ(after[0]["value"], "");
    EXPECT_EQ(after[1]["value"], 4.0);
}

TEST_F(Tj1Server, AnonymousSessionsWithTheSetting)
{
    // The login list separates its entries by blanks, and each entry is a name and a password
    // joined by a colon.
    serve(launcher({"-v", "0", "-p", "{PORT}"}, {"ZELINT_OPCUA_ANONYMOUS=1", "ZELINT_OPCUA_LOGINS=alice:pw1 bob:pw2"}));
    // The plan's own session is anonymous; the two "session" operations try further logins while
    // it runs.
    const std::vector<json> r = run({
        read(variable("XJ")),
        {{"op", "session"}, {"login", {{"user", "bob"}, {"password", "pw2"}}}},
        {{"op", "session"}, {"login", decktest::defaultLogin()}},
    }, {{"anonymous", true}});
    EXPECT_EQ(r[0]["value"], 4.0);
    EXPECT_EQ(r[1], "Good");
    EXPECT_EQ(r[2], "BadUserAccessDenied");  // the setting replaced the default login
    ASSERT_TRUE(server.stop());
    // Passwords must not reach the log. The server is stopped first, so its complete output is
    // searched.
    EXPECT_EQ(server.standardOutput().find("pw2"), std::string::npos);
}

// A socket that listens on the loopback port, as another program would; -1 when it cannot.
int listenOnLoopback(int port)
{
    // The socket only listens and nothing accepts on it; that is enough to make a later bind to
    // the port fail. The caller owns the descriptor and has to keep it open while the port must
    // stay taken.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0) {
        // A socket that was created but could not be bound or listened on is closed here, as the
        // caller gets only -1.
        if (listener >= 0) ::close(listener);
        return -1;
    }
    return listener;
}

// The start-up's refusals: each ends at once with its message, serves nothing, and leaves no
// process deck.
TEST(Tj1ServerStartUp, RefusalsEndAtOnceWithTheDeckDestroyed)
{
    testsupport::TempDir unknownKind, lowPort, brokenCardpack;
    // Both changed folders differ from the normal deck in one setting, so a refusal can have only
    // that cause. 16699 is one below the lowest valid port.
    decktest::deckFolderWithConfig(unknownKind, "<type id=\"deck_opcua\"/>", "<type id=\"deck_unknown\"/>");
    decktest::deckFolderWithConfig(lowPort, "<opcuaport id=\"16720\"/>", "<opcuaport id=\"16699\"/>");
    testsupport::writeFile(brokenCardpack.file("tesk_tj1_opcua.so"), testsupport::readFile(TESK_TJ1_OPCUA_LIBRARY));
    // The library is the real one and only the deck.dat beside it is random, so the start-up gets
    // as far as loading the cardpack and fails there.
    testsupport::writeFile(brokenCardpack.file("deck.dat"), testsupport::randomBytes(4096, 3));

    // A port another program listens on.
    const int takenPort = uatest::freeServerPort();
    const int listener = listenOnLoopback(takenPort);
    // Without a listener the taken port row would start a real server, so the test ends here.
    ASSERT_GE(listener, 0);

    // Compared word for word, including the host's path as the program name. A change to the help
    // text, the ranges or the defaults has to be repeated here.
    const std::string help =
        "Syntax:\n" TESK_OPCUA_HOST " [OPTION]\nWhere OPTION can be one of the following:\n-h Show (this) help\n"
        "-v <N> Verbosity level [0-4]\n   0: only where the server listens, or why it cannot\n"
        "   1: also secure channels, sessions, refused logins, connections given up and methods\n"
        "   2 to 4: also every node value read or written\n-p <PORT> Set PORT as new server port\nDefault parameters:\n"
        "* verbosity: 1\n* port: 16720\n";
    // One refused command line with what the host must report for it.
    struct Case {
        const char* label;
        const char* program;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        // Passed on as the library folder, so that the changed copy of the deck is found before
        // the built one.
        std::string folder;
        std::string message;  // on the error stream
        long long result;
        // Whether the deck's start banner is printed. It is false where the refusal comes before
        // the banner, as for seven arguments, a count that includes the program name.
        bool banner;
    };
    // The rows cover each stage of the start-up: the argument count, the options, the number
    // ranges, the deck's kind, its default port, the environment settings, the cardpack and
    // finally the port. 99999999999 does not fit a 32-bit int, so it also tests a number too large
    // to convert. A request for help counts as a refusal with the same result as a bad option.
    const std::vector<Case> cases = {
        {"verbosity 5", TESK_OPCUA_HOST, {"-v", "5"}, {}, "",
         "\nError: server verbosity is not valid. Range is [0, 4]\n", kBadUnexpectedError, true},
        {"verbosity -1", TESK_OPCUA_HOST, {"-p", "{PORT}", "-v", "-1"}, {}, "",
         "\nError: server verbosity is not valid. Range is [0, 4]\n", kBadUnexpectedError, true},
        {"port 16699", TESK_OPCUA_HOST, {"-p", "16699"}, {}, "",
         "\nError: server port is not valid. Range is [16700, 17000]\n", kBadUnexpectedError, true},
        {"port abc", TESK_OPCUA_HOST, {"-p", "abc"}, {}, "",
         "\nError: server port is not valid. Range is [16700, 17000]\n", kBadUnexpectedError, true},
        // Only whole decimal numbers: nothing after the digits, no '+'.
        {"verbosity x", TESK_OPCUA_HOST, {"-v", "x"}, {}, "",
         "\nError: server verbosity is not valid. Range is [0, 4]\n", kBadUnexpectedError, true},
        {"verbosity 1x", TESK_OPCUA_HOST, {"-v", "1x"}, {}, "",
         "\nError: server verbosity is not valid. Range is [0, 4]\n", kBadUnexpectedError, true},
        {"port 16801.5", TESK_OPCUA_HOST, {"-p", "16801.5"}, {}, "",
         "\nError: server port is not valid. Range is [16700, 17000]\n", kBadUnexpectedError, true},
        {"port +16801", TESK_OPCUA_HOST, {"-p", "+16801"}, {}, "",
         "\nError: server port is not valid. Range is [16700, 17000]\n", kBadUnexpectedError, true},
        {"port 99999999999", TESK_OPCUA_HOST, {"-p", "99999999999"}, {}, "",
         "\nError: server port is not valid. Range is [16700, 17000]\n", kBadUnexpectedError, true},
        {"-v as the last argument", TESK_OPCUA_HOST, {"-p", "{PORT}", "-v"}, {}, "",
         "\nError: parameters are not valid.\n\n" + help, kBadUnexpectedError, true},
        {"an unknown option", TESK_OPCUA_HOST, {"-x"}, {}, "", "\nError: parameters are not valid.\n\n" + help,
         kBadUnexpectedError, true},
        {"help", TESK_OPCUA_HOST, {"-h"}, {}, "", "\nWarning: help requested.\n" + help, kBadUnexpectedError, true},
        {"help /?", TESK_OPCUA_HOST, {"-v", "2", "/?"}, {}, "", "\nWarning: help requested.\n" + help,
         kBadUnexpectedError, true},
        {"seven arguments", TESK_OPCUA_HOST, {"-v", "0", "-p", "16800", "-v", "1"}, {}, "",
         "\nError: program name or parameters are not valid.\n", kBadUnexpectedError, false},
        {"no program name", TESK_OPCUA_HOST, {"--no-program-name"}, {}, "",
         "\nError: program name or parameters are not valid.\n", kBadUnexpectedError, false},
        {"a batch deck library", TESK_TJ1_BATCH_HOST, {"-v", "0", "-p", "{PORT}"}, {}, "",
         "\nError: binary was not generated as a deck OPC-UA.\n", kBadUnexpectedError, true},
        {"a deck of an unknown kind", TESK_OPCUA_HOST, {"-v", "0", "-p", "{PORT}"}, {}, unknownKind.path(),
         "\nError: binary was not generated as a deck OPC-UA.\n", kBadUnexpectedError, true},
        {"a default port out of range", TESK_OPCUA_HOST, {"-v", "0", "-p", "{PORT}"}, {}, lowPort.path(),
         "\nError: default server port is not valid. Range is [16700, 17000]\n", kBadUnexpectedError, true},
        {"a setting out of range", TESK_OPCUA_HOST, {"-p", "{PORT}"}, {"ZELINT_OPCUA_MAX_CONNECTIONS=0"}, "",
         "\nError: setting ZELINT_OPCUA_MAX_CONNECTIONS is not valid. Range is [1, 65535]\n", kBadUnexpectedError,
         true},
        {"a cardpack that does not load", TESK_OPCUA_HOST, {"-p", "{PORT}"}, {}, brokenCardpack.path(),
         "\nError: loading deck.\nDeck: error detected. Reason:\nUnable to initialize program.", 998410298,
         true},
        {"a taken port", TESK_OPCUA_HOST, {"-v", "1", "-p", "{PORT}"}, {}, "", "", kBadCommunicationError, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        decktest::ServerProcess process;
        const auto started = std::chrono::steady_clock::now();
        // The taken port row needs the port held above; the others get a free one, so that a busy
        // port cannot hide the refusal being tested. Rows without "{PORT}" do not use it.
        const int port = std::string(c.label) == "a taken port" ? takenPort : uatest::freeServerPort();
        process.runToEnd({c.program, c.args, c.environment, c.folder}, port, 20000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The child is given 20 seconds but must end within 10. A server that wrongly starts to
        // serve is stopped after 20 and fails here, instead of holding up the run.
        EXPECT_LT(seconds, 10.0);
        EXPECT_EQ(process.reportedResult(), c.result) << process.standardError();
        EXPECT_TRUE(process.reportedDeckGone()) << process.standardError();
        const std::string err = process.standardError();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        const std::string out = process.standardOutput();
        EXPECT_EQ(out.find("listening on opc.tcp"), std::string::npos) << out;
        // Checked both ways: a banner that is missing and one that should not be there each fail.
        EXPECT_EQ(out.find("Quorvane Deck") != std::string::npos, c.banner) << out;
        if (!c.banner) {
            EXPECT_EQ(out.find("Begin reading symbols table"), std::string::npos) << out;
        }
        // This refusal is told on the output stream, so it is checked there, with the port number
        // to show that this port was the reason.
        if (std::string(c.label) == "a taken port") {
            EXPECT_NE(out.find("Cannot listen on port " + std::to_string(takenPort)), std::string::npos) << out;
        }
    }
    ::close(listener);
}

// The launcher's exit status tells a supervising script whether the server ran: 1 for every
// start-up that is refused (a setting, the command line, the help, a deck that does not load, a
// port in use), with the server mode's message as before; 0 after serving until SIGTERM.
TEST(Tj1ServerStartUp, LauncherExitStatusTellsARefusedStartUp)
{
    testsupport::TempDir brokenCardpack;
    // The launcher is copied next to the library and the random deck.dat, and its row passes no
    // library folder, so its place is what ties it to the broken cardpack.
    const std::string copiedLauncher = brokenCardpack.file("decklaunch_tj1_opcua");
    testsupport::writeFile(copiedLauncher, testsupport::readFile(DECKLAUNCH_TJ1_OPCUA));
    // execv needs the execute permission; without it the child would end with 127 and not with the
    // launcher's own status.
    ASSERT_EQ(::chmod(copiedLauncher.c_str(), 0755), 0);
    testsupport::writeFile(brokenCardpack.file("tesk_tj1_opcua.so"), testsupport::readFile(TESK_TJ1_OPCUA_LIBRARY));
    testsupport::writeFile(brokenCardpack.file("deck.dat"), testsupport::randomBytes(4096, 5));

    const int takenPort = uatest::freeServerPort();
    const int listener = listenOnLoopback(takenPort);
    ASSERT_GE(listener, 0);

    // No result or banner is listed here: the launcher is judged by its exit status, which must be
    // 1 for each row.
    struct Case {
        const char* label;
        std::string program;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        std::string message;  // on the error stream
    };
    // The two key rows use values that fail both rules in the message: they are too short and
    // contain characters that are no hexadecimal digits.
    const std::vector<Case> cases = {
        {"a setting out of range", DECKLAUNCH_TJ1_OPCUA, {"-p", "{PORT}"}, {"ZELINT_OPCUA_MAX_CONNECTIONS=0"},
         "\nError: setting ZELINT_OPCUA_MAX_CONNECTIONS is not valid. Range is [1, 65535]\n"},
        {"an invalid AES key setting", DECKLAUNCH_TJ1_OPCUA, {"-p", "{PORT}"}, {"ZELINT_AES_KEY=xyz"},
         "\nError: setting ZELINT_AES_KEY is not valid. It is the runtime's AES key as 32, 48 or 64 hexadecimal "
         "digits (AES-128, -192 or -256), or unset for the built-in key\n"},
        {"an invalid cardpack key setting", DECKLAUNCH_TJ1_OPCUA, {"-p", "{PORT}"}, {"ZELINT_CARDPACK_KEY=zz"},
         "\nError: setting ZELINT_CARDPACK_KEY is not valid. It is the key of the deck cardpack as 32, 48 or 64 "
         "hexadecimal digits, or unset for the default cardpack key\n"},
        {"an unknown option", DECKLAUNCH_TJ1_OPCUA, {"-x"}, {}, "\nError: parameters are not valid.\n\n"},
        {"a port out of range", DECKLAUNCH_TJ1_OPCUA, {"-p", "16699"}, {},
         "\nError: server port is not valid. Range is [16700, 17000]\n"},
        {"the help", DECKLAUNCH_TJ1_OPCUA, {"-h"}, {}, "\nWarning: help requested.\nSyntax:\n"},
        {"a cardpack that does not load", copiedLauncher, {"-p", "{PORT}"}, {},
         "\nError: loading deck.\nDeck: error detected. Reason:\nUnable to initialize program."},
        {"a taken port", DECKLAUNCH_TJ1_OPCUA, {"-v", "1", "-p", "{PORT}"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        decktest::ServerProcess process;
        const int port = std::string(c.label) == "a taken port" ? takenPort : uatest::freeServerPort();
        process.runToEnd({c.program, c.args, c.environment, ""}, port, 20000);
        // 1 can only come from the program itself: a failed launch gives 126 or 127, and a death
        // by signal 128 plus its number, such as 143 for SIGTERM.
        EXPECT_EQ(process.exitStatus(), 1) << process.standardOutput() << process.standardError();
        const std::string err = process.standardError();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        const std::string out = process.standardOutput();
        EXPECT_EQ(out.find("listening on opc.tcp"), std::string::npos) << out;
        // Refused for the port, not for something else on the way.
        if (port == takenPort) {
            EXPECT_NE(out.find("Cannot listen on port " + std::to_string(takenPort)), std::string::npos) << out;
        }
    }
    ::close(listener);

    // The counterpart to the refusals: a launcher that serves and is then stopped must give 0, or
    // a script could not tell the two apart.
    decktest::ServerProcess served;
    ASSERT_TRUE(served.start({DECKLAUNCH_TJ1_OPCUA, {"-v", "1", "-p", "{PORT}"}, {}, ""}))
        << served.standardOutput() << served.standardError();
    // stop() also records the exit status, so it has to come before exitStatus() is read.
    ASSERT_TRUE(served.stop());
    EXPECT_EQ(served.exitStatus(), 0) << served.standardOutput() << served.standardError();
}

// Accepted command lines serve where they say, and SIGTERM or SIGINT ends the run with Good after
// the deck was destroyed, logged with the signal's name but at level 0.
TEST(Tj1ServerStartUp, AcceptedCommandLinesServeUntilSigterm)
{
    testsupport::TempDir port16700;
    decktest::deckFolderWithConfig(port16700, "<opcuaport id=\"16720\"/>", "<opcuaport id=\"16700\"/>");
    const int first = uatest::freeServerPort();
    // A second port that differs from the first and stays in the valid range: 16850 gives 16851,
    // and 17000 wraps to 16700. With equal ports the row for two "-p" options would prove nothing.
    const int second = first == 17000 ? 16700 : first + 1;
    // One accepted command line, the port it must serve on, and how it is ended.
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string folder;
        int port;  // 0: the one found free
        int signal;
        const char* stopLine;  // "" at level 0
    };
    // 16700 and 17000 are the two ends of the range and must both be accepted. The row with two
    // ports puts the first in as plain text and the second through "{PORT}", so the check of the
    // listening address shows which option won.
    const std::vector<Case> cases = {
        {"verbosity 3", {"-v", "3", "-p", "{PORT}"}, "", 0, SIGTERM, "received SIGTERM"},
        {"the later of two ports", {"-p", std::to_string(first), "-p", "{PORT}"}, "", second, SIGINT,
         "received ctrl-c"},
        {"port 17000", {"-v", "1", "-p", "17000"}, "", 17000, SIGTERM, "received SIGTERM"},
        {"the default port 16700", {"-v", "1"}, port16700.path(), 16700, SIGINT, "received ctrl-c"},
        {"verbosity 0", {"-v", "0", "-p", "{PORT}"}, "", 0, SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        decktest::ServerProcess process;
        const decktest::Launch launch{TESK_OPCUA_HOST, c.args, {}, c.folder};
        // Where the port does not matter, start() may move on to another one when it is taken; a
        // fixed port is tried once.
        if (c.port == 0) {
            ASSERT_TRUE(process.start(launch)) << process.standardOutput() << process.standardError();
        } else {
            if (!process.startOn(launch, c.port)) {
                // Another program on this machine may hold a fixed port.
                if (process.standardOutput().find("Cannot listen") != std::string::npos) continue;
                FAIL() << process.standardOutput() << process.standardError();
            }
        }
        // The slash after the port makes the match cover the whole number.
        const std::string listening = "listening on opc.tcp://127.0.0.1:" + std::to_string(process.port()) + "/";
        EXPECT_NE(process.standardOutput().find(listening), std::string::npos) << process.standardOutput();
        // True only if the server ended by itself within 15 seconds, so a run that had to be
        // killed fails here.
        ASSERT_TRUE(process.stop(15000, c.signal));
        EXPECT_EQ(process.reportedResult(), 0) << process.standardError();
        EXPECT_TRUE(process.reportedDeckGone()) << process.standardError();
        const std::string out = process.standardOutput();
        // Both lines are looked for in each row, so a server that names the wrong signal fails,
        // and so does one that logs a line at level 0.
        for (const char* line : {"received SIGTERM", "received ctrl-c"}) {
            const std::size_t at = out.find(line);
            EXPECT_EQ(at != std::string::npos, std::string(line) == c.stopLine) << out;
            if (at != std::string::npos) {
                // The signal is logged once per run, not once per place that notices it.
                EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
            }
        }
    }
}

}  // namespace

namespace {

// Removes the text from the marker to the end of its line and keeps the line end, so two states
// saved at different moments can be compared. A text without the marker is returned as it is.
std::string withoutSnapshotTime(const std::string& state)
{
    const std::size_t at = state.find("-- DATE & TIME: ");
    if (at == std::string::npos) return state;
    return state.substr(0, at) + state.substr(state.find('\n', at));
}

// The state of one server, moved to a second one through the client's texts.
TEST_F(Tj1Server, SavedStateRestoresBitForBitIntoAnotherServer)
{
    serve();
    // The long label pushes the state past 100000 characters, so it must be returned in several
    // pieces. The bus values and one interval move the deck away from its initial state; otherwise
    // a restore that did nothing would pass unnoticed.
    std::vector<json> r = run({
        write(variable("LABEL"), "String", {{"repeat", "state text ", }, {"length", 120000}}),
        call("method_setbus", "R;WFCMD;0.7*R;XJ;4.5*R;TSTOP;10*R;CINT;0.05*I;XMODE;2"),
        call("method_integ_cint", ""),
        {{"op", "call"}, {"method", "method_save_state"}, {"input", ""}},
        {{"op", "browse"}, {"node", node(2, "server_variables")}},
    });
    ASSERT_EQ(r[3]["status"], "Good") << r[3];
    ASSERT_TRUE(r[3]["outputs"].size() == 1 && r[3]["outputs"][0].is_array()) << r[3]["outputs"];
    // The method has one output, an array of text pieces; joined in order they are the state.
    const json pieces = r[3]["outputs"][0];
    std::string state;
    std::vector<std::size_t> lengths;
    for (const json& p : pieces) {
        state += p.get<std::string>();
        lengths.push_back(p.get<std::string>().size());
    }
    // Full pieces have 50000 characters and the last holds the rest, so three pieces mean a state
    // above 100000 and up to 150000.
    ASSERT_EQ(lengths.size(), 3u) << state.size();
    EXPECT_EQ(lengths[0], 50000u);
    EXPECT_EQ(lengths[1], 50000u);
    // The child works in its own folder, so the file it saved is found there. Comparing inside
    // EXPECT_TRUE keeps a failure from printing both long texts.
    EXPECT_TRUE(state == testsupport::readFile(server.folder() + "/state_out.rpt"));

    // Every REAL variable of the first server.
    std::vector<json> reads;
    // All the variables are read, whatever their type; the comparison below picks out the Double
    // ones.
    for (const json& n : r[4]) reads.push_back(read(variable(n.get<std::string>().substr(2))));
    const std::vector<json> first = run(reads);

    // The first server stays up beside the second one, which has its own port and folder, so the
    // state can only travel through the client.
    decktest::ServerProcess second;
    ASSERT_TRUE(second.start(launcher())) << second.standardOutput() << second.standardError();
    std::string output;
    // run() is tied to the fixture's server, so the plan is sent to the second one directly. The
    // restore takes the state as one text, although it was handed out in pieces.
    const std::vector<json> restored = decktest::runPlan(
        second.url(),
        plan(json::array({{{"op", "call"}, {"method", "method_restore_state"}, {"input", state}, {"quiet", true}},
                          {{"op", "call"}, {"method", "method_save_state"}, {"input", ""}}})),
        &output);
    ASSERT_EQ(restored.size(), 2u) << output;
    EXPECT_EQ(restored[0]["status"], "Good") << restored[0];
    // The file in the second server's folder shows that the text arrived with no byte changed on
    // the way.
    EXPECT_TRUE(testsupport::readFile(second.folder() + "/state_in.rpt") == state);
    std::string again;
    for (const json& p : restored[1]["outputs"][0]) again += p.get<std::string>();
    // The same bytes but for the snapshot's date and time line.
    EXPECT_TRUE(withoutSnapshotTime(again) == withoutSnapshotTime(state)) << again.size() << " against " << state.size();
    // Guards the comparison above: if the marker were no longer found, the helper would return its
    // input and this would fail.
    EXPECT_NE(withoutSnapshotTime(state), state);
    // The same list of reads as for the first server, so equal positions mean the same variable.
    const std::vector<json> secondValues = decktest::runPlan(second.url(), plan(json(reads)));
    ASSERT_EQ(secondValues.size(), first.size());
    int reals = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(reads[i]["node"].get<std::string>());
        if (first[i]["type"] != "Double") continue;
        ++reals;
        const double a = first[i]["value"].get<double>();
        const double b = secondValues[i]["value"].get<double>();
        // Compares the bit patterns: 0.0 and -0.0 count as different, which == would not notice,
        // and a NaN equals itself when its bits match.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " against " << b;
    }
    // Makes sure that the loop compared a fair number of values and did not skip them all because
    // of a changed type name.
    EXPECT_GT(reals, 30);
    EXPECT_EQ(secondValues[0]["type"], first[0]["type"]);
}

}  // namespace
