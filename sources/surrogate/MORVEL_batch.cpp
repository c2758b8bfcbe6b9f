// The batch surrogate library: 100 evaluations per call, slot p with a first layer of its own
// and the output layer shared. The library keeps no state, so calls on different arrays may run
// at the same time.
#include "surrogate/MORVEL_export.h"
#include "surrogate/MORVEL_point.h"

// factor: scalar factor shared by the slots; inputs: slot p's 12 values from 12 * p; first,
// second, output: one value per slot; work: slot p's 12 hidden values from 12 * p.
MORVEL_API void morvel(double factor, const double* inputs, double* first, double* second,
                       double* output, double* work)
{
    using namespace surrogate;
    double scaledAmounts[batchSlotCount * inputCount];
    for (int e = 0; e < batchSlotCount * inputCount; ++e) scaledAmounts[e] = factor * batchFactorAmounts[e];
    for (int p = 0; p < batchSlotCount; ++p)
        evaluatePoint(batchWeights + inputCount * inputCount * p, scaledAmounts + inputCount * p,
                      inputs + inputCount * p, first[p], second[p], output[p], work + inputCount * p);
}

// Nothing to set up or release; both names are the one empty function.
MORVEL_API void morvel_initialize(void) {}
MORVEL_API void morvel_terminate(void) __attribute__((alias("morvel_initialize")));
