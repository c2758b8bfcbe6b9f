#pragma once
// Published initial-value test problems as residuals F(t, y, y') = 0 (0-based arrays), shared by
// the DAE tests and benchmarks: Robertson with y3 algebraic, HIRES, the pollution problem,
// Akzo Nobel, Andrews' squeezing mechanism in its index-1 form, and a 1-D heat equation with
// algebraic boundary values (banded). Each comes with consistent initial values.
#include <cmath>
#include <utility>
#include <vector>

namespace daeproblems {

struct Problem {
    int neq;
    std::vector<double> y0;
    std::vector<double> yp0;
};

// F = y' - rates(y) for an ODE of N components.
template <int N, class Rates>
void odeResidual(Rates rates, const double* y, const double* yp, double* f)
{
    double d[N];
    rates(y, d);
    for (int i = 0; i < N; ++i) {
        f[i] = yp[i] - d[i];
    }
}

// ---- Robertson: y1' = -0.04 y1 + 1e4 y2 y3, y2' = 0.04 y1 - 1e4 y2 y3 - 3e7 y2^2,
//      0 = y1 + y2 + y3 - 1.
inline void robertson(double /*t*/, const double* y, const double* yp, double* f)
{
    f[0] = yp[0] - (-0.04 * y[0] + 1.0e4 * y[1] * y[2]);
    f[1] = yp[1] - (0.04 * y[0] - 1.0e4 * y[1] * y[2] - 3.0e7 * y[1] * y[1]);
    // (y1 - 1) first: y1 + y2 + y3 - 1 would lose the tiny increments of the difference
    // quotients of y2 and y3 against y1 = 1 at the start.
    f[2] = (y[0] - 1.0) + y[1] + y[2];
}
inline Problem robertsonStart() { return {3, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}}; }
// The ODE form: y3' = 3e7 y2^2 in place of the conservation.
inline void robertsonRates(const double* y, double* d)
{
    d[0] = -0.04 * y[0] + 1.0e4 * y[1] * y[2];
    d[1] = 0.04 * y[0] - 1.0e4 * y[1] * y[2] - 3.0e7 * y[1] * y[1];
    d[2] = 3.0e7 * y[1] * y[1];
}

// ---- HIRES (eight reactions of a plant's response to light), stiff ODE.
inline void hiresRates(const double* y, double* d)
{
    d[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007;
    d[1] = 1.71 * y[0] - 8.75 * y[1];
    d[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4];
    d[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3];
    d[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6];
    d[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6];
    d[6] = 280.0 * y[5] * y[7] - 1.81 * y[6];
    d[7] = -d[6];
}
inline void hires(double /*t*/, const double* y, const double* yp, double* f)
{
    odeResidual<8>(hiresRates, y, yp, f);
}
inline Problem hiresStart()
{
    Problem p{8, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057}, std::vector<double>(8)};
    hiresRates(p.y0.data(), p.yp0.data());
    return p;
}

