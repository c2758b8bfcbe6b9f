// The loader of the user backward-Euler plug-in.
#include "integrators/INTEG_backwardEulerPluginLoader.h"

#include <memory>
#include <vector>

#include "core/TKI_files.h"

namespace {

// Forwards calls to the plug-in's C entries through typed function pointers and keeps the one
// loader object that they go through. getBackwardEulerPlugin collects up to two full paths, has
// them tried with newLoader as the factory and stores the result in g_loader, which owns it.
// Callers get a plain pointer that is valid until releaseBackwardEulerPlugin. An instance made by
// createInstance is passed back into the other operations, so it has to be deleted while the
// loader still exists.
const char* const kFileName = "zeluserbackeuler_x64.so";
// The entries are looked up by these strings at run time, so a misspelt name still builds and
// shows up only at the first call of that entry.
const char* const kCreateInstance = "beuCreateInstance";
const char* const kDeleteInstance = "beuDeleteInstance";
const char* const kGetLastError = "beuGetLastError";
const char* const kStep = "beuStep";
const char* const kInterp = "beuInterp";
const char* const kRestart = "beuRestart";

// The process-wide loader; the runtime's unload destroys it.
std::unique_ptr<INTEG_backwardEulerPluginLoader> g_loader;

TKI_dllHelper* newLoader(const std::string& path)
{
    return new INTEG_backwardEulerPluginLoader(path);
}

}  // namespace

INTEG_backwardEulerPluginLoader::INTEG_backwardEulerPluginLoader(const std::string& path)
    : TKI_dllHelper(path, false)
{
}

INTEG_backwardEulerPluginLoader::~INTEG_backwardEulerPluginLoader() = default;

std::string INTEG_backwardEulerPluginLoader::libraryPath() const
{
    if (m_createInstance.address != nullptr) {
        const std::string file = getModuleFilePath(m_createInstance.address);
        if (!file.empty()) return file;
    }
    return TKI_dllHelper::libraryPath();
}

void* INTEG_backwardEulerPluginLoader::createInstance(
    double time, int m, double* states, double relTolerance, double absTolerance,
    int maxIterations, int maxBroyden, bool sparse, int jacobianSize, double* reals, int realCount,
    int* integers, int integerCount, double* furtherReals, beuDerivativesFcn derivatives,
    beuPrepareFcn prepareDense, beuPrepareFcn prepareSparse, beuSolveFcn solveDense,
    beuSolveFcn solveSparse, beuDenseJacobianFcn denseJacobian,
    beuSparseJacobianFcn sparseJacobian, beuHermiteFcn hermite, void* user)
{
    // The order must follow beuCreateInstanceFcn exactly: the dense and sparse prepare routines
    // share one type, as do the two solve routines, so a swapped pair would compile unnoticed.
    return entryFunction<beuCreateInstanceFcn>(m_createInstance, kCreateInstance)(
        time, m, states, relTolerance, absTolerance, maxIterations, maxBroyden, sparse,
        jacobianSize, reals, realCount, integers, integerCount, furtherReals, derivatives,
        prepareDense, prepareSparse, solveDense, solveSparse, denseJacobian, sparseJacobian,
        hermite, user);
}

void INTEG_backwardEulerPluginLoader::deleteInstance(void* instance)
{
    entryFunction<beuDeleteInstanceFcn>(m_deleteInstance, kDeleteInstance)(instance);
}

std::string INTEG_backwardEulerPluginLoader::getLastError(void* instance)
{
    // The text is copied into a std::string because the plug-in keeps it only until the next call
    // on the instance; null becomes an empty string, since a std::string must not be built from
    // null.
    const char* text = entryFunction<beuGetLastErrorFcn>(m_getLastError, kGetLastError)(instance);
    return text != nullptr ? text : "";
}

int INTEG_backwardEulerPluginLoader::step(void* instance, double* t, double tout)
{
    return entryFunction<beuStepFcn>(m_step, kStep)(instance, t, tout);
}

int INTEG_backwardEulerPluginLoader::interpolate(void* instance, double t, double* states,
                                                 double* derivatives)
{
    return entryFunction<beuInterpFcn>(m_interpolate, kInterp)(instance, t, states, derivatives);
}

void INTEG_backwardEulerPluginLoader::restart(void* instance, double t, double* states)
{
    entryFunction<beuRestartFcn>(m_restart, kRestart)(instance, t, states);
}

std::string backwardEulerPluginFileName()
{
    return kFileName;
}

INTEG_backwardEulerPluginLoader* getBackwardEulerPlugin(std::string& error)
{
    // This early return leaves `error` untouched, so success is judged by the pointer, not by the
    // text.
    if (g_loader) return g_loader.get();
    std::vector<std::string> candidates;
    std::string folder;
    if (moduleFolderSetting(folder)) candidates.push_back(folder + "/" + kFileName);
    if (getRuntimeModuleFolder(folder)) candidates.push_back(folder + "/" + kFileName);
    // Set beforehand so that a message exists even when neither folder is known and the list is
    // empty.
    error = unexpectedLoadError(kFileName);
    if (TKI_dllHelper* loader = loadFirstCandidate(candidates, error, &newLoader)) {
        // The downcast holds because newLoader, the only factory passed, creates exactly this
        // type.
        g_loader.reset(static_cast<INTEG_backwardEulerPluginLoader*>(loader));
        error.clear();
    }
    return g_loader.get();
}

void releaseBackwardEulerPlugin()
{
    g_loader.reset();
}
