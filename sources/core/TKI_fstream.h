#pragma once
// File streams opened by UTF-8 path. TKI_fstream opens the file with fopenUtf8 and reads and
// writes through a standard file buffer bound to that stdio handle; the stream owns both and
// closes the file exactly once (by close, a later open or the destructor).
//
// Open modes are this runtime's numbers, not std::ios_base::openmode: in 1, out 2, ate 4, app 8,
// trunc 16, binary 32 (so 50 is out + trunc + binary). Passing a std::ios_base::openmode value is
// refused at compile time, because its bits mean other things.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <istream>
#include <string>

constexpr int TKI_modeIn = 1;
constexpr int TKI_modeOut = 2;
constexpr int TKI_modeAte = 4;
constexpr int TKI_modeApp = 8;
constexpr int TKI_modeTrunc = 16;
constexpr int TKI_modeBinary = 32;

// The stdio mode text for an open mode ("r", "w", "r+", "a", "a+", "w+", each also with 'b');
// ate is ignored; any other combination gives "" (an open with it fails).
std::string fopenModeString(int mode);

// Opens a file by UTF-8 path ('\' or '/' separators) with a stdio mode text; null when the path
// or the mode is not valid UTF-8, the mode is empty, or the open fails. The caller fcloses it.
std::FILE* fopenUtf8(const std::string& path, const std::string& mode);

// Creates a file that did not exist by UTF-8 path, for binary writing and readable and writable
// by its owner only; an existing path (a symbolic link included) is never opened. Null when the
// path is not valid UTF-8 or the file cannot be created; `exists` tells whether the path was
// taken already. The caller fcloses it.
std::FILE* createPrivateFileUtf8(const std::string& path, bool& exists);

// Positions the file at `offset` bytes from its end; the stdio result (0 on success).
int seekToEnd(std::FILE* file, std::int64_t offset);

class TKI_fstream : public std::iostream {
public:
    TKI_fstream();
    TKI_fstream(const char* path, int mode);
    TKI_fstream(const std::string& path, int mode);
    TKI_fstream(const char* path, std::ios_base::openmode) = delete;
    TKI_fstream(const std::string& path, std::ios_base::openmode) = delete;
    ~TKI_fstream() override;

    TKI_fstream(const TKI_fstream&) = delete;
    TKI_fstream& operator=(const TKI_fstream&) = delete;

    // A null path only closes; otherwise forwards to open(std::string, mode).
    virtual void open(const char* path, int mode);
    // Closes what was open, then opens the path with fopenModeString(mode). Installing the new
    // buffer makes the state good; a failed open leaves no file and sets the fail flag.
    virtual void open(const std::string& path, int mode);
    void open(const char* path, std::ios_base::openmode) = delete;
    void open(const std::string& path, std::ios_base::openmode) = delete;

    // Flushes and closes the file (once) and leaves an empty buffer; the state becomes good, or
    // fail when a write to the file failed (the pending output or an earlier one) or the file
    // could not be closed. A stream without a file is left unchanged.
    void close();
    bool is_open() const;
    // The system's text of the first write to the file that failed ("No space left on device"),
    // also after close; empty while every write succeeded. After that failure nothing more
    // reaches the file. A new open forgets it.
    std::string failureReason() const;
    // Why the writing failed, for a stream that failed: failureReason, or, when the system gave
    // no reason, that the file could not be written completely.
    std::string writeFailureText() const;

private:
    std::FILE* file_ = nullptr;
    std::filebuf* buffer_ = nullptr;
    int failure_ = 0;
};

// Reading stream: built with a path it opens in + binary ("rb"); open adds in to the mode.
class TKI_ifstream : public TKI_fstream {
public:
    TKI_ifstream();
    explicit TKI_ifstream(const char* path);
    explicit TKI_ifstream(const std::string& path);

    void open(const char* path, int mode) override;
    void open(const std::string& path, int mode) override;
    void open(const char* path, std::ios_base::openmode) = delete;
    void open(const std::string& path, std::ios_base::openmode) = delete;
};

// Writing stream: constructors and open add out to the mode (mode 0 opens with "w").
class TKI_ofstream : public TKI_fstream {
public:
    TKI_ofstream();
    TKI_ofstream(const char* path, int mode);
    TKI_ofstream(const std::string& path, int mode);
    TKI_ofstream(const char* path, std::ios_base::openmode) = delete;
    TKI_ofstream(const std::string& path, std::ios_base::openmode) = delete;

    void open(const char* path, int mode) override;
    void open(const std::string& path, int mode) override;
    void open(const char* path, std::ios_base::openmode) = delete;
    void open(const std::string& path, std::ios_base::openmode) = delete;
};
