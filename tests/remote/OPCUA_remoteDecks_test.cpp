// Remote decks end to end on loopback: three TJ1 server decks deployed with the host program,
// driven by bus exchanges, asynchronous commands and one wait, compared with the reference
// computation; and a deck's state moved into another deck.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "OPCUA_clientSupport.h"
#include "OPCUA_deckHosts.h"
#include "remote/EOpcuaDeckBus.h"
#include "simula_fixture.h"
#include "test_support.h"

#ifdef TESK_TJ1_OPCUA_LIBRARY

using clienttest::ClientProbe;
using clienttest::DeckHost;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

using Row = std::map<std::string, std::string>;

// Fields are cut at each comma with no notion of quotes. An empty last field is lost, since
// getline finds nothing after the final comma: "a,,b," gives "a", "" and "b". An empty line gives
// no fields.
std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

// The final row of a steady case of the reference computation.
Row referencePoint(const std::string& name)
{
    std::istringstream in(readFile(DECKS_SOURCE_DIR "/reference/results/tj1_steady.csv"));
    std::string line;
    // The header gives the column names, so values are looked up by name and the order of columns
    // in the file does not matter.
    std::getline(in, line);
    const std::vector<std::string> columns = splitCsv(line);
    Row found;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = splitCsv(line);
        Row row;
        // The double bound copes with uneven rows: fields beyond the header are dropped, and
        // columns a short row lacks stay out of the map.
        for (std::size_t k = 0; k < fields.size() && k < columns.size(); ++k) row[columns[k]] = fields[k];
        // Looking up an absent column yields an empty string, so an incomplete row does not match.
        // If several rows match, the last one wins.
        if (row["case"] == name && row["final"] == "1") found = row;
    }
    // ASSERT cannot be used in a function that returns a value. After this failure the caller gets
    // an empty row, and its point.at() throws instead of comparing with nothing.
    EXPECT_FALSE(found.empty()) << name;
    return found;
}

// The REAL variables the deck's server offers (public outputs of the deck's manifest).
std::vector<std::string> publicReals()
{
    std::istringstream in(readFile(DECKS_SOURCE_DIR "/tj1/tj1.deckspec"));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string word;
        while (fields >> word) f.push_back(word);
        // Words count from zero: the name is word 0, the type word 1 and the access mark word 9.
        // The size test comes first so that shorter lines are skipped and not read past their end.
        if (f.size() > 9 && f[1] == "REAL" && f[9] == "P") names.push_back(f[0]);
    }
    return names;
}

// Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each test gets its own deck folder from SetUp, starts its hosts with deploy(), and leaves
// disconnecting and stopping them to TearDown, which also runs after a failed assertion.
class RemoteDecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.set("TEMP", nullptr);
        // TMP is the only one of the three variables given a path, the folder that deploy() also
        // hands to the hosts.
        env.set("TMP", temp.path().c_str());
        env.set("TMPDIR", nullptr);
        clienttest::makeDeckFolder(deck);
    }
    void TearDown() override
    {
        // The client lets go of its connections while the hosts still run; only then are they
        // stopped.
        client.opcuaDisconnectAll();
        // The checks in this loop are EXPECT, so a host that fails to stop does not keep the ones
        // after it from being stopped.
        for (const DeckHost& host : hosts) {
            EXPECT_TRUE(clienttest::stopDeckHost(host)) << host.pid;
            // In a sanitizer build the hosts are checked as the tests are.
            const std::string log = readFile(host.folder + "/dos.log");
            for (const char* report : {"ERROR: AddressSanitizer", "runtime error:"})
                EXPECT_EQ(log.find(report), std::string::npos) << log;
        }
    }
    // Callers must test HasFatalFailure() afterwards, because a failed ASSERT in here ends only
    // this function and not the test.
    void deploy(int count)
    {
        for (int k = 0; k < count; ++k) {
            DeckHost host;
            clienttest::deployDeckHost(client, deck.path(), temp.path(), made, host);
            // Without this return, a host whose deployment failed would be recorded and connected
            // to.
            if (HasFatalFailure()) return;
            // The host is recorded before the connection is tried, so TearDown stops it even when
            // connecting fails.
            hosts.push_back(host);
            ASSERT_EQ(client.opcuaConnect(host.url, false), 0);
        }
    }

    TestEnvironmentGuard env{{"TEMP", "TMP", "TMPDIR"}};
    TempDir temp;
    TempDir deck;
    testsupport::TestSimula model;
    // The client is built from the address of model, so model has to stay declared above it:
    // members are constructed in this order and destroyed in reverse.
    ClientProbe client{static_cast<INTEG_topClass*>(&model)};
    std::vector<std::string> made;
    std::vector<DeckHost> hosts;
};

}  // namespace

