#pragma once
// Path texts: the small tests and splits used on file names throughout the runtime, and the
// escaping of upper-case letters that keeps names made from model names distinct on file
// systems that ignore case. No function reads the settings or the file system.
#include <string>

// True when the path contains ':', begins with '/', or is longer than two characters and
// begins with two backslashes.
bool isAbsolutePath(const std::string& path);
// Turns every separator into '/' (or '\' when toForward is false) and collapses doubled
// separators, keeping the two leading ones of a network name given with backslashes.
// Always returns true.
bool normalizePathSeparators(std::string& path, bool toForward = true);
// True when the path ends with '/' or '\'.
bool endsWithPathSeparator(const std::string& path);
// The text up to and including the last separator after normalising to '/'; "" when none.
std::string pathDirectory(const std::string& path);
// The text after the last '/' or '\'; the whole path when it has neither.
std::string pathFileName(const std::string& path);
// From the first '.' of the file part to the end ("dir/a.tar.gz" gives ".tar.gz"); "" when the
// file part has no '.'.
std::string pathExtension(const std::string& path);
// Writes every upper-case letter as '+' followed by its lowercase mapping; invalid UTF-8 comes
// back unchanged.
std::string escapeUpperCase(const std::string& text);
// The inverse: '+' followed by a code point other than '+' becomes that code point's uppercase
// mapping; invalid UTF-8 comes back unchanged.
std::string unescapeUpperCase(const std::string& text);
