#pragma once
// The DASPK methods: "DASPK" (IMETHOD 6) and "DASPK_SPARSE" (IMETHOD 7) integrate the model's
// differential-algebraic system, extended by forward sensitivities when parameters are
// registered with the solver, through the outside DASPK module "zelwdaspk_<toolset>" loaded at
// run time, and give gradients of derived quantities through the module's sensitivity routine.
// The driver mirrors the DASSL driver (INTEG_ddassl.h): the same option and parameter vectors,
// the same tolerances, retries of IDID -6 and -12 from a moved start (without a limit), and 201
// with the code's text for every other failure.
//
// Rules a caller must know:
// - The module is bound at the first integrateTo (and after reset): by the system's module
//   search, then in the folder of the setting ZELINT_MODULE_DIR when it is set, then at
//   "../<toolset>/" relative to the current folder. A module or entry that is missing is
//   reported as 244 at every binding that tries; the driver is then unusable: integrateTo
//   answers false, interpolate does nothing and getSensitivityGradients answers false. A
//   driver that bound the module releases one use of it when it goes away.
// - With NP sensitivity parameters the model's state vector and its companions (derivatives,
//   computed derivatives, residues) are re-allocated to N*(NP+1) entries: the states, then one
//   block of N sensitivities per parameter; everything that holds an address into them moves
//   with them (INTEG_simula::regrowUnknownVectors).
// - The dense form's iteration matrix (NEQ x NEQ, which the module allocates) is refused before
//   the module is called when it cannot be had (INTEG_denseStorage.h), and when the module
//   could not allocate it: both report 201 naming its size.
// - "DASPK_SPARSE" asks the module for its sparse form (INFO(6) = 2) and hands it the model's
//   sparsity record in IWORK (IWORK(1) the entries, from IWORK(41 + N) on the counts per row and
//   the columns); the module's arrays (modules/zelwdaspk/README.md) are linear in NEQ in both
//   forms.
// - The callbacks reach the driver through one process-wide current-driver pointer, set by
//   integrateTo and getSensitivityGradients; a driver being destroyed clears it when it points
//   to it. One integration at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "integrators/INTEG_method.h"

class ZELINT_API INTEG_ddaspk : public INTEG_method {
public:
    explicit INTEG_ddaspk(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form; the module and the arrays wait for the first integrateTo.
    INTEG_ddaspk(INTEG_simula* model, int index, INTEG_solver* solver, const std::string& name,
                 bool sparse);
    // Releases the module when "DDASPK" was bound ("Cannot unload daspk dll" on the standard
    // error stream when that fails).
    ~INTEG_ddaspk() override;

    // False while the driver is unusable; else true (a failure is reported as 201 with status =
    // IDID).
    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    void restart(double t) override;
    void interpolate(double t, double* states, double* derivatives) override;
    void setMaxStep(double h) override;
    void setInitialStep(double h) override;
    // The next integrateTo runs init first.
    void reset() override;
    // The `count` derived quantities of `function` into values(0..count-1) and their derivatives
    // with respect to the NP parameters into gradients(k + l*NP) (parameter k, quantity l).
    // False for count 0, without registered derived quantities or without the module.
    bool getSensitivityGradients(int count, t_derivedQuantityFcn function, double* const values,
                                 double* const gradients) override;
    // Binds the module when it is not bound (244 and nothing else on failure) and sizes
    // everything for the model and the solver's sensitivity registration.
    void init() override;
    // 6: "DASPK", 7: "DASPK_SPARSE"; null otherwise and without a solver or a model.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;
    // RWORK(4), the time the module reached.
    virtual double reachedTimeValue();

    // The texts of the module's return codes, without prefix or newlines.
    static std::string daspkMessageForIdid(int idid);
    // The module's name text: "zelwdaspk_" + toolset, replaced by the path the module was found
    // at when the name alone did not load. Process-wide.
    static std::string& moduleName();

    // --- fields, in this order ------------------------------------------------------------------
    bool sparse = false;
    std::int32_t INFO[30] = {};
    std::int32_t IDID = 0;
    bool needsInit = true;
    std::vector<double> SENPAR;
    std::int32_t NP = 0;
    std::int32_t NPRES = 0;
    std::int32_t NQ = 0;
    std::int32_t N = 0;
    std::int32_t M = 0;
    double* initialSensitivities = nullptr;
    std::int32_t senparCapacity = 0;
    std::int32_t iworkCapacity = 0;
    std::int32_t rworkCapacity = 0;
    std::int32_t NEQ = 0;
    std::int32_t previousNEQ = 0;
    t_derivedQuantityFcn derivedQuantity = nullptr;
    double reachedTime = 0.0;
    std::vector<double> QSEN;
    // The module's entries, null until bound.
    void* ddaspkEntry = nullptr;
    void* dsensdEntry = nullptr;
    void* ddatrpEntry = nullptr;
    // Not empty when the dense form's iteration matrix cannot be had (densestorage's text):
    // every integrateTo then reports 201 with it.
    std::string storageRefusal;

    // The callbacks' side (public for the plain callbacks of the module).
    int residual(double* t, double* y, double* yprime, double* delta, double* senpar);
    int derivedQuantityAt(double* q, double* senpar);

private:
    // The module and its three entries; false with the error text.
    bool loadDaspkModule(std::string& error);
    void callModule(double* t, double tout);
    void reportFailure(double entry, double* t, int* status, std::string* reason);
    // The model's vectors extended to NEQ entries, the sensitivity blocks started.
    void extendModelVectors();
    // The sparse form asked of the module, with the model's pattern in IWORK.
    void handOverSparsity();
};

// The prototype of the registry.
INTEG_method* makeDdaspkPrototype();
