// The random sample vector: seeded and unseeded samples, the refusals reported through its
// model, the triangular quantiles against scipy, the statistics, classes, histogram and texts.
#include "kernel/ERandomVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "kernel/RDI_randomDistributions.h"
#include "screen_capture.h"
#include "simula_fixture.h"
#include "test_support.h"

using testsupport::TestSimula;

namespace {

// The smallest positive normal double, used here as the value for "not set". The tests compare it
// with exact equality, so the class has to return this very number and not one merely close to
// zero.
const double kNotSet = 2.2250738585072014e-308;

// Copies the values out through the one-based at(), from 1 to size(). A loop starting at 0 would
// put kNotSet in front, since at(0) lies outside the vector.
std::vector<double> sample(const ERandomVector& v)
{
    std::vector<double> values;
    for (int i = 1; i <= v.size(); ++i) values.push_back(v.at(i));
    return values;
}

// Builds a vector from fixed values without a model and without populate. No distribution is
// recorded this way, which is why statAsString on such a vector starts directly with the mean.
ERandomVector of(const std::vector<double>& values)
{
    ERandomVector v(nullptr);
    for (const double x : values) v.append(x);
    return v;
}

}  // namespace

TEST(RandomVector, SeedsMakeSamplesRepeatable)
{
    ERandomVector v(nullptr);
    ASSERT_TRUE(v.populate(50, DISTR_NORMAL, 1.0, 2.0, 0.0));
    const std::vector<double> unseeded = sample(v);
    ASSERT_TRUE(v.populate(50, DISTR_NORMAL, 1.0, 2.0, 0.0));
    // Two unseeded samples must differ. With 50 continuous draws an accidental match is
    // practically impossible, so the check does not make the test flaky.
    EXPECT_NE(sample(v), unseeded);

    // A set seed restarts the sequence at each populate, so the second call repeats the first
    // sample instead of continuing it.
    v.setSeed(42);
    ASSERT_TRUE(v.populate(50, DISTR_NORMAL, 1.0, 2.0, 0.0));
    const std::vector<double> first = sample(v);
    ASSERT_TRUE(v.populate(50, DISTR_NORMAL, 1.0, 2.0, 0.0));
    EXPECT_EQ(sample(v), first);
    // The draws are the generator's with the same seed.
    std::vector<double> direct(50);
    RDI::generateNormal(direct.data(), 50, 1.0, 2.0, 42);
    EXPECT_EQ(first, direct);
    // clear keeps the seed; a fractional seed is truncated toward zero.
    v.clear();
    EXPECT_EQ(v.seed(), 42.0);
    EXPECT_EQ(v.getDistr(), DISTR_NONE);
    EXPECT_EQ(v.getParam1(), kNotSet);
    ASSERT_TRUE(v.populate(50, DISTR_NORMAL, 1.0, 2.0, 0.0));
    EXPECT_EQ(sample(v), first);
    // Rounding down would turn -0.5 into seed -1. The match with the generator at seed 0 also
    // shows that zero works as a real seed and does not mean unseeded.
    v.setSeed(-0.5);
    ASSERT_TRUE(v.populate(5, DISTR_UNIFORM, 0.0, 1.0, 0.0));
    std::vector<double> seedZero(5);
    RDI::generateUniform(seedZero.data(), 5, 0.0, 1.0, 0);
    EXPECT_EQ(sample(v), seedZero);

    // A count below 1 changes nothing.
    EXPECT_FALSE(v.populate(0, DISTR_NORMAL, 0.0, 1.0, 0.0));
    EXPECT_EQ(sample(v), seedZero);
    EXPECT_EQ(v.getDistr(), DISTR_UNIFORM);
}

