/*
 * Splits one line of a variable file into its kind, name and value, and produces text that the
 * same parser can take back. parseVariableLine carries a single position through the line: skip
 * separators, read the name word, skip again, read the value word, then check what follows, so
 * each step starts where the one before stopped. Blank, comment and unnamed lines return early
 * with name and value left empty. stateFileOfFmiText runs this parser over a whole text to count
 * the lines its end line must state.
 */
#include "MVC/MVC_variableLines.h"

#include "MVC/MVC_stateFiles.h"
#include "core/TKI_stringUtils.h"

namespace {

const char kQuote = '"';

// A 7-bit letter, digit or punctuation character.
bool isWordCharacter(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code > 32 && code < 127;
}

bool isSeparator(char c, const t_variableLineSyntax& syntax)
{
    return c == '\t' || c == ' ' || c == '=' || c == syntax.listSeparator;
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

void skipSeparators(const std::string& line, std::size_t& position,
                    const t_variableLineSyntax& syntax)
{
    while (position < line.size() && isSeparator(line[position], syntax)) ++position;
}

bool isCommentName(const std::string& name)
{
    // The quotes of a quoted name are already stripped, so "#a" in quotes is a comment too.
    // Callers pass a name that is not empty.
    if (name[0] == '#') return true;
    return name.size() >= 2 && (name.compare(0, 2, "--") == 0 || name.compare(0, 2, "//") == 0);
}

// The name word at `position` (advanced past it); false for a quoted name without its closing
// quote before a line end or the stop character.
bool readNameWord(const std::string& line, std::size_t& position, char stop, std::string& name)
{
    if (line[position] == kQuote) {
        std::size_t end = position + 1;
        // Unlike a quoted value, a quoted name has no doubled-quote escape: the first quote after
        // the opening one closes it. With ';' as stop, a quoted a;b fails at the ';'.
        while (end < line.size() && line[end] != kQuote && line[end] != '\n' && line[end] != stop)
            ++end;
        if (end >= line.size() || line[end] != kQuote) return false;
        name = line.substr(position + 1, end - position - 1);
        position = end + 1;
        return true;
    }
    const std::size_t start = position;
    while (position < line.size() && isWordCharacter(line[position]) && line[position] != '=' &&
           line[position] != stop)
        ++position;
    name = line.substr(start, position - start);
    return true;
}

bool isTrailingBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Whether what follows a value at `position` is what a writer puts there (see the header).
bool isValueEnd(const std::string& line, std::size_t position, const t_variableLineSyntax& syntax)
{
    while (position < line.size() && isTrailingBlank(line[position])) ++position;
    if (position >= line.size()) return true;
    const char next = line[position];
    if (!syntax.unitsColumn) {
        if (next == syntax.stop) return true;
        // Units in parentheses: no '=' and no tab inside, which a joined line of values would bring.
        std::size_t end = line.size();
        while (end > position && isTrailingBlank(line[end - 1])) --end;
        // A tab found at or after `end` lies among the trailing blanks and does no harm. After the
        // value, (m) passes while (a=b) does not.
        const std::size_t inside = line.find_first_of("=\t", position);
        return next == '(' && line[end - 1] == ')' && end - position >= 2 && (inside == std::string::npos || inside >= end);
    }
    // With ',' as stop, ",m" after the value is one units column, while ",5,m" holds a second ','
    // and fails.
    return next == syntax.stop && line.find(syntax.stop, position + 1) == std::string::npos;
}

}  // namespace

bool readValueToken(const std::string& line, std::string& value, std::size_t& position,
                    char terminator)
{
    if (position < line.size() && line[position] == kQuote) {
        ++position;
        while (position < line.size()) {
            const char c = line[position];
            if (c == kQuote) {
                if (position + 1 < line.size() && line[position + 1] == kQuote) {
                    value += kQuote;
                    position += 2;
                    continue;
                }
                return true;
            }
            // A carriage return elsewhere in the quoted text is kept as part of the value.
            if (c == '\r' && position + 1 == line.size()) return false;
            value += c;
            ++position;
        }
        return false;
    }
    const std::size_t start = position;
    while (position < line.size() && isWordCharacter(line[position]) && line[position] != '=' &&
           line[position] != terminator)
        ++position;
    value.append(line, start, position - start);
    return position > start;
}

t_variableLine parseVariableLine(const std::string& line, const t_variableLineSyntax& syntax)
{
    t_variableLine result;
    std::size_t position = 0;
    skipSeparators(line, position, syntax);
    if (position >= line.size() || isLineEnd(line[position])) return result;
    std::string name;
    if (!readNameWord(line, position, syntax.stop, name) || name.empty()) {
        result.kind = t_lineKind::unnamed;
        return result;
    }
    if (isCommentName(name)) {
        result.kind = t_lineKind::comment;
        return result;
    }
    result.kind = t_lineKind::named;
    result.hasName = true;
    result.name = std::move(name);
    skipSeparators(line, position, syntax);
    // A carriage return here ends up as two faults, because readValueToken then finds an empty
    // word as well: "x =" followed by a carriage return gives 2, "x =" alone gives 1.
    if (position < line.size() && isLineEnd(line[position])) ++result.faults;
    if (!readValueToken(line, result.value, position, syntax.stop)) {
        ++result.faults;
        return result;
    }
    // A closed quoted value leaves the position on its closing quote; stepping over it lets
    // isValueEnd judge only what follows.
    if (position < line.size() && line[position] == kQuote) ++position;
    result.ended = isValueEnd(line, position, syntax);
    return result;
}

std::string quotedValueText(const std::string& value)
{
    std::string text;
    appendDoubleQuoted(text, value);
    return text;
}

bool valueNeedsQuotes(const std::string& value, const std::string& alsoEnding)
{
    if (value.empty()) return true;
    for (char c : value) {
        if (!isWordCharacter(c) || c == '=' || c == ';' || c == kQuote ||
            alsoEnding.find(c) != std::string::npos)
            return true;
    }
    return false;
}

std::string stateFileOfFmiText(const std::string& text)
{
    std::string file = text;
    while (!file.empty() && file.back() == '\0') file.pop_back();
    // The loop below uses the result of find unchecked, so every line must end in a line feed:
    // npos + 1 would wrap to 0 and start over without end. An empty text stays empty, skips the
    // loop and gets an end line for 0 lines.
    if (!file.empty() && file.back() != '\n') file += '\n';
    // Its lines are variable and state lines only (the list separator plays no part in them).
    const t_variableLineSyntax syntax{',', ';'};
    std::size_t lines = 0;
    for (std::size_t start = 0; start < file.size();) {
        const std::size_t end = file.find('\n', start);
        const t_lineKind kind = parseVariableLine(file.substr(start, end - start), syntax).kind;
        lines += isValuesLine(kind) ? 1 : 0;
        start = end + 1;
    }
    return file + stateEndLineText(lines, true) + "\n";
}
