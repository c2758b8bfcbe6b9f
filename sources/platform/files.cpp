/*
 * Small wrappers over POSIX and stdio calls for files and folders; they share no state, so no
 * order of calls between them is needed. Failure comes back as null, false, -1, an empty string or
 * EntryKind::missing instead of an exception. Whole transfers are built from system calls that may
 * move only part of the bytes: positioned reads and writes go through one common loop, the
 * sequential write has its own.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

std::FILE* openFile(const std::string& path, const char* mode)
{
    if (path.empty() || mode == nullptr || *mode == '\0') return nullptr;
    std::FILE* file = std::fopen(path.c_str(), mode);
    // A folder is no file: Linux lets one be opened for reading, the runtime does not.
    struct stat info;
    // The check looks at the opened handle, not at the path again, so it judges the very file that
    // was opened.
    if (file != nullptr && ::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        // Set after fclose, which may change errno itself.
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

int seekFromEnd(std::FILE* file, std::int64_t offset)
{
    if (file == nullptr) return -1;
    return fseeko(file, static_cast<off_t>(offset), SEEK_END);
}

int openUnnamedFile(const std::string& folder)
{
    if (folder.empty()) return -1;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a private file made under a unique name, which is
    // removed at once.
    std::string pattern = folder + "/.zelint_XXXXXX";
    // mkostemp writes the chosen name over the X characters in `pattern`, so the unlink below
    // removes the file really made; the descriptor stays usable without a name.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

namespace {

// Moves all `size` bytes at `offset` with `transfer` (pread or pwrite), resuming after partial
// transfers and interruptions; false on an error, or on an end of file before all were moved.
template <typename Byte, typename Transfer>
bool transferAt(int descriptor, std::int64_t offset, Byte* bytes, std::size_t size, Transfer transfer)
{
    // With size 10 at offset 100, a transfer of 4 leaves 6 bytes to move at offset 104. A size of
    // 0 succeeds without a system call.
    while (size > 0) {
        if (offset < 0) return false;
        const ssize_t moved = transfer(descriptor, bytes, size, static_cast<off_t>(offset));
        if (moved < 0 && errno == EINTR) continue;
        // A result of 0 must end the loop too: pread gives it at the end of the file, and retrying
        // would never finish.
        if (moved <= 0) return false;
        bytes += moved;
        size -= static_cast<std::size_t>(moved);
        offset += moved;
    }
    return true;
}

}  // namespace

bool writeFileAt(int descriptor, std::int64_t offset, const void* data, std::size_t size)
{
    return transferAt(descriptor, offset, static_cast<const char*>(data), size, ::pwrite);
}

bool readFileAt(int descriptor, std::int64_t offset, void* data, std::size_t size)
{
    return transferAt(descriptor, offset, static_cast<char*>(data), size, ::pread);
}

bool writeFileBytes(int descriptor, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void closeFileDescriptor(int descriptor)
{
    if (descriptor >= 0) ::close(descriptor);
}

std::FILE* createPrivateFile(const std::string& path, bool& exists)
{
    exists = false;
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Read straight after the failed open: only EEXIST means the path was taken, other errors
        // leave `exists` false.
        exists = errno == EEXIST;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    // Without a stream nobody owns the descriptor, so it is closed here and the empty file just
    // made is removed.
    if (file == nullptr) {
        ::close(fd);
        ::unlink(path.c_str());
    }
    return file;
}

EntryKind entryKind(const std::string& path)
{
    struct stat info;
    // Any failure of stat counts as missing, so a link that leads nowhere does as well.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return EntryKind::missing;
    return S_ISDIR(info.st_mode) ? EntryKind::directory : EntryKind::other;
}

bool removeFile(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool createDirectory(const std::string& path)
{
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool createUniqueDirectory(const std::string& prefix, std::string& made)
{
    made.clear();
    std::string pattern = prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    made = pattern;
    return true;
}

std::string currentDirectory()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        // Only a buffer that is too small is worth another try. It doubles from 4096 bytes up to 1
        // MiB, and a failure at that size gives "".
        if (errno != ERANGE || buffer.size() >= (std::size_t(1) << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool isSameFile(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    if (first.empty() || second.empty()) return false;
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool regularFileModificationTime(const std::string& path, std::int64_t& seconds)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    seconds = static_cast<std::int64_t>(info.st_mtime);
    return true;
}

}  // namespace platform
