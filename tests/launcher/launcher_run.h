#pragma once
// A console launcher run as a program by the launcher tests: in a scratch folder, with its
// arguments and settings, its standard output, error stream and exit status kept apart.
#include <cstdio>
#include <stdexcept>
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

// The global RUV the run printed last; -1 when it printed none.
inline long long printedGlobalRuv(const std::string& out)
{
    static const std::string kExecutionFinished = "Deck: execution finished (GLOBAL-RUV: ";
    const std::size_t at = out.rfind(kExecutionFinished);
    if (at == std::string::npos) return -1;
    return std::stoll(out.substr(at + kExecutionFinished.size()));
}

// The text with the first `from` replaced; a `from` it does not hold is a fault of the test.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("not in the customer input: " + from);
    return text.replace(at, from.size(), to);
}

}  // namespace launchertest
