// Round trips per second of EHTTPManager::sendRequestToDeck to the recording HTTP server on
// loopback (tests/remote/peer/http_server.js, quiet): each iteration is one connection, one
// request with a small JSON body, the sample reply read to the server's close and split.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "peer_process.h"
#include "remote/EHTTPManager.h"

namespace uatest {
std::string peerHomeName() { return "bench-http"; }
}  // namespace uatest

namespace {

void BM_SendRequestToDeck(benchmark::State& state)
{
    if (!uatest::nodeAvailable()) {
        state.SkipWithError("node is not installed");
        return;
    }
    uatest::PeerProcess server("http_server.js", std::vector<std::string>{"--reply=sample", "--quiet"});
    const std::string port = server.waitForLine("PORT ", 20000);
    if (port.empty()) {
        state.SkipWithError("the recording server did not start");
        return;
    }
    EHTTPManager manager(nullptr);
    std::string head, json;
    for (auto _ : state) {
        if (!manager.sendRequestToDeck("127.0.0.1", port, "deck", "{\"command\":\"status\"}", &head, &json)) {
            state.SkipWithError("a request failed");
            break;
        }
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Bounded: every round trip leaves a closed connection behind on the loopback.
BENCHMARK(BM_SendRequestToDeck)->Iterations(3000)->UseRealTime();

}  // namespace
