// Where an HTTP reply ends: each reply given whole and byte by byte, then the server's close.
// A malformed reply keeps the text read up to the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/HTTP_replyReader.h"

namespace {

using http::ReplyReader;
using http::ReplyState;

// Turns a state into text so that a failed EXPECT_STREQ shows a word such as "malformed" where an
// enum class value would be hard to read.
const char* stateName(ReplyState state)
{
    // The switch has no default, so a compiler that checks enum switches can point out an
    // enumerator added later. A value outside the three falls through to "?".
    switch (state) {
    case ReplyState::incomplete: return "incomplete";
    case ReplyState::complete: return "complete";
    case ReplyState::malformed: return "malformed";
    }
    return "?";
}

TEST(HttpReplyReader, FramingDecidesWhereTheReplyEnds)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // One reply with its two expected states. They differ where the end depends on the server: a
    // body without a length goes from incomplete to complete at the close, while a body short of
    // its stated length goes from incomplete to malformed.
    struct Case {
        const char* label;
        std::string bytes;
        ReplyState afterBytes;  // before any close
        ReplyState afterClose;
        // The text expected after the close, the same for both ways of feeding. Head lines stay
        // exactly as sent, but chunk sizes, chunk line ends and trailer lines are left out, as are
        // bytes beyond the end of the reply.
        std::string text;
    };
    // In "chunks", size 3 takes {"a and size A, hexadecimal for 10, takes ":[1,2,3]}, which join
    // to {"a":[1,2,3]}. In "chunk longer than its size", size 1 takes the { and the } then stands
    // where a line end is due, so the text stops after the {. In "bytes after the length", 2 bytes
    // are kept and {"next":1} is dropped.
    const std::vector<Case> cases = {
        {"length", ok + "Content-Length: 7\r\n\r\n{\"a\":1}", ReplyState::complete, ReplyState::complete,
         ok + "Content-Length: 7\r\n\r\n{\"a\":1}"},
        {"bytes after the length", ok + "Content-Length: 2\r\n\r\n{}{\"next\":1}", ReplyState::complete,
         ReplyState::complete, ok + "Content-Length: 2\r\n\r\n{}"},
        {"length 0", ok + "Content-Length: 0\r\n\r\n", ReplyState::complete, ReplyState::complete,
         ok + "Content-Length: 0\r\n\r\n"},
        {"length in any case, repeated alike", ok + "content-LENGTH:  2 \r\nContent-Length: 2, 2\r\n\r\n{}",
         ReplyState::complete, ReplyState::complete, ok + "content-LENGTH:  2 \r\nContent-Length: 2, 2\r\n\r\n{}"},
        {"short of its length", ok + "Content-Length: 9\r\n\r\n{\"a\":1}", ReplyState::incomplete,
         ReplyState::malformed, ok + "Content-Length: 9\r\n\r\n{\"a\":1}"},
        {"length that is no number", ok + "Content-Length: 7x\r\n\r\n{\"a\":1}", ReplyState::malformed,
         ReplyState::malformed, ok + "Content-Length: 7x\r\n\r\n"},
        {"negative length", ok + "Content-Length: -1\r\n\r\n{}", ReplyState::malformed, ReplyState::malformed,
         ok + "Content-Length: -1\r\n\r\n"},
        {"lengths that differ", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", ReplyState::malformed,
         ReplyState::malformed, ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n"},
        {"huge length", ok + "Content-Length: 99999999999999999999\r\n\r\n{}", ReplyState::malformed,
         ReplyState::malformed, ok + "Content-Length: 99999999999999999999\r\n\r\n"},
        {"line feeds only", "HTTP/1.0 200 OK\nContent-Length: 2\n\n{}", ReplyState::complete, ReplyState::complete,
         "HTTP/1.0 200 OK\nContent-Length: 2\n\n{}"},
        {"no length: until the close", ok + "Content-Type: application/json\r\n\r\n{\"a\":1}", ReplyState::incomplete,
         ReplyState::complete, ok + "Content-Type: application/json\r\n\r\n{\"a\":1}"},
        {"no HTTP head", "{\"a\":1}\r\n\r\n{", ReplyState::incomplete, ReplyState::complete, "{\"a\":1}\r\n\r\n{"},
        {"head never ends", ok + "Content-Length: 2\r\n", ReplyState::incomplete, ReplyState::complete,
         ok + "Content-Length: 2\r\n"},
        {"204 has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", ReplyState::complete,
         ReplyState::complete, "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"},
        {"an interim 100 head: until the close",
         "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\n{}", ReplyState::incomplete,
         ReplyState::complete, "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\n{}"},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\n\r\nxyz", ReplyState::complete, ReplyState::complete,
         "HTTP/1.1 304 Not Modified\r\n\r\n"},
        {"chunks", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\n{\"a\r\nA;ext=1\r\n\":[1,2,3]}\r\n0\r\n\r\n",
         ReplyState::complete, ReplyState::complete, ok + "Transfer-Encoding: chunked\r\n\r\n{\"a\":[1,2,3]}"},
        {"chunks with trailer lines, then more bytes",
         ok + "Transfer-Encoding: gzip, Chunked\r\n\r\n2\n{}\n0\nX-A: 1\r\nX-B: 2\r\n\r\nignored",
         ReplyState::complete, ReplyState::complete, ok + "Transfer-Encoding: gzip, Chunked\r\n\r\n{}"},
        {"chunked wins over a length", ok + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         ReplyState::complete, ReplyState::complete, ok + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n{}"},
        {"chunks cut by the close", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"a\"", ReplyState::incomplete,
         ReplyState::malformed, ok + "Transfer-Encoding: chunked\r\n\r\n{\"a\""},
        {"no last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n", ReplyState::incomplete,
         ReplyState::malformed, ok + "Transfer-Encoding: chunked\r\n\r\n{}"},
        {"chunk size that is no number", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
         ReplyState::malformed, ReplyState::malformed, ok + "Transfer-Encoding: chunked\r\n\r\n"},
        {"chunk longer than its size", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\n{}\r\n0\r\n\r\n",
         ReplyState::malformed, ReplyState::malformed, ok + "Transfer-Encoding: chunked\r\n\r\n{"},
        {"huge chunk size", ok + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n{}", ReplyState::malformed,
         ReplyState::malformed, ok + "Transfer-Encoding: chunked\r\n\r\n"},
        {"another transfer coding: until the close", ok + "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}x",
         ReplyState::incomplete, ReplyState::complete, ok + "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Feeding byte by byte puts a break at every possible place, inside a header name, a chunk
        // size or a CR LF pair, so the reader has to carry its position from one add() to the
        // next.
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
            // A new reader for each way of feeding, because text and state build up over the add()
            // calls.
            ReplyReader reader;
            if (byteByByte) {
                // The loop does not stop once the reader is complete or malformed, so bytes given
                // after that point must change neither state nor text. With "Content-Length: 7x"
                // the whole body still arrives after the fault, yet the text ends at the head.
                for (const char b : c.bytes) reader.add(&b, 1);
            } else {
                reader.add(c.bytes.data(), c.bytes.size());
            }
            // Has to be read before close(), which settles an incomplete reply as complete or
            // malformed and so hides the earlier state.
            EXPECT_STREQ(stateName(reader.state()), stateName(c.afterBytes));
            EXPECT_STREQ(stateName(reader.close()), stateName(c.afterClose));
            // Compared after the close, which shows that closing neither drops a partial body,
            // such as 7 bytes of a promised 9, nor adds to the text.
            EXPECT_EQ(reader.text(), c.text);
        }
    }
}

}  // namespace
