// Construction, switches, the manager and main-model links and the output hooks of
// INTEG_topClass, and the members of the function library that read the main model's switches.
// The error reports are in INTEG_errorReport.cpp and INTEG_badOperation.cpp.
#include "core/INTEG_topClass.h"

#include <cfloat>
#include <cstring>
#include <iostream>
#include <sstream>

#include "core/TKI_manager.h"
#include "core/TKI_output.h"
#include "core/TKI_toolkit.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_usedInputFilesRecord.h"
#include "kernel/INTEG_functions.h"
#include "xml/TKI_settings.h"

// Both statics are shared by every object of the process. logOverride counts only while
// logOverrideSet is true, so the pair true and false switches the log off even for objects whose
// logFlag is true.
bool INTEG_topClass::logOverrideSet = false;
bool INTEG_topClass::logOverride = false;

namespace {

const char* const kCannotReadConfig = "Cannot read config file.";
const char* const kDebugLevelOutOfRange =
    "Used function setDebugLevel with a value out of range. Set DEBUG_LEVEL to \"DEFAULT(1)\"";
const char* const kDebugLevelTag = "DBG1";

// Objects of these names load the settings once more after construction.
const char* const kMonitorName = "Monitor";
const char* const kPostProcessViewName = "__PostProcessViewH5";

// setDebugLevel's special values, taken only on an object with a main model.
const int kClearForceStopCint = 9999;
const int kSetDebugSwitch = 9998;
const int kLowestDebugLevel = 0;
const int kHighestDebugLevel = 4;
const int kDefaultDebugLevel = 1;

// The settings start-up of the manager: user configuration, then the active workspace. With
// `report`, a failure is written to standard output.
void runSettingsStartUp(TKI_manager* manager, bool report)
{
    // A tree without a manager or without settings skips the start-up silently, even when a report
    // was asked for.
    if (manager == nullptr || manager->settings() == nullptr)
        return;
    // Tells the two failures apart afterwards: while it is still false the fixed configuration
    // message is printed, and once it is true the text in error is printed.
    bool userConfigRead = false;
    std::string error;
    const bool ok = manager->settings()->runStartUpSequence(userConfigRead, error);
    if (!report || ok)
        return;
    if (!userConfigRead)
        std::cout << kCannotReadConfig << std::endl;
    else
        std::cout << error << std::endl;
}

}  // namespace

INTEG_topClass::INTEG_topClass(bool ownsManagerArg, bool deckArg, const char* name,
                               const char* installDir)
    : ownsManager(ownsManagerArg), deck(deckArg)
{
    // Making the object its own main model ends the chain that manager() follows. Without
    // ownership both links stay null until setMainModel or setManager is called.
    if (ownsManager) {
        m_manager = TKI_manager::manager(deck, name, installDir);
        m_mainModel = this;
        if (m_manager != nullptr && !deck)
            runSettingsStartUp(m_manager, true);
    }
    digits = 17;
    // m_manager is set only in the branch above, so this run happens only for an object that
    // creates its manager. A non-deck object named "Monitor" therefore goes through the start-up
    // twice, a deck object of that name only here, with failures not printed.
    if (m_manager != nullptr && name != nullptr &&
        (std::strcmp(name, kMonitorName) == 0 || std::strcmp(name, kPostProcessViewName) == 0)) {
        runSettingsStartUp(m_mainModel != nullptr ? m_mainModel->manager() : m_manager, false);
    }
}

INTEG_topClass::~INTEG_topClass() = default;

INTEG_topClass* INTEG_topClass::topClass()
{
    return this;
}

void INTEG_topClass::setSilentMode(bool on)
{
    silent = on;
}

void INTEG_topClass::setValidityResult(int, int, int, int, const std::string&, const char*) {}

void INTEG_topClass::reportOutOfRangeViolation(int, const std::string&, double, double, double) {}

std::string INTEG_topClass::versionReport()
{
    return std::string();
}

void INTEG_topClass::setStopWhenBadOperation(bool stop)
{
    // Only the true branch touches allBadOper; switching off leaves it as it was. SEV_NONE also
    // keeps configCheckBadOper() true, because only SEV_DISABLE turns that check off.
    if (stop) {
        badOperAction = SEV_FATAL;
        allBadOper = true;
    } else {
        badOperAction = SEV_NONE;
    }
}

