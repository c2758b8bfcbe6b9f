#!/usr/bin/python3
"""Robertson's kinetics with the forward sensitivities of its three unknowns to the rate
constants k1 = 0.04, k2 = 1e4, k3 = 3e7, by scipy's Radau IIA on the sensitivity equations of
the ODE form (y3 = 1 - y1 - y2 put into the rates, so s3 = -(s1 + s2)), with their exact
Jacobian, at rtol 1e-12 and absolute tolerances far below every component's size.

Usage: robertson_sensitivities.py T1 [T2 ...]
Prints a heading line, then one line per time: t, y1 y2 y3, dy/dk1 (3), dy/dk2 (3), dy/dk3 (3),
each with 17 significant digits. The committed robertson_sensitivities.txt is its output for the
times in its first column (0.4 to 4e5, a decade apart; made in about eight minutes).
"""
import sys

import numpy as np
from scipy.integrate import solve_ivp

K = np.array([0.04, 1e4, 3e7])


def rates(y1, y2, k):
    y3 = 1.0 - y1 - y2
    return np.array([-k[0] * y1 + k[1] * y2 * y3,
                     k[0] * y1 - k[1] * y2 * y3 - k[2] * y2 * y2])


def jacobian_y(y1, y2, k):
    # d/dy1 and d/dy2 of the rates with y3 = 1 - y1 - y2.
    y3 = 1.0 - y1 - y2
    return np.array([[-k[0] - k[1] * y2, k[1] * (y3 - y2)],
                     [k[0] + k[1] * y2, -k[1] * (y3 - y2) - 2.0 * k[2] * y2]])


def jacobian_k(y1, y2):
    y3 = 1.0 - y1 - y2
    return np.array([[-y1, y2 * y3, 0.0],
                     [y1, -y2 * y3, -y2 * y2]])


def system(t, u):
    y1, y2 = u[0], u[1]
    s = u[2:].reshape(3, 2)  # row k: d(y1, y2)/dk
    a = jacobian_y(y1, y2, K)
    b = jacobian_k(y1, y2)
    ds = np.array([a @ s[k] + b[:, k] for k in range(3)])
    return np.concatenate([rates(y1, y2, K), ds.ravel()])


def system_jacobian(t, u):
    y1, y2 = u[0], u[1]
    s = u[2:].reshape(3, 2)
    a = jacobian_y(y1, y2, K)
    j = np.zeros((8, 8))
    j[0:2, 0:2] = a
    # d(A s_k + b_k)/dy: the second derivatives of the rates (only k2 and k3 terms are nonlinear).
    for k in range(3):
        # d/dy1 and d/dy2 of A s_k + b_k
        da_dy1 = np.array([[0.0, -K[1]], [0.0, K[1]]])
        da_dy2 = np.array([[-K[1], -2.0 * K[1]], [K[1], 2.0 * K[1] - 2.0 * K[2]]])
        db_dy1 = np.array([[-1.0, -y2, 0.0], [1.0, y2, 0.0]])
        db_dy2 = np.array([[0.0, 1.0 - y1 - 2.0 * y2, 0.0], [0.0, -(1.0 - y1 - 2.0 * y2), -2.0 * y2]])
        rows = slice(2 + 2 * k, 4 + 2 * k)
        j[rows, 0] = da_dy1 @ s[k] + db_dy1[:, k]
        j[rows, 1] = da_dy2 @ s[k] + db_dy2[:, k]
        j[rows, 2 + 2 * k:4 + 2 * k] = a
    return j


def main():
    times = [float(t) for t in sys.argv[1:]]
    atol = np.array([1e-20, 1e-24] + [1e-20, 1e-24, 1e-24, 1e-28, 1e-24, 1e-32])
    u0 = np.zeros(8)
    u0[0] = 1.0
    r = solve_ivp(system, (0.0, times[-1]), u0, method="Radau", t_eval=times, rtol=1e-12, atol=atol,
                  jac=system_jacobian)
    if not r.success:
        sys.exit(1)
    print("t y1 y2 y3 dy1/dk1 dy2/dk1 dy3/dk1 dy1/dk2 dy2/dk2 dy3/dk2 dy1/dk3 dy2/dk3 dy3/dk3")
    for i, t in enumerate(r.t):
        u = r.y[:, i]
        row = [t, u[0], u[1], 1.0 - u[0] - u[1]]
        for k in range(3):
            s1, s2 = u[2 + 2 * k], u[3 + 2 * k]
            row += [s1, s2, -(s1 + s2)]
        print(" ".join("%.17g" % v for v in row))


if __name__ == "__main__":
    main()
