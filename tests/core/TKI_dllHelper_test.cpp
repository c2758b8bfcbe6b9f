/*
 * Loads and unloads shared modules through the registry, which counts the uses of each module by
 * name, and through a helper class that binds entries and throws when something is missing. Both
 * are run against a small plain module, and isModuleLoaded tells whether its file is still in the
 * process. Loaded modules are state shared by the whole process, so the tests release what they
 * load; a leftover use would upset the checks that a file is no longer loaded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TKI_moduleLayout.h"
#include "core/TKI_dllHelper.h"
#include "core/TKI_dllRegistry.h"
#include "platform/modules.h"

namespace {

// A loader of the plain test module: one entry it has, one it lacks.
class PlainLoader : public TKI_dllHelper {
public:
    PlainLoader(const std::string& path, bool searchFolder) : TKI_dllHelper(path, searchFolder) {}
    ~PlainLoader() override = default;
    // entryFunction gets the entry's own record and its name, and the returned pointer is called
    // at once. For an entry that cannot be had it throws, so no null pointer is called.
    int answer() { return entryFunction<int (*)()>(answerEntry, "zeltestAnswer")(); }
    int absent() { return entryFunction<int (*)()>(absentEntry, "zeltestAbsent")(); }

    // Public so that a test can look at what the lookup stored. Each entry needs a record of its
    // own, because the result is kept there between calls.
    TKI_dllEntry answerEntry;
    TKI_dllEntry absentEntry;
};

// Returns the text of a logic_error, or a marker text if the call returns normally. An exception
// of another type passes through and fails the test, so the error type is checked along with the
// text.
std::string thrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(DllRegistry, UseCountsAndLookUpsInOrder)
{
    const std::string name = std::string(ZELTEST_MODULE_DIR) + "/zeltest_plain";
    // The registry takes the name without the suffix and adds .so itself, while isModuleLoaded is
    // asked with the full file path.
    const std::string file = name + ".so";
    const std::string never = std::string(ZELTEST_MODULE_DIR) + "/never_loaded";
    // A marker put in the output before each lookup, which tells an address left alone from one
    // set to null.
    void* const untouched = reinterpret_cast<void*>(0x1234);
    ASSERT_FALSE(isModuleLoaded(file));

    enum t_op { LOAD, RELEASE, GET_PROC };
    struct t_step {
        t_op op;
        std::string name;
        const char* entry;
        bool result;
        bool loadedAfter;
        void* address;  // expected output of GET_PROC; `untouched` for "not written"
    };
    // The steps build on each other, so their order matters. Two loads bring the use count to 2:
    // the first release leaves 1 and the module stays, the second unloads it, and a third is
    // refused. A lookup in a module that is not loaded leaves the address alone, while an entry
    // missing from a loaded module sets it to null.
    const std::vector<t_step> steps = {
        {GET_PROC, never, "zeltestAnswer", false, false, untouched},
        {RELEASE, never, nullptr, false, false, nullptr},
        {LOAD, std::string(ZELTEST_MODULE_DIR) + "/no_such_module", nullptr, false, false, nullptr},
        {LOAD, name, nullptr, true, true, nullptr},
        {LOAD, name, nullptr, true, true, nullptr},
        {GET_PROC, name, "zeltestAbsent", false, true, nullptr},
        {RELEASE, name, nullptr, true, true, nullptr},
        {GET_PROC, name, "zeltestAnswer", true, true, untouched},  // checked by calling it
        {RELEASE, name, nullptr, true, false, nullptr},
        {RELEASE, name, nullptr, false, false, nullptr},
        {GET_PROC, name, "zeltestAnswer", false, false, untouched},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const t_step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        if (step.op == LOAD) {
            EXPECT_EQ(dllRegistryLoad(step.name), step.result);
        } else if (step.op == RELEASE) {
            EXPECT_EQ(dllRegistryRelease(step.name), step.result);
        } else {
            void* address = untouched;
            EXPECT_EQ(dllRegistryGetProc(step.name, step.entry, address), step.result);
            if (step.result)
                EXPECT_EQ(reinterpret_cast<int (*)()>(address)(), 42);
            else
                EXPECT_EQ(address, step.address);
        }
        EXPECT_EQ(isModuleLoaded(file), step.loadedAfter);
    }
}

TEST(DllRegistry, NameEndingInTheSuffixGetsItOnceMore)
{
    TestModuleLayout layout;
    // The suffix is added even to a name that already has it: loading plain.so opens plain.so.so,
    // so the copy is placed under the doubled name.
    layout.place(testModuleFile("zeltest_plain"), "../lib/plain.so.so");
    const std::string name = layout.path("../lib/plain.so");
    EXPECT_TRUE(dllRegistryLoad(name));
    EXPECT_TRUE(isModuleLoaded(name + ".so"));
    EXPECT_TRUE(dllRegistryRelease(name));
    EXPECT_FALSE(isModuleLoaded(name + ".so"));
}

TEST(DllHelper, LoadFailuresAndEntryErrors)
{
    const std::string missing = std::string(ZELTEST_MODULE_DIR) + "/no_such_module.so";
    // The constructor itself loads the module, so a failure shows as an exception before any
    // loader exists.
    EXPECT_EQ(thrownText([&] { PlainLoader loader(missing, true); }), "Unable to load library " + missing);

    const std::string file = testModuleFile("zeltest_plain");
    PlainLoader loader(file, true);
    EXPECT_EQ(loader.libraryPath(), file);
    EXPECT_EQ(loader.answer(), 42);

    // A missing entry is looked up once; every call throws the same text.
    const std::string absentText = "Function zeltestAbsent doesn't exist in dll " + file;
    EXPECT_EQ(thrownText([&] { loader.absent(); }), absentText);
    // bound says that the lookup was made, not that it succeeded. Set together with a null
    // address, it records a missing entry.
    EXPECT_TRUE(loader.absentEntry.bound);
    EXPECT_EQ(loader.absentEntry.address, nullptr);
    EXPECT_EQ(thrownText([&] { loader.absent(); }), absentText);

    loader.unload();
    EXPECT_FALSE(isModuleLoaded(file));
    // A second unload does nothing. After it, both the entry found before and the missing one give
    // the same text, so having no module takes precedence over what was known of the entry.
    loader.unload();
    EXPECT_EQ(thrownText([&] { loader.answer(); }), "No dll loaded!");
    EXPECT_EQ(thrownText([&] { loader.absent(); }), "No dll loaded!");

    // Loaded again, the entries are bound again in the new module.
    loader.load();
    EXPECT_EQ(loader.answer(), 42);
}

// The candidates of a module that loads nowhere are all named, each with why the system did not
// load it: a name for the system's module search, a missing file, a file that is no module, and
// a loader that refuses the module it loaded; once one loads, the message is empty.
TEST(DllHelper, EveryFailedCandidateIsNamedWithItsReason)
{
    TestModuleLayout layout;
    // Long enough to hold an ELF header, so the system complains about the content and not about a
    // file that is too short.
    const std::string garbage = layout.write("garbage/zeltest_plain.so", std::string(4096, 'x'));
    const std::string refused = layout.place(testModuleFile("zeltest_plain"), "refused/zeltest_plain.so");
    const std::string missing = layout.path("missing/zeltest_plain.so");
    struct Refusing {
        static TKI_dllHelper* create(const std::string& path)
        {
            // This text enters the message as it stands, without the path that precedes the
            // system's reasons.
            if (path.find("/refused/") != std::string::npos) throw std::runtime_error("refused by its loader");
            return new PlainLoader(path, false);
        }
    };
    const std::vector<std::string> candidates = {"zeltest_no_such_module.so", missing, garbage, refused};
    std::string message = "from before";
    EXPECT_EQ(loadFirstCandidate(candidates, message, &Refusing::create), nullptr);
    EXPECT_EQ(message, "Unable to load library zeltest_no_such_module.so. Tried:\n"
                       "zeltest_no_such_module.so (the system's module search): cannot open shared object file: No "
                       "such file or directory\n" +
                           missing + ": cannot open shared object file: No such file or directory\n" + garbage +
                           ": invalid ELF header\n"
                           "refused by its loader");

    std::vector<std::string> loadable = candidates;
    loadable.push_back(testModuleFile("zeltest_plain"));
    // Candidates are tried in order, so the four failures come first and the fifth loads. The
    // message still holds the earlier failure text here, and success has to clear it. The caller
    // owns the returned loader and deletes it.
    TKI_dllHelper* loader = loadFirstCandidate(loadable, message, &Refusing::create);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(message, "");
    EXPECT_EQ(loader->libraryPath(), testModuleFile("zeltest_plain"));
    delete loader;

    // No candidate at all: nothing tried, the caller's text kept.
    message = "kept";
    EXPECT_EQ(loadFirstCandidate({}, message, &Refusing::create), nullptr);
    EXPECT_EQ(message, "kept");

    // The registry's loads say the same of a file they cannot load.
    std::string failure;
    // Cuts off the three characters of .so, which the registry adds again; the failure text then
    // names the full file.
    EXPECT_FALSE(dllRegistryLoad(garbage.substr(0, garbage.size() - 3), &failure));
    EXPECT_EQ(failure, garbage + ": invalid ELF header");
}

TEST(DllHelper, DestructionFreesTheModule)
{
    const std::string file = testModuleFile("zeltest_plain");
    {
        // The inner block ends the loader's life before the last check, so the unloading seen
        // there is the destructor's work. Passing false leaves the search folder empty.
        PlainLoader loader(file, false);
        EXPECT_TRUE(isModuleLoaded(file));
        EXPECT_EQ(loader.searchFolder(), "");
    }
    EXPECT_FALSE(isModuleLoaded(file));
}

TEST(DllHelper, ModuleSearchFolder)
{
    const std::string program = platform::programFilePath();
    // Keeps the final slash: /opt/run/tests gives /opt/run/, to which the dotted folders below are
    // appended directly.
    const std::string programFolder = program.substr(0, program.rfind('/') + 1);
    struct t_case {
        std::string path;
        std::string folder;
    };
    // The file name is dropped, backslashes become slashes and repeated separators shrink to one,
    // except the leading pair of a host path. A bare name or a file right under the root gives an
    // empty folder. Paths starting with a dot are put under the program's folder with the dots
    // unresolved, so ./lib/a.so for a program in /opt/run gives /opt/run/./lib, while lib/a.so
    // stays relative.
    const std::vector<t_case> cases = {
        {"zelsdl.so", ""},
        {"/zelsdl.so", ""},
        {"\\zelsdl.so", ""},
        {"lib/a.so", "lib"},
        {"/opt/run/lib/a.so", "/opt/run/lib"},
        {"C:\\run\\lib\\a.so", "C:/run/lib"},
        {"lib//x\\\\y/a.so", "lib/x/y"},
        {"//host//share/a.so", "//host/share"},
        {"\\\\host\\\\share\\a.so", "//host/share"},
        {"./lib/a.so", programFolder + "./lib"},
        {"../linux64_gcc/a.so", programFolder + "../linux64_gcc"},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TKI_dllHelper::moduleSearchFolder(c.path), c.folder);
    }
    PlainLoader loader(testModuleFile("zeltest_plain"), true);
    EXPECT_EQ(loader.searchFolder(), ZELTEST_MODULE_DIR);
}
