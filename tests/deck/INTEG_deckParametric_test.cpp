// The sweep of a parametric case: values of intervals and random samples, nesting order, the
// trial log, and the parameter definitions that cannot be iterated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "deck/INTEG_deckParametric.h"
#include "kernel/RDI_randomDistributions.h"
#include "test_support.h"

namespace {

// Builds a definition of the newer form, in which the numbers stay texts in a list of named
// features. The fields initial, final and step of the item itself are left as they are by default;
// the tests of the older form fill those instead and give no features.
TKI_deckParameterItem parameter(const std::string& id, const std::string& mode, const std::string& submode,
                                std::vector<TKI_deckParameterFeature> features)
{
    TKI_deckParameterItem p;
    p.id = id;
    p.mode = mode;
    p.submode = submode;
    p.features = std::move(features);
    return p;
}

// The third number is a count of steps, not a width: "0", "1", "4" means an increment of (1 - 0) /
// 4 = 0.25 and so five values, both ends included when the additions are exact.
TKI_deckParameterItem byFinal(const std::string& id, const char* initial, const char* final, const char* steps)
{
    return parameter(id, "INTERVAL", "By Final Value", {{"initial", initial}, {"final", final}, {"step", steps}});
}

// Here the end is what follows from the other numbers: "10", "-2", "3" ends at 10 + 3 * -2 = 4 and
// gives the four values 10, 8, 6, 4. Zero steps are allowed and give the initial value alone,
// unlike in byFinal.
TKI_deckParameterItem byIncrement(const std::string& id, const char* initial, const char* increment,
                                  const char* steps)
{
    return parameter(id, "INTERVAL", "By Increment Value",
                     {{"initial", initial}, {"increment", increment}, {"step", steps}});
}

// Plays the deck: keeps the current parameter values, writes the trial log and records every
// trial. A runaway sweep fails the test instead of hanging it.
class Recorder : public INTEG_deckSweepTarget {
public:
    // The value is stored and the call counted before the refusal is decided, so sets includes the
    // refused call. With refused left empty, every parameter that has an id is accepted.
    bool setParameter(const std::string& id, double v) override
    {
        current[id] = v;
        ++sets;
        return id != refused;
    }
    // The log is written from the map, so its parameters come in the order of their ids and not in
    // the order of the definitions. The map is copied for each trial because the sweep goes on
    // changing it.
    void runTrial(int counter) override
    {
        writeTrialParameters(log, current);
        counters.push_back(counter);
        trials.push_back(current);
        // The check follows the push, so trial 10001 is the first to throw. Neither sweep() nor
        // the sweep tests expect a runtime_error, and EXPECT_THROW with logic_error does not
        // accept one either, so it ends in a failed test.
        if (trials.size() > 10000) throw std::runtime_error("runaway sweep");
    }

