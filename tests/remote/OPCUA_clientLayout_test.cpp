// The virtual table of the deck client, which generated model code calls through: its order, and
// the aliases that reach whatever a derived class puts in their operation's place.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OPCUA_clientSupport.h"
#include "remote/EOpcuaClient.h"

namespace {

// Pins how calls through EOpcuaClient's virtual table resolve, in two tests that need no server.
// The first takes the table slot of each listed method from clienttest::vtableEntryOf and compares
// it with the method's place in a hand-kept list. The second derives Recorder, whose overrides
// note their own tag and return a fixed number, then calls each OPCUA_ alias through a base
// reference and checks which override ran. Both lists follow the class declaration, so a change to
// its virtual functions has to be made here too.
#define ENTRY(name) {#name, clienttest::vtableEntryOf(&EOpcuaClient::name)}

// Filled by ENTRY through brace initialization, so the order of the two fields must stay name
// first, slot second.
struct Entry {
    const char* name;
    // Slot number counted from the start of the table, not a byte offset: the first function has
    // 0, the next 1. It is a long so that it compares with the computed slot without a sign
    // mismatch.
    long entry;
};

}  // namespace

// The position of a row states which slot is expected, so the rows must stay in declaration order
// and must not be sorted or grouped. A virtual function inserted in the middle of the class moves
// every later slot by one, and callers compiled against the old order would then reach the
// neighbouring function. That shows up here as a run of failures starting at the insertion.
TEST(ClientLayout, TheVirtualTableKeepsItsOrder)
{
    // The base's two, then the destructor's two entries (complete and deleting), then the table.
    const std::vector<Entry> entries = {
        ENTRY(setMainModelPtr),
        ENTRY(mainModelPtr),
        ENTRY(opcuaConnect),
        ENTRY(opcuaDisconnect),
        ENTRY(opcuaDisconnectAll),
        ENTRY(opcuaSetClientVerbosity),
        ENTRY(opcuaGetClientVerbosity),
        ENTRY(opcuaSetNodeValue),
        ENTRY(opcuaSetNodeValueI),
        ENTRY(opcuaSetNodeValueUI8),
        ENTRY(opcuaSetNodeValueUI16),
        ENTRY(opcuaSetNodeValueUI32),
        ENTRY(opcuaSetNodeValueB),
        ENTRY(opcuaSetNodeValueS),
        ENTRY(opcuaGetNodeValue),
        ENTRY(opcuaGetNodeValueI),
        ENTRY(opcuaGetNodeValueUI8),
        ENTRY(opcuaGetNodeValueUI16),
        ENTRY(opcuaGetNodeValueUI32),
        ENTRY(opcuaGetNodeValueB),
        ENTRY(opcuaGetNodeValueS),
        ENTRY(opcuaDeckSetBusValues),
        ENTRY(opcuaDeckGetBusValues),
        ENTRY(opcuaDeckSetValue),
        ENTRY(opcuaDeckSetValueI),
        ENTRY(opcuaDeckSetValueB),
        ENTRY(opcuaDeckSetValueS),
        ENTRY(opcuaDeckSetCmd),
        ENTRY(opcuaDeckSetParamI),
        ENTRY(opcuaDeckSetStatus),
        ENTRY(opcuaDeckSetStatusI),
        ENTRY(opcuaDeckSetStatusB),
        ENTRY(opcuaDeckSetStatusS),
        ENTRY(opcuaDeckGetValue),
        ENTRY(opcuaDeckGetValueI),
        ENTRY(opcuaDeckGetValueB),
        ENTRY(opcuaDeckGetValueS),
        ENTRY(opcuaDeckGetCmd),
        ENTRY(opcuaDeckGetParamI),
        ENTRY(opcuaDeckGetStatus),
        ENTRY(opcuaDeckGetStatusI),
        ENTRY(opcuaDeckGetStatusB),
        ENTRY(opcuaDeckGetStatusS),
        ENTRY(opcuaDeckGetOverheadINTEGCINT),
        ENTRY(opcuaDeckDoRESET),
        ENTRY(opcuaDeckDoRESET_async),
        ENTRY(opcuaDeckDoINTEGCINT),
        ENTRY(opcuaDeckDoINTEGCINT_parallel),
        ENTRY(opcuaDeckDoINTEGCINT_async),
        ENTRY(opcuaDeckWait),
        ENTRY(opcuaDeckDoSAVESTATE),
        ENTRY(opcuaDeckDoRESTORESTATE),
        ENTRY(opcuaDeckDeploy),
        ENTRY(opcuaDeckDoRUN),
        ENTRY(opcuaDeckDoRUN_async),
        ENTRY(OPCUA_connect),
        ENTRY(OPCUA_disconnect),
        ENTRY(OPCUA_disconnectAll),
        ENTRY(OPCUA_masterSetVerbosity),
        ENTRY(OPCUA_masterGetVerbosity),
        ENTRY(OPCUA_setNodeValue),
        ENTRY(OPCUA_setNodeValueI),
        ENTRY(OPCUA_setNodeValueUI16),
        ENTRY(OPCUA_setNodeValueB),
        ENTRY(OPCUA_setNodeValueS),
        ENTRY(OPCUA_getNodeValue),
        ENTRY(OPCUA_getNodeValueI),
        ENTRY(OPCUA_getNodeValueUI16),
        ENTRY(OPCUA_getNodeValueB),
        ENTRY(OPCUA_getNodeValueS),
        ENTRY(OPCUA_setValue),
        ENTRY(OPCUA_setValueI),
        ENTRY(OPCUA_setValueB),
        ENTRY(OPCUA_setValueS),
        ENTRY(OPCUA_setCmd),
        ENTRY(OPCUA_setParamI),
        ENTRY(OPCUA_setStatus),
        ENTRY(OPCUA_setStatusI),
        ENTRY(OPCUA_setStatusB),
        ENTRY(OPCUA_setStatusS),
        ENTRY(OPCUA_getValue),
        ENTRY(OPCUA_getValueI),
        ENTRY(OPCUA_getValueB),
        ENTRY(OPCUA_getValueS),
        ENTRY(OPCUA_getCmd),
        ENTRY(OPCUA_getParamI),
        ENTRY(OPCUA_getStatus),
        ENTRY(OPCUA_getStatusI),
        ENTRY(OPCUA_getStatusB),
        ENTRY(OPCUA_getStatusS),
        ENTRY(OPCUA_getOverheadINTEGCINT),
        ENTRY(OPCUA_doRESET),
        ENTRY(OPCUA_doINTEGCINT),
        ENTRY(OPCUA_doINTEGCINT_parallel),
        ENTRY(OPCUA_doSAVESTATE),
        ENTRY(OPCUA_doRESTORESTATE),
        ENTRY(OPCUA_deploy),
        ENTRY(OPCUA_doRUN),
    };
    // 2 functions of the base, 53 opcua operations and 43 OPCUA_ aliases make 98 rows. The sum is
    // kept in parts so that a changed group is easy to find; a row lost or doubled in the list
    // stops the test before it reports shifted slots.
    ASSERT_EQ(entries.size(), 2u + 53u + 43u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        // The destructor's two slots, 2 and 3, have no row, so rows from index 2 on sit two slots
        // further. Row 1 (mainModelPtr) expects 1, row 2 (opcuaConnect) expects 4, and the last
        // row, 97 (OPCUA_doRUN), expects 99. EXPECT rather than ASSERT lets one run show all the
        // rows that moved.
        EXPECT_EQ(entries[i].entry, static_cast<long>(i < 2 ? i : i + 2));
    }
}