// ---- Pollution: 25 reactions of 20 species, stiff ODE.
inline void pollutionRates(const double* y, double* d)
{
    static const double k[26] = {0.0,     0.35,    0.266e2, 0.123e5, 0.86e-3, 0.82e-3, 0.15e5,
                                 0.13e-3, 0.24e5,  0.165e5, 0.9e4,   0.22e-1, 0.12e5,  0.188e1,
                                 0.163e5, 0.48e7,  0.35e-3, 0.175e-1, 0.1e9,  0.444e12, 0.124e4,
                                 0.21e1,  0.578e1, 0.474e-1, 0.178e4, 0.312e1};
    const double* Y = y - 1;  // 1-based species as in the published tables
    double r[26];
    r[1] = k[1] * Y[1];
    r[2] = k[2] * Y[2] * Y[4];
    r[3] = k[3] * Y[5] * Y[2];
    r[4] = k[4] * Y[7];
    r[5] = k[5] * Y[7];
    r[6] = k[6] * Y[7] * Y[6];
    r[7] = k[7] * Y[9];
    r[8] = k[8] * Y[9] * Y[6];
    r[9] = k[9] * Y[11] * Y[2];
    r[10] = k[10] * Y[11] * Y[1];
    r[11] = k[11] * Y[13];
    r[12] = k[12] * Y[10] * Y[2];
    r[13] = k[13] * Y[14];
    r[14] = k[14] * Y[1] * Y[6];
    r[15] = k[15] * Y[3];
    r[16] = k[16] * Y[4];
    r[17] = k[17] * Y[4];
    r[18] = k[18] * Y[16];
    r[19] = k[19] * Y[16];
    r[20] = k[20] * Y[17] * Y[6];
    r[21] = k[21] * Y[19];
    r[22] = k[22] * Y[19];
    r[23] = k[23] * Y[1] * Y[4];
    r[24] = k[24] * Y[19] * Y[1];
    r[25] = k[25] * Y[20];
    d[0] = -r[1] - r[10] - r[14] - r[23] - r[24] + r[2] + r[3] + r[9] + r[11] + r[12] + r[22] +
           r[25];
    d[1] = -r[2] - r[3] - r[9] - r[12] + r[1] + r[21];
    d[2] = -r[15] + r[1] + r[17] + r[19] + r[22];
    d[3] = -r[2] - r[16] - r[17] - r[23] + r[15];
    d[4] = -r[3] + r[4] + r[4] + r[6] + r[7] + r[13] + r[20];
    d[5] = -r[6] - r[8] - r[14] - r[20] + r[3] + r[18] + r[18];
    d[6] = -r[4] - r[5] - r[6] + r[13];
    d[7] = r[4] + r[5] + r[6] + r[7];
    d[8] = -r[7] - r[8];
    d[9] = -r[12] + r[7] + r[9];
    d[10] = -r[9] - r[10] + r[8] + r[11];
    d[11] = r[9];
    d[12] = -r[11] + r[10];
    d[13] = -r[13] + r[12];
    d[14] = r[14];
    d[15] = -r[18] - r[19] + r[16];
    d[16] = -r[20];
    d[17] = r[20];
    d[18] = -r[21] - r[22] - r[24] + r[23] + r[25];
    d[19] = -r[25] + r[24];
}
inline void pollution(double /*t*/, const double* y, const double* yp, double* f)
{
    odeResidual<20>(pollutionRates, y, yp, f);
}
inline Problem pollutionStart()
{
    Problem p{20, std::vector<double>(20, 0.0), std::vector<double>(20)};
    p.y0[1] = 0.2;
    p.y0[3] = 0.04;
    p.y0[6] = 0.1;
    p.y0[7] = 0.3;
    p.y0[8] = 0.01;
    p.y0[16] = 0.007;
    pollutionRates(p.y0.data(), p.yp0.data());
    return p;
}

// ---- Akzo Nobel: a chemical reactor with CO2 fed in, index-1 DAE (y6 algebraic).
struct Akzo {
    static constexpr double k1 = 18.7, k2 = 0.58, k3 = 0.09, k4 = 0.42, K = 34.4, klA = 3.3,
                            Ks = 115.83, pCO2 = 0.9, H = 737.0;
    static void rates(const double* y, double* d)
    {
        const double sq = std::sqrt(y[1]);
        const double r1 = k1 * std::pow(y[0], 4) * sq;
        const double r2 = k2 * y[2] * y[3];
        const double r3 = k2 / K * y[0] * y[4];
        const double r4 = k3 * y[0] * y[3] * y[3];
        const double r5 = k4 * y[5] * y[5] * sq;
        const double fin = klA * (pCO2 / H - y[1]);
        d[0] = -2.0 * r1 + r2 - r3 - r4;
        d[1] = -0.5 * r1 - r4 - 0.5 * r5 + fin;
        d[2] = r1 - r2 + r3;
        d[3] = -r2 + r3 - 2.0 * r4;
        d[4] = r2 - r3 + r5;
    }
};
inline void akzo(double /*t*/, const double* y, const double* yp, double* f)
{
    odeResidual<5>(Akzo::rates, y, yp, f);
    f[5] = Akzo::Ks * y[0] * y[3] - y[5];
}
inline Problem akzoStart()
{
    Problem p{6, {0.444, 0.00123, 0.0, 0.007, 0.0, Akzo::Ks * 0.444 * 0.007},
              std::vector<double>(6)};
    Akzo::rates(p.y0.data(), p.yp0.data());
    p.yp0[5] = Akzo::Ks * (p.yp0[0] * p.y0[3] + p.y0[0] * p.yp0[3]);
    return p;
}

