// The equation solver: construction, the set-up after construction, destruction, the Newton
// debug face and the chart library. The error lists, stamps and small state operations are in
// INTEG_solverErrors.cpp.
#include "solver/INTEG_solver.h"

#include "core/TKI_error_handler.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_root_finder.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"

namespace {

// TIME of "not yet": the next integration is a new one.
const double kNoTime = -2147483648.0;

const char* const kBoundsBlockLine = "[INITIAL] Executing the BOUNDS block of experiment...";

}  // namespace

INTEG_solver::INTEG_solver(INTEG_simula* model) : MVC_modelDyn(model)
{
    createMethodExemplars();
    try {
        if (!methodsByIndex) methodsByIndex = std::make_unique<std::map<int, INTEG_method*>>();
        if (currentMethod == nullptr) {
            lastImethod = model->IMETHOD;
            lastJmethod = model->JMETHOD;
            lastLmethod = model->LMETHOD;
            // The experiment's own defaults (initSolver, after this) decide tolerances left
            // negative: the first method must not turn them into its 1e-6 before.
            const double relTolerance = model->REL_ERROR;
            const double absTolerance = model->ABS_ERROR;
            INTEG_method* method = baseMethodExemplar().create(lastImethod, this, model);
            model->REL_ERROR = relTolerance;
            model->ABS_ERROR = absTolerance;
            // A missing index is inserted as null, so the delete does nothing for a fresh entry
            // and frees an earlier method otherwise.
            INTEG_method*& slot = (*methodsByIndex)[lastImethod];
            delete slot;
            slot = method;
            currentMethod = method;
            // Kept to notice later that the model's size no longer fits the method: 3 states and 2
            // transient algebraics store 5.
            methodStateCount = model->nStates + model->nTransientAlgebraics;
        }
    } catch (...) {
        // The destructor doesn't run when a constructor throws, and the map holds plain pointers,
        // so the methods and the prototype use are released here.
        if (methodsByIndex) {
            for (auto& entry : *methodsByIndex) delete entry.second;
        }
        releaseMethodExemplars();
        throw;
    }
    currentCalcLogName.clear();
    expressionParser.lookupData = this;
    expressionParser.lookupFunction = &INTEG_solver::expressionVariableValue;
}

INTEG_solver::~INTEG_solver()
{
    delete rootFinder;
    rootFinder = nullptr;
    delete eventHandler;
    eventHandler = nullptr;
    delete timedAssigns;
    timedAssigns = nullptr;
    previousRootValues.reset();
    rootValues.reset();
    rootCrossings.reset();
    jacobianSettings.reset();
    residueSettings.reset();
    // Keys filled earlier can't match from here on, and the kept Newton solvers, which were built
    // with this solver's address, go before the methods do.
    ++settingsVersion;
    newtonSetups.clear();
    newtonDebugVariables.reset();
    if (methodsByIndex) {
        for (auto& entry : *methodsByIndex) delete entry.second;
        methodsByIndex.reset();
    }
    // This only aliased an entry of the map, whose method is already deleted, so it is cleared and
    // not deleted again.
    currentMethod = nullptr;
    releaseMethodExemplars();
}

// --- set-up ----------------------------------------------------------------------------------

void INTEG_solver::initSolver()
{
    // These defaults come before EXEC_INIT_EXP, so a value assigned there isn't overwritten by
    // them.
    owner->TIME = 0.0;
    owner->TSTOP = 0.0;
    owner->CINT = 0.0;
    owner->NSTEPS = 1;
    owner->FOLLOW_RT = false;
    owner->FOLLOW_RT_FACTOR = 1.0;

    periodEnd = -1.0;
    stepTarget = -1.0;
    lastIntegratedTime = kNoTime;
    lastReachedTime = kNoTime;
    newIntegration = true;
    driveCounter = 0;
    owner->SET_INIT_ACTIVE(true);
    sensitivityData = nullptr;

    // Done before the calls into the model below, so the event objects and settings maps already
    // exist when model code runs.
    createEventObjects();

    owner->RESET_VARIABLES();
    owner->EXEC_INIT_EXP();
    owner->initDefaultsLibraryGlobalsInExp();

    runBoundsBlock();
    chartsAvailable = locateChartLibrary();
}

// Overwrites the three owning pointers without deleting them, so it may run only once per solver.
void INTEG_solver::createEventObjects()
{
    eventHandler = new INTEG_event_handler(this);
    rootFinder = new INTEG_root_finder(this);
    timedAssigns = new INTEG_timed_assign_controller();

    // The handler must exist by now, since it supplies the size. The trailing parentheses below
    // zero the elements: 3 roots give three arrays of 3 zeros, and 0 roots give valid empty
    // arrays.
    const std::size_t roots = static_cast<std::size_t>(eventHandler->nRoots);
    rootValues.reset(new double[roots]());
    previousRootValues.reset(new double[roots]());
    rootCrossings.reset(new int[roots]());

    jacobianSettings = std::make_unique<std::map<std::string, t_jacobianSetting>>();
    residueSettings = std::make_unique<std::map<int, t_residueSetting>>();
    // Both maps were just replaced, which counts as a settings change for the kept Newton set-ups.
    ++settingsVersion;
    newtonDebugVariables = std::make_unique<std::map<std::string, MVC_symbol_info*>>();
}

void INTEG_solver::runBoundsBlock()
{
    try {
        // Inside the try as well, so an exception from the log call also skips the block and is
        // dropped.
        owner->logLine("DBG1", kBoundsBlockLine);
        owner->evalBoundsExp(owner->TIME);
    } catch (...) {
        // The BOUNDS block may fail before the model is complete; set-up goes on.
    }
}

// --- the chart library -----------------------------------------------------------------------

bool INTEG_solver::getChartLibraryFile(std::string& path)
{
    // Cleared first so that each false return below leaves the path empty.
    path.clear();
    if (owner->deck) return false;
    TKI_manager* runManager = manager();
    std::string folder;
    // The order matters: the null test guards the call, and the call fills folder before it is
    // tested for being empty.
    if (runManager == nullptr || !runManager->getInstallationDir(folder) || folder.empty())
        return false;
    // A folder of /opt/tool gives /opt/tool/3rdparty/chartjs/Chart.js.
    path = folder + "/3rdparty/chartjs/" + "Chart.js";
    normalizePathSeparators(path, true);
    return true;
}

bool INTEG_solver::locateChartLibrary()
{
    // Only the answer is kept, as chartsAvailable; the path is built again when asked for.
    std::string path;
    return getChartLibraryFile(path);
}
