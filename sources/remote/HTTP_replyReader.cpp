/*
 * Turns reply bytes, handed over in pieces, into the reply's text and a verdict on whether it has
 * ended. While the kind of body is unknown, add retries readHead, which picks the kind once the
 * head is whole. From then on the bytes go to the reader for that kind, which resumes from the
 * saved position and remaining count, so a piece may break anywhere. A final close settles replies
 * whose end no byte marks.
 */
#include "remote/HTTP_replyReader.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace http {

namespace {

// Chunk sizes and lengths above this are no reply this client could take.
const std::uint64_t kLargestLength = std::uint64_t(1) << 60;

std::string lowerCase(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F may be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at commas and trims each item. An empty value still gives one empty item, so readHead may
// call back() on the result.
std::vector<std::string> listItems(const std::string& value)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        // Without a further comma the count is npos - start, which is more than what is left, so
        // substr takes the rest.
        items.push_back(trimmed(value.substr(start, comma - start)));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// A decimal number of digits only; false for anything else or a value above kLargestLength.
bool decimalLength(const std::string& text, std::uint64_t& value)
{
    // Eighteen digits stay below 10^18, so the sum below cannot wrap. Longer text is refused even
    // when it has leading zeros.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= kLargestLength;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A chunk size line: hexadecimal digits, then blanks and a ';' that opens extensions, or the end.
bool chunkSize(const std::string& line, std::uint64_t& size)
{
    std::size_t i = 0;
    size = 0;
    for (; i < line.size() && hexDigit(line[i]) >= 0; ++i) {
        size = size * 16 + static_cast<std::uint64_t>(hexDigit(line[i]));
        if (size > kLargestLength) return false;
    }
    // Without this an empty line would pass as size 0, the last chunk. As an example, "1a ;x=1"
    // gives 26.
    if (i == 0) return false;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i == line.size() || line[i] == ';';
}

// The three-digit status of an "HTTP/x.y NNN ..." line; -1 for a line that is no status line.
int statusCode(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") != 0) return -1;
    const std::size_t blank = line.find(' ');
    // Three characters must follow the blank or the loop would read past the line: "HTTP/1.1 200"
    // is 12 long with its blank at 8, and just fits.
    if (blank == std::string::npos || blank + 4 > line.size()) return -1;
    int code = 0;
    for (std::size_t i = blank + 1; i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return -1;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

}  // namespace

ReplyState ReplyReader::add(const char* bytes, std::size_t count)
{
    if (m_state != ReplyState::incomplete || count == 0) return m_state;
    // A body that runs until the close is its text as it comes: no raw copy beside it.
    if (m_body != Body::untilClose) m_raw.append(bytes, count);
    switch (m_body) {
    case Body::unknown:
        // Until the head is whole the text mirrors the raw bytes, so a close before then still
        // leaves everything received in it.
        m_text.append(bytes, count);
        readHead();
        break;
    case Body::untilClose: m_text.append(bytes, count); break;
    case Body::length: readLength(); break;
    case Body::chunked: readChunks(); break;
    case Body::none: break;
    }
    return m_state;
}

ReplyState ReplyReader::close()
{
    // A reply framed by length or chunks turns complete as soon as its last byte is read, so one
    // still incomplete here was cut short.
    if (m_state == ReplyState::incomplete)
        m_state = m_body == Body::unknown || m_body == Body::untilClose ? ReplyState::complete : ReplyState::malformed;
    return m_state;
}

// Does nothing lasting but move the search mark until the head is whole, then sets the body kind.
// Body bytes that came with the head are read in the same call, as no later piece may come to
// prompt it.
void ReplyReader::readHead()
{
    // The head ends with an empty line: "\n\n" or "\n\r\n".
    std::size_t end = std::string::npos;
    for (std::size_t at = m_raw.find('\n', m_headSearched); at != std::string::npos; at = m_raw.find('\n', at + 1)) {
        if (at + 1 < m_raw.size() && m_raw[at + 1] == '\n') {
            end = at + 2;
            break;
        }
        if (at + 2 < m_raw.size() && m_raw[at + 1] == '\r' && m_raw[at + 2] == '\n') {
            end = at + 3;
            break;
        }
    }
    if (end == std::string::npos) {
        // Steps back two bytes so that an empty line split between pieces is still found: after
        // "X\r\n\r" the search resumes at index 2, the '\n', and matches once the last '\n'
        // arrives.
        m_headSearched = m_raw.size() >= 2 ? m_raw.size() - 2 : 0;
        return;
    }

    std::vector<std::string> lines;
    // The head ends just after a '\n', so find succeeds for each line, and there is at least one
    // line for front().
    for (std::size_t start = 0; start < end;) {
        const std::size_t nl = m_raw.find('\n', start);
        std::string line = m_raw.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = nl + 1;
    }
    const int status = statusCode(lines.front());
    bool chunked = false;
    bool hasTransferEncoding = false;
    bool hasLength = false;
    bool lengthValid = true;
    std::uint64_t length = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string::npos) continue;
        const std::string name = lowerCase(trimmed(lines[i].substr(0, colon)));
        const std::string value = lines[i].substr(colon + 1);
        if (name == "transfer-encoding") {
            hasTransferEncoding = true;
            // The last coding decides: "gzip, chunked" is chunked, "chunked, gzip" is not. A later
            // header of this name replaces the result of an earlier one.
            chunked = lowerCase(listItems(value).back()) == "chunked";
        } else if (name == "content-length") {
            // Repeated values must agree ("12, 12" too).
            for (const std::string& item : listItems(value)) {
                std::uint64_t n = 0;
                // A bad item is only noted here, because the length does not matter when the
                // status or a transfer coding decides the body.
                if (!decimalLength(item, n) || (hasLength && n != length)) lengthValid = false;
                hasLength = true;
                length = n;
            }
        }
    }

    m_pos = end;
    // Cuts the mirrored text back to the head, so that the body readers do not add bytes twice.
    // The branches that run until the close put the whole of m_raw back.
    m_text = m_raw.substr(0, end);
    if (status < 0) {
        m_body = Body::untilClose;
        m_text = m_raw;
    } else if (status == 204 || status == 304) {
        m_body = Body::none;
        m_state = ReplyState::complete;
    } else if (hasTransferEncoding) {
        m_body = chunked ? Body::chunked : Body::untilClose;
        if (chunked) {
            readChunks();
        } else {
            m_text = m_raw;
        }
    } else if (hasLength) {
        if (!lengthValid) {
            m_state = ReplyState::malformed;
            return;
        }
        m_body = Body::length;
        m_left = length;
        // Called at once so that a length of 0 completes the reply without waiting for more bytes.
        readLength();
    } else {
        m_body = Body::untilClose;
        m_text = m_raw;
    }
}

void ReplyReader::readLength()
{
    // The minimum is taken in 64 bits and never exceeds the bytes at hand, so the cast loses
    // nothing. With 8 bytes waiting and 5 due, 5 are taken and the other 3 stay out of the text.
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(m_raw.size() - m_pos, m_left));
    m_text.append(m_raw, m_pos, take);
    m_pos += take;
    m_left -= take;
    if (m_left == 0) m_state = ReplyState::complete;
}

bool ReplyReader::nextLine(std::string& line)
{
    const std::size_t nl = m_raw.find('\n', m_pos);
    // m_pos is left alone, so the next call reads the unfinished line again from its start.
    if (nl == std::string::npos) return false;
    line = m_raw.substr(m_pos, nl - m_pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_pos = nl + 1;
    return true;
}

// Steps through the chunk states until bytes run out or the reply ends. For
// "5\r\nhello\r\n0\r\n\r\n" it reads size 5, takes "hello", checks the line end, reads size 0 and
// completes at the empty trailer line.
void ReplyReader::readChunks()
{
    std::string line;
    for (;;) {
        switch (m_chunk) {
        case Chunk::sizeLine:
            if (!nextLine(line)) return;
            if (!chunkSize(line, m_left)) {
                m_state = ReplyState::malformed;
                return;
            }
            m_chunk = m_left == 0 ? Chunk::trailer : Chunk::data;
            break;
        case Chunk::data: {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(m_raw.size() - m_pos, m_left));
            m_text.append(m_raw, m_pos, take);
            m_pos += take;
            m_left -= take;
            // The state stays at data and m_left keeps the rest: a chunk of 10 with 4 bytes in
            // resumes with 6 to come.
            if (m_left > 0) return;
            m_chunk = Chunk::dataEnd;
            break;
        }
        case Chunk::dataEnd:
            if (!nextLine(line)) return;
            // The data must be followed directly by a line end; other bytes there mean that the
            // size did not match the data.
            if (!line.empty()) {
                m_state = ReplyState::malformed;
                return;
            }
            m_chunk = Chunk::sizeLine;
            break;
        case Chunk::trailer:
            if (!nextLine(line)) return;
            if (line.empty()) {
                m_state = ReplyState::complete;
                return;
            }
            // Trailer lines are passed over without entering the text.
            break;
        }
    }
}

}  // namespace http
