// The model object: construction and release of what it owns, the allocation functions, the
// kill point and point ids of the tree, the information names, the range-violation report and
// the default bodies of the model hooks that do something.
#include "kernel/INTEG_simula.h"

#include <algorithm>

#include "MVC/MVC_integControl.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_timing.h"
#include "solver/INTEG_solver.h"
#include "tables/INTEG_table.h"

// The model constructed last, until that model is destroyed.
INTEG_simula* INTEG_simula::s_current = nullptr;
double INTEG_simula::s_dummyReal = 0.0;
int INTEG_simula::s_dummyInt = 0;
std::string INTEG_simula::s_dummyString;

namespace {

// The range-violation report: catalogue code, category and source, and the codes of the
// severities it can be filed under.
const int kRangeCode = 257;
// The category, the code above and the source below also stand in the RUV texts of
// reportOutOfRangeViolation, after the severity, as in "RUV:9:257:51:98". Change both places
// together.
const int kRangeCategory = 51;
const int kRangeSource = 98;
// The model's last error code while a range violation is reported as an error or a warning,
// and the code of a violation that is only recorded.
const int kRangeRecordedCode = 979;
const int kRecordedSeverity = 1;

// The point-id counter starts again below this value.
const std::int32_t kPointIdWrap = 2147483644;
// The smallest 32-bit integer, written as a difference because 2147483648 does not fit in a 32-bit
// int and its negation would have a wider type.
const std::int32_t kPointIdStart = -2147483647 - 1;

// RDIGITS of a new model.
const int kModelDigits = 9;

// Takes the pointer by reference, so the member itself becomes null and a repeated release does
// nothing. Only for memory obtained with new[].
template <typename T>
void release(T*& vector)
{
    delete[] vector;
    vector = nullptr;
}

template <typename T>
void copyDefaults(T* to, const T* from, std::int32_t count)
{
    // A missing vector or missing defaults leave the target as it was. Otherwise both must hold at
    // least count entries.
    if (to == nullptr || from == nullptr || count < 1) return;
    std::copy(from, from + count, to);
}

}  // namespace

INTEG_simula::INTEG_simula(bool ownManager, bool deck, const char* name, const char* installDir,
                           bool)
    : INTEG_topClass(ownManager, deck, name, installDir), INTEG_functions(nullptr)
{
    digits = kModelDigits;
    // Each new model takes over as the current one, replacing an earlier model.
    s_current = this;
}

INTEG_simula::~INTEG_simula()
{
    // The class is named because a virtual call in a destructor does not reach derived classes
    // anyway. Calling destroy earlier is harmless: the pointers are null by then.
    INTEG_simula::destroy();
    m_mainModelPtr = nullptr;
    // A model constructed later may have become the current one and must stay so.
    if (s_current == this) s_current = nullptr;
}

// --- release -------------------------------------------------------------------------------

void INTEG_simula::releaseOwnedData()
{
    // The counts are set to zero along with their vectors, so that later code such as initDefaults
    // finds nothing to fill instead of using released memory.
    release(frozenStates);
    release(dyn);
    release(der);
    release(ldr);
    release(res);
    nUnknowns = 0;
    nStates = 0;
    release(unkR);
    nUnkR = 0;
    release(unkI);
    nUnkI = 0;
    release(unkS);
    nUnkS = 0;
    release(dynDefaults);
    release(derDefaults);
    release(unkRDefaults);
    release(unkIDefaults);
    release(unkSDefaults);
    release(forcedBox);
    nBoxes = 0;
    release(zoneBranches);
    nZones = 0;
    release(boundLawSelections);
    nBoundLawSelections = 0;
    release(typ);
    nTyp = 0;
    release(unkT);
    nUnkT = 0;
    releasePropertyTables();
    // (The saved-state copies are released here with their owners' operations, then the
    // experiment control.)
    delete m_ctrl;
    m_ctrl = nullptr;
    // The solver releases its use of the method prototypes itself, once.
    delete m_solver;
    m_solver = nullptr;
}

