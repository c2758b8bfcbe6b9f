// The checked mathematical functions: their replacements and reports outside the domain, the
// C library's results inside it, the smoothed powers against their numerical derivatives, and
// the array statistics against numpy and scipy.stats.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_functions.h"
#include "screen_capture.h"
#include "simula_fixture.h"
#include "test_support.h"

using testsupport::TestSimula;

namespace {

// A model that is its own function library.
class MathModel : public TestSimula {
public:
    // The action decides what a bad operation does: SEV_WARNING replaces the result and reports,
    // SEV_DISABLE returns the plain result, and SEV_FATAL throws.
    explicit MathModel(int action)
    {
        setMainModelPtr(this);
        badOperAction = action;
    }
};

// Returns its argument unchanged, despite the name. It wraps both operands of the reference
// division below.
double bits(double x)
{
    return x;
}

// Stricter than ==, since it tells -0.0 from 0.0. Two NaNs may differ in their bits, so callers
// that expect NaN test with isnan instead.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Runs each call twice, on a model that reports and on a library without a model. Both must give
// the same replacement, bit for bit, but just the first may write to the screen and the list.
TEST(CheckedMath, ReplacementsAndReportsOutsideTheDomain)
{
    struct Case {
        const char* what;
        // Takes the library by reference, so that one entry serves both the model and the library
        // without a model.
        std::function<double(INTEG_functions&)> call;
        double result;
        // The banner and the text of the report; null for none.
        const char* banner;
        // Null next to a banner means that the wording is not compared; the report itself is still
        // required.
        const char* message;
    };
    // The code reads severity, error code, category and source after the prefix. Roots,
    // logarithms, arc functions, powers and divisions each have their own error code, and exp
    // shares the one for logarithms.
    const char* const sqrtBanner = "***  WARNING level 1 (code RUV:7:941:11:98)  ***";
    const char* const logBanner = "***  WARNING level 1 (code RUV:7:942:11:98)  ***";
    const char* const arcBanner = "***  WARNING level 1 (code RUV:7:943:11:98)  ***";
    const char* const powBanner = "***  WARNING level 1 (code RUV:7:944:11:98)  ***";
    const char* const divBanner = "***  WARNING level 1 (code RUV:7:917:11:98)  ***";
    // Logarithms of arguments that are not positive use 1e-6 instead, so log10(-3) gives -6. The
    // root of -4 is -2, the negated root of the absolute value. A division by zero uses the
    // numerator's size times 1e-7 as denominator. A negative base with a broken exponent loses its
    // sign, so -8 to the power 1/3 gives 2. The arc functions return their value at 1 even for
    // -1.5. Overflow in exp is reported and gives DBL_MAX, while underflow becomes 0 silently.
    const Case cases[] = {
        {"log(0)", [](INTEG_functions& f) { return f._log(0.0, "p"); }, std::log(1e-6), logBanner,
         "Bad-numerical-operation(log): Invalid arithmetic operation detected  when making \"log(0)\". "
         "Source code formula was written as \"log(p)\""},
        {"log10(-3)", [](INTEG_functions& f) { return f._log10(-3.0, "q"); }, -6.0, logBanner,
         "Bad-numerical-operation(log10): Invalid arithmetic operation detected  when making "
         "\"log10(-3)\". Source code formula was written as \"log10(q)\""},
        {"sqrt(-4)", [](INTEG_functions& f) { return f._sqrt(-4.0, "x-5"); }, -2.0, sqrtBanner,
         "Bad-numerical-operation(sqrt): Invalid arithmetic operation detected  when making "
         "\"sqrt(-4)\". Source code formula was written as \"sqrt(x-5)\""},
        {"sqrt(NaN)", [](INTEG_functions& f) { return f._sqrt(kNaN, "x"); }, kNaN, sqrtBanner,
         "Bad-numerical-operation(sqrt): Invalid arithmetic operation detected  when making "
         "\"sqrt(nan)\". Source code formula was written as \"sqrt(x)\""},
        {"div(3, 0)", [](INTEG_functions& f) { return f._div(3.0, 0.0, "y"); }, 3.0 / (3.0 * 1e-7),
         divBanner,
         "Bad-numerical-operation(division): Invalid division by zero detected when making \"3 / 0\". "
         "Source code formula uses the denominator \"y\""},
        {"div(-3, 0)", [](INTEG_functions& f) { return f._div(-3.0, 0.0, "y"); }, -3.0 / (3.0 * 1e-7),
         divBanner, nullptr},
        {"div(0, 0)", [](INTEG_functions& f) { return f._div(0.0, 0.0, "y"); }, 0.0, divBanner, nullptr},
        {"div(NaN, 0)", [](INTEG_functions& f) { return f._div(kNaN, 0.0, "y"); }, kNaN, divBanner,
         nullptr},
        {"exp(800)", [](INTEG_functions& f) { return f._exp(800.0, "exp(t*k)"); }, DBL_MAX, logBanner,
         "Bad-numerical-operation(exp): Invalid arithmetic operation detected  when making "
         "\"\"exp(800)\"\". Source code formula was written as \"exp(t*k)\""},
        {"exp(-800)", [](INTEG_functions& f) { return f._exp(-800.0, "e"); }, 0.0, nullptr, nullptr},
        {"exp(-740), subnormal", [](INTEG_functions& f) { return f._exp(-740.0, "e"); }, 0.0, nullptr,
         nullptr},
        {"pow(-8, 1/3)", [](INTEG_functions& f) { return f._pow(-8.0, 1.0 / 3.0, "a**b"); },
         std::pow(8.0, 1.0 / 3.0), powBanner,
         "Bad-numerical-operation(pow): Invalid arithmetic operation detected  when making "
         "\"-8**0.33333333333333331\". Source code formula was written as \"a**b\""},
        {"pow(-2, 3)", [](INTEG_functions& f) { return f._pow(-2.0, 3.0, "a**b"); }, -8.0, nullptr, nullptr},
        {"pow(-2, inf)", [](INTEG_functions& f) { return f._pow(-2.0, HUGE_VAL, "a**b"); }, HUGE_VAL,
         powBanner, nullptr},
        {"acos(-1.5)", [](INTEG_functions& f) { return f._acos(-1.5, "c"); }, 0.0, arcBanner,
         "Bad-numerical-operation(acos): Invalid arithmetic operation detected  when making "
         "\"acos(-1.5)\". Source code formula was written as \"acos(c)\""},
        {"asin(-1.5)", [](INTEG_functions& f) { return f._asin(-1.5, "c"); }, std::asin(1.0), arcBanner,
         nullptr},
        {"asin(NaN)", [](INTEG_functions& f) { return f._asin(kNaN, "c"); }, std::asin(1.0), arcBanner,
         nullptr},
        {"div(3, NaN) is divided", [](INTEG_functions& f) { return f._div(3.0, kNaN, "y"); }, kNaN,
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a model of its own, so exactly one result is expected after a report.
        MathModel model(SEV_WARNING);
        capturedScreen().clear();
        const double result = c.call(model);
        if (std::isnan(c.result)) {
            EXPECT_TRUE(std::isnan(result)) << result;
        } else {
            EXPECT_TRUE(sameBits(result, c.result)) << result << " instead of " << c.result;
        }
        // A case without a banner must leave screen and list empty. It ends here, so the run
        // without a model is made for reported cases alone.
        if (c.banner == nullptr) {
            EXPECT_EQ(capturedScreen(), "");
            EXPECT_TRUE(model.results.empty());
            continue;
        }
        EXPECT_NE(capturedScreen().find(c.banner), std::string::npos) << capturedScreen();
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].severity, 7);
        EXPECT_EQ(model.results[0].category, 11);
        if (c.message != nullptr) {
            EXPECT_EQ(model.results[0].message, c.message);
        }

        // Without a model the same replacement comes back and nothing is reported.
        INTEG_functions alone(nullptr);
        const double quiet = c.call(alone);
        EXPECT_TRUE(std::isnan(c.result) ? std::isnan(quiet) : sameBits(quiet, c.result));
    }
    // The replacements named in words.
    MathModel model(SEV_WARNING);
    // The size of the numerator cancels: 3 / (3 * 1e-7) is 1e7, and just the sign of the numerator
    // remains.
    EXPECT_EQ(model._div(3.0, 0.0, "y"), 1e7);
    EXPECT_EQ(model._div(-3.0, 0.0, "y"), -1e7);
    // A zero numerator is returned with its sign. Comparing with == would not show this, because
    // -0.0 equals 0.0.
    EXPECT_TRUE(std::signbit(model._div(-0.0, 0.0, "y")));
    EXPECT_EQ(model._exp(800.0, "e"), 1.7976931348623157e308);
    // This is the natural logarithm of 1e-6, written out as a number so that it does not depend on
    // the expression in the table.
    EXPECT_NEAR(model._log(0.0, "p"), -13.815510557964274, 1e-15);
}

