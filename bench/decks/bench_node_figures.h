#pragma once
// The figures of the node-opcua client (tests/remote/peer/deck_client.js) for one of its bench
// operations on a server, as benchmark counters: median_us, p99_us and the rate under the given
// name. The benchmark is skipped when node-opcua is missing, the server did not start (an empty
// url) or the client gave no figures.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TESK_serverProcess.h"
#include "peer_process.h"

namespace benchdecks {

inline void nodeClientFigures(benchmark::State& state, const std::string& url, const nlohmann::json& operation,
                              const char* rateName)
{
    if (!uatest::peerAvailable()) {
        state.SkipWithError("node-opcua peer not installed");
        return;
    }
    if (url.empty()) {
        state.SkipWithError("the server did not start");
        return;
    }
    nlohmann::json figures;
    for (auto _ : state) {
        const std::vector<nlohmann::json> results = decktest::runPlan(
            url, {{"login", decktest::defaultLogin()}, {"operations", nlohmann::json::array({operation})}});
        if (!results.empty()) figures = results[0];
    }
    if (!figures.is_object() || !figures.contains("median")) {
        state.SkipWithError("the node-opcua client gave no figures");
        return;
    }
    state.counters["median_us"] = figures["median"].get<double>();
    state.counters["p99_us"] = figures["p99"].get<double>();
    state.counters[rateName] = figures["rps"].get<double>();
}

}  // namespace benchdecks
