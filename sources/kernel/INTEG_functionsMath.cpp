// The checked mathematical functions outside their domain, the small numerical functions of
// model equations and the statistics of an array.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/TKI_numberText.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_sampleStatistics.h"

namespace {

// Report codes of issueFloatReport.
const int kDivisionCode = 917;
const int kSqrtCode = 941;
// Shared by log, log10 and the exp overflow report.
const int kLogCode = 942;
// Shared by acos and asin, so only the operation text tells the two apart in a report.
const int kArcCode = 943;
const int kPowCode = 944;

// The operand as the report shows it: 17 significant digits, digit noise trimmed.
std::string operand(double x)
{
    return formatReal(x, 17, -1.0, true);
}

// What the checked functions do outside their domain, given the plain result and the
// replacement: plain without a check, else the report (when there is a model) and the
// replacement.
double outside(INTEG_topClass* model, double plain, double replacement, const char* operation,
               int code, const char* formula, const std::string& operands, bool formulaIsWhole)
{
    // With no model there is no setting to ask and nowhere to report, so the replacement is used
    // silently.
    if (model == nullptr) return replacement;
    // With the check off the caller gets the plain library result, which may be NaN or infinite.
    if (!model->configCheckBadOper()) return plain;
    model->issueFloatReport(operation, code, formula != nullptr ? formula : "", operands.c_str(),
                            formulaIsWhole);
    return replacement;
}

}  // namespace

// Takes the exp(x) already computed as result and sorts out the unusual ones. A finite one becomes
// 0.0 with no report, as for exp(-800). An infinite or NaN one goes through outside and becomes
// DBL_MAX, as for exp(800).
double INTEG_functions::expOutside(double x, double result, const char* formula)
{
    INTEG_topClass* model = mainModelPtr();
    // Tested before the underflow case, so with the check off even a subnormal result is passed on
    // unchanged.
    if (model != nullptr && !model->configCheckBadOper()) return result;
    if (!std::isnan(result) && !std::isinf(result)) return 0.0;  // zero or subnormal
    return outside(model, result, DBL_MAX, "exp", kLogCode, formula,
                   "\"exp(" + operand(x) + ")\"", true);
}

double INTEG_functions::powOutside(double x, double y, const char* formula)
{
    // A whole exponent is defined for a negative base, for instance (-2)**3 = -8, so it is neither
    // checked nor reported.
    if (std::fmod(y, 1.0) == 0.0) return std::pow(x, y);
    // The replacement drops the sign of the base: (-4)**0.5 is NaN in plain form and becomes 2.
    return outside(mainModelPtr(), std::pow(x, y), std::pow(std::fabs(x), y), "pow", kPowCode,
                   formula, operand(x) + "**" + operand(y), false);
}

double INTEG_functions::acosOutside(double x, const char* formula)
{
    // The replacement is acos(1.0), which is 0, whatever the value of x.
    return outside(mainModelPtr(), std::acos(x), std::acos(1.0), "acos", kArcCode, formula,
                   "acos(" + operand(x) + ")", false);
}

double INTEG_functions::asinOutside(double x, const char* formula)
{
    return outside(mainModelPtr(), std::asin(x), std::asin(1.0), "asin", kArcCode, formula,
                   "asin(" + operand(x) + ")", false);
}

double INTEG_functions::log10Outside(double x, const char* formula)
{
    // The argument is replaced by 1e-6, so the result is -6 however far x lies outside the domain.
    return outside(mainModelPtr(), std::log10(x), std::log10(1e-6), "log10", kLogCode, formula,
                   "log10(" + operand(x) + ")", false);
}

double INTEG_functions::logOutside(double x, const char* formula)
{
    // As for log10, the argument becomes 1e-6, which gives about -13.8.
    return outside(mainModelPtr(), std::log(x), std::log(1e-6), "log", kLogCode, formula,
                   "log(" + operand(x) + ")", false);
}

double INTEG_functions::sqrtOutside(double x, const char* formula)
{
    // The replacement continues the root as an odd function, as ssqrt does: x = -4 gives -2.
    return outside(mainModelPtr(), std::sqrt(x), -std::sqrt(std::fabs(x)), "sqrt", kSqrtCode,
                   formula, "sqrt(" + operand(x) + ")", false);
}

double INTEG_functions::divOutside(double x, double y, const char* formula)
{
    double replacement;
    // The replacement depends on x alone. NaN stays NaN, zero stays zero, and any other finite x
    // of ordinary size gives about 1e7 with the sign of x: -3 / (3 * 1e-7) is -1e7.
    if (std::isnan(x))
        replacement = x;
    else if (x == 0.0)
        replacement = x * 1000000.0;
    else
        replacement = x / (std::fabs(x) * 1e-7);
    return outside(mainModelPtr(), x / y, replacement, "division", kDivisionCode, formula,
                   operand(x) + " / " + operand(y), false);
}