    // Holds the latest value of each parameter set so far. An outer parameter is set once per
    // value and must stay here while the inner ones vary, or the later trials would lack it.
    std::map<std::string, double> current;
    std::vector<std::map<std::string, double>> trials;
    std::vector<int> counters;
    std::ostringstream log;
    int sets = 0;
    std::string refused;  // the id whose setting fails
};

// What is left after a sweep. The starting levelAfter of -1 cannot be taken for the 0 that the
// tests expect of a sweep that has left all its levels.
struct SweepRun {
    bool result = false;
    int counter = 0;
    std::string errors;
    int levelAfter = -1;
    bool definitionError = false;
};

// Each call has its own runtime and a counter starting at 0, so only the recorder carries anything
// from one call to the next. An exception passes through and the level is lost with the runtime,
// which is why the test of refused samples builds its runtime itself.
SweepRun sweep(const std::vector<TKI_deckParameterItem>& parameters, Recorder& recorder)
{
    TKI_deckParametricRuntime runtime(parameters, "SWEEP");
    std::ostringstream errors;
    SweepRun run;
    run.result = sweepDeckParameters(runtime, run.counter, recorder, errors);
    run.errors = errors.str();
    run.levelAfter = runtime.level;
    run.definitionError = runtime.definitionError;
    return run;
}

// The at() throws when a trial ran before the parameter was set, so a missing value cannot pass
// for a 0.
std::vector<double> valuesOf(const Recorder& recorder, const std::string& id)
{
    std::vector<double> values;
    for (const auto& trial : recorder.trials) values.push_back(trial.at(id));
    return values;
}

struct IntervalCase {
    const char* name;
    TKI_deckParameterItem p;
    std::vector<double> values;
};

// The values are compared for exact equality, so the expected ones carry the rounding of each
// addition, such as 0.30000000000000004. Steps like 0.25 and 0.0625 are exact in binary and reach
// their end exactly. In the older form the step is the increment itself: 1 to 2 by 0.5 gives 1,
// 1.5, 2.
TEST(DeckSweep, IntervalValuesByRepeatedAddition)
{
    TKI_deckParameterItem older;
    older.id = "OLD";
    older.mode = "INTERVAL";
    older.initial = "1";
    older.final = "2";
    older.step = "0.5";
    const IntervalCase cases[] = {
        {"by final value", byFinal("X", "0", "1", "4"), {0, 0.25, 0.5, 0.75, 1}},
        {"by increment value", byIncrement("X", "10", "-2", "3"), {10, 8, 6, 4}},
        {"downwards by final value", byFinal("X", "1", "0", "2"), {1, 0.5, 0}},
        {"no steps by increment", byIncrement("X", "7", "3", "0"), {7}},
        {"demo fuel sweep", byFinal("X", "0.1875", "0.4375", "4"), {0.1875, 0.25, 0.3125, 0.375, 0.4375}},
        {"demo altitude sweep", byIncrement("X", "0", "3000", "1"), {0, 3000}},
        // 0.1 + 3 * 0.1 by repeated addition lies above 0.4: the last value is dropped.
        {"overshoot drops the final value", byFinal("X", "0.1", "0.4", "3"), {0.1, 0.2, 0.30000000000000004}},
        {"undershoot keeps a value below final", byFinal("X", "0.2", "0.5", "3"),
         {0.2, 0.3, 0.39999999999999997, 0.49999999999999994}},
        {"missing features count 0", parameter("X", "INTERVAL", "By Increment Value", {{"increment", "1"}}), {0}},
        {"older form", older, {1, 1.5, 2}},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        const SweepRun run = sweep({c.p}, recorder);
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.levelAfter, 0);
        EXPECT_EQ(valuesOf(recorder, c.p.id), c.values);
        // The counter starts at 0 and goes up by one per trial, so it ends at the number of
        // values.
        EXPECT_EQ(run.counter, static_cast<int>(c.values.size()));
    }
}

// The mode decides whether a parameter is iterated: with an empty mode, even a complete "By Final
// Value" definition gives no values. This is no definition error, so the result is true and no
// message is written.
TEST(DeckSweep, ParametersWithoutValuesRunNoTrial)
{
    TKI_deckParameterItem olderWithoutMode;  // the older readers leave the mode empty
    olderWithoutMode.id = "OLD";
    olderWithoutMode.initial = "1";
    olderWithoutMode.final = "2";
    olderWithoutMode.step = "0.5";
    const TKI_deckParameterItem cases[] = {
        olderWithoutMode,
        parameter("X", "LIST", "", {{"initial", "1"}}),
        parameter("X", "", "By Final Value", {{"initial", "0"}, {"final", "1"}, {"step", "1"}}),
    };
    for (const TKI_deckParameterItem& p : cases) {
        SCOPED_TRACE(p.id + "/" + p.mode);
        Recorder recorder;
        const SweepRun run = sweep({p}, recorder);
        // True although nothing ran. Only an empty parameter list gives false without an error,
        // and the two must stay apart because that false asks the caller for a trial.
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.counter, 0);
        EXPECT_TRUE(recorder.trials.empty());
        EXPECT_EQ(run.errors, "");
    }
    Recorder recorder;
    const SweepRun none = sweep({}, recorder);
    EXPECT_FALSE(none.result);  // no parameter at all: the caller runs the one trial
    EXPECT_EQ(none.counter, 0);
}

