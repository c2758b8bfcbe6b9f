#pragma once
// The run statistics of a model's solver: twenty counters of calculations by kind and outcome,
// all 0 when constructed. The solver counts every calculation of a kind in the first ten and,
// in addition, those run in silent mode in the last ten; model code gets a copy of the whole
// record (INTEG_simula::getConvergenceStatistics). A plain exported record with value semantics.
#include <cstdint>

#include "core/ZELINT_export.h"

class ZELINT_API INTEG_statistics {
public:
    // Every calculation of the kind: "steady", "steady-extern" (systems that model code hands to
    // the solver), "steady-internal" (the steady calculations inside inequality problems),
    // "transient" and "inequality-problem", each solved / not solved.
    std::int32_t steadySolved = 0;
    std::int32_t steadyFailed = 0;
    std::int32_t externalSolved = 0;
    std::int32_t externalFailed = 0;
    std::int32_t internalSolved = 0;
    std::int32_t internalFailed = 0;
    std::int32_t transientSolved = 0;
    std::int32_t transientFailed = 0;
    std::int32_t inequalitySolved = 0;
    std::int32_t inequalityFailed = 0;
    // The same five kinds, counting only the calculations run in silent mode. The end-of-run
    // summary prints all of them but the "steady-internal" pair.
    std::int32_t steadySolvedSilent = 0;
    std::int32_t steadyFailedSilent = 0;
    std::int32_t externalSolvedSilent = 0;
    std::int32_t externalFailedSilent = 0;
    std::int32_t internalSolvedSilent = 0;
    std::int32_t internalFailedSilent = 0;
    std::int32_t transientSolvedSilent = 0;
    std::int32_t transientFailedSilent = 0;
    std::int32_t inequalitySolvedSilent = 0;
    std::int32_t inequalityFailedSilent = 0;
};
