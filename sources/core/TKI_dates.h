#pragma once
// Texts describing the moment and the machine: the local date and time in the fixed forms of the
// reports and logs, the operating system's version text, the user name, the list separator of
// the user's locale and the build's platform tag.
#include <ctime>
#include <string>

// date = "YYYY:MM:DD", time = "hh:mm:ss" of the current local time (read once); always true.
bool currentDateAndTime(std::string& date, std::string& time);
// "YYYY:MM:DD:hh:mm:ss" of the current local time; always true.
bool currentDateTimeStamp(std::string& stamp);

// The same texts for a given local time (fields as std::tm holds them).
void formatDateAndTime(const std::tm& local, std::string& date, std::string& time);
std::string formatDateTimeStamp(const std::tm& local);

// "Linux [Version <kernel release>]"; "Linux [Version Unknown]" when the release cannot be read.
std::string getWindowsVersionText();
// "USERNAME", else "USER", else the password database's name of the user; "" when none.
std::string getUserName();
// "," — or ";" when the user's locale writes ',' as its decimal point.
std::string getLocaleListSeparator();
// The build's platform and toolset tag (ZELINT_TOOLSET, "linux64_gcc").
std::string getPlatformTag();
