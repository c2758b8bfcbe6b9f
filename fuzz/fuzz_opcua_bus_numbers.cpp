// libFuzzer target: the OPC UA server's bus numbers readers on any bytes (see opcua_bus_checks.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_report.h"
#include "opcua_bus_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzchecks::trapWhenBroken("bus numbers", fuzzchecks::checkBusNumbers(text));
    return 0;
}
