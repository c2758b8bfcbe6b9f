#pragma once
// The sensitivity benchmarks' peer: SUNDIALS IDAS called directly, with forward sensitivities by
// IDAS's own difference quotients (parameter scales |p|, error control on the sensitivities, the
// consistent start of the sensitivities given), the dense solver for Robertson and KLU with its
// matrix by three grouped differences for the heat equation, stopping at every output time.
// Built apart from bench/dassl_ida.cpp: IDAS's header and IDA's declare the same names.
#include "sensitivity_problems.h"

namespace sensitivitybench {

struct PeerResult {
    bool ok = false;
    long steps = 0;
    long residuals = 0;  // with those of the sensitivities and the matrices
    std::vector<double> last;  // the states, then the sensitivity blocks, at the last time
};

// ism: 1 simultaneous, 2 staggered (IDA_SIMULTANEOUS, IDA_STAGGERED).
PeerResult idasRobertson(const Robertson& problem, int ism);
PeerResult idasKluHeat(const Heat& problem, int ism);

}  // namespace sensitivitybench
