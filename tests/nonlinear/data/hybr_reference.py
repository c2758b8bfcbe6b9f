#!/usr/bin/python3
"""Roots of the published test problems for square nonlinear systems by scipy's
root(method='hybr'), for the hybrid Powell tests; the problems are those of HYBRD_problems.h.

Usage: hybr_reference.py XTOL FACTOR NAME [NAME ...]
Prints one line per problem: the name, the status, the number of evaluations, then the root
(%.17g).

Usage: hybr_reference.py --fsolve XTOL NAME [NAME ...]
The same by scipy's fsolve, with the number of forward-difference Jacobians after the number of
evaluations (counted from the points evaluated: n calls that each move one unknown of an earlier
point, in order).
"""
import math
import sys

import numpy as np
from scipy.optimize import root


def rosenbrock(x):
    return [1.0 - x[0], 10.0 * (x[1] - x[0] ** 2)]


def powell_singular(x):
    return [x[0] + 10.0 * x[1], math.sqrt(5.0) * (x[2] - x[3]), (x[1] - 2.0 * x[2]) ** 2,
            math.sqrt(10.0) * (x[0] - x[3]) ** 2]


def powell_badly_scaled(x):
    return [1e4 * x[0] * x[1] - 1.0, math.exp(-x[0]) + math.exp(-x[1]) - 1.0001]


def wood(x):
    t1 = x[1] - x[0] ** 2
    t2 = x[3] - x[2] ** 2
    return [-200.0 * x[0] * t1 - (1.0 - x[0]),
            200.0 * t1 + 20.2 * (x[1] - 1.0) + 19.8 * (x[3] - 1.0),
            -180.0 * x[2] * t2 - (1.0 - x[2]),
            180.0 * t2 + 20.2 * (x[3] - 1.0) + 19.8 * (x[1] - 1.0)]


def helical_valley(x):
    tpi = 8.0 * math.atan(1.0)
    t = math.copysign(0.25, x[1])
    if x[0] > 0.0:
        t = math.atan(x[1] / x[0]) / tpi
    if x[0] < 0.0:
        t = math.atan(x[1] / x[0]) / tpi + 0.5
    return [10.0 * (x[2] - 10.0 * t), 10.0 * (math.sqrt(x[0] ** 2 + x[1] ** 2) - 1.0), x[2]]


def chebyquad(x):
    n = len(x)
    f = [0.0] * n
    for j in range(n):
        t1, t2 = 1.0, 2.0 * x[j] - 1.0
        t = 2.0 * t2
        for i in range(n):
            f[i] += t2
            t1, t2 = t2, t * t2 - t1
    for k in range(n):
        f[k] /= n
        if (k + 1) % 2 == 0:
            f[k] += 1.0 / ((k + 1.0) ** 2 - 1.0)
    return f


def brown_almost_linear(x):
    n = len(x)
    s = sum(x) - (n + 1.0)
    return [x[k] + s for k in range(n - 1)] + [float(np.prod(x)) - 1.0]


def discrete_boundary_value(x):
    n = len(x)
    h = 1.0 / (n + 1.0)
    f = []
    for k in range(n):
        t = (k + 1) * h + 1.0 + x[k]
        left = x[k - 1] if k > 0 else 0.0
        right = x[k + 1] if k < n - 1 else 0.0
        f.append(2.0 * x[k] - left - right + h * h * t ** 3 / 2.0)
    return f


def discrete_integral_equation(x):
    n = len(x)
    h = 1.0 / (n + 1.0)
    f = []
    for k in range(n):
        tk = (k + 1) * h
        below = sum((j + 1) * h * (x[j] + (j + 1) * h + 1.0) ** 3 for j in range(k + 1))
        above = sum((1.0 - (j + 1) * h) * (x[j] + (j + 1) * h + 1.0) ** 3 for j in range(k + 1, n))
        f.append(x[k] + h * ((1.0 - tk) * below + tk * above) / 2.0)
    return f


def trigonometric(x):
    n = len(x)
    s = sum(math.cos(v) for v in x)
    return [n - s + (k + 1) * (1.0 - math.cos(x[k])) - math.sin(x[k]) for k in range(n)]


