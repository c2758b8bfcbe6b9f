#pragma once
// An output file whose text replaces the file only once it is complete. What is written to the
// stream is kept in memory; commit puts it in place whole (platform/fileReplacement.h: a new file
// beside the old one, renamed over it once written; links followed, permission bits kept). Until
// then, and when the commit fails, the file keeps its old content; a file abandoned or destroyed
// without a commit leaves nothing behind. The path is UTF-8 ('\' or '/' separators).
//
// The stream is a TKI_ofstream so that it can stand wherever an output file does; it has no file
// of its own, so is_open is false and open must not be called on it.
#include <sstream>
#include <string>

#include "core/TKI_fstream.h"
#include "platform/fileReplacement.h"

class TKI_replacingFile : public TKI_ofstream {
public:
    TKI_replacingFile();
    ~TKI_replacingFile() override;
    TKI_replacingFile(const TKI_replacingFile&) = delete;
    TKI_replacingFile& operator=(const TKI_replacingFile&) = delete;

    // Checks that the file can be written; false with the system's reason, and a failed stream,
    // when it cannot (a missing folder, no permission).
    bool begin(const std::string& path, std::string& error);
    // Puts the text written so far in place; false with the reason when it could not be written
    // whole (the file is then as it was). Ends the file either way.
    bool commit(std::string& error);
    // The same for a text made whole beforehand, put in place instead of what the stream holds:
    // the text is not copied, so that a caller can wipe what it held.
    bool commit(const std::string& text, std::string& error);
    // Ends the file without touching what is on disk.
    void abandon();

private:
    std::stringbuf m_text;
    platform::FileReplacement m_replacement;
};
