#pragma once
// A delimited text file that model code writes field by field: an optional header line, then
// booleans, integers, reals and texts separated by the separator and ended by line feeds.
//
// Rules a caller must know:
// - Fields are written as they are: no quotes, nothing escaped; a separator or line feed inside
//   a text goes to the file unchanged. A header's ',' become the separator (unless it is ",").
// - The name is completed with the owner model's folders and the extension ".csv" (kept when
//   the name ends with it in any case). Opening over an open file, or a file that cannot be
//   opened, is the fatal report 244 through the owner model, which ends the calculation.
//   Without an owner model open refuses: false, nothing reported.
// - The text is kept until close, which puts it in place whole (core/TKI_replacingFile.h: a new
//   file beside the old one, renamed over it): until then, and when that fails, the file keeps
//   its old content. A close that cannot write the file (a full disk, a file size limit) is the
//   fatal report 250 with the system's reason and answers false. The destructor closes a file
//   left open, with the same report, which it does not let out.
// - Every writing operation answers false, writing nothing, while no file is open. A new file
//   starts at the start of a line.
// - The object owns its stream; copies are refused.
#include <memory>
#include <string>

#include "core/TKI_replacingFile.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

class ZELINT_API EFileCsv : public INTEG_functions {
public:
    EFileCsv();
    // The owner is the model (an INTEG_topClass) or null.
    explicit EFileCsv(void* owner);
    EFileCsv(const EFileCsv&) = delete;
    EFileCsv& operator=(const EFileCsv&) = delete;
    // Closes the file if one is open.
    ~EFileCsv();

    // A new file (an existing one is replaced at close). The separator: an empty choice or "reg" the
    // list separator of the user's regional settings, any other text as it is.
    bool open(const std::string& fileName, const std::string& separator);
    bool isReady() const;
    bool header(const std::string& text);
    // "TRUE" for any value but 0, "FALSE" for 0.
    bool addBoolean(int value);
    bool addInteger(int value);
    // `digits` significant digits (1 to 17; any other number means 17), digit noise trimmed; with
    // 17 the text reads back to the very value (noise trimmed only where that keeps it).
    bool addReal(double value, int digits);
    bool addString(const std::string& text);
    bool newLine();
    // Puts the file in place and drops the stream; false when there is no stream (after a close)
    // or the file could not be written whole (reported).
    bool close();

private:
    bool writeField(const std::string& text);

    std::unique_ptr<TKI_replacingFile> m_stream;
    bool m_open = false;
    std::string m_path;
    std::string m_separator;
    bool m_atLineStart = true;
};
