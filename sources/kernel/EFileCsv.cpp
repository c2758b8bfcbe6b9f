// The delimited text file of model code.
#include "kernel/EFileCsv.h"

#include <string>

#include "core/INTEG_topClass.h"
#include "core/TKI_dates.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_stringUtils.h"

namespace {

// The report of a file that cannot be opened: catalogue "RUV:99:244:01:98 %s\n" at its site.
const int kFatalCode = 244;
const int kFatalSeverity = 99;
const int kCategory = 0;
const int kSource = 98;
const char* const kSite = "csvClass";
const int kSiteLine = 21;
const char* const kSitePath = ".";

// A file that could not be written whole: catalogue "Error in %s file \"%s\":\n%s".
const int kWriteErrorCode = 250;
const char* const kWriteErrorKind = "CSV";

const char* const kExtension = ".csv";
const char* const kRegionalChoice = "reg";

}  // namespace

EFileCsv::EFileCsv() : EFileCsv(nullptr) {}

// The stream exists from the start, but m_open stays false until open succeeds, so isReady is
// false on a new object.
EFileCsv::EFileCsv(void* owner)
    : INTEG_functions(static_cast<INTEG_topClass*>(owner)),
      m_stream(new TKI_replacingFile()),
      m_separator(getLocaleListSeparator())
{
}

EFileCsv::~EFileCsv()
{
    // A failed write is reported; the report's exception stays here.
    try {
        // An exception leaving a destructor would end the program, hence the catch-all around this
        // call.
        close();
    } catch (...) {
    }
}

bool EFileCsv::open(const std::string& fileName, const std::string& separator)
{
    INTEG_topClass* model = mainModelPtr();
    // The refused call touches neither the stream nor the path, so the file already open keeps its
    // fields.
    if (isReady()) {
        const std::string message = "EFileCsv object. Trying to open an already opened file with name \"" +
                                    fileName + "\". First you have to close the actual file and then open it.";
        issueError(kFatalCode, kFatalSeverity, kCategory, kSource, kSite, kSiteLine, kSitePath, "%s",
                   message.c_str());
        return false;
    }
    if (model == nullptr) return false;
    const std::string path =
        expandPathWithExtension(model->manager(), expandFilePath(fileName).c_str(), kExtension);
    // close drops the stream, so each open needs a new one; this is what lets one object write
    // several files in turn.
    m_stream.reset(new TKI_replacingFile());
    std::string reason;
    // After a failed begin m_open is false: the writing methods refuse, and close has nothing to
    // commit.
    m_open = m_stream->begin(path, reason);
    if (m_open) {
        m_path = path;
        m_separator = separator.empty() || separator == kRegionalChoice ? getLocaleListSeparator() : separator;
        m_atLineStart = true;
        return true;
    }
    const std::string message = "EFileCsv object. Cannot open csv \"" + fileName + "\" file. Reason: " + reason;
    issueError(kFatalCode, kFatalSeverity, kCategory, kSource, kSite, kSiteLine, kSitePath, "%s",
               message.c_str());
    return false;
}

bool EFileCsv::isReady() const
{
    return m_stream != nullptr && m_open;
}

bool EFileCsv::writeField(const std::string& text)
{
    if (!isReady()) return false;
    // The separator goes before a field, not after it, so a line never ends with one: fields a and
    // b with ";" give "a;b".
    if (!m_atLineStart) *m_stream << m_separator;
    *m_stream << text;
    m_atLineStart = false;
    return m_stream->good();
}

bool EFileCsv::header(const std::string& text)
{
    if (!isReady()) return false;
    // The whole header passes as one field, after its commas are exchanged: "T,P" becomes "T;P"
    // when the separator is ";".
    writeField(replaceAllSubstrings(text, ",", m_separator));
    *m_stream << '\n';
    m_atLineStart = true;
    return m_stream->good();
}

bool EFileCsv::addBoolean(int value)
{
    return writeField(formatBool(value != 0));
}

bool EFileCsv::addInteger(int value)
{
    return writeField(formatInt(value));
}

bool EFileCsv::addReal(double value, int digits)
{
    // 17 digits read back to the value: digit noise is trimmed only where that keeps it.
    const bool full = digits < 1 || digits >= 17;
    return writeField(full ? formatReal17Exact(value) : formatReal(value, digits, -1.0, true));
}

bool EFileCsv::addString(const std::string& text)
{
    return writeField(text);
}

bool EFileCsv::newLine()
{
    if (!isReady()) return false;
    *m_stream << '\n';
    m_atLineStart = true;
    return m_stream->good();
}

bool EFileCsv::close()
{
    if (m_stream == nullptr) return false;
    std::string reason;
    // The commit runs only for an open file. Closing an object that never opened one answers true,
    // and a second close answers false because the stream is gone.
    const bool written = !m_open || m_stream->commit(reason);
    m_open = false;
    // State is cleared before the report below, which may throw, so the object is already closed
    // if it does; m_path is kept for the message.
    m_stream.reset();
    if (!written) {
        // Without an owner model the failure shows only in the return value.
        if (INTEG_topClass* model = mainModelPtr())
            model->runErrReport(kWriteErrorCode, kWriteErrorKind, m_path.c_str(), reason.c_str());
    }
    return written;
}
