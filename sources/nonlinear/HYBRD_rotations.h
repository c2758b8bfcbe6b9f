#pragma once
// The plane rotations of the rank-one update of a QR factorisation (R1UPDT) and of its product
// with a matrix (R1MPYQ), shared by the hybrid Powell routines and the Newton-Raphson solver:
// the rotation that eliminates one number against another with the single number that encodes
// it, its decoding, and its application to a pair of vectors.
//
// Rule a caller must know: every value is computed with the operations, in the order, that R1UPDT
// and R1MPYQ have always used, so that their results do not change in any bit.
#include <cmath>
#include <cstddef>
#include <cstring>

namespace hybrd {

struct Rotation {
    double cos = 1.0, sin = 0.0, tau = 0.0;
};

// The rotation that zeroes `b` against `a`, with the number that encodes it: 1/cos when
// |cos| <= |sin| (1 when cos * giant <= 1), else sin.
inline Rotation eliminating(double a, double b, double giant)
{
    Rotation g;
    if (std::fabs(a) < std::fabs(b)) {
        const double cotan = a / b;
        g.sin = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
        g.cos = g.sin * cotan;
        g.tau = 1.0;
        if (std::fabs(g.cos) * giant > 1.0) g.tau = 1.0 / g.cos;
    } else {
        const double tan = b / a;
        g.cos = 0.5 / std::sqrt(0.25 + 0.25 * tan * tan);
        g.sin = g.cos * tan;
        g.tau = g.sin;
    }
    return g;
}

// The rotation that `code` encodes (see eliminating).
inline void decode(double code, double& cos, double& sin)
{
    if (std::fabs(code) > 1.0) {
        cos = 1.0 / code;
        sin = std::sqrt(1.0 - cos * cos);
    } else {
        sin = code;
        cos = std::sqrt(1.0 - sin * sin);
    }
}

// For i < count: x_i, y_i := cos x_i - sin y_i, sin x_i + cos y_i (Inverse false), or
// cos x_i + sin y_i, -sin x_i + cos y_i (Inverse true). x and y do not overlap. Two elements
// at a time where there are two: the same operations on each, so the same values.
template <bool Inverse>
inline void rotate(double* x, double* y, std::size_t count, double cos, double sin)
{
    using Pair = double __attribute__((vector_size(16)));
    const Pair c = {cos, cos}, s = {sin, sin};
    for (const double* const pairsEnd = x + (count & ~std::size_t{1}); x != pairsEnd; x += 2, y += 2) {
        Pair a, b;
        std::memcpy(&a, x, sizeof a);
        std::memcpy(&b, y, sizeof b);
        const Pair xi = Inverse ? c * a + s * b : c * a - s * b;
        const Pair yi = Inverse ? -s * a + c * b : s * a + c * b;
        std::memcpy(x, &xi, sizeof xi);
        std::memcpy(y, &yi, sizeof yi);
    }
    if ((count & 1) != 0) {
        const double a = *x, b = *y;
        if (Inverse) {
            *x = cos * a + sin * b;
            *y = -sin * a + cos * b;
        } else {
            *x = cos * a - sin * b;
            *y = sin * a + cos * b;
        }
    }
}

}  // namespace hybrd
