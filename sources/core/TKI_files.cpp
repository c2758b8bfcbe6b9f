/*
 * Answers questions about files and folders, reads, writes and copies whole files, and finds
 * folders the program depends on. Path checks and folder work first turn the path into a system
 * path and then ask the platform layer, while content moves through a stdio handle from fopenUtf8
 * or through the TKI streams. Failures come back as false, an empty string or a null-like result,
 * and the functions that move content catch exceptions to keep to that. Only constants live at
 * file level, so no call depends on an earlier one.
 */
#include "core/TKI_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>

#include "core/TKI_fstream.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_systemPath.h"
#include "core/TKI_utf8.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/system.h"

namespace {

// Size in bytes of the buffer used by readFileBytes and copyFile. It is allocated on the heap
// because a block this large could exhaust a thread's stack.
const std::size_t kReadChunk = 1048576;

// An object of the runtime itself: its address tells which module file holds the runtime.
const char runtimeAnchor = 0;

}  // namespace

bool fileExists(const std::string& path)
{
    std::string systemPath;
    if (!toSystemPath(path, systemPath)) return false;
    return platform::entryKind(systemPath) == platform::EntryKind::other;
}

bool removeFile(const std::string& path)
{
    std::string systemPath;
    if (!toSystemPath(path, systemPath)) return false;
    return platform::removeFile(systemPath);
}

bool readFileBytes(const std::string& path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    std::FILE* file = fopenUtf8(path, "rb");
    if (file == nullptr) return false;
    bool ok = true;
    // The handle is a plain stdio pointer, so an exception from an allocation must be caught here
    // for fclose to be reached.
    try {
        std::unique_ptr<unsigned char[]> chunk(new unsigned char[kReadChunk]);
        while (!std::feof(file) && !std::ferror(file)) {
            const std::size_t n = std::fread(chunk.get(), 1, kReadChunk, file);
            bytes.insert(bytes.end(), chunk.get(), chunk.get() + n);
        }
        ok = std::ferror(file) == 0;
    } catch (...) {
        ok = false;
    }
    std::fclose(file);
    // Blocks read before an error are dropped, so a caller never takes part of a file for the
    // whole.
    if (!ok) bytes.clear();
    return ok;
}

bool readFileToString(const std::string& path, std::string& text)
{
    text.clear();
    // The bytes and the text exist side by side during the assignment, so a large file briefly
    // needs about twice its size in memory.
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes)) return false;
    try {
        text.assign(bytes.begin(), bytes.end());
    } catch (...) {
        text.clear();
        return false;
    }
    return true;
}

std::string fileReadFailure(const std::string& path)
{
    std::string systemPath;
    if (!toSystemPath(path, systemPath)) return "the file does not exist";
    // The kind of entry is settled before opening, because on Linux a folder can be opened with
    // "rb" and fails only when it is read.
    switch (platform::entryKind(systemPath)) {
    case platform::EntryKind::missing:
        return "the file does not exist";
    case platform::EntryKind::directory:
        return "it is a folder";
    case platform::EntryKind::other:
        break;
    }
    // errno is cleared so that an old code is not reported, and copied right after the attempt
    // because fclose may change it. If the file opens this time, the general text is returned.
    errno = 0;
    std::FILE* file = fopenUtf8(path, "rb");
    const int code = errno;
    if (file != nullptr) std::fclose(file);
    return file == nullptr && code != 0 ? platform::errorCodeText(code) : "it cannot be read";
}