TEST(RandomVector, IntegerCodesAndStoredParameters)
{
    ERandomVector v(nullptr);
    v.setSeed(3);
    // The limits 1.9 and 3.9 are truncated to 1 and 3 and both ends can be drawn, so the sample
    // holds only 1, 2 and 3. Sorting is ascending, which lets at(1) and at(200) stand for the
    // smallest and largest draw; the fixed seed keeps that outcome repeatable.
    ASSERT_TRUE(v.populateSorted(200, DISTR_UNIFORM_INT, 1.9, 3.9, 0.0));
    for (const double x : sample(v)) EXPECT_TRUE(x == 1.0 || x == 2.0 || x == 3.0) << x;
    EXPECT_EQ(v.at(1), 1.0);
    EXPECT_EQ(v.at(200), 3.0);
    // Truncation applies to the drawing only: the stored parameters stay as the caller gave them.
    EXPECT_EQ(v.getParam1(), 1.9);
    EXPECT_EQ(v.getParam2(), 3.9);
    // The trial count 4.7 is cut to 4, so a draw is a whole number from 0 to 4.
    ASSERT_TRUE(v.populate(100, DISTR_BINOMIAL, 4.7, 0.5, 0.0));
    for (const double x : sample(v)) EXPECT_TRUE(x >= 0.0 && x <= 4.0 && x == std::trunc(x)) << x;
    ASSERT_TRUE(v.populate(3, DISTR_TRIANGULAR, 0.0, 1.0, 0.0));  // the mode at the lower limit
    ASSERT_TRUE(v.populate(3, DISTR_TRIANGULAR, 0.0, 1.0, 1.0));  // and at the upper one
    // These are the draws of the second call, with the mode at the upper limit. There the quantile
    // is the square root of u, which stays below 1 because u does.
    for (const double x : sample(v)) EXPECT_TRUE(x >= 0.0 && x < 1.0) << x;
}

TEST(RandomVector, RefusalsAreFatalThroughTheModel)
{
    // One refused call: the distribution code, its three parameters in populate's order (for the
    // triangular one lower limit, upper limit, mode) and a text that must occur somewhere in the
    // report.
    struct Case {
        const char* what;
        int distribution;
        double p1, p2, p3;
        const char* text;
    };
    const Case cases[] = {
        {"no distribution", DISTR_NONE, 0, 0, 0, "*** ERROR ***: Random distribution unknown\n"},
        {"an unknown code", 99, 0, 0, 0, "*** ERROR ***: Random distribution unknown\n"},
        {"triangular mode above", DISTR_TRIANGULAR, 0, 1, 2,
         "*** ERROR ***: Triangular distribution parameters must be a < b and a <= m <= b\n"},
        {"triangular limits reversed", DISTR_TRIANGULAR, 1, 0, 0.5,
         "*** ERROR ***: Triangular distribution parameters must be a < b and a <= m <= b\n"},
        {"a generator's refusal", DISTR_NORMAL, 0, 0, 0,
         "Invalid arguments in Normal distribution!. The standard deviation must be > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model and an emptied screen for each case keep the report of one case from
        // satisfying the checks of the next.
        TestSimula model;
        ERandomVector v(&model);
        capturedScreen().clear();
        try {
            v.populate(5, c.distribution, c.p1, c.p2, c.p3);
            // Reached only when populate returns, which counts as a failure: with a model the
            // refusal has to arrive as an exception.
            ADD_FAILURE() << "a fatal report throws";
        } catch (const ERROR_INFO& error) {
            EXPECT_EQ(error.severity(), 99);
            EXPECT_EQ(error.errorCode(), 244);
            EXPECT_NE(error.msg().find(c.text), std::string::npos) << error.msg();
        }
        EXPECT_NE(capturedScreen().find("RUV:99:244:01:98"), std::string::npos) << capturedScreen();
        // The refused code is already stored when the report is raised, so getDistr names it even
        // after the exception. A count below 1 differs: it leaves the previous distribution in
        // place.
        EXPECT_EQ(v.getDistr(), c.distribution);

        // Without a model: false, nothing reported, count zeros.
        ERandomVector alone(nullptr);
        capturedScreen().clear();
        EXPECT_FALSE(alone.populate(5, c.distribution, c.p1, c.p2, c.p3));
        EXPECT_EQ(sample(alone), std::vector<double>(5, 0.0));
        EXPECT_EQ(capturedScreen(), "");
    }
}

TEST(RandomVector, TriangularQuantilesAgreeWithScipy)
{
    struct Limits {
        double a, b, m;
    };
    // A symmetric case, the mode on either limit, and a skewed one across zero. The formula
    // changes branch at u = (m - a) / (b - a): for {-2, 5, 0.5} that is 2.5 / 7, about 0.357, so u
    // = 0.25 uses the lower branch and u = 0.5 the upper.
    const Limits limits[] = {{1, 3, 2}, {0, 1, 0}, {0, 1, 1}, {-2, 5, 0.5}};
    const double us[] = {0.0, 1e-12, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999999};
    std::ostringstream input;
    // Seventeen significant digits let the script read back exactly the doubles used here.
    input.precision(17);
    for (const Limits& l : limits)
        for (const double u : us) input << u << " " << l.a << " " << l.b << " " << l.m << "\n";
    const testsupport::CommandResult reference = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + TEST_DATA_DIR + "/triangular.py", input.str());
    ASSERT_EQ(reference.exitCode, 0) << "Debian's python3-scipy is installed by scripts/install-deps";
    std::istringstream quantiles(reference.output);
    // The answers carry no labels, so these loops must nest in the same order as those that wrote
    // the input; otherwise quantiles are compared with the wrong case.
    for (const Limits& l : limits) {
        for (const double u : us) {
            SCOPED_TRACE("u " + std::to_string(u) + " on [" + std::to_string(l.a) + ", " +
                         std::to_string(l.b) + "] mode " + std::to_string(l.m));
            double expected = 0.0;
            ASSERT_TRUE(quantiles >> expected);
            // The tolerance is absolute near zero and relative for larger values: an expected 2
            // allows a difference of 3e-12.
            EXPECT_NEAR(ERandomVector::triangularVariate(u, l.a, l.b, l.m), expected,
                        1e-12 * (1.0 + std::fabs(expected)));
        }
    }
    // A uniform 0 is the lower limit.
    EXPECT_EQ(ERandomVector::triangularVariate(0.0, 1.0, 3.0, 2.0), 1.0);
    EXPECT_EQ(ERandomVector::triangularVariate(0.0, 1.0, 3.0, 3.0), 1.0);
}

