// The FMU archive as a user unzips it anywhere: what it holds, what its binary and the modules
// beside it need from the system (readelf and ldd on the unzipped files, with the build tree of
// no use to them), what the binary exports, and a run that maps nothing of the build tree.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FMU_master.h"
#include "test_support.h"

namespace {

using fmutest::buildTree;
using fmutest::description;
using fmutest::fmu;
using fmutest::fmuFolder;
using fmutest::realPath;
using fmutest::under;

// The libraries of a standard Debian 12 system that the binaries may need (README.md lists them);
// a sanitizer build adds its run-time.
std::set<std::string> standardLibraries()
{
    std::set<std::string> names = {"libc.so.6",      "libm.so.6",  "libstdc++.so.6", "libgcc_s.so.1",
                                   "libpthread.so.0", "libdl.so.2", "librt.so.1"};
#ifdef FMU_SANITIZED
    for (const char* name : {"libasan.so.8", "libubsan.so.1", "libtsan.so.2"}) names.insert(name);
#endif
    return names;
}

struct DynamicSection {
    std::vector<std::string> needed;
    std::vector<std::string> runpath, rpath;
};

// The text between the brackets of readelf's line, for each line that names `tag`.
std::vector<std::string> bracketed(const std::string& text, const std::string& tag)
{
    std::vector<std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(" + tag + ")") == std::string::npos) continue;
        const std::size_t open = line.find('['), close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            values.push_back(line.substr(open + 1, close - open - 1));
    }
    return values;
}

DynamicSection dynamicSection(const std::string& file)
{
    const testsupport::CommandResult result = testsupport::runCommand("readelf -d -W " + testsupport::shellQuote(file));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return {bracketed(result.output, "NEEDED"), bracketed(result.output, "RUNPATH"), bracketed(result.output, "RPATH")};
}

}  // namespace

TEST(FmuArchive, HoldsTheDescriptionTheBinaryAndTheModulesBesideIt)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fmuFolder()))
        if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), fmuFolder()).string());
    const std::set<std::string> expected = {"modelDescription.xml",
                                            "binaries/linux64/" FMU_IDENTIFIER ".so",
                                            "binaries/linux64/zelsdl_linux64_gcc.so",
                                            "binaries/linux64/zelhdf_linux64_gcc.so"};
    EXPECT_EQ(files, expected);
}

// Each binary's dynamic section and what the system's loader makes of it, with no
// LD_LIBRARY_PATH: nothing resolves into the build tree, nothing is missing, and only the
// libraries of a standard system are needed (the HDF5 store module needs Debian's serial HDF5,
// whose archive cannot go into a shared object).
TEST(FmuArchive, TheBinariesNeedOnlyTheSystemsLibraries)
{
    struct Row {
        const char* file;
        std::set<std::string> alsoNeeded;
        bool runpathOrigin;  // RUNPATH exactly $ORIGIN, else whatever lies outside the build tree
    };
    const Row rows[] = {
        {FMU_IDENTIFIER ".so", {}, true},
        {"zelsdl_linux64_gcc.so", {}, false},
        {"zelhdf_linux64_gcc.so", {"libhdf5_serial.so.103"}, false},
    };
    ASSERT_TRUE(testsupport::haveProgram("readelf"));
    ASSERT_TRUE(testsupport::haveProgram("ldd"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string file = fmuFolder() + "/binaries/linux64/" + row.file;
        const DynamicSection section = dynamicSection(file);
        std::set<std::string> allowed = standardLibraries();
        allowed.insert(row.alsoNeeded.begin(), row.alsoNeeded.end());
        EXPECT_FALSE(section.needed.empty());
        for (const std::string& name : section.needed) EXPECT_EQ(allowed.count(name), 1u) << name;
        EXPECT_TRUE(section.rpath.empty());
        if (row.runpathOrigin) {
            EXPECT_EQ(section.runpath, std::vector<std::string>{"$ORIGIN"});
        }
        for (const std::string& path : section.runpath)
            EXPECT_FALSE(path == buildTree() || under(path, buildTree())) << path;

        const testsupport::CommandResult ldd =
            testsupport::runCommand("env -u LD_LIBRARY_PATH ldd " + testsupport::shellQuote(file) + " 2>&1");
        EXPECT_EQ(ldd.exitCode, 0) << ldd.output;
        EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << ldd.output;
        std::istringstream lines(ldd.output);
        int resolved = 0;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t arrow = line.find("=> ");
            if (arrow == std::string::npos) continue;
            const std::string path = line.substr(arrow + 3, line.find(" (", arrow) - arrow - 3);
            EXPECT_FALSE(under(realPath(path), buildTree())) << line;
            ++resolved;
        }
        EXPECT_GE(resolved, static_cast<int>(section.needed.size())) << ldd.output;
    }
}

