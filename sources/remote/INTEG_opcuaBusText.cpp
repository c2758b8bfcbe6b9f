/*
 * Reads and writes the item texts of the bus methods. readBusItems cuts a text at '*', then each
 * piece at ';', and keeps the pieces with the expected field count and a known kind. The value
 * functions convert single fields, and busReply joins answered items again.
 */
#include "remote/INTEG_opcuaBusText.h"

#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"

namespace {

bool isBusKind(const std::string& field)
{
    return field == "R" || field == "B" || field == "I" || field == "S";
}

// The non-empty pieces between '*', untrimmed: the fields are trimmed one by one, so that a
// blank last field still counts.
std::vector<std::string> itemPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('*', start);
        if (end == std::string::npos) end = text.size();
        // Two separators in a row give end equal to start and no piece: "R;A**I;B" has two.
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

std::vector<OpcuaBusItem> readBusItems(const std::string& text, std::size_t fields)
{
    std::vector<OpcuaBusItem> items;
    for (const std::string& piece : itemPieces(text)) {
        std::vector<std::string> parts = splitString(piece, ';', false, false);
        // The lower bound on fields protects the access to parts[1] below.
        if (parts.size() != fields || fields < 2 || !isBusKind(parts[0])) continue;
        OpcuaBusItem item;
        item.kind = parts[0][0];
        item.name = std::move(parts[1]);
        if (fields > 2) item.value = std::move(parts[2]);
        items.push_back(std::move(item));
    }
    return items;
}

double busRealValue(const std::string& text, bool showSeparatorMessage)
{
    // Preset, so a text without a number yields 0.
    double value = 0.0;
    parseReal(text.c_str(), value, showSeparatorMessage);
    return value;
}

int busIntegerValue(const std::string& text)
{
    int value = 0;
    parseInt(text.c_str(), value);
    return value;
}

std::string busRealText(double value) { return formatReal(value, 17, -1.0, true); }

std::string busBooleanText(int value) { return value != 0 ? "1" : "0"; }

std::string busIntegerText(int value) { return formatInt(value); }

std::string busReply(const std::vector<OpcuaBusItem>& answered)
{
    std::string reply;
    // One pass per kind groups the items without sorting, keeping the given order inside a group.
    for (char kind : {'R', 'B', 'I', 'S'}) {
        for (const OpcuaBusItem& item : answered) {
            if (item.kind != kind) continue;
            if (!reply.empty()) reply += '*';
            reply += kind;
            reply += ';';
            reply += item.name;
            reply += ';';
            reply += item.value;
        }
    }
    return reply;
}
