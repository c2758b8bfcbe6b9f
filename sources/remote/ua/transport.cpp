/*
 * Cuts outgoing messages into chunks for one socket and rebuilds incoming messages from the chunks
 * it reads. Outgoing bytes go through queue() into pending_, and flush() must be called again
 * while output remains. Incoming bytes collect in input_ through receive(); nextMessage() then
 * runs takeChunk() until a message is whole, with unfinished bodies held in partial_ by request
 * id. The first error stays in error_ and stops sendSecure() and nextMessage(), while sendPlain()
 * still works so that an ERR can follow. The owner calls setLimits() and setChannel() once the
 * handshake has produced the values.
 */
#include "remote/ua/transport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/sockets.h"
#include "remote/ua/structures.h"

namespace ua {

namespace {

// Three bytes of message type, one byte of chunk type and a four-byte size that counts the header
// too.
constexpr std::size_t headerSize = 8;
// The sequence number and the request id, four bytes each.
constexpr std::size_t sequenceHeaderSize = 8;
constexpr std::uint32_t lastSequenceBeforeWrap = 4294966271u;  // UInt32 max - 1024
constexpr std::size_t maxPartialMessages = 16;
constexpr std::size_t maxPolicyUriLength = 512;

// The copy avoids an unaligned read, as p may point anywhere in the input. The bytes are taken in
// host order, which matches the little-endian wire format on a little-endian machine.
std::uint32_t readUInt32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void appendUInt32(std::string& out, std::uint32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), 4);
}

bool isSecureType(const std::string& type) { return type == "OPN" || type == "MSG" || type == "CLO"; }

}  // namespace

ConnectionConfig connectionConfigDefault() { return ConnectionConfig(); }

// Takes 64 bytes per chunk as room for headers. The division rounds down, so one of the two added
// chunks covers the remainder and the other is spare: 67108864 bytes in 65535-byte buffers give
// 67108864 / 65471 = 1025, plus 2 = 1027.
std::uint32_t chunkCapFor(std::uint32_t maxMessageSize, std::uint32_t bufferSize)
{
    std::uint32_t payload = bufferSize > 64 ? bufferSize - 64 : 1;
    return maxMessageSize / payload + 2;
}

// The shared budget outlives this transport, so the bytes still held in partial_ are given back
// before it goes.
Transport::~Transport()
{
    releaseUnfinished(unfinishedBytes_);
    platform::socketClose(socket_);
}

std::size_t Transport::maxSecureBody() const
{
    // Must equal the overhead sendSecure() computes for a MSG, here 24 bytes. With a 65535-byte
    // buffer and a peer limit of 4 chunks, the result is at most 4 * 65511 = 262044.
    constexpr std::size_t overhead = headerSize + 4 + 4 + sequenceHeaderSize;  // channel id, token id
    std::size_t largest = peerMaxMessageSize_ != 0 ? peerMaxMessageSize_ : SIZE_MAX;
    if (peerMaxChunkCount_ != 0 && sendBufferSize_ > overhead)
        largest = std::min<std::size_t>(largest, static_cast<std::size_t>(peerMaxChunkCount_) * (sendBufferSize_ - overhead));
    return largest;
}

// Both limits are checked before either counter moves, so a refusal leaves unfinishedBytes_ and
// the budget in step. unfinishedBytes_ is the sum of the body sizes in partial_.
bool Transport::chargeUnfinished(std::size_t bytes)
{
    if (unfinishedBytes_ + bytes > maxMessageSize_) {
        fail(status::BadTcpNotEnoughResources, "unfinished messages past the message size limit");
        return false;
    }
    if (budget_ != nullptr && budget_->used + bytes > budget_->limit) {
        fail(status::BadTcpNotEnoughResources, "unfinished messages past the server's budget");
        return false;
    }
    unfinishedBytes_ += bytes;
    if (budget_ != nullptr) budget_->used += bytes;
    return true;
}

// Subtracts from the budget attached now, so the budget has to be set before chunks are held and
// not exchanged while they are.
void Transport::releaseUnfinished(std::size_t bytes)
{
    unfinishedBytes_ -= bytes;
    if (budget_ != nullptr) budget_->used -= bytes;
}

