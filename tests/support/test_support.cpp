/*
 * Gives tests scratch folders, scoped process state, file and text readers, shell commands and
 * heap figures. Objects that change something undo it in their destructors: the locale, the
 * current folder, the temporary folder. runCommand carries the shell work: it passes input and
 * output through files in a TempDir, and haveProgram and xmllint are built on it. The locale and
 * the current folder belong to the whole process, so scopes that change them must nest.
 */
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer by this macro, Clang through __has_feature, which is tested
// in a nested #if because a preprocessor without it could not parse the call.
#define TESTSUPPORT_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_SANITIZER_HEAP 1
#endif
#endif
#ifdef TESTSUPPORT_SANITIZER_HEAP
// The sanitizer allocator's count (declared here: GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace testsupport {

ProcessLocale::ProcessLocale(const char* name)
{
    // A null name only queries. The text is copied at once, since the next setlocale call may
    // overwrite it.
    const char* current = std::setlocale(LC_ALL, nullptr);
    previous_ = current != nullptr ? current : "C";
    // On failure setlocale changes nothing, so active_ is false and the old locale stays in force.
    active_ = std::setlocale(LC_ALL, name) != nullptr;
}

ProcessLocale::~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zelint-test-XXXXXX";
    // mkdtemp writes the folder's final name over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

CurrentFolder::CurrentFolder() : m_previous(std::filesystem::current_path().string())
{
    std::filesystem::current_path(m_dir.path());
}

CurrentFolder::~CurrentFolder()
{
    // The body runs before the members are destroyed, so the process leaves m_dir's folder first.
    // The error code keeps a failed return from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Restore permissions that a test may have taken away so everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Happens before the increment that descends into the entry, so a folder made unreadable
        // can be listed by then.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    // Keeps an unfinished last line: "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a".
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

std::vector<std::string> deckOutputCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, '\t')) {
        const std::size_t begin = cell.find_first_not_of(' ');
        const std::size_t end = cell.find_last_not_of(' ');
        // A cell of blanks alone stays as an empty text, so later columns keep their positions.
        cells.push_back(begin == std::string::npos ? std::string() : cell.substr(begin, end - begin + 1));
    }
    return cells;
}

std::vector<std::vector<std::string>> readCsv(const std::string& path, std::vector<std::string>& header)
{
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Plain splitting without quoting rules: "a,,b" gives three fields, but "a,b," only two, as
    // nothing follows the last comma.
    const auto split = [](const std::string& text) {
        std::vector<std::string> fields;
        std::stringstream stream(text);
        std::string field;
        while (std::getline(stream, field, ',')) fields.push_back(field);
        return fields;
    };
    if (std::getline(in, line)) header = split(line);
    while (std::getline(in, line)) rows.push_back(split(line));
    return rows;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string shellQuote(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

CommandResult runCommand(const std::string& commandLine, const std::string& input)
{
    TempDir tmp;
    std::string inFile = tmp.file("stdin");
    std::string outFile = tmp.file("stdout");
    writeFile(inFile, input);
    // The parentheses make the redirections cover the whole command line, as in "a; b". Standard
    // error is not captured unless the command redirects it itself.
    std::string full = "(" + commandLine + ") <" + shellQuote(inFile) + " >" + shellQuote(outFile);
    int status = std::system(full.c_str());
    CommandResult r;
    r.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    r.output = readFile(outFile);
    return r;
}

bool processGoneWithin(int pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Signal 0 only probes. Any error but ESRCH counts as still there, and so does an ended
        // child until its parent has waited for it.
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool haveProgram(const std::string& name)
{
    return runCommand("command -v " + shellQuote(name) + " >/dev/null 2>&1").exitCode == 0;
}

std::string xmllint(const std::string& arguments, const std::string& path)
{
    std::string output = runCommand("xmllint " + arguments + " " + shellQuote(path) + " 2>&1").output;
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::size_t heapBytesInUse()
{
#ifdef TESTSUPPORT_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks.
    return info.uordblks + info.hblkhd;
#endif
}

std::string randomBytes(std::size_t n, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes on each run.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

}  // namespace testsupport
