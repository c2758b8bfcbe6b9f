/*
 * Copies a folder's contents recursively and removes folder trees. copyFolderContents checks both
 * ends, makes the destination if needed and hands over to a FolderCopy, where copyTree lists a
 * folder and copyEntry sends each entry to the file or link copy, or back to copyTree for a
 * subfolder. The first failure stores its path and reason and passes false up through every level,
 * which ends the copy.
 */
#include "platform/folderCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

// State of one copy: the device and inode of the destination folder, which the walk must not
// enter, and the text of the failure that stopped it.
class FolderCopy {
public:
    FolderCopy(dev_t skipDevice, ino_t skipInode) : skipDevice_(skipDevice), skipInode_(skipInode) {}

    bool copyTree(const std::string& from, const std::string& to);
    const std::string& error() const { return error_; }

    // Returns false so that callers can write `call == 0 || fail(path, errno)`. The code is passed
    // by value, before building the text can change errno.
    bool fail(const std::string& path, int code)
    {
        error_ = path + ": " + std::strerror(code);
        return false;
    }

private:
    bool copyEntry(const std::string& from, const std::string& to);
    bool copyFile(const std::string& from, const std::string& to, mode_t mode);
    bool copyLink(const std::string& from, const std::string& to);
    bool clearPlace(const std::string& to);

    dev_t skipDevice_;
    ino_t skipInode_;
    std::string error_;
};

// Removes a file or link in the way of a copied one; a folder stays and fails the copy later.
bool FolderCopy::clearPlace(const std::string& to)
{
    struct stat info;
    // lstat sees a link itself, so a link in the way is removed and not the file it leads to.
    // ENOENT means the place is free already.
    if (::lstat(to.c_str(), &info) != 0) return errno == ENOENT || fail(to, errno);
    if (S_ISDIR(info.st_mode)) return fail(to, EISDIR);
    return ::unlink(to.c_str()) == 0 || fail(to, errno);
}

bool FolderCopy::copyFile(const std::string& from, const std::string& to, mode_t mode)
{
    if (!clearPlace(to)) return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return fail(from, errno);
    // O_EXCL relies on clearPlace having emptied the name, and refuses anything that appeared
    // there since. The file stays private to its owner until the final bits are set.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        // Kept before close, which may overwrite errno.
        const int code = errno;
        ::close(in);
        return fail(to, code);
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    int code = 0;
    // The path a failure is reported under: the destination, unless reading the source is what
    // failed.
    std::string failed = to;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
            code = errno;
            failed = from;
            break;
        }
        if (got == 0) break;
        if (!writeFileBytes(out, buffer.data(), static_cast<std::size_t>(got))) {
            ok = false;
            code = errno;
            break;
        }
    }
    // The bits are set once the bytes are in, so a read-only source file is copied too.
    if (ok && ::fchmod(out, mode & 07777) != 0) {
        ok = false;
        code = errno;
    }
    ::close(in);
    // close can report a write error that came late, so it counts as a failed copy, but it does
    // not replace an earlier error.
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    return ok || fail(failed, code);
}

bool FolderCopy::copyLink(const std::string& from, const std::string& to)
{
    std::vector<char> target(256);
    for (;;) {
        const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
        if (length < 0) return fail(from, errno);
        // readlink cuts a long target without saying so, and a full buffer may be a cut one. A
        // target of exactly 256 bytes fills the first buffer and is read again with 512.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    // readlink adds no terminator, and symlink needs one.
    target.push_back('\0');
    if (!clearPlace(to)) return false;
    return ::symlink(target.data(), to.c_str()) == 0 || fail(to, errno);
}

bool FolderCopy::copyEntry(const std::string& from, const std::string& to)
{
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0) return fail(from, errno);
    if (S_ISLNK(info.st_mode)) return copyLink(from, to);
    if (S_ISREG(info.st_mode)) return copyFile(from, to, info.st_mode);
    if (!S_ISDIR(info.st_mode)) return fail(from, EINVAL);
    // The destination lies inside the source here: entering it would copy the copy into itself, so
    // it is passed over as a success.
    if (info.st_dev == skipDevice_ && info.st_ino == skipInode_) return true;

    struct stat existing;
    // lstat again: a link at the destination fails with ENOTDIR even if it leads to a folder, so
    // nothing is written through it.
    if (::lstat(to.c_str(), &existing) != 0) {
        if (errno != ENOENT) return fail(to, errno);
        if (::mkdir(to.c_str(), 0700) != 0) return fail(to, errno);
    } else if (!S_ISDIR(existing.st_mode)) {
        return fail(to, ENOTDIR);
    }
    if (!copyTree(from, to)) return false;
    // Applied after the contents, so that a folder without write permission is filled first.
    return ::chmod(to.c_str(), info.st_mode & 07777) == 0 || fail(to, errno);
}

// Reads all names and closes the folder before copying any entry. Only one folder is open at a
// time however deep the tree is, and entries made during the copy cannot disturb the listing.
bool FolderCopy::copyTree(const std::string& from, const std::string& to)
{
    DIR* folder = ::opendir(from.c_str());
    if (folder == nullptr) return fail(from, errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    const int code = errno;
    ::closedir(folder);
    if (code != 0) return fail(from, code);
    for (const std::string& name : names)
        if (!copyEntry(from + "/" + name, to + "/" + name)) return false;
    return true;
}

}  // namespace

bool copyFolderContents(const std::string& from, const std::string& to, std::string& error)
{
    error.clear();
    struct stat source;
    int code = 0;
    if (from.empty()) code = ENOENT;
    else if (::stat(from.c_str(), &source) != 0) code = errno;
    else if (!S_ISDIR(source.st_mode)) code = ENOTDIR;
    if (code != 0) {
        error = (from.empty() ? std::string("\"\"") : from) + ": " + std::strerror(code);
        return false;
    }
    struct stat target;
    if (::stat(to.c_str(), &target) != 0) {
        // The second stat fills `target` for the new folder, whose device and inode are needed
        // below. The source's permission bits are not applied to this top folder, only to those
        // under it.
        if (to.empty() || ::mkdir(to.c_str(), 0700) != 0 || ::stat(to.c_str(), &target) != 0) {
            error = (to.empty() ? std::string("\"\"") : to) + ": " + std::strerror(to.empty() ? ENOENT : errno);
            return false;
        }
    } else if (!S_ISDIR(target.st_mode)) {
        error = to + ": " + std::strerror(ENOTDIR);
        return false;
    }
    // A folder copied onto itself is already what the copy would make; going through it would
    // remove each file before reading it.
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) return true;
    FolderCopy copy(target.st_dev, target.st_ino);
    if (copy.copyTree(from, to)) return true;
    error = copy.error();
    return false;
}

// A path that is missing already gives true. The final check uses symlink_status, so a link left
// at the path counts as still there even if it leads nowhere.
bool removeFolderTree(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(path));
}

}  // namespace platform
