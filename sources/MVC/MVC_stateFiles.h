#pragma once
// Saved states and variable files: the format codes (the built-in enumeration t_docuMode), the
// word and default extension of each format, the choice of a file's format by its extension,
// and the texts that the readers and writers of these files log and report.
//
// Rules a caller must know:
// - A file's format follows its extension, taken from the file name's last '.' and compared in
//   lower case: ".xml" XML, ".html" HTML, ".csv" CSV, ".h5" HDF5, anything else text. So
//   "a.b.xml" is XML and "a.b.h5" HDF5. (pathExtension, which starts at the first '.', is not
//   the rule here.) A name without extension gets the default extension of its format.
// - T_MEMORY and T_MEMORY_BIN name buffers, never files.
// - Every number in these files is written in its shortest exact form (formatRealShortest), so
//   that a restored state is bit for bit the saved one; the readers take any form parseReal
//   reads, the 17-digit and the tidy 15-digit ones included.
// - A text or CSV file ends with its end line (stateEndLineText), a comment line that counts
//   the lines of values before it (variable and state lines): a file that has one is read only
//   when every end line counts the lines since the one before and the last line is one. A file
//   without (of an earlier build, or written by hand) is read as it stands.
#include <cstddef>
#include <string>

enum t_docuMode : int {
    T_TEXT = 1,
    T_HTML = 2,
    T_XML = 3,
    T_MEMORY = 4,
    T_CSV = 5,
    T_HDF5 = 6,
    T_XLSX = 7,
    T_MEMORY_BIN = 8
};

// What a restore did: refused (the source is missing, cut off, not whole or holds no variable:
// nothing was set), or read with the number of variables it set.
struct t_restoreResult {
    bool refused = false;
    int set = 0;
};

// A code of t_docuMode.
bool isDocuMode(int format);
// The word of a format in log lines: "ASCII", "HTML", "XML", "MEMORY", "CSV", "HDF5", "XLSX",
// "MEMORY_BIN"; the decimal code for any other number.
std::string docuModeWord(int format);
// The name of a format in warnings ("T_TEXT" .. "T_MEMORY_BIN"); the decimal code for any
// other number.
std::string docuModeLabel(int format);
// ".xml" XML, ".html" HTML, ".csv" CSV, ".h5" HDF5, ".txt" for every other code.
const char* docuModeDefaultExtension(int format);
// The extension of the path's file name (after its last '/' or '\') from the last '.' on, in
// lower case; empty when the file name has no '.'.
std::string stateFileExtension(const std::string& path);
// The format an extension (as stateFileExtension gives it) selects.
int docuModeOfExtension(const std::string& extension);

// --- texts -------------------------------------------------------------------------------------
// The statement names of the format-change warning.
constexpr const char* stateRestoreCaller = "RESTORE_STATE/VARS...()";
constexpr const char* stateSaveCaller = "SAVE_STATE/VARS...()";
// The catalogue entries of these files; stateOpenError for a save without a manager to write it.
constexpr int stateOpenError = 2;
constexpr int stateLineError = 227;
constexpr int stateWarning = 241;
constexpr int stateFatal = 244;
// "Error in %s file \"%s\":\n%s": a file that could not be made or not be written whole, with
// stateWriteErrorKind, the file name and the system's reason.
constexpr int stateWriteError = 250;
constexpr int stateReadError = 251;
// The first arguments of entry 251.
constexpr const char* stateReadErrorKind = "RESTORE_STATE";
constexpr const char* stateCardpackErrorKind = "TABLE";
constexpr const char* stateXmlErrorKind = "VARIABLES";
constexpr const char* stateWriteErrorKind = "SAVE_STATE";
constexpr const char* stateFileCannotBeOpened = "File cannot be opened";
constexpr const char* stateXmlRootMissing = "tag table not found";

// The two kinds of state lines of a saved state and the "no lines" mark of a line list.
constexpr const char* stateWhenKeyword = "@WHEN_INACTIVE";
constexpr const char* stateTimeEventKeyword = "@TIME_EVENT";
constexpr const char* stateNoLines = "NULL";
// The expression word of a time event without expression.
constexpr const char* stateNoExpression = "%%%";
constexpr const char* stateWhenDiscarded =
    "Discarded loading a WHEN state, the partition name is different";
constexpr const char* stateTimeEventDiscarded =
    "Discarded loading an AFTER/AT time event, the partition name is different";

// The two header lines of a text file (each followed by its text and a line feed).
constexpr const char* stateTextSnapshotHeader = "\t-- SNAPSHOT OF MODEL ";
constexpr const char* stateTextDateHeader = "\t-- DATE & TIME: ";
// Names of the XML file.
constexpr const char* stateXmlRoot = "variables";
constexpr const char* stateXmlVersion = "1.0";
constexpr const char* stateXmlVariable = "variable";

// The event-state statements accept these extensions only (and ".rpt" is added to a name
// without '.').
constexpr const char* stateEventsExtension = ".rpt";
constexpr const char* stateEventsOtherExtension = ".txt";
constexpr const char* stateEventsSaveRefused =
    "Saving a state with time events is only possible with .txt and .rpt extensions";
