// The random sample vector: drawing through the distribution generators (the triangular one
// from uniform reals), the statistics, the class counts and the texts.
#include "kernel/ERandomVector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "MVC/MVC_builtinSymbols.h"
#include "core/TKI_numberText.h"
#include "kernel/INTEG_sampleStatistics.h"
#include "kernel/RDI_randomDistributions.h"

namespace {

// Catalogue "RUV:99:244:01:98 %s\n".
const int kFatalMessage = 244;
const char* const kUnknownDistribution = "*** ERROR ***: Random distribution unknown\n";
const char* const kTriangularLimits =
    "*** ERROR ***: Triangular distribution parameters must be a < b and a <= m <= b\n";
const char* const kParameters = "Error in distribution parameters";

// Truncated toward zero and held to the int range (NaN gives 0).
int truncatedInt(double value)
{
    // NaN is tested first because every comparison with it is false, so it would otherwise reach
    // the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // A cast of a double outside the int range is undefined, so both ends are caught before it:
    // 3e9 gives INT_MAX, while -2.7 passes through and gives -2.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// A real in the general format with `precision` significant digits.
std::string general(double value, int precision)
{
    return INTEG_functions::realToString(nullptr, value, precision);
}

}  // namespace

ERandomVector::ERandomVector(void* owner)
    : INTEG_functions(static_cast<INTEG_topClass*>(owner)), m_distribution(DISTR_NONE)
{
}

bool ERandomVector::refuse(const std::string& text)
{
    // The report may throw, so a caller must have the sample in its final state before calling
    // refuse.
    eRunErrReport(kFatalMessage, text);
    return false;
}

bool ERandomVector::populate(int count, int distribution, double p1, double p2, double p3)
{
    // Returns before any member is touched, so the previous sample, code and parameters survive.
    if (count < 1) return false;
    // The storage gets its full length here because the generators write through a bare pointer;
    // earlier values, appended ones included, are dropped.
    m_values.assign(static_cast<std::size_t>(count), 0.0);
    m_distribution = distribution;
    m_param1 = p1;
    m_param2 = p2;
    m_param3 = p3;
    // An unset seed is passed on as -1. A set seed above -2 and not above -1 truncates to the same
    // -1, so the generators cannot tell it from an unset one.
    const int seed = m_seed == notSet ? -1 : truncatedInt(m_seed);
    double* v = m_values.data();

    // A refusal is reported only once the generator has left: the report may throw.
    std::string refusal;
    try {
        switch (distribution) {
        case DISTR_UNIFORM: RDI::generateUniform(v, count, p1, p2, seed); break;
        case DISTR_BERNOULLI: RDI::generateBernoulli(v, count, p1, seed); break;
        case DISTR_BINOMIAL: RDI::generateBinomial(v, count, truncatedInt(p1), p2, seed); break;
        case DISTR_NORMAL: RDI::generateNormal(v, count, p1, p2, seed); break;
        case DISTR_POISSON: RDI::generatePoisson(v, count, p1, seed); break;
        case DISTR_EXPONENTIAL: RDI::generateExponential(v, count, p1, seed); break;
        case DISTR_GAMMA: RDI::generateGamma(v, count, p1, p2, seed); break;
        case DISTR_LOG_NORMAL: RDI::generateLogNormal(v, count, p1, p2, seed); break;
        case DISTR_CHI_SQUARED: RDI::generateChiSquared(v, count, p1, seed); break;
        case DISTR_CAUCHY: RDI::generateCauchy(v, count, p1, p2, seed); break;
        case DISTR_FISHER_F: RDI::generateFisherF(v, count, p1, p2, seed); break;
        case DISTR_STUDENT_T: RDI::generateStudentT(v, count, p1, seed); break;
        case DISTR_WEIBULL: RDI::generateWeibull(v, count, p1, p2, seed); break;
        case DISTR_NEG_BINOMIAL: RDI::generateNegBinomial(v, count, truncatedInt(p1), p2, seed); break;
        case DISTR_UNIFORM_INT: {
            // The integer generator fills ints, so it needs its own buffer; the copy into doubles
            // is exact for 32-bit values.
            std::vector<int> integers(static_cast<std::size_t>(count), 0);
            RDI::generateUniform(integers.data(), count, truncatedInt(p1), truncatedInt(p2), seed);
            std::copy(integers.begin(), integers.end(), m_values.begin());
            break;
        }
        case DISTR_GEOMETRIC: RDI::generateGeometric(v, count, p1, seed); break;
        case DISTR_TRIANGULAR:
            if (!drawTriangular(count, p1, p2, p3, seed)) refusal = kTriangularLimits;
            break;
        default: refusal = kUnknownDistribution; break;
        }
    } catch (const std::logic_error& e) {
        // Argument and domain errors of the standard library derive from logic_error, so their own
        // text becomes the message; other exceptions get the general text below.
        refusal = e.what();
    } catch (...) {
        refusal = kParameters;
    }
    if (refusal.empty()) return true;
    // A generator may have filled part of the sample before throwing. The zeros are written before
    // the report, so they are in place even when it throws.
    std::fill(m_values.begin(), m_values.end(), 0.0);
    return refuse(refusal);
}

bool ERandomVector::drawTriangular(int count, double a, double b, double m, int seed)
{
    // Written as a negated condition so that a NaN limit is refused too. a < b also keeps the
    // divisor in triangularVariate above zero.
    if (!(a < b && a <= m && m <= b)) return false;
    RDI::generateUniform(m_values.data(), count, 0.0, 1.0, seed);
    // Each uniform real is replaced in place by its variate; populate has already given m_values
    // its count elements.
    for (double& u : m_values) u = triangularVariate(u, a, b, m);
    return true;
}

// The branches meet at the mode. With a = 0, b = 4, m = 1 the split is 1/4: u = 0.25 gives 0 +
// sqrt(0.25 * 4 * 1) = 1, and the upper formula gives 4 - sqrt(0.75 * 4 * 3) = 1 as well.
double ERandomVector::triangularVariate(double u, double a, double b, double m)
{
    // u = 0 belongs to the lower branch, where it gives a.
    if (u <= (m - a) / (b - a)) return a + std::sqrt(u * (b - a) * (m - a));
    return b - std::sqrt((1.0 - u) * (b - a) * (b - m));
}

bool ERandomVector::populateSorted(int count, int distribution, double p1, double p2, double p3)
{
    if (!populate(count, distribution, p1, p2, p3)) return false;
    sort();
    return true;
}

bool ERandomVector::append(double x)
{
    m_values.push_back(x);
    return true;
}

void ERandomVector::clear()
{
    m_values.clear();
    m_distribution = DISTR_NONE;
    m_param1 = m_param2 = m_param3 = notSet;
}

void ERandomVector::sort()
{
    sortSample(m_values);
}

double ERandomVector::at(int i) const
{
    // The range check comes before the subtraction, so 0 and negative positions never turn into a
    // huge unsigned index.
    if (i < 1 || i > size()) return notSet;
    return m_values[static_cast<std::size_t>(i - 1)];
}

int ERandomVector::size() const
{
    return m_values.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(m_values.size());
}

// --- statistics ------------------------------------------------------------------------------

std::vector<double> ERandomVector::sortedCopy() const
{
    // Sorting a copy keeps these queries const and the drawing order intact, at the price of a
    // copy and a sort per call.
    std::vector<double> sorted(m_values);
    sortSample(sorted);
    return sorted;
}

double ERandomVector::mean() const
{
    // The moments are recomputed from the whole sample at each call, as in the four queries below;
    // nothing is cached that append or sort would have to invalidate.
    return m_values.empty() ? notSet : sampleMoments(m_values.data(), m_values.size()).mean;
}

double ERandomVector::variance() const
{
    return m_values.empty() ? notSet : sampleMoments(m_values.data(), m_values.size()).variance;
}

double ERandomVector::stdDev() const
{
    return m_values.empty() ? notSet
                            : sampleMoments(m_values.data(), m_values.size()).standardDeviation;
}

double ERandomVector::skewness() const
{
    return m_values.empty() ? notSet : sampleMoments(m_values.data(), m_values.size()).skewness;
}

double ERandomVector::kurtosis() const
{
    return m_values.empty() ? notSet : sampleMoments(m_values.data(), m_values.size()).kurtosis;
}

double ERandomVector::median() const
{
    return m_values.empty() ? notSet : sortedMedian(sortedCopy());
}

double ERandomVector::mode() const
{
    return m_values.empty() ? notSet : sortedMode(sortedCopy());
}

double ERandomVector::minv() const
{
    // On an empty sample min_element returns end(), which must not be dereferenced.
    return m_values.empty() ? notSet : *std::min_element(m_values.begin(), m_values.end());
}

double ERandomVector::maxv() const
{
    return m_values.empty() ? notSet : *std::max_element(m_values.begin(), m_values.end());
}

double ERandomVector::range() const
{
    return m_values.empty() ? 0.0 : maxv() - minv();
}

// --- classes and texts -------------------------------------------------------------------------

bool ERandomVector::segments(int n, double* limits, int* counts) const
{
    if (m_values.empty() || n < 1 || limits == nullptr || counts == nullptr) return false;
    // A single class takes its limits directly from the extremes, without accumulated rounding,
    // and counts the whole sample.
    if (n == 1) {
        limits[0] = minv();
        limits[1] = maxv();
        counts[0] = size();
        return true;
    }
    // For the values 1 to 5 and n = 2 the width is 2, the limits are 1, 3, 5 and the counts 3 and
    // 2, since 3 stays in the lower class. Equal values give width 0 and all land in class 0.
    const double width = range() / n;
    limits[0] = minv();
    for (int k = 1; k <= n; ++k) limits[k] = limits[k - 1] + width;
    std::fill(counts, counts + n, 0);
    for (const double v : m_values) {
        int k = 0;
        while (k < n && !(limits[k] <= v && v <= limits[k + 1])) ++k;
        // The search ends at n when no class holds the value. Rounding in the summed limits can
        // leave the maximum just above the last one; a NaN fits neither branch and is not counted.
        if (k < n) {
            ++counts[k];
        } else if (v > limits[n]) {
            ++counts[n - 1];
            limits[n] = v;
        }
    }
    return true;
}

std::string ERandomVector::histogram(int n, int width, int precision) const
{
    // Checked before the vectors are sized, because a negative n would convert to an enormous
    // length.
    if (n < 1) return std::string();
    std::vector<double> limits(static_cast<std::size_t>(n) + 1);
    std::vector<int> counts(static_cast<std::size_t>(n));
    if (!segments(n, limits.data(), counts.data())) return std::string();
    const int largest = *std::max_element(counts.begin(), counts.end());
    std::string text;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // The product is formed in double, so a large width cannot overflow int. Width 50 with
        // count 3 and largest 4 gives 37.5, hence 37 stars.
        const double stars = largest > 0 ? std::trunc(static_cast<double>(width) * counts[k] / largest) : 0.0;
        text += std::string(stars > 0.0 ? static_cast<std::size_t>(stars) : 0, '*');
        text += " (" + general(limits[k], precision) + "/" + general(limits[k + 1], precision) +
                " Probab: " + general(100.0 * counts[k] / size(), precision) + "%)\n";
    }
    return text;
}

std::string ERandomVector::statAsString(int precision) const
{
    std::string text;
    // The range test skips the line for DISTR_NONE and for an unknown code, which a refused
    // populate also stores.
    if (m_distribution >= DISTR_UNIFORM && m_distribution <= DISTR_TRIANGULAR)
        text += std::string("RandomDistribution: ") + distributionLiteral(m_distribution) + "\n";
    auto g = [precision](double value) { return general(value, precision); };
    // An empty sample prints the not-set number here, 2.22507e-308 at precision 6, rather than a
    // blank.
    text += "Mean: " + g(mean()) + "\tStandard Deviation: " + g(stdDev()) + "\n";
    text += "MinVal: " + g(minv()) + "\tMaxVal: " + g(maxv()) + "\tRange: " + g(range()) + "\n";
    text += "Skewness: " + g(skewness()) + "\tKurtosis: " + g(kurtosis()) + "\n";
    text += "Median: " + g(median()) + "\tMode: " + g(mode()) + "\tVariance: " + g(variance()) + "\n";
    return text;
}

std::string ERandomVector::asString(int digits) const
{
    std::string text;
    for (const double v : m_values) text += formatReal(v, digits, -1.0, true) + " ";
    return text;
}
