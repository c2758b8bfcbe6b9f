# Reference values of bilinear interpolation from scipy, continued linearly outside the grid.
# Standard input: a line with the first axis, a line with the second axis, a line with the
# values (second-axis index fastest), then one line per point "p1 p2".
# Standard output: per point the value and the derivatives along both axes (central differences
# of half-width h inside the point's cell, exact for a function linear along each axis).
import sys
import numpy as np
from scipy.interpolate import RegularGridInterpolator

lines = [line for line in sys.stdin.read().split("\n") if line.strip()]
a1 = np.array([float(w) for w in lines[0].split()])
a2 = np.array([float(w) for w in lines[1].split()])
v = np.array([float(w) for w in lines[2].split()]).reshape(len(a1), len(a2))
f = RegularGridInterpolator((a1, a2), v, method="linear", bounds_error=False, fill_value=None)
h = 1e-6
for line in lines[3:]:
    p1, p2 = (float(w) for w in line.split())
    value = f([[p1, p2]])[0]
    d1 = (f([[p1 + h, p2]])[0] - f([[p1 - h, p2]])[0]) / (2 * h)
    d2 = (f([[p1, p2 + h]])[0] - f([[p1, p2 - h]])[0]) / (2 * h)
    print(repr(float(value)), repr(float(d1)), repr(float(d2)))
