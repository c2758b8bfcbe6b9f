#include "deck/INTEG_deckHostText.h"

#include <cstdio>
#include <cstring>

#include "core/TKI_value.h"
#include "deck/INTEG_deck.h"

namespace deckhost {

std::string formatText(const char* pattern, const std::string& first, const std::string& second)
{
    std::string text;
    const std::string* arguments[] = {&first, &second};
    int next = 0;
    for (const char* c = pattern; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 's' && next < 2) {
            text += *arguments[next++];
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

void copyBounded(char* out, std::size_t size, const std::string& text)
{
    if (out == nullptr || size == 0) return;
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

bool deckReady(INTEG_deck* deck)
{
    if (deck == nullptr) return false;
    deck->lastMessage.clear();
    if (deck->initialised && deck->deckVarMap != nullptr && deck->model() != nullptr) return true;
    deck->lastMessage = kNotInitialised;
    return false;
}

int refuseNull(INTEG_deck& deck)
{
    deck.lastMessage = kNullArgument;
    return 1;
}

const char* dataTypeCode(const std::string& typeName)
{
    if (typeName == "INTEGER" || typeName == "BOOLEAN") return "I";
    if (typeName == "REAL") return "D";
    if (typeName == "STRING" || typeName == "FILEPATH") return "S";
    return kUndefinedType;
}

bool isNumericType(int type)
{
    return type == REAL || type == INTEGER || type == BOOLEAN;
}

std::string numberText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace deckhost