// ---- Andrews' squeezing mechanism: seven rigid bodies, positions q, velocities v,
//      accelerations w and six constraint forces lambda. Index-1 form:
//      q' = v, v' = w, 0 = M(q) w - f(q, v) + G(q)^T lambda, 0 = G(q) w + g''(q)(v, v).
struct Andrews {
    static constexpr double m1 = .04325, m2 = .00365, m3 = .02373, m4 = .00706, m5 = .07050,
                            m6 = .00706, m7 = .05498;
    static constexpr double xa = -.06934, ya = -.00227, xb = -0.03635, yb = .03273, xc = .014,
                            yc = .072, c0 = 4530.0;
    static constexpr double i1 = 2.194e-6, i2 = 4.410e-7, i3 = 5.255e-6, i4 = 5.667e-7,
                            i5 = 1.169e-5, i6 = 5.667e-7, i7 = 1.912e-5;
    static constexpr double d = 28e-3, da = 115e-4, e = 2e-2, ea = 1421e-5, rr = 7e-3,
                            ra = 92e-5, l0 = 7785e-5;
    static constexpr double ss = 35e-3, sa = 1874e-5, sb = 1043e-5, sc = 18e-3, sd = 2e-2;
    static constexpr double ta = 2308e-5, tb = 916e-5, u = 4e-2, ua = 1228e-5, ub = 449e-5;
    static constexpr double zf = 2e-2, zt = 4e-2, fa = 1421e-5, mom = 33e-3;

