# Reference values of linear interpolation on a regular grid from scipy, continued linearly
# outside the grid. Argument: the number of axes d (2 when absent).
# Standard input: one line per axis with its nodes, a line with the values (last-axis index
# fastest), then one line per point with its d coordinates.
# Standard output: per point the value and the derivative along each axis (central differences
# of half-width h inside the point's cell, exact for a function linear along each axis).
import sys
import numpy as np
from scipy.interpolate import RegularGridInterpolator

d = int(sys.argv[1]) if len(sys.argv) > 1 else 2
lines = [line for line in sys.stdin.read().split("\n") if line.strip()]
axes = [np.array([float(w) for w in lines[a].split()]) for a in range(d)]
v = np.array([float(w) for w in lines[d].split()]).reshape([len(a) for a in axes])
f = RegularGridInterpolator(tuple(axes), v, method="linear", bounds_error=False, fill_value=None)
h = 1e-6
for line in lines[d + 1:]:
    p = np.array([float(w) for w in line.split()])
    out = [float(f([p])[0])]
    for a in range(d):
        step = np.zeros(d)
        step[a] = h
        out.append(float((f([p + step])[0] - f([p - step])[0]) / (2 * h)))
    print(" ".join(repr(x) for x in out))
