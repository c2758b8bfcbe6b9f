#pragma once
// The host interface on an explicit deck (the forms the deck's own case loop, output writers and
// operations call) and the process-wide switch of the initialisation. Each host function of
// deck/ZELINT_deckAPI.h passes the process deck to its twin here.
//
// - A null deck or one that is not initialised gives 1 (after the prologue).
// - The readers look names up in outputVars (inputVars too while outputFileRead is set); the
//   writers in inputVars; "TIME", "TSTOP" and "CINT" are accepted by both.
// - Refusals leave their reason in the deck's lastMessage.
// - A run (c4868run) that ends with a state or REAL public output that is not finite, or met a
//   bad number on the way, records that as an error (INTEG_deck::reportRunBadNumbers).
#include "deck/ZELINT_deckAPI.h"

class INTEG_deck;

// (deckManagedFlag, which decides whether initProg attaches to an existing deck or replaces it:
// deck/INTEG_deck.h. The program information sets it, deck_API_BINARY_init clears it.)

extern "C" {
ZELINT_API int deck_API_SAEARP4868_c4868getS_internal(INTEG_deck* deck, const char* name, char* text,
                                                      unsigned capacity);
ZELINT_API int deck_API_SAEARP4868_c4868getD_internal(INTEG_deck* deck, const char* name, double* value);
ZELINT_API int deck_API_SAEARP4868_c4868getF_internal(INTEG_deck* deck, const char* name, float* value);
ZELINT_API int deck_API_SAEARP4868_c4868getI_internal(INTEG_deck* deck, const char* name, int* value);
ZELINT_API int deck_API_SAEARP4868_c4868setS_internal(INTEG_deck* deck, const char* name, const char* value);
ZELINT_API int deck_API_SAEARP4868_c4868setD_internal(INTEG_deck* deck, const char* name, double value);
ZELINT_API int deck_API_SAEARP4868_c4868setF_internal(INTEG_deck* deck, const char* name, float value);
ZELINT_API int deck_API_SAEARP4868_c4868setI_internal(INTEG_deck* deck, const char* name, int value);
ZELINT_API int deck_API_SAEARP4868_cResetEngProgram_internal(INTEG_deck* deck, int reserved1, int reserved2,
                                                             int reserved3);
ZELINT_API int deck_API_SAEARP4868_c4868run_internal(INTEG_deck* deck);
}
