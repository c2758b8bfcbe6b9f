/*
 * Takes a non-blocking flock on a descriptor of the folder and keeps that descriptor as the sign
 * of holding the lock; closing it is the release.
 */
#include "platform/folderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system.h"

namespace platform {

FolderLock::Outcome FolderLock::lock(const std::string& folder, std::string& reason)
{
    unlock();
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        reason = errorCodeText(errno);
        return Outcome::unlockable;
    }
    int result = 0;
    while ((result = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        m_descriptor = descriptor;
        return Outcome::locked;
    }
    // Saved before close can change it. EWOULDBLOCK means another holder, and `reason` is then
    // left untouched.
    const int code = errno;
    ::close(descriptor);
    if (code == EWOULDBLOCK) return Outcome::held;
    reason = errorCodeText(code);
    return Outcome::unlockable;
}

void FolderLock::unlock()
{
    if (m_descriptor < 0) return;
    // Closing the only descriptor of the open folder lets the lock go.
    ::close(m_descriptor);
    m_descriptor = -1;
}

}  // namespace platform