double INTEG_topClass::eKillpointId()
{
    // The second test stops endless recursion, since a root object is its own main model. DBL_MIN
    // is the smallest positive normalised double, not a large negative number, so compare with it
    // and not with 0.
    if (m_mainModel != nullptr && m_mainModel != this)
        return m_mainModel->eKillpointId();
    return DBL_MIN;
}

int INTEG_topClass::getSolverState()
{
    return 0;
}

bool INTEG_topClass::mustStopWhenBadOperation()
{
    return true;
}

bool INTEG_topClass::configCheckBadOper()
{
    return badOperAction != SEV_DISABLE;
}

bool INTEG_topClass::configCheckNanInf()
{
    return nanInfAction != SEV_DISABLE;
}

bool INTEG_topClass::configCheckRanges()
{
    return rangeAction != SEV_DISABLE;
}

bool INTEG_topClass::configCheckAssertions()
{
    return checkAssertions;
}

double INTEG_topClass::isMathModel()
{
    return 0.0;
}

void INTEG_topClass::reportTransientReduction(double, double, int, double) {}

double INTEG_topClass::modelTime()
{
    return 0.0;
}

TKI_manager* INTEG_topClass::manager()
{
    // Walks from an attached object through its main model to the root, for example table to model
    // to root, and takes the manager stored there. A manager stored in an object along the way is
    // ignored. The links must end in null or in an object that points to itself; two objects
    // naming each other would keep the loop running for ever.
    INTEG_topClass* object = this;
    while (object->m_mainModel != nullptr && object->m_mainModel != object)
        object = object->m_mainModel;
    return object->m_manager;
}

bool INTEG_topClass::setMainModel(INTEG_topClass* model)
{
    // Only the pointer is stored, so the model must outlive this object or be replaced first. Null
    // makes this object the end of its own chain, and manager() then answers its own m_manager.
    m_mainModel = model;
    return true;
}

bool INTEG_topClass::setManager(TKI_manager* managerArg)
{
    // Changes what manager() answers only while this object ends its chain, that is, while its
    // main model is null or itself.
    m_manager = managerArg;
    return true;
}

bool INTEG_topClass::deleteManager(const char*)
{
    return true;
}

bool INTEG_topClass::logProgramme() const
{
    // Tested first so that silence also wins over the process-wide override.
    if (silent)
        return false;
    return logOverrideSet ? logOverride : logFlag;
}

void INTEG_topClass::setDebugLevel(int level)
{
    // The two special values are handled before the range test and leave the level unchanged.
    // Without a main model they fall through to the last branch, which sets the level to 1.
    if (level == kClearForceStopCint && m_mainModel != nullptr) {
        forceStopCint = false;
        return;
    }
    if (level == kSetDebugSwitch && m_mainModel != nullptr) {
        debugSwitch = true;
        return;
    }
    if (level >= kLowestDebugLevel && level <= kHighestDebugLevel) {
        m_debugLevel = level;
        return;
    }
    // Logged before the level changes, so for an object that is its own main model the tag filter
    // still sees the old level. A call with 7 on such an object at level 3 is filtered with 3 and
    // then leaves level 1.
    logLine(kDebugLevelTag, kDebugLevelOutOfRange);
    m_debugLevel = kDefaultDebugLevel;
}

void INTEG_topClass::logLine(const char* tag, const std::string& text)
{
    logLineAt(tag, TKI_NO_LOG_TIME, text);
}

bool INTEG_topClass::logLineWanted(const char* tag)
{
    // The switches come from the main model, but the manager comes from the main model's own main
    // model. For a root object both steps lead back to the object itself.
    INTEG_topClass* model = m_mainModel;
    if (model == nullptr || model->m_mainModel == nullptr || model->m_mainModel->manager() == nullptr)
        return false;
    // One open channel, screen or log, is enough to go on; the line is dropped only when both are
    // off.
    if (model->silent || (!model->traceProgramme() && !model->logProgramme()))
        return false;
    const int level = model->debugLevel();
    return isDebugTagActive(tag, &level);
}

void INTEG_topClass::logLineAt(const char* tag, double time, const std::string& text)
{
    // logEvent's own filter, before the message is made for it.
    if (!logLineWanted(tag))
        return;
    // logLineWanted has already checked these links and the manager, so they are used here without
    // another null test. Calling this part without that filter would need the tests back.
    INTEG_topClass* model = m_mainModel;
    TKI_manager* target = model->m_mainModel->manager();
    const bool silentArg = model->silent;
    const bool toScreen = model->traceProgramme();
    const bool toLog = model->logProgramme();
    const int level = model->debugLevel();
    std::ostringstream message;
    message << text;
    target->logEvent(model->pointLogFlag, time, tag, message, silentArg, toScreen,
                     toLog, level, model->logPrecision, std::string(), 0);
}

