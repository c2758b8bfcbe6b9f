#include "platform/fileReplacement.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/random.h"
#include "platform/system.h"

namespace platform {

namespace {

// Links followed one after the other before the path counts as a loop (the system's own limit).
const int kLinkLimit = 40;
// Names tried for the new file before giving up.
const int kNameAttempts = 100;

bool failWith(int code, std::string& error)
{
    error = errorCodeText(code != 0 ? code : EIO);
    return false;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed (the last one may lead to nothing yet); `info` and
// `exists` describe what it names. False with the reason when it cannot be followed.
bool followLinks(const std::string& path, std::string& target, struct stat& info, bool& exists,
                 std::string& error)
{
    target = path;
    for (int step = 0; step <= kLinkLimit; ++step) {
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno != ENOENT) return failWith(errno, error);
            exists = false;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return true;
        }
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0) return failWith(errno, error);
        if (static_cast<std::size_t>(length) >= link.size()) return failWith(ENAMETOOLONG, error);
        const std::string next(link.data(), static_cast<std::size_t>(length));
        target = !next.empty() && next[0] == '/' ? next : folderOf(target) + "/" + next;
    }
    return failWith(ELOOP, error);
}

// Six characters for a new file's name.
std::string nameSuffix(unsigned attempt)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (!fillRandomBytes(bytes, sizeof bytes)) {
        // Unique within the process all the same; the exclusive creation settles the rest.
        const unsigned long seed = static_cast<unsigned long>(::getpid()) * 131u + attempt;
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix;
    for (unsigned char byte : bytes) suffix += letters[byte % (sizeof letters - 1)];
    return suffix;
}

// A new file beside the target, for writing only; -1 with errno set when none can be made.
int createBeside(const std::string& target, std::string& made)
{
    // Room for the dot and the suffix within the longest name a folder takes.
    const std::string stem = folderOf(target) + "/." + fileNameOf(target).substr(0, 200) + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = stem + nameSuffix(static_cast<unsigned>(attempt));
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            made = name;
            return descriptor;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Writes every byte at the descriptor's position; a write that moved nothing leaves errno as
// it was, EIO then.
bool writeAll(int descriptor, const std::string& bytes, std::string& error)
{
    errno = 0;
    return writeFileBytes(descriptor, bytes.data(), bytes.size()) || failWith(errno, error);
}

}  // namespace

bool FileReplacement::begin(const std::string& path, std::string& error)
{
    return start(path, false, error);
}

bool FileReplacement::beginByName(const std::string& path, std::string& writePath, std::string& error)
{
    if (!start(path, true, error)) return false;
    writePath = m_way == Way::rename ? m_temporary : m_target;
    return true;
}

bool FileReplacement::putInPlace(std::string& error)
{
    bool done = true;
    if (m_way == Way::none) {
        done = failWith(EBADF, error);
    } else if (m_way == Way::rename) {
        if (::rename(m_temporary.c_str(), m_target.c_str()) == 0) m_temporary.clear();
        else done = failWith(errno, error);
    }
    abandon();
    return done;
}

bool FileReplacement::start(const std::string& path, bool byName, std::string& error)
{
    abandon();
    if (path.empty()) return failWith(ENOENT, error);
    struct stat info {};
    bool exists = false;
    std::string target;
    if (!followLinks(path, target, info, exists, error)) return false;
    if (exists && S_ISDIR(info.st_mode)) return failWith(EISDIR, error);
    if (exists && !S_ISREG(info.st_mode)) {
        if (!byName) {
            const int descriptor = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
            if (descriptor < 0) return failWith(errno, error);
            m_descriptor = descriptor;
        }
        m_way = Way::stream;
        m_target = target;
        return true;
    }
    int refused = 0;
    // A writer by name parts a hard link as deleting and making the file did.
    if (!exists || info.st_nlink <= 1 || byName) {
        std::string made;
        const int descriptor = createBeside(target, made);
        if (descriptor >= 0) {
            if (exists) {
                // As truncating the file would have kept them; the owner only where allowed.
                if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
                    static_cast<void>(::fchown(descriptor, info.st_uid, info.st_gid));
                static_cast<void>(::fchmod(descriptor, info.st_mode & 07777));
            }
            m_descriptor = descriptor;
            m_way = Way::rename;
            m_target = target;
            m_temporary = made;
            if (byName) closeDescriptor();
            return true;
        }
        refused = errno;
        if (!exists || byName) return failWith(refused, error);
    }
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return failWith(refused != 0 ? refused : errno, error);
    m_descriptor = descriptor;
    m_way = Way::inPlace;
    m_target = target;
    return true;
}

bool FileReplacement::finish(const std::string& bytes, std::string& error)
{
    bool done = false;
    switch (m_way) {
    case Way::none: return failWith(EBADF, error);
    case Way::rename: done = finishByRename(bytes, error); break;
    case Way::inPlace: done = finishInPlace(bytes, error); break;
    case Way::stream: {
        done = writeAll(m_descriptor, bytes, error);
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        if (::close(descriptor) != 0 && done) done = failWith(errno, error);
        break;
    }
    }
    abandon();
    return done;
}

bool FileReplacement::finishByRename(const std::string& bytes, std::string& error)
{
    if (!writeAll(m_descriptor, bytes, error)) return false;
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0) return failWith(errno, error);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return failWith(errno, error);
    m_temporary.clear();
    return true;
}

bool FileReplacement::finishInPlace(const std::string& bytes, std::string& error)
{
    const auto size = static_cast<off_t>(bytes.size());
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur)
        return failWith(EFBIG, error);
    struct stat info {};
    if (::fstat(m_descriptor, &info) != 0) return failWith(errno, error);
    if (size > info.st_size &&
        ::fallocate(m_descriptor, FALLOC_FL_KEEP_SIZE, info.st_size, size - info.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return failWith(errno, error);
    // A write that moved nothing leaves errno as it was: EIO then.
    errno = 0;
    if (!writeFileAt(m_descriptor, 0, bytes.data(), bytes.size())) return failWith(errno, error);
    if (::ftruncate(m_descriptor, size) != 0) return failWith(errno, error);
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0) return failWith(errno, error);
    return true;
}

void FileReplacement::closeDescriptor()
{
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = -1;
}

void FileReplacement::abandon()
{
    closeDescriptor();
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_target.clear();
    m_way = Way::none;
}

}  // namespace platform
