#include "deck/INTEG_deckOutputText.h"

#include "deck/INTEG_deckFinalTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

#include "core/TKI_stringUtils.h"

namespace {

// Appends pieces to a text without a library call for each: the text is laid out to its capacity
// (grown when a piece needs more) and the pieces are copied in; the destructor cuts it to what
// was written. Nothing else may change the text while the writer lives.
class t_textWriter {
public:
    explicit t_textWriter(std::string& out) : m_out(out), m_used(out.size())
    {
        m_out.resize(std::max(m_out.capacity(), m_used + 64));
    }
    ~t_textWriter() { m_out.resize(m_used); }
    t_textWriter(const t_textWriter&) = delete;
    t_textWriter& operator=(const t_textWriter&) = delete;

    void put(const char* text, std::size_t length)
    {
        if (length == 0) return;
        room(length);
        std::memcpy(&m_out[m_used], text, length);
        m_used += length;
    }
    void put(const std::string& text) { put(text.data(), text.size()); }
    void put(char c)
    {
        room(1);
        m_out[m_used++] = c;
    }
    void blanks(std::size_t count)
    {
        if (count == 0) return;
        room(count);
        std::memset(&m_out[m_used], ' ', count);
        m_used += count;
    }
    // The length of the text so far.
    std::size_t size() const { return m_used; }

private:
    void room(std::size_t length)
    {
        if (length > m_out.size() - m_used) m_out.resize(std::max(2 * m_out.size(), m_used + length));
    }

    std::string& m_out;
    std::size_t m_used;
};

void putField(t_textWriter& out, const std::string& text, std::size_t width)
{
    out.put(text);
    if (text.size() < width) out.blanks(width - text.size());
}

// The two digits of 0 to 99.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void putPair(char* at, unsigned pair) { std::memcpy(at, kDigitPairs + 2 * pair, 2); }

// |value| * 100,000 rounded to the nearest integer, a tie to the even one, for
// 0.01 <= |value| < 1,000,000: worked out exactly from the bits of the double (|value| =
// mantissa * 2^-shift with 33 <= shift <= 59 in this range), as to_chars rounds.
std::uint64_t exactUnits(std::uint64_t bits)
{
    __extension__ typedef unsigned __int128 t_wide;
    const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const t_wide scaled = static_cast<t_wide>(mantissa) * 100000u;
    std::uint64_t units = static_cast<std::uint64_t>(scaled >> shift);
    const t_wide rest = scaled - (static_cast<t_wide>(units) << shift);
    const t_wide half = static_cast<t_wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    return units;
}

// The same from the rounded product: below 2^37, the product is within 2^-17 of the exact one,
// so its fraction decides unless it lies within 2^-16 of one half.
std::uint64_t unitsOf(double magnitude, std::uint64_t bits)
{
    const double product = magnitude * 100000.0;
    const auto whole = static_cast<std::uint64_t>(product);
    const double fraction = product - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= 0x1p-16) return exactUnits(bits);
    return fraction > 0.5 ? whole + 1 : whole;
}

// Fixed notation with 5 decimals for 0.01 <= |value| < 1,000,000 into `out`; returns the length.
std::size_t writeFixed5(char* out, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t units = unitsOf(std::fabs(value), bits);
    // At most 1,000,000.00000 after rounding.
    auto whole = static_cast<unsigned>(units / 100000);
    const auto decimals = static_cast<unsigned>(units % 100000);
    char* p = out;
    if ((bits >> 63) != 0) *p++ = '-';
    const std::size_t digits = whole < 10 ? 1
                               : whole < 100 ? 2
                               : whole < 1000 ? 3
                               : whole < 10000 ? 4
                               : whole < 100000 ? 5
                               : whole < 1000000 ? 6
                                                 : 7;
    char* q = p + digits;
    for (; whole >= 10; whole /= 100, q -= 2) putPair(q - 2, whole % 100);
    if (q > p) *--q = static_cast<char>('0' + whole);
    p += digits;
    *p++ = '.';
    *p = static_cast<char>('0' + decimals / 10000);
    putPair(p + 1, decimals % 10000 / 100);
    putPair(p + 3, decimals % 100);
    return static_cast<std::size_t>(p + 5 - out);
}

// The number as the file writes it into `out` (room for 32 characters); returns the length.
std::size_t writeNumber(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude >= 0.01 && magnitude < 1.0e6) return writeFixed5(out, value);
    if (value == 0.0) {
        const char* zero = std::signbit(value) ? "-0.00000e+00" : "0.00000e+00";
        const std::size_t length = std::strlen(zero);
        std::memcpy(out, zero, length);
        return length;
    }
    return static_cast<std::size_t>(std::to_chars(out, out + 32, value, std::chars_format::scientific, 5).ptr - out);
}

void putNumber(t_textWriter& out, double value, std::size_t width)
{
    char buffer[32];
    const std::size_t length = writeNumber(buffer, value);
    out.put(buffer, length);
    if (length < width) out.blanks(width - length);
}

