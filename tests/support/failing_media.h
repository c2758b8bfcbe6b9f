#pragma once
// Places where a write fails, for saves run in a child process: the device /dev/full, a small
// tmpfs filled to its last byte (mounted in a mount namespace of the child's own, so that nobody
// else sees it), and a limit on the size of the files the child writes (RLIMIT_FSIZE, with
// SIGXFSZ ignored so that the write fails instead of ending the process).
#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

// The three places, as the failed-write tables name their rows.
enum class Medium { deviceFull, fullTmpfs, sizeLimit };
const char* mediumName(Medium medium);

// How a child ended and the text it handed back.
struct ChildOutcome {
    bool exited = false;  // ended by exit, with `status`
    int status = -1;
    int signal = 0;       // the signal that ended it otherwise
    std::string text;
};

// Runs `body` in a forked child, which hands back the text the body returns and ends with
// exit(0): static destructors and the libraries' exit handlers run as at the end of a program.
// An exception the body lets out ends the child with status 3.
ChildOutcome runInChild(const std::function<std::string()>& body);

// In a child: mounts a tmpfs of `bytes` bytes over the folder `folder`, in a new mount namespace;
// false when the system refuses (no privilege for namespaces or mounts).
bool mountPrivateTmpfs(const std::string& folder, std::size_t bytes);

// In a child, after mountPrivateTmpfs on the folder: makes that tmpfs read-only (what is in it
// stays readable); false when the system refuses.
bool remountReadOnly(const std::string& folder);

// Fills the file system that holds `path` with the file `path` until not one byte more fits.
void fillFileSystem(const std::string& path);

// Files of this process can grow to `bytes` bytes at most (below the hard limit, which stays); a
// write beyond fails with EFBIG.
void limitFileSize(std::size_t bytes);

// The same limit for the life of the scope, in the test's own process: the limit and SIGXFSZ's
// disposition before it are given back when the scope ends.
class FileSizeLimitScope {
public:
    explicit FileSizeLimitScope(std::size_t bytes);
    ~FileSizeLimitScope();
    FileSizeLimitScope(const FileSizeLimitScope&) = delete;
    FileSizeLimitScope& operator=(const FileSizeLimitScope&) = delete;

private:
    struct Saved;
    Saved* m_saved;
};

// The names of a folder's entries, sorted, separated by commas (what a failed write must leave).
std::string entriesText(const std::string& folder);

// What a failed write onto the medium left, as the lines "kept=1" (or 0) and "entries=<names>":
// whether `target` is as it was (for deviceFull still a link to the device /dev/full, otherwise
// its bytes still `old`) and the folder's entries (entriesText).
std::string keptFindings(Medium medium, const std::string& target, const std::string& old,
                         const std::string& folder);

// The value of the line "key=value" among the lines a child handed back, "<missing key>" when
// none has it.
std::string childValue(const std::string& lines, const std::string& key);

}  // namespace testsupport
