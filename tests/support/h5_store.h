#pragma once
// The HDF5 store module of the build for one test: StoreModule makes the loader take a module
// file (the real one, or a test build) while it lives, NoStoreModule leaves the loader none.
// Both release the loaded module when they begin and end, so no test sees another's.
#include <gtest/gtest.h>

#include <string>

#include "../core/TKI_moduleLayout.h"
#include "core/TKI_ZH5Helper.h"

namespace h5test {

// Where the loader's third candidate looks, relative to the current folder.
inline const char* moduleCandidate() { return "../linux64_gcc/zelhdf_linux64_gcc.so"; }

class StoreModule {
public:
    explicit StoreModule(const std::string& file = ZELTEST_HDF5_MODULE)
    {
        TKI_ZH5Helper::TKI_ZH5Loader::release();
        // The module stays loaded after its copy and the layout are gone.
        TestModuleLayout layout;
        layout.place(file, moduleCandidate());
        std::string message;
        EXPECT_NE(TKI_ZH5Helper::TKI_ZH5Loader::load(message), nullptr) << message;
    }
    ~StoreModule() { TKI_ZH5Helper::TKI_ZH5Loader::release(); }
    StoreModule(const StoreModule&) = delete;
    StoreModule& operator=(const StoreModule&) = delete;
};

// While it lives the current folder is one where no candidate holds the module.
class NoStoreModule {
public:
    NoStoreModule() { TKI_ZH5Helper::TKI_ZH5Loader::release(); }
    ~NoStoreModule() { TKI_ZH5Helper::TKI_ZH5Loader::release(); }
    NoStoreModule(const NoStoreModule&) = delete;
    NoStoreModule& operator=(const NoStoreModule&) = delete;
    // The reason the loader gives (that of its last candidate).
    std::string reason() const
    {
        std::string message;
        if (TKI_ZH5Helper::TKI_ZH5Loader::load(message) != nullptr) return "loaded";
        return message;
    }

private:
    TestModuleLayout m_layout;
};

}  // namespace h5test
