/*
 * Checks how the loaders for the zelsdl wrapper are found, loaded, reused and released, both for
 * the wrapper itself and for the AVX build carried at the end of its file. The fixture tests run
 * in this process: they place test modules in a temporary layout, steer the wrapper's answer
 * through an environment variable, and compare messages, library paths and the files left behind.
 * Loaders outlive the call that creates them, so the fixture releases them around each test. The
 * probe tests start a separate program, because there the place of the program, the dynamic
 * linker's trace or the started processes matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "INTEG_testModel.h"
#include "TKI_environmentGuard.h"
#include "TKI_moduleLayout.h"
#include "core/TKI_files.h"
#include "core/TKI_sdlLoader.h"
#include "platform/modules.h"
#include "test_support.h"

namespace {

// The path is relative to the current folder. Messages and libraryPath() show it in just this
// form, so the tests compare with this text and not with a resolved path.
const char* const kThirdCandidate = "../linux64_gcc/zelsdl_linux64_gcc.so";
// The processor warning belongs to an answer of -1 from the wrapper. The other failures tested
// here end in the short one.
const char* const kShortWarning = "WARNING: Optimized zelsdl not available.\nReverting to default zelsdl.";
const char* const kProcessorWarning =
    "WARNING: Optimized zelsdl not available because your CPU does not support AVX instructions.\n"
    "Reverting to default zelsdl.";

// Every test starts and ends without loaders, in a layout of its own, with the temporary folder
// and the test wrapper's answer under its control.
class SdlLoader : public testing::Test {
protected:
    SdlLoader() : m_environment({"TEMP", "TMP", "TMPDIR", "ZELTEST_VECTORIZED_SIZE"})
    {
        // A loader left from an earlier test would be handed out again without any search, so the
        // old ones have to go first.
        releaseSdlLoaders();
        std::filesystem::create_directories(layout.path("../temp"));
        m_environment.set("TEMP", layout.path("../temp").c_str());
    }
    // The destructor body runs before the members are destroyed, so the loaders are released while
    // the layout and the environment guard still exist.
    ~SdlLoader() override { releaseSdlLoaders(); }

    void setVectorizedSize(long long size)
    {
        m_environment.set("ZELTEST_VECTORIZED_SIZE", std::to_string(size).c_str());
    }

    // The test wrapper with `payload` appended, as the third candidate; the wrapper answers the
    // payload's size.
    void placeWrapperCarrying(const std::string& payload)
    {
        layout.write(kThirdCandidate, testsupport::readFile(testModuleFile("zeltest_sdl")) + payload);
        // The AVX build is found by counting back from the end of the file, so the answer has to
        // equal the number of appended bytes.
        setVectorizedSize(static_cast<long long>(payload.size()));
    }

    // File name -> content of everything in the temporary folder.
    std::map<std::string, std::string> temporaryFiles() const
    {
        // The sorted map makes comparisons independent of the order in which the folder is listed.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(layout.path("../temp")))
            files[entry.path().filename().string()] = testsupport::readFile(entry.path().string());
        return files;
    }

    // Declared before m_environment, so it is built first and destroyed last.
    TestModuleLayout layout;

private:
    TestEnvironmentGuard m_environment;
};

// Linux adds " (deleted)" to the mapping of a file whose name has been removed. The result is
// therefore true only for a library that is still mapped while its file is gone.
bool mappedAsDeleted(const std::string& path)
{
    return testsupport::readFile("/proc/self/maps").find(path + " (deleted)") != std::string::npos;
}

}  // namespace

TEST_F(SdlLoader, NoWrapperAnywhere)
{
    std::string runtimeFolder;
    ASSERT_TRUE(getRuntimeModuleFolder(runtimeFolder));
    // This is the text of the system's dynamic loader. Each candidate's line ends with it, and no
    // line break follows the last one.
    const std::string notFound = ": cannot open shared object file: No such file or directory";
    // Every place the wrapper is looked for, in the order it is looked for there.
    const std::string expected = "Unable to load library zelsdl_linux64_gcc.so. Tried:\n"
                                 "zelsdl_linux64_gcc.so (the system's module search)" +
                                 notFound + "\n" + runtimeFolder + "/zelsdl_linux64_gcc.so" + notFound + "\n" +
                                 kThirdCandidate + notFound;
    std::string message;
    EXPECT_EQ(createSdlLoader(message), nullptr);
    EXPECT_EQ(message, expected);
    // A failed load is tried again in full.
    message.clear();
    EXPECT_EQ(createSdlLoader(message), nullptr);
    EXPECT_EQ(message, expected);
}

TEST_F(SdlLoader, ThirdCandidateUnderTheCurrentFolderIsKeptAndLogged)
{
    layout.place(testModuleFile("zeltest_sdl"), kThirdCandidate);
    TestMathModel model;
    std::string message = "before";
    TKI_sdlLoader* loader = createSdlLoader(message, &model);
    ASSERT_NE(loader, nullptr) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(loader->libraryPath(), kThirdCandidate);
    const std::string program = platform::programFilePath();
    // The +1 keeps the slash, so a program /a/b/prog gives /a/b/../linux64_gcc. The search folder
    // follows the program, although the library itself was found from the current folder.
    EXPECT_EQ(loader->searchFolder(), program.substr(0, program.rfind('/') + 1) + "../linux64_gcc");
    EXPECT_NE(capturedScreen().find(std::string("Module loaded: ") + kThirdCandidate), std::string::npos)
        << capturedScreen();

    // With a loader already there, the call returns the same object and leaves the message alone,
    // whereas the first load emptied it.
    std::string untouched = "untouched";
    EXPECT_EQ(createSdlLoader(untouched), loader);
    EXPECT_EQ(untouched, "untouched");
}

TEST_F(SdlLoader, MissingEntryOfTheWrapper)
{
    layout.place(testModuleFile("zeltest_sdl"), kThirdCandidate);
    std::string message;
    TKI_sdlLoader* loader = createSdlLoader(message);
    ASSERT_NE(loader, nullptr) << message;
    const std::string text = std::string("Function SDL_CreateIDAS doesn't exist in dll ") + kThirdCandidate;
    // The second round shows that a repeated call fails with the same text and does not go on with
    // a null entry.
    for (int call = 0; call < 2; ++call) {
        try {
            loader->createIDAS();
            ADD_FAILURE() << "a missing entry must throw";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), text);
        }
    }
}

TEST_F(SdlLoader, NoAvxBuildGivesTheWarning)
{
    struct t_case {
        const char* what;
        const char* wrapper;  // test module placed as the third candidate; null for none
        long long size;
        const char* message;
    };
    // The size is what the wrapper is told to answer. 1LL << 40 is far more than the file holds,
    // so counting back from its end would land before its start.
    const std::vector<t_case> cases = {
        {"processor without AVX", "zeltest_sdl", -1, kProcessorWarning},
        {"no AVX build", "zeltest_sdl", 0, kShortWarning},
        {"wrapper without the size entry", "zeltest_plain", 0, kShortWarning},
        {"no wrapper", nullptr, 0, kShortWarning},
        {"size past the file's start", "zeltest_sdl", 1LL << 40, kShortWarning},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture does not run between rows, so each row clears up by itself. Without the
        // release, a loader kept from the row before could answer in place of the wrapper placed
        // now.
        releaseSdlLoaders();
        std::filesystem::remove_all(layout.path("../linux64_gcc"));
        if (c.wrapper != nullptr) layout.place(testModuleFile(c.wrapper), kThirdCandidate);
        setVectorizedSize(c.size);
        std::string message = "before";
        EXPECT_EQ(createSdlLoaderAvx(message), nullptr);
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(temporaryFiles().empty());
    }
}

TEST_F(SdlLoader, AvxBuildIsCopiedUnderTheNextFreeNumberLoadedAndDeleted)
{
    const std::string avxBuild = testsupport::readFile(testModuleFile("zeltest_sdl_avx"));
    placeWrapperCarrying(avxBuild);
    // With the numbers 0 and 1 taken, the copy has to be named zelsdlavx2.so, and both older files
    // must keep their content.
    layout.write("../temp/zelsdlavx0.so", "taken 0");
    layout.write("../temp/zelsdlavx1.so", "taken 1");

    TestMathModel model;
    std::string message = "before";
    TKI_sdlLoader* avx = createSdlLoaderAvx(message, &model);
    ASSERT_NE(avx, nullptr) << message;
    EXPECT_EQ(message, "");
    const std::string copy = layout.path("../temp/zelsdlavx2.so");
    EXPECT_EQ(avx->libraryPath(), copy);
    // The environment asks for the payload's size, so the answer 777 shows that the AVX test
    // module replies and not the wrapper.
    EXPECT_EQ(avx->getVectorizedSize(), 777);
    // The copy loses its name as soon as it is loaded. The mapping keeps its content alive, so the
    // library goes on working.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(mappedAsDeleted(copy));
    EXPECT_EQ(temporaryFiles(), (std::map<std::string, std::string>{{"zelsdlavx0.so", "taken 0"},
                                                                    {"zelsdlavx1.so", "taken 1"}}));
    EXPECT_NE(capturedScreen().find("Module loaded: " + copy), std::string::npos) << capturedScreen();

    // Unlike createSdlLoader, the AVX call empties the message even when it returns a loader that
    // already exists.
    std::string again = "before";
    EXPECT_EQ(createSdlLoaderAvx(again), avx);
    EXPECT_EQ(again, "");
    // The default loader stays the wrapper itself.
    EXPECT_EQ(createSdlLoader(again)->libraryPath(), kThirdCandidate);

    releaseSdlLoaders();
    EXPECT_FALSE(mappedAsDeleted(copy));
}

TEST_F(SdlLoader, UnloadableCopyIsRemoved)
{
    // The size fits the payload, so the copy can be written, but 4096 letters are no shared
    // library and the load fails. The copy must not stay behind, on the first request or on the
    // second.
    placeWrapperCarrying(std::string(4096, 'x'));
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE("request " + std::to_string(request + 1));
        std::string message;
        EXPECT_EQ(createSdlLoaderAvx(message), nullptr);
        EXPECT_EQ(message, kShortWarning);
        EXPECT_TRUE(temporaryFiles().empty());
    }
    // The default loader stays.
    std::string message = "untouched";
    // The untouched message shows that the AVX requests had already loaded the wrapper: a fresh
    // load would have emptied it.
    ASSERT_NE(createSdlLoader(message), nullptr);
    EXPECT_EQ(message, "untouched");
}

// The candidate beside the runtime: the program that holds the runtime is copied into a folder
// of its own, next to the test wrapper.
TEST(SdlLoaderProbe, WrapperBesideTheRuntimeIsTheSecondCandidate)
{
    TestModuleLayout layout;
    const std::string probe = layout.place(ZELTEST_MODULE_PROBE, "../bin/module_probe");
    const std::string wrapper = layout.place(testModuleFile("zeltest_sdl"), "../bin/zelsdl_linux64_gcc.so");
    const testsupport::CommandResult result = testsupport::runCommand(
        "cd " + testsupport::shellQuote(layout.path(".")) + " && " + testsupport::shellQuote(probe) + " sdl");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The probe reports a resolved path, so the expected one has its ".." parts and symbolic links
    // resolved too.
    EXPECT_EQ(result.output, "loaded=" + std::filesystem::canonical(wrapper).string() +
                                 "\nmessage=\nsame=1\nmessage2=untouched\n");
}

TEST(SdlLoaderProbe, MissingEntryIsLookedUpOnce)
{
    const std::string wrapper = testModuleFile("zeltest_sdl");
    // LD_DEBUG=symbols makes the dynamic linker write a line for each file it searches for a
    // symbol. It writes to the error stream, hence the 2>&1.
    const testsupport::CommandResult result = testsupport::runCommand(
        "LD_DEBUG=symbols " + testsupport::shellQuote(ZELTEST_MODULE_PROBE) + " missing-entry " +
        testsupport::shellQuote(wrapper) + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string text = "error=Function SDL_CreateIDAS doesn't exist in dll " + wrapper + "\n";
    std::size_t errors = 0;
    std::size_t lookUps = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line + "\n" == text) ++errors;
        // A look-up can go on into the libraries the wrapper depends on, so only lines that name
        // the wrapper's own file are counted.
        if (line.find("symbol=SDL_CreateIDAS;") != std::string::npos &&
            line.find("lookup in file=" + wrapper) != std::string::npos)
            ++lookUps;
    }
    // Two errors but one look-up: the loader remembers that the entry is missing and does not
    // search again.
    EXPECT_EQ(errors, 2u) << result.output;
    EXPECT_EQ(lookUps, 1u) << result.output;
}

TEST(SdlLoaderProbe, AvxCopyStartsNoProcess)
{
    ASSERT_TRUE(testsupport::haveProgram("strace"));
    TestModuleLayout layout;
    const std::string avxBuild = testsupport::readFile(testModuleFile("zeltest_sdl_avx"));
    layout.write(kThirdCandidate, testsupport::readFile(testModuleFile("zeltest_sdl")) + avxBuild);
    std::filesystem::create_directories(layout.path("../temp"));
    const std::string trace = layout.path("../trace.txt");
    // strace -f follows child processes as well, so a helper such as a copy command would show up.
    // Leak detection is off because it does not work under a tracer.
    const testsupport::CommandResult result = testsupport::runCommand(
        "cd " + testsupport::shellQuote(layout.path(".")) + " && TEMP=" +
        testsupport::shellQuote(layout.path("../temp")) + " ZELTEST_VECTORIZED_SIZE=" +
        std::to_string(avxBuild.size()) + " ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=execve -o " +
        testsupport::shellQuote(trace) + " " + testsupport::shellQuote(ZELTEST_MODULE_PROBE) + " avx");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "avx=" + layout.path("../temp") + "/zelsdlavx0.so\nmessage=\nsize=777\ncopyExists=0\n");
    std::istringstream lines(testsupport::readFile(trace));
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);)
        if (line.find("execve(") != std::string::npos) calls.push_back(line);
    // The start of the probe is itself an execve call, so one call means that it started nothing
    // else.
    ASSERT_EQ(calls.size(), 1u) << testsupport::readFile(trace);
    EXPECT_NE(calls[0].find("module_probe"), std::string::npos) << calls[0];
    EXPECT_TRUE(std::filesystem::is_empty(layout.path("../temp")));
}
