/*
 * Writes messages to a text log and to HTML pages, and keeps named files and string streams of
 * which at most one is current. Logs are opened by the first text written while logging is active,
 * and close() ends the main page and the text log with a footer. Making another file or string
 * stream current puts the name of the previous one on a stack, and closeCout(), abandonCout() and
 * str() go back to it through restart(). The maps own the streams; the current pointers only
 * borrow from them and must be cleared whenever an entry goes.
 */
#include "core/TKI_error_handler.h"

#include <cstdlib>

#include "core/TKI_dates.h"
#include "core/TKI_files.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_output.h"
#include "core/TKI_pathText.h"
#include "core/TKI_productIdentity.h"
#include "core/TKI_replacingFile.h"

// The label under which openPointPage opens the next calculation page. It is shared by the whole
// process, and constructing a handler empties it.
std::string currentCalcLogName;

namespace {

// Numbers the string streams opened without a name, for the whole process.
int unnamedStreamCounter = 0;
// Numbers the internal-calculation pages opened without a label, for the whole process.
int calcPageCounter = 0;

const char* const textLogFileName = "simulation.log.txt";

// A std::string must not be built from a null pointer, so null counts as empty text here.
std::string textOf(const char* text)
{
    return text != nullptr ? text : std::string();
}

// The stream of handleCout while no stream is current: never opened, so it writes nowhere.
std::ostream& nowhereStream()
{
    static std::ofstream stream;
    return stream;
}

}  // namespace

TKI_error_handler::TKI_error_handler(TKI_manager* manager, TKI_output* output)
    : m_output(output), m_manager(manager)
{
    currentCalcLogName.clear();
}

TKI_error_handler::~TKI_error_handler()
{
    // Files opened through initCoutReplacing and not yet closed count as incomplete here and are
    // abandoned.
    close();
}

// An empty folder keeps the one set before, so logging can be switched off and on without naming
// it again. Logs that are already open stay where they are, because the folder is read only when a
// file is opened.
void TKI_error_handler::setLogIsActive(bool active, const std::string& folder)
{
    m_logActive = active;
    if (!folder.empty())
        m_logFolder = folder;
}

bool TKI_error_handler::logIsActive() const
{
    return m_logActive;
}

void TKI_error_handler::reportSoftwareError(int, const char*, int, const char*)
{
}

void TKI_error_handler::handleSoftwareError(t_errorSeverity severity, const char* file, int line,
                                            const std::string& message, const char*)
{
    const std::string report = "Assertion violation: " + message + "\nFile: " + textOf(file) +
                               "\nLine: " + std::to_string(line) + "\n";
    // Sent before the fatal action, since without a manager that action aborts the process and
    // nothing after it would run.
    if (m_output != nullptr)
        m_output->send(report);
    if (severity == SW_FATAL)
        applyFatalAction();
}

void TKI_error_handler::reportSystemError(int severity, const char*, const char*)
{
    if (severity == 3)
        applyFatalAction();
}

void TKI_error_handler::reportUserError(int, const char*)
{
}

void TKI_error_handler::applyFatalAction()
{
    // Without a manager there is no "FATAL_ACTION" to read, which counts as "abort".
    if (m_manager == nullptr)
        std::abort();
    m_manager->applyFatalAction();
}

std::string TKI_error_handler::inLogFolder(const std::string& name) const
{
    // With no folder the bare name is used, relative to the current folder; joining with "/"
    // regardless would point to the root of the file system.
    return m_logFolder.empty() ? name : m_logFolder + "/" + name;
}

// --- text log -------------------------------------------------------------------------------

bool TKI_error_handler::writeTextLog(bool, double, const char*, const char* text)
{
    // Text dropped because logging is off is not a failure, so the caller still gets true.
    if (!m_logActive)
        return true;
    if (!m_textLog) {
        // The folder may not exist yet: nothing else makes it before the first HTML message.
        if (!m_logFolder.empty() && !directoryExists(m_logFolder))
            createDirectoryPath(m_logFolder);
        // A log that cannot be opened stays a failed stream that drops every text. Opened again
        // after close, the log goes on after what it holds.
        m_textLog = std::make_unique<TKI_ofstream>(
            inLogFolder(textLogFileName),
            TKI_modeOut | (m_textLogStarted ? TKI_modeApp : TKI_modeTrunc));
        // Set only once the file has really opened: after a failed attempt and a close() the next
        // one still truncates, while after a successful one it appends.
        m_textLogStarted = m_textLogStarted || m_textLog->is_open();
    }
    *m_textLog << textOf(text);
    // Flushed after every text because std::abort, which a fatal error can lead to, does not flush
    // open streams.
    m_textLog->flush();
    return true;
}

