/*
 * Checks the random generators of RDI against outside references and then their treatment of
 * arguments and seeds. Generators with a closed form must match a numpy reproduction bit for bit,
 * and the others must pass goodness-of-fit tests in scipy; both tests hand a script to runPython
 * and read back one line per case. A shared table of generator calls feeds the tests on refusals
 * and on seeds. The last two tests cover parameters at the edge of what is accepted and extreme
 * ones that could keep a rejection loop running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TKI_numberText.h"
#include "kernel/RDI_randomDistributions.h"
#include "test_support.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// Arrays are filled with this value to show which elements were written. It is exactly
// representable, so whole vectors can be compared for equality; NaN would not do, because it is
// unequal to itself.
constexpr double kUntouched = -12345.25;

// An independent reproduction: the seed-sequence algorithm written out from the C++ standard,
// its 624 words loaded as the state of numpy's MT19937 (regenerated before the first output),
// u from two raw 32-bit outputs and the closed forms on top. Reads "kind seed count params..."
// lines and prints each array's values.
const char* const kReproduction = R"PY(
import math, sys
import numpy as np

M = 0xffffffff

def seed_seq(v, n):
    s = len(v)
    b = [0x8b8b8b8b] * n
    t = 11 if n >= 623 else 7 if n >= 68 else 5 if n >= 39 else 3 if n >= 7 else (n - 1) // 2
    p = (n - t) // 2
    q = p + t
    m = max(s + 1, n)
    T = lambda x: x ^ (x >> 27)
    for k in range(m):
        r1 = (1664525 * T(b[k % n] ^ b[(k + p) % n] ^ b[(k - 1) % n])) & M
        r2 = r1 + (s if k == 0 else k % n + v[k - 1] if k <= s else k % n)
        r2 &= M
        b[(k + p) % n] = (b[(k + p) % n] + r1) & M
        b[(k + q) % n] = (b[(k + q) % n] + r2) & M
        b[k % n] = r2
    for k in range(m, m + n):
        r3 = (1566083941 * T((b[k % n] + b[(k + p) % n] + b[(k - 1) % n]) & M)) & M
        r4 = (r3 - k % n) & M
        b[(k + p) % n] ^= r3
        b[(k + q) % n] ^= r4
        b[k % n] = r4
    return b

def engine(seed):
    key = seed_seq([seed & M] * 624, 624)
    if key[0] & 0x80000000 == 0 and not any(key[1:]):
        key[0] = 0x80000000
    bg = np.random.MT19937()
    bg.state = {'bit_generator': 'MT19937',
                'state': {'key': np.array(key, dtype=np.uint32), 'pos': 624}}
    return bg

def canonical(bg):
    x = bg.random_raw(2)
    u = (float(int(x[0])) + float(int(x[1])) * 4294967296.0) / 18446744073709551616.0
    return u if u < 1.0 else math.nextafter(1.0, 0.0)

def geometric(bg, p):
    while True:
        u = canonical(bg)
        if u > 0.0:
            r = math.log(u) / math.log1p(-p)
            if r < 2147483648.0:
                return float(math.floor(r))

draw = {
    'uniform': lambda bg, a, b: a + (b - a) * canonical(bg),
    'exponential': lambda bg, lam: -math.log(1.0 - canonical(bg)) / lam,
    'cauchy': lambda bg, a, b: a + b * math.tan(math.pi * (canonical(bg) - 0.5)),
    'weibull': lambda bg, a, b: b * (-math.log(1.0 - canonical(bg))) ** (1.0 / a),
    'bernoulli': lambda bg, p: 1.0 if canonical(bg) < p else 0.0,
    'geometric': geometric,
}

for line in sys.stdin:
    kind, seed, count, *params = line.split()
    bg = engine(int(seed))
    params = [float(x) for x in params]
    print(' '.join(repr(draw[kind](bg, *params)) for _ in range(int(count))))
)PY";

// Describes one generator twice: the kind and parameters go to the Python script as text, while
// the function calls the C++ generator with the same numbers written into it. The two have to be
// changed together, or the comparison is between different distributions.
struct t_closedFormCase {
    const char* kind;
    std::vector<double> parameters;
    std::function<int(double*, int, int)> generate;  // values, count, seed
};

// Compares doubles by representation, because the operator == would accept 0.0 for -0.0. Copying
// the bytes avoids reading the double through a pointer of another type.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Seventeen significant digits are enough for a double to read back as exactly the same value, so
// Python works with the very parameters that the C++ call used.
std::string numberText(double value)
{
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// Runs a Python script with Debian's interpreter and returns its lines.
std::vector<std::string> runPython(const std::string& script, const std::string& input)
{
    // The directory object has to live until the command has finished, since the script is read
    // from it.
    testsupport::TempDir dir;
    const std::string path = dir.file("script.py");
    testsupport::writeFile(path, script);
    const testsupport::CommandResult result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + testsupport::shellQuote(path), input);
    // A fatal assertion can only be used in a function returning void, so a failed run is noted
    // here and the lines are returned as they are. Callers must check the number of lines before
    // indexing them.
    EXPECT_EQ(result.exitCode, 0) << "the reference needs Debian's python3-numpy and python3-scipy";
    std::vector<std::string> lines;
    std::istringstream stream(result.output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::vector<double> readNumbers(const std::string& line)
{
    std::vector<double> numbers;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        double v = 0.0;
        // A word that cannot be parsed is reported but still adds an element, so the numbers after
        // it keep their positions.
        EXPECT_TRUE(parseReal(word.c_str(), v, false)) << word;
        numbers.push_back(v);
    }
    return numbers;
}

}  // namespace

// The requests for all forms and seeds are sent to one Python process, which answers one line each
// in the same order. Bit equality ties down everything on the way from seed to value: the seeding
// of the engine, two raw outputs per uniform number with the low half first, and the exact order
// of the floating-point operations.
TEST(RandomDistributions, ClosedFormsEqualANumpyReproductionBitForBit)
{
    const t_closedFormCase forms[] = {
        {"uniform", {0.0, 1.0}, [](double* v, int n, int s) { return RDI::generateUniform(v, n, 0.0, 1.0, s); }},
        {"uniform", {-5.0, 12.5}, [](double* v, int n, int s) { return RDI::generateUniform(v, n, -5.0, 12.5, s); }},
        {"exponential", {0.5}, [](double* v, int n, int s) { return RDI::generateExponential(v, n, 0.5, s); }},
        {"exponential", {3.0}, [](double* v, int n, int s) {
             // This variant takes its arguments by address, so the parameter needs a variable of
             // its own. It is used here to show that both forms of the function give the same
             // stream.
             double lambda = 3.0;
             return RDI::generateExponentialT(v, &n, &lambda, &s);
         }},
        {"cauchy", {1.5, 0.25}, [](double* v, int n, int s) { return RDI::generateCauchy(v, n, 1.5, 0.25, s); }},
        {"weibull", {1.7, 2.0}, [](double* v, int n, int s) { return RDI::generateWeibull(v, n, 1.7, 2.0, s); }},
        {"bernoulli", {0.3}, [](double* v, int n, int s) {
             double p = 0.3;
             return RDI::generateBernoulliT(v, &n, &p, &s);
         }},
        {"geometric", {0.05}, [](double* v, int n, int s) { return RDI::generateGeometric(v, n, 0.05, s); }},
    };
    // These include both ends of the range of repeatable seeds, 0 and the largest int. The script
    // fills all 624 seed words with the one number, and the generator has to do the same to match.
    const int seeds[] = {0, 7, 123456789, 2147483647};
    // Each value takes two 32-bit outputs, so 1000 values use at least 2000 of them and run
    // through the state of 624 words more than three times. An error in regenerating the state
    // would therefore show.
    const int count = 1000;
    std::ostringstream requests;
    for (const t_closedFormCase& form : forms) {
        for (int seed : seeds) {
            // One request per line, for example "uniform 7 1000 -5 12.5". The script splits it at
            // the blanks and passes everything after the count to the formula.
            requests << form.kind << ' ' << seed << ' ' << count;
            for (double p : form.parameters) requests << ' ' << numberText(p);
            requests << '\n';
        }
    }
    const std::vector<std::string> reference = runPython(kReproduction, requests.str());
    // Eight forms with four seeds make 32 lines. The test stops here if some are absent, because
    // the loops below index the reference without a further check.
    ASSERT_EQ(reference.size(), std::size(forms) * std::size(seeds));
    std::size_t line = 0;
    for (const t_closedFormCase& form : forms) {
        for (int seed : seeds) {
            SCOPED_TRACE(std::string(form.kind) + " " + numberText(form.parameters[0]) + ", seed " +
                         std::to_string(seed));
            // The position simply advances by one, so these loops must run in the same order as
            // those that wrote the requests.
            const std::vector<double> expected = readNumbers(reference[line++]);
            ASSERT_EQ(expected.size(), static_cast<std::size_t>(count));
            std::vector<double> values(count, kUntouched);
            ASSERT_EQ(form.generate(values.data(), count, seed), 1);
            int differing = 0;
            for (int i = 0; i < count; ++i) {
                // Just the first three differences are printed, but all are counted: the
                // right-hand side is evaluated at each mismatch, so the counter goes up there
                // whether or not a message follows.
                if (bitsOf(values[i]) != bitsOf(expected[i]) && differing++ < 3) {
                    ADD_FAILURE() << "value " << i << ": " << numberText(values[i]) << " against "
                                  << numberText(expected[i]);
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

// The distributions drawn by the standard library's methods, against scipy.stats: a
// Kolmogorov-Smirnov test for the continuous ones and a chi-squared test over bins holding at
// least 5 expected draws for the discrete ones. The seeds are fixed, so the p-values are too.
TEST(RandomDistributions, OtherDistributionsPassGoodnessOfFitTests)
{
    // Both tests lose their power to see small deviations when the sample shrinks, so lowering
    // this number makes the test weaker as well as faster.
    const int count = 20000;
    // The law is pasted into the Python script, so it follows scipy's conventions and not those of
    // the C++ call. For gamma the middle argument is a location of 0. For the log-normal, scipy
    // takes the deviation of the logarithm first and the exponential of its mean as scale, so
    // generateLogNormal with 0.5 and 0.8 becomes lognorm(0.8, 0, exp(0.5)).
    const struct {
        const char* law;  // scipy.stats distribution with its arguments
        bool discrete;
        std::function<int(double*, int)> generate;
    } cases[] = {
        {"norm(-5, 2)", false, [](double* v, int n) { return RDI::generateNormal(v, n, -5.0, 2.0, 11); }},
        {"gamma(2.5, 0, 1.5)", false, [](double* v, int n) { return RDI::generateGamma(v, n, 2.5, 1.5, 12); }},
        {"gamma(0.4, 0, 2)", false, [](double* v, int n) { return RDI::generateGamma(v, n, 0.4, 2.0, 13); }},
        {"lognorm(0.8, 0, math.exp(0.5))", false, [](double* v, int n) { return RDI::generateLogNormal(v, n, 0.5, 0.8, 14); }},
        {"chi2(3.5)", false, [](double* v, int n) { return RDI::generateChiSquared(v, n, 3.5, 15); }},
        {"f(5, 12)", false, [](double* v, int n) { return RDI::generateFisherF(v, n, 5.0, 12.0, 16); }},
        {"t(4.5)", false, [](double* v, int n) { return RDI::generateStudentT(v, n, 4.5, 17); }},
        {"poisson(3.7)", true, [](double* v, int n) { return RDI::generatePoisson(v, n, 3.7, 18); }},
        {"poisson(40)", true, [](double* v, int n) { return RDI::generatePoisson(v, n, 40.0, 19); }},
        {"binom(20, 0.3)", true, [](double* v, int n) { return RDI::generateBinomial(v, n, 20, 0.3, 20); }},
        {"binom(1000, 0.6)", true, [](double* v, int n) { return RDI::generateBinomial(v, n, 1000, 0.6, 21); }},
        {"nbinom(3, 0.4)", true, [](double* v, int n) { return RDI::generateNegBinomial(v, n, 3, 0.4, 22); }},
        {"randint(3, 10)", true, [](double* v, int n) {
             // The integer overload writes ints, which are copied over so that it fits the table.
             // Its upper bound is included, while the one in scipy's randint is not, hence 9 in
             // the call and 10 in the law.
             std::vector<int> drawn(static_cast<std::size_t>(n));
             const int result = RDI::generateUniform(drawn.data(), n, 3, 9, 23);
             std::copy(drawn.begin(), drawn.end(), v);
             return result;
         }},
    };
    // The sample files are read only when the finished script runs after the loop, so the
    // directory must stay alive until then.
    testsupport::TempDir dir;
    std::ostringstream script;
    // The helper cuts the range at two far quantiles and folds what lies beyond into the end
    // cells: the first gets the probability up to lo, the last that from hi upwards, and the data
    // are clipped to match. Neighbouring cells are joined until 5 draws are expected, and the
    // remainder goes into the last bin. Scaling the expected counts to the observed total is
    // needed because scipy's chisquare requires equal sums.
    script << R"PY(import math
import numpy as np
from scipy import stats

def chi2_discrete(data, law):
    lo, hi = int(law.ppf(1e-6)), int(law.ppf(1 - 1e-6))
    ks = np.arange(lo, hi + 1)
    probs = law.pmf(ks)
    probs[0] = law.cdf(lo)
    probs[-1] = law.sf(hi - 1)
    data = np.clip(data.astype(np.int64), lo, hi)
    observed = np.bincount(data - lo, minlength=len(ks)).astype(float)
    expected = probs * len(data)
    obs, exp, o, e = [], [], 0.0, 0.0
    for k in range(len(ks)):
        o += observed[k]; e += expected[k]
        if e >= 5:
            obs.append(o); exp.append(e); o = e = 0.0
    obs[-1] += o; exp[-1] += e
    exp = np.array(exp) * (sum(obs) / sum(exp))
    return stats.chisquare(obs, exp).pvalue

)PY";
    // Each case adds its sample file and code that prints one number, so line i of the output
    // belongs to case i.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<double> values(count, kUntouched);
        ASSERT_EQ(cases[i].generate(values.data(), count), 1) << cases[i].law;
        std::ostringstream text;
        // Written with 17 digits so that loading the file gives back the same doubles.
        text.precision(17);
        for (double v : values) text << v << '\n';
        const std::string file = dir.file("sample" + std::to_string(i) + ".txt");
        testsupport::writeFile(file, text.str());
        script << "data = np.loadtxt('" << file << "')\n";
        if (cases[i].discrete) {
            script << "print(chi2_discrete(data, stats." << cases[i].law << "))\n";
        } else {
            script << "law = stats." << cases[i].law << "\n"
                   << "print(stats.kstest(data, law.cdf).pvalue)\n";
        }
    }
    const std::vector<std::string> pValues = runPython(script.str(), "");
    ASSERT_EQ(pValues.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].law);
        double p = 0.0;
        ASSERT_TRUE(parseReal(pValues[i].c_str(), p, false)) << pValues[i];
        // A correct generator still falls below this limit about once in a thousand samples. Over
        // 13 cases that is a chance of roughly 1.3 percent for a new set of seeds, so a failure
        // right after changing a seed does not by itself prove an error.
        EXPECT_GT(p, 1e-3);
    }
}

namespace {

// One generator with acceptable parameters, and calls of it that must be refused.
struct t_generatorCase {
    const char* name;
    // Compared character by character with the exception text, so the wording and spelling here
    // must stay equal to what the library throws. One text serves every refusal of a generator,
    // whichever argument was at fault.
    const char* message;
    std::function<int(double*, int, int)> valid;  // values, count, seed
    // Apart from the array, these calls fix all their arguments, so that exactly one thing is
    // wrong in each.
    std::vector<std::function<int(double*)>> refused;
};

std::vector<t_generatorCase> generatorCases()
{
    using RDI::generateBernoulliT;
    // Being constants with known values, these two can be used in the lambdas below without a
    // capture. That matters because the lambdas are stored in the returned table and called after
    // this function has ended.
    const int n = 4;
    const int s = 1;
    return {
        {"uniform",
         "Invalid arguments in Uniform distribution!, Right bound must be greater than left bound",
         [](double* v, int c, int seed) { return RDI::generateUniform(v, c, -1.0, 2.0, seed); },
         {[](double* v) { return RDI::generateUniform(v, n, 2.0, 2.0, s); },
          [](double* v) { return RDI::generateUniform(v, n, 3.0, 2.0, s); },
          [](double* v) { return RDI::generateUniform(v, n, nan, 2.0, s); },
          [](double* v) { return RDI::generateUniform(v, n, 0.0, inf, s); }}},
        {"Bernoulli",
         "Invalid arguments in Bernouilli distribution!. The probability must be in range (0,1)",
         [](double* v, int c, int seed) { return RDI::generateBernoulli(v, c, 0.5, seed); },
         {[](double* v) { return RDI::generateBernoulli(v, n, 1.5, s); },
          [](double* v) { return RDI::generateBernoulli(v, n, -0.1, s); },
          [](double* v) { return RDI::generateBernoulli(v, n, nan, s); },
          [](double* v) {
              // In the variant that takes addresses, a null parameter pointer must be refused with
              // the same text as a probability out of range. The next call does the same for a
              // null count.
              int c = n;
              int seed = s;
              return generateBernoulliT(v, &c, nullptr, &seed);
          },
          [](double* v) {
              double p = 0.5;
              int seed = s;
              return generateBernoulliT(v, nullptr, &p, &seed);
          }}},
        {"binomial",
         "Invalid arguments in Binomial distribution!. The probability must be in range [0,1] and "
         "the bound > 0",
         [](double* v, int c, int seed) { return RDI::generateBinomial(v, c, 10, 0.5, seed); },
         {[](double* v) { return RDI::generateBinomial(v, n, 0, 0.5, s); },
          [](double* v) { return RDI::generateBinomial(v, n, 10, 1.1, s); },
          [](double* v) { return RDI::generateBinomial(v, n, 10, nan, s); }}},
        {"negative binomial",
         "Invalid arguments in Binomial distribution!. The probability must be in range (0,1) and "
         "the bound > 0",
         [](double* v, int c, int seed) { return RDI::generateNegBinomial(v, c, 3, 0.5, seed); },
         {[](double* v) { return RDI::generateNegBinomial(v, n, 3, 0.0, s); },
          [](double* v) { return RDI::generateNegBinomial(v, n, 3, 1.0, s); },
          [](double* v) { return RDI::generateNegBinomial(v, n, 0, 0.5, s); }}},
        {"geometric",
         "Invalid arguments in Geometric distribution!. The probability must be in range (0,1)",
         [](double* v, int c, int seed) { return RDI::generateGeometric(v, c, 0.5, seed); },
         {[](double* v) { return RDI::generateGeometric(v, n, 0.0, s); },
          [](double* v) { return RDI::generateGeometric(v, n, 1.0, s); }}},
        {"Poisson", "Invalid arguments in Poisson distribution!. The mean must be > 0",
         [](double* v, int c, int seed) { return RDI::generatePoisson(v, c, 2.0, seed); },
         {[](double* v) { return RDI::generatePoisson(v, n, 0.0, s); },
          [](double* v) { return RDI::generatePoisson(v, n, -1.0, s); },
          [](double* v) { return RDI::generatePoisson(v, n, nan, s); }}},
        {"exponential", "Invalid arguments in Exponential distribution!. The lambda must be > 0",
         [](double* v, int c, int seed) { return RDI::generateExponential(v, c, 2.0, seed); },
         {[](double* v) { return RDI::generateExponential(v, n, 0.0, s); },
          [](double* v) { return RDI::generateExponential(v, n, inf, s); }}},
        {"gamma", "Invalid arguments in Gamma distribution!. Alpha and Beta parameter must be > 0",
         [](double* v, int c, int seed) { return RDI::generateGamma(v, c, 2.0, 1.0, seed); },
         {[](double* v) { return RDI::generateGamma(v, n, 0.0, 1.0, s); },
          [](double* v) { return RDI::generateGamma(v, n, 2.0, -1.0, s); }}},
        {"Weibull", "Invalid arguments in Welbull distribution!. Parameters a and b must be > 0",
         [](double* v, int c, int seed) { return RDI::generateWeibull(v, c, 2.0, 1.0, seed); },
         {[](double* v) { return RDI::generateWeibull(v, n, 0.0, 1.0, s); },
          [](double* v) { return RDI::generateWeibull(v, n, 2.0, nan, s); }}},
        {"normal", "Invalid arguments in Normal distribution!. The standard deviation must be > 0",
         [](double* v, int c, int seed) { return RDI::generateNormal(v, c, -5.0, 1.0, seed); },
         {[](double* v) { return RDI::generateNormal(v, n, 0.0, 0.0, s); },
          [](double* v) { return RDI::generateNormal(v, n, 0.0, nan, s); }}},
        {"log-normal", "Invalid arguments in Log Normal distributionn!. m & s must be greater than 0",
         [](double* v, int c, int seed) { return RDI::generateLogNormal(v, c, 0.5, 1.0, seed); },
         {[](double* v) { return RDI::generateLogNormal(v, n, -1.0, 1.0, s); },
          [](double* v) { return RDI::generateLogNormal(v, n, 0.5, 0.0, s); }}},
        {"chi-squared", "Invalid arguments in Chi Squared distribution!. Parameter n must be > 0",
         [](double* v, int c, int seed) { return RDI::generateChiSquared(v, c, 2.0, seed); },
         {[](double* v) { return RDI::generateChiSquared(v, n, 0.0, s); }}},
        {"Cauchy", "Invalid arguments in Cauchy distribution!. Parameter b must be > 0",
         [](double* v, int c, int seed) { return RDI::generateCauchy(v, c, 0.0, 1.0, seed); },
         {[](double* v) { return RDI::generateCauchy(v, n, 0.0, 0.0, s); }}},
        {"Fisher F", "Invalid arguments in Fisher distribution!. Parameters m and n must be > 0",
         [](double* v, int c, int seed) { return RDI::generateFisherF(v, c, 3.0, 4.0, seed); },
         {[](double* v) { return RDI::generateFisherF(v, n, 0.0, 4.0, s); },
          [](double* v) { return RDI::generateFisherF(v, n, 3.0, inf, s); }}},
        {"Student t", "Invalid arguments in Student Distribution!. Parameter n must be > 0",
         [](double* v, int c, int seed) { return RDI::generateStudentT(v, c, 3.0, seed); },
         {[](double* v) { return RDI::generateStudentT(v, n, 0.0, s); }}},
    };
}

// The text of the std::logic_error the call throws, or a note that it threw none.
std::string refusalText(const std::function<int()>& call)
{
    // Also catches types derived from logic_error, such as invalid_argument. The two bracketed
    // texts match no expected message, so a call that was accepted or threw something else fails
    // with a readable reason.
    try {
        call();
    } catch (const std::logic_error& e) {
        return e.what();
    } catch (...) {
        return "(another exception)";
    }
    return "(accepted)";
}

}  // namespace

TEST(RandomDistributions, EveryRefusalTextLeavesTheArrayUntouched)
{
    for (const t_generatorCase& g : generatorCases()) {
        SCOPED_TRACE(g.name);
        // Four elements, matching the count that the refused calls in the table use.
        std::vector<double> values(4, kUntouched);
        for (std::size_t i = 0; i < g.refused.size(); ++i) {
            SCOPED_TRACE("refused call " + std::to_string(i));
            EXPECT_EQ(refusalText([&] { return g.refused[i](values.data()); }), g.message);
        }
        // A null array and a count of zero are treated like bad parameters and give the same text,
        // although the distribution's own parameters are fine. A negative count, in contrast, is
        // accepted and returns 1.
        EXPECT_EQ(refusalText([&] { return g.valid(nullptr, 4, 1); }), g.message);
        EXPECT_EQ(refusalText([&] { return g.valid(values.data(), 0, 1); }), g.message);
        // Checked after all the refusals together: the arguments have to be tested before the
        // first element is written.
        EXPECT_EQ(values, std::vector<double>(4, kUntouched));
        EXPECT_EQ(g.valid(values.data(), -2, 1), 1);  // a negative count draws nothing
        EXPECT_EQ(values, std::vector<double>(4, kUntouched));
    }
    const std::string uniform =
        "Invalid arguments in Uniform distribution!, Right bound must be greater than left bound";
    int integers[4] = {7, 7, 7, 7};
    // The integer overload has its own checks. Equal bounds are refused here as well, even though
    // a range with both ends included would hold one value; 3 and 4 is the narrowest range
    // accepted.
    EXPECT_EQ(refusalText([&] { return RDI::generateUniform(integers, 4, 3, 3, 1); }), uniform);
    EXPECT_EQ(refusalText([&] { return RDI::generateUniform(integers, 0, 3, 4, 1); }), uniform);
    // The cast gives the null pointer the type int*, which makes it plain that the integer
    // overload is meant.
    EXPECT_EQ(refusalText([&] { return RDI::generateUniform(static_cast<int*>(nullptr), 4, 3, 4, 1); }),
              uniform);
    EXPECT_EQ(std::vector<int>(integers, integers + 4), std::vector<int>(4, 7));
}

TEST(RandomDistributions, SeedsOfZeroOrMoreRepeatNegativeOnesDoNot)
{
    // Long enough that two different streams cannot plausibly agree, even for the coarsest
    // generator: 64 draws of a Bernoulli variable with probability 0.5 coincide with a chance of 1
    // in 2 to the power 64.
    const int count = 64;
    for (const t_generatorCase& g : generatorCases()) {
        SCOPED_TRACE(g.name);
        std::vector<double> first(count);
        std::vector<double> again(count);
        std::vector<double> other(count);
        ASSERT_EQ(g.valid(first.data(), count, 7), 1);
        ASSERT_EQ(g.valid(again.data(), count, 7), 1);
        ASSERT_EQ(g.valid(other.data(), count, 8), 1);
        EXPECT_EQ(first, again);
        EXPECT_NE(first, other);
        std::vector<double> random1(count);
        std::vector<double> random2(count);
        // A negative seed asks for a fresh stream at each call, so equal negative seeds must give
        // different values. The last call below uses -7 to show that this is not special to -1.
        ASSERT_EQ(g.valid(random1.data(), count, -1), 1);
        ASSERT_EQ(g.valid(random2.data(), count, -1), 1);
        EXPECT_NE(random1, random2);
        ASSERT_EQ(g.valid(random2.data(), count, -7), 1);
        EXPECT_NE(random1, random2);
    }
}

TEST(RandomDistributions, BoundaryParameters)
{
    const int count = 200;
    std::vector<double> v(count);
    // Holds the vector by reference, so each use looks at the most recent draw and needs no
    // argument for it.
    const auto all = [&](double expected) {
        return std::all_of(v.begin(), v.end(), [&](double x) { return x == expected; });
    };
    // Bernoulli and binomial accept the probabilities 0 and 1 and then give a constant result: 0
    // for every draw, or 1 and the full number of trials, 12. Geometric and negative binomial
    // refuse both ends, as the table above shows.
    ASSERT_EQ(RDI::generateBernoulli(v.data(), count, 0.0, 3), 1);
    EXPECT_TRUE(all(0.0));
    ASSERT_EQ(RDI::generateBernoulli(v.data(), count, 1.0, 3), 1);
    EXPECT_TRUE(all(1.0));
    ASSERT_EQ(RDI::generateBinomial(v.data(), count, 12, 0.0, 3), 1);
    EXPECT_TRUE(all(0.0));
    ASSERT_EQ(RDI::generateBinomial(v.data(), count, 12, 1.0, 3), 1);
    EXPECT_TRUE(all(12.0));

    std::vector<int> integers(count);
    // Both bounds can be drawn, so a range from 3 to 4 must produce exactly these two values over
    // 200 draws.
    ASSERT_EQ(RDI::generateUniform(integers.data(), count, 3, 4, 3), 1);
    EXPECT_EQ(std::set<int>(integers.begin(), integers.end()), (std::set<int>{3, 4}));
    // The distance between these bounds is 4294967295, which does not fit an int, so the width may
    // not be computed in that type.
    ASSERT_EQ(RDI::generateUniform(integers.data(), count, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max(), 3), 1);
    // Among about 4.3 billion possible values 200 draws hardly ever repeat. The limit of 190
    // leaves room for a few repeats but catches a range that has collapsed.
    EXPECT_GT(std::set<int>(integers.begin(), integers.end()).size(), 190u);
}

// Parameters the checks accept but for which a plain rejection loop would never end.
TEST(RandomDistributions, ExtremeParametersStillReturn)
{
    const int count = 1000;
    std::vector<double> v(count);
    // Takes the mean of whatever was drawn last. It is divided by the expected value below, so the
    // tolerances are relative.
    const auto mean = [&] { return std::accumulate(v.begin(), v.end(), 0.0) / count; };

    // At a mean of 1e20 the standard deviation is 1e10, so one draw strays by about 1e-10 of the
    // mean and the average of 1000 by far less. The tolerance of 1e-9 is therefore wide.
    ASSERT_EQ(RDI::generatePoisson(v.data(), count, 1e20, 5), 1);
    EXPECT_NEAR(mean() / 1e20, 1.0, 1e-9);
    // The expected number of failures is 5 * (1 - p) / p, or about 5e15, which is far outside an
    // int but still exact in a double. One draw has a relative spread of about 0.45, and the
    // average of 1000 about 0.014, well within the 0.2 allowed.
    ASSERT_EQ(RDI::generateNegBinomial(v.data(), count, 5, 1e-15, 5), 1);
    EXPECT_NEAR(mean() / 5e15, 1.0, 0.2);
    // Results are limited to values below 2 to the power 31. With p = 1e-12 a plain draw falls
    // below that about once in 466 tries, which is slow but ends; with 1e-300 it practically never
    // would. Within the limit all values are then almost equally likely, which puts the mean near
    // 2 to the power 30, or 1073741824.
    for (double p : {1e-12, 1e-300}) {
        SCOPED_TRACE(p);
        ASSERT_EQ(RDI::generateGeometric(v.data(), count, p, 5), 1);
        for (double x : v) {
            ASSERT_GE(x, 0.0);
            ASSERT_LT(x, 2147483648.0);
            // The results are counts stored as doubles, so they must be whole numbers however they
            // were drawn.
            ASSERT_EQ(x, std::floor(x));
        }
        // Failures before a success this unlikely are spread over the whole int range.
        EXPECT_NEAR(mean() / 1073741824.0, 1.0, 0.1);
    }
}
