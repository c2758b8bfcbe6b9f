#pragma once
// A TCP proxy on 127.0.0.1 between OPC UA clients and a server, served by a thread of its own,
// that makes the network unlucky on purpose: it holds back one of the server's messages for a
// while (passing the later ones on), drops a connection when the client sends one of its
// messages, or accepts connections and never answers. Messages are counted by their UA TCP
// chunks, from 1, per connection; the fault hits the first `connections` connections (all when
// -1).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets.h"

namespace uatest {

class FaultProxy {
public:
    enum class Fault { None, Delay, Drop, Silence };
    struct Plan {
        Fault fault = Fault::None;
        int message = 0;  // the server's message held back (Delay), the client's that drops (Drop)
        int delayMs = 0;
        int connections = -1;
    };

    FaultProxy(int serverPort, Plan plan) : serverPort_(serverPort), plan_(plan)
    {
        platform::SocketError err;
        listener_ = platform::tcpListen("127.0.0.1", 0, port_, err);
        EXPECT_GE(listener_, 0) << err.text();
        thread_ = std::thread([this] { run(); });
    }
    ~FaultProxy()
    {
        running_ = false;
        thread_.join();
        platform::socketClose(listener_);
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    std::string url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }
    // Connections accepted so far, and those of them the client still holds open.
    int accepted() const { return accepted_; }
    int open() const { return open_; }
    // Closes every connection now, on both sides.
    void dropAll() { dropAll_ = true; }

private:
    using Clock = std::chrono::steady_clock;

    struct Side {
        int socket = -1;
        std::string in;   // bytes received, not yet a whole chunk
        std::string out;  // bytes to send
        int messages = 0;
    };
    struct Held {
        Clock::time_point due;
        std::string chunk;
    };
    struct Pair {
        Side client;
        Side server;
        bool faulty = false;
        bool closed = false;
        std::deque<Held> held;
    };

    // The whole chunks at the front of `in`, taken out of it.
    static std::vector<std::string> chunks(std::string& in)
    {
        std::vector<std::string> out;
        while (in.size() >= 8) {
            std::uint32_t size = 0;
            std::memcpy(&size, in.data() + 4, 4);
            if (size < 8 || in.size() < size) break;
            out.push_back(in.substr(0, size));
            in.erase(0, size);
        }
        return out;
    }

    static bool receive(Side& side)
    {
        char buffer[65536];
        platform::SocketError err;
        for (;;) {
            const long got = platform::socketReceive(side.socket, buffer, sizeof buffer, err);
            if (got < 0) return false;
            if (got == 0) return true;
            side.in.append(buffer, static_cast<std::size_t>(got));
        }
    }

    static bool send(Side& side)
    {
        platform::SocketError err;
        while (!side.out.empty()) {
            const long sent = platform::socketSend(side.socket, side.out.data(), side.out.size(), err);
            if (sent < 0) return false;
            if (sent == 0) return true;
            side.out.erase(0, static_cast<std::size_t>(sent));
        }
        return true;
    }

    static void close(Pair& p)
    {
        platform::socketClose(p.client.socket);
        platform::socketClose(p.server.socket);
        p.closed = true;
    }

    void accept()
    {
        platform::SocketError err;
        const int fd = platform::tcpAccept(listener_, err);
        if (fd < 0) return;
        auto p = std::make_unique<Pair>();
        p->client.socket = fd;
        p->faulty = plan_.connections < 0 || accepted_ < plan_.connections;
        ++accepted_;
        if (!(p->faulty && plan_.fault == Fault::Silence)) {
            p->server.socket = platform::tcpConnect("127.0.0.1", serverPort_, 2000, err);
            if (p->server.socket < 0) {
                close(*p);
                return;
            }
        }
        pairs_.push_back(std::move(p));
    }

    // Moves what arrived from the client on to the server, and back, with the fault applied.
    void serve(Pair& p, bool clientReadable, bool serverReadable)
    {
        if (clientReadable && !receive(p.client)) return close(p);
        for (std::string& chunk : chunks(p.client.in)) {
            ++p.client.messages;
            if (p.faulty && plan_.fault == Fault::Drop && p.client.messages == plan_.message) return close(p);
            if (p.server.socket >= 0) p.server.out += chunk;
        }
        if (p.server.socket >= 0) {
            if (serverReadable && !receive(p.server)) return close(p);
            for (std::string& chunk : chunks(p.server.in)) {
                ++p.server.messages;
                if (p.faulty && plan_.fault == Fault::Delay && p.server.messages == plan_.message)
                    p.held.push_back({Clock::now() + std::chrono::milliseconds(plan_.delayMs), chunk});
                else
                    p.client.out += chunk;
            }
        }
        while (!p.held.empty() && Clock::now() >= p.held.front().due) {
            p.client.out += p.held.front().chunk;
            p.held.pop_front();
        }
        if (!send(p.client) || (p.server.socket >= 0 && !send(p.server))) close(p);
    }

    void run()
    {
        while (running_) {
            if (dropAll_) {
                for (auto& p : pairs_)
                    if (!p->closed) close(*p);
                dropAll_ = false;
            }
            std::vector<platform::PollEntry> entries(1);
            entries[0].socket = listener_;
            for (auto& p : pairs_) {
                platform::PollEntry e;
                e.socket = p->client.socket;
                e.wantWrite = !p->client.out.empty();
                entries.push_back(e);
                e.socket = p->server.socket;
                e.wantRead = p->server.socket >= 0;
                e.wantWrite = !p->server.out.empty();
                entries.push_back(e);
            }
            platform::SocketError err;
            platform::pollSockets(entries, 5, err);
            if (entries[0].readable) accept();
            for (std::size_t i = 0; i < pairs_.size() && 1 + 2 * i + 1 < entries.size(); ++i) {
                Pair& p = *pairs_[i];
                const platform::PollEntry& c = entries[1 + 2 * i];
                const platform::PollEntry& s = entries[2 + 2 * i];
                serve(p, c.readable || c.failed, s.socket >= 0 && (s.readable || s.failed));
            }
            pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const std::unique_ptr<Pair>& p) { return p->closed; }),
                         pairs_.end());
            open_ = static_cast<int>(pairs_.size());
        }
        for (auto& p : pairs_) close(*p);
    }

    int serverPort_;
    Plan plan_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<std::unique_ptr<Pair>> pairs_;
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
    std::atomic<bool> dropAll_{false};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace uatest
