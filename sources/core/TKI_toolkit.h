#pragma once
// Small toolkit services: brace-list values, the names of the model's array kinds, the debug-tag
// filter of the log, two small text functions and TKI_autoString.
#include <string>

// True when the text's first non-blank character is '{', or a '{' or '}' stands outside double
// quotes after it (a quote preceded by a backslash does not close a quoted part).
bool isBraceListText(const std::string& text);

// "dyn", "res", "der", "unkR", "unkI", "unkS", "unkT", "cteR", "cteI", "cteS", "cteT", "ldr",
// "typ", "elmstr", "elmind" for 0 to 14; null for any other index.
const char* arrayKindName(int index);

// Whether a message tagged "DBG0" to "DBG4" is written at this debug level (the level must be
// at least the tag's digit); any other tag needs level 1. A null level writes nothing.
bool isDebugTagActive(const char* tag, const int* debugLevel);

// The text, or "" for a null pointer.
std::string stringFromCString(const char* text);

// True when the text is not empty and ends with c.
bool endsWithChar(const std::string& text, char c);

// Wipes a text it does not own when it goes: every character is overwritten with '0', then the
// text is emptied. A null pointer is left alone.
class TKI_autoString {
public:
    explicit TKI_autoString(std::string* text = nullptr) : text_(text) {}
    virtual ~TKI_autoString();

private:
    std::string* text_;
};
