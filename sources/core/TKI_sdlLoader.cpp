/*
 * Loads the solver wrapper module in its default build and, on request, its AVX build, and hands
 * out the objects the wrapper's entries create. Both loaders sit in one process-wide pair, filled
 * on first success and emptied by releaseSdlLoaders. The AVX path depends on the default loader:
 * its getVectorizedSize gives a byte count, the address of that entry leads to the module's file,
 * and that many bytes from the file's end become a temporary module.
 */
#include "core/TKI_sdlLoader.h"

#include <cstdio>
#include <new>
#include <vector>

#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_pathText.h"

namespace {

const char* const kModuleBase = "zelsdl";
const char* const kCopyPrefix = "/zelsdlavx";
const char* const kCopySuffix = ".so";

const char* const kCreateIDAS = "SDL_CreateIDAS";
const char* const kCreateCVODEA = "SDL_CreateCVODEA";
const char* const kCreateCVODEB = "SDL_CreateCVODEB";
const char* const kCreateSJC = "SDL_CreateSJC";
const char* const kGetVectorizedSize = "SDL_getVectorizedSize";
const char* const kCreateLsSparse = "SDL_CreatelsSparse";

// createSdlLoaderAvx joins these three pieces; the middle one goes in only when the wrapper
// reports a negative size.
const char* const kAvxWarningHead = "WARNING: Optimized zelsdl not available";
const char* const kAvxNoProcessorSupport = " because your CPU does not support AVX instructions";
const char* const kAvxWarningTail = ".\nReverting to default zelsdl.";

// The process-wide pair; the runtime's unload destroys it.
struct t_sdlLoaders {
    TKI_sdlLoader* standard = nullptr;
    TKI_sdlLoader* avx = nullptr;
    // An earlier explicit release does no harm here: releaseSdlLoaders leaves both pointers null,
    // and deleting null does nothing.
    ~t_sdlLoaders() { releaseSdlLoaders(); }
};
t_sdlLoaders sdlLoaders;

// Factory handed to loadFirstCandidate. It makes TKI_sdlLoader objects only, which is what makes
// the static_cast in createSdlLoader valid.
TKI_dllHelper* newSdlLoader(const std::string& path)
{
    return new TKI_sdlLoader(path);
}

// The last `size` bytes of the file that holds the loader's bound "SDL_getVectorizedSize".
bool readVectorizedBuild(const TKI_sdlLoader& loader, std::int64_t size, std::vector<unsigned char>& build)
{
    // The slot must be bound by now, so getVectorizedSize has to be called on this loader first,
    // as createSdlLoaderAvx does.
    const std::string file = getModuleFilePath(loader.vectorizedSizeEntry().address);
    std::FILE* stream = fopenUtf8(file, "rb");
    if (stream == nullptr) return false;
    bool ok = false;
    try {
        // The negative offset counts back from the end: for a size of 1000 in a file of 5000
        // bytes, reading starts at byte 4000.
        if (seekToEnd(stream, -size) == 0) {
            build.resize(static_cast<std::size_t>(size));
            ok = std::fread(build.data(), 1, build.size(), stream) == build.size();
        }
    } catch (...) {
        // An allocation failure in resize ends up here, so the stream is still closed below.
        ok = false;
    }
    std::fclose(stream);
    return ok;
}

// Writes the build to the first free "zelsdlavx<N>.so" of the temporary folder, loads it and
// deletes the file again; null when it cannot be written or loaded.
TKI_sdlLoader* loadVectorizedCopy(const std::vector<unsigned char>& build, INTEG_topClass* reporter)
{
    const std::string folder = getTempFolder();
    for (unsigned long number = 0;; ++number) {
        std::string path = folder + kCopyPrefix + std::to_string(number) + kCopySuffix;
        normalizePathSeparators(path, true);
        bool taken = false;
        std::FILE* copy = createPrivateFileUtf8(path, taken);
        if (copy == nullptr) {
            // Only a name already in use moves on to the next number. Other failures end the
            // search, since trying more names in a folder that cannot be written would go on for
            // ever.
            if (taken) continue;
            return nullptr;
        }
        bool written = std::fwrite(build.data(), 1, build.size(), copy) == build.size();
        // fclose stands on the left of && so that it runs even after a short write. Its result
        // counts too, because buffered bytes may reach the disk only at this point.
        written = std::fclose(copy) == 0 && written;
        TKI_sdlLoader* loader = nullptr;
        if (written) {
            try {
                loader = new TKI_sdlLoader(path);
            } catch (...) {
                loader = nullptr;
            }
        }
        // The name can go at once: a loaded module stays mapped after its file is unlinked. This
        // also runs when writing or loading failed.
        removeFile(path);
        if (loader != nullptr) logLoadedModule(reporter, path);
        return loader;
    }
}

}  // namespace

