#pragma once
// Helpers shared by the tests: temporary folders, whole-file access and outside tools.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// A fresh folder made the current folder for one scope (a deck's execution folder); the previous
// current folder comes back on destruction.
class CurrentFolder {
public:
    CurrentFolder();
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    TempDir m_dir;
    std::string m_previous;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The names of a folder's entries, sorted.
std::vector<std::string> entryNames(const std::string& folder);

// The rows of a plain CSV file (fields split at every comma, no quoting), its first line in
// `header`; no rows when the file cannot be read.
std::vector<std::vector<std::string>> readCsv(const std::string& path, std::vector<std::string>& header);

// The lines of a text without their '\n'; a last line without one is kept.
std::vector<std::string> linesOf(const std::string& text);

// The cells of a row of a deck output file ("deck_output.txt"): split at its tabs, each without
// the blanks that pad it.
std::vector<std::string> deckOutputCells(const std::string& line);

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output
};
// Runs a shell command line; `input` is written to its standard input.
CommandResult runCommand(const std::string& commandLine, const std::string& input = std::string());

// Shell-quotes one argument.
std::string shellQuote(const std::string& arg);

// Debian's Python (the first python3 on PATH may not see Debian's packages).
inline const char* debianPython() { return "/usr/bin/python3"; }

// True when an outside program is installed (looked up on PATH).
bool haveProgram(const std::string& name);

// True once the process has ended and been reaped, at the latest after timeoutMs (a zombie still
// counts as there).
bool processGoneWithin(int pid, int timeoutMs);

// xmllint with the arguments on the file: its standard output and error, the last line end
// removed ("" for a well-formed file with --noout).
std::string xmllint(const std::string& arguments, const std::string& path);

// Sets the whole process locale (LC_ALL) for one scope and puts the previous one back; active()
// tells whether the locale exists on this machine.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name);
    ~ProcessLocale();
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// The bytes the process holds allocated on its heap now (the sanitizer allocator's count in a
// sanitizer build): the difference between two readings shows what a piece of work kept.
std::size_t heapBytesInUse();

// Deterministic pseudo-random bytes for comparison tests.
std::string randomBytes(std::size_t n, unsigned seed);

}  // namespace testsupport
