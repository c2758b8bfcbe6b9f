#pragma once
// The two problems of the sensitivity benchmarks, as residuals F(t, y, y', p) = 0 that the
// runtime's models and the direct IDAS runs share: Robertson's DAE form with its rate constants
// k1, k2, k3, and the heat equation on n inner points with zero ends, u_i' = c (u_(i-1) - 2 u_i +
// u_(i+1)), c = (n + 1)^2, started on sin(pi i/(n + 1)).
#include <cmath>
#include <vector>

namespace sensitivitybench {

struct Robertson {
    static constexpr int n = 3;
    static constexpr int states = 2;
    std::vector<double> parameters{0.04, 1.0e4, 3.0e7};
    std::vector<double> times{0.4, 4.0, 40.0, 400.0, 4000.0, 40000.0, 400000.0};
    double rtol = 1e-6, atol = 1e-10;

    static void rates(const double* k, const double* y, double* f)
    {
        f[0] = -k[0] * y[0] + k[1] * y[1] * y[2];
        f[1] = k[0] * y[0] - k[1] * y[1] * y[2] - k[2] * y[1] * y[1];
    }
    static void residual(const double* k, const double* y, const double* yp, double* r)
    {
        rates(k, y, r);
        r[0] = yp[0] - r[0];
        r[1] = yp[1] - r[1];
        r[2] = (y[0] - 1.0) + y[1] + y[2];
    }
    std::vector<double> y0() const { return {1.0, 0.0, 0.0}; }
    std::vector<double> yp0() const { return {-0.04, 0.04, 0.0}; }
};

struct Heat {
    int n;
    std::vector<double> times{0.01, 0.05, 0.1};
    double rtol = 1e-6, atol = 1e-8;

    double coefficient() const { return (n + 1.0) * (n + 1.0); }
    void rates(double c, const double* u, double* f) const
    {
        for (int i = 0; i < n; ++i) {
            const double left = i > 0 ? u[i - 1] : 0.0;
            const double right = i + 1 < n ? u[i + 1] : 0.0;
            f[i] = c * (left - 2.0 * u[i] + right);
        }
    }
    void residual(double c, const double* u, const double* up, double* r) const
    {
        rates(c, u, r);
        for (int i = 0; i < n; ++i) r[i] = up[i] - r[i];
    }
    std::vector<double> y0() const
    {
        std::vector<double> u(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) u[static_cast<std::size_t>(i)] = std::sin(M_PI * (i + 1) / (n + 1.0));
        return u;
    }
    std::vector<double> yp0() const
    {
        const std::vector<double> u = y0();
        std::vector<double> f(u.size());
        rates(coefficient(), u.data(), f.data());
        return f;
    }
    // Row i depends on i - 1, i, i + 1.
    std::vector<std::vector<int>> patternRows() const
    {
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            for (int j = std::max(i - 1, 0); j <= std::min(i + 1, n - 1); ++j) rows[static_cast<std::size_t>(i)].push_back(j);
        return rows;
    }
};

}  // namespace sensitivitybench
