/*
 * Collects the caller's settings behind the setters of the interface, for a derived integrator to
 * read later. Most setters go through keep, which stores an address, so the value behind it must
 * stay alive and is seen as it stands when read. The per-unknown arrays go through copy, which
 * needs the problem size first. A refused setting returns false and leaves its reason in
 * m_lastError.
 */
#pragma once
// What the wrapper's two integrator objects share: the settings of SDL_solver as the caller gave
// them (addresses kept, arrays copied), the SUNDIALS context of the object, the texts of its
// failures and the count base that survives re-initialisations. The IDAS and CVODE objects
// derive from zelsdl_solverBase<their interface> and read the settings when they set up.
#include <sundials/sundials_context.h>

#include <string>
#include <vector>

#include "core/SDL_interface.h"

// The settings of one object; null addresses for settings never given.
struct zelsdl_settings {
    void* user = nullptr;
    // Read anew by each size() call, so a later change behind the address does not resize the
    // arrays already copied.
    const int* size = nullptr;
    const double* startTime = nullptr;
    const double* stopTime = nullptr;
    double* y = nullptr;
    double* yp = nullptr;
    const int* linearSolver = nullptr;
    const double* relTolerance = nullptr;
    const double* absTolerance = nullptr;
    // Empty until per-unknown tolerances are given, and emptied again by setScalarAbsTolerance.
    std::vector<double> absTolerances;
    const int* maxOrder = nullptr;
    const double* initialStep = nullptr;
    const double* minStep = nullptr;
    const double* maxStep = nullptr;
    const int* maxErrorTestFails = nullptr;
    const int* maxNonlinearIterations = nullptr;
    const int* maxConvergenceFails = nullptr;
    const double* nonlinearConvergenceCoefficient = nullptr;
    std::vector<double> constraints;
    int sparsityEntries = 0;
    SDL_sparsityReaderFcn sparsityReader = nullptr;
    void* sparsityContext = nullptr;
    void* sparsityModel = nullptr;
    SDL_retryFcn retry = nullptr;
    SDL_phaseFcn phase = nullptr;
    // Indexed by the values of zelsdl_phase, which is why there are five slots for three named
    // phases.
    const int* phases[5] = {};
    SDL_stepReductionFcn stepReduction = nullptr;
    int luThreshold = 0;
    int jacobianThreshold = 0;
    std::vector<double> minPerturbation;
    std::vector<double> maxPerturbation;
};

// The phases the objects announce (see SDL_interface.h).
enum zelsdl_phase { zelsdlPhaseSetUp = 1, zelsdlPhaseJacobian = 2, zelsdlPhaseStep = 4 };

// The per-unknown arrays of the setters hold as many values as the problem size, which must be
// given before them.
template <class Interface>
class zelsdl_solverBase : public Interface {
public:
    // The null first argument means no MPI communicator.
    zelsdl_solverBase() { SUNContext_Create(nullptr, &m_context); }
    ~zelsdl_solverBase() override
    {
        // This runs after the derived destructor, which must already have freed the SUNDIALS
        // objects made with this context.
        if (m_context != nullptr) SUNContext_Free(&m_context);
    }
    zelsdl_solverBase(const zelsdl_solverBase&) = delete;
    zelsdl_solverBase& operator=(const zelsdl_solverBase&) = delete;

