// The table text files: the sectioned format (a whole table as blank-separated tokens) and the
// column format (two columns of a line-oriented text give a 1-D table), with the order check of
// one node that the column and XML readers share.
#include <cfloat>
#include <cstdio>
#include <istream>
#include <string>

#include "core/TKI_fstream.h"
#include "core/TKI_numberText.h"
#include "core/TKI_streamReaders.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableReaders.h"

namespace {

const char* const kTableKind = "TABLE";
const char* const kDbg1 = "DBG1";
const int kReadErrorCode = 251;
const int kCannotFindFileCode = 230;
const char* const kNoLineText = "<not-available>";

const char* const kFirstAxis1D = "First axis must begin with 'X' or 'x'";
const char* const kFirstAxis2D = "First axis must begin with X";
const char* const kFirstAxis3D = "First axis must begin with 'X'";
const char* const kSecondAxis = "Second axis must begin with 'Y'";
const char* const kThirdAxis = "Third axis must begin with 'Z'";
const char* const kValuesSection = "Values must begin with 'V'";

const char* const kBadColumns = "Column selection is not valid.";
const char* const kEmptyText = "File is empty.";
const char* const kNoData = "No data found.";
const char* const kDiscardedLines = "\tDiscarded lines= ";

// --- sectioned format ---------------------------------------------------------------------------

// One sectioned read: the table, its stream and the caller's error text.
class t_sectionReader {
public:
    t_sectionReader(INTEG_table& table, const std::string& fileName, std::istream* stream,
                    std::string& error)
        : m_table(table), m_fileName(fileName), m_stream(stream), m_error(error)
    {
    }

    // A section token: the letter (either case) alone, or only as its first character when
    // `prefixOnly`. A token of another section is reported (251 with `mismatch`).
    bool section(char letter, bool prefixOnly, const char* context, const char* mismatch)
    {
        std::string token;
        if (!readStreamToken(m_stream, token, m_error, context)) return false;
        const bool letterMatches = token[0] == letter || token[0] == letter - 'A' + 'a';
        if (letterMatches && (prefixOnly || token.size() == 1)) return true;
        m_table.topClass()->runErrReport(kReadErrorCode, kTableKind, m_fileName.c_str(), mismatch);
        return false;
    }

    // An axis count, checked before anything is sized against the values it implies and the
    // numbers still to come (see checkPointCount).
    bool count(char axis, int& n, double valuesPerNode, double tokensPerNode, double tokensAfter)
    {
        int read = 0;
        if (!readStreamInt(m_stream, read, m_error, std::string(1, axis) + "#")) return false;
        if (!checkPointCount(*m_stream, read, valuesPerNode, tokensPerNode, tokensAfter, axis, m_error))
            return false;
        n = read;
        return true;
    }

    bool real(double& value, const char* context)
    {
        return readStreamRealLoud(m_stream, value, m_error, context);
    }

