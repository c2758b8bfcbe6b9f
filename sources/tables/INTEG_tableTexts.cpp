/*
 * Converts table texts in both directions: method codes to names and back through one array whose
 * order fixes the codes, and reals and brace lists from text. The parsers overwrite their
 * non-empty input with '0' characters, so a caller must copy beforehand whatever it still needs.
 */
#include "tables/INTEG_tableTexts.h"

#include <algorithm>
#include <iterator>

#include "core/TKI_numberText.h"

namespace {

// The texts of the codes 1 to 8, in code order.
const char* const kMethodNames[] = {"DEFAULT", "FORBIDDEN", "CONSTANT", "LINEAR",
                                    "QUADRATIC", "CUBIC", "SPLINE", "AKIMA"};
const int kFirstCode = 1;
const char* const kUnknownMethod = "UNKNOWN";

const char* const kListSeparators = " \t\r\n,{}";

}  // namespace

void wipeText(std::string& text)
{
    std::fill(text.begin(), text.end(), '0');
}

std::string interpMethodName(int code)
{
    // Code 4 gives index 3, "LINEAR"; code 0 gives -1 and so "UNKNOWN".
    const int index = code - kFirstCode;
    if (index < 0 || index >= static_cast<int>(std::size(kMethodNames))) return kUnknownMethod;
    return kMethodNames[index];
}

bool interpMethodCode(const std::string& text, int* code)
{
    // The match is exact and case-sensitive; without one, *code keeps its old value.
    for (std::size_t i = 0; i < std::size(kMethodNames); ++i) {
        if (text == kMethodNames[i]) {
            if (code != nullptr) *code = static_cast<int>(i) + kFirstCode;
            return true;
        }
    }
    return false;
}

bool parseRealAndWipe(std::string& text, double* out)
{
    if (text.empty()) return false;
    double value = 0.0;
    const bool read = parseReal(text.c_str(), value);
    // Written even when parsing fails, but left untouched for empty text.
    if (out != nullptr) *out = value;
    wipeText(text);
    return read;
}

bool splitBraceListAndWipe(std::string& text, std::vector<std::string>& items)
{
    // "{1,,2}" appends "1" and "2": runs of separators yield no empty items, and earlier items
    // stay.
    std::size_t start = text.find_first_not_of(kListSeparators);
    while (start != std::string::npos) {
        const std::size_t end = text.find_first_of(kListSeparators, start);
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(kListSeparators, end);
    }
    wipeText(text);
    return true;
}

std::string xmlBraceListAttribute(const std::string& name, const std::string& list)
{
    // The leading blank separates this attribute from whatever precedes it.
    return " " + name + "=\"{" + list + "}\"";
}
