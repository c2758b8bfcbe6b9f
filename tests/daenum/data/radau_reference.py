#!/usr/bin/python3
"""Reference solutions of the DAE test problems by scipy's Radau IIA (order 5) in ODE form:
the algebraic unknowns are eliminated (Robertson's y3 by its own ODE, Akzo Nobel's y6 by its
equation, Andrews' accelerations and constraint forces by the 13 x 13 linear system).

Usage: radau_reference.py PROBLEM rtol atol T1 [T2 ...]
Prints one line per output time: the time, then every solution component (%.17g).
"""
import sys

import numpy as np
from scipy.integrate import solve_ivp


def robertson():
    def f(t, y):
        return [-0.04 * y[0] + 1e4 * y[1] * y[2],
                0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] ** 2,
                3e7 * y[1] ** 2]
    return f, [1.0, 0.0, 0.0]


def hires():
    def f(t, y):
        d7 = 280.0 * y[5] * y[7] - 1.81 * y[6]
        return [-1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007,
                1.71 * y[0] - 8.75 * y[1],
                -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4],
                8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3],
                -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6],
                -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6],
                d7, -d7]
    return f, [1.0, 0, 0, 0, 0, 0, 0, 0.0057]


def pollution():
    k = [0.0, 0.35, 0.266e2, 0.123e5, 0.86e-3, 0.82e-3, 0.15e5, 0.13e-3, 0.24e5, 0.165e5, 0.9e4,
         0.22e-1, 0.12e5, 0.188e1, 0.163e5, 0.48e7, 0.35e-3, 0.175e-1, 0.1e9, 0.444e12, 0.124e4,
         0.21e1, 0.578e1, 0.474e-1, 0.178e4, 0.312e1]

    def f(t, yy):
        y = [0.0] + list(yy)
        r = [0.0] * 26
        r[1] = k[1] * y[1]
        r[2] = k[2] * y[2] * y[4]
        r[3] = k[3] * y[5] * y[2]
        r[4] = k[4] * y[7]
        r[5] = k[5] * y[7]
        r[6] = k[6] * y[7] * y[6]
        r[7] = k[7] * y[9]
        r[8] = k[8] * y[9] * y[6]
        r[9] = k[9] * y[11] * y[2]
        r[10] = k[10] * y[11] * y[1]
        r[11] = k[11] * y[13]
        r[12] = k[12] * y[10] * y[2]
        r[13] = k[13] * y[14]
        r[14] = k[14] * y[1] * y[6]
        r[15] = k[15] * y[3]
        r[16] = k[16] * y[4]
        r[17] = k[17] * y[4]
        r[18] = k[18] * y[16]
        r[19] = k[19] * y[16]
        r[20] = k[20] * y[17] * y[6]
        r[21] = k[21] * y[19]
        r[22] = k[22] * y[19]
        r[23] = k[23] * y[1] * y[4]
        r[24] = k[24] * y[19] * y[1]
        r[25] = k[25] * y[20]
        return [-r[1] - r[10] - r[14] - r[23] - r[24] + r[2] + r[3] + r[9] + r[11] + r[12] + r[22] + r[25],
                -r[2] - r[3] - r[9] - r[12] + r[1] + r[21],
                -r[15] + r[1] + r[17] + r[19] + r[22],
                -r[2] - r[16] - r[17] - r[23] + r[15],
                -r[3] + 2 * r[4] + r[6] + r[7] + r[13] + r[20],
                -r[6] - r[8] - r[14] - r[20] + r[3] + 2 * r[18],
                -r[4] - r[5] - r[6] + r[13],
                r[4] + r[5] + r[6] + r[7],
                -r[7] - r[8],
                -r[12] + r[7] + r[9],
                -r[9] - r[10] + r[8] + r[11],
                r[9],
                -r[11] + r[10],
                -r[13] + r[12],
                r[14],
                -r[18] - r[19] + r[16],
                -r[20],
                r[20],
                -r[21] - r[22] - r[24] + r[23] + r[25],
                -r[25] + r[24]]
    y0 = [0.0] * 20
    y0[1], y0[3], y0[6], y0[7], y0[8], y0[16] = 0.2, 0.04, 0.1, 0.3, 0.01, 0.007
    return f, y0


