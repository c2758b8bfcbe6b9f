/*
 * Pins how numbers are parsed and written as text, down to single characters, and that written
 * reals read back as the same double. Tables fix individual results, while random tests use fixed
 * seeds, so a failure can be repeated. Round trips compare bit patterns through bitsOf and
 * fromBits, since == cannot tell -0 from 0. Some tests reach outside the code under test: one
 * compares with Python's repr, one switches the process to a comma locale, and one starts this
 * test program again with a changed environment. The locale tests skip when de_DE.UTF-8 is
 * missing.
 */
#include "core/TKI_numberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_stringUtils.h"
#include "platform/locale.h"
#include "test_support.h"

namespace {

// Compared as a whole, line breaks included, so a change to the printed wording must be repeated
// here.
const std::string kDecimalSeparatorMessage =
    "ERROR:You must change in your Operating System to use '.' as decimal separator (instead of "
    "',').\nUse Regional Configuration settings in your Control Panel.\n";

// The bit pattern is compared instead of the value because -0.0 == 0.0 is true and a NaN is not
// equal to itself. memcpy reads the representation without the undefined behaviour of a pointer
// cast.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of bitsOf. Any 64-bit pattern is some double, infinities and NaNs included, so
// random callers that need finite values filter the result.
double fromBits(std::uint64_t bits)
{
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Runs parseReal and returns what it printed to standard output.
std::string parseRealCapturing(const char* text, double& value, bool& ok)
{
    // gtest allows one open capture of standard output at a time, so it is closed again before
    // returning.
    testing::internal::CaptureStdout();
    ok = parseReal(text, value);
    return testing::internal::GetCapturedStdout();
}

// Random finite doubles from random bit patterns (all exponents, subnormals and both zeros
// included), formatted with 17 digits and no noise fixing, must read back bit for bit.
void expectRoundTripsExactly(unsigned seed, int count)
{
    std::mt19937_64 random(seed);
    int checked = 0;
    while (checked < count) {
        const double x = fromBits(random());
        // An exponent field of all ones is infinity or NaN, about one pattern in 2048. Such draws
        // are not counted, so the loop still checks the full number of finite values.
        if (!std::isfinite(x))
            continue;
        ++checked;
        // 17 significant digits are enough to tell any two doubles apart. The noise fix must be
        // off: it would turn 0.30000000000000004 into "0.3", which is a different double.
        const std::string text = formatReal(x, 17, -1, false);
        double back = 0.0;
        // A fatal failure here leaves this helper, not the test that called it.
        ASSERT_TRUE(parseReal(text.c_str(), back)) << text;
        ASSERT_EQ(bitsOf(back), bitsOf(x)) << text;
    }
}

}  // namespace

using testsupport::ProcessLocale;

TEST(NumberTextParseInt, ConvertsLikeStrtolAndNeedsTheWholeText)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Leading blanks are accepted, trailing ones are not. A failure still stores what was read:
    // "12 " gives 12, "3x" gives 3, and a text without a number gives 0.
    const Case cases[] = {
        {"12", true, 12},
        {" 12", true, 12},
        {"\t-7", true, -7},
        {"+3", true, 3},
        {"12 ", false, 12},
        {"3x", false, 3},
        {"abc", false, 0},
        {"-", false, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        // Out of the int range: the clamped value is kept, but it is not a success.
        {"2147483648", false, INT_MAX},
        {"-2147483649", false, INT_MIN},
        {"99999999999999999999999", false, INT_MAX},
    };
    for (const Case& c : cases) {
        // An unlikely start value shows that the output is written even on failure; null and empty
        // texts, tested separately, leave it alone.
        int value = 4711;
        EXPECT_EQ(parseInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(NumberTextParseReal, ConvertsLikeStrtodAndNeedsTheWholeText)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Unlike parseInt, overflow counts as success here: "1e999" gives infinity. The "1.#INF" forms
    // need exactly this spelling, optionally followed by digits and a complete exponent. Otherwise
    // the ordinary number in front remains, with failure: "1.#INFx" and "1.#inf" both give 1.
    // "0x1p3" is hexadecimal, 1 times 2 to the power 3.
    const Case cases[] = {
        {"1.5", true, 1.5},
        {"-0.25", true, -0.25},
        {".5", true, 0.5},
        {"  2.5e3", true, 2500.0},
        {"+7", true, 7.0},
        {"1E-3", true, 0.001},
        {"0x1p3", true, 8.0},
        {"1e999", true, inf},
        {"-1e999", true, -inf},
        {"inf", true, inf},
        {"-Infinity", true, -inf},
        {"1.#INF", true, inf},
        {"-1.#INF", true, -inf},
        {"+1.#INF00", true, inf},
        {"1.#INF00e+000", true, inf},
        {"1,5", false, 1.0},
        {"1.5 ", false, 1.5},
        {"abc", false, 0.0},
        {"1.#INFx", false, 1.0},
        {"1.#INF00e", false, 1.0},
        {"2.#INF", false, 2.0},
        {"1.#inf", false, 1.0},
    };
    for (const Case& c : cases) {
        double value = 4711.0;
        bool ok = false;
        // Nothing may be printed, not even for the rejected texts: stopping at ',' or '#' is not
        // stopping at a dot.
        EXPECT_EQ(parseRealCapturing(c.text, value, ok), "") << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(NumberTextParseReal, ReadsNotANumberFormsWithTheirSign)
{
    struct Case {
        const char* text;
        bool negative;
    };
    const Case cases[] = {
        {"nan", false},   {"-nan", true},     {"1.#QNAN", false}, {"1.#QNAN0", false},
        {"1.#SNAN", false}, {"-1.#IND", true}, {"-1.#IND00", true}, {"-1.#QNAN", true},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        EXPECT_TRUE(parseReal(c.text, value)) << c.text;
        EXPECT_TRUE(std::isnan(value)) << c.text;
        // A NaN compares unequal to everything, so its sign can be checked through signbit but not
        // with ==.
        EXPECT_EQ(std::signbit(value), c.negative) << c.text;
    }
}

TEST(NumberTextParse, NullOrEmptyTextLeavesTheValueAlone)
{
    int integer = 4711;
    double real = 4711.0;
    // Both variables go through both inputs, and the checks after the loop catch a write by either
    // one.
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_FALSE(parseInt(text, integer));
        EXPECT_FALSE(parseReal(text, real));
    }
    EXPECT_EQ(integer, 4711);
    EXPECT_EQ(real, 4711.0);
}

TEST(NumberTextParseReal, QuietFormRejectsTheSameTextsWithoutTheMessage)
{
    for (const char* text : {"1.5.2", ".", "3e2."}) {
        double value = 0.0;
        // The third argument controls the message alone; the text is rejected all the same.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(parseReal(text, value, false)) << text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << text;
    }
    double value = 0.0;
    EXPECT_TRUE(parseReal("2.5", value, false));
    EXPECT_EQ(value, 2.5);
}

TEST(NumberTextParseReal, StoppingAtADotPrintsTheDecimalSeparatorMessage)
{
    struct Case {
        const char* text;
        double value;
    };
    // The dot that triggers the message is the one where conversion stops, not the first one.
    // "1.5.2" reads 1.5 and stops at the second dot, "3e2." reads 300 and stops behind the
    // exponent, and "." converts nothing, so the value is 0 and the stop is at its first
    // character.
    const Case cases[] = {{"1.5.2", 1.5}, {".", 0.0}, {"3e2.", 300.0}, {" 7..", 7.0}};
    for (const Case& c : cases) {
        double value = 4711.0;
        bool ok = true;
        EXPECT_EQ(parseRealCapturing(c.text, value, ok), kDecimalSeparatorMessage) << c.text;
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(NumberTextFormatReal, WritesGeneralNotationWithNoiseFixAndIntegralMark)
{
    // A magnitude strictly below zeroThreshold is written as "+0", whatever its sign; a negative
    // threshold turns this off. With threshold 0.5 the value 0.5 itself stays "0.5".
    struct Case {
        double value;
        int digits;
        double zeroThreshold;
        bool fixNoise;
        const char* text;
    };
    // Digit counts outside 1 to 17, here 0, 40 and -3, behave like 17. The integral mark is a
    // trailing '.' on whole numbers of magnitude above 536870912 that are written without an
    // exponent: 536870912 stays bare, 536870913 gets it, and 1e9 gets it with 10 digits but not
    // with 3, where the text is "1e+09".
    const Case cases[] = {
        {0.1 + 0.2, 17, -1, true, "0.3"},
        {0.1 + 0.2, 17, -1, false, "0.30000000000000004"},
        {2.675, 17, -1, true, "2.675"},
        {2.675, 17, -1, false, "2.6749999999999998"},
        {1.0 / 3.0, 17, -1, true, "0.33333333333333331"},
        {-(0.1 + 0.2), 17, -1, true, "-0.3"},
        // The noise test looks in front of the exponent.
        {(0.1 + 0.2) * 1e-10, 17, -1, true, "3e-11"},
        {(0.1 + 0.2) * 1e-10, 17, -1, false, "3.0000000000000006e-11"},
        // Without a '.' the noise test does not apply, although the digits end in 001.
        {1e15 + 1, 17, -1, true, "1000000000000001."},
        {1e-320, 17, 1e-300, true, "+0"},
        {-1e-320, 17, 1e-300, true, "+0"},
        {0.5, 17, 0.5, true, "0.5"},
        {1e-320, 17, -1, true, "9.9998886718268301e-321"},
        {1e-320, 17, -2, true, "9.9998886718268301e-321"},
        {0.0, 17, -1, true, "0"},
        {-0.0, 17, -1, true, "-0"},
        {1e20, 17, -1, true, "1e+20"},
        {2.5e-7, 17, -1, true, "2.5e-07"},
        {-6e8, 17, -1, true, "-600000000."},
        {1e9, 17, -1, true, "1000000000."},
        {536870912.0, 17, -1, true, "536870912"},
        {536870913.0, 17, -1, true, "536870913."},
        {-536870912.0, 17, -1, true, "-536870912"},
        {536870912.5, 17, -1, true, "536870912.5"},
        {0.1, 0, -1, false, "0.10000000000000001"},
        {0.1, 40, -1, false, "0.10000000000000001"},
        {0.1, -3, -1, false, "0.10000000000000001"},
        {3.14159, 3, -1, true, "3.14"},
        // Short texts are never rewritten, even when they end in "00" and a digit.
        {1.0000123456, 6, -1, true, "1.00001"},
        {123456.0, 3, -1, true, "1.23e+05"},
        {1e9, 3, -1, true, "1e+09"},
        {1e9, 10, -1, true, "1000000000."},
        {std::numeric_limits<double>::infinity(), 17, -1, true, "inf"},
        {-std::numeric_limits<double>::infinity(), 17, -1, true, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 17, -1, true, "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), 17, -1, true, "-nan"},
        {std::numeric_limits<double>::infinity(), 17, 1e300, true, "inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatReal(c.value, c.digits, c.zeroThreshold, c.fixNoise), c.text)
            << c.text << " digits " << c.digits << " fix " << c.fixNoise;
    }
}

TEST(NumberTextFormatReal, SpecialValuesReadBack)
{
    const double values[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(), -0.0, 1e300, -6e8};
    for (double x : values) {
        // The default arguments include the noise fix, so an exact read back holds for the values
        // chosen here, not for every double: 0.1 + 0.2 is written as "0.3".
        const std::string text = formatReal(x);
        double back = 0.0;
        ASSERT_TRUE(parseReal(text.c_str(), back)) << text;
        // For NaN the quiet bit is set on both sides, so a difference in that bit is ignored while
        // the sign and the remaining bits must still agree.
        EXPECT_EQ(bitsOf(back) | (std::isnan(x) ? 0x0008000000000000ULL : 0),
                  bitsOf(x) | (std::isnan(x) ? 0x0008000000000000ULL : 0))
            << text;
    }
}

TEST(NumberTextFormatReal, MatchesPrintfGeneralNotation)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const double x = fromBits(random());
        // Gives 1 to 17 digits, the range in which the digit count is used as passed.
        const int digits = 1 + static_cast<int>(random() % 17);
        // The longest text has 24 characters: sign, 17 digits, dot and a five-character exponent.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.*g", digits, x);
        std::string text = expected;
        // The integral mark is the one difference from printf, so it is added to the expected
        // text. The isfinite test matters because "inf" contains neither '.' nor 'e' and would
        // otherwise get a dot too.
        if (std::isfinite(x) && std::fabs(x) > 536870912.0 &&
            text.find_first_of(".eE") == std::string::npos)
            text += '.';
        ASSERT_EQ(formatReal(x, digits, -1, false), text);
    }
}

TEST(NumberTextRoundTrip, SeventeenDigitsReadBackBitForBit)
{
    expectRoundTripsExactly(20240305, 100000);
    // Random patterns would hardly ever hit these limits, so they are listed by hand.
    const double edges[] = {DBL_MIN,  DBL_MAX, -DBL_MAX,        DBL_TRUE_MIN, -DBL_TRUE_MIN,
                            DBL_EPSILON, 0.1,  std::nextafter(1.0, 2.0), -0.0, 0.0};
    for (double x : edges) {
        const std::string text = formatReal(x, 17, -1, false);
        // Starts at 1.0, which is not among the values, so a parse that wrote nothing could not
        // pass for 0.0.
        double back = 1.0;
        ASSERT_TRUE(parseReal(text.c_str(), back)) << text;
        EXPECT_EQ(bitsOf(back), bitsOf(x)) << text;
    }
}

TEST(NumberTextFormatReal17Exact, TrimsDigitNoiseOnlyWhereTheValueStays)
{
    struct Case {
        double value;
        const char* text;
    };
    // The noise fix is kept where the shorter text reads back as the same double, and dropped
    // otherwise. At 17 digits 0.1 is 0.10000000000000001 and becomes "0.1", while 0.1 + 0.2 keeps
    // all its digits.
    const Case cases[] = {
        {0.1, "0.1"},                                   // the trimmed text is the same double
        {0.1 + 0.2, "0.30000000000000004"},             // "0.3" would be another double
        {3.5515000000000003, "3.5515000000000003"},
        {1.0 / 3.0, "0.33333333333333331"},             // no noise: formatReal's text
        {1073741824.0, "1073741824."},                  // the integral mark stays
        {-0.0, "-0"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatReal17Exact(c.value), c.text);
    // formatReal writes the sign of a NaN, so comparing both outputs leaves open which sign the
    // macro has.
    EXPECT_EQ(formatReal17Exact(NAN), formatReal(NAN));
}

TEST(NumberTextFormatRealShortest, WritesTheShortestFormWithTheIntegralMark)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    // The shorter of plain and exponent notation wins, and a tie goes to plain: 0.001 and 1e-03
    // both have five characters, so "0.001" is written, while "1e-04" beats the six characters of
    // "0.0001". The integral mark is added after that choice: 1073741824 stays plain and gets its
    // '.', 1e9 becomes "1e+09" without one.
    const Case cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.675, "2.675"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1.0000000000000002, "1.0000000000000002"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {0.0, "0"},
        {-0.0, "-0"},
        {100.0, "100"},
        {0.001, "0.001"},
        {1e-4, "1e-04"},
        {1.2e-4, "0.00012"},
        {2.5e-7, "2.5e-07"},
        {1e20, "1e+20"},
        {1e9, "1e+09"},
        {536870912.0, "536870912"},
        {-536870913.0, "-536870913."},
        {1073741824.0, "1073741824."},
        {9007199254740992.0, "9007199254740992."},
        {536870912.5, "536870912.5"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = formatRealShortest(c.value);
        EXPECT_EQ(text, c.text);
        double back = 4711.0;
        ASSERT_TRUE(parseReal(text.c_str(), back));
        // The text "nan" carries no payload bits, so a NaN is checked for its kind and sign
        // instead of its full pattern.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back));
            EXPECT_EQ(std::signbit(back), std::signbit(c.value));
        } else {
            EXPECT_EQ(bitsOf(back), bitsOf(c.value));
        }
    }
}

TEST(NumberTextFormatRealShortest, RandomDoublesReadBackBitForBit)
{
    // Random bit patterns cover every exponent, the subnormals and both zeros; the second half
    // are ordinary magnitudes, where a tidy rounding would show first.
    std::mt19937_64 random(20260311);
    std::uniform_real_distribution<double> ordinary(-1e6, 1e6);
    int checked = 0;
    while (checked < 200000) {
        // The parity of checked picks the source. A draw that is not finite leaves checked
        // unchanged, so the same source is drawn from again and the halves stay even.
        const double x = checked % 2 == 0 ? fromBits(random()) : ordinary(random);
        if (!std::isfinite(x)) continue;
        ++checked;
        const std::string text = formatRealShortest(x);
        double back = 0.0;
        ASSERT_TRUE(parseReal(text.c_str(), back)) << text;
        ASSERT_EQ(bitsOf(back), bitsOf(x)) << text;
    }
}

namespace {

// The significant digits and the power of ten of the first one, so that "0.00120", "1.2e-03"
// and "0.0012" compare equal; the sign stays in front of the digits.
std::string digitsAndExponent(std::string text)
{
    // The sign is taken off first so that the positions below count digits alone. It is put back
    // even for zero, which keeps "-0" distinct from "0".
    std::string sign;
    if (!text.empty() && text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    int exponent = 0;
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string::npos) {
        // The exponent is cut off before the dot and the digits are counted, or its digits would
        // be taken for significant ones. stoi accepts the '+' in "e+20".
        exponent = std::stoi(text.substr(e + 1));
        text.erase(e);
    }
    const std::size_t dot = text.find('.');
    // Without a dot the whole text counts as integer digits: "100" has 3 and ends as "1e2".
    const int integerDigits = static_cast<int>(dot == std::string::npos ? text.size() : dot);
    if (dot != std::string::npos) text.erase(dot, 1);
    const std::size_t first = text.find_first_not_of('0');
    // Zero has no significant digit and therefore no power of ten.
    if (first == std::string::npos) return sign + "0";
    const std::size_t last = text.find_last_not_of('0');
    // The first digit of the text stands for 10 to the power exponent + integerDigits - 1, and
    // each leading zero skipped lowers that by one. "0.00120" becomes "000120" with first = 3, so
    // the power is 0 + 1 - 1 - 3 = -3 and the result "12e-3"; "1.2e-03" gives -3 + 1 - 1 - 0 = -3
    // as well.
    return sign + text.substr(first, last - first + 1) + "e" +
           std::to_string(exponent + integerDigits - 1 - static_cast<int>(first));
}

}  // namespace

TEST(NumberTextFormatRealShortest, SameDigitsAsPythonRepr)
{
    // Python's repr of a float is the shortest digit string that reads back, chosen by its own
    // code. Where the plain integer is the shorter text (1e17 and up), that integer is the exact
    // value, which Python's int() gives.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> ordinary(-1000.0, 1000.0);
    // The last value reaches the plain integer branch below: it is exactly -101500272243618624,
    // which is shorter than the repr "-1.0150027224361862e+17" but has more significant digits.
    std::vector<double> values = {0.1 + 0.2, 1.0000000000000002, 5e-324, -0.0, 1e23, 9007199254740993.0,
                                  -1.0150027224361862e+17};
    while (values.size() < 20000) {
        const double x = values.size() % 2 == 0 ? fromBits(random()) : ordinary(random);
        // Infinities and NaNs must stay out, because int(x) in the script raises an error for
        // them.
        if (std::isfinite(x)) values.push_back(x);
    }
    std::string input;
    // Mode 2 writes the 64 bits as four hex groups, highest first. Python drops the blanks and
    // unpacks them as a big-endian double, so no decimal conversion can alter the value on the
    // way.
    for (double x : values) input += realToHexText(x, 2) + "\n";
    // Each input line yields two fields, with "-" standing in when the value is not whole, so that
    // reading pairs below stays in step. The script sits in single quotes for the shell and must
    // not contain any itself.
    const testsupport::CommandResult r = testsupport::runCommand(
        std::string(testsupport::debianPython()) +
            " -c 'import struct,sys\n"
            "for line in sys.stdin:\n"
            "    x = struct.unpack(\">d\", bytes.fromhex(line.replace(\" \", \"\").strip()))[0]\n"
            "    print(repr(x), int(x) if x == int(x) else \"-\")'",
        input);
    ASSERT_EQ(r.exitCode, 0);
    std::vector<std::string> reprs;
    std::vector<std::string> integers;
    std::istringstream output(r.output);
    for (std::string repr, integer; output >> repr >> integer;) {
        reprs.push_back(repr);
        integers.push_back(integer);
    }
    // Fatal, because the loop below indexes all three lists with the same i.
    ASSERT_EQ(reprs.size(), values.size());
    int plainIntegers = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string text = formatRealShortest(values[i]);
        SCOPED_TRACE(text + " python " + reprs[i] + " " + integers[i]);
        // Python does not write the integral mark. Removing it also lets the search for '.' below
        // recognise a plain integer.
        if (text.back() == '.') text.pop_back();
        // A plain integer may show more digits than the repr, since it spells out the exact value.
        // It is then compared with Python's integer and must not be longer than the repr.
        if (text.find_first_of(".e") == std::string::npos && digitsAndExponent(text) != digitsAndExponent(reprs[i])) {
            ++plainIntegers;
            ASSERT_EQ(text, integers[i]);
            ASSERT_LE(text.size(), reprs[i].size());
        } else {
            ASSERT_EQ(digitsAndExponent(text), digitsAndExponent(reprs[i]));
        }
    }
    // Proves that the integer branch was taken at least once, so its checks cannot silently drop
    // out.
    EXPECT_GT(plainIntegers, 0);
}

TEST(NumberTextRoundTrip, CommaLocaleChangesNothing)
{
    ProcessLocale german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The process really formats with a comma now.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Fatal, because the results below would prove nothing in a locale that writes a dot.
    ASSERT_STREQ(probe, "1,5");

    expectRoundTripsExactly(19, 50000);
    EXPECT_EQ(formatReal(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatReal(-6e8), "-600000000.");
    EXPECT_EQ(formatRealShortest(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(formatRealShortest(-2.5e-3), "-0.0025");
    EXPECT_EQ(formatString("%.3f|%g|%e", 2.5, 0.125, 1e-5), "2.500|0.125|1.000000e-05");

    double value = 0.0;
    EXPECT_TRUE(parseReal("1.5", value));
    EXPECT_EQ(value, 1.5);
    EXPECT_TRUE(parseReal("  -2.5e-3", value));
    EXPECT_EQ(value, -2.5e-3);
    bool ok = true;
    // Even in a comma locale the comma ends the number: 1 is read, and no message appears because
    // the stop is not at a dot.
    EXPECT_EQ(parseRealCapturing("1,5", value, ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(parseRealCapturing("1.5.2", value, ok), kDecimalSeparatorMessage);
    EXPECT_FALSE(ok);
}

TEST(NumberTextParseVersion, ReadsTwoOrThreeNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        int major, minor, patch;
    };
    // A failure still writes all three numbers, and which ones are filled depends on where reading
    // stopped. A text without any dot lands in patch, so "7" gives 0, 0, 7, whereas "7." gives 7,
    // 0, 0. Two numbers are enough, patch then being 0, but a trailing dot or a fourth number is
    // rejected. Leading zeros are decimal: "007" is 7.
    const Case cases[] = {
        {"7.0", true, 7, 0, 0},
        {"7.0.8", true, 7, 0, 8},
        {"1.2", true, 1, 2, 0},
        {"10.20.30", true, 10, 20, 30},
        {"007.01.002", true, 7, 1, 2},
        {"7", false, 0, 0, 7},
        {"7.", false, 7, 0, 0},
        {"7.0.", false, 7, 0, 0},
        {".7", false, 0, 0, 0},
        {"1..2", false, 1, 0, 0},
        {"1.2.3.4", false, 1, 2, 0},
        {"7.0.8.1", false, 7, 0, 0},
        {"7.0a", false, 7, 0, 0},
        {"-1.2", false, 0, 0, 0},
        {"1. 2", false, 1, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // -1 shows that all three outputs are written, even for the empty text.
        int major = -1, minor = -1, patch = -1;
        EXPECT_EQ(parseVersionNumbers(c.text, major, minor, patch), c.ok) << c.text;
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
        EXPECT_EQ(patch, c.patch) << c.text;
    }
}

TEST(NumberTextFormatSimple, IntegersAndBooleans)
{
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-42), "-42");
    EXPECT_EQ(formatInt(INT_MAX), "2147483647");
    // INT_MIN has no positive counterpart in int, so a conversion that negated first would
    // overflow.
    EXPECT_EQ(formatInt(INT_MIN), "-2147483648");
    EXPECT_EQ(formatBool(true), "TRUE");
    EXPECT_EQ(formatBool(false), "FALSE");
}

TEST(NumberTextBits, BitAndHexTexts)
{
    // The groups are the sign, 11 exponent bits and 52 fraction bits. The exponent is stored with
    // 1023 added, so 1.0 shows 1023 as 01111111111 and -2.0 shows 1024 as 10000000000.
    EXPECT_EQ(realToBitsText(1.0), "0 01111111111 " + std::string(52, '0'));
    EXPECT_EQ(realToBitsText(-2.0), "1 10000000000 " + std::string(52, '0'));
    EXPECT_EQ(realToBitsText(fromBits(0x800FFFFFFFFFFFFFULL)),
              "1 00000000000 " + std::string(52, '1'));

    struct Case {
        double value;
        int mode;
        const char* text;
    };
    // Mode 1 writes sign, exponent and fraction as separate hex numbers without leading zeros, so
    // the smallest subnormal is "0 0 1". The other modes tried, -1, 0 and 2, write all 64 bits as
    // four groups of four digits with zeros kept.
    const Case cases[] = {
        {1.0, 1, "0 3FF 0"},
        {-2.0, 1, "1 400 0"},
        {0.1, 1, "0 3FB 999999999999A"},
        {fromBits(0x0000000000000001ULL), 1, "0 0 1"},
        {1.0, 0, "3FF0 0000 0000 0000"},
        {-2.0, 2, "C000 0000 0000 0000"},
        {0.1, -1, "3FB9 9999 9999 999A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(realToHexText(c.value, c.mode), c.text) << c.text;
}

TEST(NumberTextTests, FiniteSubnormalAndNearZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        bool finite, subnormal;
    };
    // Zero has the same exponent field as a subnormal but must not count as one. DBL_MIN is the
    // smallest normal value, so half of it is already subnormal.
    const Case cases[] = {
        {0.0, true, false},           {-0.0, true, false},          {1.0, true, false},
        {DBL_MIN, true, false},       {-DBL_MIN, true, false},      {DBL_MIN / 2, true, true},
        {-DBL_TRUE_MIN, true, true},  {DBL_MAX, true, false},       {inf, false, false},
        {-inf, false, false},         {nan, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isFiniteReal(&c.value), c.finite) << c.value;
        EXPECT_EQ(isSubnormalReal(&c.value), c.subnormal) << c.value;
    }
    EXPECT_FALSE(isFiniteReal(nullptr));
    EXPECT_FALSE(isSubnormalReal(nullptr));

    const double small = 1e-3, eps = DBL_EPSILON, twoEps = 2 * DBL_EPSILON;
    EXPECT_TRUE(isNearZero(&small, 1e-3));  // "at most" the tolerance
    EXPECT_FALSE(isNearZero(&small, 9e-4));
    // A negative tolerance selects a built-in one, which lets DBL_EPSILON pass but not twice that.
    EXPECT_TRUE(isNearZero(&eps, -1));
    EXPECT_FALSE(isNearZero(&twoEps, -1));
    EXPECT_FALSE(isNearZero(&nan, 1.0));
    EXPECT_FALSE(isNearZero(nullptr, 1.0));
}

TEST(NumberTextTests, NearlyEqualAndGreater)
{
    const double one = 1.0, oneAndTol = 1.5, oneAndEps = 1.0 + DBL_EPSILON,
                 oneAndHalfEps = 1.0 + DBL_EPSILON / 2;
    EXPECT_FALSE(isNearlyEqual(&one, &oneAndTol, 0.5));  // strictly below the tolerance
    EXPECT_TRUE(isNearlyEqual(&one, &oneAndTol, 0.5000001));
    // The difference is exactly DBL_EPSILON and must fail, because this comparison is strict;
    // isNearZero accepts the same amount.
    EXPECT_FALSE(isNearlyEqual(&one, &oneAndEps, -1));
    EXPECT_TRUE(isNearlyEqual(&one, &one, -1));
    // 1 + DBL_EPSILON / 2 lies halfway between two doubles and rounds to the even one, 1.0, so
    // both operands are equal.
    EXPECT_TRUE(isNearlyEqual(&oneAndHalfEps, &one, -1));
    EXPECT_FALSE(isNearlyEqual(&one, nullptr, 1.0));

    struct Case {
        double a, b;
        bool greater, greaterOrNear;
    };
    // Differences within the tolerance count as near, not greater: 1e-17 against 0 is not
    // definitely greater, in either order. 1e-15 is above DBL_EPSILON, about 2.2e-16, so -1e-15 is
    // no longer near 0.
    const Case cases[] = {
        {2.0, 1.0, true, true},
        {1.0, 2.0, false, false},
        {1.0, 1.0, false, true},
        {1.0 + DBL_EPSILON, 1.0, true, true},
        {1e-17, 0.0, false, true},
        {0.0, 1e-17, false, true},
        {-1e-15, 0.0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDefinitelyGreater(c.a, c.b), c.greater) << c.a << " " << c.b;
        EXPECT_EQ(isGreaterOrNearlyEqual(c.a, c.b), c.greaterOrNear) << c.a << " " << c.b;
    }
}

TEST(NumberTextInterpolate, StraightLineWithGuards)
{
    // The arguments are x, x1, x2, y1, y2: halfway from 1 to 2 gives the middle of 10 and 20.
    EXPECT_DOUBLE_EQ(interpolateLinear(1.5, 1.0, 2.0, 10.0, 20.0), 15.0);
    EXPECT_DOUBLE_EQ(interpolateLinear(3.0, 1.0, 2.0, 10.0, 20.0), 30.0);  // extrapolates
    EXPECT_DOUBLE_EQ(interpolateLinear(1.0, 1.0, 2.0, 10.0, -20.0), 10.0);
    // 2.0 + 1e-17 rounds to 2.0, so x equals x2. The exact comparison matters: computing 10 + (0.3
    // - 10) leaves a rounding error and does not return 0.3 itself.
    EXPECT_EQ(interpolateLinear(2.0 + 1e-17, 1.0, 2.0, 10.0, 0.3), 0.3);  // y2 exactly
    // Equal abscissas have no slope: y2 instead of a division by zero.
    const double flat = interpolateLinear(5.0, 2.0, 2.0, 1.0, 7.0);
    EXPECT_EQ(flat, 7.0);
}

TEST(NumberTextDigitCount, CountsUpToEightDigits)
{
    struct Case {
        int value;
        bool ok;
        int count;
    };
    // Negative numbers count as one digit whatever their length, even INT_MIN. Nine digits or more
    // fail, with a count of 0.
    const Case cases[] = {
        {-5, true, 1},       {INT_MIN, true, 1},    {0, true, 1},           {9, true, 1},
        {10, true, 2},       {99, true, 2},         {100, true, 3},         {12345678, true, 8},
        {99999999, true, 8}, {100000000, false, 0}, {INT_MAX, false, 0},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(decimalDigitCount(&c.value, count), c.ok) << c.value;
        EXPECT_EQ(count, c.count) << c.value;
    }
    int count = -1;
    EXPECT_FALSE(decimalDigitCount(nullptr, count));
    // Null sets the count to 0, unlike the parse functions, which leave their output alone.
    EXPECT_EQ(count, 0);
}

// Run in a child process by the test below, with the locale environment it sets.
TEST(NumberTextUserLocale, DISABLED_PrintDecimalPoint)
{
    // The angle brackets let the parent test find the character among the other output of gtest.
    std::cout << "<" << platform::userDecimalPoint() << ">" << std::endl;
}

TEST(NumberTextUserLocale, DecimalPointFollowsTheEnvironment)
{
    // The temporary merely asks whether the locale is installed; the child takes its locale from
    // the environment given to it.
    if (!ProcessLocale("de_DE.UTF-8").active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // In the shell that runs the command, $PPID is this test process, and its /proc entry leads to
    // the running executable, so the child is the same program. The test is disabled for ordinary
    // runs and needs the extra flag to execute.
    const std::string child =
        " \"$(readlink /proc/$PPID/exe)\" --gtest_also_run_disabled_tests"
        " --gtest_filter=NumberTextUserLocale.DISABLED_PrintDecimalPoint";
    struct Case {
        const char* environment;
        const char* expected;
    };
    // LC_ALL overrides LC_NUMERIC, which overrides LANG, and an empty variable counts as unset.
    // LC_ALL is therefore emptied in the second case, or a value inherited from the caller could
    // hide LC_NUMERIC. With all three empty the point is '.'.
    const Case cases[] = {
        {"LC_ALL=de_DE.UTF-8", "<,>"},
        {"LC_ALL= LANG=C LC_NUMERIC=de_DE.UTF-8", "<,>"},
        {"LC_ALL=C", "<.>"},
        {"LC_ALL= LC_NUMERIC= LANG=", "<.>"},
    };
    for (const Case& c : cases) {
        const testsupport::CommandResult r =
            testsupport::runCommand("env " + std::string(c.environment) + child);
        EXPECT_EQ(r.exitCode, 0) << c.environment;
        // Exit code 0 alone is not enough, since a gtest run whose filter matches no test can also
        // end with 0.
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.environment << r.output;
    }
}
