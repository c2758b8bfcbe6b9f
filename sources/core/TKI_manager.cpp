/*
 * Holds the run-time manager's three components, the output channels, the settings store and the
 * error handler, and passes calls on to them. The constructor creates them, and releaseComponents
 * deletes them and nulls the pointers; some methods test for null, the others may be called only
 * in between. Besides forwarding, the code chooses the installation directory, has the user
 * configuration loaded before certain settings calls and carries out the configured action after a
 * fatal error.
 */
#include "core/TKI_manager.h"

#include <cstdlib>

#include "core/TKI_error_handler.h"
#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "xml/TKI_settings.h"

namespace {

const char* const kFatalActionSetting = "FATAL_ACTION";
const char* const kFatalActionContinue = "continue";
const char* const kFatalActionAbort = "abort";

// Notes of the runtime itself are logged at this tag and level.
const char* const kRuntimeNoteTag = "DBG1";
const int kRuntimeNoteLevel = 1;
const char* const kInstallationDirMessage = "Installation directory: ";
const char* const kInstallationDirFromMarker = " (taken from ./KVT_installdir.txt)";

}  // namespace

TKI_manager::TKI_manager(bool deck, const char* name, const char* installationDir,
                         void* execCommandFunctor)
    : m_name(name != nullptr ? name : ""),
      m_deck(deck),
      m_execCommandFunctor(execCommandFunctor)
{
    bool fromMarker = false;
    // The directory is chosen first but its note is logged last, because the note goes through
    // m_errors, which is created at the end of this constructor.
    m_installationDir =
        chooseInstallationDir(installationDir != nullptr ? installationDir : "", fromMarker);
    // The error handler is handed the output channels, so they must exist before it and outlive
    // it.
    m_output = new TKI_output();
    m_settings = new TKI_settings(this);
    m_errors = new TKI_error_handler(this, m_output);
    logInstallationDirChoice(fromMarker);
}

TKI_manager::~TKI_manager()
{
    releaseComponents();
}

void TKI_manager::releaseComponents()
{
    // Reverse order of creation: error handler (which closes the logs), settings store, output
    // channels.
    delete m_errors;
    // From here on handleSoftwareError and the log methods that test m_errors write nothing while
    // the rest is taken down. The nulls also allow a second call, since deleting a null pointer
    // has no effect.
    m_errors = nullptr;
    delete m_settings;
    m_settings = nullptr;
    delete m_output;
    m_output = nullptr;
}

TKI_manager* TKI_manager::manager(bool deck, const char* name, const char* installationDir)
{
    // Nothing here keeps the pointer, so the caller owns the manager and has to delete it.
    TKI_manager* created = new TKI_manager(deck, name, installationDir, nullptr);
    if (installationDir != nullptr)
        created->setInstallationDir(installationDir);
    return created;
}

std::string TKI_manager::chooseInstallationDir(const std::string& dir, bool& fromMarker)
{
    // A marker file in the current directory fixes the installation, whatever the caller says.
    std::string chosen;
    // A marker that gives an empty path counts as no marker. With "/a" in the marker and "/b" from
    // the caller, "/a" is chosen and fromMarker is true; without a usable marker it is "/b" and
    // false.
    fromMarker = readInstallationMarker(chosen) && !chosen.empty();
    if (!fromMarker)
        chosen = dir;
    normalizePathSeparators(chosen, true);
    return chosen;
}

void TKI_manager::logInstallationDirChoice(bool fromMarker)
{
    if (m_installationDir.empty())
        return;
    logRuntimeNote(kInstallationDirMessage + m_installationDir +
                   (fromMarker ? kInstallationDirFromMarker : ""));
}

void TKI_manager::logRuntimeNote(const std::string& text)
{
    std::ostringstream message;
    message << text;
    const bool off = false;
    const bool on = true;
    // Silent off, screen off, log on: the note goes to the HTML log alone, and only if its debug
    // tag is active. TKI_NO_LOG_TIME leaves out the time prefix, and heading style 0 adds no tags.
    logEvent(false, TKI_NO_LOG_TIME, kRuntimeNoteTag, message, off, off, on, kRuntimeNoteLevel, 6,
             std::string(), 0);
}

bool TKI_manager::getInstallationDir(std::string& dir) const
{
    if (m_installationDir.empty()) {
        dir.clear();
        return false;
    }
    dir = m_installationDir;
    return true;
}

bool TKI_manager::setInstallationDir(const std::string& dir)
{
    if (dir.empty())
        return false;
    bool fromMarker = false;
    // The true returned below means only that the argument was not empty: a usable marker file
    // still wins over it, so getInstallationDir may give another path.
    m_installationDir = chooseInstallationDir(dir, fromMarker);
    logInstallationDirChoice(fromMarker);
    return true;
}

std::string TKI_manager::installationDir(const TKI_manager* manager)
{
    return manager != nullptr ? manager->m_installationDir : std::string();
}