    // Count and nodes of a 2-D or 3-D axis, its order check and its direction.
    bool axis(char letter, int number, const char* mismatch, std::int32_t& n, std::vector<double>& nodes,
              bool& ascending, double valuesPerNode, double tokensPerNode, double tokensAfter)
    {
        const std::string context = std::string(1, letter) + "#";
        int read = 0;
        if (!section(letter, false, context.c_str(), mismatch) ||
            !count(letter, read, valuesPerNode, tokensPerNode, tokensAfter))
            return false;
        n = read;
        nodes.assign(static_cast<std::size_t>(read), 0.0);
        for (double& node : nodes)
            if (!real(node, context.c_str())) return false;
        checkAxisOrder(m_table, nodes, m_fileName, number, ascending);
        setAxisDirection(nodes, ascending);
        return true;
    }

private:
    INTEG_table& m_table;
    const std::string& m_fileName;
    std::istream* m_stream;
    std::string& m_error;
};

// --- column format ------------------------------------------------------------------------------

const std::size_t kLineRoom = 20000;  // one line of at most kLineRoom - 1 characters

enum class t_lineRead { line, end, tooLong };

// Characters from a stream or a stdio file.
class t_streamSource {
public:
    explicit t_streamSource(std::istream* stream) : m_stream(stream) {}
    int get() { return m_stream == nullptr ? EOF : m_stream->get(); }
    int peek() { return m_stream == nullptr ? EOF : m_stream->peek(); }
    void putBack() { m_stream->unget(); }

private:
    std::istream* m_stream;
};

class t_fileSource {
public:
    explicit t_fileSource(std::FILE* file) : m_file(file) {}
    int get() { return std::getc(m_file); }
    int peek()
    {
        const int c = std::getc(m_file);
        if (c != EOF) std::ungetc(c, m_file);
        return c;
    }
    void putBack(int c) { std::ungetc(c, m_file); }

private:
    std::FILE* m_file;
};

void putBack(t_streamSource& source, int) { source.putBack(); }
void putBack(t_fileSource& source, int c) { source.putBack(c); }

// The next line without its line end (a line feed, or a carriage return before one or before the
// end of the text), at most kLineRoom - 1 characters. A longer line gives tooLong with its first
// part; the character that did not fit stays in the source.
template <typename Source>
t_lineRead readLine(Source& source, char* line, std::size_t& length)
{
    length = 0;
    int c = source.get();
    if (c == EOF) return t_lineRead::end;
    for (; c != EOF; c = source.get()) {
        if (c == '\n') return t_lineRead::line;
        if (c == '\r') {
            const int next = source.peek();
            if (next == '\n' || next == EOF) {
                if (next == '\n') source.get();
                return t_lineRead::line;
            }
        }
        if (length == kLineRoom - 1) {
            putBack(source, c);
            return t_lineRead::tooLong;
        }
        line[length++] = static_cast<char>(c);
    }
    return t_lineRead::line;
}

bool isFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isAsciiPunctuation(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E && !isAsciiLetter(c) && !(c >= '0' && c <= '9');
}

// Whether a line holds data; `start` receives the position of its first non-blank character.
bool isDataLine(const char* line, std::size_t length, std::size_t& start)
{
    start = 0;
    while (start < length && isFieldSeparator(line[start])) ++start;
    if (start == length) return false;  // empty, or blanks only
    const auto first = static_cast<unsigned char>(line[start]);
    if (first >= 0x80 || isAsciiLetter(first)) return false;
    const std::string allowed = "\"'+-.";
    if (isAsciiPunctuation(first) && allowed.find(static_cast<char>(first)) == std::string::npos)
        return false;
    return !(start + 1 < length && line[start] == '-' && line[start + 1] == '-');
}

// Field n (from 1) of a data line from `start`; false when the line has fewer, `fields` then
// telling how many it has.
bool findField(const char* line, std::size_t length, std::size_t start, int n, std::string& field,
               int& fields)
{
    fields = 0;
    std::size_t at = start;
    while (at < length) {
        const std::size_t begin = at;
        while (at < length && !isFieldSeparator(line[at])) ++at;
        if (++fields == n) {
            field.assign(line + begin, at - begin);
            return true;
        }
        while (at < length && isFieldSeparator(line[at])) ++at;
    }
    return false;
}

// The two column readers differ in their source, in the numbers their messages give and in the
// name of the order check.
struct t_columnForm {
    bool fileReader;
    std::string orderName;
};

struct t_columnResult {
    enum t_kind { read, failed, missingField, orderFailed } kind;
    std::string text;
};

template <typename Source>
t_columnResult readColumns(INTEG_table& table, Source& source, int colX, int colY,
                           const t_columnForm& form)
{
    std::string line(kLineRoom, '\0');
    std::string field;
    bool ascending = true;
    double previous = -DBL_MAX;
    long long physical = 0, dataLines = 0, discarded = 0;
    int points = 0;
    for (;;) {
        std::size_t length = 0;
        const t_lineRead status = readLine(source, &line[0], length);
        if (status == t_lineRead::end || (status == t_lineRead::tooLong && !form.fileReader)) break;
        ++physical;
        std::size_t start = 0;
        if (!isDataLine(line.data(), length, start)) {
            ++discarded;
            continue;
        }
        ++dataLines;

        double values[2] = {0.0, 0.0};
        const int columns[2] = {colX, colY};
        for (int which = 0; which < 2; ++which) {
            int fields = 0;
            if (!findField(line.data(), length, start, columns[which], field, fields)) {
                const long long lineNumber = form.fileReader && which == 1 ? physical : dataLines;
                return {t_columnResult::missingField, "Invalid value in line " + std::to_string(lineNumber) +
                                                          " (column " + std::to_string(fields + 1) + ")"};
            }
            if (!parseReal(field.c_str(), values[which])) {
                const std::string column = std::to_string(columns[which]);
                if (form.fileReader)
                    return {t_columnResult::failed, "Invalid number format \"" + field + "\" (line " +
                                                        std::to_string(physical) + " column " + column + ")"};
                return {t_columnResult::failed, "Wrong REAL value \"" + field + "\" in the file, line " +
                                                    std::to_string(points + 1) + ", column " + column};
            }
            if (which == 0) {
                if (!table.checkAxisValueOrder(points + 1, &ascending, &values[0], &previous, form.orderName, 1,
                                               static_cast<int>(physical)))
                    return {t_columnResult::orderFailed, std::string()};
                previous = values[0];
                table.m_x.push_back(values[0]);
            }
        }
        table.m_v.push_back(values[1]);
        ++table.m_nx;
        ++points;
    }
    if (discarded > 0) table.logLine(kDbg1, kDiscardedLines + std::to_string(discarded) + " ");
    if (dataLines == 0) return {t_columnResult::failed, physical == 0 ? kEmptyText : kNoData};
    table.m_nx = static_cast<std::int32_t>(table.m_x.size());
    setAxisDirection(table.m_x, table.m_xAscending);
    return {t_columnResult::read, std::string()};
}

}  // namespace

// --- sectioned readers --------------------------------------------------------------------------

