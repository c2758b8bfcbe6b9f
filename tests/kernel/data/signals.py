# Reference values of the signal functions and time tables with numpy. Reads one time per line
# on standard input and writes, per time, the eight references separated by blanks:
# step(t, 5), ramp(t, 3), pulse(t, 10, 2), square(t, 4), the step and linear readings of the
# table (0, 1), (10, 2), (20, 3) (extrapolated beyond 20), and the step and linear readings of
# the table (0, 1), (2, 4), (5, -2), (8, 1) repeated every 8.
import sys

import numpy as np

t = np.array([float(line) for line in sys.stdin if line.strip()])

step = np.where(t >= 5.0, 1.0, 0.0)
ramp = np.mod(t, 3.0)
pulse = np.where(np.mod(t, 10.0) <= 2.0, 1.0, 0.0)
square = np.where(np.mod(t, 4.0) <= 2.0, 1.0, 0.0)

x = np.array([0.0, 10.0, 20.0])
y = np.array([1.0, 2.0, 3.0])
table_step = y[np.clip(np.searchsorted(x, t, side="right") - 1, 0, len(x) - 1)]
beyond = y[-2] + (t - x[-2]) * (y[-1] - y[-2]) / (x[-1] - x[-2])
table_interp = np.where(t > x[-1], beyond, np.interp(t, x, y))

px = np.array([0.0, 2.0, 5.0, 8.0])
py = np.array([1.0, 4.0, -2.0, 1.0])
tau = np.mod(t, 8.0)
period_step = py[np.clip(np.searchsorted(px, tau, side="right") - 1, 0, len(px) - 1)]
period_interp = np.interp(tau, px, py)

for row in zip(step, ramp, pulse, square, table_step, table_interp, period_step, period_interp):
    print(" ".join(repr(float(v)) for v in row))