bool TKI_manager::outputs_setFunction(TKI_outputFunction function)
{
    return m_output->setFunction(function);
}

bool TKI_manager::outputs_addFunctor(const std::string& name, TKI_outputFunctor* functor)
{
    return m_output->addFunctor(name, functor);
}

bool TKI_manager::outputs_removeFunctor(const std::string& name)
{
    // Gives false once the channels are gone, whereas outputs_addFunctor and the send methods need
    // them to exist.
    return m_output != nullptr && m_output->removeFunctor(name);
}

bool TKI_manager::outputs_setWorkingFunctorAs(const std::string& name)
{
    return m_output->setWorkingFunctorAs(name);
}

bool TKI_manager::outputs_getWorkingFunctor(std::string& name) const
{
    return m_output != nullptr && m_output->workingFunctor(name);
}

void* TKI_manager::outputs_getFunctor()
{
    return m_output->getFunctor();
}

bool TKI_manager::outputs_deactiveTmpOutputFunctor()
{
    return m_output->deactivateWorkingFunctor();
}

bool TKI_manager::outputs_sendUsingFunctors(const std::string& text)
{
    return m_output->sendUsingFunctors(text);
}

bool TKI_manager::outputs_send(std::ostringstream& stream)
{
    return m_output->send(stream);
}

bool TKI_manager::outputs_send(const std::string& text)
{
    return m_output->send(text);
}

int TKI_manager::getNumberOfOutputs() const
{
    return m_output != nullptr ? m_output->size() : 0;
}

void TKI_manager::handleSoftwareError(t_errorSeverity severity, const char* file, int line,
                                      const std::string& message, const char* function)
{
    if (m_errors != nullptr)
        m_errors->handleSoftwareError(severity, file, line, message, function);
}

void TKI_manager::applyFatalAction()
{
    // The text is compared exactly: "continue" returns to the caller without any flush, "abort" or
    // an empty setting ends in std::abort, and any other value, "Abort" included, ends in
    // std::exit(1).
    const std::string action = settings_getSetting(kFatalActionSetting);
    if (action == kFatalActionContinue)
        return;
    // The flushes run in order of registration and before the end, since std::abort runs no
    // destructors. A flush must not call addFatalFlush or removeFatalFlush, because either may
    // invalidate this loop's iterator.
    for (const auto& flush : m_fatalFlushes) {
        // Each flush has its own guard, so one that throws does not keep the later ones from
        // running.
        try {
            flush.second();
        } catch (...) {
        }
    }
    if (action.empty() || action == kFatalActionAbort)
        std::abort();
    std::exit(1);
}

int TKI_manager::addFatalFlush(std::function<void()> flush)
{
    // Ids count up and are not given out again after a removal, so an old id cannot remove a later
    // flush.
    m_fatalFlushes.emplace_back(++m_nextFatalFlush, std::move(flush));
    return m_nextFatalFlush;
}

void TKI_manager::removeFatalFlush(int id)
{
    for (auto it = m_fatalFlushes.begin(); it != m_fatalFlushes.end(); ++it) {
        if (it->first == id) {
            m_fatalFlushes.erase(it);
            // Leaves at once because erase has invalidated the iterator, and ids are unique. An
            // unknown id changes nothing.
            return;
        }
    }
}

// --- settings family ----------------------------------------------------------------------

void TKI_manager::loadSettings()
{
    // No flag here remembers an earlier load: the store is asked at each call, and whether it
    // reads anything again is its own matter.
    m_settings->loadUserConfig();
}

std::string TKI_manager::settings_getSetting(const std::string& name)
{
    loadSettings();
    return m_settings->getSetting(name);
}

bool TKI_manager::checkTest(const std::string& name, const std::string& word)
{
    const std::string value = settings_getSetting(name);
    // A substring test, not a whole-word one: the setting "abcd" passes for "bc". An empty setting
    // fails for every word, while an empty word matches any setting that has text.
    return !value.empty() && value.find(word) != std::string::npos;
}

std::string TKI_manager::settings_getWorkingLib()
{
    loadSettings();
    return m_settings->getWorkingLib();
}

void TKI_manager::settings_setWorkingLib(const std::string& lib)
{
    loadSettings();
    m_settings->setWorkingLib(lib);
}

std::map<std::string, std::string>& TKI_manager::settings_environmentVars()
{
    loadSettings();
    // The caller gets a reference to the map, not a copy, so changes made through it bypass
    // settings_setEnvironmentVar.
    return m_settings->environmentVars();
}

bool TKI_manager::settings_delEnvironmentVar(const std::string& name)
{
    loadSettings();
    return m_settings->delEnvironmentVar(name);
}

bool TKI_manager::settings_setEnvironmentVar(const std::string& name, const std::string& value)
{
    // This call and the ones down to settings_saveUserConfig do not run loadSettings first, unlike
    // settings_delEnvironmentVar; any loading is left to the store.
    return m_settings->setEnvironmentVar(name, value, true);
}

