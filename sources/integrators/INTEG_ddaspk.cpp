// The DASPK methods: the module binding, the arrays of the extended system, the module's calls
// with their retries and reports, the sensitivity gradients and the callbacks.
#include "integrators/INTEG_ddaspk.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_dates.h"
#include "core/TKI_dllHelper.h"
#include "core/TKI_dllRegistry.h"
#include "core/TKI_numberText.h"
#include "integrators/INTEG_dasslShared.h"
#include "integrators/INTEG_denseStorage.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kDenseIndex = 6;
const int kSparseIndex = 7;
const int kMaxOrder = 5;
const int kTstop = 1;
const int kReachedTime = 4;
const int kKold = 8;
const int kPsi = 39;
const int kPhiBase = 51;
const int kIdEntries = 41;
const int kFailedMatrixEntry = 8;

const char* const kModuleBase = "zelwdaspk";
const char* const kEntries[3] = {"DDASPK", "DSENSD", "DDATRP"};
const char* const kUnloadFailure = "Cannot unload daspk dll";
const char* const kDefaultText = "probably, either a hidden discontinuity or a bad initialisation";

// The module's routines (every argument by address).
using t_residual = int (*)(double*, double*, double*, double*, double*, int*, double*, int*, double*);
using t_quantity = int (*)(double*, double*, double*, double*, int*, double*, int*, double*);
using t_unused = int (*)();
using t_ddaspk = void (*)(t_residual, const int*, double*, double*, double*, const double*, int*,
                          double*, double*, int*, double*, const int*, int*, const int*, double*,
                          int*, t_unused, t_unused, double*, t_unused, t_unused, t_unused, t_unused);
using t_dsensd = void (*)(t_quantity, const int*, double*, double*, double*, double*, int*,
                          double*, int*, int*, double*, int*, double*);
using t_ddatrp = void (*)(const double*, const double*, double*, double*, const int*, const int*,
                          const int*, const double*, const double*);

INTEG_ddaspk* g_current = nullptr;

// The routines the module is handed and never needs.
int unusedRoutine() { return 0; }

// The parameters of the solver set to values for one evaluation, and back to their nominal
// values however it ends.
class ParametersScope {
public:
    ParametersScope(INTEG_solver& solver, const double* values) : m_solver(solver)
    {
        solver.setSensitivityParams(values);
    }
    ~ParametersScope() { m_solver.resetSensitivityParams(); }
    ParametersScope(const ParametersScope&) = delete;
    ParametersScope& operator=(const ParametersScope&) = delete;

private:
    INTEG_solver& m_solver;
};

std::string withoutModuleSuffix(const std::string& file)
{
    const std::string suffix = ".so";
    if (file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
        return file.substr(0, file.size() - suffix.size());
    return file;
}

int clamped(std::int64_t value) { return static_cast<int>(std::min<std::int64_t>(value, INT_MAX)); }

}  // namespace

extern "C" {

// RES of the module: T, Y, YPRIME, CJ, DELTA, IRES, RPAR, IPAR, SENPAR.
int daspkResidual(double* T, double* Y, double* YPRIME, double* /*CJ*/, double* DELTA,
                  int* /*IRES*/, double* /*RPAR*/, int* /*IPAR*/, double* SENPAR)
{
    return g_current != nullptr ? g_current->residual(T, Y, YPRIME, DELTA, SENPAR) : 0;
}

// QRES of the module: T, Y, YPRIME, Q, IRES, RPAR, IPAR, SENPAR.
int daspkDerivedQuantity(double* /*T*/, double* /*Y*/, double* /*YPRIME*/, double* Q,
                         int* /*IRES*/, double* /*RPAR*/, int* /*IPAR*/, double* SENPAR)
{
    return g_current != nullptr ? g_current->derivedQuantityAt(Q, SENPAR) : 0;
}

}  // extern "C"

std::string& INTEG_ddaspk::moduleName()
{
    static std::string name = std::string(kModuleBase) + "_" + getPlatformTag();
    return name;
}

INTEG_ddaspk::INTEG_ddaspk(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver,
                           const std::string& methodName, bool sparseMode)
    : INTEG_method(ownerModel, index, owningSolver, methodName, false), sparse(sparseMode)
{
    needsInit = true;
}