// Nothing of the deck or the runtime it carries is reachable from outside: two FMUs in one
// process share no symbol.
TEST(FmuArchive, TheBinaryExportsTheFmiFunctionsAlone)
{
    const std::string file = fmuFolder() + "/binaries/linux64/" FMU_IDENTIFIER ".so";
    const testsupport::CommandResult result =
        testsupport::runCommand("readelf --dyn-syms -W " + testsupport::shellQuote(file));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::set<std::string> exported;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
        // Num: Value Size Type Bind Vis Ndx Name
        if (f.size() < 8 || f[0].back() != ':' || !std::isdigit(static_cast<unsigned char>(f[0][0])) ||
            f[6] == "UND" || f[4] == "LOCAL")
            continue;
        exported.insert(f[7].substr(0, f[7].find('@')));
    }
    const std::set<std::string> standard = {
        "fmi2GetTypesPlatform", "fmi2GetVersion", "fmi2SetDebugLogging", "fmi2Instantiate", "fmi2FreeInstance",
        "fmi2SetupExperiment", "fmi2EnterInitializationMode", "fmi2ExitInitializationMode", "fmi2Terminate",
        "fmi2Reset", "fmi2GetReal", "fmi2GetInteger", "fmi2GetBoolean", "fmi2GetString", "fmi2SetReal",
        "fmi2SetInteger", "fmi2SetBoolean", "fmi2SetString", "fmi2GetFMUstate", "fmi2SetFMUstate",
        "fmi2FreeFMUstate", "fmi2SerializedFMUstateSize", "fmi2SerializeFMUstate", "fmi2DeSerializeFMUstate",
        "fmi2GetDirectionalDerivative", "fmi2EnterEventMode", "fmi2NewDiscreteStates", "fmi2EnterContinuousTimeMode",
        "fmi2CompletedIntegratorStep", "fmi2SetTime", "fmi2SetContinuousStates", "fmi2GetDerivatives",
        "fmi2GetEventIndicators", "fmi2GetContinuousStates", "fmi2GetNominalsOfContinuousStates",
        "fmi2SetRealInputDerivatives", "fmi2GetRealOutputDerivatives", "fmi2DoStep", "fmi2CancelStep",
        "fmi2GetStatus", "fmi2GetRealStatus", "fmi2GetIntegerStatus", "fmi2GetBooleanStatus", "fmi2GetStringStatus"};
    EXPECT_EQ(exported, standard);
    for (const char* inside : {"deckFmi2HelpInstantiate", "tesk_model_factory", "deckInitARP4868", "zelintToolset"})
        EXPECT_EQ(fmu().symbol(inside), nullptr) << inside;
}

// A co-simulation and a model-exchange run of the unzipped FMU, in a process without
// LD_LIBRARY_PATH, leave nothing of the build tree mapped but this program.
TEST(FmuArchive, ARunMapsNothingOfTheBuildTree)
{
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    ASSERT_TRUE(searchPath == nullptr || *searchPath == '\0') << "LD_LIBRARY_PATH is " << searchPath;
    {
        const fmutest::QuietOutput quiet;
        fmutest::Instance cs(fmu(), description(), fmi2CoSimulation, "cs");
        ASSERT_TRUE(cs.start(0.0, 1.0));
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ(fmu().fmi2DoStep(cs.component(), fmutest::communicationPoint(k, 0.1), 0.1, fmi2True), fmi2OK);
        }
    }
    {
        const fmutest::QuietOutput quiet;
        fmutest::Instance me(fmu(), description(), fmi2ModelExchange, "me");
        ASSERT_TRUE(me.start(0.0, 0.2));
        fmutest::runModelExchange(me, description(), 0.0, 0.05, 0.2);
    }
    const std::string program = realPath("/proc/self/exe");
    const std::string binary = realPath(fmuFolder() + "/binaries/linux64/" FMU_IDENTIFIER ".so");
    std::ifstream maps("/proc/self/maps");
    bool binaryMapped = false;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        const std::size_t deleted = path.find(" (deleted)");
        if (deleted != std::string::npos) path.erase(deleted);
        if (path == binary) binaryMapped = true;
        if (path != program) {
            EXPECT_FALSE(under(path, buildTree())) << line;
        }
    }
    EXPECT_TRUE(binaryMapped) << binary;
}
