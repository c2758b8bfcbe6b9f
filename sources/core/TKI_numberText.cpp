/*
 * Turns numbers into text and back and compares doubles within small tolerances. Writing rests on
 * std::to_chars, and reading of reals on std::from_chars with a C-locale strtod behind it, so the
 * process locale cannot change the decimal point. The tidy form of formatReal can drop digits,
 * which is why formatReal17Exact reads its own text back through parseReal and compares bits. The
 * functions keep no state of their own between calls.
 */
#include "core/TKI_numberText.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <system_error>

#include "platform/locale.h"

namespace {

const char* const kDecimalSeparatorMessage =
    "ERROR:You must change in your Operating System to use '.' as decimal separator (instead of "
    "',').\nUse Regional Configuration settings in your Control Panel.";

// Magnitudes above this get a trailing '.' when their text is a plain integer.
constexpr double kIntegralMarkLimit = 536870912.0;  // 2^29

// A fixed set, unlike std::isspace, which follows the locale and is undefined for negative char
// values.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The infinity and NaN texts written by other systems' C libraries: an optional sign, "1.#",
// then INF, QNAN, SNAN or IND, then optional zeros and an optional exponent. Leading white space
// is skipped as strtod does.
bool parseForeignSpecial(const char* text, double& value)
{
    const char* p = text;
    while (isCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    if (std::strncmp(p, "1.#", 3) != 0) {
        return false;
    }
    p += 3;
    bool infinity = false;
    if (std::strncmp(p, "INF", 3) == 0) {
        infinity = true;
        p += 3;
    } else if (std::strncmp(p, "QNAN", 4) == 0 || std::strncmp(p, "SNAN", 4) == 0) {
        p += 4;
    } else if (std::strncmp(p, "IND", 3) == 0) {
        p += 3;
    } else {
        return false;
    }
    while (*p == '0') {
        ++p;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') {
            ++p;
        }
        // An exponent mark needs at least one digit: "1.#INF00e+00" is accepted, "1.#INFe" is not.
        if (!isDecimalDigit(*p)) {
            return false;
        }
        while (isDecimalDigit(*p)) {
            ++p;
        }
    }
    if (*p != '\0') {
        return false;
    }
    const double magnitude = infinity ? std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::quiet_NaN();
    // copysign also sets the sign bit of a NaN, so the sign of "-1.#IND" is kept.
    value = std::copysign(magnitude, negative ? -1.0 : 1.0);
    return true;
}

// printf's "%.*g" in the "C" locale.
std::string generalNotation(double value, int digits)
{
    // With at most 17 digits the longest text has 24 characters, so the conversion cannot run out
    // of room and r.ec is not tested.
    char buffer[64];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, r.ptr);
}

// Only finite numbers get the integral mark: "inf." would not read back as a number.
void appendIntegralMark(double value, std::string& text)
{
    // The limit itself stays unmarked, and a text such as "1e+21" already shows by its exponent
    // that it is a real.
    if (std::isfinite(value) && std::fabs(value) > kIntegralMarkLimit &&
        text.find_first_of(".eE") == std::string::npos) {
        text += '.';
    }
}

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

bool parseInt(const char* text, int& value)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long converted = std::strtol(text, &end, 10);
    // Where long has 32 bits, strtol clamps by itself and only ERANGE tells; where it has 64, the
    // two comparisons catch the excess. "3000000000" stores INT_MAX and gives false either way.
    const bool overflow = errno == ERANGE || converted > INT_MAX || converted < INT_MIN;
    if (converted > INT_MAX) {
        value = INT_MAX;
    } else if (converted < INT_MIN) {
        value = INT_MIN;
    } else {
        value = static_cast<int>(converted);
    }
    return *end == '\0' && !overflow;
}