TEST(CheckedMath, WithTheCheckOffThePlainResultComesBack)
{
    MathModel model(SEV_DISABLE);
    capturedScreen().clear();
    // Without the check, overflow gives infinity and not DBL_MAX, and division by zero follows the
    // floating-point rules. None of the replacements from the table above may appear.
    EXPECT_EQ(model._exp(800.0, "e"), HUGE_VAL);
    EXPECT_EQ(model._div(3.0, 0.0, "y"), HUGE_VAL);
    EXPECT_TRUE(std::isnan(model._sqrt(-4.0, "x")));
    EXPECT_TRUE(std::isnan(model._log(-1.0, "x")));
    EXPECT_EQ(model._log10(0.0, "x"), -HUGE_VAL);
    EXPECT_TRUE(std::isnan(model._acos(2.0, "x")));
    EXPECT_TRUE(std::isnan(model._pow(-8.0, 0.5, "x")));
    // A subnormal result is the computed one.
    EXPECT_GT(model._exp(-740.0, "e"), 0.0);
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_TRUE(model.results.empty());
}

TEST(CheckedMath, AFatalActionThrowsTheReport)
{
    MathModel model(SEV_FATAL);
    try {
        // The exception carries severity 99 and code 244, not the 941 that the warning for a root
        // shows in its banner.
        model._sqrt(-1.0, "x");
        ADD_FAILURE() << "a fatal bad operation throws";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.severity(), 99);
        EXPECT_EQ(error.errorCode(), 244);
    }
}

