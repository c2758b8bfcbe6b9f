/* A host of the turbojet deck library in plain C against the exported headers: one steady
 * point from the library's own initialisation. */
#include <string.h>

#include "deck/ZELINT_deckAPI.h"
#include "tesk_fixture.h"

/* A fresh deck (the previous one terminated), WFCMD, ALT and MN set, the run, then FN, N, T4,
 * SFC and W2 into out and the nozzle branch's name into nozzle (32 bytes). The number of the
 * first step that failed, 0 when all passed. */
int tj1HostPoint(double wfcmd, double alt, double mn, double* out, char* nozzle)
{
    const char* const names[5] = {"FN", "N", "T4", "SFC", "W2"};
    int k;
    deck_API_SAEARP4868_c4868terminate();
    if (deckInitARP4868() != 0) return 1;
    if (deck_API_SAEARP4868_c4868setD("WFCMD", wfcmd) != 0) return 2;
    if (deck_API_SAEARP4868_c4868setD("ALT", alt) != 0) return 3;
    if (deck_API_SAEARP4868_c4868setD("MN", mn) != 0) return 4;
    if (deck_API_SAEARP4868_c4868run() != 0) return 5;
    for (k = 0; k < 5; ++k)
        if (deck_API_SAEARP4868_c4868getD(names[k], &out[k]) != 0) return 6 + k;
    if (deck_API_SAEARP4868_c4868getS("NOZZLE", nozzle, 32) != 0) return 11;
    return 0;
}

