#pragma once
// The run-time manager of one main model: its identity (name, deck flag), the installation
// directory, the path of the used-input-files record, two opaque hooks handed in by the model,
// and the components it owns: the output channels, the settings store and the error handler.
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/TKI_output.h"
#include "core/ZELINT_export.h"

class TKI_settings;
class TKI_error_handler;
class TKI_ofstream;
class INTEG_interfaceErrorEigen;

// Severity of a software error handed to TKI_manager::handleSoftwareError. The runtime's own
// consistency reports pass SW_ERROR; SW_FATAL applies the fatal action after the report.
enum t_errorSeverity : int {
    SW_WARNING = 1,
    SW_ERROR = 2,
    SW_FATAL = 3
};

// The time argument of the log operations that means "this message carries no simulation time".
constexpr double TKI_NO_LOG_TIME = -2147483648.0;

class ZELINT_API TKI_manager {
public:
    // The name is empty for a null pointer; the installation directory is the folder of the
    // installation marker in the current directory when there is one, else `installationDir`
    // (empty for null). The exec-command functor is stored, never called.
    TKI_manager(bool deck, const char* name, const char* installationDir, void* execCommandFunctor);
    TKI_manager(const TKI_manager&) = delete;
    TKI_manager& operator=(const TKI_manager&) = delete;
    // The virtual operations stand in this order: the software-error report, then the destructor.
    // Hands the report to the error handler (nothing without one). The function name is not
    // shown.
    virtual void handleSoftwareError(t_errorSeverity severity, const char* file, int line,
                                     const std::string& message, const char* function);
    virtual ~TKI_manager();

    // A manager without exec-command functor; a directory that is not null then goes through
    // setInstallationDir.
    static TKI_manager* manager(bool deck, const char* name, const char* installationDir);

    std::string name() const { return m_name; }
    bool isDeck() const { return m_deck; }
    TKI_settings* settings() const { return m_settings; }
    TKI_error_handler* errors() const { return m_errors; }

    // False and `dir` emptied when the directory is empty; else dir = the directory, true.
    bool getInstallationDir(std::string& dir) const;
    // False for an empty `dir`, which changes nothing. Otherwise the directory becomes the folder
    // of the installation marker in the current directory when there is one, else `dir`, with
    // '/' separators; true.
    bool setInstallationDir(const std::string& dir);
    // The installation directory of `manager` (empty for null).
    static std::string installationDir(const TKI_manager* manager);

    std::string pathUsedFiles() const { return m_pathUsedFiles; }
    void setPathUsedFiles(const std::string& path) { m_pathUsedFiles = path; }

    void* getFunctorExecCommand() const { return m_execCommandFunctor; }
    void setFunctorExecCommand(void* functor) { m_execCommandFunctor = functor; }

    INTEG_interfaceErrorEigen* eigenErrorPtr() const { return m_eigenError; }
    void setEigenErrorPtr(INTEG_interfaceErrorEigen* handler) { m_eigenError = handler; }

    // What a fatal software error does, by the setting "FATAL_ACTION": exactly "continue"
    // returns; empty (or a missing setting) and "abort" abort the process; any other value ends
    // it with exit status 1. Before the process ends, the flushes registered below run. Run by
    // the error handler only.
    void applyFatalAction();

    // A flush to run before a fatal software error ends the process: an owner of buffered output
    // registers one while its file is open, so that what it has already written reaches the file
    // when the process aborts. The id given back removes it; the flushes run in the order they
    // were added, and one that throws does not stop the others.
    int addFatalFlush(std::function<void()> flush);
    void removeFatalFlush(int id);

    // Settings family: front doors of the settings store. The operations marked "loads" first
    // make sure the user configuration is loaded.
    // Loads; the named setting of the user configuration, "" when absent.
    std::string settings_getSetting(const std::string& name);
    // True when the setting is not empty and contains `word`.
    bool checkTest(const std::string& name, const std::string& word);
    // Loads; the working library of the active workspace.
    std::string settings_getWorkingLib();
    // Loads; sets the working library of the user configuration and of the active workspace.
    void settings_setWorkingLib(const std::string& lib);
    // Loads; the environment variables of the active workspace.
    std::map<std::string, std::string>& settings_environmentVars();
    // Loads; removes a variable of the active workspace, false when it was absent.
    bool settings_delEnvironmentVar(const std::string& name);
    bool settings_setEnvironmentVar(const std::string& name, const std::string& value);
    bool settings_environmentVar(const std::string& name, std::string& value);
    std::string settings_getEnvironmentVarsAsString();
    std::string settings_libraryPath(const std::string& name);
    bool settings_saveUserConfig();
    // These four answer false without a settings store.
    bool getUserAppDataFolder(std::string& folder);
    bool settings_getConfigFolder(std::string& folder);
    bool settings_getScriptsFolder(std::string& folder);
    bool checkMapConfigFile();

