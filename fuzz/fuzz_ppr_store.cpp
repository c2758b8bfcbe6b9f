// libFuzzer target: the .ppr post-process store's open and readAllPeriods on any bytes (see
// ppr_store_checks.h). Run it with -close_fd_mask=1: the store writes its refusals to standard
// output.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_report.h"
#include "ppr_store_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string scratch = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/fuzz_ppr_store_" +
               std::to_string(static_cast<long>(getpid())) + ".ppr";
    }();
    fuzzchecks::trapWhenBroken(
        "ppr store", fuzzchecks::checkPprStore(std::string(reinterpret_cast<const char*>(data), size), scratch));
    return 0;
}
