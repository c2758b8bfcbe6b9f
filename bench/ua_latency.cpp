// Latency and throughput of one Read of a Double and one Call of a method with one String in and
// out, on loopback, in the four pairings of our OPC UA layer and node-opcua: ours -> ours,
// node-opcua -> ours, ours -> node-opcua and node-opcua -> node-opcua. Each reports the median and
// the 99th percentile of the request latency in microseconds and the requests per second; the
// node-opcua clients measure themselves (tests/remote/peer/client.js, scenario "bench").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"
#include "remote/ua/client.h"
#include "ua_test_server.h"

namespace uatest {
std::string peerHomeName() { return "bench"; }
}  // namespace uatest

namespace {

using Clock = std::chrono::steady_clock;

// Runs the server loop on a thread of its own, so that the benchmark thread can act as a client.
// The server is started before the thread begins to iterate it, and the destructor joins the
// thread before the members are destroyed.
class OurServer {
public:
    OurServer()
    {
        server.start();
        thread = std::thread([this] {
            while (running) server.server->runIterate(5);
        });
    }
    ~OurServer()
    {
        // Must come before the join: the thread leaves its loop only when it sees the flag
        // cleared, after the current runIterate call returns.
        running = false;
        thread.join();
    }
    uatest::TestServer server;
    // Atomic because the destructor writes it while the server thread reads it.
    std::atomic<bool> running{true};
    std::thread thread;
};

OurServer& ourServer()
{
    // Started by the first caller and shared by later benchmarks, so its start-up is not part of
    // any timed loop.
    static OurServer s;
    return s;
}

// The node-opcua server, started once; "" when node-opcua is not installed.
const std::string& peerServerUrl()
{
    // Static so that the process outlives the initialiser of url, which fills it. An empty url,
    // also the result when no port line arrives, is kept for the whole run, and the benchmarks
    // that need this server then skip.
    static std::unique_ptr<uatest::PeerProcess> peer;
    static std::string url = [] {
        if (!uatest::peerAvailable()) return std::string();
        peer = std::make_unique<uatest::PeerProcess>("server.js", std::vector<std::string>{});
        std::string port = peer->waitForLine("PORT ", 30000);
        return port.empty() ? std::string() : "opc.tcp://127.0.0.1:" + port;
    }();
    return url;
}

// Sorts the caller's samples in place and picks by index: of 5000 samples, the median is element
// 2500 and the 99th percentile element 4950. The rate divides the sample count by wall time, since
// the benchmarks are registered with UseRealTime.
void report(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["rps"] = benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}

// An empty url marks a server that is not available; ourClient checks it before connecting.
struct Target {
    std::string url;
    ua::NodeId readNode, object, method;
};

Target ours()
{
    return {ourServer().server.url, ua::NodeId::string(2, "REAL"), ua::NodeId::string(2, "server_methods"),
            ua::NodeId::string(3, "method_echo")};
}

// The same nodes are spelled out as text in BM_NodeToNode, so a change of ids must be made in both
// places.
Target node()
{
    return {peerServerUrl(), ua::NodeId::string(4, "d"), ua::NodeId::string(4, "methods"), ua::NodeId::string(5, "echo")};
}

void ourClient(benchmark::State& state, const Target& target, bool call)
{
    if (target.url.empty()) {
        state.SkipWithError("node-opcua peer not installed");
        return;
    }
    ua::ClientConfig config = ua::clientConfigDefault();
    config.logger = nullptr;
    ua::Client client(config);
    // Connecting happens before the timed loop, so session set-up is in neither the latencies nor
    // the rate.
    if (client.connectUsername(target.url, "user1", "quimbelt") != ua::status::Good) {
        state.SkipWithError(client.lastError().c_str());
        return;
    }
    std::vector<double> micros;
    std::vector<ua::Variant> input{ua::Variant::scalar<ua::TypeId::String>("ping")}, output;
    ua::Variant value;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ua::StatusCode rc = call ? client.call(target.object, target.method, input, output)
                                 : client.readValueAttribute(target.readNode, value);
        // The clock is read before push_back runs, so growth of the vector stays out of the
        // latency sample, although it does count in the overall rate.
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (rc != ua::status::Good) {
            state.SkipWithError(ua::statusCodeName(rc).c_str());
            break;
        }
    }
    report(state, micros);
}

// Runs client.js's bench scenario and takes over its figures.
void nodeClient(benchmark::State& state, const std::string& url, const std::vector<std::string>& nodes)
{
    if (url.empty() || !uatest::peerAvailable()) {
        state.SkipWithError("node-opcua peer not installed");
        return;
    }
    std::string line;
    // Each iteration starts a new client process, so the benchmark's own time includes that start;
    // the counters below come from the client's result line instead.
    for (auto _ : state) {
        std::vector<std::string> args{url, "bench", "--count=2000"};
        args.insert(args.end(), nodes.begin(), nodes.end());
        uatest::PeerProcess peer("client.js", args);
        line = peer.waitForLine("RESULT ", 55000);
    }
    // Finds the part first and then the key after it, so "median" under "call" is not taken from
    // "read". The offset key.size() + 3 skips two quotes and the colon: 9 characters for
    // "median":. A missing entry gives 0.
    auto number = [&](const std::string& part, const std::string& key) {
        std::size_t at = line.find("\"" + part + "\":");
        at = at == std::string::npos ? at : line.find("\"" + key + "\":", at);
        return at == std::string::npos ? 0.0 : std::stod(line.substr(at + key.size() + 3));
    };
    if (line.empty()) {
        state.SkipWithError("the node-opcua client gave no figures");
        return;
    }
    for (const char* part : {"read", "call"}) {
        state.counters[std::string(part) + "_median_us"] = number(part, "median");
        state.counters[std::string(part) + "_p99_us"] = number(part, "p99");
        state.counters[std::string(part) + "_rps"] = number(part, "rps");
    }
}

void BM_OursToOurs_Read(benchmark::State& s) { ourClient(s, ours(), false); }
void BM_OursToOurs_Call(benchmark::State& s) { ourClient(s, ours(), true); }
void BM_OursToNode_Read(benchmark::State& s) { ourClient(s, node(), false); }
void BM_OursToNode_Call(benchmark::State& s) { ourClient(s, node(), true); }
void BM_NodeToOurs(benchmark::State& s) { nodeClient(s, ourServer().server.url, {}); }
void BM_NodeToNode(benchmark::State& s)
{
    nodeClient(s, peerServerUrl(), {"--read=ns=4;s=d", "--object=ns=4;s=methods", "--method=ns=5;s=echo"});
}

// The iteration counts are fixed so that the percentiles rest on a known number of samples. Wall
// time is used because the work of the server is done outside the benchmark thread.
BENCHMARK(BM_OursToOurs_Read)->Iterations(5000)->UseRealTime();
BENCHMARK(BM_OursToOurs_Call)->Iterations(5000)->UseRealTime();
// One iteration is enough, as the client itself is asked for 2000 requests.
BENCHMARK(BM_NodeToOurs)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OursToNode_Read)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_OursToNode_Call)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_NodeToNode)->Iterations(1)->UseRealTime();

}  // namespace
