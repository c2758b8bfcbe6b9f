#pragma once
// The heat equation y_i' = C (y_(i-1) - 2 y_i + y_(i+1)) on n unknowns with zero ends: a linear
// stiff model of any size (its rates lie between C mu and nearly 4C), with its tridiagonal
// pattern in the sparsity record. Started on the slowest eigenvector sin(pi i/(n+1)) it stays
// there: y(t) = exp(-C mu t) y(0), mu = 4 sin^2(pi/(2(n+1))).
#include <algorithm>
#include <cmath>

#include "problem_model.h"

namespace testsupport {

class HeatModel : public PatternModel {
public:
    // Without a pattern (withPattern false) the model carries no sparsity record, for sizes
    // that only the dense methods are run on.
    HeatModel(int size, double rate, bool withPattern = true) : PatternModel(size), c(rate), n(size)
    {
        rhs = [this](double, const double* x, double* f) {
            for (int i = 0; i < n; ++i) {
                const double left = i > 0 ? x[i - 1] : 0.0;
                const double right = i + 1 < n ? x[i + 1] : 0.0;
                f[i] = c * (left - 2.0 * x[i] + right);
            }
        };
        if (!withPattern) return;
        Pattern rows(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            for (int j = std::max(i - 1, 0); j <= std::min(i + 1, size - 1); ++j) rows[static_cast<std::size_t>(i)].insert(j);
        setPattern(rows, size);
    }

    // The slowest eigenvector at TIME 0, with its derivatives.
    void startOnSlowestMode()
    {
        for (int i = 0; i < n; ++i) dyn[i] = mode(i);
        makeDerivativesConsistent();
    }
    double mode(int i) const { return std::sin(kPi * (i + 1) / (n + 1)); }
    double mu() const { return 4.0 * std::pow(std::sin(kPi / (2.0 * (n + 1))), 2); }
    // The exact y_i(t) from the slowest eigenvector.
    double exact(double t, int i) const { return std::exp(-c * mu() * t) * mode(i); }

    double c;
    const int n;

private:
    static constexpr double kPi = 3.14159265358979323846;
};

}  // namespace testsupport
