#pragma once
// An exclusive advisory lock on a folder: flock(2) on the folder itself, so that two processes
// (or two lock objects) asking for the same folder never hold it together. Advisory: it keeps out
// only those that ask for it (another run, or a script's "flock <folder> ..."); files in the
// folder stay as open to everyone as before. Held from a successful lock until unlock, the
// object's end or the end of the process, whichever comes first; never inherited by programs the
// process starts. Paths are the system's (bytes, '/' separators).
#include <string>

namespace platform {

class FolderLock {
public:
    enum class Outcome {
        locked,     // this object holds the lock now
        held,       // another holder has it (nothing waits for it)
        unlockable  // the folder cannot be opened, or its file system takes no locks: `reason`
    };

    FolderLock() = default;
    ~FolderLock() { unlock(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on the folder without waiting; a lock this object held before is let go
    // first.
    Outcome lock(const std::string& folder, std::string& reason);
    void unlock();
    bool holds() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

}  // namespace platform
