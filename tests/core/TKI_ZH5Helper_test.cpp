/*
 * Checks how TKI_ZH5Loader finds its module among four places, hands it the string helper and
 * returns that helper to the caller. The loader keeps the loaded helper between calls, so the
 * fixture releases it before and after each test. A test places a test module at one of the
 * candidate paths, or none at all, then calls load and looks at the helper, the message or whether
 * the module stayed loaded.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "INTEG_testModel.h"
#include "TKI_moduleLayout.h"
#include "core/TKI_ZH5Helper.h"
#include "core/TKI_files.h"

namespace {

// The loader tries these two after the system's search and the runtime folder. They are relative,
// and libraryPath and the messages repeat them exactly as written here.
const char* const kThirdCandidate = "../linux64_gcc/zelhdf_linux64_gcc.so";
const char* const kFourthCandidate = "../platform/linux64_gcc/zelhdf_linux64_gcc.so";

class ZH5Loader : public testing::Test {
protected:
    ZH5Loader() { TKI_ZH5Helper::TKI_ZH5Loader::release(); }
    // This body runs before the member layout is destroyed, so the module is released while the
    // layout still exists.
    ~ZH5Loader() override { TKI_ZH5Helper::TKI_ZH5Loader::release(); }
    TestModuleLayout layout;
};

// What the test module saw when it was handed the string helper.
std::string helperReport(const std::string& moduleFile)
{
    // RTLD_NOLOAD gives a handle only for a module that is already loaded, so asking does not load
    // it. The handle adds a reference, which the dlclose below takes back.
    void* module = ::dlopen(moduleFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return "(module not loaded)";
    auto report = reinterpret_cast<const char* (*)()>(::dlsym(module, "zeltestHelperReport"));
    const std::string text = report != nullptr ? report() : "(no report entry)";
    ::dlclose(module);
    return text;
}

}  // namespace

TEST_F(ZH5Loader, FoundUnderThePlatformFolderOnlyAndGivenTheStringHelper)
{
    const std::string file = layout.place(testModuleFile("zeltest_zh5"), kFourthCandidate);
    TestMathModel model;
    std::string message = "before";
    TKI_ZH5Helper* helper = TKI_ZH5Helper::TKI_ZH5Loader::load(message, &model);
    ASSERT_NE(helper, nullptr) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(helper->libraryPath(), kFourthCandidate);
    EXPECT_EQ(helperReport(file), "zh5|zh5|0|10|20|end");
    EXPECT_NE(capturedScreen().find(std::string("Module loaded: ") + kFourthCandidate), std::string::npos)
        << capturedScreen();
    int bucket = 0;
    EXPECT_EQ(helper->createTempBucket(&bucket), &bucket);
    EXPECT_THROW(helper->createRegisterCounter(&bucket), std::logic_error);

    std::string untouched = "untouched";
    // A second load returns the helper already there and leaves the message alone, whereas the
    // first one cleared it.
    EXPECT_EQ(TKI_ZH5Helper::TKI_ZH5Loader::load(untouched), helper);
    EXPECT_EQ(untouched, "untouched");
}

TEST_F(ZH5Loader, ModuleRefusingTheStringHelperIsFreed)
{
    const std::string file = layout.place(testModuleFile("zeltest_zh5_nohelper"), kThirdCandidate);
    std::string message;
    EXPECT_EQ(TKI_ZH5Helper::TKI_ZH5Loader::load(message), nullptr);
    EXPECT_EQ(message, std::string("Function ZH5_setStringHelper doesn't exist in dll ") + kThirdCandidate);
    EXPECT_FALSE(isModuleLoaded(file));
}

TEST_F(ZH5Loader, NoModuleAnywhere)
{
    std::string runtimeFolder;
    ASSERT_TRUE(getRuntimeModuleFolder(runtimeFolder));
    // This is the text of the system's dynamic loader, so the expected message is tied to its
    // wording.
    const std::string notFound = ": cannot open shared object file: No such file or directory";
    std::string message;
    EXPECT_EQ(TKI_ZH5Helper::TKI_ZH5Loader::load(message), nullptr);
    EXPECT_EQ(message, "Unable to load library zelhdf_linux64_gcc.so. Tried:\n"
                       "zelhdf_linux64_gcc.so (the system's module search)" +
                           notFound + "\n" + runtimeFolder + "/zelhdf_linux64_gcc.so" + notFound + "\n" +
                           kThirdCandidate + notFound + "\n" + kFourthCandidate + notFound);
}

TEST_F(ZH5Loader, StringHelperNullAndEmptyCases)
{
    layout.place(testModuleFile("zeltest_zh5"), kThirdCandidate);
    std::string message;
    TKI_ZH5Helper* helper = TKI_ZH5Helper::TKI_ZH5Loader::load(message);
    ASSERT_NE(helper, nullptr) << message;
    ZH5::ZH5_AbstractStringHelper& strings = *helper;

    const std::uint32_t zero = 0;
    EXPECT_EQ(strings.createStringArray(&zero), nullptr);
    EXPECT_EQ(strings.createStringArray(nullptr), nullptr);
    strings.deleteStringArray(nullptr);
    strings.deleteString(nullptr);
    EXPECT_EQ(strings.text(nullptr), nullptr);
    strings.assign(nullptr, "text");

    void* string = strings.createString();
    ASSERT_NE(string, nullptr);
    EXPECT_STREQ(strings.text(string), "");
    strings.assign(string, "kept");
    strings.assign(string, nullptr);
    EXPECT_STREQ(strings.text(string), "kept");
    strings.deleteString(string);

    const std::uint32_t two = 2;
    void* array = strings.createStringArray(&two);
    ASSERT_NE(array, nullptr);
    const std::uint32_t one = 1;
    strings.assign(strings.stringAt(array, &one), "second");
    EXPECT_STREQ(strings.text(strings.stringAt(array, &one)), "second");
    // Index 2 equals the number of strings in the array, so it is the first one outside; 0 and 1
    // are valid.
    EXPECT_EQ(strings.stringAt(array, &two), nullptr);
    EXPECT_EQ(strings.stringAt(nullptr, &one), nullptr);
    strings.deleteStringArray(array);
}
