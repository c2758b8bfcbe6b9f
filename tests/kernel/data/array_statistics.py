# Reference statistics of a sample with numpy and scipy.stats: 1,000 gamma variates (shape 2) of
# numpy.random.default_rng(1). Writes the values on the first line, then the mean, the population
# variance, the median, the skewness and the kurtosis (not reduced by 3), all as exact reprs.
import numpy as np
from scipy import stats

values = np.random.default_rng(1).gamma(2.0, size=1000)
print(" ".join(repr(float(v)) for v in values))
print(" ".join(repr(float(v)) for v in (
    np.mean(values),
    np.var(values),
    np.median(values),
    stats.skew(values),
    stats.kurtosis(values, fisher=False),
)))