bool INTEG_simula::destroy()
{
    // The destructor runs this function, and an exception leaving a destructor would end the
    // program, so failures become a false answer. In that case the links to the owner and main
    // model are left as they were.
    try {
        releaseOwnedData();
    } catch (...) {
        return false;
    }
    ownerModel = nullptr;
    if (m_mainModel == this) m_mainModel = nullptr;
    return true;
}

double* INTEG_simula::allocReals(int n)
{
    // The parentheses set the new entries to zero. Fewer than one entry gives null, which release
    // and copyDefaults accept; the caller owns the array and frees it with delete[].
    return n < 1 ? nullptr : new double[static_cast<std::size_t>(n)]();
}

std::int32_t* INTEG_simula::allocInts(int n)
{
    return n < 1 ? nullptr : new std::int32_t[static_cast<std::size_t>(n)]();
}

std::string* INTEG_simula::allocTexts(int n)
{
    return n < 1 ? nullptr : new std::string[static_cast<std::size_t>(n)];
}

INTEG_enumType* INTEG_simula::allocEnumTypes(int n)
{
    return n < 1 ? nullptr : new INTEG_enumType[static_cast<std::size_t>(n)];
}

// --- replaced INTEG_topClass operations ------------------------------------------------------

void INTEG_simula::setSilentMode(bool on)
{
    silent = on;
    // Without a solver there are no views to switch (and none is made for it).
    if (m_solver == nullptr) return;
    SET_REPORT_ACTIVE("#MONITOR", !on);
    SET_REPORT_ACTIVE("#PROGRAMATIC", !on);
}

void INTEG_simula::setValidityResult(int severity, int code, int category, int source,
                                     const std::string& secondaryId, const char* message)
{
    // The result goes up to the main model first and then to this model's own solver, if there is
    // one. The test against this stops endless recursion, because a stand-alone model is its own
    // main model.
    if (m_mainModel != nullptr && m_mainModel != this)
        m_mainModel->setValidityResult(severity, code, category, source, secondaryId, message);
    if (m_solver != nullptr)
        m_solver->setValidityResult(severity, code, category, source, secondaryId, message);
}

int INTEG_simula::getSolverState()
{
    // Asking for the state creates and sets up the solver if there is none yet, so this can be
    // more than a plain query.
    return getSolver()->getResidueCallMode();
}

bool INTEG_simula::mustStopWhenBadOperation()
{
    const int state = getSolverState();
    // Bad operations stop the model outside calculations and in the extra residue evaluation.
    return state == 0 || state == INTEG_solver::extraEvaluationMode || allBadOper;
}

void INTEG_simula::reportOutOfRangeViolation(int, const std::string& name, double value,
                                             double low, double high)
{
    // Seventeen significant digits identify a double exactly, so a value just outside a limit is
    // not printed as the limit itself.
    const std::string text = "Range of variable " + name + " violated, actual value is " +
                             formatReal(value, 17) + ", valid range is [" + formatReal(low, 17) +
                             "," + formatReal(high, 17) + "]";
    // The severity comes from the main model where there is one, so its submodels follow one
    // setting and the report is filed there.
    INTEG_topClass* reporter = m_mainModel != nullptr ? m_mainModel : this;
    switch (reporter->rangeAction) {
    case SEV_FATAL:
        reporter->reportModelError(kRangeCode, 99, kRangeCategory, kRangeSource, name,
                                   "***  FATAL level 3 (code RUV:99:257:51:98)  ***", text.c_str());
        break;
    case SEV_KILLPOINT:
        reporter->reportModelError(kRangeCode, 9, kRangeCategory, kRangeSource, name,
                                   "***  KILLPOINT level 2 (code RUV:9:257:51:98)  ***",
                                   text.c_str());
        break;
    case SEV_ERROR:
        // The code is stored before the report is made, so code run by the report already finds
        // it. The fatal and kill-point cases do not set it here.
        reporter->firstErrorCode = kRangeRecordedCode;
        reporter->reportModelError(kRangeCode, 8, kRangeCategory, kRangeSource, name,
                                   "***  ERROR level 2 (code RUV:8:257:51:98)  ***", text.c_str());
        break;
    case SEV_WARNING:
        reporter->firstErrorCode = kRangeRecordedCode;
        reporter->reportModelError(kRangeCode, 7, kRangeCategory, kRangeSource, name,
                                   "***  WARNING level 2 (code RUV:7:257:51:98)  ***",
                                   text.c_str());
        break;
    default:
        reporter->setValidityResult(kRecordedSeverity, kRangeRecordedCode, kRangeCategory,
                                    kRangeSource, name, text.c_str());
        break;
    }
}

