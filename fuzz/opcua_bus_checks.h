#pragma once
// What the bus readers of the OPC UA server must give for any bytes, checked against plain
// references that share no code with them: the fuzz targets run these checks on generated
// inputs, and the remote tests replay the kept corpora through them. Each check answers "" when
// every rule held, else the rule that broke.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "remote/INTEG_opcuaBusText.h"

namespace fuzzchecks {

inline bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The non-empty pieces between separators, trimmed when asked.
inline std::vector<std::string> referencePieces(const std::string& text, char separator, bool trim)
{
    std::vector<std::string> pieces;
    std::string piece;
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
    flush();
    return pieces;
}

inline std::string checkBusItems(const std::string& text)
{
    for (std::size_t fields : {std::size_t(2), std::size_t(3)}) {
        std::vector<OpcuaBusItem> expected;
        for (const std::string& item : referencePieces(text, '*', false)) {
            std::vector<std::string> parts = referencePieces(item, ';', true);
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
        // A reply never holds more separators than its items need.
        const std::string reply = busReply(items);
        std::size_t stars = 0;
        for (char c : reply) stars += c == '*';
        if (!items.empty() && stars + 1 < items.size()) return "reply lost an item separator";
    }
    return "";
}

inline std::string checkBusNumbers(const std::string& text)
{
    const char* c = text.c_str();
    const char* p = c;
    while (isTrimmed(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (std::strncmp(p, "1.#", 3) != 0) {
        char* end = nullptr;
        const double expected = *c == '\0' ? 0.0 : std::strtod(c, &end);
        const double got = busRealValue(text, false);
        const bool same = (std::isnan(expected) && std::isnan(got)) ||
                          std::memcmp(&expected, &got, sizeof got) == 0;
        if (!same) return "real differs from strtod";
    }
    errno = 0;
    const long wide = *c == '\0' ? 0 : std::strtol(c, nullptr, 10);
    const int expected = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : static_cast<int>(wide);
    if (busIntegerValue(text) != expected) return "integer differs from strtol clamped to int";
    return "";
}

}  // namespace fuzzchecks
