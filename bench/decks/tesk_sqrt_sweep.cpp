// Trials per second on the square-root deck: sweeps of XIN by the batch deck (1,000 and 3,000
// trials), with the deck output file written per case ("case", a block per trial) or at the end
// ("final", a table row per trial), beside a C host loop that sets XIN and runs the deck 1,000
// times. The host loop reports what a trial of each batch run costs in host trials (the counters
// *_x): the time of the 3,000-trial run less that of the 1,000-trial run, over 2,000, so that the
// deck's start-up and the fork drop out.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "bench_run_folder.h"
#include "deck/ZELINT_deckAPI.h"
#include "bench_sweep_customer.h"
#include "deck_launcher_exports.h"
#include "tesk_fixture.h"

namespace {

constexpr int kHostTrials = 1000;
constexpr int kShortSweep = 1000;
constexpr int kLongSweep = 3000;

// The folder of the batch runs of one frequency and length (the customer file and the deck
// output file), removed at exit.
const BenchRunFolder& sweepFolder(bool final, int trials)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<BenchRunFolder>> folders;
    std::unique_ptr<BenchRunFolder>& folder = folders[{final, trials}];
    if (folder == nullptr) {
        folder.reset(new BenchRunFolder("tesk_sqrt_sweep"));
        if (!folder->path().empty())
            std::ofstream(folder->file("config.customerdeck.xml"))
                << sweepCustomerFile("sweep", final ? "final" : "case", {"Y", "XIN"}, trials, trials);
    }
    return *folder;
}

// Seconds of the last batch run of each (final, silent, trials).
std::map<std::tuple<bool, bool, int>, double>& batchRunSeconds()
{
    static std::map<std::tuple<bool, bool, int>, double> figures;
    return figures;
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

// The last trial's XIN and root as the output file writes them.
std::string lastValue(int trials) { return std::to_string(trials) + ".00000"; }

std::string lastRoot(int trials)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", std::sqrt(static_cast<double>(trials)));
    return text;
}

// The final table of the last run: a converged row per trial, the last one with its root.
bool finalTableComplete(const std::string& path, int trials)
{
    std::ifstream in(path);
    std::string line;
    std::string last;
    int converged = 0;
    while (std::getline(in, line)) {
        if (line.find("\tSTEADY_OK\t") != std::string::npos) ++converged;
        last = line;
    }
    const std::string lastRow = "\t" + lastValue(trials) + "\t" + lastRoot(trials) + "\t";
    return converged == trials && last.find(lastRow) != std::string::npos;
}

// The blocks of the last run: a converged block per trial, the last one with its root.
bool caseBlocksComplete(const std::string& path, int trials)
{
    std::ifstream in(path);
    std::string line;
    std::string lastOutputs;
    int converged = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Status", 0) == 0 && line.find(" STEADY_OK") != std::string::npos) ++converged;
        if (line.rfind("XIN ", 0) == 0) lastOutputs = line;
    }
    return converged == trials && lastOutputs.find(" " + lastValue(trials) + " ") != std::string::npos &&
           lastOutputs.find(" " + lastRoot(trials) + " ") != std::string::npos;
}

// final 0: the output file per case, 1: the final table; silent 0: the deck's messages written
// (to /dev/null), 1: the deck run with "-s"; trials: the sweep's length.
void BM_batchSweep(benchmark::State& state)
{
    const bool final = state.range(0) != 0;
    const bool silent = state.range(1) != 0;
    const int trials = static_cast<int>(state.range(2));
    const BenchRunFolder& folder = sweepFolder(final, trials);
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    if (hostDeckLoaded) {
        state.SkipWithError("the host loop has loaded the deck in this process first");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (batchRunInChild(folder.path(), silent) != 0) {
            state.SkipWithError("the batch run failed");
            return;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const std::string output = folder.file("deck_output.txt");
    if (!(final ? finalTableComplete(output, trials) : caseBlocksComplete(output, trials))) {
        state.SkipWithError("the deck output file does not hold every trial");
        return;
    }
    batchRunSeconds()[{final, silent, trials}] = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["trials/s"] = benchmark::Counter(trials, benchmark::Counter::kIsIterationInvariantRate);
}
// Registered first: the batch runs must be forked before the host loop loads the deck here.
// Wall-clock time: the work is done in the child, outside this process's processor time.
BENCHMARK(BM_batchSweep)
    ->ArgNames({"final", "silent", "trials"})
    ->ArgsProduct({{0, 1}, {0, 1}, {kShortSweep, kLongSweep}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

// 1,000 values of XIN set and run one by one through the host interface, the deck initialised
// once.
void BM_hostLoop(benchmark::State& state)
{
    static const bool ready = initialiseQuietly();
    hostDeckLoaded = true;
    if (!ready) {
        state.SkipWithError("the deck did not initialise");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 1; i <= kHostTrials; ++i) {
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
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double hostSecondsPerTrial =
        elapsed.count() / static_cast<double>(state.iterations()) / static_cast<double>(kHostTrials);
    state.counters["trials/s"] = benchmark::Counter(kHostTrials, benchmark::Counter::kIsIterationInvariantRate);
    // A trial of each batch run in host trials, from the two lengths of its sweep.
    const auto& runs = batchRunSeconds();
    for (const bool final : {false, true}) {
        for (const bool silent : {false, true}) {
            const auto shortRun = runs.find({final, silent, kShortSweep});
            const auto longRun = runs.find({final, silent, kLongSweep});
            if (shortRun == runs.end() || longRun == runs.end()) continue;
            const double perTrial = (longRun->second - shortRun->second) / (kLongSweep - kShortSweep);
            state.counters[std::string(final ? "final" : "case") + (silent ? "_silent" : "") + "_x"] =
                perTrial / hostSecondsPerTrial;
        }
    }
}
BENCHMARK(BM_hostLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
