// The deck client's node access against the node-opcua mirror of a deck's server: what goes on
// the wire, what comes back, and the trace lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OPCUA_clientSupport.h"
#include "remote/ua/statusCodes.h"

using namespace clienttest;

namespace {

// Drives the deck client against a local node-opcua mirror and checks three things per call: the
// value or status returned, the text printed, and the requests the mirror received. The fixture
// skips a test when the peer is not installed; otherwise the test itself calls start(), which
// launches the mirror, keeps its url and connects, and everything else depends on that call. Most
// tests are tables of cases run in a loop, with textsDuring collecting requests and stdoutOf
// collecting output around the call. Cases of one table share a mirror, so earlier writes are
// visible to later rows.
class ClientOnMirror : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so no test tries to start a
        // mirror without the peer.
        if (!uatest::peerAvailable()) GTEST_SKIP() << "node-opcua peer not installed (scripts/install-deps)";
    }

    // Not part of SetUp because a test may pass its own arguments to the mirror. It returns void,
    // which the ASSERT macros need.
    void start(const std::vector<std::string>& args = {})
    {
        mirror = std::make_unique<Mirror>(args);
        ASSERT_TRUE(mirror->ready()) << mirror->output();
        // Must be set before reading() or writing() is used, since both build their prefix from
        // it.
        url = mirror->url();
        ASSERT_EQ(client.opcuaConnect(url, false), kGood);
    }

    // The trace prefix of a read and of a write of `node`.
    std::string reading(const std::string& node) const { return "Reading node (" + url + ", 1, \"" + node + "\"): "; }
    // The 1 is fixed text and not the namespace: it stands there for "ns=4;s=WFCMD" as well as for
    // the bare name of a deck call.
    std::string writing(const std::string& node) const { return "Writing node (" + url + ", 1, \"" + node + "\"): "; }

    ClientProbe client;
    // A pointer because the mirror can only be built once start() knows its arguments.
    std::unique_ptr<Mirror> mirror;
    std::string url;
};

}  // namespace

// Shows the rules for node texts. Parts are split at semicolons, may come in either order, and
// unknown or empty parts are ignored; the first ns and the first s win. Keys are matched exactly,
// so a leading space or a capital S makes the part unknown. Both parts must be present, or no
// request is sent.
TEST_F(ClientOnMirror, NodeTextsAddressTheNodeTheirNsAndSName)
{
    start();
    struct Case {
        const char* text;
        int status;
        const char* sent;  // the Read the mirror receives, "" for none
        double value;
    };
    // The number after ns= is read leniently: " +4xyz" gives 4 and "x" gives 0. It is then cut to
    // 16 bits: 65540 - 65536 = 4 and 70000 - 65536 = 4464. The name runs to the next semicolon, so
    // "s=a=b" keeps its second equals sign. A numeric read that finds no node gives 0.0.
    const Case cases[] = {
        {"ns=4;s=WFCMD", kGood, "ReadRequest ns=4;s=WFCMD", 0.5},
        {"s=WFCMD;ns=4", kGood, "ReadRequest ns=4;s=WFCMD", 0.5},
        {"ns=4;ns=5;s=WFCMD", kGood, "ReadRequest ns=4;s=WFCMD", 0.5},
        {"ns=4;s=WFCMD;s=CINT", kGood, "ReadRequest ns=4;s=WFCMD", 0.5},
        {"ns=4;;s=WFCMD;junk", kGood, "ReadRequest ns=4;s=WFCMD", 0.5},
        {"ns= +4xyz;s=WFCMD", kGood, "ReadRequest ns=4;s=WFCMD", 0.5},
        {"ns=4;s=a=b", kGood, "ReadRequest ns=4;s=a=b", 4.5},
        {"ns=65540;s=WFCMD", kGood, "ReadRequest ns=4;s=WFCMD", 0.5},
        {"ns=70000;s=A", kGood, "ReadRequest ns=4464;s=A", 0.0},
        {"ns=x;s=A", kGood, "ReadRequest ns=0;s=A", 0.0},
        {"ns=4", kBadNotFound, "", 0.0},
        {"s=WFCMD", kBadNotFound, "", 0.0},
        {" ns=4;s=WFCMD", kBadNotFound, "", 0.0},
        {"ns=4;S=WFCMD", kBadNotFound, "", 0.0},
        {"", kBadNotFound, "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Neither -1 here nor -1.0 below is an expected result, so a call that failed to run
        // cannot pass.
        int status = -1;
        double value = -1.0;
        const std::vector<std::string> sent = mirror->textsDuring([&] {
            // The null output pointer is allowed: the Read still goes out, which is why a good
            // text produces two requests, one from this call and one from the numeric read.
            status = client.opcuaGetNodeValueS(url, c.text, nullptr);
            value = client.opcuaGetNodeValue(url, c.text);
        });
        if (c.sent[0] == '\0') {
            EXPECT_EQ(status, c.status);
            // sent[0] is evaluated only when the expectation fails, that is, when there is an
            // element to show.
            EXPECT_TRUE(sent.empty()) << sent[0];
        } else {
            // ASSERT, because the next two lines index the vector.
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[0], c.sent);
            EXPECT_EQ(sent[1], c.sent);
        }
        EXPECT_EQ(value, c.value);
    }
}

