/*
 * Builds the message texts for saving and restoring variables, converts between format numbers,
 * words and file extensions, and writes and recognises the end line that carries a snapshot's line
 * count. The functions keep no state: results depend on the arguments and constant tables, and the
 * texts are returned for the caller to report. Most messages name their format through
 * docuModeWord, while those about a changed or unusable format use docuModeLabel. A path is
 * classified in two steps, stateFileExtension first and docuModeOfExtension on its result.
 * stateEndLineText and readStateEndLine share the same two literals, so written and accepted forms
 * change together.
 */
#include "MVC/MVC_stateFiles.h"

#include <cstring>

#include "MVC/MVC_builtinSymbols.h"
#include "core/TKI_utf8.h"

namespace {

// Indexed by format number minus 1, so the order must follow the format constants from T_TEXT to
// T_MEMORY_BIN; a new format needs its word at the matching place.
const char* const kWords[] = {"ASCII", "HTML", "XML", "MEMORY", "CSV", "HDF5", "XLSX", "MEMORY_BIN"};

struct t_extensionFormat {
    const char* extension;
    int format;
};
// Searched in both directions, by format and by extension. Extensions are kept in lower case with
// their dot, because that is the form stateFileExtension delivers and the comparison is exact.
const t_extensionFormat kExtensions[] = {
    {".xml", T_XML}, {".html", T_HTML}, {".csv", T_CSV}, {".h5", T_HDF5}};

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

}  // namespace

bool isDocuMode(int format)
{
    return format >= T_TEXT && format <= T_MEMORY_BIN;
}

std::string docuModeWord(int format)
{
    // The range check guards the array index; a number outside the range is shown as digits, so a
    // message can still be built for an invalid format.
    return isDocuMode(format) ? kWords[format - 1] : std::to_string(format);
}

std::string docuModeLabel(int format)
{
    const char* name = docuModeName(format);
    return name != nullptr ? name : std::to_string(format);
}

const char* docuModeDefaultExtension(int format)
{
    for (const t_extensionFormat& entry : kExtensions) {
        if (entry.format == format) return entry.extension;
    }
    // Reached by T_TEXT and every other format without a row in kExtensions, such as T_MEMORY.
    return ".txt";
}

// Returns the extension with its dot, lower-cased, or an empty text if the last path component has
// no dot. "out/Run.XML" gives ".xml".
std::string stateFileExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: in "run.d/state" the dot is at 3 and
    // the name starts at 6, so there is no extension.
    if (dot == std::string::npos || dot < start) return std::string();
    const std::string extension = path.substr(dot);
    std::string lower;
    // If lower-casing fails, the extension is returned as it was written.
    return toLowerCase(extension, lower) ? lower : extension;
}

int docuModeOfExtension(const std::string& extension)
{
    for (const t_extensionFormat& entry : kExtensions) {
        if (extension == entry.extension) return entry.format;
    }
    // An empty or unlisted extension counts as text, so the caller always gets a usable format and
    // cannot tell an unknown extension from a text one.
    return T_TEXT;
}

std::string stateReadingFileText(const std::string& path, int format)
{
    return "Reading variables from file " + path + " (format: " + docuModeWord(format) + ")...";
}

std::string stateReadingDeckDirectoryText(const std::string& path, int format)
{
    return "Reading variables from file " + path + " founded in deck directory (format: " +
           docuModeWord(format) + ")...";
}

std::string stateReadingCardpackText(const std::string& name, int format)
{
    return "Reading variables from file " + name + " from deck cardpack (format: " +
           docuModeWord(format) + ")...";
}

namespace {

// Leaves the parenthesis open: both summary functions append their own details and close it.
std::string counts(int ok, int nok, int dismissed)
{
    return "End of reading variables (OK: " + std::to_string(ok) + ", NOK: " + std::to_string(nok) +
           ", dismissed: " + std::to_string(dismissed);
}

}  // namespace

std::string stateReadSummaryText(int ok, int nok, int dismissed, int format)
{
    return counts(ok, nok, dismissed) + ", format: " + docuModeWord(format) + ")";
}

std::string stateTextReadSummaryText(int ok, int nok, int dismissed, int whens, int events)
{
    std::string suffix;
    // WHEN and time event counts are mentioned only when above zero.
    if (whens > 0) suffix += ", WHENs=" + std::to_string(whens) + " ";
    if (events > 0) suffix += ", TIME_EVENTS=" + std::to_string(events) + " ";
    return counts(ok, nok, dismissed) + " " + suffix + ", format: " + docuModeWord(T_TEXT) + ")";
}

std::string stateSavedText(const std::string& name, int count, int format)
{
    return std::string("Saved variables to ") + (format == T_MEMORY ? "memory buffer " : "file ") +
           quoted(name) + " (" + std::to_string(count) + " variables,format: " +
           docuModeWord(format) + ")";
}

std::string stateSavedHdf5Text(const std::string& name, int count)
{
    return "Saved variables to file" + quoted(name) + " (" + std::to_string(count) + " variables, format: " +
           docuModeWord(T_HDF5) + ")";
}

std::string stateSavedEventsText(const std::string& name, int whens, int events)
{
    return "Saved events to file " + quoted(name) + " (WHEN=" + std::to_string(whens) +
           ", TimeEvents=" + std::to_string(events) + ", format: " + docuModeWord(T_TEXT) + ")";
}

