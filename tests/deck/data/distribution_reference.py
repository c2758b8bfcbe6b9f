#!/usr/bin/python3
"""Reference values of random distributions by scipy.stats, for the sweep tests.

Usage: distribution_reference.py EXPRESSION [EXPRESSION ...]
Each EXPRESSION is a frozen distribution of scipy.stats written without the module name, such as
"gamma(2, scale=0.5)". Prints one line per expression: the mean and the standard deviation
("nan" when the distribution has none), then for the probabilities 0.05, 0.25, 0.5, 0.75 and 0.95
the quantile x and the distribution function at x (the two differ for a discrete distribution),
all as %.17g.
"""
import math
import sys

from scipy import stats

PROBABILITIES = (0.05, 0.25, 0.5, 0.75, 0.95)


def main():
    for expression in sys.argv[1:]:
        distribution = eval("stats." + expression, {"stats": stats, "math": math})
        mean, variance = distribution.stats(moments="mv")
        mean, variance = float(mean), float(variance)
        deviation = math.sqrt(variance) if math.isfinite(variance) else float("nan")
        values = [mean if math.isfinite(mean) else float("nan"), deviation]
        for p in PROBABILITIES:
            x = float(distribution.ppf(p))
            values += [x, float(distribution.cdf(x))]
        print(" ".join("%.17g" % v for v in values))


main()
