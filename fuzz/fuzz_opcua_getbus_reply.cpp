// libFuzzer target: the deck client's GETBUS reply stored into a bus, on any bytes (see
// opcua_bus_checks.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "opcua_bus_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string broken = fuzzchecks::checkGetbusReply(text);
    if (!broken.empty()) {
        std::fprintf(stderr, "getbus reply: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}
