/*
 * Classifies, normalises and splits path texts, and escapes capitals in names. keepsLeadingPair
 * decides for both isAbsolutePath and normalizePathSeparators which leading forms are special, so
 * a change there alters both. pathDirectory works on a normalised copy and returns '/' separators,
 * whereas pathFileName and pathExtension cut the text as given. The escaping pair goes through the
 * text code point by code point.
 */
#include "core/TKI_pathText.h"

#include "core/TKI_utf8.h"

namespace {

// The forms that keep their two leading separators when normalised: a drive or other ':' form,
// or a network name given with two leading backslashes.
bool keepsLeadingPair(const std::string& path)
{
    // A ':' anywhere in the text counts, not just one after a drive letter.
    if (path.find(':') != std::string::npos)
        return true;
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

bool isAbsolutePath(const std::string& path)
{
    if (path.empty())
        return false;
    return path[0] == '/' || keepsLeadingPair(path);
}

bool normalizePathSeparators(std::string& path, bool toForward)
{
    if (path.empty())
        return true;
    // Must be decided before the separators are converted, since the test looks for backslashes:
    // "\\srv\a" keeps its pair and becomes "//srv/a", while "//srv/a" collapses to "/srv/a".
    const std::size_t keep = keepsLeadingPair(path) ? 2 : 0;
    const char from = toForward ? '\\' : '/';
    const char to = toForward ? '/' : '\\';
    for (char& c : path) {
        if (c == from)
            c = to;
    }
    if (keep >= path.size())
        return true;
    // Collapse every run of separators from the keep count on to one.
    std::string out(path, 0, keep);
    out.reserve(path.size());
    for (std::size_t i = keep; i < path.size(); ++i) {
        // The first character after the kept part is not compared with the one before it. In
        // "C:\\a" the kept part is "C:", the first separator is copied and the second dropped,
        // giving "C:/a".
        if (path[i] == to && i > keep && path[i - 1] == to)
            continue;
        out.push_back(path[i]);
    }
    path.swap(out);
    return true;
}

bool endsWithPathSeparator(const std::string& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string pathDirectory(const std::string& path)
{
    std::string normal = path;
    normalizePathSeparators(normal, true);
    std::size_t slash = normal.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    normal.resize(slash + 1);
    return normal;
}

std::string pathFileName(const std::string& path)
{
    std::size_t sep = lastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string pathExtension(const std::string& path)
{
    std::size_t sep = lastSeparator(path);
    // Searching from the file part keeps a '.' in a folder name out of it: "v1.2/readme" has no
    // extension.
    std::size_t fileStart = sep == std::string::npos ? 0 : sep + 1;
    std::size_t dot = path.find('.', fileStart);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string escapeUpperCase(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        std::int32_t cp = nextCodePoint(p, end);
        // The partly built output is dropped, so the caller gets the whole input rather than half
        // an escaped name.
        if (cp < 0)
            return text;
        std::uint32_t c = static_cast<std::uint32_t>(cp);
        if (isUppercaseLetter(c)) {
            out.push_back('+');
            appendCodePoint(out, toLowerCodePoint(c));
        } else {
            appendCodePoint(out, c);
        }
    }
    return out;
}

std::string unescapeUpperCase(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        std::int32_t cp = nextCodePoint(p, end);
        if (cp < 0)
            return text;
        // A '+' at the very end has nothing to act on and is copied as it is.
        if (cp != '+' || p == end) {
            appendCodePoint(out, static_cast<std::uint32_t>(cp));
            continue;
        }
        // A '+' with something after it: look at the next code point.
        const char* q = p;
        std::int32_t next = nextCodePoint(q, end);
        if (next < 0)
            return text;
        // In "++a" the first '+' is written out, and the second then turns "a" into "A", giving
        // "+A".
        if (next == '+') {
            out.push_back('+');  // the second '+' is examined in turn
            continue;
        }
        appendCodePoint(out, toUpperCodePoint(static_cast<std::uint32_t>(next)));
        p = q;
    }
    return out;
}
