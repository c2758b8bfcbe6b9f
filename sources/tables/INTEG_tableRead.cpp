// Reading a table by the name model code gives: the source (the expanded path, or in deck mode a
// local public file or the cardpack), the used-input-file record, the readers of the text and
// XML formats, the progress lines and the reports.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "tables/INTEG_deckFiles.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableTexts.h"
#include "tables/INTEG_tableReaders.h"

namespace {

const char* const kTableKind = "TABLE";
const char* const kDbg1 = "DBG1";
const int kReadErrorCode = 251;
const int kTextFormat = 1;
const int kXmlFormat = 2;

const char* const kCannotOpen = "File cannot be opened";
const char* const kBadDimension = "Dimension is not correct";
const char* const kBadFormat = "Invalid format type for table ";
const char* const kColumnsFormat = " (format: columns in ASCII)...";

// Unknown codes get a name as well, because read() logs the format before it rejects one it cannot
// handle.
const char* formatName(int format)
{
    if (format == kTextFormat) return "ASCII";
    if (format == kXmlFormat) return "XML";
    return "UNKNOWN";
}

// The stream a text reader reads: the opened file, or an in-memory copy of cardpack text whose
// characters are overwritten with '0' when it is released, however the read ended.
class t_tableSource {
public:
    explicit t_tableSource(bool wipeOnRelease) : m_wipe(wipeOnRelease) {}
    // The destructor body runs before the members are destroyed, so the buffer still exists while
    // it is overwritten.
    ~t_tableSource() { wipeStreamContents(m_wipe, m_memory.get()); }
    t_tableSource(const t_tableSource&) = delete;
    t_tableSource& operator=(const t_tableSource&) = delete;

    void fromText(const std::string& text)
    {
        // The stream takes its own copy of the text, so the caller can wipe its string straight
        // afterwards. Output mode is asked for besides input so that the buffer can be written to
        // as well as read.
        m_memory = std::make_unique<std::stringstream>(text, std::ios_base::in | std::ios_base::out);
    }
    bool inMemory() const { return m_memory != nullptr; }
    bool openFile(const std::string& path)
    {
        m_file = std::make_unique<TKI_ifstream>(path);
        return m_file->is_open() && !m_file->fail();
    }
    std::istream* stream()
    {
        // Memory takes precedence over a file; the result is null until fromText or openFile has
        // been called. The object keeps ownership, so the pointer must not outlive it.
        if (m_memory) return m_memory.get();
        return m_file.get();
    }

private:
    bool m_wipe;
    std::unique_ptr<std::stringstream> m_memory;
    std::unique_ptr<TKI_ifstream> m_file;
};

// Whatever way a read fails, the table forgets its path, so that the next call reads again.
class t_forgetPathOnFailure {
public:
    explicit t_forgetPathOnFailure(INTEG_table& table) : m_table(table) {}
    ~t_forgetPathOnFailure()
    {
        // Only the path is cleared here; counts and values that a failed reader had already stored
        // stay until the next init().
        if (!m_read) m_table.m_fileName.clear();
    }
    t_forgetPathOnFailure(const t_forgetPathOnFailure&) = delete;
    t_forgetPathOnFailure& operator=(const t_forgetPathOnFailure&) = delete;
    void succeeded() { m_read = true; }

private:
    INTEG_table& m_table;
    bool m_read = false;
};

// "\tName= T X= 3 Y= 4 VALUES= 12\tEnd of reading table".
std::string readSummary(const INTEG_table& t)
{
    std::string text = "\t";
    if (!t.m_name.empty()) text += "Name= " + t.m_name + " ";
    if (t.m_nx > 0) text += "X= " + std::to_string(t.m_nx) + " ";
    if (t.m_ny > 0) text += "Y= " + std::to_string(t.m_ny) + " ";
    if (t.m_nz > 0) text += "Z= " + std::to_string(t.m_nz) + " ";
    long long count = 0;
    if (t.m_nx > 0) {
        // Multiplication is done in long long, since the product of int counts may exceed an int.
        // Axes with no nodes are skipped rather than multiplied in, so a 1D table of 5 nodes gives
        // 5 and a 3 by 4 table gives 12.
        count = t.m_nx;
        if (t.m_ny > 0) count *= t.m_ny;
        if (t.m_nz > 0) count *= t.m_nz;
    }
    return text + "VALUES= " + std::to_string(count) + "\tEnd of reading table";
}

}  // namespace

