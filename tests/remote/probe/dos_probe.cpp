// A host program for the deployment tests, copied into deck folders as "dos_probe": it records
// how it was started in "probe.txt" of its current folder (its arguments, current folder, open
// descriptors with what they name, whether it leads its own session) and its pid in "dos.pid",
// writes one line on its standard output and ends.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string linkTarget(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv)
{
    // Renamed into place, as the host program does: a reader finds it whole or not at all.
    std::FILE* pid = std::fopen("dos.pid.part", "w");
    if (pid != nullptr) {
        std::fprintf(pid, "%ld\n", static_cast<long>(::getpid()));
        if (std::fclose(pid) == 0) std::rename("dos.pid.part", "dos.pid");
    }
    std::string report;
    for (int i = 0; i < argc; ++i) report += std::string("arg ") + argv[i] + "\n";
    char cwd[4096];
    report += std::string("cwd ") + (::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") + "\n";
    report += std::string("session ") + (::getsid(0) == ::getpid() ? "own" : "inherited") + "\n";
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (const dirent* entry = ::readdir(fds)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == std::to_string(own)) continue;
            report += "fd " + name + " " + linkTarget("/proc/self/fd/" + name) + "\n";
        }
        ::closedir(fds);
    }
    std::FILE* out = std::fopen("probe.txt.part", "w");
    if (out == nullptr) return 1;
    std::fputs(report.c_str(), out);
    std::fclose(out);
    // Complete before it is seen.
    std::rename("probe.txt.part", "probe.txt");
    std::printf("probe started\n");
    return 0;
}