namespace {

// Every operation that has an alias, overridden to say that it was the one called.
class Recorder : public EOpcuaClient {
public:
    // A null pointer is enough for the base, since the overrides below use nothing but the called
    // field.
    Recorder() : EOpcuaClient(nullptr) {}
    // Tag of the override that ran last. Empty means that none ran since the test cleared it.
    std::string called;

    // Parameters stay unnamed because only the dispatch is tested, not the arguments passed on.
    // The override keyword matters: if a signature in the base changes, this stops compiling
    // instead of quietly becoming a new function that no alias reaches.
    int opcuaConnect(const std::string&, const bool&) override { return said("connect"); }
    int opcuaDisconnect(const std::string&) override { return said("disconnect"); }
    int opcuaDisconnectAll() override { return said("disconnectAll"); }
    int opcuaSetClientVerbosity(int) override { return said("setVerbosity"); }
    // The pointer is not written through, so the caller's variable keeps its value; the same holds
    // for the string outputs of the S readers.
    int opcuaGetClientVerbosity(int*) override { return said("getVerbosity"); }
    int opcuaSetNodeValue(const std::string&, const std::string&, double) override { return said("setNode"); }
    int opcuaSetNodeValueI(const std::string&, const std::string&, int) override { return said("setNodeI"); }
    int opcuaSetNodeValueUI16(const std::string&, const std::string&, int) override { return said("setNodeUI16"); }
    int opcuaSetNodeValueB(const std::string&, const std::string&, bool) override { return said("setNodeB"); }
    int opcuaSetNodeValueS(const std::string&, const std::string&, const std::string&) override
    {
        return said("setNodeS");
    }
    // The int 7 converts to exactly 7.0, so the test can compare double results with ==.
    double opcuaGetNodeValue(const std::string&, const std::string&) override { return said("getNode"); }
    int opcuaGetNodeValueI(const std::string&, const std::string&) override { return said("getNodeI"); }
    int opcuaGetNodeValueUI16(const std::string&, const std::string&) override { return said("getNodeUI16"); }
    // A bool cannot carry the 7, so the comparison yields true, and the test's lambda for this
    // alias turns true back into 7. The other B readers do the same.
    bool opcuaGetNodeValueB(const std::string&, const std::string&) override { return said("getNodeB") != 0; }
    int opcuaGetNodeValueS(const std::string&, const std::string&, std::string*) override { return said("getNodeS"); }
    int opcuaDeckSetValue(const std::string&, const std::string&, double) override { return said("setValue"); }
    int opcuaDeckSetValueI(const std::string&, const std::string&, int) override { return said("setValueI"); }
    int opcuaDeckSetValueB(const std::string&, const std::string&, bool) override { return said("setValueB"); }
    int opcuaDeckSetValueS(const std::string&, const std::string&, const char*) override { return said("setValueS"); }
    int opcuaDeckSetCmd(const std::string&, const std::string&, int) override { return said("setCmd"); }
    int opcuaDeckSetParamI(const std::string&, const std::string&, int) override { return said("setParamI"); }
    int opcuaDeckSetStatus(const std::string&, const std::string&, double) override { return said("setStatus"); }
    int opcuaDeckSetStatusI(const std::string&, const std::string&, int) override { return said("setStatusI"); }
    int opcuaDeckSetStatusB(const std::string&, const std::string&, bool) override { return said("setStatusB"); }
    int opcuaDeckSetStatusS(const std::string&, const std::string&, const char*) override { return said("setStatusS"); }
    double opcuaDeckGetValue(const std::string&, const std::string&) override { return said("getValue"); }
    int opcuaDeckGetValueI(const std::string&, const std::string&) override { return said("getValueI"); }
    bool opcuaDeckGetValueB(const std::string&, const std::string&) override { return said("getValueB") != 0; }
    int opcuaDeckGetValueS(const std::string&, const std::string&, std::string*) override { return said("getValueS"); }
    int opcuaDeckGetCmd(const std::string&, const std::string&) override { return said("getCmd"); }
    int opcuaDeckGetParamI(const std::string&, const std::string&) override { return said("getParamI"); }
    double opcuaDeckGetStatus(const std::string&, const std::string&) override { return said("getStatus"); }
    int opcuaDeckGetStatusI(const std::string&, const std::string&) override { return said("getStatusI"); }
    bool opcuaDeckGetStatusB(const std::string&, const std::string&) override { return said("getStatusB") != 0; }
    int opcuaDeckGetStatusS(const std::string&, const std::string&, std::string*) override { return said("getStatusS"); }
    double opcuaDeckGetOverheadINTEGCINT(const std::string&) override { return said("overhead"); }
    int opcuaDeckDoRESET(const std::string&) override { return said("reset"); }
    int opcuaDeckDoINTEGCINT(const std::string&) override { return said("integcint"); }
    int opcuaDeckDoINTEGCINT_parallel() override { return said("parallel"); }
    int opcuaDeckDoSAVESTATE(const std::string&, const std::string&) override { return said("save"); }
    int opcuaDeckDoRESTORESTATE(const std::string&, const std::string&) override { return said("restore"); }
    // The tags differ from one another, so an alias wired to a neighbouring operation with the
    // same signature is still told apart.
    int opcuaDeckDeploy(const std::string&, int, const std::string&, int, int) override { return said("deploy"); }
    int opcuaDeckDoRUN(const std::string&) override { return said("run"); }

private:
    // Shared body of the overrides: it stores the tag and returns 7. The number only has to be one
    // that an alias would not give by itself, unlike 0 or 1, so that getting it back shows that
    // the override's result was passed through.
    int said(const char* name)
    {
        called = name;
        return 7;
    }
};

}  // namespace

