#!/usr/bin/python3
"""Implicit Euler on Robertson's kinetics (ODE form, from (1, 0, 0) at t = 0), solved step by step by a
plain Newton iteration: the exact Jacobian at every iterate, from the step's start, until the correction is
below the last digits. It shares nothing with the runtime. Its output, rober_implicit_euler.csv beside it, is
what the methods whose step is implicit Euler (AM1, the backward-Euler methods) must reproduce at fixed steps
h = 40 / N over [0, 40]: rows at t = 4, 8, ..., 40 for N = 10, 100, 400, 1000.

Run by hand with Debian's interpreter when the cases change, and commit the output:
    /usr/bin/python3 tests/decks/data/rober_implicit_euler.py
It writes nothing when a check fails: every step converged, every concentration stays non-negative (the
step's equations have other roots, with a negative Y2), and Y1 + Y2 + Y3 = 1 to 1e-14.
"""
import os
import sys

import numpy as np

K1, K2, K3 = 0.04, 1e4, 3e7
STEP_COUNTS = (10, 100, 400, 1000)
END = 40.0
ROWS = 10  # one row every END / ROWS


def rates(y):
    return np.array([-K1 * y[0] + K2 * y[1] * y[2],
                     K1 * y[0] - K2 * y[1] * y[2] - K3 * y[1] * y[1],
                     K3 * y[1] * y[1]])


def jacobian(y):
    return np.array([[-K1, K2 * y[2], K2 * y[1]],
                     [K1, -K2 * y[2] - 2.0 * K3 * y[1], -K2 * y[1]],
                     [0.0, 2.0 * K3 * y[1], 0.0]])


def implicit_euler_step(y0, h):
    """The root of y - y0 - h f(y) = 0 that Newton's iteration finds from y0."""
    y = y0.copy()
    for _ in range(50):
        correction = np.linalg.solve(np.eye(3) - h * jacobian(y), -(y - y0 - h * rates(y)))
        y = y + correction
        if np.all(np.abs(correction) <= 4e-16 * np.maximum(np.abs(y), 1e-300)):
            return y
    raise RuntimeError("no convergence from %r with h = %g" % (y0, h))


def run(steps):
    h = END / steps
    y = np.array([1.0, 0.0, 0.0])
    rows = []
    per_row = steps // ROWS
    for k in range(1, steps + 1):
        y = implicit_euler_step(y, h)
        if np.any(y < 0.0) or abs((y[0] - 1.0) + y[1] + y[2]) > 1e-14:
            raise RuntimeError("step %d of N = %d left the physical root: %r" % (k, steps, y))
        if k % per_row == 0:
            rows.append((steps, END * (k // per_row) / ROWS, y[0], y[1], y[2]))
    return rows


def main():
    rows = [row for steps in STEP_COUNTS for row in run(steps)]
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "rober_implicit_euler.csv")
    with open(out, "w", newline="\n") as f:
        f.write("N,TIME,Y1,Y2,Y3\n")
        for n, t, y1, y2, y3 in rows:
            f.write("%d,%.17g,%.17g,%.17g,%.17g\n" % (n, t, y1, y2, y3))
    return 0


if __name__ == "__main__":
    sys.exit(main())
