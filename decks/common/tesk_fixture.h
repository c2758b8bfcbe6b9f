#ifndef TESK_FIXTURE_H
#define TESK_FIXTURE_H
/* White-box counts of a sample deck's model, for the tests of the runtime around it: the
   residue evaluations, the INIT blocks run, the WHEN bodies executed and the box solves that the
   residue hook started. Plain C, so that C hosts read it as the model keeps it. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tesk_fixture_counts {
    int fres;
    int initBlocks;
    int executeWhen;
    int boxSolves;
} tesk_fixture_counts;

#ifdef __cplusplus
}
#endif

#endif