// Checks the traced text of a read in full. A server type other than the one asked for does not
// fail the read: the converted value is still returned, and only the trace marks it as a type
// error. A failed numeric read returns 0, and the trace alone tells it from a real zero.
TEST_F(ClientOnMirror, ReadsTraceTheValueAndItsType)
{
    start();
    // 99 characters is the longest text a read hands over: S99 comes back whole, while S100 gives
    // kBadNotFound.
    const std::string s99(99, 'a');
    struct Case {
        const char* node;
        const char* member;  // which read
        int status;          // of the S members
        double value;        // of the numeric members
        std::string traced;  // after the prefix
    };
    // Worked values: 4000000000 as a signed int is 4000000000 - 4294967296 = -294967296, and 1234
    // kept to 8 bits is 1234 - 4 * 256 = 210. A bool read of XMODE returns true but traces the
    // number 3. An array read as text traces an error and still answers kGood. The "ns=4" rows
    // trace the prefix alone, without a line end, because the text is refused after the prefix is
    // printed.
    const Case cases[] = {
        {"ns=4;s=WFCMD", "D", kGood, 0.5, "0.5 \n"},
        {"ns=4;s=XMODE", "I", kGood, 3, "3 \n"},
        {"ns=4;s=U32", "UI32", kGood, static_cast<double>(static_cast<int>(4000000000u)), "-294967296 \n"},
        {"ns=4;s=I32", "UI32", kGood, -7, "-7  **type error**\n"},
        {"ns=4;s=U16", "UI16", kGood, 65535, "65535 \n"},
        {"ns=4;s=SMALL", "UI16", kGood, 1234, "1234  **type error**\n"},
        {"ns=4;s=U8", "UI8", kGood, 200, "200 \n"},
        {"ns=4;s=SMALL", "UI8", kGood, 1234 & 0xFF, "210  **type error**\n"},
        {"ns=4;s=U8", "UI32", kGood, 200, "200  **type error**\n"},
        {"ns=4;s=XMODE", "B", kGood, 1, "3 \n"},
        {"ns=4;s=LIMACT", "B", kGood, 0, "0 \n"},
        {"ns=4;s=LABEL", "S", kGood, 0, "remote \n"},
        {"ns=4;s=S99", "S", kGood, 0, s99 + " \n"},
        {"ns=4;s=WFCMD", "S", kGood, 0, "  **type error**\n"},
        {"ns=4;s=S100", "S", kBadNotFound, 0, "**error**\n"},
        {"ns=4;s=ARRAY", "S", kGood, 0, "**error**\n"},
        {"ns=4;s=ARRAY", "D", kGood, 0, "**error**\n"},
        {"ns=4;s=MISSING", "S", static_cast<int>(ua::status::BadNodeIdUnknown), 0, "**error**\n"},
        {"ns=4;s=MISSING", "I", kGood, 0, "**error**\n"},
        {"ns=4", "D", kGood, 0, ""},
        {"ns=4", "S", kBadNotFound, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.member);
        const std::string m = c.member;
        // The starting values are what a row expects for the result its member does not produce:
        // kGood for numeric reads, 0 for S reads.
        int status = kGood;
        double value = 0;
        std::string text;
        const std::string out = stdoutOf([&] {
            // Exactly one of these calls runs per row; a member name missing here would make no
            // call and fail on the empty output.
            if (m == "D") value = client.opcuaGetNodeValue(url, c.node);
            if (m == "I") value = client.opcuaGetNodeValueI(url, c.node);
            if (m == "UI32") value = client.opcuaGetNodeValueUI32(url, c.node);
            if (m == "UI16") value = client.opcuaGetNodeValueUI16(url, c.node);
            if (m == "UI8") value = client.opcuaGetNodeValueUI8(url, c.node);
            if (m == "B") value = client.opcuaGetNodeValueB(url, c.node) ? 1 : 0;
            if (m == "S") status = client.opcuaGetNodeValueS(url, c.node, &text);
        });
        EXPECT_EQ(out, reading(c.node) + c.traced);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(value, c.value);
    }
    // The table compares only the trace of text reads, so the text delivered to the caller is
    // checked here, by node text and by deck name.
    std::string text;
    EXPECT_EQ(client.opcuaGetNodeValueS(url, "ns=4;s=S99", &text), kGood);
    EXPECT_EQ(text, s99);
    EXPECT_EQ(client.opcuaDeckGetValueS(url, "LABEL", &text), kGood);
    EXPECT_EQ(text, "remote");
}

