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
// - Every writing operation answers false, writing nothing, while no file is open. A new file
//   starts at the start of a line.
// - The object owns its stream; copies are refused.
#include <memory>
#include <string>

#include "core/TKI_fstream.h"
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

    // A new file (an existing one is overwritten). The separator: an empty choice or "reg" the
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
    // Closes the file and drops the stream; false when there is no stream (after a close).
    bool close();

private:
    bool writeField(const std::string& text);

    std::unique_ptr<TKI_ofstream> m_stream;
    std::string m_separator;
    bool m_atLineStart = true;
};
