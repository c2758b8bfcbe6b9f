#pragma once
// The log writer of one run-time manager: the switch of the logs and their folder, the plain-text
// log "simulation.log.txt", the HTML simulation log (main page, internal-calculation pages and
// auxiliary pages, see TKI_htmlLog.h), the named output files and named string streams with one
// current stream and a stack of earlier ones, the report of software errors with file and line,
// and the records of the internal-calculation pages.
//
// The manager creates and owns the handler; the output channels and the manager are not owned.
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "core/TKI_fstream.h"
#include "core/TKI_manager.h"

// The label of the current internal calculation, shared by the whole process: the name under
// which the next internal-calculation page is opened and recorded. Set by the solvers' headers;
// emptied when an error handler is constructed.
extern std::string currentCalcLogName;

class TKI_error_handler {
public:
    // The record of one internal-calculation page.
    struct t_calcLogRecord {
        std::string label;
        // The page while it is open (owned by the handler), null once it is closed.
        TKI_ofstream* page = nullptr;
        // "log/" + the page's file name.
        std::string link;
        // Always empty.
        std::string second;
    };

    // Empties currentCalcLogName.
    TKI_error_handler(TKI_manager* manager, TKI_output* output);
    TKI_error_handler(const TKI_error_handler&) = delete;
    TKI_error_handler& operator=(const TKI_error_handler&) = delete;
    // close, then everything else is released.
    virtual ~TKI_error_handler();

    // Logging on or off; a folder that is not empty becomes the log folder.
    virtual void setLogIsActive(bool active, const std::string& folder);
    virtual bool logIsActive() const;

    // No visible effect.
    virtual void reportSoftwareError(int severity, const char* file, int line, const char* text);
    // Sends "Assertion violation: " + message + "\nFile: " + file + "\nLine: " + line + "\n"
    // through the output channels; SW_FATAL then applies the manager's fatal action.
    virtual void handleSoftwareError(t_errorSeverity severity, const char* file, int line,
                                     const std::string& message, const char* function);
    // Severity 3 applies the manager's fatal action; nothing else is visible.
    virtual void reportSystemError(int severity, const char* source, const char* text);
    // No visible effect.
    virtual void reportUserError(int severity, const char* text);

    // Writes an HTML text to the main page, or to the open internal-calculation page when
    // `pointLog` is set; creates the pages on demand. False only when an internal-calculation
    // page is asked for under a label that has a record already: the text is not written and
    // that label's page stays as it is. Time and tag are not used. After close, the next text
    // opens the main page again and continues it.
    virtual bool writeHtmlLog(bool pointLog, double time, const char* tag, const char* text);
    // Whether writeHtmlLog keeps a text at all (the logs are on); a handler that writes its HTML
    // elsewhere answers for itself, so that nobody makes a text for a log that drops it.
    virtual bool htmlLogTakes() const;
    // Appends a text to simulation.log.txt (created, with the log folder and its parents, on the
    // first text while logging is on; after close, the next text is appended to it) and
    // flushes; always true.
    virtual bool writeTextLog(bool pointLog, double time, const char* tag, const char* text);
    // Writes a whole auxiliary HTML page to `file`; nothing while logging is off or for a null
    // file or body. A null title gives "Sensitivity Analysis".
    virtual void createLogAux(const char* file, const char* body, const char* title);

    // Makes the named file the current stream, opening it (emptied when `truncate` is set,
    // appended to otherwise) on first use; false, with nothing changed, when it cannot be opened.
    virtual bool initCout(const char* name, bool truncate);
    // Makes the named string stream current, creating it on first use; an empty name names a
    // new "_def_stream_<n>".
    virtual void initCoutStream(const char* name);
    // Closes the current file and returns to the stream before it. False when the file could not
    // be written whole (or, for a replacing file, not be put in place), with the reason in
    // closeError; a replacing file then keeps its old content.
    virtual bool closeCout();
    // Closes a named file; afterwards no file is current. True when no file was ever opened; false
    // when the name is not open (closeError empty) or the file could not be written whole (the
    // reason in closeError).
    virtual bool closeFile(const std::string& name);
    // Whether the named file is in the table of open files.
    bool isFileOpen(const std::string& name) const;
    // As initCout(name, true) for a file whose text replaces the file only once closeCout
    // completes it (TKI_replacingFile.h): until then, and when that fails, the file keeps its old
    // content. A name open already is used as it is. False, with nothing changed, when the file
    // cannot be written; the reason is in closeError.
    bool initCoutReplacing(const char* name);
    // Closes the current file without completing it: a replacing file keeps its old content, and
    // nothing of the new text is left anywhere. Then returns to the stream before it.
    void abandonCout();
    // The reason of the last failed closeCout, closeFile or initCoutReplacing.
    const std::string& closeError() const { return m_closeError; }
    // The current stream; a stream that writes nowhere when none is current.
    virtual std::ostream& handleCout();
    virtual bool hasNoCurrentStream() const;
    // Writes the text to the named file (opened emptied on first use) without changing the
    // current stream.
    virtual std::ostream& writeToFile(const char* name, const char* text);

