#pragma once
// A console launcher run as a program by the launcher tests: in a scratch folder, with its
// arguments and settings, its standard output, error stream and exit status kept apart.
#include <cstdio>
#include <string>

#include "test_support.h"

namespace launchertest {

struct LaunchRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the launcher (or a link to it) in the folder with the given arguments (already quoted)
// and environment settings ("NAME=value ...", already quoted). Standard error goes to a file
// beside the folder, which the run must not see.
inline LaunchRun launch(const testsupport::TempDir& dir, const std::string& program, const std::string& args,
                        const std::string& environment = std::string())
{
    const std::string errFile = dir.path() + ".stderr";
    const testsupport::CommandResult r = testsupport::runCommand(
        "cd " + testsupport::shellQuote(dir.path()) + " && env " + environment + " " +
        testsupport::shellQuote(program) + " " + args + " 2>" + testsupport::shellQuote(errFile));
    LaunchRun run;
    run.exitCode = r.exitCode;
    run.out = r.output;
    run.err = testsupport::readFile(errFile);
    std::remove(errFile.c_str());
    return run;
}

}  // namespace launchertest