TEST_F(RemoteDecks, ThreeDecksRunByBusAndOneWaitMatchTheReference)
{
    if (HasFatalFailure()) return;
    deploy(3);
    // The loops below index hosts up to 2, which holds only if all three decks were deployed.
    if (HasFatalFailure()) return;
    client.opcuaSetClientVerbosity(0);
    const char* const cases[] = {"DESIGN", "PART_POWER", "CRUISE"};
    const char* const outputs[] = {"FN", "N", "T4", "SFC"};
    std::vector<EOpcuaDeckBus> out(3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k]);
        const Row point = referencePoint(cases[k]);
        EOpcuaDeckBus in;
        // The order of the names fixes the positions used below, which start at 1: WFCMD is 1, ALT
        // 2, MN 3 and CINT 4.
        for (const char* name : {"WFCMD", "ALT", "MN", "CINT"}) in.addNameR(name);
        in.setValueR(1, std::stod(point.at("WFCMD")));
        in.setValueR(2, std::stod(point.at("ALT")));
        in.setValueR(3, std::stod(point.at("MN")));
        in.setValueR(4, 0.1);
        ASSERT_EQ(client.opcuaDeckSetBusValues(hosts[k].url, &in), 0);
        // Only names go into the output bus here; its values are fetched after the run.
        for (const char* name : outputs) out[k].addNameR(name);
        out[k].addNameS("ENGSTATE");
    }
    // All runs are started before the single wait, so no deck's start depends on another deck's
    // result.
    for (const DeckHost& host : hosts) ASSERT_EQ(client.opcuaDeckDoRUN_async(host.url), 0);
    ASSERT_EQ(client.opcuaDeckWait(), 0);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k]);
        const Row point = referencePoint(cases[k]);
        ASSERT_EQ(client.opcuaDeckGetBusValues(hosts[k].url, &out[k]), 0);
        ASSERT_EQ(out[k].getSizeValuesR(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(outputs[i]);
            const double want = std::stod(point.at(outputs[i]));
            // The tolerance is relative: an expected 2000 allows a difference of 0.002.
            EXPECT_NEAR(out[k].getValueR(i + 1), want, 1e-6 * std::fabs(want));
        }
        ASSERT_EQ(out[k].getSizeValuesS(), 1);
        EXPECT_EQ(out[k].getValueS(1), "NORMAL");
    }

    // One communication interval on every deck at once, then one on each in turn.
    std::vector<double> before;
    for (const DeckHost& host : hosts) {
        ASSERT_EQ(client.opcuaDeckSetValue(host.url, "TSTOP", 10.0), 0);
        // The start time is read from each deck, so the checks below measure the step and do not
        // assume that time began at zero.
        before.push_back(client.opcuaDeckGetValue(host.url, "TIME"));
    }
    for (const DeckHost& host : hosts) ASSERT_EQ(client.opcuaDeckDoINTEGCINT_async(host.url), 0);
    ASSERT_EQ(client.opcuaDeckWait(), 0);
    for (std::size_t k = 0; k < hosts.size(); ++k) {
        SCOPED_TRACE(hosts[k].url);
        // One interval is the CINT of 0.1 sent over the bus.
        EXPECT_NEAR(client.opcuaDeckGetValue(hosts[k].url, "TIME"), before[k] + 0.1, 1e-12);
        EXPECT_GT(client.opcuaDeckGetStatus(hosts[k].url, "diagnosis_cint_rt_factor"), 0.0);
        // The asynchronous interval leaves the overhead at exactly zero; the parallel call further
        // down must make it positive.
        EXPECT_EQ(client.opcuaDeckGetOverheadINTEGCINT(hosts[k].url), 0.0);
    }
    EXPECT_EQ(client.opcuaDeckSetValue(hosts[0].url, "CINT", 0.1), 0);
    EXPECT_EQ(client.opcuaDeckDoINTEGCINT_parallel(), 0);
    for (std::size_t k = 0; k < hosts.size(); ++k) {
        SCOPED_TRACE(hosts[k].url);
        // Two intervals of 0.1 have passed since before[k] was read.
        EXPECT_NEAR(client.opcuaDeckGetValue(hosts[k].url, "TIME"), before[k] + 0.2, 1e-12);
        EXPECT_GT(client.opcuaDeckGetOverheadINTEGCINT(hosts[k].url), 0.0);
    }
}

TEST_F(RemoteDecks, AStateMovesBitExactIntoAnotherDeck)
{
    if (HasFatalFailure()) return;
    deploy(2);
    if (HasFatalFailure()) return;
    client.opcuaSetClientVerbosity(0);
    // These references point into hosts, which must not grow after this line.
    const std::string& a = hosts[0].url;
    const std::string& b = hosts[1].url;
    // A away from B's state: another point, one interval on.
    ASSERT_EQ(client.opcuaDeckSetValue(a, "WFCMD", 0.3), 0);
    ASSERT_EQ(client.opcuaDeckSetValue(a, "CINT", 0.1), 0);
    // Running A and stepping it gives it a state that B has not been brought to, so the equality
    // found later has to come from the restore.
    ASSERT_EQ(client.opcuaDeckDoRUN(a), 0);
    ASSERT_EQ(client.opcuaDeckDoINTEGCINT(a), 0);

    TempDir files;
    ASSERT_EQ(client.opcuaDeckDoSAVESTATE(a, files.file("a.rpt")), 0);
    const std::string saved = readFile(files.file("a.rpt"));
    EXPECT_FALSE(saved.empty());
    // The copy the client wrote must equal the host's own file byte for byte.
    EXPECT_EQ(saved, readFile(hosts[0].folder + "/state_out.rpt"));
    ASSERT_EQ(client.opcuaDeckDoRESTORESTATE(b, files.file("a.rpt")), 0);
    // B saves again right after restoring, with no run between that could change its state.
    ASSERT_EQ(client.opcuaDeckDoSAVESTATE(b, files.file("b.rpt")), 0);
    EXPECT_EQ(readFile(files.file("b.rpt")), saved);

    const std::vector<std::string> reals = publicReals();
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_GT(reals.size(), 10u);
    for (const std::string& name : reals) {
        SCOPED_TRACE(name);
        const double va = client.opcuaDeckGetValue(a, name);
        const double vb = client.opcuaDeckGetValue(b, name);
        EXPECT_TRUE(sameBits(va, vb)) << va << " " << vb;
    }
}

#endif
