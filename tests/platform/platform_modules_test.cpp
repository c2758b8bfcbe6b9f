/*
 * Loads a shared library at run time, calls a function found in it, and maps addresses back to the
 * file they were loaded from. Failures give null, false or an empty name, with a text from
 * lastModuleError for a failed load or lookup.
 */
#include "platform/modules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

TEST(PlatformModules, LoadFindAndRelease)
{
    void* module = platform::openModule("libm.so.6");
    ASSERT_NE(module, nullptr) << platform::lastModuleError();
    void* entry = platform::findModuleSymbol(module, "cos");
    ASSERT_NE(entry, nullptr);
    // The lookup gives an untyped address, so the signature must be stated here exactly as the C
    // library declares cos.
    auto cosine = reinterpret_cast<double (*)(double)>(entry);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(platform::findModuleSymbol(module, "no_such_entry_point"), nullptr);
    EXPECT_FALSE(platform::lastModuleError().empty());

    const std::string file = platform::moduleFilePathOfAddress(entry);
    EXPECT_EQ(file.front(), '/') << file;
    EXPECT_NE(file.find("libm"), std::string::npos) << file;
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // Closed last, because entry and cosine point into the module and may dangle afterwards.
    EXPECT_TRUE(platform::closeModule(module));
}

TEST(PlatformModules, MissingModuleAndAddresses)
{
    EXPECT_EQ(platform::openModule("no_such_module_zelint.so"), nullptr);
    EXPECT_NE(platform::lastModuleError().find("no_such_module_zelint.so"), std::string::npos);
    EXPECT_EQ(platform::openModule(""), nullptr);
    EXPECT_FALSE(platform::closeModule(nullptr));
    EXPECT_EQ(platform::findModuleSymbol(nullptr, "cos"), nullptr);

    EXPECT_EQ(platform::moduleFilePathOfAddress(nullptr), "");
    // An address on the stack lies in no loaded file, so it has no module name.
    int onTheStack = 0;
    EXPECT_EQ(platform::moduleFilePathOfAddress(&onTheStack), "");
    // An address inside the program itself gives the program's full file name.
    EXPECT_EQ(platform::moduleFilePathOfAddress(reinterpret_cast<const void*>(&platform::moduleFilePathOfAddress)),
              std::filesystem::read_symlink("/proc/self/exe").string());
}
