/*
 * Fills caller-owned arrays with random variates. A generator checks its arguments with require,
 * prepares a library distribution or a closed formula, and gives fill a function that draws one
 * value; fill makes the engine from the seed and calls that function once per element, in array
 * order. guarded surrounds the whole and lets exceptions through to the caller. The value forms
 * pass the addresses of their own parameters to the pointer forms, where the checks are. No engine
 * or distribution outlives its call, so what a seed yields depends on the number and order of
 * engine outputs each draw takes.
 */
#include "kernel/RDI_randomDistributions.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "platform/random.h"

namespace RDI {

namespace {

const char* const kUniformRefused =
    "Invalid arguments in Uniform distribution!, Right bound must be greater than left bound";
const char* const kBernoulliRefused =
    "Invalid arguments in Bernouilli distribution!. The probability must be in range (0,1)";
const char* const kBinomialRefused =
    "Invalid arguments in Binomial distribution!. The probability must be in range [0,1] and the "
    "bound > 0";
const char* const kNegBinomialRefused =
    "Invalid arguments in Binomial distribution!. The probability must be in range (0,1) and the "
    "bound > 0";
const char* const kGeometricRefused =
    "Invalid arguments in Geometric distribution!. The probability must be in range (0,1)";
const char* const kPoissonRefused =
    "Invalid arguments in Poisson distribution!. The mean must be > 0";
const char* const kExponentialRefused =
    "Invalid arguments in Exponential distribution!. The lambda must be > 0";
const char* const kGammaRefused =
    "Invalid arguments in Gamma distribution!. Alpha and Beta parameter must be > 0";
const char* const kWeibullRefused =
    "Invalid arguments in Welbull distribution!. Parameters a and b must be > 0";
const char* const kNormalRefused =
    "Invalid arguments in Normal distribution!. The standard deviation must be > 0";
const char* const kLogNormalRefused =
    "Invalid arguments in Log Normal distributionn!. m & s must be greater than 0";
const char* const kChiSquaredRefused =
    "Invalid arguments in Chi Squared distribution!. Parameter n must be > 0";
const char* const kCauchyRefused =
    "Invalid arguments in Cauchy distribution!. Parameter b must be > 0";
const char* const kFisherRefused =
    "Invalid arguments in Fisher distribution!. Parameters m and n must be > 0";
const char* const kStudentRefused =
    "Invalid arguments in Student Distribution!. Parameter n must be > 0";

constexpr double kPi = 3.14159265358979323846;
// One more than the largest 32-bit int, and exact as a double; geometric variates stay below it.
constexpr double kTwoTo31 = 2147483648.0;
// The number of 32-bit words in an MT19937 state.
constexpr int kSeedWords = 624;

// Called inside the guarded bodies before fill, so a refused call leaves the array untouched and
// uses no seed.
void require(bool accepted, const char* refusal)
{
    if (!accepted) throw std::logic_error(refusal);
}

// The finiteness test is what refuses infinity; NaN would fail the comparison as well.
bool positive(double x) { return std::isfinite(x) && x > 0.0; }
bool closedProbability(double p) { return std::isfinite(p) && p >= 0.0 && p <= 1.0; }
// Both ends are left out because the callers divide by p or by ln(1 - p): p = 0 would make either
// divisor 0, and p = 1 would need ln 0.
bool openProbability(double p) { return std::isfinite(p) && p > 0.0 && p < 1.0; }

// Only exceptions from outside the standard family are announced; all pass on.
template <class Body>
int guarded(const char* name, Body&& body)
{
    try {
        return body();
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        // The name tells which generator was running; the bare throw then passes on the original
        // exception object unchanged.
        std::cerr << '\n' << name << " unexpected error!\n";
        throw;
    }
}

// (x1 + x2 * 2^32) / 2^64 of two successive outputs. The sum can round up to 2^64, which would
// give 1: that case takes the largest double below 1.
double canonicalReal(std::mt19937& engine)
{
    // The two outputs are taken in separate statements to fix their order: the first is the low
    // half, the second the high half. Inside one expression the compiler could call the engine in
    // either order and the same seed could give other values.
    const double x1 = static_cast<double>(engine());
    const double x2 = static_cast<double>(engine());
    const double u = (x1 + x2 * 4294967296.0) / 18446744073709551616.0;
    // Callers rely on u staying below 1: ln(1 - u) is then finite, and a Bernoulli draw with p = 1
    // always succeeds.
    return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

// Count variates in array order; a negative count draws nothing.
template <class Value, class Draw>
int fill(Value* values, int count, int seed, Draw&& draw)
{
    // Leaves before the engine is made, so a negative count does not ask the system for random
    // bytes even with a negative seed.
    if (count <= 0) return 1;
    std::mt19937 engine = createEngine(seed);
    // One engine runs through the whole array, so each element depends on how many outputs the
    // earlier draws used up.
    for (int i = 0; i < count; ++i) values[i] = static_cast<Value>(draw(engine));
    return 1;
}

// Above 2^53 every double is an integer and the Poisson law is a normal one to far below the
// resolution of a double; the standard method would reject every draw near the top of its
// integer range and never return.
double poissonVariate(std::mt19937& engine, double mean)
{
    // The library's Poisson distribution needs a mean above 0. The negative binomial generator
    // passes gamma draws, which can underflow to 0 for a tiny scale; such a mean gives no events.
    if (!(mean > 0.0)) return 0.0;
    if (mean < 9007199254740992.0) {
        // Made anew for each draw because the mean may differ from one call to the next, as it
        // does for the negative binomial law.
        std::poisson_distribution<long long> poisson(mean);
        return static_cast<double>(poisson(engine));
    }
    // A Poisson law has variance equal to its mean. At 2^53 the deviation is about 9.5e7, so zero
    // lies some 9.5e7 deviations below the mean and a negative count is out of reach in practice.
    std::normal_distribution<double> normal(mean, std::sqrt(mean));
    return std::floor(normal(engine));
}

// Failures before the first success: floor(ln u / ln(1 - p)), drawn again while it reaches 2^31.
// For a tiny p almost every draw reaches it; after a few tries the rest comes from the same
// truncated law directly: P(X < k | X < 2^31) = (1 - q^k) / (1 - q^(2^31)), q = 1 - p.
double geometricVariate(std::mt19937& engine, double p)
{
    // log1p keeps a tiny p: for p = 1e-20 the difference 1 - p rounds to 1 and its logarithm to 0,
    // while log1p gives -1e-20.
    const double lnQ = std::log1p(-p);
    // The limit matters for small p: with p = 1e-12 only about 0.2 % of the draws fall below 2^31,
    // and smaller values could keep the loop busy almost without end.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Both logarithms are negative or zero, so r is not negative. With p = 0.5 and u = 0.3 it
        // is 1.204 / 0.693 = 1.74, which gives 1 failure. u = 0 gives infinity, which fails the
        // test below and is drawn again.
        const double r = std::log(canonicalReal(engine)) / lnQ;
        if (r < kTwoTo31) return std::floor(r);
    }
    // expm1 keeps the digits that 1 - exp(x) would lose for x near 0, which is the usual case once
    // the loop above has run out.
    const double accepted = -std::expm1(kTwoTo31 * lnQ);  // 1 - q^(2^31)
    for (;;) {
        // Solves 1 - q^r = u * accepted for r, so u from 0 up to 1 covers 0 up to 2^31. With p =
        // 1e-12, accepted is about 0.002145 and u = 0.5 gives r near 1.07e9. Rounding may still
        // lift r to the bound, hence the test and the loop.
        const double r = std::log1p(-canonicalReal(engine) * accepted) / lnQ;
        if (r < kTwoTo31) return std::floor(r);
    }
}

}  // namespace

std::mt19937 createEngine(int seed)
{
    // For a seed of 0 or more these equal words are the final seed material; for a negative seed
    // they are overwritten by the random bytes below.
    std::vector<std::uint32_t> words(kSeedWords, static_cast<std::uint32_t>(seed));
    // The system source is asked only for a negative seed, since && stops at the first false
    // operand. A failure throws rather than going on with the equal words, which would make the
    // array repeatable.
    if (seed < 0 && !platform::fillRandomBytes(words.data(), words.size() * sizeof(words[0]))) {
        throw std::runtime_error("The system's random source gave no seed words");
    }
    // A named object is needed, as the engine's constructor takes the sequence by non-const
    // reference.
    std::seed_seq sequence(words.begin(), words.end());
    return std::mt19937(sequence);
}

int generateUniform(double* values, int count, double a, double b, int seed)
{
    return guarded("RDI::generateUniform", [&] {
        require(values != nullptr && count != 0 && std::isfinite(a) && std::isfinite(b) && a < b,
                kUniformRefused);
        // Scales u to the interval: a = 2, b = 5 and u = 0.5 give 3.5.
        return fill(values, count, seed,
                    [&](std::mt19937& e) { return a + (b - a) * canonicalReal(e); });
    });
}

int generateUniform(int* values, int count, int a, int b, int seed)
{
    return guarded("RDI::generateUniform", [&] {
        require(values != nullptr && count != 0 && a < b, kUniformRefused);
        // Unlike the real overload this one can return b itself: a = 1 and b = 6 give the six
        // faces of a die. How many engine outputs a value takes is up to the library.
        std::uniform_int_distribution<int> uniform(a, b);
        return fill(values, count, seed, [&](std::mt19937& e) { return uniform(e); });
    });
}

int generateBernoulliT(double* values, int* count, double* p, int* seed)
{
    return guarded("RDI::generateBernoulliT", [&] {
        // The pointers come first and && stops at the first null one, so the values behind them
        // are read only when all are present. The other pointer forms use the same order.
        require(values && count && p && seed && *count != 0 && closedProbability(*p),
                kBernoulliRefused);
        // The strict comparison makes both ends exact: p = 0 gives only 0, as u is never negative,
        // and p = 1 gives only 1, as u stays below 1.
        return fill(values, *count, *seed,
                    [&](std::mt19937& e) { return canonicalReal(e) < *p ? 1.0 : 0.0; });
    });
}

int generateBinomialT(double* values, int* count, int* t, double* p, int* seed)
{
    return guarded("RDI::generateBinomialT", [&] {
        require(values && count && t && p && seed && *count != 0 && closedProbability(*p) && *t > 0,
                kBinomialRefused);
        // One object serves the whole array, so its set-up for t and p is done once. Its int
        // results become doubles in fill.
        std::binomial_distribution<int> binomial(*t, *p);
        return fill(values, *count, *seed, [&](std::mt19937& e) { return binomial(e); });
    });
}

int generateNormalT(double* values, int* count, double* mean, double* standardDeviation, int* seed)
{
    return guarded("RDI::generateNormalT", [&] {
        require(values && count && mean && standardDeviation && seed && *count != 0 &&
                    positive(*standardDeviation),
                kNormalRefused);
        // The object must live for the whole array: a normal distribution may make its values in
        // pairs and keep the second for the next draw, so a new object per element could change
        // the sequence.
        std::normal_distribution<double> normal(*mean, *standardDeviation);
        return fill(values, *count, *seed, [&](std::mt19937& e) { return normal(e); });
    });
}

int generatePoissonT(double* values, int* count, double* mean, int* seed)
{
    return guarded("RDI::generatePoissonT", [&] {
        require(values && count && mean && seed && *count != 0 && positive(*mean), kPoissonRefused);
        // Goes through poissonVariate rather than the library directly, so that means of 2^53 and
        // more return too.
        return fill(values, *count, *seed,
                    [&](std::mt19937& e) { return poissonVariate(e, *mean); });
    });
}

int generateExponentialT(double* values, int* count, double* lambda, int* seed)
{
    return guarded("RDI::generateExponentialT", [&] {
        require(values && count && lambda && seed && *count != 0 && positive(*lambda),
                kExponentialRefused);
        // 1 - u lies above 0 and at most at 1, so the logarithm is finite and the result not
        // negative. With lambda = 2 and u = 0.5 the value is 0.693 / 2 = 0.347.
        return fill(values, *count, *seed,
                    [&](std::mt19937& e) { return -std::log(1.0 - canonicalReal(e)) / *lambda; });
    });
}

int generateGammaT(double* values, int* count, double* alpha, double* beta, int* seed)
{
    return guarded("RDI::generateGammaT", [&] {
        require(values && count && alpha && beta && seed && *count != 0 && positive(*alpha) &&
                    positive(*beta),
                kGammaRefused);
        // The library takes the shape first and the scale second, not a rate: alpha = 2 and beta =
        // 3 have the mean 6.
        std::gamma_distribution<double> gamma(*alpha, *beta);
        return fill(values, *count, *seed, [&](std::mt19937& e) { return gamma(e); });
    });
}

int generateLogNormalT(double* values, int* count, double* m, double* s, int* seed)
{
    return guarded("RDI::generateLogNormalT", [&] {
        require(values && count && m && s && seed && *count != 0 && positive(*m) && positive(*s),
                kLogNormalRefused);
        // Each value is the exponential of a normal draw with mean m and deviation s, so the
        // median of the array tends to exp(m), not to m.
        std::lognormal_distribution<double> logNormal(*m, *s);
        return fill(values, *count, *seed, [&](std::mt19937& e) { return logNormal(e); });
    });
}

int generateChiSquaredT(double* values, int* count, double* n, int* seed)
{
    return guarded("RDI::generateChiSquaredT", [&] {
        require(values && count && n && seed && *count != 0 && positive(*n), kChiSquaredRefused);
        // n is a real number and need not be whole; the mean of the law is n.
        std::chi_squared_distribution<double> chiSquared(*n);
        return fill(values, *count, *seed, [&](std::mt19937& e) { return chiSquared(e); });
    });
}

int generateCauchyT(double* values, int* count, double* a, double* b, int* seed)
{
    return guarded("RDI::generateCauchyT", [&] {
        require(values && count && a && b && seed && *count != 0 && positive(*b), kCauchyRefused);
        return fill(values, *count, *seed, [&](std::mt19937& e) {
            // u = 0.5 gives the centre a, and u = 0.75 gives a + b, as tan(pi / 4) is 1. At u = 0
            // the rounded kPi keeps the tangent huge but finite.
            return *a + *b * std::tan(kPi * (canonicalReal(e) - 0.5));
        });
    });
}

int generateFisherFT(double* values, int* count, double* m, double* n, int* seed)
{
    return guarded("RDI::generateFisherFT", [&] {
        require(values && count && m && n && seed && *count != 0 && positive(*m) && positive(*n),
                kFisherRefused);
        // The order matters: m belongs to the numerator of the ratio, n to the denominator.
        std::fisher_f_distribution<double> fisher(*m, *n);
        return fill(values, *count, *seed, [&](std::mt19937& e) { return fisher(e); });
    });
}

int generateStudentTT(double* values, int* count, double* n, int* seed)
{
    return guarded("RDI::generateStudentTT", [&] {
        require(values && count && n && seed && *count != 0 && positive(*n), kStudentRefused);
        // Kept for the whole array, like the normal distribution, since it may hold state between
        // draws.
        std::student_t_distribution<double> student(*n);
        return fill(values, *count, *seed, [&](std::mt19937& e) { return student(e); });
    });
}

int generateWeibullT(double* values, int* count, double* a, double* b, int* seed)
{
    return guarded("RDI::generateWeibullT", [&] {
        require(values && count && a && b && seed && *count != 0 && positive(*a) && positive(*b),
                kWeibullRefused);
        return fill(values, *count, *seed, [&](std::mt19937& e) {
            // The inverse of the distribution function, with 1 - u for the same reason as in the
            // exponential case. a = 2, b = 3 and u = 0.5 give 3 * sqrt(0.693) = 2.50.
            return *b * std::pow(-std::log(1.0 - canonicalReal(e)), 1.0 / *a);
        });
    });
}

// A gamma-distributed Poisson mean, as the standard library does it, but through the Poisson
// draw above, which also returns for means beyond the integer range.
int generateNegBinomialT(double* values, int* count, int* k, double* p, int* seed)
{
    return guarded("RDI::generateBinomialT", [&] {
        require(values && count && k && p && seed && *count != 0 && openProbability(*p) && *k > 0,
                kNegBinomialRefused);
        // Shape k and scale (1 - p) / p make the average Poisson mean k(1 - p) / p: k = 3 and p =
        // 0.25 give scale 3 and 9 failures on average. The open range of p keeps the division and
        // the scale valid.
        std::gamma_distribution<double> gamma(static_cast<double>(*k), (1.0 - *p) / *p);
        // Each element takes a fresh gamma value as its mean and then a Poisson draw, both from
        // the same engine. The gamma draw is an argument, so it is complete before poissonVariate
        // touches the engine.
        return fill(values, *count, *seed,
                    [&](std::mt19937& e) { return poissonVariate(e, gamma(e)); });
    });
}

int generateGeometricT(double* values, int* count, double* p, int* seed)
{
    return guarded("RDI::generateGeometricT", [&] {
        require(values && count && p && seed && *count != 0 && openProbability(*p),
                kGeometricRefused);
        // The number of engine outputs per element varies, two for each attempt, so a redrawn
        // value shifts all later ones.
        return fill(values, *count, *seed,
                    [&](std::mt19937& e) { return geometricVariate(e, *p); });
    });
}

// The addresses are those of this call's own parameters, valid until the pointer form returns and
// never null. The array pointer is passed on as given, so a null array is refused there. The value
// forms below work alike.
int generateBernoulli(double* values, int count, double p, int seed)
{
    return generateBernoulliT(values, &count, &p, &seed);
}
int generateBinomial(double* values, int count, int t, double p, int seed)
{
    return generateBinomialT(values, &count, &t, &p, &seed);
}
int generateNormal(double* values, int count, double mean, double standardDeviation, int seed)
{
    return generateNormalT(values, &count, &mean, &standardDeviation, &seed);
}
int generatePoisson(double* values, int count, double mean, int seed)
{
    return generatePoissonT(values, &count, &mean, &seed);
}
int generateExponential(double* values, int count, double lambda, int seed)
{
    return generateExponentialT(values, &count, &lambda, &seed);
}
int generateGamma(double* values, int count, double alpha, double beta, int seed)
{
    return generateGammaT(values, &count, &alpha, &beta, &seed);
}
int generateLogNormal(double* values, int count, double m, double s, int seed)
{
    return generateLogNormalT(values, &count, &m, &s, &seed);
}
int generateChiSquared(double* values, int count, double n, int seed)
{
    return generateChiSquaredT(values, &count, &n, &seed);
}
int generateCauchy(double* values, int count, double a, double b, int seed)
{
    return generateCauchyT(values, &count, &a, &b, &seed);
}
int generateFisherF(double* values, int count, double m, double n, int seed)
{
    return generateFisherFT(values, &count, &m, &n, &seed);
}
int generateStudentT(double* values, int count, double n, int seed)
{
    return generateStudentTT(values, &count, &n, &seed);
}
int generateWeibull(double* values, int count, double a, double b, int seed)
{
    return generateWeibullT(values, &count, &a, &b, &seed);
}
int generateNegBinomial(double* values, int count, int k, double p, int seed)
{
    return generateNegBinomialT(values, &count, &k, &p, &seed);
}
int generateGeometric(double* values, int count, double p, int seed)
{
    return generateGeometricT(values, &count, &p, &seed);
}

}  // namespace RDI
