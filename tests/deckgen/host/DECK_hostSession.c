/* A host's session written in plain C against the exported header: the header must compile as
 * C and its declarations must reach the interface's own definitions. */
#include <string.h>

#include "deck/ZELINT_deckAPI.h"

/* Initialises through the factory, sets XIN, runs and reads Y into *y; the units of Y and the
 * data type of XIN into the two texts (DECK_API_TEXT_SIZE bytes each). The first failing step's
 * number, 0 when every step succeeded; the deck is terminated in both cases. */
int hostSession(deckModelFactory factory, double xin, double* y, char* units, char* type)
{
    int step = 0;
    int severity = 0;
    if (deck_API_BINARY_init(factory) != 0) step = 1;
    else if (deck_API_SAEARP4868_c4868setD("XIN", xin) != 0) step = 2;
    else if (deck_API_SAEARP4868_c4868run() != 0) step = 3;
    else if (deck_API_SAEARP4868_c4868getD("Y", y) != 0) step = 4;
    else if (deck_API_SAEARP4868_c4868getSeverityMax(0, &severity) != 1 || severity != 999) step = 5;
    else if (deck_API_SAEARP4868_c4868getUnits("Y", units) != 0) step = 6;
    else if (deck_API_SAEARP4868_c4868getDataType("XIN", type) != 0) step = 7;
    else if (deck_API_SAEARP4868_c4868getD1D() != 1) step = 8;
    deck_API_SAEARP4868_c4868terminate();
    if (step == 0 && deck_API_SAEARP4868_c4868run() != 1) step = 9;
    return step;
}
