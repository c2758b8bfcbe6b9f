#pragma once
// The bus text of the OPC UA server's GETBUS and SETBUS methods: items separated by '*', the
// fields of an item by ';'. Pieces of no characters are dropped (";;" is one separator, a
// trailing '*' adds no item); every field is trimmed of surrounding white space, so a field of
// blanks is an empty field that still counts ("R;A; " has three fields, "R;A;" two). The first
// field is the kind: "R" real, "B" boolean, "I" integer, "S" text.
//
// Rules a caller must know:
// - Requests come from the network: every reader takes any bytes and never reads outside them.
// - An item with another field count than asked, or whose kind is not one of the four letters,
//   is skipped without a message.
// - Numbers are read from the start of the text up to the first character that does not belong
//   to them (an empty text is 0); the decimal-separator message is printed only when the unread
//   rest of a real starts with '.'. Integers beyond the int range are clamped.
#include <string>
#include <vector>

struct OpcuaBusItem {
    char kind = 0;      // 'R', 'B', 'I' or 'S'
    std::string name;
    std::string value;  // the third field; empty for a GETBUS item
};

// The items of exactly `fields` fields (2 for GETBUS, 3 for SETBUS) with a known kind, in order.
std::vector<OpcuaBusItem> readBusItems(const std::string& text, std::size_t fields);

// The value of an R field (parseReal); 0 for an empty text.
double busRealValue(const std::string& text, bool showSeparatorMessage = true);
// The value of a B or I field (parseInt); 0 for an empty text.
int busIntegerValue(const std::string& text);

// The value texts of a GETBUS reply: the real with 17 significant digits (noise cleaned), the
// boolean as 1 or 0, the integer in decimal.
std::string busRealText(double value);
std::string busBooleanText(int value);
std::string busIntegerText(int value);

// The GETBUS reply: the items as kind;name;value joined by '*', the R items first, then B, I
// and S, each group in the given order.
std::string busReply(const std::vector<OpcuaBusItem>& answered);
