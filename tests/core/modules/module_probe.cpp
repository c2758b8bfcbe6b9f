// A program that holds the runtime, run by the loader tests from folder layouts of their own:
//   module_probe sdl                  the default solver wrapper loader, asked twice
//   module_probe avx                  the AVX loader
//   module_probe missing-entry PATH   SDL_CreateIDAS of the wrapper at PATH, called twice
// Results are printed as "key=value" lines, line ends in values written as "\n".
#include <cstdio>
#include <exception>
#include <string>

#include "core/TKI_files.h"
#include "core/TKI_sdlLoader.h"

namespace {

void print(const char* key, const std::string& value)
{
    std::string escaped;
    for (char c : value) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::printf("%s=%s\n", key, escaped.c_str());
}

int probeDefault()
{
    std::string message;
    TKI_sdlLoader* first = createSdlLoader(message);
    print("loaded", first != nullptr ? first->libraryPath() : "");
    print("message", message);
    std::string again = "untouched";
    print("same", createSdlLoader(again) == first ? "1" : "0");
    print("message2", again);
    return 0;
}

int probeAvx()
{
    std::string message;
    TKI_sdlLoader* avx = createSdlLoaderAvx(message);
    print("avx", avx != nullptr ? avx->libraryPath() : "");
    print("message", message);
    if (avx != nullptr) {
        print("size", std::to_string(avx->getVectorizedSize()));
        print("copyExists", fileExists(avx->libraryPath()) ? "1" : "0");
    }
    return 0;
}

int probeMissingEntry(const std::string& path)
{
    TKI_sdlLoader loader(path);
    for (int call = 0; call < 2; ++call) {
        try {
            loader.createIDAS();
            print("error", "");
        } catch (const std::exception& error) {
            print("error", error.what());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "sdl") return probeDefault();
        if (command == "avx") return probeAvx();
        if (command == "missing-entry" && argc > 2) return probeMissingEntry(argv[2]);
    } catch (const std::exception& error) {
        print("exception", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: module_probe sdl | avx | missing-entry PATH\n");
    return 2;
}
