/*
 * Text is cut twice by referencePieces, at '*' into items and at ';' into trimmed fields, and the
 * result is held against what the bus code makes of the same text. checkBusItems compares parsed
 * items and the reply built from them, checkBusNumbers compares a whole text read as one real and
 * one integer, and checkGetbusReply fills a bus and reads it back by position. The C library's
 * strtod and strtol are the measure for numbers. The checks share no state, so they can run in any
 * order.
 */
#pragma once
// What the bus readers of the OPC UA server and the deck client's GETBUS reply must give for any bytes, checked against plain
// references that share no code with them: the fuzz targets run these checks on generated
// inputs, and the remote tests replay the kept corpora through them. Each check answers "" when
// every rule held, else the rule that broke.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "remote/EOpcuaDeckBus.h"
#include "remote/INTEG_opcuaBusExchange.h"
#include "remote/INTEG_opcuaBusText.h"

namespace fuzzchecks {

// The six blanks strtod and strtol skip in the C locale, fixed here whatever locale is set.
inline bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The non-empty pieces between separators, trimmed when asked.
inline std::vector<std::string> referencePieces(const std::string& text, char separator, bool trim)
{
    std::vector<std::string> pieces;
    std::string piece;
    // Emptiness is tested before trimming, so a piece of blanks alone is kept as an empty string.
    // With ';' and trim, "R; ;5" gives three pieces with "" in the middle, while "R;;5" gives two.
    auto flush = [&] {
        if (!piece.empty() && !trim) pieces.push_back(piece);
        if (!piece.empty() && trim) {
            std::size_t begin = 0;
            std::size_t end = piece.size();
            while (begin < end && isTrimmed(piece[begin])) ++begin;
            while (end > begin && isTrimmed(piece[end - 1])) --end;
            pieces.push_back(piece.substr(begin, end - begin));
        }
        piece.clear();
    };
    for (char c : text) {
        if (c == separator) flush();
        else piece += c;
    }
    // The last piece has no separator after it and would be lost without this call.
    flush();
    return pieces;
}

// Each text is read once as two-field and once as three-field items. From "R;a;1*B;b" the first
// pass expects just B with name b, the second just R with name a and value 1.
inline std::string checkBusItems(const std::string& text)
{
    for (std::size_t fields : {std::size_t(2), std::size_t(3)}) {
        std::vector<OpcuaBusItem> expected;
        for (const std::string& item : referencePieces(text, '*', false)) {
            std::vector<std::string> parts = referencePieces(item, ';', true);
            // An item with another number of fields is dropped whole, and the items after it still
            // count.
            if (parts.size() != fields) continue;
            if (parts[0] != "R" && parts[0] != "B" && parts[0] != "I" && parts[0] != "S") continue;
            OpcuaBusItem e;
            e.kind = parts[0][0];
            e.name = parts[1];
            if (fields == 3) e.value = parts[2];
            expected.push_back(e);
        }
        const std::vector<OpcuaBusItem> items = readBusItems(text, fields);
        if (items.size() != expected.size()) return "item count differs from the reference";
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind != expected[i].kind) return "kind differs from the reference";
            if (items[i].name != expected[i].name) return "name differs from the reference";
            if (items[i].value != expected[i].value) return "value differs from the reference";
        }
        // No field holds '*', so a reply holds exactly one separator between two items.
        const std::string reply = busReply(items);
        std::size_t stars = 0;
        for (char c : reply) stars += c == '*';
        // Three items need two stars. An empty list needs none, and max turns its 0 into 1 so that
        // the same sum holds.
        if (stars + 1 != std::max<std::size_t>(items.size(), 1)) return "reply separators differ from its items";
    }
    return "";
}