// --- small numerical functions -----------------------------------------------------------------

bool INTEG_functions::validReal(const double& x)
{
    return isFiniteReal(&x);
}

bool INTEG_functions::isZeroReal(const double& x, double tolerance)
{
    return isNearZero(&x, tolerance);
}

bool INTEG_functions::areEqualReal(const double& a, const double& b, double tolerance)
{
    return isNearlyEqual(&a, &b, tolerance);
}

int INTEG_functions::rem(int a, int b)
{
    // The remainder of INT_MIN by -1 is 0, but its division overflows and traps.
    if (b == 0 || b == -1) return 0;
    // The result takes the sign of the dividend: rem(-7, 3) is -1.
    return a % b;
}

double INTEG_functions::cabs(double x)
{
    return std::fabs(x);
}

// A square that keeps the sign of x, so it stays monotonic through zero: -3 gives -9.
double INTEG_functions::spow2(double x)
{
    return x * std::fabs(x);
}

// The inverse of spow2: -9 gives -3. NaN fails the comparison, takes the second branch and stays
// NaN.
double INTEG_functions::ssqrt(double x)
{
    return x >= 0.0 ? std::sqrt(x) : -std::sqrt(-x);
}

// Smooth form of spow2. Far from zero the h term vanishes and the result approaches x * |x|; near
// zero it is almost linear with slope h = |eps| / 2, so the derivative does not vanish there. With
// eps = 0.2 the slope at zero is 0.1. The tenth power overflows once |x| passes about 6e30.
double INTEG_functions::fpow2(double x, double eps)
{
    const double h = std::fabs(eps * 0.5);
    return x * std::pow(std::pow(std::fabs(x), 10.0) + std::pow(h, 10.0), 0.1);
}

// Derivative of fpow2 with respect to x, so the two must change together. It runs from h at x = 0
// to about 2 * |x| far away. With x and eps both 0 the second term is 0 times infinity, which is
// NaN, so eps must be nonzero where x can reach 0.
double INTEG_functions::dfpow2(double x, double eps)
{
    const double h = std::fabs(eps * 0.5);
    const double a10 = std::pow(std::fabs(x), 10.0);
    const double s = a10 + std::pow(h, 10.0);
    return std::pow(s, 0.1) + a10 * std::pow(s, -0.9);
}

// Smooth form of ssqrt. Far from zero it approaches x / sqrt(|x|); at zero the slope is 1 /
// sqrt(h) instead of infinite, for instance 10 with eps = 0.02. With x and eps both 0 it is 0
// times infinity, hence NaN.
double INTEG_functions::fsqrt(double x, double eps)
{
    const double h = std::fabs(eps * 0.5);
    return x * std::pow(std::pow(std::fabs(x), 5.0) + std::pow(h, 5.0), -0.1);
}

// Derivative of fsqrt with respect to x. Far from zero the second term takes away half of the
// first, leaving 0.5 / sqrt(|x|), the slope of the plain root.
double INTEG_functions::dfsqrt(double x, double eps)
{
    const double h = std::fabs(eps * 0.5);
    const double a = std::fabs(x);
    const double s = std::pow(a, 5.0) + std::pow(h, 5.0);
    return std::pow(s, -0.1) - (a * 0.1) * 5.0 * std::pow(a, 4.0) * std::pow(s, -1.1);
}

// --- statistics ------------------------------------------------------------------------------

bool INTEG_functions::eGetStatisticsForArrayReal(int n, double* const values, double* mean,
                                                 double* standardDeviation, double* median,
                                                 double* mode, double* variance,
                                                 double* skewness, double* kurtosis,
                                                 double* minimum, double* maximum, double* range)
{
    // Returns before any output is written, so the caller's variables keep their old values on
    // false.
    if (n < 1 || values == nullptr) return false;
    const std::size_t count = static_cast<std::size_t>(n);
    double low = values[0], high = values[0];
    for (std::size_t i = 1; i < count; ++i) {
        // A NaN in values[0] stays as both extremes, because no comparison with it is true; a
        // later NaN is passed over.
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
    }
    const t_sampleMoments moments = sampleMoments(values, count);
    // Sorting works on a copy so that the caller's array keeps its order. sortedMedian and
    // sortedMode need the sorted sample, so sortSample must run before them.
    std::vector<double> sorted(values, values + count);
    sortSample(sorted);

    // Each output pointer may be null, which lets a caller ask for some of the statistics only.
    auto put = [](double* out, double value) {
        if (out != nullptr) *out = value;
    };
    put(minimum, low);
    put(maximum, high);
    put(range, high - low);
    put(mean, moments.mean);
    put(variance, moments.variance);
    put(standardDeviation, moments.standardDeviation);
    put(skewness, moments.skewness);
    put(kurtosis, moments.kurtosis);
    put(median, sortedMedian(sorted));
    put(mode, sortedMode(sorted));
    return true;
}