// A 0 means "no limit" for maxChunkCount and both peer limits, but maxMessageSize is compared as
// it stands: 0 there would refuse every non-empty MSG, so the owner puts in its own cap first.
void Transport::setLimits(std::uint32_t receiveBufferSize, std::uint32_t sendBufferSize,
                          std::uint32_t maxMessageSize, std::uint32_t maxChunkCount,
                          std::uint32_t peerMaxMessageSize, std::uint32_t peerMaxChunkCount)
{
    receiveBufferSize_ = receiveBufferSize;
    sendBufferSize_ = sendBufferSize;
    maxMessageSize_ = maxMessageSize;
    maxChunkCount_ = maxChunkCount;
    peerMaxMessageSize_ = peerMaxMessageSize;
    peerMaxChunkCount_ = peerMaxChunkCount;
}

// Leaves the previous token and both sequence counters alone: a renewal continues the numbering,
// and the old token is kept through setPreviousToken().
void Transport::setChannel(std::uint32_t channelId, std::uint32_t tokenId)
{
    channelId_ = channelId;
    tokenId_ = tokenId;
}

void Transport::fail(StatusCode code, const std::string& reason)
{
    // The first failure is the cause; later ones are often its consequences and must not overwrite
    // it.
    if (error_ != status::Good) return;
    error_ = code;
    reason_ = reason;
}

void Transport::queue(std::string bytes)
{
    // Counted before the move, after which the size of bytes is no longer reliable.
    pendingBytes_ += bytes.size();
    pending_.push_back(std::move(bytes));
    flush();
}

// Sends the oldest entry first and remembers in pendingOffset_ how much of it is gone, so a
// partial send resumes at the right byte. If 1000 bytes are queued and the socket takes 600, the
// next attempt starts at offset 600 with 400 left in pendingBytes_.
bool Transport::flush()
{
    while (!pending_.empty()) {
        const std::string& front = pending_.front();
        platform::SocketError err;
        long sent = platform::socketSend(socket_, front.data() + pendingOffset_,
                                         front.size() - pendingOffset_, err);
        if (sent < 0) {
            fail(status::BadConnectionClosed, "the peer closed the connection");
            pending_.clear();
            pendingOffset_ = 0;
            pendingBytes_ = 0;
            return false;
        }
        // The socket takes nothing for now, which is no error: the rest stays queued for the next
        // call.
        if (sent == 0) return true;
        pendingOffset_ += static_cast<std::size_t>(sent);
        pendingBytes_ -= static_cast<std::size_t>(sent);
        if (pendingOffset_ == front.size()) {
            pending_.pop_front();
            pendingOffset_ = 0;
        }
    }
    return true;
}

// Does not look at failed(), because the ERR that reports a failure is sent through here.
void Transport::sendPlain(const char* type, const std::string& body)
{
    if (errorSent_) return;
    std::string out(type, 3);
    out.push_back('F');
    appendUInt32(out, static_cast<std::uint32_t>(headerSize + body.size()));
    out += body;
    queue(std::move(out));
}

void Transport::sendError(StatusCode code, const std::string& reason)
{
    if (errorSent_) return;
    std::string body;
    Encoder e(body);
    e(code);
    e(reason.substr(0, 4096));
    sendPlain("ERR", body);
    // Set after sendPlain(), which would otherwise drop this very message.
    errorSent_ = true;
}

bool Transport::sendSecure(const char* type, std::uint32_t requestId, const std::string& body,
                           std::uint32_t tokenId)
{
    if (errorSent_ || failed()) return false;
    bool asymmetric = std::strcmp(type, "OPN") == 0;
    std::string securityHeader;
    // An OPN chunk carries the policy URI and two byte strings, where length -1 encodes null; the
    // other types carry just the token id. The header size therefore differs, and the payload per
    // chunk with it.
    if (asymmetric) {
        Encoder e(securityHeader);
        e(std::string(securityPolicyNone));
        e(std::int32_t(-1));  // no sender certificate
        e(std::int32_t(-1));  // no receiver thumbprint
    } else {
        appendUInt32(securityHeader, tokenId);
    }
    std::size_t overhead = headerSize + 4 + securityHeader.size() + sequenceHeaderSize;
    if (sendBufferSize_ <= overhead) {
        fail(status::BadTcpInternalError, "send buffer too small");
        return false;
    }
    std::size_t perChunk = sendBufferSize_ - overhead;
    // Rounds up, and an empty body still needs one chunk to carry its header. With 65511 bytes per
    // chunk, a body of 65512 gives 2 chunks, the second with a single byte.
    std::size_t chunks = body.empty() ? 1 : (body.size() + perChunk - 1) / perChunk;
    // Decided before the first chunk is built, so a refused message puts nothing on the wire and
    // uses up no sequence number.
    if ((peerMaxMessageSize_ != 0 && body.size() > peerMaxMessageSize_) ||
        (peerMaxChunkCount_ != 0 && chunks > peerMaxChunkCount_)) {
        if (asymmetric) fail(status::BadTcpMessageTooLarge, "message larger than the peer accepts");
        return false;
    }
    for (std::size_t i = 0; i < chunks; ++i) {
        std::size_t from = i * perChunk;
        std::size_t length = std::min(perChunk, body.size() - std::min(from, body.size()));
        std::string out(type, 3);
        out.push_back(i + 1 == chunks ? 'F' : 'C');
        appendUInt32(out, static_cast<std::uint32_t>(overhead + length));
        appendUInt32(out, channelId_);
        out += securityHeader;
        // Numbers count chunks, not messages, and run on across all request ids; the first one
        // sent is 1.
        sendSequence_ = sendSequence_ >= lastSequenceBeforeWrap ? 1 : sendSequence_ + 1;
        appendUInt32(out, sendSequence_);
        appendUInt32(out, requestId);
        out.append(body, from, length);
        queue(std::move(out));
    }
    return !failed();
}

