#pragma once
// The DASPK module stand-in in the integration-method tests: offerDaspkModule() copies it to
// "../linux64_gcc/" relative to the current folder (the driver's last candidate) unless it is
// there already, and puts the driver's module name text back to the plain name, which an
// earlier load from a folder replaces for the rest of the process.
#include <filesystem>
#include <string>

#include "core/TKI_dates.h"
#include "integrators/INTEG_ddaspk.h"

namespace testsupport {

inline std::string daspkModuleFileName()
{
    return "zelwdaspk_" + getPlatformTag() + ".so";
}

inline void offerDaspkModule()
{
    const std::filesystem::path folder = std::filesystem::path("..") / getPlatformTag();
    const std::filesystem::path target = folder / daspkModuleFileName();
    if (!std::filesystem::exists(target)) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(ZELTEST_DASPK_MODULE, target);
    }
    INTEG_ddaspk::moduleName() = "zelwdaspk_" + getPlatformTag();
}

}  // namespace testsupport
