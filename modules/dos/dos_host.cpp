// Stand-in for the outside host program of remote decks. Started in a deck's working folder with
// the server mode's options ("-v N -p PORT"), it writes its process id to "dos.pid", loads the one
// deck library of the folder (the file "tesk_*.so"; the runtime library it needs is found beside
// it or on LD_LIBRARY_PATH) and runs the library's OPC UA server mode with its own arguments:
// through the runtime's deck_managed_mainLoop_internal with the library's factory
// tesk_model_factory and mode 1, else through the library's deckManagedMain. It ends when the
// server mode returns (SIGINT or SIGTERM): 0 when that was Good, else 1. No deck library, two of
// them, or a library without either entry is said on the error stream with exit code 1.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Factory = void* (*)(bool, bool, const char*, const char*, bool, int);
using ManagedLoop = int (*)(Factory, int, char**, int);
using ManagedMain = int (*)(int, char**, int);
using Release = void (*)();

bool isDeckLibrary(const std::string& name)
{
    const std::string prefix = "tesk_";
    const std::string suffix = ".so";
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> deckLibraries()
{
    std::vector<std::string> found;
    DIR* folder = ::opendir(".");
    if (folder == nullptr) return found;
    while (const dirent* entry = ::readdir(folder))
        if (isDeckLibrary(entry->d_name)) found.push_back(entry->d_name);
    ::closedir(folder);
    return found;
}

// Written beside and renamed into place: whoever reads "dos.pid" to stop the host finds it whole
// or not at all, never empty (a pid read as 0 would signal the reader's own process group).
bool writePid()
{
    std::FILE* out = std::fopen("dos.pid.part", "w");
    if (out == nullptr) return false;
    const bool written = std::fprintf(out, "%ld\n", static_cast<long>(::getpid())) > 0;
    if (std::fclose(out) != 0 || !written) {
        std::remove("dos.pid.part");
        return false;
    }
    return std::rename("dos.pid.part", "dos.pid") == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!writePid()) {
        std::fprintf(stderr, "dos: cannot write dos.pid\n");
        return 1;
    }
    const std::vector<std::string> libraries = deckLibraries();
    if (libraries.size() != 1) {
        std::fprintf(stderr, libraries.empty() ? "dos: no deck library (tesk_*.so) in the working folder\n"
                                               : "dos: more than one deck library (tesk_*.so) in the working folder\n");
        return 1;
    }
    const std::string path = "./" + libraries[0];
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dos: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return 1;
    }
    auto factory = reinterpret_cast<Factory>(::dlsym(library, "tesk_model_factory"));
    auto loop = reinterpret_cast<ManagedLoop>(::dlsym(library, "deck_managed_mainLoop_internal"));
    auto managedMain = reinterpret_cast<ManagedMain>(::dlsym(library, "deckManagedMain"));
    int result = 1;
    if (factory != nullptr && loop != nullptr) {
        result = loop(factory, argc, argv, 1);
        // The models the library keeps for the main loop go with it.
        if (auto release = reinterpret_cast<Release>(::dlsym(library, "tesk_fixture_release_models"))) release();
    } else if (managedMain != nullptr) {
        result = managedMain(argc, argv, 1);
    } else {
        std::fprintf(stderr, "dos: %s has neither tesk_model_factory nor deckManagedMain\n", path.c_str());
        return 1;
    }
    std::fflush(stdout);
    return result == 0 ? 0 : 1;
}
