#pragma once
// The names of the variables that have a bound equation, gathered when a model numbers its
// variables; the used-input-files record lists one "rboundlaw" element per name. Process-wide,
// in byte order of the names, each name once.
#include <set>
#include <string>

extern std::set<std::string> boundLawVariableNames;