TKI_sdlLoader::TKI_sdlLoader(const std::string& path) : TKI_dllHelper(path, true) {}

TKI_sdlLoader::~TKI_sdlLoader() = default;

SDL_idasSolver* TKI_sdlLoader::createIDAS()
{
    // decltype takes the signature from the interface header. The lookup itself is by name only,
    // so the compiler cannot notice a module whose entry has another signature.
    return entryFunction<decltype(&SDL_CreateIDAS)>(m_createIDAS, kCreateIDAS)();
}

SDL_cvodeSolver* TKI_sdlLoader::createCVODEA()
{
    return entryFunction<decltype(&SDL_CreateCVODEA)>(m_createCVODEA, kCreateCVODEA)();
}

SDL_cvodeSolver* TKI_sdlLoader::createCVODEB()
{
    return entryFunction<decltype(&SDL_CreateCVODEB)>(m_createCVODEB, kCreateCVODEB)();
}

SDL_sparseJacobian* TKI_sdlLoader::createSJC()
{
    return entryFunction<decltype(&SDL_CreateSJC)>(m_createSJC, kCreateSJC)();
}

std::int64_t TKI_sdlLoader::getVectorizedSize()
{
    return entryFunction<decltype(&SDL_getVectorizedSize)>(m_getVectorizedSize, kGetVectorizedSize)();
}

SDL_lsSparse* TKI_sdlLoader::createLsSparse()
{
    return entryFunction<decltype(&SDL_CreatelsSparse)>(m_createLsSparse, kCreateLsSparse)();
}

TKI_sdlLoader* createSdlLoader(std::string& message, INTEG_topClass* reporter)
{
    if (sdlLoaders.standard != nullptr) return sdlLoaders.standard;
    sdlLoaders.standard = static_cast<TKI_sdlLoader*>(
        loadFirstCandidate(outsideModuleCandidates(kModuleBase, false), message, &newSdlLoader));
    if (sdlLoaders.standard != nullptr) logLoadedModule(reporter, sdlLoaders.standard->libraryPath());
    return sdlLoaders.standard;
}

TKI_sdlLoader* createSdlLoaderAvx(std::string& message, INTEG_topClass* reporter)
{
    if (sdlLoaders.avx == nullptr) {
        std::int64_t size = 0;
        // Text left in `message` by this call does not survive: it is replaced by the warning or
        // cleared below.
        TKI_sdlLoader* standard = createSdlLoader(message, reporter);
        if (standard != nullptr) {
            try {
                size = standard->getVectorizedSize();
            } catch (...) {
                // An exception counts as size 0, which gives the warning without the processor
                // reason.
                size = 0;
            }
        }
        std::vector<unsigned char> build;
        if (size > 0 && readVectorizedBuild(*standard, size, build))
            sdlLoaders.avx = loadVectorizedCopy(build, reporter);
        if (sdlLoaders.avx == nullptr) {
            message = std::string(kAvxWarningHead) + (size < 0 ? kAvxNoProcessorSupport : "") + kAvxWarningTail;
            return nullptr;
        }
    }
    message.clear();
    return sdlLoaders.avx;
}

void releaseSdlLoaders()
{
    delete sdlLoaders.standard;
    sdlLoaders.standard = nullptr;
    delete sdlLoaders.avx;
    sdlLoaders.avx = nullptr;
}