bool INTEG_table::readTableASCII_1d(const std::string& fileName, std::istream* stream,
                                    std::string& error)
{
    // The data change: nothing made from the present data stays.
    dropCaches();
    t_sectionReader reader(*this, fileName, stream, error);
    int n = 0;
    if (!reader.section('X', true, "X#", kFirstAxis1D) || !reader.count('X', n, 1, 2, 1)) return false;
    m_nx = n;
    m_x.resize(static_cast<std::size_t>(n), 0.0);
    m_v.resize(static_cast<std::size_t>(n), 0.0);
    if (!reader.section('V', true, "V#", kValuesSection)) return false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        if (!reader.real(m_x[i], "V#") || !reader.real(m_v[i], "V#")) return false;
    }
    checkAxisOrder(*this, m_x, fileName, 1, m_xAscending);
    setAxisDirection(m_x, m_xAscending);
    return true;
}

bool INTEG_table::readTableASCII_2d(const std::string& fileName, std::istream* stream,
                                    std::string& error)
{
    // The data change: nothing made from the present data stays.
    dropCaches();
    t_sectionReader reader(*this, fileName, stream, error);
    // Each Y node brings its nx values; "V" follows the Y nodes.
    if (!reader.axis('X', 1, kFirstAxis2D, m_nx, m_x, m_xAscending, 0, 1, 0) ||
        !reader.axis('Y', 2, kSecondAxis, m_ny, m_y, m_yAscending, m_nx, 1.0 + m_nx, 1))
        return false;
    m_v.resize(static_cast<std::size_t>(m_ny) * static_cast<std::size_t>(m_nx), 0.0);
    if (!reader.section('V', false, "V#", kValuesSection)) return false;
    for (double& value : m_v)
        if (!reader.real(value, "V#")) return false;
    return true;
}

bool INTEG_table::readTableASCII_3d(const std::string& fileName, std::istream* stream,
                                    std::string& error)
{
    // The data change: nothing made from the present data stays.
    dropCaches();
    t_sectionReader reader(*this, fileName, stream, error);
    if (!reader.axis('X', 1, kFirstAxis3D, m_nx, m_x, m_xAscending, 0, 1, 0) ||
        !reader.axis('Y', 2, kSecondAxis, m_ny, m_y, m_yAscending, 0, 1, 0))
        return false;
    // Each Z node brings nx*ny values; a "V" stands before each of the nx blocks.
    const double plane = static_cast<double>(m_nx) * m_ny;
    if (!reader.axis('Z', 3, kThirdAxis, m_nz, m_z, m_zAscending, plane, 1.0 + plane, m_nx)) return false;
    const std::size_t block = static_cast<std::size_t>(m_ny) * static_cast<std::size_t>(m_nz);
    m_v.resize(block * static_cast<std::size_t>(m_nx), 0.0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_nx); ++i) {
        if (!reader.section('V', false, "Values", kValuesSection)) return false;
        for (std::size_t k = 0; k < block; ++k)
            if (!reader.real(m_v[i * block + k], "Values")) return false;
    }
    return true;
}

// --- column readers -----------------------------------------------------------------------------

bool INTEG_table::readTableASCII_1d_two_columns(std::istream* stream, int colX, int colY,
                                                std::string& error)
{
    // The data change: nothing made from the present data stays.
    dropCaches();
    if (colX < 1 || colY < 1) {
        error = kBadColumns;
        return false;
    }
    m_nx = 0;
    t_streamSource source(stream);
    const t_columnResult result = readColumns(*this, source, colX, colY, {false, m_name});
    switch (result.kind) {
    case t_columnResult::read:
        return true;
    case t_columnResult::missingField:
        topClass()->runErrReport(kReadErrorCode, kTableKind, m_fileName.c_str(), result.text.c_str());
        return false;
    case t_columnResult::failed:
        error = result.text;
        return false;
    case t_columnResult::orderFailed:
        break;
    }
    return false;
}

bool INTEG_table::readTableASCII_1d_two_columns_oldFashion(std::string fileName, int colX, int colY)
{
    init();
    m_fileName = fileName;
    m_nx = 0;
    std::FILE* file = fopenUtf8(fileName, "r");
    if (file == nullptr) {
        topClass()->runErrReport(kCannotFindFileCode, fileName.c_str());
        return false;
    }
    t_columnResult result{t_columnResult::failed, kBadColumns};
    if (colX >= 1 && colY >= 1) {
        t_fileSource source(file);
        result = readColumns(*this, source, colX, colY, {true, fileName});
    }
    std::fclose(file);
    if (result.kind == t_columnResult::failed || result.kind == t_columnResult::missingField)
        topClass()->runErrReport(kReadErrorCode, kTableKind, m_fileName.c_str(), result.text.c_str());
    return result.kind == t_columnResult::read;
}

// --- order check of one node --------------------------------------------------------------------

bool INTEG_table::checkAxisValueOrder(int i, bool* ascending, double* value, double* previous,
                                      const std::string& name, int axis, int line)
{
    if (!m_orderedAxesRead || nodeKeepsOrder(i, *value, *previous, *ascending)) return true;
    reportAxisOrder(*this, axis, name, line < 1 ? std::string(kNoLineText) : std::to_string(line), *value,
                    *previous);
    return false;
}
