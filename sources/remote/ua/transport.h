#pragma once
// UA TCP and the secure conversation with security policy None, shared by the server and the
// client: one Transport per TCP connection. It frames what it sends into chunks (HEL, ACK, ERR,
// OPN, MSG, CLO), numbers them, queues what the socket does not take at once, and turns received
// bytes into whole messages, checking every header, size, chunk count, channel id, token id and
// sequence number on the way. A failure is sticky: failed() turns true, error() tells the status
// and reason, and the owner sends ERR (when it may) and closes the connection; no other
// connection is touched.
//
// The messages still arriving in chunks hold at most the message size limit together (past it:
// BadTcpNotEnoughResources), and when the owner hands over a budget shared by several
// transports, also no more than that budget leaves for all of them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "remote/ua/statusCodes.h"

namespace ua {

// Buffer and message sizes of one side of a connection (what HEL and ACK exchange). A size of 0
// means "no limit" on the wire; the layer replaces it by its own cap before use.
struct ConnectionConfig {
    std::uint32_t protocolVersion = 0;
    std::uint32_t receiveBufferSize = 65535;
    std::uint32_t sendBufferSize = 65535;
    std::uint32_t maxMessageSize = 0;
    std::uint32_t maxChunkCount = 0;
};

// The library's default connection settings: protocol version 0, 65535-byte buffers, no limit on
// the message size or chunk count.
ConnectionConfig connectionConfigDefault();

// The cap that replaces "no limit" for a message (64 MiB) and the smallest buffer size the
// protocol allows.
constexpr std::uint32_t defaultMessageSizeCap = 64u << 20;
constexpr std::uint32_t minimumBufferSize = 8192;

// The chunk count needed for messages of maxMessageSize bytes in chunks of bufferSize bytes.
std::uint32_t chunkCapFor(std::uint32_t maxMessageSize, std::uint32_t bufferSize);

// The bytes of unfinished messages that all the transports sharing it may hold together. It must
// outlive them.
struct ReceiveBudget {
    std::size_t limit = 0;
    std::size_t used = 0;
};

// One received message: its type ("HEL", "ACK", "ERR", "OPN", "MSG" or "CLO") and, for the
// secure-conversation types, the request id and the body (without any header).
struct ReceivedMessage {
    std::string type;
    std::uint32_t channelId = 0;
    std::uint32_t tokenId = 0;  // MSG and CLO
    std::uint32_t requestId = 0;
    std::string securityPolicyUri;  // OPN
    bool aborted = false;           // the peer abandoned the message ('A' chunk): body has the
                                    // status and reason
    std::string body;  // HEL, ACK and ERR: everything after the 8-byte header
};

class Transport {
public:
    explicit Transport(int socket) : socket_(socket) {}
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    int socket() const { return socket_; }

    // Limits after HEL/ACK: what this side accepts and what the peer accepts.
    void setLimits(std::uint32_t receiveBufferSize, std::uint32_t sendBufferSize,
                   std::uint32_t maxMessageSize, std::uint32_t maxChunkCount,
                   std::uint32_t peerMaxMessageSize, std::uint32_t peerMaxChunkCount);
    std::uint32_t receiveBufferSize() const { return receiveBufferSize_; }
    std::uint32_t sendBufferSize() const { return sendBufferSize_; }
    std::uint32_t maxMessageSize() const { return maxMessageSize_; }
    // The largest MSG body that sendSecure sends in the peer's limits of size and chunk count.
    std::size_t maxSecureBody() const;
    // Charges the bytes of unfinished messages to a budget shared with other transports too.
    void setReceiveBudget(ReceiveBudget* budget) { budget_ = budget; }

    // The secure channel this connection carries (0 until one is open) and its tokens.
    void setChannel(std::uint32_t channelId, std::uint32_t tokenId);
    std::uint32_t channelId() const { return channelId_; }
    std::uint32_t tokenId() const { return tokenId_; }

    // Sends a HEL/ACK/ERR message with the given body.
    void sendPlain(const char* type, const std::string& body);
    // Sends ERR with the status and the reason, then nothing more goes out.
    void sendError(StatusCode code, const std::string& reason);
    // Sends a secure-conversation message ("OPN", "MSG", "CLO"), split into chunks that fit
    // the peer's buffer. False (and failed) when the message is larger than the peer accepts;
    // a MSG that is too large is reported to the caller, who answers it with an error instead.
    bool sendSecure(const char* type, std::uint32_t requestId, const std::string& body,
                    std::uint32_t tokenId);

    // Sends what is queued as far as the socket takes it; false when the peer has gone.
    bool flush();
    bool hasPendingOutput() const { return !pending_.empty(); }
    std::size_t pendingBytes() const { return pendingBytes_; }

    // Reads what the socket has; false when the peer closed the connection or on failure (the
    // messages that arrived before stay available to nextMessage).
    bool receive();
    bool peerClosed() const { return peerClosed_; }
    // The next whole message, when one has arrived; false when none is complete yet (or the
    // transport failed: check failed()).
    bool nextMessage(ReceivedMessage& message);
    // Received bytes of a chunk not yet complete are waiting; chunksTaken() counts the whole
    // chunks taken so far, so an owner can tell a new incomplete chunk from the same one.
    bool holdsPartialChunk() const { return input_.size() > inputStart_; }
    std::uint64_t chunksTaken() const { return chunksTaken_; }

    // Accepts MSG/CLO chunks carrying this token too (the one before a renewal).
    void setPreviousToken(std::uint32_t tokenId) { previousTokenId_ = tokenId; }

    bool failed() const { return error_ != status::Good; }
    StatusCode error() const { return error_; }
    const std::string& errorReason() const { return reason_; }
    void fail(StatusCode code, const std::string& reason);
    // The peer's ERR message: status and reason.
    static bool decodeError(const std::string& body, StatusCode& code, std::string& reason);

private:
    bool takeChunk(ReceivedMessage& message, bool& complete);
    void queue(std::string bytes);
    bool chargeUnfinished(std::size_t bytes);
    void releaseUnfinished(std::size_t bytes);

    int socket_;
    std::uint32_t receiveBufferSize_ = 65535;
    std::uint32_t sendBufferSize_ = 65535;
    std::uint32_t maxMessageSize_ = defaultMessageSizeCap;
    std::uint32_t maxChunkCount_ = 0;
    std::uint32_t peerMaxMessageSize_ = defaultMessageSizeCap;
    std::uint32_t peerMaxChunkCount_ = 0;
    std::uint32_t channelId_ = 0;
    std::uint32_t tokenId_ = 0;
    std::uint32_t previousTokenId_ = 0;
    std::uint32_t sendSequence_ = 0;
    std::uint32_t receiveSequence_ = 0;
    bool receivedAny_ = false;
    bool errorSent_ = false;
    bool peerClosed_ = false;

    std::string input_;        // received bytes not yet taken as chunks
    std::size_t inputStart_ = 0;
    std::deque<std::string> pending_;  // bytes waiting for the socket
    std::size_t pendingOffset_ = 0;
    std::size_t pendingBytes_ = 0;

    struct Partial {
        std::string type;
        std::string body;
        std::uint32_t chunks = 0;
    };
    std::map<std::uint32_t, Partial> partial_;  // messages in chunks, by request id
    std::size_t unfinishedBytes_ = 0;           // their bodies together
    ReceiveBudget* budget_ = nullptr;
    std::uint64_t chunksTaken_ = 0;

    StatusCode error_ = status::Good;
    std::string reason_;
};

}  // namespace ua