bool canWriteFile(const std::string& path)
{
    if (path.empty()) return false;
    // Append mode creates a missing file and never shortens an existing one.
    std::FILE* file = fopenUtf8(path, "a");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool writeStringToFile(const std::string& path, const std::string& text)
{
    try {
        // The append-mode probe comes first, so a path that cannot be opened is rejected before
        // mode "w" empties anything.
        if (!canWriteFile(path)) return false;
        TKI_ofstream out(path, TKI_modeOut);
        if (!out.good()) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        // The state is saved before close, since close installs a new buffer and that clears the
        // stream's flags. Both results must be good, as closing can fail too.
        bool ok = out.good();
        out.close();
        return ok && out.good();
    } catch (...) {
        return false;
    }
}

bool copyFile(const std::string& source, const std::string& target)
{
    try {
        TKI_ifstream in(source);
        if (!in.good()) {
            std::cout << "ERROR, cannot open file " << source << " for reading\n";
            return false;
        }
        std::string sourceSystem;
        std::string targetSystem;
        // A file copied onto itself already holds its content; opening it for writing would
        // empty it.
        if (toSystemPath(source, sourceSystem) && toSystemPath(target, targetSystem) &&
            platform::isSameFile(sourceSystem, targetSystem)) {
            return true;
        }
        TKI_ofstream out(target, TKI_modeOut | TKI_modeTrunc | TKI_modeBinary);
        if (!out.good()) {
            std::cout << "ERROR, cannot open file " << target << " for writing\n";
            return false;
        }
        std::unique_ptr<char[]> chunk(new char[kReadChunk]);
        while (in) {
            in.read(chunk.get(), static_cast<std::streamsize>(kReadChunk));
            // The last read usually comes up short and sets failbit with eofbit, yet its bytes
            // still count. A source of 2,500,000 bytes arrives as 1,048,576, 1,048,576 and 402,848
            // bytes, and then the loop ends.
            const std::streamsize n = in.gcount();
            if (n > 0) out.write(chunk.get(), n);
            if (!out) break;
        }
        // Reaching the end of the source is required, so leaving the loop early after a failed
        // write also counts as failure. An empty source sets eofbit on its first read and copies
        // successfully.
        const bool readOk = !in.bad() && in.eof();
        out.flush();
        bool ok = readOk && out.good();
        out.close();
        in.close();
        return ok && out.good();
    } catch (...) {
        return false;
    }
}

bool readStreamContents(std::ios& stream, std::string& text)
{
    // Working on the buffer directly ignores the stream's own flags, so a stream already at eofbit
    // can still be read. The read position is moved.
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr) return true;
    try {
        const std::streamoff end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        if (end < 0) return false;
        if (buffer->pubseekpos(0, std::ios_base::in) != std::streampos(0)) return false;
        const std::size_t size = static_cast<std::size_t>(end);
        const std::size_t start = text.size();
        text.resize(start + size);
        const std::streamsize got = size ? buffer->sgetn(&text[start], static_cast<std::streamsize>(size)) : 0;
        if (got != static_cast<std::streamsize>(size)) {
            // Shrinks the text to what really arrived. With "ab" in text and 3 bytes expected, it
            // grows to 5; if only 1 byte comes, it is cut to 3 and the result is false.
            text.resize(start + static_cast<std::size_t>(got > 0 ? got : 0));
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool wipeStreamContents(bool wipe, std::ios* stream)
{
    if (!wipe || stream == nullptr) return true;
    std::streambuf* buffer = stream->rdbuf();
    if (buffer == nullptr) return true;
    try {
        const std::streamoff end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::out);
        if (end < 0) return false;
        if (buffer->pubseekpos(0, std::ios_base::out) != std::streampos(0)) return false;
        // The filler is the character '0', not a zero byte, and is no longer than the stream or
        // 65,536 characters. A stream of 150,000 bytes is overwritten in pieces of 65,536, 65,536
        // and 18,928, so its length does not change.
        const std::string zeros(static_cast<std::size_t>(std::min<std::streamoff>(end, 65536)), '0');
        std::streamoff left = end;
        while (left > 0) {
            const std::streamsize n = static_cast<std::streamsize>(std::min<std::streamoff>(left, 65536));
            if (buffer->sputn(zeros.data(), n) != n) return false;
            left -= n;
        }
        // Pushes pending characters out of the buffer, so a write that fails only at this point is
        // still reported.
        return buffer->pubsync() == 0;
    } catch (...) {
        return false;
    }
}

bool directoryExists(const std::string& path)
{
    if (path.empty()) return false;
    std::string systemPath;
    if (!toSystemPath(endsWithPathSeparator(path) ? path : path + "/", systemPath)) return false;
    return platform::entryKind(systemPath) == platform::EntryKind::directory;
}

bool createDirectoryPath(const std::string& path)
{
    if (directoryExists(path)) return true;
    if (path.empty()) return false;
    std::string systemPath;
    if (!toSystemPath(path, systemPath)) return false;
    // Every missing folder from the top down; a component that exists as a file stops it.
    for (std::size_t i = 1; i <= systemPath.size(); ++i) {
        if (i < systemPath.size() && systemPath[i] != '/') continue;
        // Skips empty components from leading, doubled or trailing slashes. For the system path
        // "a//b/" only the prefixes "a" and "a//b" are checked and created.
        if (systemPath[i - 1] == '/') continue;
        const std::string prefix = systemPath.substr(0, i);
        switch (platform::entryKind(prefix)) {
        case platform::EntryKind::directory:
            break;
        case platform::EntryKind::other:
            return false;
        case platform::EntryKind::missing:
            // Creation can fail because another process made the same folder after the check, so
            // the entry is looked at again before giving up.
            if (!platform::createDirectory(prefix) &&
                platform::entryKind(prefix) != platform::EntryKind::directory) {
                return false;
            }
            break;
        }
    }
    return platform::entryKind(systemPath) == platform::EntryKind::directory;
}

std::string getCurrentDir()
{
    const std::string dir = platform::currentDirectory();
    return isValidUtf8(dir) ? dir : std::string();
}

std::string getModuleFilePath(const void* address)
{
    return platform::moduleFilePathOfAddress(address);
}

bool getRuntimeModuleFolder(std::string& folder)
{
    // Separators are unified first, so the search for the last '/' also works on a path with
    // backslashes. "/opt/app/lib/x.so" gives "/opt/app/lib".
    folder = replaceChar(getModuleFilePath(&runtimeAnchor), '\\', '/');
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        return false;
    }
    folder.erase(slash);
    return true;
}

bool getEnvVar(const std::string& name, std::string& value)
{
    value.clear();
    if (name.empty() || !isSystemText(name)) return false;
    return platform::getEnvironmentVariable(name, value);
}

std::string getTempFolder()
{
    std::string value;
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        // A variable that is set but empty is passed over like a missing one. The value is
        // returned as it stands, without checking that the folder exists.
        if (getEnvVar(name, value) && !value.empty()) return value;
    }
    return "/tmp";
}

bool readInstallationMarker(std::string& folder)
{
    try {
        TKI_ifstream marker;
        // The path is relative, so the result depends on the working directory at the time of the
        // call.
        marker.open("./KVT_installdir.txt", TKI_modeIn);
        if (!marker.is_open()) return false;
        std::string line;
        std::getline(marker, line);
        marker.close();
        // A marker written with CR LF line ends reads as it would in text mode.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = replaceChar(line, '\\', '/');
        // This works only after the carriage return is gone, as otherwise the slash would not be
        // the last character. A first line "D:\kvt\" followed by CR LF becomes "D:/kvt". An empty
        // first line empties the folder and gives false.
        if (!line.empty() && line.back() == '/') line.pop_back();
        folder = line;
        return !folder.empty();
    } catch (...) {
        return false;
    }
}
