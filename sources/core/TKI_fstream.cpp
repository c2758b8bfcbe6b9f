/*
 * Provides file streams that take UTF-8 paths and remember why a write failed. Opening turns the
 * mode flags into an fopen string, obtains a stdio handle and wraps it in a FileBuffer; closing
 * flushes that buffer, closes the handle and puts an unopened buffer in its place. The stream owns
 * both buffer and handle, and the buffer must be closed before the handle because its last bytes
 * still go through it. The first error code lives in the buffer while the file is open and is
 * copied to the stream on close. The input and output classes only add their direction flag.
 */
#include "core/TKI_fstream.h"

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <new>

#include "core/TKI_systemPath.h"
#include "core/TKI_utf8.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

// The standard buffer over the stdio handle, keeping the system's code of its first failed write
// (read at once: by the time a caller sees the stream fail, errno may tell of something else).
// After that failure nothing more is written: the standard buffer would write its pending bytes
// again at the next flush, repeating those that had reached the file.
class FileBuffer : public __gnu_cxx::stdio_filebuf<char> {
public:
    using stdio_filebuf::stdio_filebuf;
    int failure() const { return m_failure; }

protected:
    int_type overflow(int_type c) override
    {
        // A failed buffer refuses further work here, in xsputn and in sync, so the recorded code
        // stays that of the first failure.
        if (m_failure != 0) return traits_type::eof();
        const int_type result = stdio_filebuf::overflow(c);
        if (traits_type::eq_int_type(result, traits_type::eof())) note();
        return result;
    }
    std::streamsize xsputn(const char_type* text, std::streamsize count) override
    {
        if (m_failure != 0) return 0;
        const std::streamsize written = stdio_filebuf::xsputn(text, count);
        if (written < count) note();
        return written;
    }
    int sync() override
    {
        if (m_failure != 0) return -1;
        const int result = stdio_filebuf::sync();
        if (result != 0) note();
        return result;
    }

private:
    void note()
    {
        // Keeps the first code only. EIO stands in when errno is 0, because a zero in m_failure
        // would mean that nothing had failed.
        if (m_failure == 0) m_failure = errno != 0 ? errno : EIO;
    }

    int m_failure = 0;
};

// Gives 0 for the plain std::filebuf that is installed while no file is open, since it records no
// code.
int failureOf(std::filebuf* buffer)
{
    auto* own = dynamic_cast<FileBuffer*>(buffer);
    return own != nullptr ? own->failure() : 0;
}

// The standard open mode that tells the file buffer which directions the handle allows.
std::ios_base::openmode bufferMode(int mode)
{
    std::ios_base::openmode result = std::ios_base::openmode();
    if (mode & TKI_modeIn) result |= std::ios_base::in;
    // Append implies output, so a mode with only the append flag still yields a writable buffer.
    if (mode & (TKI_modeOut | TKI_modeApp)) result |= std::ios_base::out;
    if (mode & TKI_modeApp) result |= std::ios_base::app;
    if (mode & TKI_modeTrunc) result |= std::ios_base::trunc;
    if (mode & TKI_modeBinary) result |= std::ios_base::binary;
    return result;
}

}  // namespace

std::string fopenModeString(int mode)
{
    const int in = TKI_modeIn, out = TKI_modeOut, app = TKI_modeApp, trunc = TKI_modeTrunc;
    const bool binary = (mode & TKI_modeBinary) != 0;
    // The binary and at-end flags are set aside, so the comparisons below deal only with
    // direction, append and truncation.
    const int flags = mode & ~(TKI_modeAte | TKI_modeBinary);
    if (mode < 0 || (mode & ~(in | out | TKI_modeAte | app | trunc | TKI_modeBinary)) != 0) return std::string();
    std::string text;
    if (flags == in) text = "r";
    else if (flags == out || flags == (out | trunc)) text = "w";
    else if (flags == (in | out)) text = "r+";
    else if (flags == app || flags == (out | app)) text = "a";
    else if (flags == (in | app) || flags == (in | out | app)) text = "a+";
    else if (flags == (in | out | trunc)) text = "w+";
    else return std::string();
    // The 'b' goes last, so input with output and binary gives "r+b". Combinations matching no
    // branch, such as truncation alone, have already returned an empty string, which open treats
    // as a failure.
    if (binary) text += 'b';
    return text;
}

std::FILE* fopenUtf8(const std::string& path, const std::string& mode)
{
    std::string systemPath;
    if (mode.empty() || !isValidUtf8(mode)) return nullptr;
    if (!toSystemPath(path, systemPath)) return nullptr;
    return platform::openFile(systemPath, mode.c_str());
}

std::FILE* createPrivateFileUtf8(const std::string& path, bool& exists)
{
    // Set before the path is converted, so a path that cannot be converted returns null with
    // exists false.
    exists = false;
    std::string systemPath;
    if (!toSystemPath(path, systemPath)) return nullptr;
    return platform::createPrivateFile(systemPath, exists);
}

