#pragma once
// The loader of the user backward-Euler plug-in ("zeluserbackeuler_x64.so") and the one
// process-wide loader of it.
//
// Rules a caller must know:
// - The plug-in is looked for in the folder of the setting ZELINT_MODULE_DIR when it is set,
//   then in the folder of the runtime's own module file, each by its full path; never by the
//   system's module search or relative to the current folder.
// - getBackwardEulerPlugin keeps the loader that loaded for the life of the process (until
//   releaseBackwardEulerPlugin, which the runtime's unload runs); a failed attempt is tried
//   again in full by the next call.
// - Each operation binds its entry on first use; a missing entry throws std::logic_error
//   "Function <entry> doesn't exist in dll <path>", any call without a loaded module "No dll
//   loaded!" (TKI_dllHelper).
#include <string>

#include "core/TKI_dllHelper.h"
#include "integrators/INTEG_backwardEulerPlugin.h"

class INTEG_backwardEulerPluginLoader : public TKI_dllHelper {
public:
    // Loads the module at path; throws "Unable to load library <path>".
    explicit INTEG_backwardEulerPluginLoader(const std::string& path);
    ~INTEG_backwardEulerPluginLoader() override;

    // The full path of the module file holding the bound "beuCreateInstance", else the path the
    // loader was created with.
    std::string libraryPath() const override;
    std::string modulePath() const { return libraryPath(); }

    void* createInstance(double time, int m, double* states, double relTolerance,
                         double absTolerance, int maxIterations, int maxBroyden, bool sparse,
                         int jacobianSize, double* reals, int realCount, int* integers,
                         int integerCount, double* furtherReals, beuDerivativesFcn derivatives,
                         beuPrepareFcn prepareDense, beuPrepareFcn prepareSparse,
                         beuSolveFcn solveDense, beuSolveFcn solveSparse,
                         beuDenseJacobianFcn denseJacobian, beuSparseJacobianFcn sparseJacobian,
                         beuHermiteFcn hermite, void* user);
    void deleteInstance(void* instance);
    std::string getLastError(void* instance);
    int step(void* instance, double* t, double tout);
    int interpolate(void* instance, double t, double* states, double* derivatives);
    void restart(void* instance, double t, double* states);

private:
    TKI_dllEntry m_createInstance;
    TKI_dllEntry m_deleteInstance;
    TKI_dllEntry m_getLastError;
    TKI_dllEntry m_step;
    TKI_dllEntry m_interpolate;
    TKI_dllEntry m_restart;
};

// The plug-in's file name: "zeluserbackeuler" + "_x64" + ".so".
std::string backwardEulerPluginFileName();
// The process-wide loader; null with the failure's text in `error` ("Unable to load library
// <path>" of the last folder tried, or "Unexpected error loading <file>").
INTEG_backwardEulerPluginLoader* getBackwardEulerPlugin(std::string& error);
// Destroys the loader (freeing the module).
void releaseBackwardEulerPlugin();