// An alias must go through the virtual call, not straight to the base's own code; otherwise a
// derived class that replaces an operation would be bypassed whenever the old name is used. Each
// case checks both the operation reached and the result handed back.
TEST(ClientLayout, EachAliasCallsItsOperationAsADerivedClassReplacedIt)
{
    Recorder r;
    EOpcuaClient& client = r;  // called as generated code calls: through the base
    // Nothing is contacted at this address, because the overridden connect returns at once.
    const std::string id = "opc.tcp://127.0.0.1:16750";
    std::string text;
    int value = 0;
    struct Case {
        const char* called;
        // One type for aliases that return int, double or bool: int results widen to double
        // without loss. The bool aliases need the explicit "? 7 : 0", since a plain true would
        // arrive as 1 and fail the comparison with 7.
        std::function<double()> alias;
    };
    // Each row pairs the tag that Recorder stores with a call of the alias expected to produce it.
    // The lambdas capture by reference, so client, id, text and value must outlive the loop below.
    const std::vector<Case> cases = {
        {"connect", [&] { return client.OPCUA_connect(id, false); }},
        {"disconnect", [&] { return client.OPCUA_disconnect(id); }},
        {"disconnectAll", [&] { return client.OPCUA_disconnectAll(); }},
        {"setVerbosity", [&] { return client.OPCUA_masterSetVerbosity(2); }},
        {"getVerbosity", [&] { return client.OPCUA_masterGetVerbosity(&value); }},
        {"setNode", [&] { return client.OPCUA_setNodeValue(id, "ns=4;s=A", 1.0); }},
        {"setNodeI", [&] { return client.OPCUA_setNodeValueI(id, "ns=4;s=A", 1); }},
        {"setNodeUI16", [&] { return client.OPCUA_setNodeValueUI16(id, "ns=4;s=A", 1); }},
        {"setNodeB", [&] { return client.OPCUA_setNodeValueB(id, "ns=4;s=A", true); }},
        {"setNodeS", [&] { return client.OPCUA_setNodeValueS(id, "ns=4;s=A", "x"); }},
        {"getNode", [&] { return client.OPCUA_getNodeValue(id, "ns=4;s=A"); }},
        {"getNodeI", [&] { return client.OPCUA_getNodeValueI(id, "ns=4;s=A"); }},
        {"getNodeUI16", [&] { return client.OPCUA_getNodeValueUI16(id, "ns=4;s=A"); }},
        {"getNodeB", [&] { return client.OPCUA_getNodeValueB(id, "ns=4;s=A") ? 7 : 0; }},
        {"getNodeS", [&] { return client.OPCUA_getNodeValueS(id, "ns=4;s=A", &text); }},
        {"setValue", [&] { return client.OPCUA_setValue(id, "A", 1.0); }},
        {"setValueI", [&] { return client.OPCUA_setValueI(id, "A", 1); }},
        {"setValueB", [&] { return client.OPCUA_setValueB(id, "A", true); }},
        {"setValueS", [&] { return client.OPCUA_setValueS(id, "A", "x"); }},
        {"setCmd", [&] { return client.OPCUA_setCmd(id, "A", 1); }},
        {"setParamI", [&] { return client.OPCUA_setParamI(id, "A", 1); }},
        {"setStatus", [&] { return client.OPCUA_setStatus(id, "A", 1.0); }},
        {"setStatusI", [&] { return client.OPCUA_setStatusI(id, "A", 1); }},
        {"setStatusB", [&] { return client.OPCUA_setStatusB(id, "A", true); }},
        {"setStatusS", [&] { return client.OPCUA_setStatusS(id, "A", "x"); }},
        {"getValue", [&] { return client.OPCUA_getValue(id, "A"); }},
        {"getValueI", [&] { return client.OPCUA_getValueI(id, "A"); }},
        {"getValueB", [&] { return client.OPCUA_getValueB(id, "A") ? 7 : 0; }},
        {"getValueS", [&] { return client.OPCUA_getValueS(id, "A", &text); }},
        {"getCmd", [&] { return client.OPCUA_getCmd(id, "A"); }},
        {"getParamI", [&] { return client.OPCUA_getParamI(id, "A"); }},
        {"getStatus", [&] { return client.OPCUA_getStatus(id, "A"); }},
        {"getStatusI", [&] { return client.OPCUA_getStatusI(id, "A"); }},
        {"getStatusB", [&] { return client.OPCUA_getStatusB(id, "A") ? 7 : 0; }},
        {"getStatusS", [&] { return client.OPCUA_getStatusS(id, "A", &text); }},
        {"overhead", [&] { return client.OPCUA_getOverheadINTEGCINT(id); }},
        {"reset", [&] { return client.OPCUA_doRESET(id); }},
        {"integcint", [&] { return client.OPCUA_doINTEGCINT(id); }},
        {"parallel", [&] { return client.OPCUA_doINTEGCINT_parallel(); }},
        {"save", [&] { return client.OPCUA_doSAVESTATE(id, "state.rpt"); }},
        {"restore", [&] { return client.OPCUA_doRESTORESTATE(id, "state.rpt"); }},
        {"deploy", [&] { return client.OPCUA_deploy("deck", 1, "linux64_gcc", 16750, 1); }},
        {"run", [&] { return client.OPCUA_doRUN(id); }},
    };
    // The same 43 aliases as in the table test above; a new alias needs a row in both lists and
    // both counts raised.
    ASSERT_EQ(cases.size(), 43u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.called);
        // Without this an alias that reached no override would leave the previous row's tag in
        // place, and the failure message would name the wrong operation.
        r.called.clear();
        EXPECT_EQ(c.alias(), 7);
        EXPECT_EQ(r.called, c.called);
    }
}
