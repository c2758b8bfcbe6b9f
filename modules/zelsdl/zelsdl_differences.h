#pragma once
// The increments of the wrapper's finite-difference Jacobians: the solvers' own rule for the
// size, then the caller's per-unknown bounds on its magnitude (0: no bound), then the solvers'
// sign rule for constrained unknowns, and finally the increment that the floating-point sum
// really makes.
#include <cmath>
#include <vector>

// inc with its magnitude kept inside [minimum[j], maximum[j]] where those are positive.
inline double boundedIncrement(double inc, int j, const std::vector<double>& minimum,
                               const std::vector<double>& maximum)
{
    const double sign = inc < 0.0 ? -1.0 : 1.0;
    double size = std::fabs(inc);
    const std::size_t k = static_cast<std::size_t>(j);
    if (k < minimum.size() && minimum[k] > 0.0 && size < minimum[k]) size = minimum[k];
    if (k < maximum.size() && maximum[k] > 0.0 && size > maximum[k]) size = maximum[k];
    return sign * size;
}

// The sign turned when y + inc would leave the region that constraint code c (1, -1: >= 0,
// <= 0; 2, -2: > 0, < 0) allows.
inline double constrainedIncrement(double y, double inc, int j, const std::vector<double>& constraints)
{
    const std::size_t k = static_cast<std::size_t>(j);
    if (k >= constraints.size()) return inc;
    const double c = constraints[k];
    if (std::fabs(c) == 1.0) {
        if ((y + inc) * c < 0.0) return -inc;
    } else if (std::fabs(c) == 2.0) {
        if ((y + inc) * c <= 0.0) return -inc;
    }
    return inc;
}