// Finds the source, hands it to the reader for the format and dimension, and logs a summary. The
// path doubles as the mark of a loaded table: it is set before reading and survives only if the
// end is reached.
bool INTEG_table::read(const std::string& fileName, int format, int dimension, bool orderedAxes)
{
    const t_profilerSection section("TABLE.read", topClass()->perfFlag());
    // Stored on the table before any reader runs, because checkAxisOrder looks at this member
    // instead of taking an argument.
    m_orderedAxesRead = orderedAxes;
    std::string name = fileName;
    normalizePathSeparators(name, true);
    const std::string path = INTEG_functions::expandFilePath(m_mainModel, fileName);
    registerUsedInputFile(fileName, path);
    // The path alone identifies the loaded data, so a repeated call costs no reading. The use has
    // been registered by then, which is why registration stands above this return.
    if (path == m_fileName) return true;
    // The count is tested too: after a failed read the path is empty, but nodes from that attempt
    // may remain and must be dropped.
    if (!m_fileName.empty() || m_nx > 0) init();
    m_fileName = path;

    // Created only after the early return for a table already loaded; placed earlier, it would
    // clear the path of good data on that return.
    t_forgetPathOnFailure outcome(*this);

    const std::string formatText = formatName(format);
    const bool deck = runsAsDeck(m_mainModel);
    std::string source = path;
    std::string cardpackText;
    bool fromCardpack = false;
    if (deck) {
        std::string local;
        // In deck mode a local public file is preferred, and the cardpack is consulted only when
        // there is none. The lookups use the normalized name, not the expanded path.
        if (deckLocalPublicFile(m_mainModel, name, local)) {
            logLine(kDbg1, "Reading public table file " + local + " from local deck directory (format " + formatText +
                               ")...");
            source = local;
        } else {
            logLine(kDbg1, "Reading table file " + path + " from deck cardpack (format " + formatText + ")...");
            std::string reason;
            if (!readCardpackFile(name, cardpackText, reason)) {
                // Each way out of this function after the cardpack call wipes the text, failures
                // included; a new return added below must do the same.
                wipeText(cardpackText);
                topClass()->runErrReport(kReadErrorCode, kTableKind, m_fileName.c_str(), reason.c_str());
                return false;
            }
            fromCardpack = true;
        }
    } else {
        logLine(kDbg1, "Reading table file " + path + " (format " + formatText + ")...");
    }

    if (format == kXmlFormat) {
        // The XML reader receives both the source name and the cardpack text, which is empty when
        // the source is a file. When it fails, no report is added here.
        const bool read = readTableXML(source, name, cardpackText, 0, orderedAxes);
        wipeText(cardpackText);
        if (!read) return false;
    } else if (format == kTextFormat) {
        t_tableSource input(deck);
        if (fromCardpack) input.fromText(cardpackText);
        // The order matters: the stream must have its copy before the string is wiped. That copy
        // is overwritten later by the destructor of input, on success and failure alike.
        wipeText(cardpackText);
        // Without text in memory the source is a file on disk, either the expanded path or the
        // local public file.
        if (!input.inMemory() && !input.openFile(source)) {
            topClass()->runErrReport(kReadErrorCode, kTableKind, source.c_str(), kCannotOpen);
            return false;
        }
        std::string error;
        bool read = false;
        if (dimension == 1) {
            read = readTableASCII_1d(source, input.stream(), error);
        } else if (dimension == 2) {
            read = readTableASCII_2d(source, input.stream(), error);
        } else if (dimension == 3) {
            read = readTableASCII_3d(source, input.stream(), error);
        } else {
            error = kBadDimension;
        }
        if (!read) {
            // A reader may fail without leaving a text, in which case nothing more is reported. An
            // axis-order failure found by checkAxisOrder is one that has already been reported
            // directly.
            if (!error.empty()) topClass()->runErrReport(kReadErrorCode, kTableKind, source.c_str(), error.c_str());
            return false;
        }
    } else {
        wipeText(cardpackText);
        topClass()->runErrReport(kReadErrorCode, kTableKind, source.c_str(), kBadFormat);
        return false;
    }
    logLine(kDbg1, readSummary(*this));
    // This must stay the last step before the successful return, since any exit before it makes
    // the guard clear the path.
    outcome.succeeded();
    return true;
}

// Reads a 1D table from two chosen columns of a text file, with the same path mark, failure guard
// and wiping as read().
bool INTEG_table::readCols1D(std::string fileName, int colX, int colY, bool orderedAxes)
{
    const t_profilerSection section("TABLE.readCols1D", topClass()->perfFlag());
    m_orderedAxesRead = orderedAxes;
    std::string name = fileName;
    normalizePathSeparators(name, true);
    const std::string path = INTEG_functions::expandFilePath(m_mainModel, fileName);
    if (path == m_fileName) return true;
    init();
    if (path.empty()) return false;
    m_fileName = path;
    registerUsedInputFile(name, m_fileName);

    t_forgetPathOnFailure outcome(*this);

    const bool deck = runsAsDeck(m_mainModel);
    std::string source = path;
    t_tableSource input(deck);
    if (deck) {
        std::string local;
        bool onDisk = false;
        if (deckLocalPublicFile(m_mainModel, name, local)) {
            logLine(kDbg1, "Reading public 1D table file " + local + " from deck execution directory" + kColumnsFormat);
            source = local;
            onDisk = true;
        }
        // Tested even when a local public file was found. If both exist, this one is read, because
        // it overwrites source; both progress lines are then logged.
        if (endsWithIgnoreCase(name, ".rpt") && fileExists(name)) {
            logLine(kDbg1, "Reading public 1D table file " + name + " from path" + kColumnsFormat);
            source = name;
            onDisk = true;
        }
        // The cardpack is the last resort, used when neither file on disk was found. Its text goes
        // into the stream and the local string is wiped at once.
        if (!onDisk) {
            logLine(kDbg1, "Reading 1D table file " + path + " from deck cardpack" + kColumnsFormat);
            std::string text;
            std::string reason;
            if (!readCardpackFile(name, text, reason)) {
                wipeText(text);
                topClass()->runErrReport(kReadErrorCode, kTableKind, m_fileName.c_str(), reason.c_str());
                return false;
            }
            input.fromText(text);
            wipeText(text);
        }
    } else {
        logLine(kDbg1, "Reading 1D table file " + path + kColumnsFormat);
    }
    if (!input.inMemory() && !input.openFile(source)) {
        topClass()->runErrReport(kReadErrorCode, kTableKind, source.c_str(), kCannotOpen);
        return false;
    }
    std::string error;
    if (!readTableASCII_1d_two_columns(input.stream(), colX, colY, error)) {
        if (!error.empty()) topClass()->runErrReport(kReadErrorCode, kTableKind, source.c_str(), error.c_str());
        return false;
    }
    // A 1D table has one value per node, so the same count is logged twice.
    logLine(kDbg1, "\tX= " + std::to_string(m_nx) + " VALUES= " + std::to_string(m_nx) + "\nEnd of reading 1D table");
    outcome.succeeded();
    return true;
}