bool parseReal(const char* text, double& value, bool showSeparatorMessage)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    // Plain decimal texts take the fast exact path; everything else (leading blanks, '+', hex,
    // nan/inf words, out-of-range values, trailing characters) goes through strtod.
    const char first = text[0] == '-' ? text[1] : text[0];
    // Looking at the first character after a '-' keeps words such as "inf" away from from_chars,
    // which would accept them.
    if (isDecimalDigit(first) || first == '.') {
        const char* const last = text + std::strlen(text);
        double fast = 0.0;
        const std::from_chars_result r = std::from_chars(text, last, fast);
        // A partial or out-of-range result is dropped here; it sits in a local, so value is still
        // untouched when strtod starts over.
        if (r.ec == std::errc() && r.ptr == last) {
            value = fast;
            return true;
        }
    }
    char* end = nullptr;
    const double converted = platform::strtodInCLocale(text, &end);
    // Only the stopping place decides success; unlike parseInt, no range error is tested.
    if (*end == '\0') {
        value = converted;
        return true;
    }
    double special = 0.0;
    // Tried only after strtod has stopped early, as it does at the '#' of "1.#INF".
    if (parseForeignSpecial(text, special)) {
        value = special;
        return true;
    }
    // A failed conversion still stores the number read so far: "1.5abc" leaves 1.5 and returns
    // false.
    value = converted;
    if (*end == '.' && showSeparatorMessage) {
        std::cout << kDecimalSeparatorMessage << std::endl;
    }
    return false;
}

bool parseVersionNumbers(const std::string& text, int& major, int& minor, int& patch)
{
    major = 0;
    minor = 0;
    patch = 0;
    std::string number;
    int dots = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isDecimalDigit(c)) {
            number += c;
        } else if (c == '.' && !number.empty() && dots < 2) {
            int converted = 0;
            parseInt(number.c_str(), converted);
            (dots == 0 ? major : minor) = converted;
            ++dots;
            number.clear();
            // A number must follow each dot: "1." fails here, with major already set to 1.
            if (i + 1 == text.size()) {
                return false;
            }
        } else {
            return false;
        }
    }
    // Only an empty text gets here without pending digits, since a final dot has already returned;
    // dots is then 0 and the result false.
    if (number.empty()) {
        return dots > 0;
    }
    int converted = 0;
    parseInt(number.c_str(), converted);
    if (dots == 1) {
        minor = converted;
        return true;
    }
    patch = converted;
    return dots == 2;
}

