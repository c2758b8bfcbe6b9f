#pragma once
// Log lines of the protocol layer. A Logger receives a level, a category and the finished text;
// the standard-output logger prints one line per call with the UTC time, the level and the
// category. Nothing that the layer logs holds a password or another secret.
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

namespace ua {

enum class LogLevel { Trace = 0, Debug = 1, Info = 2, Warning = 3, Error = 4, Fatal = 5 };
enum class LogCategory { Network = 0, SecureChannel = 1, Session = 2, Server = 3, Client = 4, Userland = 5 };

using Logger = std::function<void(LogLevel, LogCategory, const std::string&)>;

// Prints "[2024-05-01 12:00:00.000 (UTC+0000)] info/server\t<text>" and a line end to standard
// output (printf-style format, numbers in the "C" locale).
void logStdout(LogLevel level, LogCategory category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The standard-output logger as a Logger.
Logger stdoutLogger();
// The same lines on another stream, which must outlive the logger.
Logger streamLogger(std::FILE* out);

// Formats and hands a line to the logger (nothing when the logger is empty).
void logTo(const Logger& logger, LogLevel level, LogCategory category, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

const char* logLevelName(LogLevel level);
const char* logCategoryName(LogCategory category);

}  // namespace ua