INTEG_ddaspk::~INTEG_ddaspk()
{
    if (ddaspkEntry != nullptr && !dllRegistryRelease(moduleName()))
        std::cerr << kUnloadFailure << std::endl;
    if (g_current == this) g_current = nullptr;
}

INTEG_method* INTEG_ddaspk::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    if (owningSolver == nullptr || ownerModel == nullptr) return nullptr;
    if (index == kDenseIndex) return new INTEG_ddaspk(ownerModel, index, owningSolver, "DASPK", false);
    if (index == kSparseIndex)
        return new INTEG_ddaspk(ownerModel, index, owningSolver, "DASPK_SPARSE", true);
    return nullptr;
}

bool INTEG_ddaspk::loadDaspkModule(std::string& error)
{
    const std::string plain = moduleName();
    std::string failure;
    if (!dllRegistryLoad(plain, &failure)) {
        // Every file tried, with the system's reason, for the message of a module found nowhere.
        std::string tries = "\n" + failure;
        // The runtime's own folder, where the build and the installation put the module: the
        // system's search sees it through the runtime's RUNPATH, but not where a sanitizer's
        // interceptor makes the call on the runtime's behalf. Then the folder setting, then the
        // toolset folder beside the current one.
        std::vector<std::string> fallbacks;
        std::string folder;
        const std::string file = std::string(kModuleBase) + "_" + getPlatformTag();
        const std::vector<std::string> candidates = outsideModuleCandidates(kModuleBase, false);
        if (candidates.size() > 1) fallbacks.push_back(withoutModuleSuffix(candidates[1]));
        if (moduleFolderSetting(folder)) fallbacks.push_back(folder + "/" + file);
        if (candidates.size() > 2) fallbacks.push_back(withoutModuleSuffix(candidates[2]));
        bool loaded = false;
        for (const std::string& path : fallbacks) {
            if (dllRegistryLoad(path, &failure)) {
                moduleName() = path;
                loaded = true;
                break;
            }
            tries += "\n" + failure;
        }
        if (!loaded) {
            error = "Cannot load the dynamic library " + plain + ". Tried:" + tries;
            return false;
        }
    }
    void* found[3] = {nullptr, nullptr, nullptr};
    for (int e = 0; e < 3; ++e) {
        if (!dllRegistryGetProc(moduleName(), kEntries[e], found[e])) {
            error = std::string("Cannot load the function ") + kEntries[e] + " from dynamic library " +
                    moduleName();
            // The driver stays unusable and keeps no use of the module.
            dllRegistryRelease(moduleName());
            return false;
        }
    }
    ddaspkEntry = found[0];
    dsensdEntry = found[1];
    ddatrpEntry = found[2];
    return true;
}

