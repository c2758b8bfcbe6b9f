#pragma once
// The HTTP/1.0 exchange behind EHTTPManager::sendRequestToDeck: the request written byte for
// byte, sent whole over one TCP connection, the reply read until it has ended (its head and
// Content-Length bytes, or its last chunk, are in: HTTP_replyReader.h; else when the server
// closes) or the reply limit is reached, and split at its first '{'. Each failing socket step
// writes its message on standard output (without a line end, except for the host look-up) and
// gives false; a reply that ends short of its length or breaks its framing fails with the
// receive message and EPROTO as its error code.
//
// Waiting is bounded: the connection must be made within `connectMs`, while sending or receiving
// no more than `idleMs` may pass without a byte moving, and the whole exchange (from the host
// look-up on) may take no more than `totalMs`; past any of them the step at hand fails with
// ETIMEDOUT as its error code.
#include <cstddef>
#include <string>

namespace http {

struct Timeouts {
    int connectMs = 5000;
    int idleMs = 30000;
    int totalMs = 60000;
};

// The most bytes of a reply that are read; the rest is left unread.
constexpr std::size_t replyLimit = 99999;

// The port a port text names: its leading decimal value (blanks before it allowed), 80 for a
// value below 1 or a text without digits, otherwise the value's low 16 bits.
unsigned short portNumber(const std::string& text);

// True when the host text can stand in the Host header: no byte below 0x21 (blanks, line ends
// and other control characters) and no DEL, so that it cannot add header lines.
bool hostIsSafe(const std::string& host);

// "POST / HTTP/1.0" with the headers Host, Content-Type (application/json) and Content-Length,
// the empty line and the body, which ends at its first NUL.
std::string requestText(const std::string& host, const std::string& body);

// head := the reply before its first '{', json := from there through the reply's last '}' (to
// the end when no '}' follows). False, and both untouched, when the reply holds no '{'.
bool splitReply(const std::string& reply, std::string& head, std::string& json);

// The whole operation of sendRequestToDeck with the given time-outs.
bool sendRequest(std::string host, const std::string& port, const std::string& third,
                 const std::string& body, std::string* head, std::string* json,
                 const Timeouts& timeouts);

}  // namespace http
