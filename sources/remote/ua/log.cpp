/*
 * Turns log calls into timestamped lines on a C stream. The variadic functions format their
 * arguments with formatStringV and pass on finished text, while the Logger closures receive text
 * that is already finished. Lines for standard output or a given stream end in printLine, which
 * adds time, level and category, so they have the same shape.
 */
#include "remote/ua/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/TKI_stringUtils.h"

namespace ua {

namespace {

void printLine(std::FILE* out, LogLevel level, LogCategory category, const std::string& text)
{
    auto now = std::chrono::system_clock::now();
    // strftime has no field for milliseconds, so they are split off here: 1714564800123 gives
    // 1714564800 seconds for the stamp and 123 for the suffix.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc;
    // gmtime_r fills the caller's struct, so threads that log at once do not share the static
    // buffer of gmtime.
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    std::fprintf(out, "[%s.%03d (UTC+0000)] %s/%s\t%s\n", stamp, static_cast<int>(ms % 1000),
                 logLevelName(level), logCategoryName(category), text.c_str());
    // Flushed for each line, so that the last lines are out even if the process ends abruptly.
    std::fflush(out);
}

}  // namespace

const char* logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace: return "trace";
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warn";
    case LogLevel::Error: return "error";
    case LogLevel::Fatal: return "fatal";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

const char* logCategoryName(LogCategory category)
{
    switch (category) {
    case LogCategory::Network: return "network";
    case LogCategory::SecureChannel: return "channel";
    case LogCategory::Session: return "session";
    case LogCategory::Server: return "server";
    case LogCategory::Client: return "client";
    case LogCategory::Userland: return "userland";
    }
    return "?";
}

void logStdout(LogLevel level, LogCategory category, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args, false);
    va_end(args);
    printLine(stdout, level, category, text);
}

Logger stdoutLogger()
{
    return [](LogLevel level, LogCategory category, const std::string& text) {
        printLine(stdout, level, category, text);
    };
}

Logger streamLogger(std::FILE* out)
{
    return [out](LogLevel level, LogCategory category, const std::string& text) {
        printLine(out, level, category, text);
    };
}

void logTo(const Logger& logger, LogLevel level, LogCategory category, const char* format, ...)
{
    // Calling an empty std::function would throw; testing it first also saves the formatting.
    if (!logger) return;
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args, false);
    va_end(args);
    logger(level, category, text);
}

}  // namespace ua