// A has three values and B two, so there are 3 * 2 = 6 trials, and B runs through both of its
// values before A moves on.
TEST(DeckSweep, EveryCombinationFirstParameterSlowest)
{
    Recorder recorder;
    const SweepRun run = sweep({byFinal("A", "1", "3", "2"), byIncrement("B", "0.5", "0.25", "1")}, recorder);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.counter, 6);
    EXPECT_EQ(recorder.counters, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(valuesOf(recorder, "A"), (std::vector<double>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(valuesOf(recorder, "B"), (std::vector<double>{0.5, 0.75, 0.5, 0.75, 0.5, 0.75}));
    // Every trial logs all parameters, also the one that has not changed since the trial before,
    // and the numbers appear without trailing zeros.
    std::string expected;
    for (const char* a : {"1", "2", "3"})
        for (const char* b : {"0.5", "0.75"})
            expected += std::string("> Parameters for this trial:\n> parameter: A, value: ") + a +
                        "\n> parameter: B, value: " + b + "\n";
    EXPECT_EQ(recorder.log.str(), expected);
    EXPECT_EQ(run.levelAfter, 0);
}

// Two outer values times five samples make ten trials. Drawing anew for each outer value would go
// unnoticed with a fixed seed, since the same seed gives the same samples; the second half of the
// test, with a random seed, shows the difference.
TEST(DeckSweep, RandomSamplesAreDrawnOncePerCase)
{
    const TKI_deckParameterItem outer = byIncrement("ALT", "0", "3000", "1");
    const TKI_deckParameterItem random = parameter(
        "WFCMD", "RANDOM", "Uniform", {{"trialNumber", "5"}, {"seed", "7"}, {"min", "0.2"}, {"max", "0.5"}});
    Recorder recorder;
    const SweepRun run = sweep({outer, random}, recorder);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.counter, 10);
    std::vector<double> drawn(5);
    // The reference is drawn directly with the same count, limits and seed as the features above,
    // so the sweep must hand them on unchanged.
    RDI::generateUniform(drawn.data(), 5, 0.2, 0.5, 7);
    std::vector<double> expected = drawn;
    expected.insert(expected.end(), drawn.begin(), drawn.end());
    EXPECT_EQ(valuesOf(recorder, "WFCMD"), expected);
    EXPECT_EQ(valuesOf(recorder, "ALT"), (std::vector<double>{0, 0, 0, 0, 0, 3000, 3000, 3000, 3000, 3000}));

    // A nondeterministic seed is drawn once as well: both outer values see the same samples.
    Recorder randomSeed;
    TKI_deckParameterItem unseeded = random;
    // The index relies on the order of the features above: trialNumber is 0 and seed is 1.
    unseeded.features[1].value = "random";
    sweep({outer, unseeded}, randomSeed);
    const std::vector<double> got = valuesOf(randomSeed, "WFCMD");
    ASSERT_EQ(got.size(), 10u);
    // The samples cannot be known beforehand, so the five of the first outer value are compared
    // with the five of the second.
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 5), std::vector<double>(got.begin() + 5, got.end()));
}

// One distribution by its submode and features. The reference is an expression handed as text to
// the Python script, so it has to be valid there.
struct DistributionCase {
    const char* submode;
    std::vector<TKI_deckParameterFeature> features;
    const char* reference;  // the same distribution in scipy.stats
};