void INTEG_ddaspk::init()
{
    if (model == nullptr || solver == nullptr) return;
    INTEG_simula& m = *model;
    if (ddaspkEntry == nullptr) {
        std::string error;
        if (!loadDaspkModule(error)) {
            m.runErrReport(244, error.c_str());
            return;
        }
    }
    N = std::max(m.nUnknowns, 0);
    M = std::max(m.nStates, 0);
    int entries = 0, parameters = 0, option = 0, unknowns = 0, states = 0, method = 0;
    double* data = nullptr;
    solver->getSensitivityInfo(entries, parameters, option, unknowns, data, states, method);
    NP = std::max(entries, 0);
    // The parameters that enter the residual come first; the initial values are the last
    // NP - NPRES entries.
    NPRES = std::max(parameters, 0);
    NQ = std::max(option, 0);
    initialSensitivities = data;
    const int mc = method > 2 ? 1 : std::max(method, 0);
    static const char* const kMethodTexts[3] = {"Using simultaneous corrector method(code 0)",
                                                "Using staggered corrector method(code 1)",
                                                "Using staggered direct method(code 2)"};
    m.logLine("DBG3", std::string(kMethodTexts[mc]) + " for sensitivity analysis");

    std::fill(INFO, INFO + 30, 0);
    INFO[2] = 1;
    INFO[3] = 1;
    INFO[13] = 1;
    INFO[15] = NP > 0 ? 1 : 0;
    INFO[18] = NP;
    INFO[21] = NPRES;
    INFO[23] = NQ;
    INFO[24] = mc;

    if (NP > 0 && NP != senparCapacity) senparCapacity = NP;
    SENPAR.assign(static_cast<std::size_t>(std::max(NP, 1)), 0.0);
    for (int k = 0; k < NP && k < static_cast<int>(solver->sensitivityNominals.size()); ++k)
        SENPAR[static_cast<std::size_t>(k)] = solver->sensitivityNominals[static_cast<std::size_t>(k)];

    const std::int64_t neq = static_cast<std::int64_t>(N) * (NP + 1);
    NEQ = clamped(neq);
    storageRefusal = sparse ? std::string() : densestorage::refusalIfTooLarge(neq);
    const std::int64_t nnz = std::max(m.sparseNonZeros, 0);
    const std::int64_t aux = std::max(m.sparseAuxSize, 0);
    const std::int64_t liw = sparse ? 29 * neq + 4 * aux + 25 * nnz + 62 : 2 * neq + 50;
    if (liw != iworkCapacity || intWork == nullptr) {
        delete[] intWork;
        intWork = new std::int32_t[static_cast<std::size_t>(liw)];
        iworkCapacity = clamped(liw);
    }
    std::fill(intWork, intWork + liw, 0);
    intWorkLength = clamped(liw);
    if (NP > 0) {
        for (int i = 0; i < N; ++i) intWork[kIdEntries - 1 + i] = i < M ? 1 : -1;
    }
    if (sparse) handOverSparsity();

    // The module keeps its iteration matrix and history itself: RWORK holds its fixed part and
    // the place of the history the interpolation is handed, linear in NEQ in both forms (the
    // dense matrix of the extended system would need NEQ^2).
    const std::int64_t lrw = sparse ? (kMaxOrder + 5) * neq + 12 * nnz + 2 * NQ + 50
                                    : (kMaxOrder + 5) * neq + 2 * NQ + 60;
    if (lrw != rworkCapacity || realWork == nullptr) {
        delete[] realWork;
        realWork = new double[static_cast<std::size_t>(lrw)];
        rworkCapacity = clamped(lrw);
    }
    std::fill(realWork, realWork + lrw, 0.0);
    realWorkLength = clamped(lrw);

    // The nonlinearity check of the routine works on three vectors of the system's size: the
    // extended one.
    delete[] evalWork;
    const std::int64_t rpar = 3 * neq + 9;
    evalWork = new double[static_cast<std::size_t>(rpar)]();
    evalWork[2] = 0.25;
    evalWork[3] = 0.4;
    intParams[3] = 4;

    if (NEQ != previousNEQ && NEQ > N) extendModelVectors();

    // Room for the values and every parameter's gradients (NP may exceed N).
    if (NQ > 0) QSEN.assign(static_cast<std::size_t>(NQ) * (std::max(N, NP) + 1), 0.0);
    else QSEN.clear();
    previousNEQ = NEQ;
    needsInit = false;
    restart(0.0);
}

void INTEG_ddaspk::handOverSparsity()
{
    // The module's sparse form: INFO(6) = 2, IWORK(1) the pattern's entries and the model's
    // record (the entries per row, then the 1-based columns row after row) from IWORK(41 + N)
    // on. Without a record that fits, no entries: the module takes the full matrix.
    INFO[5] = 2;
    INTEG_simula& m = *model;
    const int nnz = std::max(m.sparseNonZeros, 0);
    const int aux = std::max(m.sparseAuxSize, 0);
    if (N < 1 || nnz < 1) return;
    std::vector<int> rowCounts(static_cast<std::size_t>(N)), columns(static_cast<std::size_t>(nnz));
    std::vector<int> derivativeCounts(static_cast<std::size_t>(N)), derivativeColumns(static_cast<std::size_t>(std::max(aux, 1)));
    if (readModelSparsityPattern(m, N, nnz, aux, rowCounts.data(), columns.data(), derivativeCounts.data(),
                                 derivativeColumns.data()) != 1)
        return;
    intWork[0] = nnz;
    std::int32_t* at = intWork + kIdEntries - 1 + N;
    at = std::copy(rowCounts.begin(), rowCounts.end(), at);
    std::copy(columns.begin(), columns.end(), at);
}

void INTEG_ddaspk::extendModelVectors()
{
    INTEG_simula& m = *model;
    // Everything that holds an address into the vectors (the symbols the states are read
    // through, the reports over them, the programming interface) follows them.
    if (!m.regrowUnknownVectors(NEQ, N, N)) return;
    if (initialSensitivities != nullptr) {
        for (int k = NPRES; k < NP; ++k)
            std::copy(initialSensitivities, initialSensitivities + N, m.dyn + static_cast<std::ptrdiff_t>(k + 1) * N);
    }
}