bool Transport::receive()
{
    // Drops the consumed front only once it makes up half the buffer, so that small chunks do not
    // each shift the remaining bytes. With 100 bytes and 30 consumed nothing moves; at 60 the last
    // 40 move down.
    if (inputStart_ > 0 && inputStart_ >= input_.size() / 2) {
        input_.erase(0, inputStart_);
        inputStart_ = 0;
    }
    std::size_t total = 0;
    char buffer[65536];
    // Stops after about 1 MiB so that a fast peer cannot keep the caller here; a true result may
    // therefore leave more in the socket.
    while (total < (1u << 20)) {
        platform::SocketError err;
        long got = platform::socketReceive(socket_, buffer, sizeof buffer, err);
        if (got < 0) {
            // What arrived before the close (an ERR, for instance) is still handed out.
            peerClosed_ = true;
            return false;
        }
        if (got == 0) break;
        input_.append(buffer, static_cast<std::size_t>(got));
        total += static_cast<std::size_t>(got);
    }
    return true;
}

// A chunk that does not finish its message makes takeChunk() return true with complete false, so
// the loop goes on to the next. Each such chunk has left the input, which ends the loop when the
// bytes run out.
bool Transport::nextMessage(ReceivedMessage& message)
{
    for (;;) {
        if (failed()) return false;
        bool complete = false;
        if (!takeChunk(message, complete)) return false;
        if (complete) return true;
    }
}