bool TKI_manager::settings_environmentVar(const std::string& name, std::string& value)
{
    return m_settings->environmentVar(name, value);
}

std::string TKI_manager::settings_getEnvironmentVarsAsString()
{
    return m_settings->getEnvironmentVarsAsString();
}

std::string TKI_manager::settings_libraryPath(const std::string& name)
{
    return m_settings->libraryPath(name);
}

bool TKI_manager::settings_saveUserConfig()
{
    return m_settings->saveUserConfig();
}

bool TKI_manager::getUserAppDataFolder(std::string& folder)
{
    // Without a settings store the result is false and folder keeps its value, as in the next two
    // folder lookups.
    return m_settings != nullptr && m_settings->getUserAppDataFolder(folder);
}

bool TKI_manager::settings_getConfigFolder(std::string& folder)
{
    return m_settings != nullptr && m_settings->getConfigFolder(folder);
}

bool TKI_manager::settings_getScriptsFolder(std::string& folder)
{
    return m_settings != nullptr && m_settings->getScriptsFolder(folder);
}

bool TKI_manager::checkMapConfigFile()
{
    return m_settings != nullptr && m_settings->checkMapConfigFile();
}

// --- error-handler family -----------------------------------------------------------------

void TKI_manager::errors_setLogIsActive(bool active, const std::string& folder)
{
    // Unlike handleSoftwareError, this forward and the ones below that use m_errors do not test
    // it, so they must not be called after releaseComponents.
    m_errors->setLogIsActive(active, folder);
}

bool TKI_manager::errors_logIsActive()
{
    return m_errors->logIsActive();
}

bool TKI_manager::errors_setExecDir(const std::string& dir)
{
    m_errors->setExecDir(dir.empty() ? std::string(".") : dir);
    return true;
}

bool TKI_manager::errors_setDestinationPath(const char* path)
{
    // Null leaves the earlier path in place and still gives true; an empty string is passed on.
    if (path != nullptr)
        m_errors->setDestinationPath(path);
    return true;
}

std::string TKI_manager::destinationPath()
{
    return m_errors->destinationPath();
}

bool TKI_manager::errors_initCout(const char* file, bool truncate)
{
    return m_errors->initCout(file, truncate);
}

bool TKI_manager::errors_initCoutReplacing(const char* file)
{
    return m_errors->initCoutReplacing(file);
}

bool TKI_manager::errors_initCoutStream(const char* name)
{
    m_errors->initCoutStream(name);
    return true;
}

bool TKI_manager::errors_closeCout()
{
    return m_errors->closeCout();
}

void TKI_manager::errors_abandonCout()
{
    m_errors->abandonCout();
}

std::string TKI_manager::errors_closeError()
{
    return m_errors->closeError();
}

bool TKI_manager::errors_closeFile(const std::string& name)
{
    return m_errors->closeFile(name);
}

bool TKI_manager::errors_isFileOpen(const std::string& name)
{
    return m_errors->isFileOpen(name);
}

std::ostream& TKI_manager::errors_handleCout()
{
    return m_errors->handleCout();
}

void TKI_manager::errors_setPrecisionInActualStream(int digits)
{
    m_errors->setPrecisionInActualStream(digits);
}

TKI_ofstream* TKI_manager::errors_currentOfstream()
{
    return m_errors->currentOfstream();
}

std::string TKI_manager::errors_currentOfstreamFileName()
{
    return m_errors->currentOfstreamFileName();
}

std::string TKI_manager::errors_currentOstrstreamName()
{
    return m_errors->currentOstrstreamName();
}

std::string TKI_manager::errors_str()
{
    return m_errors->str();
}

bool TKI_manager::errors_restart()
{
    m_errors->restart();
    return true;
}

void TKI_manager::errors_close()
{
    m_errors->close();
}

void TKI_manager::errors_closePoint()
{
    m_errors->closePoint();
}

void TKI_manager::errors_createLogAux(const char* file, const char* body, const char* title)
{
    m_errors->createLogAux(file, body, title);
}

bool TKI_manager::errors_getLogFileInfo(const std::string& name, std::string& first,
                                        std::string& second)
{
    return m_errors->getLogFileInfo(name, first, second);
}

// The parameters are unnamed because none is read. The result does not say that splitting has
// begun; errors_isSplitFuncsActive asks the handler for that.
bool TKI_manager::errors_initSplitFunction(const std::string&, const std::string&,
                                           const std::string&, const std::string&,
                                           const std::string&, int)
{
    // The generated-function splitter is never switched on.
    return true;
}

bool TKI_manager::errors_stopSplitFunction()
{
    m_errors->stopSplitFunction();
    return true;
}

bool TKI_manager::errors_isSplitFuncsActive()
{
    return m_errors->isSplitFuncsActive();
}

std::string TKI_manager::errors_analizeSplit(const std::string& text)
{
    return m_errors->analizeSplit(text);
}