int seekToEnd(std::FILE* file, std::int64_t offset)
{
    return platform::seekFromEnd(file, offset);
}

// The base class is built before buffer_ exists, so it starts with a null buffer and badbit set.
// Installing the real buffer clears that: a new stream is good although no file is open, and
// is_open tells the difference.
TKI_fstream::TKI_fstream() : std::iostream(nullptr), buffer_(new std::filebuf())
{
    rdbuf(buffer_);
}

TKI_fstream::TKI_fstream(const char* path, int mode) : TKI_fstream()
{
    TKI_fstream::open(path, mode);
}

TKI_fstream::TKI_fstream(const std::string& path, int mode) : TKI_fstream()
{
    TKI_fstream::open(path, mode);
}

TKI_fstream::~TKI_fstream()
{
    // Closing here cannot report anything, so a caller that needs to know whether all was written
    // must call close and check the state first.
    close();
    delete buffer_;
}

void TKI_fstream::open(const char* path, int mode)
{
    if (path == nullptr) {
        // A null path only closes the current file; failbit is not set for it, unlike for a path
        // that cannot be opened.
        close();
        return;
    }
    open(std::string(path), mode);
}

void TKI_fstream::open(const std::string& path, int mode)
{
    // The result of closing the previous file does not survive this call, as failure_ and the
    // stream state are reset below. Check it with a separate close before reopening.
    close();
    const std::string modeText = fopenModeString(mode);
    std::FILE* file = modeText.empty() ? nullptr : fopenUtf8(path, modeText);
    std::filebuf* fresh = file ? new (std::nothrow) FileBuffer(file, bufferMode(mode)) : nullptr;
    if (fresh == nullptr) {
        // Reached with a handle only when the buffer could not be allocated; nothing owns the
        // handle yet, so it is closed by hand.
        if (file) std::fclose(file);
        file = nullptr;
        fresh = new std::filebuf();
    }
    std::filebuf* old = buffer_;
    file_ = file;
    buffer_ = fresh;
    failure_ = 0;
    // The stream is switched to the new buffer before the old one is deleted, so it never points
    // to a destroyed object. The switch also clears the flags, which is why failbit is set after
    // it.
    rdbuf(fresh);
    delete old;
    if (file_ == nullptr) setstate(std::ios_base::failbit);
}

void TKI_fstream::close()
{
    if (file_ == nullptr) return;
    std::filebuf* old = buffer_;
    buffer_ = new std::filebuf();
    rdbuf(buffer_);
    // The buffer does not own the handle: closing it writes what is pending, fclose then
    // closes the file.
    const bool flushed = old->close() != nullptr;
    // The code must be taken before the buffer is deleted. It includes a failure during the final
    // flush, and an fclose error is recorded only if no write failed earlier.
    failure_ = failureOf(old);
    delete old;
    const bool closed = std::fclose(file_) == 0;
    if (!closed && failure_ == 0) failure_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    // Installing the new buffer cleared the state of a write that failed before.
    if (!flushed || !closed || failure_ != 0) setstate(std::ios_base::failbit);
}

std::string TKI_fstream::failureReason() const
{
    // While the file is open the code is read from the live buffer; afterwards the copy made by
    // close is used until the next open resets it.
    const int code = file_ != nullptr ? failureOf(buffer_) : failure_;
    return code != 0 ? platform::errorCodeText(code) : std::string();
}

std::string TKI_fstream::writeFailureText() const
{
    const std::string reason = failureReason();
    // The general sentence is returned whenever no code is recorded, even if nothing failed, so
    // this is meant to be called after a failure has been seen.
    return reason.empty() ? "The file could not be written completely" : reason;
}

bool TKI_fstream::is_open() const
{
    return file_ != nullptr;
}

TKI_ifstream::TKI_ifstream() = default;

TKI_ifstream::TKI_ifstream(const char* path) : TKI_fstream(path, TKI_modeIn | TKI_modeBinary) {}

TKI_ifstream::TKI_ifstream(const std::string& path) : TKI_fstream(path, TKI_modeIn | TKI_modeBinary) {}

void TKI_ifstream::open(const char* path, int mode)
{
    TKI_fstream::open(path, mode | TKI_modeIn);
}

void TKI_ifstream::open(const std::string& path, int mode)
{
    TKI_fstream::open(path, mode | TKI_modeIn);
}

TKI_ofstream::TKI_ofstream() = default;

TKI_ofstream::TKI_ofstream(const char* path, int mode) : TKI_fstream(path, mode | TKI_modeOut) {}

TKI_ofstream::TKI_ofstream(const std::string& path, int mode) : TKI_fstream(path, mode | TKI_modeOut) {}

void TKI_ofstream::open(const char* path, int mode)
{
    // With the append flag the combined mode becomes "a" and keeps the content; with the input
    // flag it becomes "r+", which needs an existing file.
    TKI_fstream::open(path, mode | TKI_modeOut);
}

void TKI_ofstream::open(const std::string& path, int mode)
{
    TKI_fstream::open(path, mode | TKI_modeOut);
}
