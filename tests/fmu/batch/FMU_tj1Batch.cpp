// The batch ACCEL case of the TJ1 deck up to each stop time given, through the ordinary deck
// library's host interface: the design point solved, then the transient with its inputs from TIME 0
// every CINT 0.1 (XMODE 1: STEADY, then INTEG). For each stop time one line
// "row N WFA FN T4 N'. WFA'. NLIMHIT" with every value to 17 digits (the deck prints start-up
// lines of its own). Exit code 1 when a call of the host interface fails.
#include <cstdio>
#include <cstdlib>

#include "deck/ZELINT_deckAPI.h"
#include "tesk_fixture.h"

namespace {

const char* const kReals[] = {"N", "WFA", "FN", "T4", "N'.", "WFA'."};

struct Input {
    const char* name;
    double value;
};
const Input kInputs[] = {{"WFCMD", 0.5},   {"ALT", 0.0},     {"MN", 0.0},       {"DWFSTEP", 0.1}, {"TSTEP", 0.5},
                         {"NLIM", 12300.0}, {"WFLIMCUT", 0.45}, {"TIME", 0.0}, {"CINT", 0.1}};

bool check(int result, const char* what)
{
    if (result != 0) std::fprintf(stderr, "%s answered %d\n", what, result);
    return result == 0;
}

bool accel(double stopTime)
{
    bool ok = check(deckInitARP4868(), "deckInitARP4868");
    for (const Input& input : kInputs)
        ok = check(deck_API_SAEARP4868_c4868setD(input.name, input.value), input.name) && ok;
    ok = check(deck_API_SAEARP4868_c4868setI("NSTEPS", 10), "NSTEPS") && ok;
    ok = check(deck_API_SAEARP4868_c4868setI("XMODE", 1), "XMODE") && ok;
    ok = check(deck_API_SAEARP4868_c4868setD("TSTOP", stopTime), "TSTOP") && ok;
    ok = check(deck_API_SAEARP4868_c4868run(), "run") && ok;
    std::printf("row");
    for (const char* name : kReals) {
        double value = 0.0;
        ok = check(deck_API_SAEARP4868_c4868getD(name, &value), name) && ok;
        std::printf(" %.17g", value);
    }
    int limits = -1;
    ok = check(deck_API_SAEARP4868_c4868getI("NLIMHIT", &limits), "NLIMHIT") && ok;
    std::printf(" %d\n", limits);
    ok = check(deck_API_SAEARP4868_c4868terminate(), "terminate") && ok;
    tesk_fixture_release_models();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    bool ok = argc > 1;
    for (int k = 1; k < argc; ++k) ok = accel(std::strtod(argv[k], nullptr)) && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