def variably_dimensioned(x):
    n = len(x)
    s = sum((j + 1) * (x[j] - 1.0) for j in range(n))
    t = s * (1.0 + 2.0 * s * s)
    return [x[k] - 1.0 + (k + 1) * t for k in range(n)]


def broyden_tridiagonal(x):
    n = len(x)
    return [(3.0 - 2.0 * x[k]) * x[k] - (x[k - 1] if k > 0 else 0.0)
            - 2.0 * (x[k + 1] if k < n - 1 else 0.0) + 1.0 for k in range(n)]


def broyden_banded(x):
    n = len(x)
    f = []
    for k in range(n):
        s = sum(x[j] * (1.0 + x[j]) for j in range(max(0, k - 5), min(n - 1, k + 1) + 1) if j != k)
        f.append(x[k] * (2.0 + 5.0 * x[k] ** 2) + 1.0 - s)
    return f


def grid_start(n):
    h = 1.0 / (n + 1.0)
    return [(k + 1) * h * ((k + 1) * h - 1.0) for k in range(n)]


PROBLEMS = {
    "rosenbrock": (rosenbrock, [-1.2, 1.0]),
    "powell_singular": (powell_singular, [3.0, -1.0, 0.0, 1.0]),
    "powell_badly_scaled": (powell_badly_scaled, [0.0, 1.0]),
    "wood": (wood, [-3.0, -1.0, -3.0, -1.0]),
    "helical_valley": (helical_valley, [-1.0, 0.0, 0.0]),
    "chebyquad": (chebyquad, [(k + 1.0) / 6.0 for k in range(5)]),
    "brown_almost_linear": (brown_almost_linear, [0.5] * 10),
    "discrete_boundary_value": (discrete_boundary_value, grid_start(10)),
    "discrete_integral_equation": (discrete_integral_equation, grid_start(10)),
    "trigonometric": (trigonometric, [0.1] * 10),
    "variably_dimensioned": (variably_dimensioned, [1.0 - (k + 1.0) / 10.0 for k in range(10)]),
    "broyden_tridiagonal": (broyden_tridiagonal, [-1.0] * 10),
    "broyden_banded": (broyden_banded, [-1.0] * 10),
}


class Counted:
    """Records the points a function is evaluated at and counts the difference Jacobians."""

    def __init__(self, f):
        self.f = f
        self.points = []
        self.jacobians = 0
        self.base = None
        self.column = 0

    def __call__(self, x):
        x = np.array(x, dtype=float)
        self.classify(x)
        return self.f(x)

    def moves_one(self, base, x, k):
        d = np.nonzero(x != base)[0]
        return len(d) == 1 and d[0] == k

    def classify(self, x):
        if self.base is not None and self.moves_one(self.base, x, self.column):
            self.column += 1
            if self.column == len(x):
                self.jacobians += 1
                self.base = None
            return
        self.base = None
        for p in reversed(self.points):
            if self.moves_one(p, x, 0):
                self.base, self.column = p, 1
                if len(x) == 1:
                    self.jacobians += 1
                    self.base = None
                return
        self.points.append(x)


def fsolve_main():
    from scipy.optimize import fsolve
    xtol = float(sys.argv[2])
    for name in sys.argv[3:]:
        f, x0 = PROBLEMS[name]
        counted = Counted(f)
        x, info, ier, _ = fsolve(counted, np.array(x0), xtol=xtol, full_output=True)
        print(name, ier, info["nfev"], counted.jacobians, " ".join("%.17g" % v for v in x))


def main():
    if sys.argv[1] == "--fsolve":
        fsolve_main()
        return
    xtol, factor = float(sys.argv[1]), float(sys.argv[2])
    for name in sys.argv[3:]:
        f, x0 = PROBLEMS[name]
        r = root(f, np.array(x0), method="hybr", options={"xtol": xtol, "factor": factor})
        print(name, r.status, r.nfev, " ".join("%.17g" % v for v in r.x))


main()