TEST(CheckedMath, InTheDomainTheResultsAreTheCLibrarys)
{
    // The C library reached through pointers, so that nothing is folded or inlined differently.
    double (*volatile cExp)(double) = &::exp;
    double (*volatile cPow)(double, double) = &::pow;
    double (*volatile cAcos)(double) = &::acos;
    double (*volatile cAsin)(double) = &::asin;
    double (*volatile cLog10)(double) = &::log10;
    double (*volatile cLog)(double) = &::log;
    double (*volatile cSqrt)(double) = &::sqrt;

    MathModel model(SEV_WARNING);
    // A fixed seed makes the engine deliver the same sequence in each run, so a difference can be
    // reproduced.
    std::mt19937_64 engine(20240611);
    // The limits keep the arguments inside the domain. exp overflows near 709.8 and turns
    // subnormal below about -708.4, so 700 either way gives normal results.
    std::uniform_real_distribution<double> exponent(-700.0, 700.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // These are decimal exponents, so the arguments of the logarithms and the root spread evenly
    // over 600 powers of ten instead of crowding near the upper end.
    std::uniform_real_distribution<double> decades(-300.0, 300.0);
    std::uniform_real_distribution<double> base(0.0, 100.0);
    std::uniform_real_distribution<double> power(-20.0, 20.0);
    int differences = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double e = exponent(engine);
        const double u = unit(engine);
        const double p = std::pow(10.0, decades(engine));
        const double b = base(engine);
        const double y = power(engine);
        // The factor from -1 to 1 gives divisors of both signs and of widely different sizes.
        const double d = unit(engine) * p;
        // Each mismatch adds 1. Counting them gives a single failure at the end instead of up to
        // eight million messages.
        differences += !sameBits(model._exp(e, "f"), cExp(e));
        differences += !sameBits(model._pow(b, y, "f"), cPow(b, y));
        differences += !sameBits(model._acos(u, "f"), cAcos(u));
        differences += !sameBits(model._asin(u, "f"), cAsin(u));
        differences += !sameBits(model._log10(p, "f"), cLog10(p));
        differences += !sameBits(model._log(p, "f"), cLog(p));
        differences += !sameBits(model._sqrt(p, "f"), cSqrt(p));
        differences += !sameBits(model._div(b, d, "f"), bits(b) / bits(d));
    }
    EXPECT_EQ(differences, 0);
    // Equal results are not enough: arguments inside the domain must not cause a report either.
    EXPECT_TRUE(model.results.empty());
}

