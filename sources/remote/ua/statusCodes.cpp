/*
 * Expands the X-macro list into one table and finds a code's name by linear search, falling back
 * to hex text.
 */
#include "remote/ua/statusCodes.h"

#include <cstdio>

namespace ua {

const std::vector<std::pair<const char*, StatusCode>>& statusCodeTable()
{
    static const std::vector<std::pair<const char*, StatusCode>> table = {
#define UA_STATUS_CODE(name, value) {#name, value},
#include "remote/ua/statusCodes.inc"
#undef UA_STATUS_CODE
    };
    return table;
}

std::string statusCodeName(StatusCode code)
{
    for (const auto& entry : statusCodeTable())
        if (entry.second == statusCodeBase(code)) return entry.first;
    // Unlike the search, this text keeps the flag bits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace ua