void INTEG_ddaspk::restart(double /*t*/)
{
    INFO[0] = 0;
    if (model == nullptr || realWork == nullptr) return;
    setInitialStep(model->INIT_INTEG_STEP);
    setMaxStep(model->MAX_INTEG_STEP);
}

void INTEG_ddaspk::setMaxStep(double h)
{
    if (realWork != nullptr) dasslshared::setMaxStep(INFO, realWork, h);
}

void INTEG_ddaspk::setInitialStep(double h)
{
    if (realWork != nullptr) dasslshared::setInitialStep(INFO, realWork, h);
}

void INTEG_ddaspk::reset() { needsInit = true; }

double INTEG_ddaspk::reachedTimeValue() { return realWork != nullptr ? realWork[kReachedTime - 1] : 0.0; }

void INTEG_ddaspk::interpolate(double t, double* states, double* derivatives)
{
    if (ddatrpEntry == nullptr || N == 0 || realWork == nullptr) return;
    const double tn = reachedTimeValue();
    const int neq = NEQ;
    reinterpret_cast<t_ddatrp>(ddatrpEntry)(&tn, &t, states, derivatives, &neq, &neq,
                                            &intWork[kKold - 1], &realWork[kPhiBase + 3 * neq - 1],
                                            &realWork[kPsi - 1]);
}

void INTEG_ddaspk::callModule(double* t, double tout)
{
    INTEG_simula& m = *model;
    const int neq = NEQ;
    reinterpret_cast<t_ddaspk>(ddaspkEntry)(
        daspkResidual, &neq, t, m.dyn, m.der, &tout, INFO, &relTolerance, &absTolerance, &IDID,
        realWork, &realWorkLength, intWork, &intWorkLength, evalWork, intParams, unusedRoutine,
        unusedRoutine, SENPAR.data(), unusedRoutine, unusedRoutine, unusedRoutine, unusedRoutine);
    reachedTime = *t;
    m.setJacobianEvals(intParams[1]);
}

bool INTEG_ddaspk::integrateTo(double* t, double target, int* status, std::string* reason)
{
    if (needsInit) init();
    if (INTEG_method::integrateTo(t, target, status, reason)) return true;
    if (ddaspkEntry == nullptr || needsInit) return false;
    INTEG_simula& m = *model;
    relTolerance = m.REL_ERROR;
    absTolerance = m.ABS_ERROR;
    if (!storageRefusal.empty()) {
        if (reason != nullptr) *reason = storageRefusal;
        *status = -33;
        m.runErrReport(201, *t, *t, storageRefusal.c_str());
        return true;
    }
    g_current = this;
    const double entry = *t;
    realWork[kTstop - 1] = target;
    INFO[3] = 1;
    dasslshared::copyModelSettings(m, evalWork, intParams);

    // An exception of the model leaves the model's vectors and the time as they were.
    const std::vector<double> states(m.dyn, m.dyn + NEQ);
    const std::vector<double> derivatives(m.der, m.der + NEQ);
    try {
        callModule(t, target);
        if (IDID >= 0) return true;
        if (IDID == -6 || IDID == -12) {
            const double failure = *t;
            *t = entry + evalWork[0];
            m.logLineAt("DBG1", *t, "Retrying Integration");
            solver->reinitAfterEvent(*t);
            // The module starts afresh from the moved start, whichever method the solver holds.
            restart(*t);
            callModule(t, target);
            if (IDID >= 0 && *t > failure) return true;
        }
    } catch (...) {
        std::copy(states.begin(), states.end(), m.dyn);
        std::copy(derivatives.begin(), derivatives.end(), m.der);
        *t = entry;
        restart(entry);
        throw;
    }
    reportFailure(entry, t, status, reason);
    return true;
}

