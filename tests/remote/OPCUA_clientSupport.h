#pragma once
// What the deck client's tests share: the client with its registry open to them, the node-opcua
// mirror of a deck's server (peer/deck_mirror.js) with the requests it received, and the
// standard output written during a call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "remote/EOpcuaClient.h"
#include "remote/ua/client.h"

namespace clienttest {

constexpr int kGood = 0;
constexpr int kBadNotFound = static_cast<int>(ua::status::BadNotFound);

class ClientProbe : public EOpcuaClient {
public:
    explicit ClientProbe(void* owner = nullptr) : EOpcuaClient(owner) {}
    int slots() const { return clientCount; }
    const t_opcuaClient* slot(int i) const { return clients[i]; }
    int liveSlots() const;
    double cint() const { return lastCINT; }
    const std::string& user() const { return loginUser; }
    const std::string& password() const { return loginPassword; }
};

// One request the mirror received: the channel it came on and "<service>[ <node>[ <type> <value>]]".
struct Request {
    int channel = 0;
    std::string text;
};

class Mirror {
public:
    // The peer's options (--without=..., --login=user:password); the mirror's own connection,
    // which marks the end of a call's requests, logs in with `login`.
    explicit Mirror(const std::vector<std::string>& args = {}, const std::string& login = "user1:quimbelt");
    ~Mirror();
    bool ready() const { return marker_ != nullptr; }
    const std::string& url() const { return url_; }
    std::string output() const { return peer_->allOutput(); }

    // What the mirror received while op ran (its requests up to a read of a marker node).
    std::vector<Request> requestsDuring(const std::function<void()>& op);
    // The texts of those requests.
    std::vector<std::string> textsDuring(const std::function<void()>& op);

private:
    std::unique_ptr<uatest::PeerProcess> peer_;
    std::unique_ptr<ua::Client> marker_;
    std::string url_;
    int marks_ = 0;
};

// The entry of a virtual member in its class's table (the Itanium C++ ABI, as g++ and clang++
// use it: a pointer to a virtual member holds one plus the entry's byte offset); -1 when the
// member is not virtual.
template <class Member> long vtableEntryOf(Member member)
{
    struct {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(Member) == sizeof raw, "a member pointer of two words");
    std::memcpy(&raw, &member, sizeof raw);
    if ((raw.pointer & 1) == 0) return -1;
    return static_cast<long>((raw.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

// What the call wrote on standard output.
std::string stdoutOf(const std::function<void()>& op);

}  // namespace clienttest
