#pragma once
// A scratch file: a file without a name in the temporary folder (TEMP, TMP, TMPDIR, else /tmp),
// for data a process sets aside and reads back itself. Nothing is left behind: the file is gone
// once closed, or once the process ends however it ends, and no other process can open it by
// name. Reads and writes name their offset, so they never depend on a file position.
#include <cstddef>
#include <cstdint>
#include <string>

class TKI_scratchFile {
public:
    TKI_scratchFile() = default;
    ~TKI_scratchFile() { close(); }
    TKI_scratchFile(const TKI_scratchFile&) = delete;
    TKI_scratchFile& operator=(const TKI_scratchFile&) = delete;

    // Makes the file (closing one open before); false when the temporary folder cannot take it.
    bool open();
    bool isOpen() const { return m_descriptor >= 0; }
    void close();
    // False when the file is not open or not every byte reached it.
    bool writeAt(std::int64_t offset, const std::string& bytes);
    // `bytes` := the `size` bytes at `offset`; false (bytes undefined) when they cannot all be read.
    bool readAt(std::int64_t offset, std::size_t size, std::string& bytes) const;

private:
    int m_descriptor = -1;
};
