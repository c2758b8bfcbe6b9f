#pragma once
// Where an HTTP reply ends, read from its bytes as they arrive: after the head (the status line
// and header lines up to the empty line), a reply of status 204 or 304 has no body; else a
// "Transfer-Encoding" whose last coding is "chunked" frames the body in chunks, which end with a
// chunk of size 0 and the trailer lines; else a "Content-Length" gives the body's length; else
// (or when the head is no HTTP head) the body runs until the server closes the connection. An
// interim 1xx head is read as any other: without a length, it and the final reply behind it run
// until the close.
//
// The text of a reply is its head as received and its body: the body's first Content-Length bytes,
// or the data of its chunks joined without their size lines, or everything that came. A reply
// that ends (the server closes) short of its length or its last chunk, a Content-Length that is
// not one decimal number, and a chunk size line that is not hexadecimal, make it malformed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace http {

enum class ReplyState {
    incomplete,  // more bytes are needed
    complete,    // the reply has ended; bytes after its end are not part of it
    malformed,
};

class ReplyReader {
public:
    // Takes the next bytes received; the state after them. Once the state is complete or
    // malformed, further bytes change nothing.
    ReplyState add(const char* bytes, std::size_t count);
    // The server closed the connection: complete for a reply that runs until then (or whose head
    // never ended), malformed for one that ends short of its framing.
    ReplyState close();
    ReplyState state() const { return m_state; }
    // The reply so far (see above): whole once complete, cut when the reading stops early.
    const std::string& text() const { return m_text; }

private:
    enum class Body { unknown, none, untilClose, length, chunked };
    enum class Chunk { sizeLine, data, dataEnd, trailer };

    void readHead();
    void readLength();
    void readChunks();
    // The next line of the raw bytes from m_pos, without its line end; false when it has not
    // come whole yet.
    bool nextLine(std::string& line);

    std::string m_raw;  // the bytes received, but for a body that runs until the close
    std::string m_text;
    ReplyState m_state = ReplyState::incomplete;
    Body m_body = Body::unknown;
    std::size_t m_headSearched = 0;  // where the search for the head's end goes on
    std::size_t m_pos = 0;           // the next raw byte the body reading looks at
    std::uint64_t m_left = 0;        // body bytes (length) or chunk bytes (chunked) still to come
    Chunk m_chunk = Chunk::sizeLine;
};

}  // namespace http