double INTEG_simula::eKillpointId()
{
    if (m_mainModel != nullptr && m_mainModel != this) return m_mainModel->eKillpointId();
    return killpointId;
}

double INTEG_simula::isMathModel()
{
    return 1.0;
}

double INTEG_simula::modelTime()
{
    return TIME;
}

// --- hooks with a default body ---------------------------------------------------------------

void INTEG_simula::evalBoundsExp(double time)
{
    if (boundsLaw != nullptr) boundsLaw->evalBounds(time);
}

INTEG_simula::t_initEvent* INTEG_simula::initEvents(int&, int&, int&, int&, const char**&,
                                                    const char**&, int*&)
{
    return nullptr;
}

void INTEG_simula::initDefaults()
{
    // With sensitivity parameters the vectors hold one block for the unknowns and one for each
    // parameter: 10 unknowns and 2 parameters make 3 blocks, or 30 entries. All are cleared first,
    // then the defaults below fill only the first 10. The vectors must have been allocated with
    // that size.
    if (m_solver != nullptr && !m_solver->sensitivityParams.empty() && nUnknowns > 0) {
        const std::size_t blocks = m_solver->sensitivityParams.size() + 1;
        const std::size_t count = blocks * static_cast<std::size_t>(nUnknowns);
        for (double* vector : {dyn, der, ldr}) {
            if (vector != nullptr) std::fill(vector, vector + count, 0.0);
        }
    }
    copyDefaults(dyn, dynDefaults, nUnknowns);
    copyDefaults(der, derDefaults, nUnknowns);
    // ldr starts from the defaults of der, so the two vectors agree at the beginning.
    copyDefaults(ldr, derDefaults, nUnknowns);
    copyDefaults(unkR, unkRDefaults, nUnkR);
    copyDefaults(unkI, unkIDefaults, nUnkI);
    copyDefaults(unkS, unkSDefaults, nUnkS);
    if (boundLawSelections != nullptr && nBoundLawSelections > 0)
        std::fill(boundLawSelections, boundLawSelections + nBoundLawSelections, 0);
}

double INTEG_simula::eCreatePointId()
{
    // Ids come from the counter at the top of the tree, so two models of one tree do not give out
    // the same id for different points, short of a wrap. A main model of another type cannot be
    // asked, and this model then uses its own counter.
    if (m_mainModel != nullptr && m_mainModel != this) {
        if (auto* main = dynamic_cast<INTEG_simula*>(m_mainModel)) return main->eCreatePointId();
    }
    // The restart comes before the increment, which keeps the counter from overflowing; the first
    // id after it is -2147483647. A double holds every 32-bit integer exactly, so ids can be
    // compared with ==.
    if (pointIdCounter >= kPointIdWrap) pointIdCounter = kPointIdStart;
    ++pointIdCounter;
    return static_cast<double>(pointIdCounter);
}

const char* INTEG_simula::infoLibraryName(bool full)
{
    // Either name stands in for the other when one is missing; the answer is null only when both
    // are.
    if (full && libraryNameFull != nullptr) return libraryNameFull;
    return libraryName != nullptr ? libraryName : libraryNameFull;
}

