/*
 * Turns the parameter list of a case into trials by recursion, one level of nesting per parameter.
 * Each call reads the parameter at the runtime's level, works out its interval or its random
 * samples, and hands each value to the target before descending to the next level. The call that
 * finds no parameter left returns false, and the level above then runs the trial. The runtime
 * carries the state shared by the levels: the current level, the drawn samples and the error flag.
 * That flag has to be read after a nested call, because false also stands for a definition error.
 */
#include "deck/INTEG_deckParametric.h"

#include <cmath>
#include <ostream>

#include "core/TKI_numberText.h"
#include "kernel/RDI_randomDistributions.h"

namespace {

// The first feature with the id wins when there are duplicates. The pointer refers into
// p.features, so it holds only while that list is unchanged.
const TKI_deckParameterFeature* findFeature(const TKI_deckParameterItem& p, const char* id)
{
    for (const TKI_deckParameterFeature& f : p.features)
        if (f.id == id) return &f;
    return nullptr;
}

double realFeature(const TKI_deckParameterItem& p, const char* id)
{
    double value = 0.0;
    if (const TKI_deckParameterFeature* f = findFeature(p, id)) parseReal(f->value.c_str(), value);
    return value;
}

int intFeature(const TKI_deckParameterItem& p, const char* id)
{
    int value = 0;
    if (const TKI_deckParameterFeature* f = findFeature(p, id)) parseInt(f->value.c_str(), value);
    return value;
}

// A missing seed gives 0 and the word "random" gives -1, which is passed on to the generators as
// it is.
int seedFeature(const TKI_deckParameterItem& p)
{
    const TKI_deckParameterFeature* f = findFeature(p, "seed");
    if (f == nullptr) return 0;
    if (f->value == "random") return -1;
    int value = 0;
    parseInt(f->value.c_str(), value);
    return value;
}

void definitionError(TKI_deckParametricRuntime& runtime, const TKI_deckParameterItem& p, const char* what,
                     std::ostream& errors)
{
    errors << "> Error: in parameter " << p.id << ", " << what << " is not correct." << std::endl;
    runtime.definitionError = true;
}

// Draws the samples of a RANDOM parameter (trialNumber not negative).
bool drawSamples(const TKI_deckParameterItem& p, int n, std::vector<double>& out)
{
    const int seed = seedFeature(p);
    // The count must not be negative here, since the cast would turn it into a huge size; the
    // sweep refuses such counts before calling.
    out.assign(static_cast<std::size_t>(n), 0.0);
    double* v = out.data();
    const std::string& s = p.submode;
    auto r = [&p](const char* id) { return realFeature(p, id); };
    if (s == "Uniform") RDI::generateUniform(v, n, r("min"), r("max"), seed);
    else if (s == "Bernoulli") RDI::generateBernoulli(v, n, r("probability"), seed);
    else if (s == "Binomial") RDI::generateBinomial(v, n, static_cast<int>(r("t")), r("p"), seed);
    else if (s == "Normal") RDI::generateNormal(v, n, r("mean"), r("standardDeviation"), seed);
    else if (s == "Poisson") RDI::generatePoisson(v, n, r("meanRate"), seed);
    else if (s == "Exponential") RDI::generateExponential(v, n, r("lambda"), seed);
    else if (s == "Gamma") RDI::generateGamma(v, n, r("alpha"), r("beta"), seed);
    else if (s == "Log Normal") RDI::generateLogNormal(v, n, r("m"), r("s"), seed);
    else if (s == "Chi Squared") RDI::generateChiSquared(v, n, r("degrees"), seed);
    else if (s == "Cauchy") RDI::generateCauchy(v, n, r("a"), r("b"), seed);
    else if (s == "Fisher-Snedecor (F)") RDI::generateFisherF(v, n, r("m"), r("n"), seed);
    else if (s == "Student (T)") RDI::generateStudentT(v, n, r("n"), seed);
    else if (s == "Weibull") RDI::generateWeibull(v, n, r("a"), r("b"), seed);
    else if (s == "Geometric") RDI::generateGeometric(v, n, r("success"), seed);
    else return false;
    return true;
}

// An interval ends only when its increment moves every value it passes towards final. A NaN
// compares false with everything and an infinite value never moves, so both are refused.
bool intervalEnds(double initial, double final, double increment)
{
    if (!std::isfinite(initial) || !std::isfinite(final) || !std::isfinite(increment)) return false;
    if (increment == 0.0) return false;
    // When initial equals final neither direction test applies, so any increment that moves the
    // value is accepted and the interval has a single value.
    if (final > initial && increment < 0.0) return false;
    if (final < initial && increment > 0.0) return false;
    // Spacing between doubles grows with magnitude, so both ends are tested. From 0 to 1e17 by 1
    // the start moves, but 1e17 + 1 rounds back to 1e17 and the loop would stall there.
    return initial + increment != initial && final + increment != final;
}

// Puts the runtime's level back when a level of the sweep is left, by return or exception.
struct LevelRestore {
    TKI_deckParametricRuntime& runtime;
    std::int32_t level;
    ~LevelRestore() { runtime.level = level; }
};

}  // namespace

