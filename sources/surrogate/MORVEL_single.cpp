// The single-point surrogate library: one evaluation per call. The library keeps no state, so
// calls on different arrays may run at the same time.
#include "surrogate/MORVEL_export.h"
#include "surrogate/MORVEL_point.h"

// factor: scalar factor; inputs: 12 values; first, second, output: one value each; work: the 12
// hidden values.
MORVEL_API void morvel(double factor, const double* inputs, double* first, double* second,
                       double* output, double* work)
{
    double scaledAmounts[surrogate::inputCount];
    for (int j = 0; j < surrogate::inputCount; ++j) scaledAmounts[j] = factor * surrogate::singleFactorAmounts[j];
    surrogate::evaluatePoint(surrogate::singleWeights, scaledAmounts, inputs, *first, *second, *output, work);
}

// Nothing to set up or release; both names are the one empty function.
MORVEL_API void morvel_initialize(void) {}
MORVEL_API void morvel_terminate(void) __attribute__((alias("morvel_initialize")));
