#pragma once
// The sweep of a parametric customer case: every combination of its parameters' values is run
// once as a trial, the first parameter varying slowest.
//
// A parameter gives its values by its mode and submode:
// - "INTERVAL" "By Final Value": features "initial", "final", "step" (the number of steps);
//   "By Increment Value": "initial", "increment", "step" (final = initial + step * increment).
//   Values start at initial and grow by repeated addition of the increment while they have not
//   passed final (so rounding decides whether final itself is reached).
// - "RANDOM": the submode names a distribution; "trialNumber" samples drawn once per case with
//   "seed" (an integer, or "random" for a nondeterministic seed) and the distribution's own
//   features. Every combination of the outer parameters sees the same samples.
// - The older form (texts initial, final and step all given) is an interval with step as its
//   increment, iterated only when the mode is "INTERVAL". Any other mode gives no values.
// Missing features count 0; feature ids and submodes are compared exactly.
//
// A definition error (an interval that would not reach its final value: increment 0, running
// away from final, too small to change the value, or an initial, final or increment value that
// is NaN or infinite; an unknown submode; a negative trialNumber; a parameter the target refuses
// to set) writes "> Error: in parameter <id>, <step|submode|trialNumber|id> is not correct." on
// the error stream and runs no further trial of the case; the runtime's level is back where it
// was on every return.
// A RANDOM parameter that its generator refuses (a trialNumber of 0 included) throws the
// generator's std::logic_error.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/ZELINT_export.h"
#include "deckfiles/TKI_deckCustomerRecords.h"

// State of the sweep of one parametric case.
struct ZELINT_API TKI_deckParametricRuntime {
    TKI_deckParametricRuntime(const std::vector<TKI_deckParameterItem>& parameters, std::string caseName)
        : parameters(parameters), caseName(std::move(caseName))
    {
    }

    const std::vector<TKI_deckParameterItem>& parameters;
    std::int32_t level = 0;  // index of the next parameter to sweep
    std::string caseName;
    std::map<std::string, std::vector<double>> samples;  // pre-drawn values of RANDOM parameters
    bool definitionError = false;  // set by a parameter that cannot be iterated
};

// What one trial does with the parameter values, supplied by the deck.
class ZELINT_API INTEG_deckSweepTarget {
public:
    virtual ~INTEG_deckSweepTarget() = default;
    // A parameter takes the value v for the trials below it; false when it cannot (the sweep
    // then stops with a definition error).
    virtual bool setParameter(const std::string& id, double v) = 0;
    // Runs one trial; counter is its number, from 1.
    virtual void runTrial(int counter) = 0;
};

// One level of the sweep: sweeps parameter `level` and, below each of its values, the
// parameters after it; runs a trial where no parameter is left. False when there is no
// parameter at this level (the caller then runs the trial) or after a definition error.
ZELINT_API bool sweepDeckParameters(TKI_deckParametricRuntime& runtime, int& counter,
                                    INTEG_deckSweepTarget& target, std::ostream& errors);

// The verbose log of a trial: "> Parameters for this trial:", then one
// "> parameter: <id>, value: <v>" line per entry in id order.
ZELINT_API void writeTrialParameters(std::ostream& out, const std::map<std::string, double>& parameters);
