/*
 * Reads fields, lines, words and numbers from one owned input stream, which the file and string
 * readers at the end install through setInput. All reading calls share that stream's position.
 * Fields, lines and blocks are taken straight from the stream buffer, so these methods set the end
 * flag themselves, while words and numbers use the standard extraction and its flags. The
 * whole-text queries scan from the first byte and then put the position back, except
 * getLineColumn, which moves it to the place asked about.
 */
#include "core/PARSER_STREAM.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <utility>

#include "core/TKI_fstream.h"

namespace {

using Traits = std::char_traits<char>;

bool isEnd(Traits::int_type c)
{
    return Traits::eq_int_type(c, Traits::eof());
}

// The reading position of the buffer, whatever the stream's state flags say.
std::streamoff bufferPosition(std::istream& in)
{
    // tellg would answer -1 on a failed stream, so the buffer is asked instead; moving by 0
    // changes nothing.
    return static_cast<std::streamoff>(in.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

void restorePosition(std::istream& in, std::streamoff position)
{
    // A negative position means the buffer could not tell it, and then nothing is moved.
    if (position >= 0) in.rdbuf()->pubseekpos(position, std::ios_base::in);
}

// Calls `visit(chunk, length)` for the text from its first byte on until `visit` returns false
// or the text ends. The caller restores the position and the state flags.
template <class Visit>
void scanFromStart(std::istream& in, Visit visit)
{
    std::streambuf* buffer = in.rdbuf();
    if (buffer->pubseekpos(0, std::ios_base::in) < 0) return;
    char chunk[16384];
    for (;;) {
        const std::streamsize n = buffer->sgetn(chunk, sizeof chunk);
        if (n <= 0 || !visit(chunk, n)) return;
    }
}

// Sets `value` to `initial`, then extracts it with the standard number input; true when the
// stream is neither failed nor bad afterwards.
template <class T>
bool extractValue(std::istream* in, T& value, T initial)
{
    // The initial value survives only when nothing was extracted. getBoolean starts with 1, so no
    // input or the end of the text leaves 1, while a word such as "abc" makes the extraction store
    // 0.
    value = initial;
    if (!in) return false;
    *in >> value;
    // The end flag alone is no failure, so a number that is the last thing in the text still
    // counts as read.
    return !in->fail();
}

}  // namespace

PARSER_STREAM::PARSER_STREAM(INTEG_topClass* mainModel) : INTEG_functions(mainModel) {}

PARSER_STREAM::~PARSER_STREAM()
{
    m_input.reset();
}

void PARSER_STREAM::setInput(std::unique_ptr<std::istream> input)
{
    m_input = std::move(input);
    // Numbers are read with '.' as decimal point whatever the process locale says.
    if (m_input) m_input->imbue(std::locale::classic());
}

void PARSER_STREAM::clean()
{
    setInput(nullptr);
}

bool PARSER_STREAM::getField(std::string* field, const std::string& separator)
{
    if (!field) return false;
    field->clear();
    if (!m_input) return false;
    // True here means that an input exists, not that a field was found; the field is empty.
    if (m_input->fail()) return true;

    std::streambuf* buffer = m_input->rdbuf();
    const bool hasSeparator = !separator.empty();
    // Only the first character of the separator counts: ";," splits at ';' alone.
    const Traits::int_type sep = hasSeparator ? Traits::to_int_type(separator[0]) : Traits::eof();

    // Blanks and line ends before a field are skipped, so blank lines give no fields, but two
    // separators in a row do. With ',' the text "  a b ,,c" gives "a b", "" and "c". Tabs are
    // kept.
    Traits::int_type c = buffer->sbumpc();
    while (c == ' ' || c == '\n' || c == '\r') c = buffer->sbumpc();
    while (!isEnd(c) && c != '\r' && c != '\n' && !(hasSeparator && c == sep)) {
        field->push_back(Traits::to_char_type(c));
        c = buffer->sbumpc();
    }
    // Reading from the buffer leaves the stream's flags alone, and is_end and skipTokens rely on
    // this one.
    if (isEnd(c)) m_input->setstate(std::ios_base::eofbit);

    const std::size_t last = field->find_last_not_of(' ');
    field->erase(last == std::string::npos ? 0 : last + 1);
    return true;
}

bool PARSER_STREAM::getLine(std::string* line)
{
    if (!line) return false;
    line->clear();
    if (!m_input || m_input->fail()) return false;

    std::streambuf* buffer = m_input->rdbuf();
    for (;;) {
        const Traits::int_type c = buffer->sbumpc();
        // A last line without a line feed returns false but stays in line, so callers must look at
        // the text too: "a", line feed, "b" gives true with "a", then false with "b".
        if (isEnd(c)) {
            m_input->setstate(std::ios_base::eofbit);
            return false;
        }
        if (c == '\n') return true;
        if (c != '\r') line->push_back(Traits::to_char_type(c));
    }
}

bool PARSER_STREAM::getString(std::string* word)
{
    if (!word) return false;
    word->clear();
    if (!m_input) return false;
    *m_input >> *word;
    return !m_input->fail();
}

bool PARSER_STREAM::getInteger(int& value)
{
    return extractValue(m_input.get(), value, 0);
}

bool PARSER_STREAM::getReal(double& value)
{
    return extractValue(m_input.get(), value, 0.0);
}

bool PARSER_STREAM::getBoolean(int& value)
{
    // Booleans are written as integers; the value read is kept as it is.
    return extractValue(m_input.get(), value, 1);
}

bool PARSER_STREAM::skipTokens(int count, const std::string& separator)
{
    if (!m_input || count < 0) return false;
    std::string field;
    for (int i = 0; i < count; ++i) {
        if (!getField(&field, separator)) return false;
        // At the end every further field is empty: nothing is left to take.
        if (m_input->eof() || m_input->fail()) break;
    }
    // Also true when the text ended early, so it does not prove that count fields were taken.
    return true;
}

int PARSER_STREAM::read(std::string* text, int count)
{
    if (!text) return 0;
    text->clear();
    if (!m_input || count <= 0 || m_input->fail()) return 0;

    std::streambuf* buffer = m_input->rdbuf();
    char chunk[16384];
    std::streamsize remaining = count;
    while (remaining > 0) {
        const std::streamsize wanted = std::min<std::streamsize>(remaining, sizeof chunk);
        const std::streamsize n = buffer->sgetn(chunk, wanted);
        if (n > 0) text->append(chunk, static_cast<std::size_t>(n));
        // Only a short read marks the end. Reading 5 bytes of a 5-byte text leaves is_end() false
        // until the next read.
        if (n < wanted) {
            m_input->setstate(std::ios_base::eofbit);
            break;
        }
        remaining -= n;
    }
    return static_cast<int>(text->size());
}

std::string PARSER_STREAM::str()
{
    std::string text;
    if (!m_input) return text;
    const std::streamoff position = bufferPosition(*m_input);
    scanFromStart(*m_input, [&text](const char* chunk, std::streamsize n) {
        text.append(chunk, static_cast<std::size_t>(n));
        return true;
    });
    // Drops the end and failure flags, so is_end() is false after this call even if the position
    // is at the end.
    m_input->clear();
    restorePosition(*m_input, position);
    return text;
}

long long PARSER_STREAM::size()
{
    if (!m_input) return 0;
    const std::streamoff position = bufferPosition(*m_input);
    const std::streamoff end =
        static_cast<std::streamoff>(m_input->rdbuf()->pubseekoff(0, std::ios_base::end, std::ios_base::in));
    restorePosition(*m_input, position);
    return end < 0 ? 0 : static_cast<long long>(end);
}

long long PARSER_STREAM::position()
{
    if (!m_input) return -1;
    return static_cast<long long>(bufferPosition(*m_input));
}

bool PARSER_STREAM::seek(long long offset, int origin)
{
    if (!m_input) return false;
    const std::ios_base::seekdir direction =
        origin == 1 ? std::ios_base::cur : origin == 2 ? std::ios_base::end : std::ios_base::beg;
    // On a stream that has already failed seekg moves nothing and the result is false; an end flag
    // alone is cleared by it.
    m_input->seekg(static_cast<std::streamoff>(offset), direction);
    return !m_input->fail();
}

bool PARSER_STREAM::is_end()
{
    return m_input && m_input->eof();
}

int PARSER_STREAM::nlines()
{
    if (!m_input) return 0;
    const std::streamoff position = bufferPosition(*m_input);
    long long lineFeeds = 0;
    scanFromStart(*m_input, [&lineFeeds](const char* chunk, std::streamsize n) {
        lineFeeds += std::count(chunk, chunk + n, '\n');
        return true;
    });
    m_input->clear();
    restorePosition(*m_input, position);
    // A final line feed opens one more, empty line: "a" with a line feed counts 2, and an empty
    // text counts 1.
    return static_cast<int>(lineFeeds + 1);
}

bool PARSER_STREAM::getLineColumn(long long position, int& line, int& column)
{
    line = 1;
    column = 1;
    if (!m_input) return false;

    if (position >= 1) {
        // Byte `position` (1-based) lies on the line after the last line feed whose following
        // byte comes before it; the bytes past it do not matter.
        long long lineNumber = 1;
        long long lineStart = 0;
        long long offset = 0;
        scanFromStart(*m_input, [&](const char* chunk, std::streamsize n) {
            for (std::streamsize k = 0; k < n; ++k, ++offset) {
                if (offset + 1 >= position) return false;
                if (chunk[k] == '\n') {
                    lineStart = offset + 1;
                    ++lineNumber;
                }
            }
            return true;
        });
        line = static_cast<int>(lineNumber);
        column = static_cast<int>(position - lineStart);
    }

    m_input->clear();
    // The 1-based position is used as a 0-based offset, so the next read starts just after the
    // byte that was located. The flags are cleared first because seekg does nothing on a failed
    // stream.
    m_input->seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
    return true;
}

PARSER_FILE::PARSER_FILE(void* /*mainModel*/) : PARSER_STREAM(nullptr) {}

PARSER_FILE::~PARSER_FILE() = default;

bool PARSER_FILE::open(const std::string& fileName)
{
    if (fileName.empty()) return false;
    try {
        const std::string path = expandFilePath(fileName);
        // The old input is dropped before the new file is tried, so a failed open leaves no input,
        // while m_fileName keeps the earlier name.
        setInput(nullptr);
        auto stream = std::make_unique<TKI_ifstream>(path);
        if (!stream->is_open()) return false;
        // Copied before the input is installed because a copy can throw; the later move cannot, so
        // the name changes only on success.
        std::string name = fileName;
        setInput(std::move(stream));
        m_fileName = std::move(name);
        return true;
    } catch (...) {
        setInput(nullptr);
        return false;
    }
}

std::string PARSER_FILE::fileName() const
{
    return m_fileName;
}

PARSER_STRING::PARSER_STRING(void* /*mainModel*/) : PARSER_STREAM(nullptr) {}

PARSER_STRING::~PARSER_STRING() = default;

bool PARSER_STRING::set(const std::string& text)
{
    setInput(nullptr);
    try {
        // The string stream keeps its own copy, so the caller's text may go away afterwards.
        setInput(std::make_unique<std::istringstream>(text));
    } catch (...) {
        return false;
    }
    return true;
}