    // Mass matrix m (7x7, row-major), forces f, constraint Jacobian gp (6x7, row-major) and the
    // velocity term gqq of the second derivative of the constraints.
    static void terms(const double* q, const double* v, double* m, double* f, double* gp,
                      double* gqq)
    {
        const double sibe = std::sin(q[0]), cobe = std::cos(q[0]);
        const double sith = std::sin(q[1]), coth = std::cos(q[1]);
        const double siga = std::sin(q[2]), coga = std::cos(q[2]);
        const double siph = std::sin(q[3]), coph = std::cos(q[3]);
        const double side = std::sin(q[4]), code = std::cos(q[4]);
        const double siom = std::sin(q[5]), coom = std::cos(q[5]);
        const double siep = std::sin(q[6]), coep = std::cos(q[6]);
        const double sibeth = std::sin(q[0] + q[1]), cobeth = std::cos(q[0] + q[1]);
        const double siphde = std::sin(q[3] + q[4]), cophde = std::cos(q[3] + q[4]);
        const double siomep = std::sin(q[5] + q[6]), coomep = std::cos(q[5] + q[6]);
        const double bep = v[0], thp = v[1], php = v[3], dep = v[4], omp = v[5], epp = v[6];

        for (int i = 0; i < 49; ++i) {
            m[i] = 0.0;
        }
        auto M = [m](int i, int j) -> double& { return m[(i - 1) * 7 + (j - 1)]; };
        M(1, 1) = m1 * ra * ra + m2 * (rr * rr - 2 * da * rr * coth + da * da) + i1 + i2;
        M(2, 1) = M(1, 2) = m2 * (da * da - da * rr * coth) + i2;
        M(2, 2) = m2 * da * da + i2;
        M(3, 3) = m3 * (sa * sa + sb * sb) + i3;
        M(4, 4) = m4 * (e - ea) * (e - ea) + i4;
        M(5, 4) = M(4, 5) = m4 * ((e - ea) * (e - ea) + zt * (e - ea) * siph) + i4;
        M(5, 5) = m4 * (zt * zt + 2 * zt * (e - ea) * siph + (e - ea) * (e - ea)) +
                  m5 * (ta * ta + tb * tb) + i4 + i5;
        M(6, 6) = m6 * (zf - fa) * (zf - fa) + i6;
        M(7, 6) = M(6, 7) = m6 * ((zf - fa) * (zf - fa) - u * (zf - fa) * siom) + i6;
        M(7, 7) = m6 * ((zf - fa) * (zf - fa) - 2 * u * (zf - fa) * siom + u * u) +
                  m7 * (ua * ua + ub * ub) + i6 + i7;

        const double xd = sd * coga + sc * siga + xb;
        const double yd = sd * siga - sc * coga + yb;
        const double lang = std::sqrt((xd - xc) * (xd - xc) + (yd - yc) * (yd - yc));
        const double force = -c0 * (lang - l0) / lang;
        const double fx = force * (xd - xc);
        const double fy = force * (yd - yc);
        f[0] = mom - m2 * da * rr * thp * (thp + 2 * bep) * sith;
        f[1] = m2 * da * rr * bep * bep * sith;
        f[2] = fx * (sc * coga - sd * siga) + fy * (sd * coga + sc * siga);
        f[3] = m4 * zt * (e - ea) * dep * dep * coph;
        f[4] = -m4 * zt * (e - ea) * php * (php + 2 * dep) * coph;
        f[5] = -m6 * u * (zf - fa) * epp * epp * coom;
        f[6] = m6 * u * (zf - fa) * omp * (omp + 2 * epp) * coom;

        for (int i = 0; i < 42; ++i) {
            gp[i] = 0.0;
        }
        auto G = [gp](int i, int j) -> double& { return gp[(i - 1) * 7 + (j - 1)]; };
        G(1, 1) = -rr * sibe + d * sibeth;
        G(1, 2) = d * sibeth;
        G(1, 3) = -ss * coga;
        G(2, 1) = rr * cobe - d * cobeth;
        G(2, 2) = -d * cobeth;
        G(2, 3) = -ss * siga;
        G(3, 1) = -rr * sibe + d * sibeth;
        G(3, 2) = d * sibeth;
        G(3, 4) = -e * cophde;
        G(3, 5) = -e * cophde + zt * side;
        G(4, 1) = rr * cobe - d * cobeth;
        G(4, 2) = -d * cobeth;
        G(4, 4) = -e * siphde;
        G(4, 5) = -e * siphde - zt * code;
        G(5, 1) = -rr * sibe + d * sibeth;
        G(5, 2) = d * sibeth;
        G(5, 6) = zf * siomep;
        G(5, 7) = zf * siomep - u * coep;
        G(6, 1) = rr * cobe - d * cobeth;
        G(6, 2) = -d * cobeth;
        G(6, 6) = -zf * coomep;
        G(6, 7) = -zf * coomep - u * siep;

        const double b2 = bep * bep;
        const double bt2 = (bep + thp) * (bep + thp);
        const double g2 = v[2] * v[2];
        const double pd2 = (php + dep) * (php + dep);
        const double d2 = dep * dep;
        const double oe2 = (omp + epp) * (omp + epp);
        const double e2 = epp * epp;
        gqq[0] = -rr * cobe * b2 + d * cobeth * bt2 + ss * siga * g2;
        gqq[1] = -rr * sibe * b2 + d * sibeth * bt2 - ss * coga * g2;
        gqq[2] = -rr * cobe * b2 + d * cobeth * bt2 + e * siphde * pd2 + zt * code * d2;
        gqq[3] = -rr * sibe * b2 + d * sibeth * bt2 - e * cophde * pd2 + zt * side * d2;
        gqq[4] = -rr * cobe * b2 + d * cobeth * bt2 + zf * coomep * oe2 + u * siep * e2;
        gqq[5] = -rr * sibe * b2 + d * sibeth * bt2 + zf * siomep * oe2 - u * coep * e2;
    }
};

inline void andrews(double /*t*/, const double* y, const double* yp, double* f)
{
    const double* q = y;
    const double* v = y + 7;
    const double* w = y + 14;
    const double* lambda = y + 21;
    double m[49], force[7], gp[42], gqq[6];
    Andrews::terms(q, v, m, force, gp, gqq);
    for (int i = 0; i < 7; ++i) {
        f[i] = yp[i] - v[i];
        f[7 + i] = yp[7 + i] - w[i];
        double r = -force[i];
        for (int j = 0; j < 7; ++j) {
            r += m[i * 7 + j] * w[j];
        }
        for (int k = 0; k < 6; ++k) {
            r += gp[k * 7 + i] * lambda[k];
        }
        f[14 + i] = r;
    }
    for (int k = 0; k < 6; ++k) {
        double r = gqq[k];
        for (int j = 0; j < 7; ++j) {
            r += gp[k * 7 + j] * w[j];
        }
        f[21 + k] = r;
    }
}

