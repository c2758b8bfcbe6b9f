// A fixed number of square-root trials in the working folder, for counting what a trial costs with
// tools that watch a whole process (bench/callgrind_sweep runs it under valgrind's callgrind):
//   bench_tesk_sqrt_trials case|final N   the batch deck ("-s") on a sweep of N values of XIN with
//                                         the deck output file per case or as the final table
//                                         (the customer file is written into the folder);
//   bench_tesk_sqrt_trials host N         the host loop: the deck initialised once, then N times
//                                         c4868setD("XIN") and c4868run.
// The exit status is 0 when every trial ran.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "deck/ZELINT_deckAPI.h"
#include "bench_sweep_customer.h"
#include "deck_launcher_exports.h"
#include "tesk_fixture.h"

namespace {

int hostLoop(long trials)
{
    // The deck's loading messages go where the batch deck's go with "-s".
    std::fflush(stdout);
    const int sink = ::open("/dev/null", O_WRONLY);
    if (sink >= 0) ::dup2(sink, STDOUT_FILENO);
    if (deckInitARP4868() != 0) return 1;
    for (long i = 1; i <= trials; ++i) {
        if (deck_API_SAEARP4868_c4868setD("XIN", static_cast<double>(i)) != 0 || deck_API_SAEARP4868_c4868run() != 0)
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const long trials = argc == 3 ? std::atol(argv[2]) : 0;
    const std::string what = argc == 3 ? argv[1] : "";
    if (trials < 2 || (what != "case" && what != "final" && what != "host")) {
        std::cerr << "usage: " << argv[0] << " case|final|host N (N >= 2)\n";
        return 2;
    }
    if (what == "host") return hostLoop(trials);
    std::ofstream("config.customerdeck.xml") << sweepCustomerFile("trials", what, {"Y", "XIN"}, 1000, trials);
    char program[] = "tesk_sqrt";
    char option[] = "-s";
    char* deckArgv[] = {program, option, nullptr};
    return deckManagedMain(2, deckArgv, 1);
}
