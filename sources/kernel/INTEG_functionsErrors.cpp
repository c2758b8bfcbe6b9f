// Errors raised by model code: reports with their own RUV code, assertion failures, catalogued
// messages with one text argument, and the STOP statement.
#include <cstdarg>
#include <string>

#include "core/INTEG_topClass.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_functions.h"

namespace {

// The room of the banner and of the message.
const std::size_t kBannerLimit = 400;
// Both limits count bytes, not characters, as cutAtCharacter() compares them with the string's
// size.
const std::size_t kMessageLimit = 5000;
// The assertion codes: one entry of the error lists per assertion site.
const int kFirstAssertCode = 212;
// The range includes both ends.
const int kLastAssertCode = 216;
// Catalogue 287 "STOP statement was called from the programme.", fatal.
const int kStopCode = 287;
const char* const kStopLine = "--- STOP SIMULATION --- \n";

// Cuts the text to at most `limit` bytes without splitting a UTF-8 sequence.
void cutAtCharacter(std::string& text, std::size_t limit)
{
    // Besides skipping short texts, this makes sure that text[end] below lies inside the string.
    if (text.size() <= limit) return;
    // The cut moves back while the first byte to be dropped is a continuation byte. With limit 5
    // and a two-byte character in bytes 4 and 5, byte 5 is a continuation, so end becomes 4 and
    // the whole character goes.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

void bannerWordAndLevel(int severity, const char*& word, int& level)
{
    switch (severity) {
    case 99:
        word = "FATAL";
        level = 3;
        break;
    case 9:
        word = "KILLPOINT";
        level = 2;
        break;
    case 8:
        word = "ERROR";
        level = 2;
        break;
    // Severities not listed above, 7 among them, count as warnings, so both outputs are set on
    // every path.
    default:
        word = "WARNING";
        level = 1;
        break;
    }
}

std::string banner(int code, int severity, int category, int source, const char* file, int line,
                   const char* path)
{
    const char* word = nullptr;
    int level = 0;
    bannerWordAndLevel(severity, word, level);
    std::string position;
    if (file != nullptr) {
        position = std::string("in file \"") + file + "\"";
        if (line > 0) position += " at line " + std::to_string(line) + " ";
    }
    const std::string pathText = std::string("path: ") + (path != nullptr ? path : ".");
    std::string text = formatString("***  %s level %d (code %s) %s %s ***", word, level,
                                    formatErrorCode(severity, code, category, source).c_str(),
                                    pathText.c_str(), position.c_str());
    cutAtCharacter(text, kBannerLimit);
    return text;
}

std::string message(int code, const char* format, va_list args)
{
    std::string text;
    // A failure while formatting must not escape: the error being reported would be lost and the
    // caller's va_end skipped. It ends as an empty text, which the next test replaces with a
    // fallback naming the code.
    try {
        text = formatStringV(format, args, false);
    } catch (...) {
        text.clear();
    }
    // A format that properly yields no text also gets the fallback.
    if (text.empty())
        return "Cannot prepare error message. Probably the error message (code " +
               std::to_string(code) + ") has a wrong format\n";
    cutAtCharacter(text, kMessageLimit);
    return text;
}

}  // namespace

bool INTEG_functions::issueError(int code, int severity, int category, int source,
                                 const char* file, int line, const char* path,
                                 const char* format, ...)
{
    INTEG_topClass* model = mainModelPtr();
    // Without a model nothing is formatted or reported, and false is returned.
    if (model == nullptr) return false;
    const std::string header = banner(code, severity, category, source, file, line, path);
    va_list args;
    va_start(args, format);
    const std::string text = message(code, format, args);
    va_end(args);
    std::string name;
    if (code >= kFirstAssertCode && code <= kLastAssertCode && file != nullptr)
        name = file + std::to_string(line);
    return model->reportModelError(code, severity, category, source, name, header.c_str(),
                                   text.c_str());
}

bool INTEG_functions::issueErrorAssert(int code, int severity, int category, int source,
                                       const char* file, int line, const char* path,
                                       const char* assertion, const char* format, ...)
{
    INTEG_topClass* model = mainModelPtr();
    if (model == nullptr) return false;
    const std::string header = banner(code, severity, category, source, file, line, path);
    va_list args;
    va_start(args, format);
    std::string text = message(code, format, args);
    va_end(args);
    const std::string name = assertion != nullptr ? assertion : "";
    // The name here is the assertion's own text, not its place. The prefix is added after
    // message() has cut the text, so the result can exceed the message limit. A null assertion
    // leaves the text bare and the name empty.
    if (assertion != nullptr) text = "Assertion violation(" + name + "): " + text;
    return model->reportModelError(code, severity, category, source, name, header.c_str(),
                                   text.c_str());
}

bool INTEG_functions::eRunErrReport(int number, std::string text)
{
    INTEG_topClass* model = mainModelPtr();
    if (model == nullptr) return false;
    // The result is whatever the model's report returns; false also stands for a missing model.
    return model->runErrReport(number, text.c_str());
}

void INTEG_functions::stopSimulation(const std::string& text)
{
    INTEG_topClass* model = mainModelPtr();
    if (model == nullptr) return;
    // The line is logged before the fatal report is raised, so the STOP text is handed to the log
    // whatever the report leads to. Without a model the statement has no effect.
    model->logLine("DBG0", kStopLine + text);
    model->runErrReport(kStopCode);
}