// --- HTML log -------------------------------------------------------------------------------

void TKI_error_handler::openMainPage()
{
    // Creating the subfolder's path also brings the log folder above it into being, so this has to
    // happen before the main page is opened in that folder.
    std::string subfolder = inLogFolder(htmlLogSubfolderName);
    normalizePathSeparators(subfolder, true);
    if (!directoryExists(subfolder))
        createDirectoryPath(subfolder);

    const bool deck = m_manager != nullptr && m_manager->isDeck();
    if (!deck) {
        std::string cssFolder = subfolder + "/css/";
        normalizePathSeparators(cssFolder, true);
        if (!directoryExists(cssFolder))
            createDirectoryPath(cssFolder);
        // Without an installation directory the sources would name system folders such as
        // "/etc/": nothing is copied then.
        const std::string installation = TKI_manager::installationDir(m_manager);
        if (!installation.empty()) {
            for (const TKI_htmlResource& resource : htmlLogResources()) {
                std::string source = installation + resource.installFolder + resource.file;
                normalizePathSeparators(source, true);
                const std::string target = cssFolder + resource.file;
                // A file already in the css folder is left alone, even when the installation holds
                // a different one.
                if (!fileExists(target))
                    copyFile(source, target);
            }
        }
    }

    // Opened again after close, the page goes on after what it holds, with a body of its own.
    m_htmlMain = std::make_unique<TKI_ofstream>(
        inLogFolder(htmlMainPageFileName()),
        TKI_modeOut | (m_htmlMainStarted ? TKI_modeApp : TKI_modeTrunc));
    *m_htmlMain << (m_htmlMainStarted ? htmlMainPageContinuation() : htmlMainPageHead(deck));
    // A page that could not be opened has no head yet: the next attempt writes it.
    m_htmlMainStarted = m_htmlMainStarted || m_htmlMain->is_open();
}

// Opens the page of the calculation named by currentCalcLogName and records its link. It returns
// false, with nothing opened, when that label already has a record.
bool TKI_error_handler::openPointPage()
{
    const std::string label = currentCalcLogName;
    // A calculation without a label gets a fresh page with its own number each time: its record
    // is replaced by the newer one. A label seen before keeps its first record and its page,
    // which opening the page again would empty.
    if (!label.empty() && m_calcLogs.count(label) != 0)
        return false;
    // The counter moves only for an empty label; a labelled page passes 0 and uses up no number.
    const std::string fileName = htmlCalcPageFileName(label, label.empty() ? ++calcPageCounter : 0);
    m_htmlPoint = std::make_unique<TKI_ofstream>(
        inLogFolder(htmlLogSubfolderName) + "/" + fileName, TKI_modeOut | TKI_modeTrunc);

    // Unlabelled pages share the record under the empty key, so getLogFileInfo with an empty label
    // gives the link of the newest one.
    t_calcLogRecord& record = m_calcLogs[label];
    record.label = label;
    // Borrowed from m_htmlPoint; closePoint clears it before the stream is destroyed.
    record.page = m_htmlPoint.get();
    record.link = std::string(htmlLogSubfolderName) + "/" + fileName;
    record.second.clear();

    const bool deck = m_manager != nullptr && m_manager->isDeck();
    *m_htmlPoint << htmlCalcPageHead(deck);
    return true;
}

bool TKI_error_handler::htmlLogTakes() const
{
    return m_logActive;
}

bool TKI_error_handler::writeHtmlLog(bool pointLog, double, const char*, const char* text)
{
    if (!m_logActive)
        return true;
    // The main page comes first even for text meant for a calculation page, because opening it
    // creates the subfolder that page is written to.
    if (!m_htmlMain)
        openMainPage();
    // When the label already has a record, the text goes to neither page and the caller learns it
    // from the false result.
    if (pointLog && !m_htmlPoint && !openPointPage())
        return false;
    TKI_ofstream& page = pointLog && m_htmlPoint ? *m_htmlPoint : *m_htmlMain;
    page << textOf(text);
    return true;
}