// The parameters do not all mean the same kind of thing: lambda of the exponential is a rate, with
// mean 1 / 1.5, while beta of the gamma is a scale, with mean 2 * 0.5 = 1. Mixing them up moves
// the mean far beyond the tolerance.
TEST(DeckSweep, EveryDistributionTakesItsOwnFeatures)
{
    // 10^5 samples of each distribution drawn through the sweep, against scipy.stats: the sample
    // mean within five standard errors of the distribution's mean (when it has a variance), and
    // the share of samples at or below five of its quantiles within five standard errors of the
    // distribution function there.
    const DistributionCase cases[] = {
        {"Uniform", {{"min", "-1"}, {"max", "3"}}, "uniform(loc=-1, scale=4)"},
        {"Bernoulli", {{"probability", "0.3"}}, "bernoulli(0.3)"},
        {"Binomial", {{"t", "12.9"}, {"p", "0.4"}}, "binom(12, 0.4)"},  // t truncated
        {"Normal", {{"mean", "5"}, {"standardDeviation", "2"}}, "norm(loc=5, scale=2)"},
        {"Poisson", {{"meanRate", "3.5"}}, "poisson(3.5)"},
        {"Exponential", {{"lambda", "1.5"}}, "expon(scale=1 / 1.5)"},
        {"Gamma", {{"alpha", "2"}, {"beta", "0.5"}}, "gamma(2, scale=0.5)"},
        {"Log Normal", {{"m", "1"}, {"s", "0.25"}}, "lognorm(0.25, scale=math.exp(1))"},
        {"Chi Squared", {{"degrees", "4"}}, "chi2(4)"},
        {"Cauchy", {{"a", "1"}, {"b", "2"}}, "cauchy(loc=1, scale=2)"},
        {"Fisher-Snedecor (F)", {{"m", "3"}, {"n", "7"}}, "f(3, 7)"},
        {"Student (T)", {{"n", "5"}}, "t(5)"},
        {"Weibull", {{"a", "1.5"}, {"b", "2"}}, "weibull_min(1.5, scale=2)"},
        // The failures before the first success: scipy counts the trials.
        {"Geometric", {{"success", "0.25"}}, "geom(0.25, loc=-1)"},
    };
    const int samples = 100000;

    std::string command = std::string(testsupport::debianPython()) + " " +
                          testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/distribution_reference.py");
    // The expressions contain parentheses and spaces, so each is quoted to reach the script as one
    // argument. The script's lines are read back in this same order, one per case.
    for (const DistributionCase& c : cases) command += " " + testsupport::shellQuote(c.reference);
    const testsupport::CommandResult reference = testsupport::runCommand(command);
    ASSERT_EQ(reference.exitCode, 0) << "Debian's python3-scipy is installed by scripts/install-deps\n"
                                     << reference.output;
    std::istringstream lines(reference.output);

    // Keeps the samples only: the trial log of 10^5 trials is not wanted here.
    class Samples : public INTEG_deckSweepTarget {
    public:
        // There is a single parameter, so its id is not needed. Recorder could not serve here in
        // any case, as it throws beyond 10000 trials and this sweep runs 100000.
        bool setParameter(const std::string&, double v) override
        {
            current = v;
            return true;
        }
        void runTrial(int) override { values.push_back(current); }
        double current = 0.0;
        std::vector<double> values;
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.submode);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        // strtod, not the stream, reads the "nan" of a distribution without a mean.
        std::istringstream in(line);
        std::vector<double> numbers;
        for (std::string text; in >> text;) numbers.push_back(std::strtod(text.c_str(), nullptr));
        // Mean, deviation and five pairs of x and F(x): 2 + 5 * 2 = 12.
        ASSERT_EQ(numbers.size(), 12u) << line;
        const double mean = numbers[0], deviation = numbers[1];
        std::vector<std::pair<double, double>> quantiles;  // x, F(x)
        for (std::size_t k = 2; k < numbers.size(); k += 2) quantiles.emplace_back(numbers[k], numbers[k + 1]);

        std::vector<TKI_deckParameterFeature> features = c.features;
        features.push_back({"trialNumber", std::to_string(samples)});
        // A fixed seed makes the samples, and so the outcome of the statistical checks, the same
        // in every run.
        features.push_back({"seed", "123"});
        const std::vector<TKI_deckParameterItem> parameters = {parameter("P", "RANDOM", c.submode, features)};
        TKI_deckParametricRuntime runtime(parameters, "SWEEP");
        Samples drawn;
        std::ostringstream errors;
        int counter = 0;
        EXPECT_TRUE(sweepDeckParameters(runtime, counter, drawn, errors));
        EXPECT_EQ(errors.str(), "");
        // These two must hold before the checks below, which divide by samples and not by the
        // number of values received.
        ASSERT_EQ(counter, samples);
        ASSERT_EQ(drawn.values.size(), static_cast<std::size_t>(samples));

        // Without a finite deviation there is no standard error, so such a distribution is checked
        // by its quantiles alone. For the uniform one from -1 to 3 the deviation is about 1.155
        // and the tolerance 5 * 1.155 / 316.2, about 0.018.
        if (std::isfinite(deviation)) {
            double sum = 0.0;
            for (double v : drawn.values) sum += v;
            EXPECT_NEAR(sum / samples, mean, 5.0 * deviation / std::sqrt(samples));
        }
        for (const auto& q : quantiles) {
            const double share = static_cast<double>(std::count_if(drawn.values.begin(), drawn.values.end(),
                                                                   [&q](double v) { return v <= q.first; })) /
                                 samples;
            // The share of samples is binomial, with standard error sqrt(F * (1 - F) / samples);
            // at F = 0.5 the tolerance is about 0.0079. Where F is 1, as for bernoulli(0.3) at x =
            // 1, it would be 0, and the added 1e-12 leaves room for rounding.
            EXPECT_NEAR(share, q.second, 5.0 * std::sqrt(q.second * (1.0 - q.second) / samples) + 1e-12)
                << "at x = " << q.first;
        }
    }
}

