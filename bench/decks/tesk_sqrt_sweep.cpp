// Trials per second on the square-root deck: a 1,000-trial sweep of XIN by the batch deck beside a C host loop.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_run_folder.h"
#include "deck/ZELINT_deckAPI.h"
#include "deck_launcher_exports.h"
#include "tesk_fixture.h"

namespace {

constexpr int kTrials = 1000;

// XIN = 1, 2, ..., 1000: "By Final Value" cuts the range into `step` intervals. The final table
// keeps one row per trial.
const char* const kCustomerFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<DeckCustomerInput version=\"1.2.0\" id=\"SWEEP\" description=\"1,000 trials\">\n"
    "  <outputs mode=\"vars\" frecuency=\"final\" title=\"sweep\">\n"
    "    <variable id=\"Y\"/>\n    <variable id=\"XIN\"/>\n  </outputs>\n"
    "  <CaseParametric id=\"SWEEP\" description=\"\" execute=\"true\" initialise=\"true\" reset=\"false\">\n"
    "    <inputs/>\n    <parameters>\n"
    "      <parameter id=\"XIN\" mode=\"INTERVAL\" submode=\"By Final Value\"><feature id=\"initial\" value=\"1\"/>"
    "<feature id=\"final\" value=\"1000\"/><feature id=\"step\" value=\"999\"/></parameter>\n"
    "    </parameters>\n  </CaseParametric>\n"
    "</DeckCustomerInput>\n";

// The folder of the batch runs (the customer file and the deck output file), removed at exit.
BenchRunFolder& sweepFolder()
{
    static BenchRunFolder folder("tesk_sqrt_sweep");
    static bool written = false;
    if (!written && !folder.path().empty()) {
        std::ofstream(folder.file("config.customerdeck.xml")) << kCustomerFile;
        written = true;
    }
    return folder;
}

// Set once the host loop has initialised the deck in this process.
bool hostDeckLoaded = false;

// One batch run of the sweep through the deck library's managed main entry, as the launcher
// calls it. A batch run leaves its cardpack loaded for the whole process, and a later batch run
// in the same process finds no deck to run; so every run is made in a child of its own (a fork of
// this process, without a new program image or library loading). The child's standard output
// goes to /dev/null; `silent` adds the deck's "-s". The result is the child's exit status: the
// entry's 0 or 1, or -1 when the child did not end normally.
int batchRunInChild(const std::string& folder, bool silent)
{
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int sink = ::open("/dev/null", O_WRONLY);
        if (sink < 0 || ::dup2(sink, STDOUT_FILENO) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(2);
        ::unlink("deck_output.txt");
        char program[] = "tesk_sqrt";
        char option[] = "-s";
        char* argv[] = {program, silent ? option : nullptr, nullptr};
        const int result = deckManagedMain(silent ? 2 : 1, argv, 1);
        std::cout.flush();
        std::fflush(nullptr);
        ::_exit(result);
    }
    if (child < 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The final table of the last run: 1,000 converged rows, the last one XIN 1000 with its root.
bool finalTableComplete(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::string last;
    int converged = 0;
    while (std::getline(in, line)) {
        if (line.find("\tSTEADY_OK\t") != std::string::npos) ++converged;
        last = line;
    }
    return converged == kTrials && last.find("\t1000.00000\t31.62278\t") != std::string::npos;
}

// argument 0: the deck's messages written (to /dev/null); 1: the deck run with "-s".
void BM_batchSweep(benchmark::State& state)
{
    const BenchRunFolder& folder = sweepFolder();
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    if (hostDeckLoaded) {
        state.SkipWithError("the host loop has loaded the deck in this process first");
        return;
    }
    const bool silent = state.range(0) != 0;
    for (auto _ : state) {
        if (batchRunInChild(folder.path(), silent) != 0) {
            state.SkipWithError("the batch run failed");
            return;
        }
    }
    if (!finalTableComplete(folder.file("deck_output.txt"))) {
        state.SkipWithError("the deck output file does not hold the 1,000 trials");
        return;
    }
    state.counters["trials/s"] = benchmark::Counter(kTrials, benchmark::Counter::kIsIterationInvariantRate);
}
// Registered first: the batch runs must be forked before the host loop loads the deck here.
// Wall-clock time: the work is done in the child, outside this process's processor time.
BENCHMARK(BM_batchSweep)->ArgName("silent")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// What a fork of this process and the wait for its child cost alone.
void BM_forkAndWait(benchmark::State& state)
{
    for (auto _ : state) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) {
            state.SkipWithError("fork failed");
            return;
        }
    }
}
BENCHMARK(BM_forkAndWait)->UseRealTime()->Unit(benchmark::kMillisecond);

// The host interface's initialisation of the deck, its loading messages kept off the report.
bool initialiseQuietly()
{
    std::cout.flush();
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && sink >= 0) ::dup2(sink, STDOUT_FILENO);
    const bool ready = deckInitARP4868() == 0;
    std::cout.flush();
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    if (sink >= 0) ::close(sink);
    return ready;
}

// The same 1,000 values set and run one by one through the host interface, the deck
// initialised once.
void BM_hostLoop(benchmark::State& state)
{
    static const bool ready = initialiseQuietly();
    hostDeckLoaded = true;
    if (!ready) {
        state.SkipWithError("the deck did not initialise");
        return;
    }
    for (auto _ : state) {
        for (int i = 1; i <= kTrials; ++i) {
            if (deck_API_SAEARP4868_c4868setD("XIN", static_cast<double>(i)) != 0 ||
                deck_API_SAEARP4868_c4868run() != 0) {
                state.SkipWithError("a host run failed");
                return;
            }
        }
    }
    double y = 0.0;
    if (deck_API_SAEARP4868_c4868getD("Y", &y) != 0 || std::fabs(y - std::sqrt(1000.0)) > 1e-6) {
        state.SkipWithError("the last run did not give the root of 1000");
        return;
    }
    state.counters["trials/s"] = benchmark::Counter(kTrials, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_hostLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