// Room for a cell of a name and a number made in place.
const std::size_t kCellRoom = 256;

// v.field := head followed by the number in a field of `width`; false, nothing done, when the
// cell does not fit kCellRoom.
bool formatNumberCell(INTEG_deckOutputValue& v, const std::string& head, std::size_t width)
{
    if (head.size() + std::max<std::size_t>(width, 32) > kCellRoom) return false;
    char cell[kCellRoom];
    if (!head.empty()) std::memcpy(cell, head.data(), head.size());
    std::size_t length = head.size() + writeNumber(cell + head.size(), v.value);
    if (length < head.size() + width) {
        std::memset(cell + length, ' ', head.size() + width - length);
        length = head.size() + width;
    }
    // (A cell mostly keeps its length from value to value.)
    if (v.field.size() == length)
        std::memcpy(&v.field[0], cell, length);
    else
        v.field.assign(cell, length);
    v.formatted = true;
    return true;
}

void putValueField(t_textWriter& out, const INTEG_deckOutputValue& v, std::size_t width, bool blank)
{
    if (blank) {
        out.blanks(width);
    } else if (v.numeric) {
        putNumber(out, v.value, width);
    } else {
        // The file's quoting: an inner quote doubled.
        std::string quoted;
        appendDoubleQuoted(quoted, v.text);
        putField(out, quoted, width);
    }
}

// The final table's entry of a readable value.
void putFinalEntry(t_textWriter& out, const INTEG_deckOutputValue& v)
{
    putValueField(out, v, v.numeric ? v.name.size() : 0, false);
}

// The list rule of appendDeckOutputList: caption and a line end, then the cells putCell(i)
// writes (it answers false for a cell it leaves out), a line end after every third one written
// and one after the list.
template <typename PutCell>
void putList(t_textWriter& out, const char* caption, std::size_t count, PutCell putCell)
{
    out.put(caption, std::strlen(caption));
    out.put('\n');
    std::size_t inLine = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!putCell(i)) continue;
        if (++inLine == 3) {
            out.put('\n');
            inLine = 0;
        }
    }
    out.put('\n');
}

// One list of a case block: the readable variables, each its padded name and its value field;
// where each cell went is appended to `places` (when given).
void putVariableList(t_textWriter& out, const char* caption, const char* kind, const std::vector<std::string>& names,
                     const std::vector<INTEG_deckOutputValue>& values, std::size_t valueWidth, bool blank,
                     std::ostream& errors, INTEG_deckBlockPlaces* places)
{
    const std::size_t count = std::min(values.size(), names.size());
    putList(out, caption, count, [&](std::size_t i) {
        const INTEG_deckOutputValue& v = values[i];
        const std::size_t start = out.size();
        if (!v.readable) {
            reportDeckVariableRestricted(errors, kind, v.name);
        } else if (v.formatted && !blank) {
            out.put(v.field);
        } else {
            out.put(names[i]);
            putValueField(out, v, valueWidth, blank);
        }
        if (places != nullptr) places->emplace_back(start, out.size() - start);
        return v.readable;
    });
    if (places != nullptr)
        for (std::size_t i = count; i < values.size(); ++i) places->emplace_back(out.size(), 0);
}

std::vector<std::string> namesOf(const std::vector<INTEG_deckOutputValue>& values)
{
    std::vector<std::string> names;
    names.reserve(values.size());
    for (const INTEG_deckOutputValue& v : values) names.push_back(v.name);
    return names;
}

}  // namespace

void reportDeckVariableRestricted(std::ostream& errors, const char* kind, const std::string& name)
{
    errors << "Deck: " << kind << ": " << name << " does not exist or it is restricted." << std::endl;
}

void appendDeckOutputList(std::string& out, const char* caption,
                          const std::vector<std::pair<std::string, std::string>>& cells, std::size_t nameWidth,
                          std::size_t valueWidth)
{
    t_textWriter writer(out);
    putList(writer, caption, cells.size(), [&](std::size_t i) {
        putField(writer, cells[i].first, nameWidth);
        putField(writer, cells[i].second, valueWidth);
        return true;
    });
}