constexpr const char* stateEventsRestoreRefused =
    "Restoring a state with time events is only possible from .txt and .rpt files";

// The file the deck writes its outputs to at the end of a run in run mode 2.
constexpr const char* stateBlackboxFile = "deck_outputs_blackbox.rpt";

// "Reading variables from file <path> (format: <word>)..."
std::string stateReadingFileText(const std::string& path, int format);
// The same for a file of the deck directory and for one of the deck cardpack.
std::string stateReadingDeckDirectoryText(const std::string& path, int format);
std::string stateReadingCardpackText(const std::string& name, int format);
// "End of reading variables (OK: ...)": the text reader's form has a blank and the state-line
// suffix (", WHENs=n " and ", TIME_EVENTS=m " for the kinds applied) after the dismissed
// count; the XML and CSV readers' form has neither.
std::string stateReadSummaryText(int ok, int nok, int dismissed, int format);
std::string stateTextReadSummaryText(int ok, int nok, int dismissed, int whens, int events);
// "Saved variables to file \"<name>\" (<n> variables,format: <word>)", "memory buffer " for
// T_MEMORY.
std::string stateSavedText(const std::string& name, int count, int format);
// "Saved events to file \"<name>\" (WHEN=<n>, TimeEvents=<m>, format: ASCII)"
std::string stateSavedEventsText(const std::string& name, int whens, int events);

// --- HDF5 variable files ------------------------------------------------------------------------
// "Saved variables to file\"<name>\" (<n> variables, format: HDF5)"
std::string stateSavedHdf5Text(const std::string& name, int count);
// The toolset for which no store module exists, and the refusal of a save there (entry 280).
constexpr const char* stateHdf5MissingToolset = "win32_gcc32v4_4";
constexpr const char* stateHdf5Unavailable = "HDF5 file generation is not available with your selected compiler";
// The reasons of entry 251 of the HDF5 reader.
constexpr const char* stateHdf5CannotRead = "File cannot be read. ";
constexpr const char* stateHdf5NoManager = "Unable to create manager.";
constexpr const char* stateHdf5NoMemory = "Not enough memory";
// Entries 280 and 282 of the HDF5 files.
constexpr int stateHdf5Error = 280;
constexpr int stateHdf5ModuleMissing = 282;

// Warning 241 of a format that the file's extension changed.
std::string stateFormatChangedText(const char* caller, int from, int to, const std::string& path);
// Warning 241 of a format code this runtime has no reader or writer for (yet): nothing is read
// or written.
std::string stateFormatUnavailableText(const char* caller, int format, const std::string& name);
// Warning 241 of a save in a format without a layout: its file is written empty.
std::string stateFormatWithoutLayoutText(int format, const std::string& path);
// Warnings 241 of the per-variable rule.
std::string stateCannotSetText(const std::string& name);
std::string stateDismissedText(const std::string& name);
std::string stateCannotSetArrayText(const std::string& name);
std::string stateNotFoundText(const std::string& name);
// Entry 244 of an HTML file given to a restore.
std::string stateHtmlRestoreText(const std::string& name);
// Entries 244 of the XML reader.
std::string stateXmlLoadFailedText(const std::string& path, const std::string& error);
std::string stateXmlParseFailedText(const std::string& name, const std::string& error);
std::string stateNotInCardpackText(const std::string& path);
// The reason of entry 251 for a text or CSV file whose last line has no line end: every writer
// ends its lines, so such a file was cut off while it was written.
std::string stateCutFileText(std::size_t line, const std::string& text);

// --- whole files ---------------------------------------------------------------------------------
// The end line of a text or CSV file with the number of lines of values before it (a tab in
// front in text files): "-- END OF SNAPSHOT: <n> LINES", a comment for every reader.
std::string stateEndLineText(std::size_t lines, bool text);
// Whether the line (its separators in front skipped, a carriage return or blanks after it
// allowed) is an end line; then the number it gives.
bool readStateEndLine(const std::string& line, std::size_t& lines);
// The reasons of entry 251 for a file that is not whole: an end line that counts other lines
// than stand before it, lines after the last end line, no variable at all.
std::string stateEndLineMismatchText(std::size_t line, std::size_t counted, std::size_t found);
std::string stateAfterEndLineText(std::size_t line, std::size_t found);
constexpr const char* stateNoVariableText = "The file holds no variable";
// Warnings 241 of a line (an element of an XML file) that cannot be restored: one that names no
// variable of the model, and one whose value is refused (not a whole value of the variable's
// type, or followed by more than units or a remark). `text` is the line as it stands (the
// element's name or its name attribute for XML).
std::string stateLineUnknownText(std::size_t line, const std::string& path, const std::string& text);
std::string stateLineNotSetText(const std::string& name, std::size_t line, const std::string& path,
                                const std::string& text);
// Warning 241 of a file without end line that sets fewer variables than the restore asked for
// (every variable the model saves, or those of the pattern), with the first one missing.
std::string stateVariablesMissingText(const std::string& path, std::size_t set, std::size_t asked,
                                      const std::string& firstMissing);