def akzo():
    k1, k2, k3, k4, K, klA, Ks, pCO2, H = 18.7, 0.58, 0.09, 0.42, 34.4, 3.3, 115.83, 0.9, 737.0

    def f(t, y):
        y6 = Ks * y[0] * y[3]
        sq = np.sqrt(y[1])
        r1 = k1 * y[0] ** 4 * sq
        r2 = k2 * y[2] * y[3]
        r3 = k2 / K * y[0] * y[4]
        r4 = k3 * y[0] * y[3] ** 2
        r5 = k4 * y6 ** 2 * sq
        fin = klA * (pCO2 / H - y[1])
        return [-2 * r1 + r2 - r3 - r4, -0.5 * r1 - r4 - 0.5 * r5 + fin, r1 - r2 + r3,
                -r2 + r3 - 2 * r4, r2 - r3 + r5]
    return f, [0.444, 0.00123, 0.0, 0.007, 0.0]


def andrews_terms(q, v):
    m1, m2, m3, m4, m5, m6, m7 = .04325, .00365, .02373, .00706, .07050, .00706, .05498
    xb, yb, xc, yc, c0 = -0.03635, .03273, .014, .072, 4530.0
    i1, i2, i3, i4, i5, i6, i7 = 2.194e-6, 4.410e-7, 5.255e-6, 5.667e-7, 1.169e-5, 5.667e-7, 1.912e-5
    d, da, e, ea, rr, ra, l0 = 28e-3, 115e-4, 2e-2, 1421e-5, 7e-3, 92e-5, 7785e-5
    ss, sa, sb, sc, sd = 35e-3, 1874e-5, 1043e-5, 18e-3, 2e-2
    ta, tb, u, ua, ub = 2308e-5, 916e-5, 4e-2, 1228e-5, 449e-5
    zf, zt, fa, mom = 2e-2, 4e-2, 1421e-5, 33e-3
    sibe, sith, siga, siph, side, siom, siep = np.sin(q)
    cobe, coth, coga, coph, code, coom, coep = np.cos(q)
    sibeth, cobeth = np.sin(q[0] + q[1]), np.cos(q[0] + q[1])
    siphde, cophde = np.sin(q[3] + q[4]), np.cos(q[3] + q[4])
    siomep, coomep = np.sin(q[5] + q[6]), np.cos(q[5] + q[6])
    bep, thp, gap, php, dep, omp, epp = v
    M = np.zeros((7, 7))
    M[0, 0] = m1 * ra ** 2 + m2 * (rr ** 2 - 2 * da * rr * coth + da ** 2) + i1 + i2
    M[1, 0] = M[0, 1] = m2 * (da ** 2 - da * rr * coth) + i2
    M[1, 1] = m2 * da ** 2 + i2
    M[2, 2] = m3 * (sa ** 2 + sb ** 2) + i3
    M[3, 3] = m4 * (e - ea) ** 2 + i4
    M[4, 3] = M[3, 4] = m4 * ((e - ea) ** 2 + zt * (e - ea) * siph) + i4
    M[4, 4] = m4 * (zt ** 2 + 2 * zt * (e - ea) * siph + (e - ea) ** 2) + m5 * (ta ** 2 + tb ** 2) + i4 + i5
    M[5, 5] = m6 * (zf - fa) ** 2 + i6
    M[6, 5] = M[5, 6] = m6 * ((zf - fa) ** 2 - u * (zf - fa) * siom) + i6
    M[6, 6] = m6 * ((zf - fa) ** 2 - 2 * u * (zf - fa) * siom + u ** 2) + m7 * (ua ** 2 + ub ** 2) + i6 + i7
    xd = sd * coga + sc * siga + xb
    yd = sd * siga - sc * coga + yb
    lang = np.sqrt((xd - xc) ** 2 + (yd - yc) ** 2)
    force = -c0 * (lang - l0) / lang
    fx, fy = force * (xd - xc), force * (yd - yc)
    f = np.array([mom - m2 * da * rr * thp * (thp + 2 * bep) * sith,
                  m2 * da * rr * bep ** 2 * sith,
                  fx * (sc * coga - sd * siga) + fy * (sd * coga + sc * siga),
                  m4 * zt * (e - ea) * dep ** 2 * coph,
                  -m4 * zt * (e - ea) * php * (php + 2 * dep) * coph,
                  -m6 * u * (zf - fa) * epp ** 2 * coom,
                  m6 * u * (zf - fa) * omp * (omp + 2 * epp) * coom])
    G = np.zeros((6, 7))
    G[0, 0] = -rr * sibe + d * sibeth
    G[0, 1] = d * sibeth
    G[0, 2] = -ss * coga
    G[1, 0] = rr * cobe - d * cobeth
    G[1, 1] = -d * cobeth
    G[1, 2] = -ss * siga
    G[2, 0] = -rr * sibe + d * sibeth
    G[2, 1] = d * sibeth
    G[2, 3] = -e * cophde
    G[2, 4] = -e * cophde + zt * side
    G[3, 0] = rr * cobe - d * cobeth
    G[3, 1] = -d * cobeth
    G[3, 3] = -e * siphde
    G[3, 4] = -e * siphde - zt * code
    G[4, 0] = -rr * sibe + d * sibeth
    G[4, 1] = d * sibeth
    G[4, 5] = zf * siomep
    G[4, 6] = zf * siomep - u * coep
    G[5, 0] = rr * cobe - d * cobeth
    G[5, 1] = -d * cobeth
    G[5, 5] = -zf * coomep
    G[5, 6] = -zf * coomep - u * siep
    b2, bt2, g2 = bep ** 2, (bep + thp) ** 2, gap ** 2
    pd2, d2, oe2, e2 = (php + dep) ** 2, dep ** 2, (omp + epp) ** 2, epp ** 2
    gqq = np.array([-rr * cobe * b2 + d * cobeth * bt2 + ss * siga * g2,
                    -rr * sibe * b2 + d * sibeth * bt2 - ss * coga * g2,
                    -rr * cobe * b2 + d * cobeth * bt2 + e * siphde * pd2 + zt * code * d2,
                    -rr * sibe * b2 + d * sibeth * bt2 - e * cophde * pd2 + zt * side * d2,
                    -rr * cobe * b2 + d * cobeth * bt2 + zf * coomep * oe2 + u * siep * e2,
                    -rr * sibe * b2 + d * sibeth * bt2 + zf * siomep * oe2 - u * coep * e2])
    return M, f, G, gqq


