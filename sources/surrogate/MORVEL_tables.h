#pragma once
// The constant tables of the surrogate model, built into each library (hidden, never exported).
// Every table is laid out as the evaluation reads it: first-layer weights of input k in hidden
// value j at 12 * k + j (the batch form's slot p from 144 * p on), coordinate k of stored point i
// at 1097 * k + i. The two linear outputs' coefficients are the coordinates of stored points 293
// and 1.
namespace surrogate {

constexpr int inputCount = 12;
constexpr int storedPointCount = 1097;
constexpr int batchSlotCount = 100;

// The stored points whose coordinates are the coefficients of the first and second output.
constexpr int firstOutputPoint = 293;
constexpr int secondOutputPoint = 1;

// The model output's scale.
constexpr double outputScale = 1694592.0;

extern const double storedPoints[inputCount * storedPointCount];
extern const double pointWeights[storedPointCount];

extern const double singleWeights[inputCount * inputCount];
extern const double singleFactorAmounts[inputCount];

extern const double batchWeights[batchSlotCount * inputCount * inputCount];
extern const double batchFactorAmounts[batchSlotCount * inputCount];

}  // namespace surrogate