    // Error-handler family: front doors of the error handler and log writer.
    void errors_setLogIsActive(bool active, const std::string& folder);
    bool errors_logIsActive();
    // The log folder; "." for an empty text. Always true.
    bool errors_setExecDir(const std::string& dir);
    // A null pointer leaves the destination path unchanged. Always true.
    bool errors_setDestinationPath(const char* path);
    std::string destinationPath();
    bool errors_initCout(const char* file, bool truncate);
    // A file whose text replaces the file only once errors_closeCout completes it (the error
    // handler's initCoutReplacing); false when the file cannot be written.
    bool errors_initCoutReplacing(const char* file);
    bool errors_initCoutStream(const char* name);
    // False when the closed file could not be written whole; the reason is errors_closeError.
    bool errors_closeCout();
    // Closes the current file without completing it: a replacing file keeps its old content.
    void errors_abandonCout();
    // The reason of the last failed errors_closeCout or errors_initCoutReplacing.
    std::string errors_closeError();
    bool errors_closeFile(const std::string& name);
    bool errors_isFileOpen(const std::string& name);
    std::ostream& errors_handleCout();
    void errors_setPrecisionInActualStream(int digits);
    TKI_ofstream* errors_currentOfstream();
    std::string errors_currentOfstreamFileName();
    std::string errors_currentOstrstreamName();
    std::string errors_str();
    bool errors_restart();
    void errors_close();
    void errors_closePoint();
    void errors_createLogAux(const char* file, const char* body, const char* title);
    bool errors_getLogFileInfo(const std::string& name, std::string& first, std::string& second);
    // Accepts its arguments and ignores them: the generated-function splitter is never switched
    // on. Always true.
    bool errors_initSplitFunction(const std::string& text1, const std::string& text2,
                                  const std::string& text3, const std::string& text4,
                                  const std::string& text5, int lineLimit);
    // Resets the splitter (texts emptied, counters 0, function number -1). Always true.
    bool errors_stopSplitFunction();
    bool errors_isSplitFuncsActive();
    std::string errors_analizeSplit(const std::string& text);

    // Log events. A message passes the debug-tag filter when isDebugTagActive admits `tag` at
    // `debugLevel`; a time of TKI_NO_LOG_TIME prints no "[TIME: ...]" prefix.
    //
    // The message of the model: nothing in silent mode, nothing when neither `toScreen` nor
    // `toLog` is set or the tag does not pass. Otherwise the text, after the time prefix written
    // with `precision` digits, goes to the HTML log (through `log`) and then to the screen (with
    // a line end added unless `kind` is "WRITE"). Always true.
    bool logEvent(bool pointLog, double time, const char* tag, std::ostringstream& message,
                  const bool& silent, const bool& toScreen, const bool& toLog, int debugLevel,
                  int precision, std::string kind, int headingStyle);
    // Whether logEvent with these arguments writes its message anywhere, for callers that make
    // the message only for it.
    static bool logEventTakes(const char* tag, bool silent, bool toScreen, bool toLog, int debugLevel);
    // The text turned into HTML paragraphs (escaped), wrapped in the heading style (1 to 3;
    // others none), or "<br />" for an empty text or a lone line end, handed to the HTML log.
    // The HTML writer's answer; false without an error handler.
    bool log(bool pointLog, double time, const char* tag, std::ostringstream& text,
             int headingStyle);
    // A note of the runtime itself (not of a model) at "DBG1": the manager has no debug level of
    // its own, so the line goes into the HTML log whenever the log is on; never to the screen.
    void logRuntimeNote(const std::string& text);
    // Writes the message unchanged (raw HTML) into the HTML log when the tag passes and
    // `active` is set. Always true.
    bool logDirect(bool pointLog, double time, const char* tag, std::ostringstream& message,
                   const bool& active, int debugLevel);
    // Whether logDirect with these arguments hands its message to the HTML log, for callers
    // that make the message only for it.
    bool logDirectTakes(const char* tag, bool active, int debugLevel) const;
    // Writes the message unchanged into the plain-text log, unfiltered. Always true.
    bool logDirectAscii(bool pointLog, double time, const char* tag,
                        std::ostringstream& message, const bool& unused, int unusedLevel);

    // Output family: front doors of the output channels.
    bool outputs_setFunction(TKI_outputFunction function);
    bool outputs_addFunctor(const std::string& name, TKI_outputFunctor* functor);
    bool outputs_removeFunctor(const std::string& name);
    bool outputs_setWorkingFunctorAs(const std::string& name);
    bool outputs_getWorkingFunctor(std::string& name) const;
    void* outputs_getFunctor();
    bool outputs_deactiveTmpOutputFunctor();
    bool outputs_sendUsingFunctors(const std::string& text);
    bool outputs_send(std::ostringstream& stream);
    bool outputs_send(const std::string& text);
    int getNumberOfOutputs() const;

protected:
    // The owned components: created by the constructor (output channels, settings store, error
    // handler), destroyed in the reverse order; null once gone.
    TKI_settings* m_settings = nullptr;
    TKI_error_handler* m_errors = nullptr;
    TKI_output* m_output = nullptr;

    // Destroys the components (error handler, settings store, output channels, in this order)
    // and clears their pointers.
    void releaseComponents();

private:
    // Makes sure the user configuration of the settings store is loaded.
    void loadSettings();

    // The directory `dir` unless the installation marker of the current directory names one
    // (fromMarker set then), with '/' separators.
    static std::string chooseInstallationDir(const std::string& dir, bool& fromMarker);
    // Logs at "DBG1" which installation directory was taken and whether the marker chose it.
    void logInstallationDirChoice(bool fromMarker);

    std::string m_name;
    bool m_deck;
    std::string m_installationDir;
    std::string m_pathUsedFiles;
    void* m_execCommandFunctor;
    INTEG_interfaceErrorEigen* m_eigenError = nullptr;
    std::vector<std::pair<int, std::function<void()>>> m_fatalFlushes;
    int m_nextFatalFlush = 0;
};
