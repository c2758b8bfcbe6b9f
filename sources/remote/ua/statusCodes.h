#pragma once
// OPC UA status codes as the protocol defines them: the high bit marks a bad code, the next one an
// uncertain code, the low 16 bits carry flags that callers compare away with statusCodeBase.
// Every code this layer uses is listed once in statusCodes.inc; its name is the protocol's.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ua {

using StatusCode = std::uint32_t;

namespace status {
#define UA_STATUS_CODE(name, value) constexpr StatusCode name = value;
#include "remote/ua/statusCodes.inc"
#undef UA_STATUS_CODE
}  // namespace status

inline bool isGood(StatusCode code) { return (code & 0xC0000000u) == 0; }
inline bool isBad(StatusCode code) { return (code & 0x80000000u) != 0; }
inline StatusCode statusCodeBase(StatusCode code) { return code & 0xFFFF0000u; }

// The protocol's name of a code ("BadTimeout"); "0x80AB0000" style for codes not in the list.
std::string statusCodeName(StatusCode code);

// Every listed code with its name, in list order.
const std::vector<std::pair<const char*, StatusCode>>& statusCodeTable();

}  // namespace ua
