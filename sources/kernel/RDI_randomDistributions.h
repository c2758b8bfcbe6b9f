#pragma once
// Arrays of random variates, one function per distribution. Each call checks the array, the count
// and the distribution's parameters, throws std::logic_error with the distribution's fixed text
// when they are not acceptable (before anything is drawn), and otherwise fills the array and
// returns 1.
//
// The rules a caller must know:
// - Every call seeds a fresh MT19937 of its own and drops it at return: the same seed of 0 or
//   more always gives the same array and no call influences another. A negative seed asks for
//   the system's nondeterministic source.
// - A checked parameter must be a finite number inside its range (NaN and infinities are
//   refused). A null array or a count of exactly 0 is refused with the same text; a negative
//   count draws nothing and returns 1.
// - Closed forms, with u in [0, 1) made of two successive engine outputs x1, x2 as
//   (x1 + x2 * 2^32) / 2^64: uniform a + (b - a) u; Bernoulli 1 when u < p; exponential
//   -ln(1 - u) / lambda; Cauchy a + b tan(pi (u - 0.5)); Weibull b (-ln(1 - u))^(1/a); geometric
//   the integer part of ln u / ln(1 - p), drawn again while it is 2^31 or more. The other
//   distributions are drawn by the standard library's methods from the same engine.
// - Integer-valued distributions store their integers as reals (except the int overload of
//   generateUniform).
// - The pointer forms (names ending in T) take every argument by address; the value forms
//   forward to them.
#include <random>

// Distribution codes; the enumerator names are also their texts.
enum t_distribution : int {
    DISTR_NONE = 1,
    DISTR_UNIFORM = 2,
    DISTR_BERNOULLI = 3,
    DISTR_BINOMIAL = 4,
    DISTR_NORMAL = 5,
    DISTR_POISSON = 6,
    DISTR_EXPONENTIAL = 7,
    DISTR_GAMMA = 8,
    DISTR_LOG_NORMAL = 9,
    DISTR_CHI_SQUARED = 10,
    DISTR_CAUCHY = 11,
    DISTR_FISHER_F = 12,
    DISTR_STUDENT_T = 13,
    DISTR_WEIBULL = 14,
    DISTR_NEG_BINOMIAL = 15,
    DISTR_UNIFORM_INT = 16,
    DISTR_GEOMETRIC = 17,
    DISTR_TRIANGULAR = 18  // drawn from uniform reals by the sample vector; no generator here
};

namespace RDI {

// The engine of one call: 624 seed words (each equal to the seed, or each drawn from the
// system's random source for a negative seed) through std::seed_seq into the MT19937 state.
// Throws std::runtime_error when the system source fails.
std::mt19937 createEngine(int seed);

// Reals in [a, b), a < b.
int generateUniform(double* values, int count, double a, double b, int seed);
// Integers in [a, b], both ends included, a < b.
int generateUniform(int* values, int count, int a, int b, int seed);

// 0 <= p <= 1.
int generateBernoulliT(double* values, int* count, double* p, int* seed);
int generateBernoulli(double* values, int count, double p, int seed);
// Successes in t trials; 0 <= p <= 1 and t > 0.
int generateBinomialT(double* values, int* count, int* t, double* p, int* seed);
int generateBinomial(double* values, int count, int t, double p, int seed);
// standardDeviation > 0; the mean is not checked.
int generateNormalT(double* values, int* count, double* mean, double* standardDeviation, int* seed);
int generateNormal(double* values, int count, double mean, double standardDeviation, int seed);
// mean > 0.
int generatePoissonT(double* values, int* count, double* mean, int* seed);
int generatePoisson(double* values, int count, double mean, int seed);
// lambda > 0.
int generateExponentialT(double* values, int* count, double* lambda, int* seed);
int generateExponential(double* values, int count, double lambda, int seed);
// Shape alpha > 0, scale beta > 0.
int generateGammaT(double* values, int* count, double* alpha, double* beta, int* seed);
int generateGamma(double* values, int count, double alpha, double beta, int seed);
// m and s, the mean and standard deviation of the logarithm, both > 0.
int generateLogNormalT(double* values, int* count, double* m, double* s, int* seed);
int generateLogNormal(double* values, int count, double m, double s, int seed);
// n degrees of freedom > 0.
int generateChiSquaredT(double* values, int* count, double* n, int* seed);
int generateChiSquared(double* values, int count, double n, int seed);
// Location a (not checked), scale b > 0.
int generateCauchyT(double* values, int* count, double* a, double* b, int* seed);
int generateCauchy(double* values, int count, double a, double b, int seed);
// m and n degrees of freedom > 0.
int generateFisherFT(double* values, int* count, double* m, double* n, int* seed);
int generateFisherF(double* values, int count, double m, double n, int seed);
// n degrees of freedom > 0.
int generateStudentTT(double* values, int* count, double* n, int* seed);
int generateStudentT(double* values, int count, double n, int seed);
// Shape a > 0, scale b > 0.
int generateWeibullT(double* values, int* count, double* a, double* b, int* seed);
int generateWeibull(double* values, int count, double a, double b, int seed);
// Failures before the k-th success; 0 < p < 1 and k > 0.
int generateNegBinomialT(double* values, int* count, int* k, double* p, int* seed);
int generateNegBinomial(double* values, int count, int k, double p, int seed);
// Failures before the first success; 0 < p < 1.
int generateGeometricT(double* values, int* count, double* p, int* seed);
int generateGeometric(double* values, int count, double p, int seed);

}  // namespace RDI
