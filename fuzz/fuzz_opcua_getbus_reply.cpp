// libFuzzer target: the deck client's GETBUS reply stored into a bus, on any bytes (see
// opcua_bus_checks.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_report.h"
#include "opcua_bus_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzchecks::trapWhenBroken("getbus reply", fuzzchecks::checkGetbusReply(text));
    return 0;
}
