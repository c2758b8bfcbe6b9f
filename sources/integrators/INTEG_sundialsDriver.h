#pragma once
// What the IDAS and CVODE drivers (INTEG_idas, INTEG_cvodes) share: the per-state Jacobian
// settings they hand to the wrapper's solver object, the loading of the wrapper, the common
// part of the configuration, the step-reduction report and the step itself.
//
// Rules a caller must know:
// - The wrapper's object reads the model's TIME, TSTOP, REL_ERROR, ABS_ERROR and vectors
//   through the addresses the driver gives it, so the model's vectors must stay where they were
//   at the configuration; a driver configures again when they moved or when the number of
//   model code's extra equations changed.
// - Reports of the configuration follow the methods' rules: 244 (fatal) for what stops it, 242
//   (a warning) for the missing AVX build; an ERROR_INFO that a fatal report throws passes on.
#include <cfloat>
#include <exception>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/SDL_interface.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_workBound.h"

class INTEG_simula;
class TKI_sdlLoader;

class INTEG_sundialsDriver {
public:
    // The next call (re)creates the solver object.
    bool needsInit = true;
    // The model had no states at the last configuration.
    bool noStates = false;
    // A callback met a stop of the model.
    bool stopRequested = false;
    // Per-state Jacobian settings (minimum and maximum perturbation, constraint code, absolute
    // tolerance), filled from the solver's settings at each configuration.
    std::vector<double> perturbationA;
    std::vector<double> perturbationB;
    std::vector<double> constraints;
    std::vector<double> absTolerances;
    // The object's counts at the last getStatistics.
    SDL_statistics statistics;
    // Set while the object solves: a restart from inside it (the retry callback's
    // re-initialisation) only re-initialises the object, never replaces it.
    bool solving = false;
    // Not empty when the configuration refused the dense iteration matrix (densestorage's
    // text): no object is made, and every step reports 201 with it.
    std::string storageRefusal;
    // The object's steps toward the current output time; past the bound a step fails (201) as
    // the package's own bound on the steps toward tout does. Started again at every
    // configuration and re-initialisation.
    INTEG_workBound workBound;

protected:
    // Report 244's text when the wrapper gives no solver object.
    static const char* const kNoInstance;
    // The values the object reads through their addresses.
    int problemSize = 0;
    int linearSolverCode = 0;
    double initialStep = 0.0;
    double maxStep = 0.0;
    double minStep = 0.0;
    // The model vectors and extra-equation count of the configuration.
    double* configuredStates = nullptr;
    double* configuredDerivatives = nullptr;
    int configuredExtraEquations = 0;
    // Work arrays of an evaluation whose model has more unknowns than the object's vectors.
    std::vector<double> fullStates;
    std::vector<double> fullDerivatives;
    std::vector<double> fullResidues;

    // The wrapper's loader (the AVX build when MT_VECTOR_ENABLE asks for it and it loads);
    // null after report 244 with the loader's text.
    static TKI_sdlLoader* loadWrapper(INTEG_simula& model);
    // At the configuration, before the object is made: true (with storageRefusal set) when the
    // dense iteration matrix of n x n that the object would allocate cannot be had, and the
    // caller then makes no object; storageRefusal cleared otherwise.
    bool refusesDenseMatrix(int n, bool dense);
    // Whether the configuration no longer fits the model (vectors moved, extra equations).
    bool configurationStale(const INTEG_simula& model) const;
    void rememberConfiguration(const INTEG_simula& model);
    // Whether the object is to be (re)created: needsInit, set again when the configuration no
    // longer fits. Outside a solve only (see `solving`).
    bool configurationDue(const INTEG_simula& model, const SDL_solver* object);
    // integrateTo after the base check and init: the base behaviour without states, 201 and
    // false after a refused matrix, false without a configured object (its failure was
    // reported), else one step.
    bool integrateObject(INTEG_method& method, SDL_solver* object, double* t, double target,
                         int* status, std::string* reason, bool cvode);
    // restart once the object exists: the object re-initialised at t from the model's states
    // and the given derivatives (null for CVODE); 244 with its reason when that fails.
    void reinitObject(INTEG_method& method, SDL_solver* object, double t, double* derivatives);
    // interpolate: the object's dense output; 244 with its reason when it fails.
    void interpolateObject(INTEG_method& method, SDL_solver* object, double t, double* x, double* xdot);
    // Releases the object and clears the pointer.
    template <class Object>
    static void releaseObject(Object*& object)
    {
        if (object != nullptr) object->release();
        object = nullptr;
    }
    // The per-state settings from the solver, the perturbations and constraints handed over,
    // and the absolute tolerances (per state, with report 241, when model code changed some);
    // n states. False when a call of the object failed; 244 when the settings are unavailable.
    bool applyJacobianSettings(INTEG_method& method, SDL_solver& object, int n);
    // The model's optional TR_ settings that are positive (TR_STABILITY_DETECTION, for CVODE,
    // when it is 0 or more); false when a call failed.
    static bool applyOptionalSettings(INTEG_simula& model, SDL_solver& object,
                                      SDL_cvodeSolver* cvode);
    // The step-reduction report of both drivers (235, and the model's own report above debug
    // level 3) for the worst of the count products of the two arrays.
    static void reportStepReduction(INTEG_method& method, double time, double ratio,
                                    const double* a, const double* b, int count);
    // One solveTo of the object from *t to target with the status, reason and reports of the
    // methods; CVODE reads the values into the model's vectors. Counts added to the model.
    bool step(INTEG_method& method, SDL_solver& object, double* t, double target, int* status,
              std::string* reason, bool cvode);
    // Runs the configuration with the methods' error rules: an ERROR_INFO passes on when it
    // must, else it is absorbed; other exceptions report 244.
    template <class Configure>
    void configure(INTEG_method& method, Configure&& body);
    // The unknowns of an evaluation as the model sees them: the object's arrays, or the work
    // arrays holding them followed by the model's own values when the model has more unknowns.
    double* statesFor(INTEG_simula& model, double* y, int n, std::vector<double>& work,
                      const double* own);

private:
    void addCounts(INTEG_simula& model, SDL_solver& object);
    static void reportConfigurationError(INTEG_method& method, const std::string& text);
};

template <class Configure>
void INTEG_sundialsDriver::configure(INTEG_method& method, Configure&& body)
{
    try {
        body();
    } catch (const ERROR_INFO& error) {
        if (error.needsPropagateException(DBL_MAX)) throw;
    } catch (const std::exception& error) {
        reportConfigurationError(method, error.what());
    } catch (...) {
        reportConfigurationError(method, "Unexpected error initializing " + method.name + " solver.");
    }
}