void TKI_error_handler::closePoint()
{
    if (!m_htmlPoint)
        return;
    std::string date;
    std::string time;
    currentDateAndTime(date, time);
    *m_htmlPoint << htmlCalcPageFooter(date, time);
    m_htmlPoint->close();
    // The records outlive the page: the label and the link stay available to getLogFileInfo, and
    // only the pointer to the stream about to be destroyed is cleared.
    for (auto& entry : m_calcLogs) {
        if (entry.second.page == m_htmlPoint.get())
            entry.second.page = nullptr;
    }
    m_htmlPoint.reset();
}

bool TKI_error_handler::isPointLogOpen() const
{
    return m_htmlPoint != nullptr;
}

void TKI_error_handler::createLogAux(const char* file, const char* body, const char* title)
{
    if (!m_logActive || file == nullptr || body == nullptr)
        return;
    // Written under the name as given; the log folder is not put in front.
    writeStringToFile(file, htmlAuxPage(body, title));
}

// An unknown label leaves `link` and `second` as they were. The link starts at the HTML subfolder,
// so it is relative to the folder that holds the main page.
bool TKI_error_handler::getLogFileInfo(const std::string& label, std::string& link,
                                       std::string& second) const
{
    const auto found = m_calcLogs.find(label);
    if (found == m_calcLogs.end())
        return false;
    link = found->second.link;
    second = found->second.second;
    return true;
}

// --- named files and string streams ---------------------------------------------------------

std::string TKI_error_handler::currentStreamName() const
{
    return !m_currentFileName.empty() ? m_currentFileName : m_currentStringStreamName;
}

// Must run before the caller overwrites the current names. With nothing current it pushes nothing,
// so the stack holds no empty names.
void TKI_error_handler::pushCurrentName()
{
    const std::string name = currentStreamName();
    if (!name.empty())
        m_streamStack.push_back(name);
}

std::string TKI_error_handler::registeredPath(const std::string& name) const
{
    // Plain concatenation, so the destination path has to end with its separator: "out/" and
    // "a.txt" give "out/a.txt", while "out" would give "outa.txt".
    return isAbsolutePath(name) ? name : m_destinationPath + name;
}

// `stream` is null when the name is already registered. The registered stream is then used again
// and goes on from where it stood, so callers must pass a stream for every new name.
void TKI_error_handler::makeCurrent(const std::string& name, std::unique_ptr<TKI_ofstream> stream)
{
    auto found = m_files->find(name);
    if (found == m_files->end()) found = m_files->emplace(name, std::move(stream)).first;
    pushCurrentName();
    m_currentFile = found->second.get();
    m_currentFileName = name;
    m_currentStringStream = nullptr;
    m_currentStringStreamName.clear();
}

// `truncate` counts only when the file is opened here; a file still registered is resumed as it
// is. A failed open returns before makeCurrent, so the current stream and the stack stay
// unchanged.
bool TKI_error_handler::initCout(const char* name, bool truncate)
{
    const std::string fileName = textOf(name);
    // Asking again for the current file pushes nothing, so one closeCout is enough however often
    // it was asked for.
    if (fileName == m_currentFileName)
        return true;
    if (!m_files)
        m_files = std::make_unique<t_fileMap>();
    std::unique_ptr<TKI_ofstream> stream;
    if (m_files->count(fileName) == 0) {
        stream = std::make_unique<TKI_ofstream>(
            registeredPath(fileName), TKI_modeOut | (truncate ? TKI_modeTrunc : TKI_modeApp));
        if (stream->fail())
            return false;
    }
    makeCurrent(fileName, std::move(stream));
    return true;
}

// Shares the map with the ordinary files, and finishFile later tells the two kinds apart. A name
// already registered by initCout remains an ordinary file. When the file cannot be begun,
// m_closeError receives the reason.
bool TKI_error_handler::initCoutReplacing(const char* name)
{
    const std::string fileName = textOf(name);
    if (fileName == m_currentFileName)
        return true;
    if (!m_files)
        m_files = std::make_unique<t_fileMap>();
    std::unique_ptr<TKI_replacingFile> stream;
    if (m_files->count(fileName) == 0) {
        stream = std::make_unique<TKI_replacingFile>();
        m_closeError.clear();
        if (!stream->begin(registeredPath(fileName), m_closeError))
            return false;
    }
    makeCurrent(fileName, std::move(stream));
    return true;
}