bool sweepDeckParameters(TKI_deckParametricRuntime& runtime, int& counter, INTEG_deckSweepTarget& target,
                         std::ostream& errors)
{
    const std::int32_t o = runtime.level;
    // The end of the recursion: no message is written and the error flag stays as it was, which
    // tells the caller to run the trial itself.
    if (o < 0 || static_cast<std::size_t>(o) >= runtime.parameters.size()) return false;
    LevelRestore restore{runtime, o};
    const TKI_deckParameterItem& p = runtime.parameters[static_cast<std::size_t>(o)];
    // Raised before any nested call so that this call sweeps the next parameter. The nested call
    // puts the level back to o + 1, ready for the next value here.
    runtime.level = o + 1;

    bool interval = false;
    double initial = 0.0, final = 0.0, increment = 0.0;
    const std::vector<double>* samples = nullptr;
    // Three non-empty texts take priority over the features, whatever the mode. With mode "RANDOM"
    // they therefore keep samples from being drawn, and the parameter yields no values.
    if (!p.initial.empty() && !p.final.empty() && !p.step.empty()) {
        parseReal(p.initial.c_str(), initial);
        parseReal(p.final.c_str(), final);
        parseReal(p.step.c_str(), increment);
        interval = p.mode == "INTERVAL";
    } else if (p.mode == "INTERVAL") {
        initial = realFeature(p, "initial");
        if (p.submode == "By Final Value") {
            final = realFeature(p, "final");
            const double steps = realFeature(p, "step");
            // Written as a negation so that NaN is refused along with zero and negative counts.
            if (!(steps > 0.0)) {
                definitionError(runtime, p, "step", errors);
                return false;
            }
            // With initial 0, final 10 and 4 steps the increment is 2.5, which gives the five
            // values 0, 2.5, 5, 7.5 and 10.
            increment = (final - initial) / steps;
        } else if (p.submode == "By Increment Value") {
            increment = realFeature(p, "increment");
            final = initial + realFeature(p, "step") * increment;
        } else {
            definitionError(runtime, p, "submode", errors);
            return false;
        }
        interval = true;
    } else if (p.mode == "RANDOM") {
        // This level is entered again for each value of the outer parameters, so the samples are
        // looked up by id before anything is drawn.
        auto found = runtime.samples.find(p.id);
        if (found == runtime.samples.end()) {
            // A negative count would draw nothing and the case would succeed without a trial.
            const int n = intFeature(p, "trialNumber");
            if (n < 0) {
                definitionError(runtime, p, "trialNumber", errors);
                return false;
            }
            std::vector<double> drawn;
            if (!drawSamples(p, n, drawn)) {
                definitionError(runtime, p, "submode", errors);
                return false;
            }
            found = runtime.samples.emplace(p.id, std::move(drawn)).first;
        }
        // Map entries stay in place when others are inserted, so this pointer survives the deeper
        // levels adding samples of their own.
        samples = &found->second;
    }

    auto runValue = [&](double v) {
        // A parameter the model refuses would run every trial with the same values.
        if (!target.setParameter(p.id, v)) {
            definitionError(runtime, p, "id", errors);
            return false;
        }
        const bool deeper = sweepDeckParameters(runtime, counter, target, errors);
        // Tested before deeper, because a nested error also returns false and would otherwise be
        // taken for the end of the list and run a trial.
        if (runtime.definitionError) return false;
        if (!deeper) target.runTrial(++counter);
        return true;
    };

    if (interval) {
        // Checked before the first value, so a bad interval runs none of its own trials.
        if (!intervalEnds(initial, final, increment)) {
            definitionError(runtime, p, "step", errors);
            return false;
        }
        const bool up = final >= initial;
        // From 0 to 0.3 by 0.1 the third addition gives slightly more than 0.3, so only 0, 0.1 and
        // 0.2 are run.
        for (double v = initial; up ? v <= final : v >= final; v += increment)
            if (!runValue(v)) return false;
    } else if (samples != nullptr) {
        for (double v : *samples)
            if (!runValue(v)) return false;
    }
    // True even when the parameter gave no values: the level exists, so the caller must not run a
    // trial in its place.
    return true;
}

void writeTrialParameters(std::ostream& out, const std::map<std::string, double>& parameters)
{
    out << "> Parameters for this trial:" << std::endl;
    for (const auto& entry : parameters)
        out << "> parameter: " << entry.first << ", value: " << entry.second << std::endl;
}
