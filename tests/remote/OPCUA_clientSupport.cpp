/*
 * Runs a mirror server as a child process and turns the lines it prints into the list of requests
 * that an operation caused. The constructor starts the peer, waits for its port and logs in a
 * second connection, the marker; when a step fails the marker stays null, so ready() must hold
 * before requests are recorded. A recording notes how many lines exist, runs the operation, then
 * reads a uniquely named node over the marker, and the line of that read closes the range.
 */
#include "OPCUA_clientSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace clienttest {

int ClientProbe::liveSlots() const
{
    int live = 0;
    for (int i = 0; i < clientCount; ++i)
        if (clients[i]->inUse && clients[i]->client != nullptr) ++live;
    return live;
}

Mirror::Mirror(const std::vector<std::string>& args, const std::string& login)
{
    peer_ = std::make_unique<uatest::PeerProcess>("deck_mirror.js", args);
    if (!peer_->started()) return;
    const std::string port = peer_->waitForLine("PORT ", 30000);
    if (port.empty()) return;
    url_ = "opc.tcp://127.0.0.1:" + port;
    ua::ClientConfig config = ua::clientConfigDefault();
    config.logger = nullptr;
    auto marker = std::make_unique<ua::Client>(config);
    const std::size_t colon = login.find(':');
    if (marker->connectUsername(url_, login.substr(0, colon), login.substr(colon + 1)) == ua::status::Good)
        marker_ = std::move(marker);
}

Mirror::~Mirror() = default;

std::vector<Request> Mirror::requestsDuring(const std::function<void()>& op)
{
    std::vector<Request> received;
    // Takes in what the peer has already printed, so that older lines fall before the count and
    // are not credited to op.
    peer_->poll(0);
    const std::size_t before = peer_->lines().size();
    op();
    // The growing number keeps the marker line of an earlier recording from ending this one.
    const std::string mark = "MARK_" + std::to_string(++marks_);
    ua::Variant ignored;
    // Result and value are ignored: the request only has to arrive and be printed.
    marker_->readValueAttribute(ua::NodeId::string(1, mark), ignored);
    const std::string end = " ReadRequest ns=1;s=" + mark;
    const auto endsTheCall = [&end](const std::string& line) {
        return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Kept across polls, so lines already searched are not searched again.
    std::size_t last = before;
    for (;;) {
        const std::vector<std::string>& lines = peer_->lines();
        for (; last < lines.size() && !endsTheCall(lines[last]); ++last) {
        }
        if (last < lines.size()) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the mirror did not see the marker " << mark << ":\n" << peer_->allOutput();
            // On a timeout the list is still empty: lines are parsed only once the end is known.
            return received;
        }
        peer_->poll(50);
    }
    const std::vector<std::string>& lines = peer_->lines();
    for (std::size_t i = before; i < last; ++i) {
        const std::string& line = lines[i];
        // In "REQ 7 ReadRequest ns=1;s=A" the search from 4 finds the blank after the channel,
        // giving channel 7 and the text "ReadRequest ns=1;s=A". Lines of another form are skipped.
        const std::size_t blank = line.find(' ', 4);
        if (line.compare(0, 4, "REQ ") != 0 || blank == std::string::npos) continue;
        received.push_back({std::atoi(line.substr(4, blank - 4).c_str()), line.substr(blank + 1)});
    }
    return received;
}

std::vector<std::string> Mirror::textsDuring(const std::function<void()>& op)
{
    std::vector<std::string> texts;
    for (const Request& r : requestsDuring(op)) texts.push_back(r.text);
    return texts;
}

std::string stdoutOf(const std::function<void()>& op)
{
    // GoogleTest allows one stdout capture at a time, so op must not call stdoutOf itself.
    testing::internal::CaptureStdout();
    op();
    return testing::internal::GetCapturedStdout();
}

}  // namespace clienttest
