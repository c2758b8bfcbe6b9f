/* SAE AS4191 exchange tables of the process deck (C and C++; what a host includes).
 *
 * Six process-wide arrays of 4-byte words, zero at load. Each word holds a signed 32-bit integer
 * or a single-precision real, as the mapping that uses its slot says:
 *
 *   array   value slots   slot k is word   caller array
 *   FIXIN        37          21 + k        deckSetSyncFixtab
 *   FIXOUT       58          52 + k        deckSetSyncFoxtab
 *   VARIN       100               k        deckSetSyncVritab
 *   VAROUT      100               k        deckSetSyncVrotab
 *   EXPIN      1000               k        deckSetSyncExitab
 *   EXPOUT     1000               k        deckSetSyncExotab
 *
 * Every refresh (deckUpdateVarsFortran, and the deck after every successful set, every run and
 * every reset) writes the mapped deck variables into their slots and sets the 21 leading words
 * of FIXIN and the 52 leading words of FIXOUT to the integer 1; slots no mapping uses keep what
 * they hold. A deck without mappings touches nothing.
 *
 * A host may register arrays of its own (value slots only: slot k is element k, also for FIXIN
 * and FIXOUT). The deck then reads inputs from the host's array and writes results into both.
 * A registered array must hold at least the table's number of value slots and stay valid until
 * it is unregistered (null) or the SAE AS4191 initialisation forgets it.
 *
 * Fortran hosts bind the arrays by name, e.g. COMMON /FIXIN/ ... with BIND(C, NAME="FIXIN").
 * Nothing here is guarded: call it from one thread.
 */
#ifndef INTEG_DECKAS4191TABLES_H
#define INTEG_DECKAS4191TABLES_H

#include <stdint.h>

#include "core/ZELINT_export.h"
#include "deck/ZELINT_deckAPI.h"

#ifdef __cplusplus
class INTEG_deck;
extern "C" {
#else
typedef struct INTEG_deck INTEG_deck;
#endif

/* One word of a table. */
typedef union as4191_word {
    int32_t i;
    float r;
} as4191_word;

enum {
    AS4191_FIXIN_LEADING_WORDS = 21,
    AS4191_FIXOUT_LEADING_WORDS = 52,
    AS4191_FIXTAB_SLOTS = 37,
    AS4191_FOXTAB_SLOTS = 58,
    AS4191_VRITAB_SLOTS = 100,
    AS4191_VROTAB_SLOTS = 100,
    AS4191_EXITAB_SLOTS = 1000,
    AS4191_EXOTAB_SLOTS = 1000
};

typedef struct fixin_s {
    as4191_word word[58];
} fixin_s;
typedef struct fixout_s {
    as4191_word word[110];
} fixout_s;
typedef struct varin_s {
    as4191_word word[100];
} varin_s;
typedef struct varout_s {
    as4191_word word[100];
} varout_s;
typedef struct expin_s {
    as4191_word word[1000];
} expin_s;
typedef struct expout_s {
    as4191_word word[1000];
} expout_s;

extern ZELINT_API fixin_s FIXIN;
extern ZELINT_API fixout_s FIXOUT;
extern ZELINT_API varin_s VARIN;
extern ZELINT_API varout_s VAROUT;
extern ZELINT_API expin_s EXPIN;
extern ZELINT_API expout_s EXPOUT;

/* Register (or, with null, unregister) the host's own array of a table; the bound is the least
 * number of words the array must hold. */
ZELINT_API void deckSetSyncFixtab(as4191_word words[37]);
ZELINT_API void deckSetSyncFoxtab(as4191_word words[58]);
ZELINT_API void deckSetSyncVritab(as4191_word words[100]);
ZELINT_API void deckSetSyncVrotab(as4191_word words[100]);
ZELINT_API void deckSetSyncExitab(as4191_word words[1000]);
ZELINT_API void deckSetSyncExotab(as4191_word words[1000]);

/* Starts the process deck as deck_API_SAEARP4868_c4868initProg(factory, 0, 0) does; on success
 * forgets the caller arrays, registers the mappings of the deck's supplier configuration and
 * fills the tables once. 0, or the initialisation's own result (nothing registered then). A
 * configuration that cannot be read leaves the deck without mappings and the tables untouched.
 * Register host arrays after this call. */
ZELINT_API int deck_API_SAEAS4191_cInitializeProgramOnlyFortran(deckModelFactory factory);

/* Copy every mapped deck variable of the process deck (or of deck) into the tables. False
 * without a deck. */
ZELINT_API bool deckUpdateVarsFortran(void);
ZELINT_API bool deckUpdateVarsFortran_internal(INTEG_deck* deck);

#ifdef __cplusplus
}
#endif

#endif
