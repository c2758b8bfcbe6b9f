// The deck client's remote commands on loopback against TJ1 server decks (their launcher, up to
// eight at once): SETBUS and GETBUS of 10, 100 and 1,000 reals against as many single value
// writes, and k = 1 to 8 decks stepped by asynchronous INTEGCINT writes and one wait against k
// synchronous INTEGCINT calls. Beside each, a node-opcua client (tests/remote/peer/deck_client.js)
// makes the same requests to the same servers and reports the median and the 99th percentile of
// one step in microseconds and the steps per second, as it measured them.
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TESK_serverProcess.h"
#include "bench_node_figures.h"
#include "peer_process.h"
#include "remote/EOpcuaClient.h"
#include "remote/EOpcuaDeckBus.h"

namespace uatest {
std::string peerHomeName() { return "bench-deck-commands"; }
}  // namespace uatest

namespace {

using nlohmann::json;

constexpr int kDecks = 8;
const char* const kInputs[] = {"WFCMD", "ALT", "MN", "T0", "P0"};
const double kInputValues[] = {0.5, 0.0, 0.0, 288.15, 101.325};
const char* const kOutputs[] = {"FN", "N", "T4", "SFC", "WFA"};

// The deck servers, started once, and one client connected to all of them; empty when one did
// not start.
struct Decks {
    std::vector<std::unique_ptr<decktest::ServerProcess>> servers;
    std::vector<std::string> urls;
    EOpcuaClient client{nullptr};

    Decks()
    {
        client.opcuaSetClientVerbosity(0);
        const decktest::Launch launch{DECKLAUNCH_TJ1_OPCUA, {"-v", "0", "-p", "{PORT}"}, {}, ""};
        for (int k = 0; k < kDecks; ++k) {
            auto server = std::make_unique<decktest::ServerProcess>();
            if (!server->start(launch) || client.opcuaConnect(server->url(), false) != 0) {
                urls.clear();
                return;
            }
            urls.push_back(server->url());
            servers.push_back(std::move(server));
            client.opcuaDeckSetValue(urls.back(), "TSTOP", 1e9);
            client.opcuaDeckSetValue(urls.back(), "CINT", 0.01);
        }
    }
};

Decks& decks()
{
    static Decks d;
    return d;
}

bool ready(benchmark::State& state)
{
    if (decks().urls.empty()) {
        state.SkipWithError("the deck servers did not start");
        return false;
    }
    return true;
}

void BM_Client_SetBus(benchmark::State& state)
{
    if (!ready(state)) return;
    EOpcuaDeckBus bus;
    for (int i = 0; i < state.range(0); ++i) {
        bus.addNameR(kInputs[i % 5]);
        bus.setValueR(i + 1, kInputValues[i % 5]);
    }
    for (auto _ : state)
        if (decks().client.opcuaDeckSetBusValues(decks().urls[0], &bus) != 0) state.SkipWithError("SETBUS failed");
}

void BM_Client_GetBus(benchmark::State& state)
{
    if (!ready(state)) return;
    EOpcuaDeckBus bus;
    for (int i = 0; i < state.range(0); ++i) bus.addNameR(kOutputs[i % 5]);
    for (auto _ : state)
        if (decks().client.opcuaDeckGetBusValues(decks().urls[0], &bus) != 0) state.SkipWithError("GETBUS failed");
}

void BM_Client_SingleWrites(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state)
        for (int i = 0; i < state.range(0); ++i)
            if (decks().client.opcuaDeckSetValue(decks().urls[0], kInputs[i % 5], kInputValues[i % 5]) != 0) {
                state.SkipWithError("a write failed");
                break;
            }
}

// A client of its own with the first k decks only: the wait serves every connection of its
// object, so connections beyond the k would be timed too.
std::unique_ptr<EOpcuaClient> clientOfDecks(int k)
{
    auto client = std::make_unique<EOpcuaClient>(nullptr);
    client->opcuaSetClientVerbosity(0);
    for (int i = 0; i < k; ++i)
        if (client->opcuaConnect(decks().urls[i], false) != 0) return nullptr;
    return client;
}

// One step of the first k decks: asynchronous INTEGCINT writes and one wait, or one
// synchronous INTEGCINT call after the other.
void decksClient(benchmark::State& state, bool async)
{
    if (!ready(state)) return;
    const int k = static_cast<int>(state.range(0));
    const std::unique_ptr<EOpcuaClient> client = clientOfDecks(k);
    if (!client) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < k; ++i) {
            const int rc = async ? client->opcuaDeckDoINTEGCINT_async(decks().urls[i])
                                 : client->opcuaDeckDoINTEGCINT(decks().urls[i]);
            if (rc != 0) state.SkipWithError("an INTEGCINT failed");
        }
        if (async && client->opcuaDeckWait() != 0) state.SkipWithError("the wait timed out");
    }
}
void BM_Client_DecksAsync(benchmark::State& s) { decksClient(s, true); }
void BM_Client_DecksSync(benchmark::State& s) { decksClient(s, false); }

// The node-opcua client's figures for one operation on the first deck.
void measureNode(benchmark::State& state, const json& operation)
{
    if (!ready(state)) return;
    benchdecks::nodeClientFigures(state, decks().urls[0], operation, "steps_per_s");
}

std::string busText(int items, const char* const* names, bool withValues)
{
    std::string text;
    for (int i = 0; i < items; ++i) {
        text += std::string(i == 0 ? "" : "*") + "R;" + names[i % 5];
        if (withValues) text += ";" + std::to_string(kInputValues[i % 5]);
    }
    return text;
}

int countFor(int items) { return items >= 1000 ? 200 : 1000; }

void BM_Node_SetBus(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    measureNode(s, {{"op", "benchCall"}, {"method", "method_setbus"}, {"input", busText(n, kInputs, true)}, {"count", countFor(n)}});
}
void BM_Node_GetBus(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    measureNode(s, {{"op", "benchCall"}, {"method", "method_getbus"}, {"input", busText(n, kOutputs, false)}, {"count", countFor(n)}});
}
void BM_Node_SingleWrites(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    measureNode(s, {{"op", "benchWrites"}, {"names", std::vector<std::string>(std::begin(kInputs), std::end(kInputs))}, {"writes", n}, {"count", n >= 1000 ? 10 : 100}});
}
void decksNode(benchmark::State& s, const char* mode)
{
    json urls = json::array();
    for (int k = 0; k < s.range(0) && k < static_cast<int>(decks().urls.size()); ++k) urls.push_back(decks().urls[k]);
    measureNode(s, {{"op", "benchDecks"}, {"urls", urls}, {"mode", mode}, {"count", 200}});
}
void BM_Node_DecksAsync(benchmark::State& s) { decksNode(s, "async"); }
void BM_Node_DecksSync(benchmark::State& s) { decksNode(s, "sync"); }

BENCHMARK(BM_Client_SetBus)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Node_SetBus)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Client_GetBus)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Node_GetBus)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Client_SingleWrites)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Node_SingleWrites)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Client_DecksAsync)->DenseRange(1, kDecks)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Node_DecksAsync)->DenseRange(1, kDecks)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Client_DecksSync)->DenseRange(1, kDecks)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Node_DecksSync)->DenseRange(1, kDecks)->Iterations(1)->UseRealTime();

}  // namespace
