// The TJ1 server deck (its launcher on loopback) beside a node-opcua server with the same nodes
// (tests/remote/peer/deck_server.js), both driven by the same node-opcua client: a Read of the
// REAL node WFCMD, and a Call of "method_getbus" with 10, 100 and 1,000 R items. Each reports the
// median and the 99th percentile of the call's latency in microseconds and the calls per second,
// as the client measured them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "TESK_serverProcess.h"
#include "bench_node_figures.h"
#include "peer_process.h"

namespace uatest {
std::string peerHomeName() { return "bench-deck-server"; }
}  // namespace uatest

namespace {

using nlohmann::json;

// The deck's server, started once; "" when it does not listen.
const std::string& deckServerUrl()
{
    static decktest::ServerProcess server;
    static const std::string url = [] {
        const decktest::Launch launch{DECKLAUNCH_TJ1_OPCUA, {"-v", "0", "-p", "{PORT}"}, {}, ""};
        return server.start(launch) ? server.url() : std::string();
    }();
    return url;
}

const std::string& nodeServerUrl()
{
    static std::unique_ptr<uatest::PeerProcess> peer;
    static const std::string url = [] {
        peer = std::make_unique<uatest::PeerProcess>("deck_server.js", std::vector<std::string>{});
        const std::string port = peer->waitForLine("PORT ", 30000);
        return port.empty() ? std::string() : "opc.tcp://127.0.0.1:" + port;
    }();
    return url;
}

std::string busRequest(int items)
{
    static const char* const names[] = {"WFCMD", "N", "WFA", "T4", "FN"};
    std::string request;
    for (int i = 0; i < items; ++i) request += std::string(i == 0 ? "" : "*") + "R;" + names[i % 5];
    return request;
}

void measure(benchmark::State& state, const std::string& url, const json& operation)
{
    benchdecks::nodeClientFigures(state, url, operation, "calls_per_s");
}

json readOperation() { return {{"op", "benchRead"}, {"node", "ns=4;s=WFCMD"}, {"count", 2000}}; }

json getbusOperation(int items)
{
    return {{"op", "benchGetbus"}, {"input", busRequest(items)}, {"count", items >= 1000 ? 300 : 1000}};
}

void BM_DeckServer_Read(benchmark::State& s) { measure(s, deckServerUrl(), readOperation()); }
void BM_NodeServer_Read(benchmark::State& s) { measure(s, nodeServerUrl(), readOperation()); }
void BM_DeckServer_Getbus(benchmark::State& s)
{
    measure(s, deckServerUrl(), getbusOperation(static_cast<int>(s.range(0))));
}
void BM_NodeServer_Getbus(benchmark::State& s)
{
    measure(s, nodeServerUrl(), getbusOperation(static_cast<int>(s.range(0))));
}

BENCHMARK(BM_DeckServer_Read)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NodeServer_Read)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DeckServer_Getbus)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NodeServer_Getbus)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime();

}  // namespace
