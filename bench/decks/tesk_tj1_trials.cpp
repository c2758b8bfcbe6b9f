// N steady trials of the TJ1 deck through its host interface, for an instruction count: the
// deck initialised once, then per trial an input written and the deck run in steady mode. The
// fuel command steps back and forth between two points, so that every trial solves from the
// other point's solution. bench/callgrind_tj1_trial counts the instructions of runTrials.
//
//   bench_tesk_tj1_trials [trials]   (default 100); exit code 0 when every trial converged
#include <cstdio>
#include <cstdlib>

#include "deck/ZELINT_deckAPI.h"
#include "tesk_fixture.h"

extern "C" {

// Kept out of line and named, so that the count can be limited to it.
__attribute__((noinline)) int runTrials(int trials)
{
    int failed = 0;
    for (int k = 0; k < trials; ++k) {
        const double fuel = k % 2 == 0 ? 0.52 : 0.5;
        if (deck_API_SAEARP4868_c4868setD("WFCMD", fuel) != 0 || deck_API_SAEARP4868_c4868run() != 0) ++failed;
    }
    return failed;
}
}

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::atoi(argv[1]) : 100;
    if (deckInitARP4868() != 0 || deck_API_SAEARP4868_c4868setI("XMODE", 0) != 0 ||
        deck_API_SAEARP4868_c4868run() != 0) {
        std::fprintf(stderr, "the deck did not initialise\n");
        return 1;
    }
    const int failed = runTrials(trials);
    int severity = 0;
    deck_API_SAEARP4868_c4868getSeverityMax(0, &severity);
    double n = 0.0;
    deck_API_SAEARP4868_c4868getD("N", &n);
    std::printf("trials %d failed %d severity %d N %.17g\n", trials, failed, severity, n);
    deck_API_SAEARP4868_c4868terminate();
    tesk_fixture_release_models();
    return failed == 0 ? 0 : 1;
}