// The pointer must have been a TKI_outputFunctor pointer when it was turned into void; a pointer
// to some other base of the same object would be cast to a wrong address.
bool INTEG_topClass::outputSetFunctor(void* functor)
{
    TKI_manager* target = manager();
    if (functor == nullptr || target == nullptr)
        return false;
    // The host hands in its TKI_outputFunctor as an untyped pointer.
    auto* outputFunctor = static_cast<TKI_outputFunctor*>(functor);
    // addFunctor refuses a name already present and makes the new entry the working functor.
    return target->outputs_addFunctor(std::string(), outputFunctor);
}

bool INTEG_topClass::outputCallFunctor(const char* text)
{
    TKI_manager* target = manager();
    if (target == nullptr)
        return false;
    // The functor is looked up at each call, and with none registered the text is dropped. A null
    // text reaches the functor as an empty string.
    if (auto* functor = static_cast<TKI_outputFunctor*>(target->outputs_getFunctor()))
        (*functor)(text != nullptr ? text : "");
    // The result is false whether or not a functor ran, so callers cannot use it to learn if the
    // text was delivered.
    return false;
}

bool INTEG_topClass::outputSetFunction(bool (*function)(const char* text, bool flag))
{
    TKI_manager* target = manager();
    if (function == nullptr || target == nullptr)
        return false;
    return target->outputs_setFunction(function);
}

bool INTEG_topClass::commSetFunctor(void* functor)
{
    // Kept in this object, unlike the output hooks, which are stored with the manager of the tree.
    commFunctor = functor;
    return true;
}

bool INTEG_topClass::commSetRefreshFunction(bool (*function)())
{
    commRefreshFunction = function;
    return true;
}

std::string INTEG_topClass::getDependeciesInputFileName(int index)
{
    return usedInputFileName(index);
}

bool INTEG_topClass::readDependeciesInputFiles(int& files, int& variables, std::string& errors)
{
    // topClass() is virtual and may answer another object or null, hence the test before its
    // manager is used.
    INTEG_topClass* top = topClass();
    TKI_manager* target = top != nullptr ? top->manager() : nullptr;
    // On this return and the next one the counts and the error text stay as the caller passed
    // them, so they must be initialised before the call.
    if (target == nullptr) return false;
    const std::string path = target->pathUsedFiles();
    if (path.empty()) return false;
    return readUsedInputFiles(path, &files, &variables, errors);
}

bool experimentPathFromDottedName(const std::string& name, std::string& out)
{
    // For "LIB.COMP.PART.EXP.SUB" the dots are found at 3, 8 and 13, and out becomes "EXP/SUB".
    // Empty middle parts are accepted: "A..B.C" gives "C".
    const std::size_t first = name.find('.');
    if (first == std::string::npos || first + 1 == name.size())
        return false;
    const std::size_t second = name.find('.', first + 1);
    if (second == std::string::npos || second + 1 == name.size())
        return false;
    const std::size_t third = name.find('.', second + 1);
    // A third dot at the very end is not refused here: "A.B.C." empties out and then returns
    // false, so out is changed in that case.
    if (third == std::string::npos)
        return false;
    out.clear();
    out = name.substr(third + 1);
    for (char& c : out) {
        if (c == '.')
            c = '/';
    }
    return !out.empty();
}

bool eigenParseStringForMatrix(std::string& text, int& rows, int& columns,
                               std::vector<double>*& values)
{
    return parseMatrixText(text, rows, columns, values);
}

// --- members of the function library that read the main model's switches -------------------

bool INTEG_functions::stopWhenBadOperation()
{
    // Reads the main model's action, not a field of this object; without a main model the answer
    // is false.
    INTEG_topClass* model = mainModelPtr();
    return model != nullptr && model->badOperAction == SEV_FATAL;
}

void INTEG_functions::setStopWhenBadOperation2(bool stop)
{
    // The call is virtual, so a model class that overrides the switch gets its own version.
    // Without a main model the request is dropped.
    if (INTEG_topClass* model = mainModelPtr())
        model->setStopWhenBadOperation(stop);
}