def andrews():
    def f(t, y):
        q, v = y[:7], y[7:]
        M, force, G, gqq = andrews_terms(q, v)
        A = np.zeros((13, 13))
        A[:7, :7] = M
        A[:7, 7:] = G.T
        A[7:, :7] = G
        w = np.linalg.solve(A, np.concatenate([force, -gqq]))[:7]
        return np.concatenate([v, w])
    q0 = [-0.0617138900142764496358948458001, 0.0, 0.455279819163070380255912382449,
          0.222668390165885884674473185609, 0.487364979543842550225598953530,
          -0.222668390165885884674473185609, 1.23054744454982119249735015568]
    return f, q0 + [0.0] * 7


PROBLEMS = {"robertson": robertson, "hires": hires, "pollution": pollution, "akzo": akzo,
            "andrews": andrews}


def main():
    name, rtol, atol = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    times = [float(t) for t in sys.argv[4:]]
    f, y0 = PROBLEMS[name]()
    # Integrate piecewise so that every output time is hit exactly (no interpolation).
    t0, y = 0.0, np.array(y0, dtype=float)
    for t in times:
        sol = solve_ivp(f, (t0, t), y, method="Radau", rtol=rtol, atol=atol)
        if not sol.success:
            print("failed", sol.message, file=sys.stderr)
            sys.exit(1)
        t0, y = t, sol.y[:, -1]
        print(" ".join("%.17g" % v for v in [t] + list(y)))


if __name__ == "__main__":
    main()