    bool setUserData(void* user) override { return keep(m_settings.user, user); }
    bool setProblemSize(const int* n) override { return keep(m_settings.size, n); }
    bool setStartTime(const double* t) override { return keep(m_settings.startTime, t); }
    bool setStopTime(const double* t) override { return keep(m_settings.stopTime, t); }
    bool setVectors(double* y, double* yp) override
    {
        // Stored without a check, so yp may be null while y may not.
        m_settings.yp = yp;
        return keep(m_settings.y, y);
    }
    bool setLinearSolver(const int* code) override { return keep(m_settings.linearSolver, code); }
    bool setRelTolerance(const double* rtol) override { return keep(m_settings.relTolerance, rtol); }
    bool setScalarAbsTolerance(const double* atol) override
    {
        // Drops per-unknown values given earlier, so the vector's being empty tells that the
        // scalar was set last.
        m_settings.absTolerances.clear();
        return keep(m_settings.absTolerance, atol);
    }
    bool setAbsTolerances(const double* atol) override { return copy(m_settings.absTolerances, atol); }
    bool setMaxOrder(const int* order) override { return keep(m_settings.maxOrder, order); }
    bool setInitialStep(const double* h) override { return keep(m_settings.initialStep, h); }
    bool setMaxStep(const double* h) override { return keep(m_settings.maxStep, h); }
    bool setMaxErrorTestFails(const int* n) override { return keep(m_settings.maxErrorTestFails, n); }
    bool setMaxNonlinearIterations(const int* n) override
    {
        return keep(m_settings.maxNonlinearIterations, n);
    }
    bool setMaxConvergenceFails(const int* n) override { return keep(m_settings.maxConvergenceFails, n); }
    bool setNonlinearConvergenceCoefficient(const double* c) override
    {
        return keep(m_settings.nonlinearConvergenceCoefficient, c);
    }
    bool setConstraints(const double* codes) override { return copy(m_settings.constraints, codes); }
    bool setSparsity(int entries, SDL_sparsityReaderFcn reader, void* context, void* model) override
    {
        // Nothing is checked here, and a null reader is accepted; buildPattern takes a null reader
        // or a count below 1 as having no record.
        m_settings.sparsityEntries = entries;
        m_settings.sparsityReader = reader;
        m_settings.sparsityContext = context;
        m_settings.sparsityModel = model;
        return true;
    }
    bool setRetryFunction(SDL_retryFcn retry) override { return keep(m_settings.retry, retry); }
    bool setPhaseFunction(SDL_phaseFcn phase, const int* phase0, const int* phase1,
                          const int* phase2, const int* phase3, const int* phase4) override
    {
        const int* phases[5] = {phase0, phase1, phase2, phase3, phase4};
        // All five addresses are checked before the first is stored, so a null among them leaves
        // the earlier phases in place.
        for (const int* p : phases)
            if (p == nullptr) return refuse("setPhaseFunction");
        std::copy(phases, phases + 5, m_settings.phases);
        return keep(m_settings.phase, phase);
    }
    bool setStepReductionFunction(SDL_stepReductionFcn stepReduction) override
    {
        return keep(m_settings.stepReduction, stepReduction);
    }
    bool setLuThreshold(int size) override
    {
        m_settings.luThreshold = size;
        return true;
    }
    bool setJacobianThreshold(int size) override
    {
        m_settings.jacobianThreshold = size;
        return true;
    }
    bool setPerturbations(const double* minimum, const double* maximum) override
    {
        // Both arrays are required, each with size() values; a null minimum ends the call before
        // the maximum is looked at.
        return copy(m_settings.minPerturbation, minimum) && copy(m_settings.maxPerturbation, maximum);
    }
    const char* lastError() const override { return m_lastError.c_str(); }
    void release() override { delete this; }

protected:
    // The phase callback in the given phase; its answer (1: the model switched equations).
    int announce(zelsdl_phase phase)
    {
        // Stays 0 when no callback is set, which reads as no switch of equations. For
        // zelsdlPhaseStep the callback receives the address in phases[4].
        int result = 0;
        if (m_settings.phase != nullptr) m_settings.phase(m_settings.user, m_settings.phases[phase], &result);
        return result;
    }
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const std::string& text)
    {
        m_lastError = text;
        return false;
    }
    // The problem size as given (0 before setProblemSize).
    int size() const { return m_settings.size != nullptr ? *m_settings.size : 0; }
    // A positive value behind the address, else 0.
    static double positive(const double* value) { return value != nullptr && *value > 0.0 ? *value : 0.0; }
    // Null, zero and negative values all give 0, so a reader of the settings needs one test for a
    // value that was not usefully given: -3 gives 0, 7 gives 7.
    static int positive(const int* value) { return value != nullptr && *value > 0 ? *value : 0; }

    zelsdl_settings m_settings;
    // Stays owned by this object; derived classes use it but must not free it.
    SUNContext m_context = nullptr;
    std::string m_lastError;
    // The counts of the solver memories released by re-initialisations.
    SDL_statistics m_base;

private:
    // Serves data addresses and function pointers alike. T is deduced from both arguments, so slot
    // and value must have exactly the same type. A null value leaves the slot as it was, so a
    // setting cannot be withdrawn by passing null.
    template <class T>
    bool keep(T& slot, T value)
    {
        if (value == nullptr) return refuse("a setting");
        slot = value;
        return true;
    }
    bool copy(std::vector<double>& slot, const double* values)
    {
        if (values == nullptr) return refuse("a setting");
        // Without a size the length of the caller's array is unknown. With size 3, values[0] to
        // values[2] are copied, and the caller may then release the array.
        if (size() < 1) return fail("the problem size must be set before the per-unknown settings");
        slot.assign(values, values + size());
        return true;
    }
    bool refuse(const char* what) { return fail(std::string("null argument given to ") + what); }
};