void INTEG_ddaspk::reportFailure(double entry, double* t, int* status, std::string* reason)
{
    INTEG_simula& m = *model;
    *status = IDID;
    std::string text = reason != nullptr ? *reason : std::string();
    text += daspkMessageForIdid(IDID);
    // A start whose iteration matrix the module could not allocate.
    if (IDID == -33 && realWork[kFailedMatrixEntry - 1] > 0.0) text += "\n" + densestorage::refusal(NEQ);
    m.logLine("DBG1", text);
    const int worst = intParams[0];
    const std::string name = solver->getDynamicVarName(worst, -1);
    m.logLine("DBG1", "The least convergent variable is: " + name + "  (equivalent variables)");
    if (worst >= 0 && worst < N) {
        m.logLine("DBG1", "Its final value was " + formatReal(m.dyn[worst], m.digits));
        m.logLine("DBG1", "The biggest residue is the number: " + std::to_string(worst));
        m.logLine("DBG1", "Its final value was " + formatReal(m.res[worst], m.digits));
    }
    const std::string symbolName = name.substr(0, name.find(','));
    if (MVC_symbol_info* symbol = solver->findSymbol(symbolName)) {
        if (symbol->boxLabel() != nullptr && *symbol->boxLabel() != '\0') {
            m.logLine("DBG1", "Obtained from equation:");
            m.logLine("DBG1", symbol->boxLabel());
        }
    }
    if (reason != nullptr) *reason = text;
    m.runErrReport(201, entry, *t, text.c_str());
}

bool INTEG_ddaspk::getSensitivityGradients(int count, t_derivedQuantityFcn function,
                                           double* const values, double* const gradients)
{
    if (count <= 0 || QSEN.empty() || dsensdEntry == nullptr || model == nullptr) return false;
    // DSENSD writes `count` values and NP gradients of each.
    const std::size_t needed = static_cast<std::size_t>(count) * (static_cast<std::size_t>(NP) + 1);
    if (QSEN.size() < needed) QSEN.resize(needed, 0.0);
    derivedQuantity = function;
    g_current = this;
    INTEG_simula& m = *model;
    int ires = 0;
    double time = reachedTime;
    reinterpret_cast<t_dsensd>(dsensdEntry)(daspkDerivedQuantity, &count, &time, m.dyn, m.der,
                                            QSEN.data(), INFO, realWork, intWork, &ires, evalWork,
                                            intParams, SENPAR.data());
    for (int i = 0; i < count; ++i) values[i] = QSEN[static_cast<std::size_t>(i)];
    for (int k = 0; k < NP; ++k) {
        for (int l = 0; l < count; ++l)
            gradients[k + l * NP] = QSEN[static_cast<std::size_t>(count + k * count + l)];
    }
    return true;
}

int INTEG_ddaspk::residual(double* t, double* y, double* yprime, double* delta, double* senpar)
{
    if (model == nullptr || solver == nullptr) return 0;
    ParametersScope parameters(*solver, senpar);
    model->fres(t, y, yprime, delta);
    return 0;
}

int INTEG_ddaspk::derivedQuantityAt(double* q, double* senpar)
{
    if (solver == nullptr) return 0;
    solver->setSensitivityParams(senpar);
    if (derivedQuantity != nullptr) {
        try {
            derivedQuantity(q, senpar);
        } catch (...) {
            solver->resetSensitivityParams();
            throw;
        }
    }
    return solver->resetSensitivityParams() ? 1 : 0;
}

std::string INTEG_ddaspk::daspkMessageForIdid(int idid)
{
    switch (idid) {
    case -1: return dasslshared::kLargeWork;
    case -2: return "The error tolerances are too stringent.";
    case -3:
        return "The local error test cannot be satisfied because you specified \t\t\t\t\ta zero "
               "component in ATOL and the corresponding computed solution \t\t\t\t\tcomponent is "
               "zero. Thus, a pure relative error \t\t\t\t\ttest is impossible for this component.";
    case -6: return dasslshared::kErrorTestFailures;
    case -7: return "The corrector could not converge.";
    case -8: return "The matrix of partial derivatives is singular.";
    case -9: return "The corrector could not converge. there were repeated error test failures in this step.";
    case -10: return dasslshared::kIresMinusOne;
    case -11: return dasslshared::kIresMinusTwo;
    case -12: return dasslshared::kInitialYprime;
    case -13:
        return "(DASPK) Unrecoverable error encountered  inside users PSOL routine, and control "
               "is being returned to the calling program";
    case -14: return "(DASPK) The krylov linear system solver could not achieve convergence";
    case -33: return "Cannot recover from the integration";
    default: return kDefaultText;
    }
}

INTEG_method* makeDdaspkPrototype()
{
    return new INTEG_ddaspk(Exemplar::PrototypeTag{});
}