    // The text of the current string stream, which is dropped; then returns to the stream before
    // it. Empty when no string stream is current.
    std::string str();
    // Makes the last stream of the stack current again.
    void restart();
    // Finishes the main page and the text log, drops the string streams and closes the named
    // files. The internal-calculation page stays as it is.
    void close();
    // Finishes and closes the open internal-calculation page; its record stays.
    void closePoint();
    // link and second of the record of `label`; false, leaving them untouched, without one.
    bool getLogFileInfo(const std::string& label, std::string& link, std::string& second) const;
    // True while an internal-calculation page is open.
    bool isPointLogOpen() const;
    // The generated-function splitter is never active: the text comes back unchanged and its
    // line ends are counted.
    std::string analizeSplit(const std::string& text);

    void setExecDir(const std::string& folder);
    const std::string& execDir() const;
    void setDestinationPath(const std::string& path);
    const std::string& destinationPath() const;
    void stopSplitFunction();
    bool isSplitFuncsActive() const;
    void setPrecisionInActualStream(int digits);
    TKI_ofstream* currentOfstream() const;
    std::string currentOfstreamFileName() const;
    std::string currentOstrstreamName() const;
    // Names of earlier current streams, the last pushed last.
    const std::list<std::string>& streamStack() const;

private:
    // The manager's fatal action; without a manager the process aborts.
    void applyFatalAction();
    // The path of a registered name: relative names go to the destination path.
    std::string registeredPath(const std::string& name) const;
    // Enters an opened file under its name and makes it the current stream.
    void makeCurrent(const std::string& name, std::unique_ptr<TKI_ofstream> stream);
    // Flushes and closes a file (a replacing one is completed, or abandoned when `complete` is
    // false); false with the reason in m_closeError when it could not be written whole.
    bool finishFile(TKI_ofstream& file, bool complete);
    // Takes the current file out of the table, then returns to the stream before it.
    void dropCurrentFile();
    std::string currentStreamName() const;
    void pushCurrentName();
    // A name placed in the log folder.
    std::string inLogFolder(const std::string& name) const;
    void openMainPage();
    // Opens the internal-calculation page of currentCalcLogName; false, opening nothing, when
    // its label has a record already.
    bool openPointPage();

    using t_fileMap = std::map<std::string, std::unique_ptr<TKI_ofstream>>;
    using t_stringStreamMap = std::map<std::string, std::unique_ptr<std::ostringstream>>;

    // Both maps are made on first use; "no map" and "an empty map" answer differently.
    std::unique_ptr<t_fileMap> m_files;
    std::unique_ptr<t_stringStreamMap> m_stringStreams;
    bool m_logActive = false;
    std::unique_ptr<TKI_ofstream> m_htmlMain;
    std::unique_ptr<TKI_ofstream> m_htmlPoint;
    std::unique_ptr<TKI_ofstream> m_textLog;
    // Set once the main page and the text log have been opened by this handler: opened again
    // (after close), they are continued rather than emptied.
    bool m_htmlMainStarted = false;
    bool m_textLogStarted = false;
    std::string m_logFolder;
    TKI_ofstream* m_currentFile = nullptr;
    std::string m_currentFileName;
    std::ostringstream* m_currentStringStream = nullptr;
    std::string m_currentStringStreamName;
    std::list<std::string> m_streamStack;
    std::string m_destinationPath;
    std::string m_closeError;
    std::string m_splitTexts[5];
    int m_splitLineLimit = 0;
    int m_splitLineCount = 0;
    int m_splitFunctionNumber = -1;
    TKI_output* m_output;
    std::map<std::string, t_calcLogRecord> m_calcLogs;
    TKI_manager* m_manager;
};
