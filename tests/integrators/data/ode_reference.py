#!/usr/bin/python3
"""Reference solutions of the explicit-method test problems by scipy's integrators.

Usage: ode_reference.py PROBLEM METHOD rtol atol TEND
PROBLEM: vanderpol (mu = 1, from (2, 0) at t = 0), vanderpol1000 (the stiff one, mu = 1000, in
Lienard's form x' = mu (x - x^3/3 - y), y' = x / mu from (2, -2/3): the same x, with the
relaxation's jumps along x alone).
METHOD: a method of scipy.integrate.solve_ivp (DOP853, RK45, ...).
Prints one line: the number of accepted steps, then every component at TEND (%.17g).
"""
import sys

from scipy.integrate import solve_ivp


def vanderpol_with(mu):
    def problem():
        def f(t, y):
            return [y[1], mu * (1.0 - y[0] ** 2) * y[1] - y[0]]
        return f, [2.0, 0.0]
    return problem



def vanderpol_lienard():
    mu = 1000.0

    def f(t, y):
        return [mu * (y[0] - y[0] ** 3 / 3.0 - y[1]), y[0] / mu]
    return f, [2.0, -2.0 / 3.0]


PROBLEMS = {"vanderpol": vanderpol_with(1.0), "vanderpol1000": vanderpol_lienard}


def main():
    problem, method = sys.argv[1], sys.argv[2]
    rtol, atol, t_end = (float(v) for v in sys.argv[3:6])
    f, y0 = PROBLEMS[problem]()
    sol = solve_ivp(f, (0.0, t_end), y0, method=method, rtol=rtol, atol=atol)
    if not sol.success:
        sys.exit(sol.message)
    print(len(sol.t) - 1, " ".join("%.17g" % v for v in sol.y[:, -1]))


if __name__ == "__main__":
    main()
