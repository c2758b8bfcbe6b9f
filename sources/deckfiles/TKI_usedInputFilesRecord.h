#pragma once
// The used-input-files record: an XML file (root "usedInputFiles", version "1.0") that lists what
// a run depended on: the input files it registered (usedInputFileRegistry), the deck variables
// of category "EXPERIMENT_VAR" (globalDeckVarMap), the variables given a bound law
// (boundLawVariableNames) and a count of partition constraints. A later run reads it back into
// the same three collections.
//
// Attribute values are written with '&', '<', '>' and '"' as entities (and line feeds and a
// trailing '\' as character references), so that any name, path or value reads back as it was.
#include <string>

// Writes the record and then empties the registry of used input files (the deck variables and
// the bound-law names stay). An empty file name writes nothing and answers true. The record
// replaces the file once written whole (core/TKI_replacingFile.h). A file that cannot be opened
// writes "Error: cannot open file <name> for writing results." on standard output and answers
// false; so does a record that could not be written whole, which leaves the old file as it was.
// The registry is then kept, and `reason` (when given) gets the system's reason. A null count is
// written as 0.
bool writeUsedInputFiles_1_0(const std::string& fileName, const std::string& library,
                             const std::string& component, const std::string& partition,
                             const std::string& experiment, const std::string& date,
                             const std::string& time, const int* partitionConstraints,
                             std::string* reason = nullptr);

// Reads a record back. A missing file replaces `errors` with "File <name> not found " and
// answers false with the collections untouched. Otherwise the three collections are emptied
// and both counts set to 0, then every "rfile" and "rvar" is entered (the first of a name
// wins) and counted, every "rboundlaw" added; "partitionConstraints" must hold an integer,
// which is not kept; other elements are skipped. A document that does not load (not XML, root
// or version wrong) or an element without a required attribute answers false with the XML
// layer's message appended to `errors`; what was read before stays. Null counts are allowed.
bool readUsedInputFiles(const std::string& fileName, int* fileCount, int* variableCount,
                        std::string& errors);
