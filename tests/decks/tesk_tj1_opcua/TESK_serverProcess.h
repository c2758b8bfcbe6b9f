#pragma once
// The TJ1 server deck as its users start it: a program (the launcher decklaunch_tj1_opcua, or a
// host that reports the server mode's result) run as a child in a work folder of its own, on a
// port from 16700 to 17000 found free at start (another one is tried when the server cannot
// listen), ended with SIGTERM by its pid, and failing the test when it ends with a sanitizer's
// report; and the node-opcua peer (deck_client.js) that runs a
// plan of operations on it.
#include <csignal>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace decktest {

struct Launch {
    std::string program;
    std::vector<std::string> args;          // after the program name; "{PORT}" becomes the port
    std::vector<std::string> environment;   // "NAME=value"
    std::string libraryFolder;              // put first on LD_LIBRARY_PATH when not empty
};

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the program and waits until it listens (true) or has ended (false).
    bool start(const Launch& launch);
    // Starts it on exactly this port; false when it ended instead of listening.
    bool startOn(const Launch& launch, int port);
    // Runs the program to its end without waiting for a listener (for start-up refusals).
    void runToEnd(const Launch& launch, int port, int timeoutMs);

    int port() const { return port_; }
    int pid() const { return pid_; }
    std::string url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }
    const std::string& folder() const { return work_.path(); }

    // SIGTERM (or the signal given), then waits for the end (at most timeoutMs); false when it
    // had to be killed.
    bool stop(int timeoutMs = 15000, int signal = SIGTERM);
    bool running();
    int exitStatus() const { return exitStatus_; }
    std::string standardOutput() const;
    std::string standardError() const;
    // The host's report ("result=N deck=..." on the error stream): N, or -1 without one.
    long long reportedResult() const;
    bool reportedDeckGone() const;

private:
    bool launch(const Launch& launch, int port);
    bool waitForListener(int timeoutMs);

    testsupport::TempDir work_;
    std::string program_;
    int pid_ = -1;
    int port_ = 0;
    int exitStatus_ = -1;
};

// Runs a plan with the node-opcua peer: the plan's results in order (nulls when the peer failed;
// `output` receives what it printed).
std::vector<nlohmann::json> runPlan(const std::string& url, const nlohmann::json& plan, std::string* output = nullptr);

// The default login of the deck's own client.
nlohmann::json defaultLogin();

// What the program needs beside it: a folder with a copy of the TJ1 server deck library and a
// "deck.dat" packed from its supplier configuration with the text `from` replaced by `to`.
std::string deckFolderWithConfig(const testsupport::TempDir& folder, const std::string& from, const std::string& to);

}  // namespace decktest