std::string stateFormatChangedText(const char* caller, int from, int to, const std::string& path)
{
    return std::string("In ") + caller + " function, changed the file format from " +
           docuModeLabel(from) + " to " + docuModeLabel(to) +
           " due to the extension used in the file name " + path;
}

std::string stateFormatUnavailableText(const char* caller, int format, const std::string& name)
{
    return std::string("In ") + caller + " function, the file format " + docuModeLabel(format) +
           " is not available, nothing is done with " + name;
}

std::string stateFormatWithoutLayoutText(int format, const std::string& path)
{
    return std::string("In ") + stateSaveCaller + " function, the file format " +
           docuModeLabel(format) + " has no layout, the file " + path + " is written empty";
}

std::string stateCannotSetText(const std::string& name)
{
    return "Cannot set variable " + name + " from restore function";
}

std::string stateDismissedText(const std::string& name)
{
    return "Variable " + name + " dismissed";
}

std::string stateCannotSetArrayText(const std::string& name)
{
    return "Cannot set a whole array " + name + " from restore function";
}

std::string stateNotFoundText(const std::string& name)
{
    return "Variable " + name + " not found";
}

std::string stateHtmlRestoreText(const std::string& name)
{
    return "You cannot restore variables from file " + name + " with HTML format";
}

std::string stateXmlLoadFailedText(const std::string& path, const std::string& error)
{
    return "File " + path + " wasn't found or it is corrupted.\nError: " + error;
}

std::string stateXmlParseFailedText(const std::string& name, const std::string& error)
{
    return "Wrong xml format in file " + name + "\n" + error;
}

std::string stateNotInCardpackText(const std::string& path)
{
    return "File " + path + " not found in deck cardpack";
}

std::string stateCutFileText(std::size_t line, const std::string& text)
{
    return "The file is cut off: its line " + std::to_string(line) + " (\"" + text + "\") has no line end";
}

namespace {

const char* const kEndLineStart = "-- END OF SNAPSHOT: ";
const char* const kEndLineFinish = " LINES";

}  // namespace

// With `text` set the line starts with a tab, which readStateEndLine skips along with other
// leading blanks.
std::string stateEndLineText(std::size_t lines, bool text)
{
    return std::string(text ? "\t" : "") + kEndLineStart + std::to_string(lines) + kEndLineFinish;
}

// Recognises an end line and extracts its count; `lines` is written only on success. For a tab
// followed by "-- END OF SNAPSHOT: 42 LINES", `at` moves from 1 to 21, `digits` is 23, and the two
// characters between them give 42.
bool readStateEndLine(const std::string& line, std::size_t& lines)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, std::strlen(kEndLineStart), kEndLineStart) != 0) return false;
    at += std::strlen(kEndLineStart);
    const std::size_t digits = line.find_first_not_of("0123456789", at);
    // Refuses a missing number, a line that stops right after it, and more than nine digits. The
    // limit keeps std::stoul from throwing, since 999999999 fits even a 32-bit unsigned long.
    if (digits == at || digits == std::string::npos || digits - at > 9) return false;
    if (line.compare(digits, std::strlen(kEndLineFinish), kEndLineFinish) != 0) return false;
    // Only blanks may follow the closing word; '\r' is among them so that a line from a file with
    // CRLF line ends still matches.
    if (line.find_first_not_of(" \t\r", digits + std::strlen(kEndLineFinish)) != std::string::npos) return false;
    lines = static_cast<std::size_t>(std::stoul(line.substr(at, digits - at)));
    return true;
}

// `line` is the position of the end line, `counted` the number it states and `found` the number of
// value lines before it, for example 10 stated but 9 found.
std::string stateEndLineMismatchText(std::size_t line, std::size_t counted, std::size_t found)
{
    return "The file is not whole: its end line " + std::to_string(line) + " counts " + std::to_string(counted) +
           " lines of values, " + std::to_string(found) + " stand before it";
}

// Here `line` is the position of the last end line, not of the values after it; `found` counts
// those extra lines.
std::string stateAfterEndLineText(std::size_t line, std::size_t found)
{
    return "The file is not whole: " + std::to_string(found) + " lines of values follow its last end line " +
           std::to_string(line) + ", which no end line counts";
}

std::string stateLineUnknownText(std::size_t line, const std::string& path, const std::string& text)
{
    return "Line " + std::to_string(line) + " of file " + quoted(path) + " names no variable of the model: " + text;
}

std::string stateLineNotSetText(const std::string& name, std::size_t line, const std::string& path,
                                const std::string& text)
{
    return "Variable " + name + " not set from line " + std::to_string(line) + " of file " + quoted(path) +
           ", its value is not a whole value of its type: " + text;
}

// Names just the first variable that was not set, however many are missing; the difference between
// `asked` and `set` shows the extent.
std::string stateVariablesMissingText(const std::string& path, std::size_t set, std::size_t asked,
                                      const std::string& firstMissing)
{
    return "File " + quoted(path) + " sets " + std::to_string(set) + " of the " + std::to_string(asked) +
           " variables asked for; the first it does not set is " + firstMissing;
}