void TKI_error_handler::initCoutStream(const char* name)
{
    std::string streamName = textOf(name);
    if (streamName == m_currentStringStreamName)
        return;
    if (streamName.empty())
        streamName = "_def_stream_" + std::to_string(unnamedStreamCounter++);
    if (!m_stringStreams)
        m_stringStreams = std::make_unique<t_stringStreamMap>();
    auto found = m_stringStreams->find(streamName);
    if (found == m_stringStreams->end()) {
        auto stream = std::make_unique<std::ostringstream>();
        // With 17 significant digits a double written as text reads back as the same value. This
        // is set at creation only, so a resumed stream keeps any precision given to it since.
        stream->precision(17);
        found = m_stringStreams->emplace(streamName, std::move(stream)).first;
    }
    pushCurrentName();
    m_currentStringStream = found->second.get();
    m_currentStringStreamName = streamName;
    m_currentFile = nullptr;
    m_currentFileName.clear();
}

// Ends a file without removing it from the map. `complete` matters only for a replacing file,
// which is committed or abandoned; an ordinary file is closed the same way in both cases. On
// failure m_closeError holds the reason.
bool TKI_error_handler::finishFile(TKI_ofstream& file, bool complete)
{
    m_closeError.clear();
    if (auto* replacing = dynamic_cast<TKI_replacingFile*>(&file)) {
        if (complete)
            return replacing->commit(m_closeError);
        replacing->abandon();
        return true;
    }
    file.flush();
    file.close();
    // Asked only after flush and close, because buffered text may fail to reach the disk as late
    // as that; an earlier write error is still set in the stream's state.
    if (!file.fail())
        return true;
    m_closeError = file.writeFailureText();
    return false;
}

void TKI_error_handler::dropCurrentFile()
{
    // Erasing destroys the stream, so it must have been finished before, and the pointer is
    // cleared before restart() picks the previous one.
    m_files->erase(m_currentFileName);
    m_currentFile = nullptr;
    m_currentFileName.clear();
    restart();
}

bool TKI_error_handler::closeCout()
{
    if (m_currentFile == nullptr)
        return true;
    // The file is dropped even when writing it failed; the result is kept aside because the stream
    // no longer exists afterwards.
    const bool written = finishFile(*m_currentFile, true);
    dropCurrentFile();
    return written;
}

void TKI_error_handler::abandonCout()
{
    if (m_currentFile == nullptr)
        return;
    finishFile(*m_currentFile, false);
    dropCurrentFile();
}

// Gives true while no file map exists, but false for an unknown name once there is one. A false
// result with m_closeError empty therefore means that the name was not registered.
bool TKI_error_handler::closeFile(const std::string& name)
{
    if (!m_files)
        return true;
    m_closeError.clear();
    const auto found = m_files->find(name);
    if (found == m_files->end())
        return false;
    // Another file that is current stays current.
    if (found->second.get() == m_currentFile) {
        // Unlike closeCout this does not call restart(): after the current file is closed by name
        // nothing is current, and handleCout writes nowhere until a stream is made current again.
        m_currentFile = nullptr;
        m_currentFileName.clear();
    }
    const bool written = finishFile(*found->second, true);
    m_files->erase(found);
    return written;
}

bool TKI_error_handler::isFileOpen(const std::string& name) const
{
    return m_files && m_files->count(name) != 0;
}

// Callers can write without checking first: with nothing current the text is dropped, and
// hasNoCurrentStream() tells that case apart.
std::ostream& TKI_error_handler::handleCout()
{
    if (m_currentFile != nullptr)
        return *m_currentFile;
    if (m_currentStringStream != nullptr)
        return *m_currentStringStream;
    return nowhereStream();
}

bool TKI_error_handler::hasNoCurrentStream() const
{
    return m_currentFile == nullptr && m_currentStringStream == nullptr;
}

// Leaves the current stream and the stack alone. The file stays registered and open, so later
// calls add to it until closeFile or close. One that fails to open is not registered, so the next
// call tries again.
std::ostream& TKI_error_handler::writeToFile(const char* name, const char* text)
{
    const std::string fileName = textOf(name);
    if (!m_files)
        m_files = std::make_unique<t_fileMap>();
    auto found = m_files->find(fileName);
    if (found == m_files->end()) {
        // A file not registered yet is created under its name as given.
        auto stream = std::make_unique<TKI_ofstream>(fileName, TKI_modeOut | TKI_modeTrunc);
        if (stream->fail())
            return nowhereStream();
        found = m_files->emplace(fileName, std::move(stream)).first;
    }
    *found->second << textOf(text);
    return *found->second;
}

