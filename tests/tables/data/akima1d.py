# Reference values of Akima's interpolation from scipy.
# Standard input: a line of abscissae, a line of ordinates, a line of points.
# Standard output: the slopes at the first and the last node, then one line per point with the
# value and the derivative (nan outside the nodes).
import sys
import numpy as np
from scipy.interpolate import Akima1DInterpolator

lines = sys.stdin.read().split("\n")
x, y, points = (np.array([float(w) for w in line.split()]) for line in lines[:3])
f = Akima1DInterpolator(x, y)
d = f.derivative()
print(repr(float(d(x[0]))), repr(float(d(x[-1]))))
for p in points:
    print(repr(float(f(p))), repr(float(d(p))))
