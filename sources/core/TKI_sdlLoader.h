#pragma once
// The loader of the solver wrapper module and the process-wide pair of loaders the runtime keeps
// of it: the default build "zelsdl_<tag>.so" and, on request, its AVX build, which the default
// build carries at the end of its own file.
//
// createSdlLoader looks for the default build in the order of outsideModuleCandidates (file name
// alone, beside the runtime, "../<tag>/" under the current folder) and keeps the first that loads
// until releaseSdlLoaders; every caller gets that same object. createSdlLoaderAvx copies the AVX
// build out of the default build's file into a new private file "zelsdlavx<N>.so" of the
// temporary folder (the first N not taken), loads the copy and deletes the file at once, whether
// it loaded or not. Failures come back as null with a text; nothing is printed or thrown. One
// thread, no locks.
#include <cstdint>
#include <string>

#include "core/SDL_interface.h"
#include "core/TKI_dllHelper.h"

class INTEG_topClass;

class TKI_sdlLoader : public TKI_dllHelper {
public:
    // Loads the module at `path` (the search-folder flag set); throws "Unable to load library
    // <path>".
    explicit TKI_sdlLoader(const std::string& path);
    ~TKI_sdlLoader() override;

    // The wrapper's entries (see SDL_interface.h); entry errors as TKI_dllHelper says.
    SDL_idasSolver* createIDAS();
    SDL_cvodeSolver* createCVODEA();
    SDL_cvodeSolver* createCVODEB();
    SDL_sparseJacobian* createSJC();
    std::int64_t getVectorizedSize();
    SDL_lsSparse* createLsSparse();

    // The slot of "SDL_getVectorizedSize": its address tells which file holds the AVX build.
    const TKI_dllEntry& vectorizedSizeEntry() const { return m_getVectorizedSize; }

private:
    TKI_dllEntry m_createIDAS;
    TKI_dllEntry m_createCVODEA;
    TKI_dllEntry m_createCVODEB;
    TKI_dllEntry m_createSJC;
    TKI_dllEntry m_getVectorizedSize;
    TKI_dllEntry m_createLsSparse;
};

// The default loader; when it exists already it is returned and `message` is not touched.
// Otherwise the candidates are tried: on success `message` is empty (and the path loaded is
// logged at "DBG1" through `reporter`), else the result is null and `message` holds the last
// candidate's failure.
TKI_sdlLoader* createSdlLoader(std::string& message, INTEG_topClass* reporter = nullptr);

// The AVX loader with `message` emptied; or null with "WARNING: Optimized zelsdl not
// available.\nReverting to default zelsdl." in `message` (with " because your CPU does not
// support AVX instructions" before the '.' when the wrapper reports a processor without AVX).
// A failed attempt is tried again in full by the next call.
TKI_sdlLoader* createSdlLoaderAvx(std::string& message, INTEG_topClass* reporter = nullptr);

// Destroys both loaders (freeing their modules) and clears the pair; run when the runtime is
// unloaded.
void releaseSdlLoaders();
