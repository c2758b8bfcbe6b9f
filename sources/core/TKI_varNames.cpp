/*
 * Rewrites variable names by scanning their characters; no table of variables is consulted and
 * nothing is kept between calls. Most functions test cheaply whether the name has the form they
 * handle and otherwise hand back a copy of it. Indices are located from the last '[', derivatives
 * from the quotes at the end. The alias composition rests on the suffix split, and the insertion
 * and removal of derivative underscores mirror each other.
 */
#include "core/TKI_varNames.h"

#include "core/TKI_numberText.h"

#include <cstddef>

namespace {

const char kQuote = '\'';

// Copies the name without the leading zeros of each index in its bracket lists.
std::string dropIndexLeadingZeros(const std::string& part)
{
    std::string out;
    out.reserve(part.size());
    bool insideBrackets = false;
    bool indexStart = false;
    for (char c : part) {
        // The flag stays set across the skip, so a whole run of zeros goes; in [100] the '1' has
        // already cleared it and the zeros stay.
        if (insideBrackets && indexStart && c == '0') {
            continue;
        }
        out.push_back(c);
        if (c == '[') {
            insideBrackets = true;
            indexStart = true;
        } else if (c == ']') {
            insideBrackets = false;
            indexStart = false;
        } else {
            indexStart = insideBrackets && c == ',';
        }
    }
    return out;
}

bool endsWith(const std::string& text, const char* suffix)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    const std::string tail(suffix);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int digitCount(int value)
{
    int count = 0;
    decimalDigitCount(&value, count);
    return count;
}

}  // namespace

std::string canonicalVarName(const std::string& name, bool wholeName)
{
    // Without a bracket or a zero there is nothing to strip, so such names skip the scan.
    if (name.find('[') == std::string::npos || name.find('0') == std::string::npos) {
        return name;
    }
    if (wholeName) {
        return dropIndexLeadingZeros(name);
    }
    std::size_t q = name.rfind('.');
    if (q == std::string::npos) {
        return name;
    }
    if (name.size() > 2 && q == name.size() - 1 && name[q - 1] == kQuote) {
        // x'. is a derivative with a closing dot: the component ends at the dot before it.
        q = name.rfind('.', q - 1);
        if (q == std::string::npos) {
            return name;
        }
    }
    // With wholeName false, a[01].b[02] splits at the dot and gives a[1].b[02].
    const std::string path = dropIndexLeadingZeros(name.substr(0, q));
    const std::string last = name.substr(q + 1);
    return path.empty() ? last : path + "." + last;
}

std::string insertDerivativeUnderscores(const std::string& name)
{
    if (name.size() < 3 || name.back() != kQuote) {
        return name;
    }
    const std::size_t quotesStart = name.find_last_not_of(kQuote);
    if (quotesStart == std::string::npos || name[quotesStart] != ']') {
        return name;
    }
    const std::size_t bracket = name.rfind('[');
    if (bracket == std::string::npos) {
        return name;
    }
    // For v[1,3]'' the size is 8 and the ']' is at 5, so 8 - 1 - 5 = 2 underscores go in.
    const std::size_t quotes = name.size() - 1 - quotesStart;
    std::string result = name;
    result.insert(bracket, quotes, '_');
    return result;
}

std::string dropFirstNameComponent(const std::string& name)
{
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool splitNameSuffix(const std::string& name, std::string& base, std::string& suffix)
{
    // Both outputs are emptied before name is read, so neither may be the same object as name.
    base.clear();
    suffix.clear();
    if (name.empty()) {
        return false;
    }
    std::size_t split = std::string::npos;
    const bool indexedEnding = endsWith(name, "]") || endsWith(name, "].") ||
                               endsWith(name, "]_") || endsWith(name, "]'") ||
                               endsWith(name, "]''");
    if (indexedEnding) {
        // The last '[' is taken so that indices of enclosing components stay in the base:
        // m[1].v[2]' gives m[1].v and [2]'.
        split = name.rfind('[');
    }
    if (split == std::string::npos) {
        // The first quote starts the suffix, which keeps all quotes together: x'' gives x and ''.
        split = name.find(kQuote);
    }
    if (split == std::string::npos && (name.back() == '.' || name.back() == '_')) {
        split = name.size() - 1;
    }
    if (split == std::string::npos) {
        base = name;
        return true;
    }
    base = name.substr(0, split);
    suffix = name.substr(split);
    // Equal halves arise for a name such as "__", which then counts as having no suffix.
    if (base == suffix) {
        suffix.clear();
    }
    return true;
}

std::string composeAliasName(const std::string& name, const std::string& alias)
{
    std::string base;
    std::string suffix;
    splitNameSuffix(name, base, suffix);
    // An empty name also ends here, since the split leaves the suffix empty.
    if (suffix.empty()) return alias;
    std::string aliasBase;
    std::string aliasSuffix;
    splitNameSuffix(alias, aliasBase, aliasSuffix);
    // A suffix of the alias itself is replaced: x[3] with alias P[1] gives P[3].
    return aliasBase + suffix;
}

std::string zeroPadPrefix(int a, int b, const char* text)
{
    // For a = 7 and b = 120 this is 3 - 1 = 2, giving "00"; a negative difference must not reach
    // the unsigned cast below.
    const int padding = digitCount(b) - digitCount(a);
    std::string result;
    if (padding > 0) {
        result.assign(static_cast<std::size_t>(padding), '0');
    }
    if (text != nullptr) {
        result += text;
    }
    return result;
}

bool replaceDoubleUnderscoreWithDot(std::string& name)
{
    std::size_t at = name.find("__");
    if (at == std::string::npos) {
        return false;
    }
    while (at != std::string::npos) {
        name.replace(at, 2, ".");
        // The search resumes behind the new dot, so a____b becomes a..b.
        at = name.find("__", at + 1);
    }
    return true;
}

std::string removeDerivativeUnderscores(const std::string& name)
{
    if (name.empty() || name.back() != kQuote) {
        return name;
    }
    const std::size_t bracket = name.rfind('[');
    if (bracket == std::string::npos || bracket == 0 || name[bracket - 1] != '_') {
        return name;
    }
    const std::size_t lastOther = name.find_last_not_of(kQuote);
    const std::size_t quotes = name.size() - (lastOther == std::string::npos ? 0 : lastOther + 1);
    // The cap keeps the subtraction below from wrapping when there are more quotes than characters
    // before the bracket: _[2]'' has 2 quotes but loses 1 character.
    const std::size_t removed = quotes < bracket ? quotes : bracket;
    return name.substr(0, bracket - removed) + name.substr(bracket);
}

std::string derivativeBaseName(const std::string& name, bool stripDot)
{
    // At most one of the three changes is made per call, and the closing dot takes precedence.
    if (stripDot && endsWithDot(name)) {
        return name.substr(0, name.size() - 1);
    }
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "]_") == 0) {
        return name.substr(0, name.size() - 1);
    }
    // The pair must lie before the last character.
    const std::size_t at =
        name.empty() ? std::string::npos : name.substr(0, name.size() - 1).find("__");
    if (at == std::string::npos || at == 0) {
        return name;
    }
    return name.substr(0, at) + "." + name.substr(at + 2);
}

bool endsWithDot(const std::string& name)
{
    // The empty test must come first, as back() is undefined on an empty string.
    return !name.empty() && name.back() == '.';
}
