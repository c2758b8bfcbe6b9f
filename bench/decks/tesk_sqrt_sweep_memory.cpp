// Peak resident size of a long sweep on the square-root deck: 10^5 and 10^6 trials of XIN by the
// batch deck, with the deck output file written per case (a block per trial) and as the final
// table (a row per trial, written at the end), each run in a child process whose peak the
// benchmark reports. A run that keeps nothing per trial in memory has the same peak for both
// lengths.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_run_folder.h"
#include "bench_sweep_customer.h"
#include "deck_launcher_exports.h"

namespace {

// The batch run in a child (a deck runs its batch loop once per process), silent ("-s"). True
// when the child ended with the entry's 0; `peakKilobytes` is its peak resident size.
bool batchRunInChild(const std::string& folder, long& peakKilobytes)
{
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(2);
        char program[] = "tesk_sqrt";
        char option[] = "-s";
        char* argv[] = {program, option, nullptr};
        const int result = deckManagedMain(2, argv, 1);
        std::fflush(nullptr);
        ::_exit(result);
    }
    if (child < 0) return false;
    int status = 0;
    struct rusage usage = {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return false;
    peakKilobytes = usage.ru_maxrss;
    return WEXITSTATUS(status) == 0;
}

// Every trial converged and the last one is the root of 1000: its block's output line, or the
// last row of the table.
bool outputComplete(const std::string& path, long trials, bool final)
{
    std::ifstream in(path);
    std::string line;
    std::string lastOutput;
    long converged = 0;
    while (std::getline(in, line)) {
        if (final) {
            if (line.find("\tSTEADY_OK\t") != std::string::npos) ++converged;
            lastOutput = line;
        } else {
            if (line.rfind("Status      STEADY_OK", 0) == 0) ++converged;
            if (line.rfind("Y ", 0) == 0) lastOutput = line;
        }
    }
    return converged == trials && lastOutput.find(final ? "\t31.62278\t" : " 31.62278 ") != std::string::npos;
}

void BM_sweepPeakResidentSize(benchmark::State& state)
{
    const long trials = static_cast<long>(state.range(0));
    const bool final = state.range(1) != 0;
    long peak = 0;
    for (auto _ : state) {
        BenchRunFolder folder("tesk_sqrt_memory");
        if (folder.path().empty()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        std::ofstream(folder.file("config.customerdeck.xml"))
            << sweepCustomerFile("long sweep", final ? "final" : "case", {"Y"}, 1000, trials);
        if (!batchRunInChild(folder.path(), peak)) {
            state.SkipWithError("the batch run failed");
            return;
        }
        if (!outputComplete(folder.file("deck_output.txt"), trials, final)) {
            state.SkipWithError("the deck output file does not hold every trial");
            return;
        }
    }
    state.counters["peak_RSS_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["trials/s"] = benchmark::Counter(static_cast<double>(trials), benchmark::Counter::kIsIterationInvariantRate);
    std::cout << "tesk_sqrt sweep of " << trials << " trials, output " << (final ? "final" : "per case")
              << ": peak resident size " << peak << " KiB" << std::endl;
}
// Wall-clock time: the work is done in the child, outside this process's processor time.
BENCHMARK(BM_sweepPeakResidentSize)
    ->ArgNames({"trials", "final"})
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
