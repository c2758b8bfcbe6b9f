#pragma once
// Descriptive statistics of a sample of reals, shared by the array statistics of the function
// library and the random sample vector. Moments are of the population (divisor n); skewness and
// kurtosis divide by n * sd^3 and n * sd^4 (kurtosis not reduced by 3), so a sample whose values
// are all equal gives NaN for both. Callers pass at least one value.
#include <cstddef>
#include <vector>

struct t_sampleMoments {
    double mean = 0.0;
    double variance = 0.0;
    double standardDeviation = 0.0;
    double skewness = 0.0;
    double kurtosis = 0.0;
};

t_sampleMoments sampleMoments(const double* values, std::size_t n);

// Ascending, with NaN values after every number (the order stays a strict weak one).
void sortSample(std::vector<double>& values);
// On an ascending sample: the middle value, or the mean of the two middle values.
double sortedMedian(const std::vector<double>& sorted);
// On an ascending sample: the value of the longest run of equal values, 0 when two or more runs
// share the highest count (a single value is its own mode), truncated toward zero.
double sortedMode(const std::vector<double>& sorted);
