/*
 * Both number formatters build the bare text in a local buffer, and a shared helper then pads it
 * on the left.
 */
#include "daenum/NUM_fieldText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::string rightJustified(const char* text, int width)
{
    const int length = static_cast<int>(std::strlen(text));
    std::string field;
    // Without this test a longer text would make the difference negative, and the cast would turn
    // it into a huge count.
    if (length < width) {
        field.assign(static_cast<std::size_t>(width - length), ' ');
    }
    field += text;
    return field;
}

}  // namespace

std::string integerField(long long value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return rightJustified(text, width);
}

std::string scientificField(double value, int width, int digits, char exponentLetter)
{
    // Handled before printing because %E would spell these values NAN and INF.
    if (std::isnan(value)) {
        return rightJustified("NaN", width);
    }
    if (std::isinf(value)) {
        return rightJustified(value < 0 ? "-Infinity" : "Infinity", width);
    }
    // The C library rounds the decimal digits correctly; only the exponent part differs.
    char text[64];
    std::snprintf(text, sizeof text, "%.*E", digits, value);
    char* e = std::strchr(text, 'E');
    if (e != nullptr) {
        // Skipping the letter and sign leaves the exponent digits: "E+05" gives 2, "E-100" gives
        // 3.
        if (std::strlen(e + 2) > 2) {
            std::memmove(e, e + 1, std::strlen(e + 1) + 1);  // "1.0E-100" -> "1.0-100"
        } else {
            *e = exponentLetter;
        }
    }
    return rightJustified(text, width);
}
