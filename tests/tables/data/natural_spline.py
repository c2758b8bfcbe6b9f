# Reference values of tensor-product natural cubic splines from scipy, continued outside the
# nodes of each axis by the straight line of the end slope.
# Argument: the number of axes d (1 to 3).
# Standard input: one line per axis with its nodes, a line with the values (last-axis index
# fastest), then one line per point with its d coordinates.
# Standard output: per point the value and the derivative along each axis.
import sys
import numpy as np
from scipy.interpolate import CubicSpline


def stage(a, f, x, nu):
    """The natural spline through (a, f) at x (derivative order nu), linear outside."""
    cs = CubicSpline(a, f, bc_type="natural")
    for end in (a[0], a[-1]):
        if (x < a[0] and end == a[0]) or (x > a[-1] and end == a[-1]):
            slope = float(cs(end, 1))
            return float(cs(end)) + slope * (x - end) if nu == 0 else slope
    return float(cs(x, nu))


def tensor(axes, v, p, along):
    """The tensor spline at p, differentiated once along axis `along` (-1: not at all)."""
    if len(axes) == 1:
        return stage(axes[0], v, p[0], 1 if along == 0 else 0)
    inner = [tensor(axes[1:], v[i], p[1:], along - 1) for i in range(len(axes[0]))]
    return stage(axes[0], np.array(inner), p[0], 1 if along == 0 else 0)


d = int(sys.argv[1])
lines = [line for line in sys.stdin.read().split("\n") if line.strip()]
axes = [np.array([float(w) for w in lines[a].split()]) for a in range(d)]
v = np.array([float(w) for w in lines[d].split()]).reshape([len(a) for a in axes])
for line in lines[d + 1:]:
    p = [float(w) for w in line.split()]
    out = [tensor(axes, v, p, -1)] + [tensor(axes, v, p, a) for a in range(d)]
    print(" ".join(repr(x) for x in out))
