#pragma once
// One evaluation of the surrogate model, shared by the single-point and the batch form. The
// additions run in one fixed order, so that a result is the same bit for bit wherever it is
// computed; the libraries are built without contraction into fused multiply-adds and without
// fast-math for the same reason. Nothing is allocated and nothing is called: the steps are
// inlined into the entry point.
#include "surrogate/MORVEL_tables.h"

namespace surrogate {

// Stored points in blocks: each point's sum still runs over k in order and the total over the
// points in order, while the points of a block are summed side by side.
constexpr int pointBlock = 16;

// Adds the weighted sums of the `count` stored points from `start` on to total.
template <int count>
__attribute__((always_inline)) inline void addPoints(const double* hidden, int start, double& total)
{
    double sums[count];
    for (int b = 0; b < count; ++b) sums[b] = 0.0;
    for (int k = 0; k < inputCount; ++k) {
        const double* coordinates = storedPoints + storedPointCount * k + start;
        for (int b = 0; b < count; ++b) sums[b] += hidden[k] * coordinates[b];
    }
    for (int b = 0; b < count; ++b) total += sums[b] * pointWeights[start + b];
}

// weights: the 144 first-layer weights; scaledAmounts: factor * amount, per hidden value. work
// receives the 12 hidden values.
__attribute__((always_inline)) inline void evaluatePoint(const double* weights, const double* scaledAmounts,
                                                        const double* inputs, double& first, double& second,
                                                        double& output, double* work)
{
    double hidden[inputCount];
    for (int j = 0; j < inputCount; ++j) {
        double sum = 0.0;
        for (int k = 0; k < inputCount; ++k) sum += weights[inputCount * k + j] * inputs[k];
        hidden[j] = sum + scaledAmounts[j];
    }
    for (int j = 0; j < inputCount; ++j) work[j] = hidden[j];

    double total = 0.0;
    int start = 0;
    for (; start + pointBlock <= storedPointCount; start += pointBlock) addPoints<pointBlock>(hidden, start, total);
    for (; start < storedPointCount; ++start) addPoints<1>(hidden, start, total);
    output = total * outputScale;

    double firstSum = 0.0, secondSum = 0.0;
    for (int k = 0; k < inputCount; ++k) {
        firstSum += inputs[k] * storedPoints[storedPointCount * k + firstOutputPoint];
        secondSum += inputs[k] * storedPoints[storedPointCount * k + secondOutputPoint];
    }
    first = firstSum;
    second = secondSum;
}

}  // namespace surrogate