// Consistent start: the published positions at rest; accelerations and constraint forces from
// the 13 x 13 system [M G^T; G 0] [w; lambda] = [f; -gqq].
inline Problem andrewsStart()
{
    Problem p{27, std::vector<double>(27, 0.0), std::vector<double>(27, 0.0)};
    const double q0[7] = {-0.0617138900142764496358948458001, 0.0,
                          0.455279819163070380255912382449,  0.222668390165885884674473185609,
                          0.487364979543842550225598953530,  -0.222668390165885884674473185609,
                          1.23054744454982119249735015568};
    for (int i = 0; i < 7; ++i) {
        p.y0[i] = q0[i];
    }
    double m[49], force[7], gp[42], gqq[6];
    Andrews::terms(q0, p.y0.data() + 7, m, force, gp, gqq);
    double a[13][14] = {};
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            a[i][j] = m[i * 7 + j];
        }
        for (int k = 0; k < 6; ++k) {
            a[i][7 + k] = gp[k * 7 + i];
            a[7 + k][i] = gp[k * 7 + i];
        }
        a[i][13] = force[i];
    }
    for (int k = 0; k < 6; ++k) {
        a[7 + k][13] = -gqq[k];
    }
    // Gaussian elimination with partial pivoting on the augmented matrix.
    for (int c = 0; c < 13; ++c) {
        int piv = c;
        for (int r = c + 1; r < 13; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) {
                piv = r;
            }
        }
        for (int j = 0; j < 14; ++j) {
            std::swap(a[c][j], a[piv][j]);
        }
        for (int r = c + 1; r < 13; ++r) {
            const double fct = a[r][c] / a[c][c];
            for (int j = c; j < 14; ++j) {
                a[r][j] -= fct * a[c][j];
            }
        }
    }
    double x[13];
    for (int r = 12; r >= 0; --r) {
        double s = a[r][13];
        for (int j = r + 1; j < 13; ++j) {
            s -= a[r][j] * x[j];
        }
        x[r] = s / a[r][r];
    }
    for (int i = 0; i < 7; ++i) {
        p.y0[14 + i] = x[i];
        p.yp0[7 + i] = x[i];  // v' = w; q' = v = 0
    }
    for (int k = 0; k < 6; ++k) {
        p.y0[21 + k] = x[7 + k];
    }
    return p;
}

// ---- Heat equation u_t = u_xx on [0, 1] with u = 0 at both ends as algebraic equations, on n
//      points (n - 2 interior). From u(x, 0) = sin(pi x) the semi-discrete solution is
//      exp(-mu t) sin(pi x) with mu = 4/dx^2 sin^2(pi dx/2). Bandwidths 1 and 1.
struct Heat1D {
    int n;
    double dx() const { return 1.0 / (n - 1); }
    void residual(double /*t*/, const double* u, const double* up, double* f) const
    {
        const double c = 1.0 / (dx() * dx());
        f[0] = u[0];
        f[n - 1] = u[n - 1];
        for (int i = 1; i < n - 1; ++i) {
            f[i] = up[i] - c * (u[i - 1] - 2.0 * u[i] + u[i + 1]);
        }
    }
    double decay() const
    {
        const double s = std::sin(M_PI * dx() / 2.0);
        return 4.0 / (dx() * dx()) * s * s;
    }
    double exact(int i, double t) const { return std::exp(-decay() * t) * std::sin(M_PI * i * dx()); }
    // The iteration matrix's pattern: the boundary rows hold their own unknown (algebraic), the
    // inner rows their neighbours; the inner rows hold a derivative.
    std::vector<std::vector<int>> patternRows() const
    {
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(n));
        rows[0] = {0};
        rows[static_cast<std::size_t>(n - 1)] = {n - 1};
        for (int i = 1; i < n - 1; ++i) rows[static_cast<std::size_t>(i)] = {i - 1, i, i + 1};
        return rows;
    }
    std::vector<bool> differentialRows() const
    {
        std::vector<bool> rows(static_cast<std::size_t>(n), true);
        rows.front() = rows.back() = false;
        return rows;
    }
    Problem start() const
    {
        Problem p{n, std::vector<double>(static_cast<std::size_t>(n)),
                  std::vector<double>(static_cast<std::size_t>(n))};
        for (int i = 1; i < n - 1; ++i) {
            p.y0[i] = std::sin(M_PI * i * dx());
            p.yp0[i] = -decay() * p.y0[i];
        }
        return p;
    }
};

}  // namespace daeproblems
