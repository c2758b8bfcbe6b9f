/*
 * Small text helpers that share no state: a brace scan that respects quotes, a table lookup, a
 * level test for message tags, and a holder that overwrites a borrowed string when it is
 * destroyed. Only the holder keeps anything between calls: a pointer whose string must outlive it.
 */
#include "core/TKI_toolkit.h"

#include <cctype>
#include <cstring>

bool isBraceListText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 128 || !std::isspace(c)) break;
        ++i;
    }
    if (i == text.size()) return false;
    if (text[i] == '{') return true;
    bool quoted = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!quoted) {
            if (c == '{' || c == '}') return true;
            // Outside quotes a backslash has no effect, so in a\"{ the quote still opens a quoted
            // part and hides the brace.
            if (c == '"') quoted = true;
        } else if (c == '"' && text[i - 1] != '\\') {
            quoted = false;
        }
    }
    return false;
}

const char* arrayKindName(int index)
{
    static const char* const names[] = {"dyn",  "res",  "der",  "unkR", "unkI", "unkS", "unkT",  "cteR",
                                        "cteI", "cteS", "cteT", "ldr",  "typ",  "elmstr", "elmind"};
    if (index < 0 || index >= static_cast<int>(sizeof(names) / sizeof(names[0]))) return nullptr;
    return names[index];
}

bool isDebugTagActive(const char* tag, const int* debugLevel)
{
    if (debugLevel == nullptr) return false;
    int needed = 1;
    // The tests stop at the first mismatch, so a short tag is not read past its terminator. "DBG3"
    // needs level 3; "DBG31" fails the last test and keeps level 1.
    if (tag != nullptr && std::strncmp(tag, "DBG", 3) == 0 && tag[3] >= '0' && tag[3] <= '4' && tag[4] == '\0') {
        needed = tag[3] - '0';
    }
    return *debugLevel >= needed;
}

std::string stringFromCString(const char* text)
{
    return text ? std::string(text) : std::string();
}

bool endsWithChar(const std::string& text, char c)
{
    return !text.empty() && text.back() == c;
}

TKI_autoString::~TKI_autoString()
{
    if (text_ == nullptr) return;
    // Written through a volatile pointer so the stores are not dropped as dead.
    volatile char* bytes = &(*text_)[0];
    for (std::size_t i = 0; i < text_->size(); ++i) bytes[i] = '0';
    text_->clear();
    text_ = nullptr;
}
