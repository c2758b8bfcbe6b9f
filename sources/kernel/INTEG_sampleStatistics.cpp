/*
 * Computes the moments, median and mode of a sample, keeping nothing between calls. sampleMoments
 * accepts values in any order, while sortedMedian and sortedMode rely on the order that sortSample
 * sets up.
 */
#include "kernel/INTEG_sampleStatistics.h"

#include <algorithm>
#include <cmath>

t_sampleMoments sampleMoments(const double* values, std::size_t n)
{
    // The mean needs a pass of its own, since the second pass sums powers of the distances from
    // it.
    t_sampleMoments m;
    const double count = static_cast<double>(n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += values[i];
    m.mean = sum / count;
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = values[i] - m.mean;
        const double d2 = d * d;
        s2 += d2;
        s3 += d2 * d;
        s4 += d2 * d2;
    }
    m.variance = s2 / count;
    m.standardDeviation = std::sqrt(m.variance);
    const double sd = m.standardDeviation;
    m.skewness = s3 / (count * sd * sd * sd);
    m.kurtosis = s4 / (count * sd * sd * sd * sd);
    return m;
}

void sortSample(std::vector<double>& values)
{
    // NaN values are moved behind the numbers first, because std::sort needs a consistent order
    // and NaN compares false with everything.
    const auto numbers = std::partition(values.begin(), values.end(),
                                        [](double v) { return !std::isnan(v); });
    std::sort(values.begin(), numbers);
}

double sortedMedian(const std::vector<double>& sorted)
{
    const std::size_t n = sorted.size();
    if (n % 2 == 1) return sorted[n / 2];
    return (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

double sortedMode(const std::vector<double>& sorted)
{
    double mode = 0.0;
    std::size_t best = 0;
    bool tie = false;
    // Each turn handles one run of equal values: 1, 2, 2, 3, 3 has two runs of length 2, so the
    // result is 0.
    for (std::size_t start = 0; start < sorted.size();) {
        std::size_t end = start + 1;
        while (end < sorted.size() && sorted[end] == sorted[start]) ++end;
        const std::size_t run = end - start;
        if (run > best) {
            best = run;
            mode = sorted[start];
            tie = false;
        } else if (run == best) {
            tie = true;
        }
        start = end;
    }
    return tie ? 0.0 : std::trunc(mode);
}
