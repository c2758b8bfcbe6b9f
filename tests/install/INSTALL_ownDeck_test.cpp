// A deck of its own, as a deck builder makes one: the runtime installed into a fresh prefix with
// cmake --install, the deck's folder (tests/install/data/lag_deck: model code, manifest, supplier
// configuration template and input, customer input) copied outside the source tree and built
// against that prefix alone through find_package(zelint), its launcher run on the customer input
// (a steady point and a DASPK transient, the DASPK module found beside the installed runtime),
// and its FMU packed with what it needs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;

const std::string kDeck = "tesk_linux64_gcc";
const std::string kLauncher = "decklaunch_linux64_gcc";

// A command's exit code and everything it wrote.
testsupport::CommandResult quietly(const std::string& command)
{
    return runCommand(command + " 2>&1");
}

using testsupport::linesOf;

TEST(InstalledRuntime, ADeckOfItsOwnBuildsAndRunsAgainstThePrefixAlone)
{
    TempDir root;
    const std::string prefix = root.file("prefix");
    const std::string source = root.file("lag_deck");
    const std::string build = root.file("build");
    const std::string cmake = shellQuote(CMAKE_PROGRAM);

    const testsupport::CommandResult install =
        quietly(cmake + " --install " + shellQuote(ZELINT_BUILD_TREE) + " --prefix " + shellQuote(prefix));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    // The outside modules lie beside the runtime, where it looks for them.
    for (const char* file : {"libzelint_linux64_gcc.so", "zelsdl_linux64_gcc.so", "zelhdf_linux64_gcc.so",
                             "zelwdaspk_linux64_gcc.so", "zeluserbackeuler_x64.so"})
        EXPECT_EQ(quietly("test -f " + shellQuote(prefix + "/lib/" + file)).exitCode, 0) << file;

    ASSERT_EQ(quietly("cp -r " + shellQuote(std::string(TEST_DATA_DIR) + "/lag_deck") + " " + shellQuote(source))
                  .exitCode,
              0);
    const testsupport::CommandResult configure =
        quietly(cmake + " -S " + shellQuote(source) + " -B " + shellQuote(build) + " -DCMAKE_PREFIX_PATH=" +
                shellQuote(prefix) + " -DCMAKE_CXX_COMPILER=" + shellQuote(ZELINT_CXX_COMPILER) +
                " -DCMAKE_EXPORT_COMPILE_COMMANDS=ON");
    ASSERT_EQ(configure.exitCode, 0) << configure.output;
    const testsupport::CommandResult made = quietly(cmake + " --build " + shellQuote(build) + " -j 4");
    ASSERT_EQ(made.exitCode, 0) << made.output;

    // Nothing of this source tree or build tree took part.
    const std::string commands = readFile(build + "/compile_commands.json");
    ASSERT_NE(commands.find(source + "/lag_model.cpp"), std::string::npos) << commands;
    EXPECT_EQ(commands.find(TEST_SOURCE_ROOT), std::string::npos) << commands;
    EXPECT_EQ(commands.find(ZELINT_BUILD_TREE), std::string::npos) << commands;
    const std::string deckFolder = build + "/" + kDeck;
    const testsupport::CommandResult loaded = quietly("ldd " + shellQuote(deckFolder + "/" + kLauncher));
    EXPECT_NE(loaded.output.find("libzelint_linux64_gcc.so => " + prefix + "/lib/libzelint_linux64_gcc.so"),
              std::string::npos)
        << loaded.output;

    // The launcher on the deck's customer input, without settings.
    const std::string run = root.file("run");
    ASSERT_EQ(quietly("mkdir " + shellQuote(run)).exitCode, 0);
    testsupport::writeFile(run + "/config.customerdeck.xml", readFile(source + "/config.customerdeck.xml"));
    const testsupport::CommandResult launched =
        runCommand("cd " + shellQuote(run) + " && env -u ZELINT_MODULE_DIR -u LD_LIBRARY_PATH " +
                   shellQuote(deckFolder + "/" + kLauncher) + " -s 2>" + shellQuote(root.file("stderr.txt")));
    EXPECT_EQ(launched.exitCode, 0);
    EXPECT_EQ(readFile(root.file("stderr.txt")), "");
    EXPECT_EQ(launched.output, "");
    // HOT: the steady point T = TIN; COOL: T = 300 + 50 exp(-t / 2) after the step, every row
    // passed.
    std::vector<std::vector<std::string>> hot;
    std::vector<std::vector<std::string>> cool;
    for (const std::string& line : linesOf(readFile(run + "/deck_output.txt"))) {
        const std::vector<std::string> cells = testsupport::deckOutputCells(line);
        if (cells.size() < 7) continue;
        if (cells[0] == "\"HOT\"") hot.push_back(cells);
        if (cells[0] == "\"COOL\"") cool.push_back(cells);
    }
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_EQ(hot[0][3], "STEADY_OK");
    EXPECT_EQ(hot[0][5], "350.00000");
    ASSERT_GE(cool.size(), 6u);
    for (const auto& row : cool) EXPECT_EQ(row[4], "0");
    EXPECT_EQ(cool.back()[3], "INTEG_END");
    const double expected = 300.0 + 50.0 * std::exp(-2.5);
    EXPECT_NEAR(std::stod(cool.back()[5]), expected, 1e-5 * expected);

    // The FMU: its description, its binary (the FMI functions alone, standard libraries alone)
    // and the two modules beside it.
    const std::string fmu = deckFolder + "/" + kDeck + ".fmu";
    const testsupport::CommandResult listed =
        quietly(std::string(testsupport::debianPython()) + " -m zipfile -l " + shellQuote(fmu));
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    for (const std::string& entry : {std::string("modelDescription.xml"), "binaries/linux64/" + kDeck + ".so",
                                     std::string("binaries/linux64/zelsdl_linux64_gcc.so"),
                                     std::string("binaries/linux64/zelhdf_linux64_gcc.so")})
        EXPECT_NE(listed.output.find(entry), std::string::npos) << entry << "\n" << listed.output;
    const std::string binary = deckFolder + "/fmu_binary/" + kDeck + ".so";
    const testsupport::CommandResult needed = quietly("readelf -d " + shellQuote(binary) + " | grep NEEDED");
    for (const std::string& line : linesOf(needed.output)) {
        bool standard = false;
        for (const char* library : {"[libc.so.6]", "[libm.so.6]", "[libstdc++.so.6]", "[libgcc_s.so.1]"})
            standard = standard || line.find(library) != std::string::npos;
        EXPECT_TRUE(standard) << line;
    }
    const testsupport::CommandResult exported =
        quietly("nm -D --defined-only " + shellQuote(binary) + " | grep -v ' fmi2'");
    EXPECT_EQ(exported.output, "");
}

}  // namespace