const char* INTEG_simula::infoComponentName(bool full)
{
    // The full name replaces a missing short one, but not the reverse: asking for the full name
    // can give null although a short one exists.
    if (!full && componentName != nullptr) return componentName;
    return componentNameFull;
}

const char* INTEG_simula::infoPartitionName(bool full)
{
    if (!full && partitionName != nullptr) return partitionName;
    return partitionNameFull;
}

std::string INTEG_simula::defaultReportSeparator()
{
    return m_reportSeparator;
}

void INTEG_simula::setDefaultReportSeparator(std::string separator)
{
    m_reportSeparator = std::move(separator);
}

bool INTEG_simula::gst(unsigned*, unsigned*, const char***)
{
    return false;
}

bool INTEG_simula::gsi(unsigned*, unsigned*, const char***)
{
    return false;
}

bool INTEG_simula::gcs(unsigned*, unsigned*, const char***)
{
    return false;
}

// --- kill point and small operations -------------------------------------------------------

INTEG_simula* INTEG_simula::rootMainModel()
{
    INTEG_simula* model = this;
    // The climb ends at a model without a main model, at one that is its own, or below one that is
    // not an INTEG_simula. The chain must end in one of these ways, or the loop would not finish.
    while (model->m_mainModel != nullptr && model->m_mainModel != model) {
        auto* next = dynamic_cast<INTEG_simula*>(model->m_mainModel);
        if (next == nullptr) break;
        model = next;
    }
    return model;
}

// DBL_MIN marks an unclaimed kill point. If an outer scope claims 5 and an inner one then tries 6,
// the inner claim is refused and 5 stays. The inner release does not match 5 and changes nothing;
// the outer release restores DBL_MIN. The answer tells whether the claim or release took effect.
bool INTEG_simula::eSetKillpointId(double id, bool set, bool reset)
{
    double& current = rootMainModel()->killpointId;
    // A reset drops the present claim whoever holds it, so together with set it makes the new
    // claim succeed.
    if (reset) current = DBL_MIN;
    if (set) {
        if (current != DBL_MIN) return false;
        current = id;
        return true;
    }
    if (current != id) return false;
    current = DBL_MIN;
    return true;
}

std::string INTEG_simula::partName()
{
    return partNameEscaped != nullptr ? unescapeUpperCase(partNameEscaped) : std::string();
}

void INTEG_simula::resetCounters()
{
    // Counters and marks are cleared together, so no mark is left ahead of its counter.
    iterations = 0;
    residueEvals = 0;
    jacobianEvals = 0;
    iterationsMark = 0;
    residueEvalsMark = 0;
    jacobianEvalsMark = 0;
}

void INTEG_simula::resetErrorsLog(bool currentRunOnly)
{
    // Unlike getSolver, this does not create a solver just to clear an empty log.
    if (m_solver != nullptr) m_solver->clearErrorsLog(currentRunOnly);
}

void INTEG_simula::pauseRT()
{
    rtPauseMoment = realTimeSeconds();
}

void INTEG_simula::resumeRT()
{
    // A pause at 10 s and a resume at 12.5 s add 2.5 s. Only the latest pause moment is kept, so
    // pauses do not nest and each resume needs its own pause.
    rtPausedSeconds += realTimeSeconds() - rtPauseMoment;
}

// --- the solver ------------------------------------------------------------------------------

INTEG_solver* INTEG_simula::getSolver()
{
    if (m_solver != nullptr) return m_solver;
    // Stored before the set-up runs, so that what the set-up calls finds it.
    m_solver = new INTEG_solver(this);
    try {
        m_solver->initSolver();
    } catch (...) {
        // A solver whose set-up failed is removed again, so the next call starts afresh instead of
        // returning a half-prepared one.
        delete m_solver;
        m_solver = nullptr;
        throw;
    }
    // These steps come after the solver is stored and set up, so they may call getSolver
    // themselves. They run only on the call that creates the solver.
    initDelays();
    initDelaysExpt();
    initInternalModels(m_mainModelPtr);
    return m_solver;
}