// The message is only the end of the line; the test puts the parameter's id in front of it.
struct DefinitionErrorCase {
    const char* name;
    TKI_deckParameterItem p;
    const char* message;
};

// Most of these intervals would never reach their end. With 1e20 and an increment of 1, for
// instance, neighbouring doubles lie 16384 apart, so the addition changes nothing; with the
// increment 2 and -3 steps the end is 4, below the initial 10, while the values go up.
TEST(DeckSweep, DefinitionsThatCannotBeIteratedStopTheCase)
{
    TKI_deckParameterItem olderZero;
    olderZero.id = "OLD";
    olderZero.mode = "INTERVAL";
    olderZero.initial = "1";
    olderZero.final = "2";
    olderZero.step = "0";
    TKI_deckParameterItem olderAway = olderZero;
    olderAway.step = "-0.5";
    const char* step = "step is not correct.\n";
    const char* submode = "submode is not correct.\n";
    const DefinitionErrorCase cases[] = {
        {"zero steps", byFinal("X", "0", "1", "0"), step},
        {"negative steps", byFinal("X", "0", "1", "-2"), step},
        {"missing steps", parameter("X", "INTERVAL", "By Final Value", {{"initial", "0"}, {"final", "1"}}), step},
        {"equal ends", byFinal("X", "4", "4", "3"), step},
        {"zero increment", byIncrement("X", "10", "0", "3"), step},
        {"zero increment, no steps", byIncrement("X", "10", "0", "0"), step},
        {"increment away from final", byIncrement("X", "10", "2", "-3"), step},
        {"increment too small to move", byIncrement("X", "1e20", "1", "5"), step},
        {"infinite final", byFinal("X", "0", "inf", "4"), step},
        // NaN compares false with everything: such an interval would run nothing and succeed.
        {"NaN initial", byFinal("X", "nan", "1", "4"), step},
        {"NaN final", byFinal("X", "0", "nan", "4"), step},
        {"NaN increment", byIncrement("X", "0", "nan", "3"), step},
        {"infinite initial", byFinal("X", "-inf", "1", "4"), step},
        {"negative trialNumber", parameter("X", "RANDOM", "Uniform", {{"trialNumber", "-3"}, {"min", "0"}, {"max", "1"}}),
         "trialNumber is not correct.\n"},
        {"older form, zero step", olderZero, step},
        {"older form, away from final", olderAway, step},
        {"unknown interval submode", parameter("X", "INTERVAL", "By Count", {{"initial", "0"}}), submode},
        {"submode case matters", byFinal("X", "0", "1", "2"), submode},
        {"unknown distribution", parameter("X", "RANDOM", "Triangular", {{"trialNumber", "3"}}), submode},
    };
    // Taken by value because one case is changed in the loop: byFinal writes the correct submode,
    // and it is replaced here by its lower-case spelling.
    for (DefinitionErrorCase c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "submode case matters") c.p.submode = "by final value";
        const std::string message = "> Error: in parameter X, " + std::string(c.message);
        // The older form carries another id, so its message is built separately, and it is tried
        // alone only.
        if (c.p.id == "OLD") {
            const std::string older = "> Error: in parameter OLD, " + std::string(c.message);
            Recorder alone;
            const SweepRun run = sweep({c.p}, alone);
            EXPECT_EQ(run.errors, older);
            EXPECT_TRUE(alone.trials.empty());
            continue;
        }
        // Alone: the message and no trial.
        Recorder alone;
        const SweepRun run = sweep({c.p}, alone);
        EXPECT_FALSE(run.result);
        EXPECT_TRUE(run.definitionError);
        EXPECT_EQ(run.errors, message);
        EXPECT_TRUE(alone.trials.empty());
        EXPECT_EQ(run.levelAfter, 0);
        // Inside an outer interval and before an inner one: the case stops at the first outer value,
        // runs nothing and never reaches the inner parameter.
        Recorder nested;
        const SweepRun inner = sweep({byFinal("A", "0", "1", "2"), c.p, byFinal("B", "0", "1", "1")}, nested);
        EXPECT_FALSE(inner.result);
        EXPECT_EQ(inner.errors, message);
        EXPECT_TRUE(nested.trials.empty());
        // The one call is A set to its first value, 0. Neither the faulty parameter nor B gets a
        // value, and A does not go on to its second.
        EXPECT_EQ(nested.sets, 1);
        EXPECT_EQ(nested.current.count("B"), 0u);
        EXPECT_EQ(inner.levelAfter, 0);
    }
}

