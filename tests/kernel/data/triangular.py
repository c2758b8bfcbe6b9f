# Reference quantiles of the triangular distribution with scipy.stats.triang. Reads lines of
# "u a b m" (uniform value, lower limit, upper limit, mode) on standard input and writes, per
# line, the quantile of u as an exact repr.
import sys

from scipy import stats

for line in sys.stdin:
    if not line.strip():
        continue
    u, a, b, m = (float(v) for v in line.split())
    print(repr(float(stats.triang.ppf(u, (m - a) / (b - a), loc=a, scale=b - a))))
