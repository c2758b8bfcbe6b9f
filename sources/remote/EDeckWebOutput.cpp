#include "remote/EDeckWebOutput.h"

#include <cmath>
#include <cstdio>

#include "core/TKI_numberText.h"
#include "core/TKI_utf8.h"

namespace {

// The label as the inside of a JSON string: a quote, a backslash or a control character in a
// label would otherwise end the string or break the document, and a byte that is not UTF-8
// (U+FFFD instead) would make parsers refuse it.
std::string jsonStringContent(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : repairedUtf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// The shortest text that reads back to the value; JSON has no NaN or infinity: null. Parsers
// read "-0" as the integer 0, so negative zero keeps a fraction.
std::string jsonNumber(double value)
{
    if (!std::isfinite(value)) return "null";
    if (value == 0.0 && std::signbit(value)) return "-0.0";
    return formatRealShortestPlain(value);
}

// {"label":"<label>","data":[<element 1>,...]} appended to out; element(i) gives the text of
// element i. Built aside first, so out is unchanged when memory runs out.
template <class Element>
bool appendLabelledArray(int count, const std::string& label, std::string* out, Element element)
{
    try {
        std::string object = "{\"label\":\"" + jsonStringContent(label) + "\",\"data\":[";
        for (int i = 1; i <= count; ++i) {
            if (i > 1) object += ',';
            object += element(i);
        }
        object += "]}";
        out->append(object);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

EDeckWebOutput::EDeckWebOutput(void* owner) : INTEG_functions(static_cast<INTEG_topClass*>(owner)) {}

bool EDeckWebOutput::writeJsonOutput2(bool status, int code, std::string result, std::string* out)
{
    if (!out) return false;
    try {
        *out = std::string("{\"status\":\"") + (status ? "true" : "false") + "\",\"code\":\"" +
               std::to_string(code) + "\",\"result\":" + result + "}";
    } catch (...) {
        return false;
    }
    return true;
}

bool EDeckWebOutput::writeJsonVarString(int count, std::string label, EVectorString* values,
                                        std::string* out)
{
    if (!out || !values) return false;
    return appendLabelledArray(count, label, out, [values](int i) { return values->at(i); });
}

bool EDeckWebOutput::writeJsonVarReal(int count, std::string label, EVectorReal* values,
                                      std::string* out)
{
    if (!out || !values) return false;
    return appendLabelledArray(count, label, out, [values](int i) { return jsonNumber(values->at(i)); });
}
