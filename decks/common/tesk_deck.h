#ifndef TESK_DECK_H
#define TESK_DECK_H
/* What every deck library exports beside the runtime's own entries (deck_exports.cpp): its model
   factory, the host initialisations over it and the release of the models it keeps. Plain C, so
   that C hosts include it. */

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TESK_EXPORT __attribute__((visibility("default")))

/* The deck's model factory, as the runtime's deck entry points take it: builds the deck's model
   (with a manager of its own when ownManager is set) and prepares it for the caller (its
   cardpack loaded when `load` is set: "deck.dat" beside this library, else the built-in one);
   mode 0 gives the model, mode 2 a deck object over it; null when the preparation fails (the
   model is then deleted). Models made for the host and batch paths (name null) stay with the
   library until tesk_fixture_release_models; any other caller owns its model. */
TESK_EXPORT void* tesk_model_factory(bool ownManager, bool deck, const char* name,
                                     const char* installDir, bool load, int mode);
/* The host interface's initialisation over this library's factory, as the deck's own (managed)
   entry: 0 when the deck is ready; a later initialisation of the ready deck is refused with 1. */
TESK_EXPORT int deckInitARP4868(void);
/* The same start through the exchange-table initialisation: the deck ready, its supplier
   configuration's table mappings registered and the tables filled once (0), else what the
   host interface's initialisation returned. */
TESK_EXPORT int deckInitAS4191(void);
/* Deletes the models the library keeps (with the managers they created); call it after the
   host's terminate or the end of the deck's main loop. */
TESK_EXPORT void tesk_fixture_release_models(void);

#ifdef __cplusplus
}
#endif

#endif
