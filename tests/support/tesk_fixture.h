#ifndef TESK_FIXTURE_H
#define TESK_FIXTURE_H
/* What the sample deck libraries export for their tests beside every deck's own entries
   (tesk_deck.h): the white-box counts of the model (the residue evaluations, the INIT blocks run,
   the WHEN bodies executed and the box solves that the residue hook started), which each sample
   model keeps. Plain C, so that C hosts read it as the model keeps it. */

#include "tesk_deck.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tesk_fixture_counts {
    int fres;
    int initBlocks;
    int executeWhen;
    int boxSolves;
} tesk_fixture_counts;

/* The counts of the model the factory made last; null before the first one. */
TESK_EXPORT const tesk_fixture_counts* tesk_fixture_counters(void);

#ifdef __cplusplus
}

class INTEG_simula;
/* The counts of a model of the sample deck's teskNewModel (its model source defines it). */
tesk_fixture_counts* teskCountersOf(INTEG_simula* model);
#endif

#endif