TEST(SmallNumericalFunctions, TestsRemaindersAndSignedPowers)
{
    INTEG_functions f(nullptr);
    EXPECT_TRUE(f.validReal(1e308));
    EXPECT_FALSE(f.validReal(kNaN));
    EXPECT_FALSE(f.validReal(-HUGE_VAL));
    // A negative tolerance selects the built-in one, which lies between 1e-16 and 1e-15. A given
    // tolerance includes its limit, so 0.5 counts as zero within 0.5.
    EXPECT_TRUE(f.isZeroReal(1e-16, -1.0));
    EXPECT_FALSE(f.isZeroReal(1e-15, -1.0));
    EXPECT_TRUE(f.isZeroReal(0.5, 0.5));
    EXPECT_FALSE(f.isZeroReal(kNaN, 1.0));
    // Here the limit is excluded, unlike in isZeroReal: a difference of 0 is not below 0, and 0.5
    // is not below 0.5. Equal numbers therefore count as different when the tolerance is 0.
    EXPECT_FALSE(f.areEqualReal(1.0, 1.0, 0.0));
    // 1.0 + 1e-16 rounds to 1.0 in double precision, so this compares two identical values under
    // the built-in tolerance.
    EXPECT_TRUE(f.areEqualReal(1.0, 1.0 + 1e-16, -1.0));
    EXPECT_FALSE(f.areEqualReal(1.0, 1.5, 0.5));

    struct Remainder {
        int a, b, r;
    };
    // The sign follows the first operand: -7 rem 3 is -1 and 7 rem -3 is 1. The last two entries
    // are undefined with the plain % operator, the smallest int by -1 because the quotient
    // overflows and 5 by 0, and here both must give 0. The smallest int is written as a difference
    // because 2147483648 does not fit an int.
    for (const Remainder& c : {Remainder{7, 3, 1}, Remainder{-7, 3, -1}, Remainder{7, -3, 1},
                               Remainder{-2147483647 - 1, -1, 0}, Remainder{5, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.a) + " rem " + std::to_string(c.b));
        EXPECT_EQ(f.rem(c.a, c.b), c.r);
    }
    EXPECT_EQ(f.cabs(-2.5), 2.5);
    // The sign of the argument is kept while its size is squared, and ssqrt does the same for the
    // root. Negative input is therefore ordinary here and does not give NaN.
    EXPECT_EQ(f.spow2(-3.0), -9.0);
    EXPECT_EQ(f.spow2(3.0), 9.0);
    EXPECT_TRUE(std::isnan(f.spow2(kNaN)));
    EXPECT_EQ(f.ssqrt(-9.0), -3.0);
    EXPECT_EQ(f.ssqrt(16.0), 4.0);
}

TEST(SmallNumericalFunctions, SmoothedPowersAndTheirDerivatives)
{
    INTEG_functions f(nullptr);
    const double eps = 0.2;
    EXPECT_EQ(f.fpow2(0.0, eps), 0.0);
    EXPECT_EQ(f.fsqrt(0.0, eps), 0.0);
    // The smoothing gives both functions a finite slope at zero, here 0.1 for the square and about
    // 3.16 for the root, whose plain form is infinitely steep there. The negative width gives the
    // same slope as the positive one.
    EXPECT_DOUBLE_EQ(f.dfpow2(0.0, -eps), eps / 2.0);
    EXPECT_DOUBLE_EQ(f.dfsqrt(0.0, eps), std::pow(eps / 2.0, -0.5));
    // Far from the smoothing width they are the signed square and root.
    EXPECT_NEAR(f.fpow2(-30.0, eps), -900.0, 1e-9);
    EXPECT_NEAR(f.fsqrt(400.0, eps), 20.0, 1e-9);
    // The derivatives agree with central differences of the functions.
    for (const double x : {-3.0, -0.15, -0.05, 0.02, 0.1, 0.7, 4.0}) {
        SCOPED_TRACE(x);
        const double h = 1e-6;
        // The difference over 2h has a truncation error of the order of h squared, far below the
        // tolerance, so a wrong derivative formula would stand out.
        EXPECT_NEAR(f.dfpow2(x, eps), (f.fpow2(x + h, eps) - f.fpow2(x - h, eps)) / (2 * h), 1e-6);
        EXPECT_NEAR(f.dfsqrt(x, eps), (f.fsqrt(x + h, eps) - f.fsqrt(x - h, eps)) / (2 * h), 1e-5);
    }
}