std::string formatInt(int value)
{
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string formatReal(double value, int digits, double zeroThreshold, bool fixNoise)
{
    // The comparison is strict and false for NaN, so a NaN is still written as such. With
    // threshold 1e-9, -3e-12 becomes "+0".
    if (zeroThreshold > -1.0 && zeroThreshold > std::fabs(value)) {
        return "+0";
    }
    if (digits < 1 || digits > 17) {
        digits = 17;
    }
    std::string text = generalNotation(value, digits);
    std::size_t p = text.find('e');
    if (p == std::string::npos) {
        p = text.find('E');
    }
    if (p == std::string::npos) {
        p = text.size();
    }
    // The last digit is left out of the test because the noise ends there: 0.1 gives
    // "0.10000000000000001", whose two digits before the final 1 are "00", and is rewritten as
    // "0.1"; 0.69999999999999996 becomes "0.7" through "99". The minimum of 13 also keeps p - 3
    // inside the text.
    if (fixNoise && p >= 13 && text.find('.') != std::string::npos) {
        const char a = text[p - 3];
        const char b = text[p - 2];
        if ((a == '0' && b == '0') || (a == '9' && b == '9')) {
            text = generalNotation(value, 15);
        }
    }
    // Must follow the rewrite, which can remove the point: "1073741824.0000002" shrinks to
    // "1073741824" and then gets its mark.
    appendIntegralMark(value, text);
    return text;
}

std::string formatReal17Exact(double value)
{
    const std::string tidy = formatReal(value, 17, -1.0, true);
    double back = 0.0;
    // Comparing bits instead of values makes the sign of a zero count. Non-finite values skip the
    // check, as a NaN has no digits to lose.
    if (!std::isfinite(value) || (parseReal(tidy.c_str(), back, false) && bitsOf(back) == bitsOf(value)))
        return tidy;
    return formatReal(value, 17, -1.0, false);
}

std::string formatRealShortestPlain(double value)
{
    // The longest shortest form, "-2.2250738585072014e-308", has 24 characters.
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string formatRealShortest(double value)
{
    std::string text = formatRealShortestPlain(value);
    appendIntegralMark(value, text);
    return text;
}

std::string formatBool(bool value) { return value ? "TRUE" : "FALSE"; }

std::string realToBitsText(double value)
{
    const std::uint64_t bits = bitsOf(value);
    std::string text;
    text.reserve(66);
    for (int bit = 63; bit >= 0; --bit) {
        text += ((bits >> bit) & 1U) != 0 ? '1' : '0';
        // For 1.0 this gives "0", "01111111111" and 52 zeros.
        if (bit == 63 || bit == 52) {
            text += ' ';
        }
    }
    return text;
}

std::string realToHexText(double value, int mode)
{
    const std::uint64_t bits = bitsOf(value);
    char buffer[48];
    // 1.0 gives "0 3FF 0" in mode 1 and "3FF0 0000 0000 0000" otherwise; the mode 1 mantissa has
    // no leading zeros.
    if (mode == 1) {
        std::snprintf(buffer, sizeof buffer, "%X %X %llX", static_cast<unsigned>(bits >> 63),
                      static_cast<unsigned>((bits >> 52) & 0x7FFU),
                      static_cast<unsigned long long>(bits & 0xFFFFFFFFFFFFFULL));
    } else {
        std::snprintf(buffer, sizeof buffer, "%04X %04X %04X %04X",
                      static_cast<unsigned>((bits >> 48) & 0xFFFFU),
                      static_cast<unsigned>((bits >> 32) & 0xFFFFU),
                      static_cast<unsigned>((bits >> 16) & 0xFFFFU),
                      static_cast<unsigned>(bits & 0xFFFFU));
    }
    return buffer;
}

bool isFiniteReal(const double* value) { return value != nullptr && std::isfinite(*value); }

bool isSubnormalReal(const double* value)
{
    return value != nullptr && *value != 0.0 && std::fabs(*value) < DBL_MIN;
}

bool isNearZero(const double* value, double tolerance)
{
    if (value == nullptr) {
        return false;
    }
    // Inclusive, so a tolerance of 0 accepts an exact zero.
    return std::fabs(*value) <= (tolerance < 0.0 ? DBL_EPSILON : tolerance);
}

bool isNearlyEqual(const double* a, const double* b, double tolerance)
{
    if (a == nullptr || b == nullptr) {
        return false;
    }
    // Strict, so a tolerance of 0 rejects even equal values; two equal infinities fail as well,
    // their difference being NaN.
    return std::fabs(*a - *b) < (tolerance < 0.0 ? DBL_EPSILON : tolerance);
}

// DBL_EPSILON is absolute here, not scaled to the operands: between two values of magnitude 1 or
// more, only equal ones lie closer than that.
bool isDefinitelyGreater(double a, double b) { return std::fabs(a - b) >= DBL_EPSILON && a > b; }

bool isGreaterOrNearlyEqual(double a, double b) { return std::fabs(a - b) < DBL_EPSILON || a > b; }

double interpolateLinear(double x, double x1, double x2, double y1, double y2)
{
    // Gives y2 without rounding at the right end and keeps the division below from a zero divisor.
    if (std::fabs(x - x2) < DBL_EPSILON || x1 == x2) {
        return y2;
    }
    const double s = (y2 - y1) / (x2 - x1);
    // x is not limited to the interval, so values outside it are extrapolated. For x = 2.5 between
    // (2, 10) and (3, 20), s is 10 and the result 25 + 10 - 20 = 15.
    return s * x + y1 - s * x1;
}

bool decimalDigitCount(const int* value, int& count)
{
    if (value == nullptr || *value >= 100000000) {
        count = 0;
        return false;
    }
    int digits = 1;
    // Stopping at 8 digits keeps limit at 100000000 or less, within an int. For 1234 the limits
    // 10, 100 and 1000 pass and 10000 stops the loop, giving 4.
    for (int limit = 10; digits < 8 && *value >= limit; limit *= 10) {
        ++digits;
    }
    count = digits;
    return true;
}