TEST(RandomVector, Statistics)
{
    // A NaN variance means that no constant is given for it; the standard deviation is still
    // checked against the vector's own variance.
    struct Case {
        std::vector<double> values;
        double mean, variance, median, mode;
    };
    // The variance divides by the count: 1, 2, 2, 3 has squared deviations summing to 2, and 2 / 4
    // = 0.5. An even count takes the mean of the two middle values as median. Four distinct values
    // give mode 0, and a repeated 2.7 gives the whole number 2.
    const Case cases[] = {
        {{1, 2, 2, 3}, 2, 0.5, 2, 2},
        {{1, 2, 3, 4}, 2.5, 1.25, 2.5, 0},
        {{2.7, 2.7, 1}, (2.7 + 2.7 + 1) / 3, std::nan(""), 2.7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        const ERandomVector v = of(c.values);
        EXPECT_DOUBLE_EQ(v.mean(), c.mean);
        if (!std::isnan(c.variance)) {
            EXPECT_DOUBLE_EQ(v.variance(), c.variance);
        }
        EXPECT_DOUBLE_EQ(v.stdDev(), std::sqrt(v.variance()));
        EXPECT_EQ(v.median(), c.median);
        EXPECT_EQ(v.mode(), c.mode);
        // The median and the mode leave the order alone.
        EXPECT_EQ(sample(v), c.values);
    }
    // The mean is 0.25 and the variance (3 * 0.0625 + 0.5625) / 4 = 0.1875. Kurtosis is the plain
    // fourth moment over the squared variance, about 2.33 here, with no 3 subtracted.
    const ERandomVector skewed = of({0, 0, 0, 1});
    EXPECT_DOUBLE_EQ(skewed.skewness(), (3 * std::pow(-0.25, 3) + std::pow(0.75, 3)) / (4 * std::pow(std::sqrt(0.1875), 3)));
    EXPECT_DOUBLE_EQ(skewed.kurtosis(), (3 * std::pow(0.25, 4) + std::pow(0.75, 4)) / (4 * 0.1875 * 0.1875));
    EXPECT_EQ(skewed.minv(), 0.0);
    EXPECT_EQ(skewed.maxv(), 1.0);
    EXPECT_EQ(skewed.range(), 1.0);
    // Equal values have zero deviation, so the skewness is 0 / 0. The result is NaN, not kNotSet,
    // which is kept for the empty vector.
    EXPECT_TRUE(std::isnan(of({5, 5}).skewness()));

    const ERandomVector empty(nullptr);
    for (const double q : {empty.mean(), empty.variance(), empty.stdDev(), empty.skewness(), empty.kurtosis(),
                           empty.median(), empty.mode(), empty.minv(), empty.maxv(), empty.at(1)})
        EXPECT_EQ(q, kNotSet);
    // The range is the exception among the empty results: it is 0, not kNotSet.
    EXPECT_EQ(empty.range(), 0.0);
    const ERandomVector three = of({3, 1, 2});
    EXPECT_EQ(three.at(0), kNotSet);
    EXPECT_EQ(three.at(4), kNotSet);
    EXPECT_EQ(three.at(1), 3.0);
    // The copy owns its values, so sorting it must leave the source in its original order.
    ERandomVector sorted = three;
    sorted.sort();
    EXPECT_EQ(sample(sorted), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(sample(three), (std::vector<double>{3, 1, 2}));
}

TEST(RandomVector, ClassesAndHistogram)
{
    const ERandomVector v = of({0, 1, 2, 3, 4});
    // Four classes need five limits, so the caller's limits array must be one longer than the
    // counts array.
    double limits[5] = {};
    int counts[4] = {};
    ASSERT_TRUE(v.segments(4, limits, counts));
    EXPECT_EQ(std::vector<double>(limits, limits + 5), (std::vector<double>{0, 1, 2, 3, 4}));
    // A value on a shared limit belongs to the class below it, and the first class also includes
    // its lower limit. So 0 and 1 both fall in the first class.
    EXPECT_EQ(std::vector<int>(counts, counts + 4), (std::vector<int>{2, 1, 1, 1}));

    // Accumulated limits that end below the largest value: it goes to the last class, whose
    // limit becomes the value.
    const ERandomVector thirds = of({0, 0.1, 0.2, 0.7, 0.9});
    double thirdLimits[4] = {};
    int thirdCounts[3] = {};
    ASSERT_TRUE(thirds.segments(3, thirdLimits, thirdCounts));
    EXPECT_LT(0.3 + 0.3 + 0.3, 0.9);  // what the limits accumulate to
    EXPECT_EQ(thirdLimits[3], 0.9);
    // The class width is 0.3: 0, 0.1 and 0.2 fall in the first class, none in the second, 0.7 and
    // 0.9 in the last.
    EXPECT_EQ(std::vector<int>(thirdCounts, thirdCounts + 3), (std::vector<int>{3, 0, 2}));

    double one[2] = {};
    int oneCount[1] = {};
    ASSERT_TRUE(v.segments(1, one, oneCount));
    EXPECT_EQ(one[0], 0.0);
    EXPECT_EQ(one[1], 4.0);
    EXPECT_EQ(oneCount[0], 5);
    EXPECT_FALSE(v.segments(0, one, oneCount));
    EXPECT_FALSE(ERandomVector(nullptr).segments(2, limits, counts));

    EXPECT_EQ(of({1.5, 2, 9}).histogram(1, 10, 6), "********** (1.5/9 Probab: 100%)\n");
    // The fullest class takes the whole bar width and the others are scaled to it and cut down: 3
    // values give 4 stars, and 2 values give 2 / 3 * 4 = 2.67, so 2 stars.
    EXPECT_EQ(v.histogram(2, 4, 3), "**** (0/2 Probab: 60%)\n"
                                    "** (2/4 Probab: 40%)\n");
    EXPECT_EQ(v.histogram(0, 4, 3), "");
}

TEST(RandomVector, Texts)
{
    ERandomVector v(nullptr);
    v.setSeed(1);
    EXPECT_FALSE(v.populate(3, DISTR_UNIFORM_INT, 2, 2.5, 0));  // refused: trunc 2.5 is not above 2
    ERandomVector w = of({1, 2, 2, 3});
    EXPECT_EQ(w.statAsString(4), "Mean: 2\tStandard Deviation: 0.7071\n"
                                 "MinVal: 1\tMaxVal: 3\tRange: 2\n"
                                 "Skewness: 0\tKurtosis: 2\n"
                                 "Median: 2\tMode: 2\tVariance: 0.5\n");
    w.setSeed(5);
    ASSERT_TRUE(w.populate(4, DISTR_EXPONENTIAL, 2.0, 0, 0));
    // rfind from position 0 tests only the beginning of the text, as the figures after it depend
    // on the draws. Once populated, the vector puts its distribution's name before the statistics.
    EXPECT_EQ(w.statAsString(3).rfind("RandomDistribution: DISTR_EXPONENTIAL\nMean: ", 0), 0u);
    // A space follows each value, the last one included.
    EXPECT_EQ(of({0.1, 1e20, -2}).asString(3), "0.1 1e+20 -2 ");
    EXPECT_EQ(ERandomVector(nullptr).asString(3), "");
    // An empty vector prints kNotSet like an ordinary number, rounded to the three digits asked
    // for.
    EXPECT_EQ(ERandomVector(nullptr).statAsString(3),
              "Mean: 2.23e-308\tStandard Deviation: 2.23e-308\n"
              "MinVal: 2.23e-308\tMaxVal: 2.23e-308\tRange: 0\n"
              "Skewness: 2.23e-308\tKurtosis: 2.23e-308\n"
              "Median: 2.23e-308\tMode: 2.23e-308\tVariance: 2.23e-308\n");
}