TEST(ArrayStatistics, SmallSamples)
{
    struct Case {
        std::vector<double> values;
        double mean, variance, median, mode, range;
    };
    // The variance divides by the number of values: 1, 2, 2, 3 has squared deviations summing to
    // 2, and 2 / 4 is 0.5. The mode is cut to a whole number towards zero, so 2.7 gives 2 and -4.5
    // gives -4. It is 0 when several values are equally frequent, as in 1, 1, 2, 2. A NaN variance
    // in the table means that it is not compared.
    const Case cases[] = {
        {{1, 2, 2, 3}, 2, 0.5, 2, 2, 2},
        {{1, 1, 2, 2}, 1.5, 0.25, 1.5, 0, 1},
        {{3, 2, 1}, 2, 2.0 / 3.0, 2, 0, 2},
        {{2.7, 2.7, 1}, (2.7 + 2.7 + 1) / 3, std::nan(""), 2.7, 2, 1.7000000000000002},
        {{-4.5}, -4.5, 0, -4.5, -4, 0},
        {{2, 2, 2}, 2, 0, 2, 2, 0},
    };
    INTEG_functions f(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        // The function takes a pointer to changeable data, so it works on a copy that can be
        // compared with the original afterwards.
        std::vector<double> values = c.values;
        double mean, sd, median, mode, variance, skewness, kurtosis, low, high, range;
        // The outputs are positional and all of type double*, so a swapped pair would compile. The
        // standard deviation comes second and the variance fifth.
        ASSERT_TRUE(f.eGetStatisticsForArrayReal(static_cast<int>(values.size()), values.data(), &mean, &sd,
                                                 &median, &mode, &variance, &skewness, &kurtosis, &low,
                                                 &high, &range));
        EXPECT_DOUBLE_EQ(mean, c.mean);
        if (!std::isnan(c.variance)) {
            EXPECT_DOUBLE_EQ(variance, c.variance);
        }
        // Compared with the variance just returned, so this also covers the case whose variance is
        // not in the table.
        EXPECT_DOUBLE_EQ(sd, std::sqrt(variance));
        EXPECT_EQ(median, c.median);
        EXPECT_EQ(mode, c.mode);
        EXPECT_DOUBLE_EQ(range, c.range);
        // The median needs the values in order, and 3, 2, 1 would come back changed if the
        // caller's array were sorted in place.
        EXPECT_EQ(values, c.values);  // read only
        // Skewness and kurtosis divide by powers of the standard deviation. When all values are
        // equal that is 0 / 0, and NaN is expected.
        if (c.variance == 0.0) {
            EXPECT_TRUE(std::isnan(skewness));
            EXPECT_TRUE(std::isnan(kurtosis));
        }
    }
    double untouched = 42.0;
    double one = 1.0;
    // With no values the call fails before it writes anything. One variable can stand for all ten
    // outputs, because a write to any of them would show.
    EXPECT_FALSE(f.eGetStatisticsForArrayReal(0, &one, &untouched, &untouched, &untouched, &untouched,
                                              &untouched, &untouched, &untouched, &untouched, &untouched,
                                              &untouched));
    EXPECT_EQ(untouched, 42.0);
}

TEST(ArrayStatistics, AgreeWithNumpyAndScipy)
{
    // The script prints two lines: the sample, then the reference figures calculated from it.
    // Taking both from one run ensures that the two sides work on the same numbers.
    const testsupport::CommandResult result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + TEST_DATA_DIR + "/array_statistics.py");
    ASSERT_EQ(result.exitCode, 0) << "Debian's python3-numpy and python3-scipy are installed by "
                                     "scripts/install-deps";
    std::istringstream lines(result.output);
    std::string valuesLine, referenceLine;
    std::getline(lines, valuesLine);
    std::getline(lines, referenceLine);
    std::vector<double> values;
    std::istringstream valueFields(valuesLine);
    for (double v; valueFields >> v;) values.push_back(v);
    // The count is checked first because the call below passes 1000 as a fixed size and would read
    // past the end of a shorter vector.
    ASSERT_EQ(values.size(), 1000u);
    std::istringstream referenceFields(referenceLine);
    double mean, variance, median, skewness, kurtosis;
    // The order of reading must match the order in which the script prints its figures.
    ASSERT_TRUE(referenceFields >> mean >> variance >> median >> skewness >> kurtosis);

    INTEG_functions f(nullptr);
    double m, sd, med, mode, var, skew, kurt, low, high, range;
    ASSERT_TRUE(f.eGetStatisticsForArrayReal(1000, values.data(), &m, &sd, &med, &mode, &var, &skew, &kurt,
                                             &low, &high, &range));
    // The error is relative to the reference value b, so it must be the second argument and must
    // not be zero.
    auto relative = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
    // The bound leaves room for rounding, since the two sides may add up the values in a different
    // order.
    EXPECT_LT(relative(m, mean), 1e-12);
    EXPECT_LT(relative(var, variance), 1e-12);
    EXPECT_LT(relative(med, median), 1e-12);
    EXPECT_LT(relative(skew, skewness), 1e-12);
    EXPECT_LT(relative(kurt, kurtosis), 1e-12);
}
