#pragma once
// The .ppr files of the post-process tests, written by Debian's Python with the struct module
// from the layout of the format (tests/reports/data/write_ppr_fixture.py, which lists what each
// version and variant holds), so that the reader is checked against bytes it did not make.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "test_support.h"

namespace ppr {

// The file written for the version and variants into the folder (named `name`).
inline std::string fixture(const testsupport::TempDir& folder, int version,
                           std::initializer_list<std::string> variants = {}, const std::string& name = "")
{
    std::string fileName = name;
    if (fileName.empty()) {
        fileName = "fixture_" + std::to_string(version);
        for (const std::string& variant : variants) fileName += "_" + variant;
        fileName += ".ppr";
    }
    const std::string path = folder.file(fileName);
    std::string line = std::string(testsupport::debianPython()) + " " +
                       testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/write_ppr_fixture.py") + " " +
                       std::to_string(version) + " " + testsupport::shellQuote(path);
    for (const std::string& variant : variants) line += " " + variant;
    const testsupport::CommandResult written = testsupport::runCommand(line + " 2>&1");
    EXPECT_EQ(written.exitCode, 0) << written.output;
    return path;
}

}  // namespace ppr