// Each setter fixes the type on the wire, whatever type the node has: a bool goes out as Int32 0
// or 1, and a text sent to the integer node XMODE is not converted but refused by the server as a
// type mismatch.
TEST_F(ClientOnMirror, WritesSendTheWireTypeAndAnswerTheServersStatus)
{
    start();
    // Status codes with the top bit set turn negative as int; this one is the -2145452032 seen in
    // the traced error lines.
    const int refused = static_cast<int>(ua::status::BadUserAccessDenied);
    const int mismatch = static_cast<int>(ua::status::BadTypeMismatch);
    struct Case {
        const char* label;
        std::function<int()> write;
        int status;
        std::string traced;  // the whole output at verbosity 1
        const char* sent;    // the Write the mirror receives
    };
    const std::string u16 = "ns=4;s=U16";
    // Unsigned setters cut the value to their width: 70000 becomes 70000 - 65536 = 4464, and -1
    // becomes 255 as a Byte and 4294967295 as a UInt32, which the trace prints as -1. They print
    // the value before and after the cut, then the usual write line with the uncut value, and an
    // error line if the server refuses. The plain setters print no error line; the refusal shows
    // in the returned status alone.
    const std::vector<Case> cases = {
        {"double", [&] { return client.opcuaSetNodeValue(url, "ns=4;s=WFCMD", 0.75); }, kGood,
         writing("ns=4;s=WFCMD") + "0.75\n", "WriteRequest ns=4;s=WFCMD Double 0.75"},
        {"int", [&] { return client.opcuaSetNodeValueI(url, "ns=4;s=XMODE", -2); }, kGood,
         writing("ns=4;s=XMODE") + "-2\n", "WriteRequest ns=4;s=XMODE Int32 -2"},
        {"bool", [&] { return client.opcuaSetNodeValueB(url, "ns=4;s=LIMACT", true); }, kGood,
         writing("ns=4;s=LIMACT") + "1\n", "WriteRequest ns=4;s=LIMACT Int32 1"},
        {"text", [&] { return client.opcuaSetNodeValueS(url, "ns=4;s=LABEL", "new label"); }, kGood,
         writing("ns=4;s=LABEL") + "new label\n", "WriteRequest ns=4;s=LABEL String \"new label\""},
        {"UI16 70000", [&] { return client.opcuaSetNodeValueUI16(url, u16, 70000); }, kGood,
         "SetNodeValueUI16 value = 70000\nSetNodeValueUI16 value_ui16 = 4464\n" + writing(u16) + "70000\n",
         "WriteRequest ns=4;s=U16 UInt16 4464"},
        {"UI8 -1", [&] { return client.opcuaSetNodeValueUI8(url, "ns=4;s=U8", -1); }, kGood,
         "SetNodeValueUI8 value = -1\nSetNodeValueUI8 value_ui8 = 255\n" + writing("ns=4;s=U8") + "-1\n",
         "WriteRequest ns=4;s=U8 Byte 255"},
        {"UI32 -1", [&] { return client.opcuaSetNodeValueUI32(url, "ns=4;s=U32", -1); }, kGood,
         "SetNodeValueUI32 value = -1\nSetNodeValueUI32 value_ui32 = -1\n" + writing("ns=4;s=U32") + "-1\n",
         "WriteRequest ns=4;s=U32 UInt32 4294967295"},
        // A refused write answers the server's status (every setter, not only the unsigned ones).
        {"refused int", [&] { return client.opcuaSetNodeValueI(url, "ns=4;s=REFUSE", 5); }, refused,
         writing("ns=4;s=REFUSE") + "5\n", "WriteRequest ns=4;s=REFUSE Int32 5"},
        {"refused UI32", [&] { return client.opcuaSetNodeValueUI32(url, "ns=4;s=REFUSE32", 5); }, refused,
         "SetNodeValueUI32 value = 5\nSetNodeValueUI32 value_ui32 = 5\n" + writing("ns=4;s=REFUSE32") +
             "5\nError: SetNodeValueUI32 rc = -2145452032\n",
         "WriteRequest ns=4;s=REFUSE32 UInt32 5"},
        {"wrong type", [&] { return client.opcuaSetNodeValueS(url, "ns=4;s=XMODE", "3"); }, mismatch,
         writing("ns=4;s=XMODE") + "3\n", "WriteRequest ns=4;s=XMODE String \"3\""},
        {"deck value", [&] { return client.opcuaDeckSetValueI(url, "REFUSE", 9); }, refused,
         writing("REFUSE") + "9\n", "WriteRequest ns=4;s=REFUSE Int32 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int status = -1;
        std::string out;
        // Output and requests are gathered around one single call, so both belong to this row
        // alone.
        const std::vector<std::string> sent = mirror->textsDuring([&] { out = stdoutOf([&] { status = c.write(); }); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.traced);
        // One request per write: the client neither reads the node's type first nor repeats a
        // refused write.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.sent);
    }
    // What was written reads back.
    EXPECT_EQ(client.opcuaGetNodeValue(url, "ns=4;s=WFCMD"), 0.75);
    // The cut value is what was stored, not the 70000 passed in.
    EXPECT_EQ(client.opcuaGetNodeValueUI16(url, u16), 4464);
    std::string label;
    EXPECT_EQ(client.opcuaGetNodeValueS(url, "ns=4;s=LABEL", &label), kGood);
    EXPECT_EQ(label, "new label");
}

// Any verbosity other than 0 traces alike, negative ones included. The lines the unsigned setters
// print on their own, the two values and the error, do not depend on it.
TEST_F(ClientOnMirror, VerbosityZeroSilencesTheTraceButNotTheUnsignedLines)
{
    start();
    for (int verbosity : {0, -1, 3}) {
        SCOPED_TRACE(verbosity);
        EXPECT_EQ(client.opcuaSetClientVerbosity(verbosity), 0);
        // A start value outside the tested ones shows that the getter really wrote through the
        // pointer.
        int stored = 99;
        EXPECT_EQ(client.opcuaGetClientVerbosity(&stored), 0);
        EXPECT_EQ(stored, verbosity);
        const std::string out = stdoutOf([&] {
            client.opcuaGetNodeValue(url, "ns=4;s=WFCMD");
            client.opcuaDeckGetValue(url, "WFCMD");
            // Writes back the 0.5 the node already holds, so the reads expect the same text in
            // each round.
            client.opcuaSetNodeValue(url, "ns=4;s=WFCMD", 0.5);
            client.opcuaSetNodeValueUI32(url, "ns=4;s=REFUSE32", 5);
        });
        const std::string unsignedLines =
            "SetNodeValueUI32 value = 5\nSetNodeValueUI32 value_ui32 = 5\n";
        const std::string refusedLine = "Error: SetNodeValueUI32 rc = -2145452032\n";
        if (verbosity == 0) {
            EXPECT_EQ(out, unsignedLines + refusedLine);
        } else {
            // The order matters: the write line falls between the unsigned setter's value lines
            // and its error line.
            EXPECT_EQ(out, reading("ns=4;s=WFCMD") + "0.5 \n" + reading("WFCMD") + "0.5 \n" + writing("ns=4;s=WFCMD") +
                               "0.5\n" + unsignedLines + writing("ns=4;s=REFUSE32") + "5\n" + refusedLine);
        }
    }
}

// Deck calls take a bare name and choose the namespace by kind: values go to 4, commands to 6,
// parameters to 7 and status to 8 on this mirror.
TEST_F(ClientOnMirror, DeckMembersAddressTheNamespaceOfTheirKind)
{
    start();
    client.opcuaSetClientVerbosity(0);
    std::string text;
    struct Case {
        const char* label;
        std::function<double()> call;
        double result;
        const char* sent;
    };
    // Row order counts. The reads come first and expect the mirror's initial values; the writes
    // after them change some of the same nodes, such as diagnosis_cint_rt_ok, which reads 1 and is
    // then set to 0. For setters and text reads the result is the status, and a true bool counts
    // as 1.
    const std::vector<Case> cases = {
        {"value", [&] { return client.opcuaDeckGetValue(url, "WFCMD"); }, 0.5, "ReadRequest ns=4;s=WFCMD"},
        {"value I", [&] { return client.opcuaDeckGetValueI(url, "XMODE"); }, 3, "ReadRequest ns=4;s=XMODE"},
        {"value B", [&] { return client.opcuaDeckGetValueB(url, "XMODE"); }, 1, "ReadRequest ns=4;s=XMODE"},
        {"value S", [&] { return client.opcuaDeckGetValueS(url, "LABEL", &text); }, kGood, "ReadRequest ns=4;s=LABEL"},
        {"status", [&] { return client.opcuaDeckGetStatus(url, "diagnosis_cint_rt_factor"); }, 1.5,
         "ReadRequest ns=8;s=diagnosis_cint_rt_factor"},
        {"status I", [&] { return client.opcuaDeckGetStatusI(url, "diagnosis_cint_rt_ok"); }, 1,
         "ReadRequest ns=8;s=diagnosis_cint_rt_ok"},
        {"status B", [&] { return client.opcuaDeckGetStatusB(url, "diagnosis_cint_rt_ok"); }, 1,
         "ReadRequest ns=8;s=diagnosis_cint_rt_ok"},
        {"status S", [&] { return client.opcuaDeckGetStatusS(url, "diagnosis_cint_error_msg", &text); }, kGood,
         "ReadRequest ns=8;s=diagnosis_cint_error_msg"},
        {"parameter", [&] { return client.opcuaDeckGetParamI(url, "parameter_verbosity"); }, 2,
         "ReadRequest ns=7;s=parameter_verbosity"},
        {"command", [&] { return client.opcuaDeckGetCmd(url, "command_run"); }, 0, "ReadRequest ns=6;s=command_run"},
        {"set value", [&] { return client.opcuaDeckSetValue(url, "WFCMD", 0.625); }, kGood,
         "WriteRequest ns=4;s=WFCMD Double 0.625"},
        {"set value B", [&] { return client.opcuaDeckSetValueB(url, "LIMACT", true); }, kGood,
         "WriteRequest ns=4;s=LIMACT Int32 1"},
        {"set value S", [&] { return client.opcuaDeckSetValueS(url, "LABEL", "deck"); }, kGood,
         "WriteRequest ns=4;s=LABEL String \"deck\""},
        {"set status", [&] { return client.opcuaDeckSetStatus(url, "diagnosis_cint_rt_factor", 2.5); }, kGood,
         "WriteRequest ns=8;s=diagnosis_cint_rt_factor Double 2.5"},
        {"set status I", [&] { return client.opcuaDeckSetStatusI(url, "diagnosis_cint_rt_ok", 0); }, kGood,
         "WriteRequest ns=8;s=diagnosis_cint_rt_ok Int32 0"},
        {"set status B", [&] { return client.opcuaDeckSetStatusB(url, "diagnosis_cint_rt_ok", true); }, kGood,
         "WriteRequest ns=8;s=diagnosis_cint_rt_ok Int32 1"},
        {"set status S", [&] { return client.opcuaDeckSetStatusS(url, "diagnosis_cint_error_msg", "bad"); }, kGood,
         "WriteRequest ns=8;s=diagnosis_cint_error_msg String \"bad\""},
        {"set parameter", [&] { return client.opcuaDeckSetParamI(url, "parameter_verbosity", 4); }, kGood,
         "WriteRequest ns=7;s=parameter_verbosity Int32 4"},
        {"set command", [&] { return client.opcuaDeckSetCmd(url, "command_integ_cint", 1); }, kGood,
         "WriteRequest ns=6;s=command_integ_cint Int32 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        double result = -1;
        const std::vector<std::string> sent = mirror->textsDuring([&] { result = c.call(); });
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.sent);
    }
    // Reads back one node each of text, command and number, to show that the writes reached the
    // nodes the getters use.
    EXPECT_EQ(client.opcuaDeckGetStatusS(url, "diagnosis_cint_error_msg", &text), kGood);
    EXPECT_EQ(text, "bad");
    EXPECT_EQ(client.opcuaDeckGetCmd(url, "command_integ_cint"), 1);
    EXPECT_EQ(client.opcuaDeckGetStatus(url, "diagnosis_cint_rt_factor"), 2.5);
}

// Namespace indexes come from the server's own list and not from fixed numbers. With one name left
// out, those behind it move down: diagnosis is at 7 here instead of 8, while object, ahead of the
// gap, is at 2.
TEST_F(ClientOnMirror, AMissingNamespaceFallsBackToNamespaceOne)
{
    start({"--without=namespace_variable"});
    // 0 marks a namespace the server does not list; the connect still succeeds.
    EXPECT_EQ(client.slot(0)->nsVariable, 0);
    EXPECT_EQ(client.slot(0)->nsObject, 2);
    EXPECT_EQ(client.slot(0)->nsDiagnosis, 7);
    client.opcuaSetClientVerbosity(0);
    double cint = 0;
    const std::vector<std::string> sent = mirror->textsDuring([&] { cint = client.opcuaDeckGetValue(url, "CINT"); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "ReadRequest ns=1;s=CINT");
    // A failed read would give 0, so 0.25 shows that a node in namespace 1 answered.
    EXPECT_EQ(cint, 0.25);
    EXPECT_EQ(client.opcuaDeckGetStatus(url, "diagnosis_cint_rt_factor"), 1.5);
}

// The client keeps its own copy of CINT, read here by cint(). A numeric or bool deck value write
// with exactly that name on a known connection updates it, even when the server refuses the write.
// Other spellings, the status kind, node texts, unknown connections and text writes leave it
// alone.
TEST_F(ClientOnMirror, WritesOfCintKeepTheValueWrittenEvenWhenRefused)
{
    start();
    client.opcuaSetClientVerbosity(0);
    const int mismatch = static_cast<int>(ua::status::BadTypeMismatch);
    struct Case {
        const char* label;
        std::function<int()> write;
        int status;
        double cint;  // afterwards
    };
    // The rows build on each other: 0.5 from the first must survive the next four, the refused int
    // sets 3, the refused bool sets 1, and the text "2" leaves that 1 in place.
    const std::vector<Case> cases = {
        {"value", [&] { return client.opcuaDeckSetValue(url, "CINT", 0.5); }, kGood, 0.5},
        {"other case", [&] { return client.opcuaDeckSetValue(url, "cint", 0.9); },
         static_cast<int>(ua::status::BadNodeIdUnknown), 0.5},
        {"status kind", [&] { return client.opcuaDeckSetStatus(url, "CINT", 0.8); },
         static_cast<int>(ua::status::BadNodeIdUnknown), 0.5},
        {"node text", [&] { return client.opcuaSetNodeValue(url, "ns=4;s=CINT", 0.7); }, kGood, 0.5},
        {"unknown id", [&] { return client.opcuaDeckSetValue(url + "/x", "CINT", 0.6); }, kBadNotFound, 0.5},
        {"int refused", [&] { return client.opcuaDeckSetValueI(url, "CINT", 3); }, mismatch, 3},
        {"bool refused", [&] { return client.opcuaDeckSetValueB(url, "CINT", true); }, mismatch, 1},
        {"text", [&] { return client.opcuaDeckSetValueS(url, "CINT", "2"); }, mismatch, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.write(), c.status);
        EXPECT_EQ(client.cint(), c.cint);
    }
}

// Calls that cannot name a connection or a node, or that pass a null text, end in the client.
// Numeric and bool reads then give 0, while text reads and writes give kBadNotFound.
TEST_F(ClientOnMirror, BadInputIsRefusedWithoutARequest)
{
    start();
    // Well formed but never connected, so the lookup by id fails before any traffic.
    const std::string unknown = "opc.tcp://127.0.0.1:1";
    // Shared by the text reads below and compared after the loop: a refused read must not clear or
    // change the caller's string.
    std::string text = "untouched";
    struct Case {
        const char* label;
        std::function<double()> call;
        double result;
    };
    const std::vector<Case> cases = {
        {"read, unknown id", [&] { return client.opcuaGetNodeValue(unknown, "ns=4;s=WFCMD"); }, 0.0},
        {"read S, unknown id", [&] { return client.opcuaGetNodeValueS(unknown, "ns=4;s=LABEL", &text); }, kBadNotFound},
        {"deck read, unknown id", [&] { return client.opcuaDeckGetValue(unknown, "WFCMD"); }, 0.0},
        {"deck read B, unknown id", [&] { return client.opcuaDeckGetStatusB(unknown, "diagnosis_cint_rt_ok"); }, 0},
        {"deck read S, unknown id", [&] { return client.opcuaDeckGetStatusS(unknown, "diagnosis_cint_error_msg", &text); },
         kBadNotFound},
        {"write, unknown id", [&] { return client.opcuaSetNodeValueI(unknown, "ns=4;s=XMODE", 1); }, kBadNotFound},
        {"unsigned write, unknown id", [&] { return client.opcuaSetNodeValueUI16(unknown, "ns=4;s=U16", 1); },
         kBadNotFound},
        {"deck write, unknown id", [&] { return client.opcuaDeckSetCmd(unknown, "command_run", 1); }, kBadNotFound},
        {"write without ns", [&] { return client.opcuaSetNodeValue(url, "s=WFCMD", 1.0); }, kBadNotFound},
        {"write without s", [&] { return client.opcuaSetNodeValueS(url, "ns=4", "x"); }, kBadNotFound},
        {"unsigned write without s", [&] { return client.opcuaSetNodeValueUI8(url, "ns=4;S=U8", 1); }, kBadNotFound},
        {"read without ns", [&] { return client.opcuaGetNodeValueI(url, "s=XMODE"); }, 0},
        {"read S without s", [&] { return client.opcuaGetNodeValueS(url, "ns=4", &text); }, kBadNotFound},
        {"null value text", [&] { return client.opcuaDeckSetValueS(url, "LABEL", nullptr); }, kBadNotFound},
        {"null status text", [&] { return client.opcuaDeckSetStatusS(url, "diagnosis_cint_error_msg", nullptr); },
         kBadNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        double result = -1;
        const std::vector<std::string> sent = mirror->textsDuring([&] { result = c.call(); });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(sent.empty()) << sent[0];
    }
    EXPECT_EQ(text, "untouched");
    // No trace line names a connection that does not exist; a bad node text has begun its line.
    EXPECT_EQ(stdoutOf([&] { client.opcuaDeckGetValue(unknown, "WFCMD"); }), "");
    // An unsigned setter looks up the connection before it prints its value lines, so an unknown
    // id stays silent here too.
    EXPECT_EQ(stdoutOf([&] { client.opcuaSetNodeValueUI32(unknown, "ns=4;s=U32", 1); }), "");
    EXPECT_EQ(stdoutOf([&] { client.opcuaGetNodeValue(url, "s=WFCMD"); }), reading("s=WFCMD"));
    // With a known connection the value lines come before the node text is checked: 300 is cut to
    // 300 - 256 = 44, and the write line is printed whole although nothing is sent. No error line
    // follows.
    EXPECT_EQ(stdoutOf([&] { client.opcuaSetNodeValueUI8(url, "ns=4", 300); }),
              "SetNodeValueUI8 value = 300\nSetNodeValueUI8 value_ui8 = 44\n" + writing("ns=4") + "300\n");
}