std::string deckOutputField(const std::string& text, std::size_t width)
{
    std::string out = text;
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

std::string deckOutputNumber(double value, std::size_t width)
{
    char buffer[32];
    const std::size_t length = writeNumber(buffer, value);
    std::string out(buffer, length);
    if (length < width) out.append(width - length, ' ');
    return out;
}

std::string deckOutputValueField(const INTEG_deckOutputValue& v, std::size_t width, bool blank)
{
    std::string out;
    {
        t_textWriter writer(out);
        putValueField(writer, v, width, blank);
    }
    return out;
}

void formatDeckCaseCell(INTEG_deckOutputValue& v, const std::string& nameField, std::size_t width)
{
    if (v.numeric && formatNumberCell(v, nameField, width)) return;
    v.field.clear();
    {
        t_textWriter writer(v.field);
        writer.put(nameField);
        putValueField(writer, v, width, false);
    }
    v.formatted = true;
}

void formatDeckFinalEntry(INTEG_deckOutputValue& v)
{
    static const std::string kNoHead;
    if (v.numeric && formatNumberCell(v, kNoHead, v.name.size())) return;
    v.field.clear();
    {
        t_textWriter writer(v.field);
        putFinalEntry(writer, v);
    }
    v.formatted = true;
}

std::string deckOutputUnitsCell(const INTEG_deckOutputValue& v)
{
    if (!v.numeric || v.units.empty()) return "(-)";
    return "(" + v.units + ")";
}

std::string composeDeckCaseBlock(const INTEG_deckCaseLabels& labels, int mode, std::size_t nameWidth,
                                 std::size_t valueWidth, const std::vector<INTEG_deckOutputValue>& inputs,
                                 const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors)
{
    std::string out;
    appendDeckCaseBlock(out, makeDeckCaseLayout(mode, nameWidth, valueWidth, namesOf(inputs), namesOf(outputs)),
                        labels, inputs, outputs, errors);
    return out;
}

INTEG_deckCaseLayout makeDeckCaseLayout(int mode, std::size_t nameWidth, std::size_t valueWidth,
                                        const std::vector<std::string>& inputNames,
                                        const std::vector<std::string>& outputNames)
{
    INTEG_deckCaseLayout layout;
    layout.mode = mode;
    layout.valueWidth = valueWidth;
    layout.deckCase = deckOutputField("DeckCase", nameWidth);
    layout.caseCaption = deckOutputField("Case", nameWidth);
    layout.calc = deckOutputField("Calc", nameWidth);
    layout.status = deckOutputField("Status", nameWidth);
    layout.ruv = deckOutputField("RUV", nameWidth);
    for (const std::string& name : inputNames) layout.inputs.push_back(deckOutputField(name, nameWidth));
    for (const std::string& name : outputNames) layout.outputs.push_back(deckOutputField(name, nameWidth));
    return layout;
}

void appendDeckCaseBlock(std::string& out, const INTEG_deckCaseLayout& layout, const INTEG_deckCaseLabels& labels,
                         const std::vector<INTEG_deckOutputValue>& inputs,
                         const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors,
                         INTEG_deckBlockPlaces* places)
{
    const std::size_t width = layout.valueWidth;
    if (places != nullptr) places->clear();
    t_textWriter writer(out);
    const auto putLabel = [&](const std::string& caption, const std::string& label) {
        writer.put(caption);
        const std::size_t start = writer.size();
        putField(writer, label, width);
        if (places != nullptr) places->emplace_back(start, writer.size() - start);
    };
    putLabel(layout.deckCase, labels.metacase);
    putLabel(layout.caseCaption, labels.caseLabel);
    writer.put('\n');
    putLabel(layout.calc, labels.calc);
    writer.put('\n');
    putLabel(layout.status, labels.status);
    if (deckOutputWritesRuv(layout.mode))
        putLabel(layout.ruv, labels.ruv);
    else if (places != nullptr)
        places->emplace_back(writer.size(), 0);
    writer.put('\n');
    if (deckOutputWritesVariables(layout.mode)) {
        putVariableList(writer, "INPUT:", "input", layout.inputs, inputs, width, labels.blankValues, errors, places);
        putVariableList(writer, "OUTPUT:", "output", layout.outputs, outputs, width, labels.blankValues, errors,
                        places);
    }
}

void addDeckFinalRow(INTEG_deckFinalTable& table, const INTEG_deckCaseLabels& labels, int mode,
                     const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors)
{
    const bool ruv = deckOutputWritesRuv(mode);
    const bool variables = deckOutputWritesVariables(mode);
    // The columns are fixed by the first row; a row never adds or drops one.
    if (!table.ready()) {
        std::vector<std::pair<std::string, std::string>> heads = {
            {"DeckCase", "(-)"}, {"Case", "(-)"}, {"Calc", "(-)"}, {"Status", "(-)"}};
        if (ruv) heads.emplace_back("RUV", "(-)");
        if (variables)
            for (const INTEG_deckOutputValue& v : outputs) heads.emplace_back(v.name, deckOutputUnitsCell(v));
        table.setColumns(heads);
    }
    table.addEntry(labels.metacase);
    table.addEntry(labels.caseLabel);
    table.addEntry(labels.calc);
    table.addEntry(labels.status);
    if (ruv) table.addEntry(labels.ruv);
    if (variables) {
        std::string entry;
        for (const INTEG_deckOutputValue& v : outputs) {
            if (!v.readable) {
                reportDeckVariableRestricted(errors, "output", v.name);
                table.addEntry(std::string_view());
            } else if (labels.blankValues) {
                table.addEntry(std::string_view());
            } else if (v.formatted) {
                table.addEntry(v.field);
            } else {
                entry.clear();
                {
                    t_textWriter writer(entry);
                    putFinalEntry(writer, v);
                }
                table.addEntry(entry);
            }
        }
    }
    table.endRow();
}