// Takes one chunk from the input: false when no whole chunk is there (or on failure); complete
// tells whether it finished a message.
bool Transport::takeChunk(ReceivedMessage& message, bool& complete)
{
    complete = false;
    std::size_t available = input_.size() - inputStart_;
    if (available < headerSize) return false;
    // Stays valid for the whole call, since input_ itself is not changed here and consuming only
    // moves inputStart_.
    const char* p = input_.data() + inputStart_;
    std::string type(p, 3);
    char chunkType = p[3];
    std::uint32_t size = readUInt32(p + 4);
    bool secure = isSecureType(type);
    if (!secure && type != "HEL" && type != "ACK" && type != "ERR") {
        fail(status::BadTcpMessageTypeInvalid, "unknown message type");
        return false;
    }
    // Checked as soon as the header is there, before waiting for the rest, so an oversized chunk
    // is refused without collecting it. The lower bound keeps size - headerSize from wrapping
    // below zero.
    if (size < headerSize || size > receiveBufferSize_) {
        fail(status::BadTcpMessageTooLarge, "chunk size out of bounds");
        return false;
    }
    if (chunkType != 'F' && (!secure || (chunkType != 'C' && chunkType != 'A'))) {
        fail(status::BadTcpMessageTypeInvalid, "invalid chunk type");
        return false;
    }
    // Nothing has been consumed yet, so the next call reads the same header again.
    if (available < size) return false;
    inputStart_ += size;
    ++chunksTaken_;
    if (!secure) {
        message = ReceivedMessage();
        message.type = type;
        message.body.assign(p + headerSize, size - headerSize);
        complete = true;
        return true;
    }

    Decoder d(p + headerSize, size - headerSize);
    std::uint32_t channelId = 0;
    d(channelId);
    std::uint32_t tokenId = 0;
    std::string policyUri;
    if (type == "OPN") {
        std::int32_t uriLength = 0;
        // A second decoder reads the length without moving d, so an overlong URI is refused before
        // it is copied. A null URI has a negative length and passes.
        Decoder peek(d.position(), d.left());
        peek(uriLength);
        if (uriLength > static_cast<std::int32_t>(maxPolicyUriLength)) {
            fail(status::BadSecurityPolicyRejected, "security policy URI too long");
            return false;
        }
        // Decoded just to step over them; their contents are not used.
        std::string certificate, thumbprint;
        d(policyUri);
        d(certificate);
        d(thumbprint);
    } else {
        d(tokenId);
    }
    std::uint32_t sequence = 0, requestId = 0;
    d(sequence);
    d(requestId);
    if (d.failed()) {
        fail(status::BadDecodingError, "truncated chunk header");
        return false;
    }
    // OPN is exempt because it is the message that opens the channel. While channelId_ is 0, MSG
    // and CLO are refused even if they carry channel 0 themselves.
    if (type != "OPN") {
        if (channelId != channelId_ || channelId_ == 0) {
            fail(status::BadSecureChannelIdInvalid, "unknown secure channel");
            return false;
        }
        if (tokenId != tokenId_ && (previousTokenId_ == 0 || tokenId != previousTokenId_)) {
            fail(status::BadSecureChannelTokenUnknown, "unknown security token");
            return false;
        }
    }
    // The first chunk may start at any number; later ones are compared with the last one taken,
    // whichever request they belong to.
    if (receivedAny_) {
        bool next = sequence == receiveSequence_ + 1;
        bool wrapped = receiveSequence_ > lastSequenceBeforeWrap && sequence < 1024;
        if (!next && !wrapped) {
            fail(status::BadSequenceNumberInvalid, "sequence number out of order");
            return false;
        }
    }
    receivedAny_ = true;
    receiveSequence_ = sequence;

    auto found = partial_.find(requestId);
    const char* payload = reinterpret_cast<const char*>(d.position());
    std::size_t length = d.left();
    // Starts from a fresh ReceivedMessage so that no field of an earlier message survives in the
    // caller's object.
    auto deliver = [&](std::string body) {
        message = ReceivedMessage();
        message.type = type;
        message.channelId = channelId;
        message.tokenId = tokenId;
        message.requestId = requestId;
        message.securityPolicyUri = policyUri;
        message.body = std::move(body);
        complete = true;
        return true;
    };
    if (chunkType == 'A') {
        if (found != partial_.end()) {
            releaseUnfinished(found->second.body.size());
            partial_.erase(found);
        }
        bool delivered = deliver(std::string(payload, length));
        // Has to follow deliver(), which resets the message and this flag with it.
        message.aborted = true;
        return delivered;
    }
    if (found == partial_.end() && chunkType == 'F') {
        // A message in one chunk is complete at once: it is never held as unfinished.
        if (length > maxMessageSize_) {
            fail(status::BadTcpMessageTooLarge, "message larger than the limit");
            return false;
        }
        return deliver(std::string(payload, length));
    }
    if (found == partial_.end()) {
        // Limits entries as well as bytes, since chunks with empty payloads would cost nothing in
        // the byte count.
        if (partial_.size() >= maxPartialMessages) {
            fail(status::BadTcpNotEnoughResources, "too many messages in chunks");
            return false;
        }
        found = partial_.emplace(requestId, Partial()).first;
        found->second.type = type;
    } else if (found->second.type != type) {
        fail(status::BadTcpMessageTypeInvalid, "chunks of different message types");
        return false;
    }
    Partial& part = found->second;
    ++part.chunks;
    if (part.body.size() + length > maxMessageSize_ || (maxChunkCount_ != 0 && part.chunks > maxChunkCount_)) {
        fail(status::BadTcpMessageTooLarge, "message larger than the limit");
        return false;
    }
    // The last chunk is charged too, then the whole body is released below: payloads of 100, 100
    // and 50 bring the charge to 250, and 250 are given back.
    if (!chargeUnfinished(length)) return false;
    part.body.append(payload, length);
    if (chunkType == 'C') return true;

    // The body is moved out first because erasing the entry destroys part; its size is then read
    // from the new owner.
    std::string body = std::move(part.body);
    releaseUnfinished(body.size());
    partial_.erase(found);
    return deliver(std::move(body));
}

// Reads the fields in the order sendError() writes them.
bool Transport::decodeError(const std::string& body, StatusCode& code, std::string& reason)
{
    Decoder d(body);
    d(code);
    d(reason);
    return !d.failed();
}

}  // namespace ua
