# The abscissae where scipy's natural cubic spline through rising values takes given values,
# found by brentq in the node interval whose values bracket each target.
# Standard input: a line of nodes, a line of values, a line of targets.
# Standard output: one abscissa per target.
import sys
import numpy as np
from scipy.interpolate import CubicSpline
from scipy.optimize import brentq

lines = [line for line in sys.stdin.read().split("\n") if line.strip()]
a, f, targets = (np.array([float(w) for w in line.split()]) for line in lines[:3])
cs = CubicSpline(a, f, bc_type="natural")
for y in targets:
    k = int(np.searchsorted(f, y)) - 1
    k = min(max(k, 0), len(a) - 2)
    print(repr(brentq(lambda t: float(cs(t)) - y, a[k], a[k + 1], xtol=1e-15)))
