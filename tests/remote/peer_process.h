#pragma once
// A node-opcua peer for the protocol tests: one node script of tests/remote/peer run as a child
// process with HOME in the build tree (node-opcua keeps its certificates there), its standard
// input held open and its standard output read line by line without blocking. The peer is ended
// by its pid when the object goes; the scripts also end themselves after 60 s.
#include <string>
#include <vector>

namespace uatest {

class PeerProcess {
public:
    // Starts `node <script> <args...>` (Debian's Python, testsupport::debianPython(), for a
    // ".py" script); script is a file name in tests/remote/peer.
    PeerProcess(const std::string& script, const std::vector<std::string>& args);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads what the peer printed, waiting at most waitMs; false when it has ended and nothing is
    // left.
    bool poll(int waitMs);
    // Waits (reading) until a line starting with prefix arrives: the rest of the line, or "" after
    // timeoutMs or when the peer ended.
    std::string waitForLine(const std::string& prefix, int timeoutMs);
    // True once the peer has exited; exitCode() then tells its status.
    bool finished();
    int exitCode() const { return exitCode_; }
    // Every complete line read so far.
    const std::vector<std::string>& lines() const { return lines_; }
    // The first line starting with prefix (without it), "" when none.
    std::string lineAfter(const std::string& prefix) const;
    std::string allOutput() const;
    void stop();

private:
    int pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    int exitCode_ = -1;
    bool exited_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
};

// True when node and the peer's packages are installed (tests are skipped otherwise).
bool peerAvailable();

// True when node is installed: enough for the peers that use only node's own modules.
bool nodeAvailable();

// A port of 16700 to 17000 (the ports a deck's server takes) that nothing on 127.0.0.1 listens
// on now; the search starts at a place of this process's own, so that test processes running at
// once rarely meet. 0 when every port is taken.
int freeServerPort();

// The name of the peer's HOME folder under ./ua-peer-home: one per test, so that peers started
// at the same time never create their certificates in one folder (peer_home.cpp for the tests).
std::string peerHomeName();

}  // namespace uatest
