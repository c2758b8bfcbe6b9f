#pragma once
// The random sample vector of model code: a sample drawn from one of the distributions of
// RDI_randomDistributions.h (or appended value by value), its descriptive statistics, class
// counts, histogram and texts.
//
// Rules a caller must know:
// - "Not set" is 2.2250738585072014e-308: the parameters and the seed start so, and most queries
//   on an empty sample answer it (range answers 0).
// - Every populate seeds a new engine: the seed member (truncated toward zero), or a
//   nondeterministic one while it is not set, so two populates with the same seed draw the same
//   sample. clear leaves the seed.
// - A refused populate (unknown code, triangular limits out of order, parameters a generator
//   refuses) is the fatal catalogue message 244 through the owner model, which ends the
//   calculation; without an owner nothing is reported and populate answers false, the sample
//   then holding count zeros.
// - Copies copy the sample; the owner model is not owned.
#include <string>
#include <vector>

#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

class ZELINT_API ERandomVector : public INTEG_functions {
public:
    static constexpr double notSet = 2.2250738585072014e-308;

    // The owner is the model (an INTEG_topClass) or null.
    explicit ERandomVector(void* owner);
    ERandomVector(const ERandomVector&) = default;
    ERandomVector& operator=(const ERandomVector&) = default;
    ~ERandomVector() = default;

    // A new sample of count values of the distribution code (t_distribution) with up to three
    // parameters: uniform (p1, p2), Bernoulli (p1), binomial (trunc p1 trials, p2), normal
    // (mean, sd), Poisson (mean), exponential (lambda), gamma (alpha, beta), log-normal (m, s),
    // chi-squared (n), Cauchy (a, b), Fisher F (m, n), Student t (n), Weibull (a, b), negative
    // binomial (trunc p1, p2), uniform integer (trunc p1 to trunc p2), geometric (p1),
    // triangular (lower p1, upper p2, mode p3). False for count < 1 (nothing changed) and for a
    // refused call; the code and parameters are stored whatever follows.
    bool populate(int count, int distribution, double p1, double p2, double p3);
    // populate, then sort when it succeeded.
    bool populateSorted(int count, int distribution, double p1, double p2, double p3);
    // Always true; the distribution, parameters and seed stay.
    bool append(double x);
    // Empties the sample; the distribution becomes DISTR_NONE and the parameters not set.
    void clear();
    // Ascending (NaN values last).
    void sort();
    // Value i from 1; not set outside 1..size().
    double at(int i) const;
    int size() const;
    void setSeed(double seed) { m_seed = seed; }
    double seed() const { return m_seed; }
    int getDistr() const { return m_distribution; }
    double getParam1() const { return m_param1; }
    double getParam2() const { return m_param2; }
    double getParam3() const { return m_param3; }

    // Population statistics (kurtosis not reduced by 3); median and mode of a sorted copy, the
    // mode 0 when several values share the highest count, truncated toward zero.
    double mean() const;
    double variance() const;
    double stdDev() const;
    double skewness() const;
    double kurtosis() const;
    double median() const;
    double mode() const;
    double minv() const;
    double maxv() const;
    double range() const;

    // n classes of equal width from minv: limits (n + 1 entries, accumulated) and counts (n). A
    // value on an inner limit belongs to the lower class; a value above the accumulated last
    // limit goes to the last class, whose limit becomes that value. False for an empty sample or
    // n < 1, nothing written.
    bool segments(int n, double* limits, int* counts) const;
    // One line per class: trunc(width * count / largest count) '*', then
    // " (low/high Probab: percent%)"; reals with `precision` significant digits. "" when
    // segments refuses.
    std::string histogram(int n, int width, int precision) const;
    // The distribution's name (for codes 2 to 18) and the statistics, one group per line.
    std::string statAsString(int precision) const;
    // Every value in order, each followed by a blank, with `digits` significant digits.
    std::string asString(int digits) const;

    // The triangular variate of a uniform u in [0, 1) for lower a, upper b and mode m (a < b,
    // a <= m <= b): the inverse of the distribution function (u = 0 gives a).
    static double triangularVariate(double u, double a, double b, double m);

private:
    std::vector<double> sortedCopy() const;
    bool refuse(const std::string& text);
    bool drawTriangular(int count, double a, double b, double m, int seed);

    std::vector<double> m_values;
    int m_distribution;
    double m_param1 = notSet;
    double m_param2 = notSet;
    double m_param3 = notSet;
    double m_seed = notSet;
};