// Taking the text also ends the stream: it is removed and the previous one becomes current, so a
// second call does not return the same text.
std::string TKI_error_handler::str()
{
    if (m_currentStringStream == nullptr)
        return std::string();
    // Copied out before the erase below destroys the stream that holds it.
    const std::string text = m_currentStringStream->str();
    m_stringStreams->erase(m_currentStringStreamName);
    m_currentStringStream = nullptr;
    m_currentStringStreamName.clear();
    restart();
    return text;
}

void TKI_error_handler::restart()
{
    if (m_streamStack.empty())
        return;
    const std::string name = m_streamStack.back();
    // Files are searched before string streams, so a name used for both resumes the file.
    if (m_files) {
        const auto file = m_files->find(name);
        if (file != m_files->end()) {
            m_currentFile = file->second.get();
            m_currentFileName = name;
            m_currentStringStream = nullptr;
            m_currentStringStreamName.clear();
            m_streamStack.pop_back();
            return;
        }
    }
    m_currentFile = nullptr;
    m_currentFileName.clear();
    m_currentStringStream = nullptr;
    m_currentStringStreamName.clear();
    if (!m_stringStreams) {
        m_streamStack.pop_back();
        return;
    }
    const auto stream = m_stringStreams->find(name);
    if (stream != m_stringStreams->end()) {
        m_currentStringStream = stream->second.get();
        m_currentStringStreamName = name;
        m_streamStack.pop_back();
    }
}

void TKI_error_handler::close()
{
    std::string date;
    std::string time;
    // Read once, so both footers carry the same date and time.
    if (m_htmlMain || m_textLog)
        currentDateAndTime(date, time);
    if (m_htmlMain) {
        *m_htmlMain << htmlMainPageFooter(date, time);
        m_htmlMain->close();
        m_htmlMain.reset();
    }
    if (m_textLog) {
        *m_textLog << "(Document generated automatically with " << getProductName()
                   << " Version: " << getProductVersion() << " Date: " << date
                   << " Time: " << time << ")\n";
        m_textLog->close();
        m_textLog.reset();
    }
    // Text still held in string streams is discarded; str() has to be called before if it is
    // wanted.
    m_stringStreams.reset();
    if (m_files) {
        // A replacing file nobody completed keeps the file's old content.
        for (auto& entry : *m_files)
            finishFile(*entry.second, false);
        m_files.reset();
    }
    // These pointed into the maps just released, so they must not outlive them.
    m_currentFile = nullptr;
    m_currentFileName.clear();
    m_currentStringStream = nullptr;
    m_currentStringStreamName.clear();
}

// --- accessors and the generated-function splitter -------------------------------------------

std::string TKI_error_handler::analizeSplit(const std::string& text)
{
    for (const char c : text) {
        if (c == '\n')
            ++m_splitLineCount;
    }
    return text;
}

// Sets the same folder as setLogIsActive, but also accepts an empty one, which sends logs opened
// later to the current folder.
void TKI_error_handler::setExecDir(const std::string& folder)
{
    m_logFolder = folder;
}

const std::string& TKI_error_handler::execDir() const
{
    return m_logFolder;
}

void TKI_error_handler::setDestinationPath(const std::string& path)
{
    m_destinationPath = path;
}

const std::string& TKI_error_handler::destinationPath() const
{
    return m_destinationPath;
}

void TKI_error_handler::stopSplitFunction()
{
    for (std::string& text : m_splitTexts)
        text.clear();
    m_splitLineLimit = 0;
    m_splitLineCount = 0;
    // Zero is a valid function number, so -1 marks the splitter as inactive for
    // isSplitFuncsActive.
    m_splitFunctionNumber = -1;
}

bool TKI_error_handler::isSplitFuncsActive() const
{
    return m_splitFunctionNumber >= 0;
}

// The precision belongs to the stream current now and does not carry over to the next one.
void TKI_error_handler::setPrecisionInActualStream(int digits)
{
    handleCout().precision(digits);
}

// Null while a string stream or nothing is current. The pointer is borrowed and ends with the
// closing of that file.
TKI_ofstream* TKI_error_handler::currentOfstream() const
{
    return m_currentFile;
}

std::string TKI_error_handler::currentOfstreamFileName() const
{
    return m_currentFileName;
}

std::string TKI_error_handler::currentOstrstreamName() const
{
    return m_currentStringStreamName;
}

const std::list<std::string>& TKI_error_handler::streamStack() const
{
    return m_streamStack;
}