// A parameter the target cannot set would run every trial on the same values: the case stops
// before any trial.
TEST(DeckSweep, AParameterTheTargetRefusesStopsTheCase)
{
    Recorder recorder;
    recorder.refused = "B";
    const SweepRun run = sweep({byFinal("A", "0", "1", "1"), byFinal("B", "0", "1", "2")}, recorder);
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.definitionError);
    EXPECT_EQ(run.errors, "> Error: in parameter B, id is not correct.\n");
    EXPECT_TRUE(recorder.trials.empty());
    // A is set to 0, then the first value of B is refused. Both calls count, and nothing is tried
    // after them.
    EXPECT_EQ(recorder.sets, 2);
    EXPECT_EQ(run.levelAfter, 0);
}

// Samples that cannot be drawn end in an exception and not in a message: no samples at all, a
// minimum above the maximum, a negative rate. A trialNumber of 0 belongs here, while a negative
// one is a definition error. The exception passes through the level of the outer A, and the level
// must still be 0 afterwards.
TEST(DeckSweep, RefusedSamplesThrowWithTheLevelBack)
{
    const TKI_deckParameterItem cases[] = {
        parameter("R", "RANDOM", "Uniform", {{"trialNumber", "0"}, {"min", "0"}, {"max", "1"}}),
        parameter("R", "RANDOM", "Uniform", {{"trialNumber", "3"}, {"min", "2"}, {"max", "1"}}),
        parameter("R", "RANDOM", "Exponential", {{"trialNumber", "3"}, {"lambda", "-1"}}),
    };
    for (const TKI_deckParameterItem& p : cases) {
        const std::vector<TKI_deckParameterItem> parameters = {byFinal("A", "0", "1", "1"), p};
        // Built here and not through sweep(), since its level is read after the exception.
        TKI_deckParametricRuntime runtime(parameters, "SWEEP");
        Recorder recorder;
        std::ostringstream errors;
        int counter = 0;
        EXPECT_THROW(sweepDeckParameters(runtime, counter, recorder, errors), std::logic_error);
        EXPECT_EQ(runtime.level, 0);
        EXPECT_TRUE(recorder.trials.empty());
    }
}

}  // namespace