inline std::string checkBusNumbers(const std::string& text)
{
    // Through c_str() the reference ends at the first NUL byte, even when the text goes on behind
    // it.
    const char* c = text.c_str();
    const char* p = c;
    while (isTrimmed(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    // strtod stops at the '#' and would give 1, so it is no reference for such text. The integer
    // comparison below still runs.
    if (std::strncmp(p, "1.#", 3) != 0) {
        char* end = nullptr;
        const double expected = *c == '\0' ? 0.0 : std::strtod(c, &end);
        const double got = busRealValue(text, false);
        // Comparing bytes tells -0.0 from 0.0, which == would not. NaNs count as equal whatever
        // their bits.
        const bool same = (std::isnan(expected) && std::isnan(got)) ||
                          std::memcmp(&expected, &got, sizeof got) == 0;
        if (!same) return "real differs from strtod";
    }
    errno = 0;
    const long wide = *c == '\0' ? 0 : std::strtol(c, nullptr, 10);
    // Clamped, not cut to the low bits: with a 64-bit long, "3000000000" gives 2147483647.
    const int expected = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : static_cast<int>(wide);
    if (busIntegerValue(text) != expected) return "integer differs from strtol clamped to int";
    return "";
}

// The reply stored into a bus that held values of every kind: exactly the well-formed items'
// values, by position within their kind.
inline std::string checkGetbusReply(const std::string& text)
{
    EOpcuaDeckBus bus;
    // Old values make leftovers visible: an empty text expects all four counts to be 0.
    bus.setValueR(3, 1.5);
    bus.setValueB(1, true);
    bus.setValueI(2, 9);
    bus.setValueS(1, "old");
    std::vector<std::string> expected[4];
    // The place of the letter in this string is the index into expected, so 'I' goes to
    // expected[2].
    const std::string kinds = "RBIS";
    for (const std::string& item : referencePieces(text, '*', false)) {
        std::vector<std::string> parts = referencePieces(item, ';', true);
        if (parts.size() != 3 || parts[0].size() != 1 || kinds.find(parts[0][0]) == std::string::npos) continue;
        // The name in parts[1] plays no part. "R;x;1*B;y;1*R;z;2" expects the R values 1 and 2 at
        // positions 1 and 2, and one B value.
        expected[kinds.find(parts[0][0])].push_back(parts[2]);
    }
    storeBusReply(text, bus);
    if (bus.getSizeValuesR() != static_cast<int>(expected[0].size())) return "R count differs from the reference";
    if (bus.getSizeValuesB() != static_cast<int>(expected[1].size())) return "B count differs from the reference";
    if (bus.getSizeValuesI() != static_cast<int>(expected[2].size())) return "I count differs from the reference";
    if (bus.getSizeValuesS() != static_cast<int>(expected[3].size())) return "S count differs from the reference";
    // The clamp also matters for B values: 4294967296 becomes INT_MAX and so true, where its low
    // 32 bits alone would give false.
    const auto integer = [](const std::string& field) {
        const long wide = field.empty() ? 0 : std::strtol(field.c_str(), nullptr, 10);
        return wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : static_cast<int>(wide);
    };
    for (std::size_t i = 0; i < expected[0].size(); ++i) {
        const std::string& field = expected[0][i];
        const char* p = field.c_str();
        // No blanks to skip here, as the fields were trimmed when they were cut.
        if (*p == '+' || *p == '-') ++p;
        if (std::strncmp(p, "1.#", 3) == 0) continue;
        const double want = field.empty() ? 0.0 : std::strtod(field.c_str(), nullptr);
        // Bus positions start at 1, the expected vectors at 0.
        const double got = bus.getValueR(static_cast<int>(i) + 1);
        if (!((std::isnan(want) && std::isnan(got)) || std::memcmp(&want, &got, sizeof got) == 0))
            return "R value differs from strtod";
    }
    // A B field is read as an integer and is true when not 0: "2" is true, while "0.9" and "true"
    // both read as 0 and are false.
    for (std::size_t i = 0; i < expected[1].size(); ++i)
        if (bus.getValueB(static_cast<int>(i) + 1) != (integer(expected[1][i]) != 0)) return "B value differs from strtol";
    for (std::size_t i = 0; i < expected[2].size(); ++i)
        if (bus.getValueI(static_cast<int>(i) + 1) != integer(expected[2][i])) return "I value differs from strtol";
    for (std::size_t i = 0; i < expected[3].size(); ++i)
        if (bus.getValueS(static_cast<int>(i) + 1) != expected[3][i]) return "S value differs from the field";
    return "";
}

}  // namespace fuzzchecks
