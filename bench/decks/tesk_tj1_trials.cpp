// N steady trials of the TJ1 deck through its host interface, for an instruction count: the
// deck initialised once, then per trial an input written and the deck run in steady mode. The
// fuel command steps back and forth between two points, so that every trial solves from the
// other point's solution. bench/callgrind_tj1_trial counts the instructions of runTrials.
//
//   bench_tesk_tj1_trials [trials [digest]]   (default 100); exit code 0 when every trial
//   converged. With a second argument each trial's outputs go into a digest printed at the end,
//   so that two builds can be compared bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "deck/ZELINT_deckAPI.h"
#include "tesk_fixture.h"

namespace {

std::uint64_t s_digest = 0xcbf29ce484222325ULL;

void addToDigest(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k) {
        s_digest ^= (bits >> (8 * k)) & 0xff;
        s_digest *= 0x100000001b3ULL;
    }
}

}  // namespace

extern "C" {

// Kept out of line and named, so that the count can be limited to it.
__attribute__((noinline)) int runTrials(int trials, bool digest)
{
    int failed = 0;
    for (int k = 0; k < trials; ++k) {
        const double fuel = k % 2 == 0 ? 0.52 : 0.5;
        if (deck_API_SAEARP4868_c4868setD("WFCMD", fuel) != 0 || deck_API_SAEARP4868_c4868run() != 0) ++failed;
        if (!digest) continue;
        for (const char* name : {"N", "WFA", "FN", "T4", "SFC", "W2", "BETA", "PRT"}) {
            double value = 0.0;
            deck_API_SAEARP4868_c4868getD(name, &value);
            addToDigest(value);
        }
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
    const bool digest = argc > 2;
    const int failed = runTrials(trials, digest);
    int severity = 0;
    deck_API_SAEARP4868_c4868getSeverityMax(0, &severity);
    double n = 0.0;
    deck_API_SAEARP4868_c4868getD("N", &n);
    std::printf("trials %d failed %d severity %d N %.17g", trials, failed, severity, n);
    if (digest) std::printf(" digest %016llx", static_cast<unsigned long long>(s_digest));
    std::printf("\n");
    deck_API_SAEARP4868_c4868terminate();
    tesk_fixture_release_models();
    return failed == 0 ? 0 : 1;
}
