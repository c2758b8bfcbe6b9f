// The output and file built-ins of model code: PRINT, WRITE and WRITES for the screen and the
// log, PRINTF, WRITEF, OPENF and CLOSEF for files kept open by the manager's log writer.
#include <cstdarg>
#include <iostream>
#include <sstream>
#include <string>

#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_stringUtils.h"
#include "MVC/MVC_stateFiles.h"
#include "kernel/INTEG_functions.h"

namespace {

const char* const kPrintTag = "DBG1";
const char* const kWriteKind = "WRITE";
const char* const kFilePrefix = "ERROR 2, File ";
const char* const kCannotOpen = " cannot be opened";
const char* const kNotFound = " not found";
// What catalogue 250 names for a model's own file that could not be written whole.
const char* const kCloseKind = "CLOSEF";
const char* const kEmptyWritefName = "ERROR: Used a WRITEF() function with an empty file name";
// Catalogue "RUV:99:002:03:98 Unable to open file \"%s\".\n" and "RUV:99:244:01:98 %s\n".
const int kUnableToOpenCode = 2;
const int kFatalTextCode = 244;

TKI_manager* managerOf(INTEG_topClass* model)
{
    return model != nullptr ? model->manager() : nullptr;
}

// The formatted text; the format error is printed when the text comes out empty.
std::string formatOutput(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::string formatOutput(const char* format, va_list args)
{
    if (format == nullptr) return std::string();
    std::string text = formatStringV(format, args, false);
    if (text.empty()) printFormatError(format);
    return text;
}

// One event-log message of the model with its own switches.
void logMessage(INTEG_topClass* model, TKI_manager* manager, const std::string& text, const char* kind)
{
    std::ostringstream message;
    message << text;
    const bool silent = model->silentMode();
    const bool toScreen = model->traceProgramme();
    const bool toLog = model->logProgramme();
    manager->logEvent(model->pointLogFlag, TKI_NO_LOG_TIME, kPrintTag, message, silent, toScreen, toLog,
                      model->debugLevel(), model->digits, kind, 0);
}

void writeFor(INTEG_topClass* model, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void writeFor(INTEG_topClass* model, const char* format, va_list args)
{
    TKI_manager* manager = managerOf(model);
    const std::string text = formatOutput(format, args);
    if (manager != nullptr && model->m_debugLevel > 0 && format != nullptr) {
        logMessage(model, manager, text, kWriteKind);
        return;
    }
    std::cout << text << std::flush;
}

// Opens or selects the path as the current file of the log writer.
bool selectFile(TKI_manager* manager, const std::string& path, bool truncate)
{
    return !path.empty() && manager->errors_initCout(path.c_str(), truncate);
}

void printFileMessage(const std::string& name, const char* what)
{
    std::cout << kFilePrefix << name << what << std::endl;
}

}  // namespace

void INTEG_functions::PRINT(const std::string& text)
{
    INTEG_topClass* model = mainModelPtr();
    TKI_manager* manager = managerOf(model);
    if (manager == nullptr) return;
    logMessage(model, manager, text, "");
}

void INTEG_functions::VYN_PRINT(const std::string& text)
{
    PRINT(text);
}

void INTEG_functions::PRINTF(const std::string& name, const std::string& text)
{
    INTEG_topClass* model = mainModelPtr();
    if (model == nullptr) return;
    const std::string path = expandFilePath(name);
    TKI_manager* manager = managerOf(model);
    if (manager == nullptr || !selectFile(manager, path, true)) {
        model->runErrReport(kUnableToOpenCode, name.c_str());
        return;
    }
    std::ostream& out = manager->errors_handleCout();
    if (!manager->errors_isSplitFuncsActive()) {
        manager->errors_setPrecisionInActualStream(model->digits);
        out << text << '\n';
        return;
    }
    std::ostringstream piece;
    piece.precision(model->digits);
    piece << text << '\n';
    out << manager->errors_analizeSplit(piece.str());
}

void INTEG_functions::VYN_PRINTF(const std::string& name, const std::string& text)
{
    PRINTF(name, text);
}

void INTEG_functions::WRITE(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFor(mainModelPtr(), format, args);
    va_end(args);
}

void INTEG_functions::WRITE(INTEG_topClass* object, const char* format, ...)
{
    // The function library lent to the object for the call detaches itself when it goes.
    INTEG_functions functions(object);
    va_list args;
    va_start(args, format);
    writeFor(functions.mainModelPtr(), format, args);
    va_end(args);
}

std::string INTEG_functions::WRITES(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatOutput(format, args);
    va_end(args);
    return text;
}

void INTEG_functions::WRITEF(const std::string& name, const char* format, ...)
{
    INTEG_topClass* model = mainModelPtr();
    TKI_manager* manager = managerOf(model);
    if (manager == nullptr) return;
    if (name.empty()) {
        model->runErrReport(kFatalTextCode, kEmptyWritefName);
        return;
    }
    if (!selectFile(manager, expandFilePath(name), true)) {
        printFileMessage(name, kCannotOpen);
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = formatOutput(format, args);
    va_end(args);
    manager->errors_handleCout() << text;
}

bool INTEG_functions::OPENF(const std::string& name, bool truncate)
{
    TKI_manager* manager = managerOf(mainModelPtr());
    if (manager == nullptr) return false;
    if (!selectFile(manager, expandFilePath(name), truncate)) {
        printFileMessage(name, kCannotOpen);
        return false;
    }
    return true;
}

bool INTEG_functions::CLOSEF(const std::string& name)
{
    TKI_manager* manager = managerOf(mainModelPtr());
    if (manager == nullptr) return false;
    const std::string path = expandFilePath(name);
    // The log writer answers true for any name while it has never opened a file.
    if (!manager->errors_isFileOpen(path)) {
        printFileMessage(name, kNotFound);
        return false;
    }
    if (!manager->errors_closeFile(path)) {
        // The text written to the file did not all reach it: a fatal write error, as for a save.
        const std::string reason = manager->errors_closeError();
        mainModelPtr()->runErrReport(stateWriteError, kCloseKind, path.c_str(), reason.c_str());
        return false;
    }
    return true;
}
