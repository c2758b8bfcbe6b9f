#pragma once
// The deck manifest (*.deckspec): the single source of a sample deck's names, storage,
// categories, visibility, boxes and sparsity, from which tesk_gen writes the symbol table, the
// storage-index header, the supplier configuration's variables and the sparsity record.
//
// Sections (the format, line by line, is described in readManifest's comment in the .cpp and in
// every manifest's head): [partition] identity, [storage] vector sizes, [types] enumeration
// types, [vars] variables in symbol-table order, [aliases], [boundaries], [boxes] (solution boxes),
// [residue-boxes], [dbgvars], [dbgboxes], [deck-only] built-in experiment variables shown by the
// deck, [sparsity] one row per residue, [tables] interpolation tables of the shared data file,
// [fmi] the deck as an FMU (its modelDescription.xml is written only with this section).
//
// readManifest throws GEN_error on the first malformed line; checkManifest then lists every
// inconsistency (names, storage slots, categories, boxes, visibility, sparsity) at once.
#include <map>
#include <string>
#include <vector>

#include "GEN_deckData.h"

enum class GEN_visibility { NO, PUBLIC, PRIVATE };

// "PUBLIC", "PRIVATE" or "NO".
const char* visibilityWord(GEN_visibility visibility);

// A position in one of the model's vectors: "dyn[0]".
struct GEN_place {
    std::string vector;
    int index = -1;
};

struct GEN_type {
    int line = 0;
    std::string name;
    std::string kind;  // ENUM or SET_OF
    GEN_place store;
    std::vector<std::pair<std::string, int>> literals;  // name, value
};

struct GEN_var {
    int line = 0;
    std::string name;
    std::string type;
    std::string category;
    GEN_place store;
    std::string units;
    // The default as written; for a constant taken from the data file, the data file's text.
    std::string initial;
    bool initialFromData = false;
    bool hasRange = false;
    std::string minText, maxText;
    double minValue = 0.0, maxValue = 0.0;
    GEN_visibility deckIn = GEN_visibility::NO;
    GEN_visibility deckOut = GEN_visibility::NO;
    int valueReference = 0;  // FMI value reference; 0 when the variable is not FMI-visible
    bool editable = false, traced = false, stored = false;
    bool hasCandidates = false;
    std::string candidates;
    // The FMI causality, variability and initial the manifest gives (option fmi=WORD[,WORD...])
    // where the category does not tell them (GEN_modelDescription.h); empty when not given.
    std::string fmiCausality, fmiVariability, fmiInitial;
};

struct GEN_alias {
    int line = 0;
    std::string name;
    std::string target;
    GEN_visibility deckIn = GEN_visibility::NO;
    GEN_visibility deckOut = GEN_visibility::NO;
};

struct GEN_boundary {
    int line = 0;
    std::string name;
    int selection = 0;  // position in boundLawSelections
    int law = 0;        // bound law number, 0 when none
};

struct GEN_box {
    int line = 0;
    int number = 0;
    std::string kind;
    std::vector<std::string> members;
    std::string label;
};

struct GEN_residueBox {
    int line = 0;
    int box = 0;
    int offset = 0;
    std::vector<std::string> unknowns;
};

struct GEN_debugEntry {
    int line = 0;
    std::string name;
    int number = 0;  // calculation position (dbgvars) or box number (dbgboxes)
};

struct GEN_deckOnly {
    int line = 0;
    std::string name;
    std::string value;
    GEN_visibility deckIn = GEN_visibility::NO;
    GEN_visibility deckOut = GEN_visibility::NO;
    std::string candidates;
    // Filled by checkManifest from the runtime's own table of built-in variables.
    std::string type;
};

struct GEN_sparsityRow {
    int line = 0;
    int residue = 0;
    std::vector<std::string> unknowns;
};

struct GEN_table {
    int line = 0;
    std::string name;
    std::string type;  // TABLE_1D or TABLE_2D
    GEN_place store;
    const GEN_dataTable* data = nullptr;  // set by checkManifest
};

// The deck as an FMU ([fmi]): its GUID and the number of its event indicators (the model's
// event conditions).
struct GEN_fmi {
    bool present = false;
    int line = 0;
    std::string guid;
    int eventIndicators = -1;
};

struct GEN_partition {
    std::string library, component, partition, experiment;
    std::string version, libsVersion, description, cardpackTitle;
    std::string dataFile;  // as written, relative to the manifest's folder; may be empty
};

struct GEN_manifest {
    std::string path;
    GEN_partition partition;
    std::map<std::string, int> sizes;  // vector name -> size, from [storage]
    std::map<std::string, int> sectionLines;  // section name -> line of its head
    std::vector<GEN_type> types;
    std::vector<GEN_var> vars;
    std::vector<GEN_alias> aliases;
    std::vector<GEN_boundary> boundaries;
    std::vector<GEN_box> boxes;
    std::vector<GEN_residueBox> residueBoxes;
    std::vector<GEN_debugEntry> debugVariables;
    std::vector<GEN_debugEntry> debugBoxes;
    std::vector<GEN_deckOnly> deckOnly;
    std::vector<GEN_sparsityRow> sparsity;
    std::vector<GEN_table> tables;
    GEN_fmi fmi;
    GEN_deckData data;  // read by checkManifest when [partition] names a data file

    // Look-ups by name; null when absent.
    const GEN_var* findVar(const std::string& name) const;
    const GEN_type* findType(const std::string& name) const;
    // The size of a vector (der, ldr and res have the size of dyn); 0 when not declared.
    int size(const std::string& vector) const;
    // The unknown in dyn[index] (null when none).
    const GEN_var* unknownAt(int index) const;
    // Counts derived from the variables.
    int unknownCount() const { return size("dyn"); }
    int stateCount() const;
    int algebraicUnknownCount() const;
    // 1-based element identity of a variable, table or alias in the symbol table: variables first
    // (in manifest order), then tables, then aliases. 0 for an unknown name.
    int elementId(const std::string& name) const;
    // The line of a section's head (1 when the section is absent), for messages.
    int sectionLine(const std::string& section) const;
    // Path of the shared data file, or "" when none is named.
    std::string dataPath() const;
};

// Reads the manifest; throws GEN_error (with "path:line: ") on a malformed line.
GEN_manifest readManifest(const std::string& path);

// Checks the manifest as a whole, reads its data file and resolves the deck-only entries; the
// messages of every problem found, each "path:line: text" (empty when the manifest is sound).
std::vector<std::string> checkManifest(GEN_manifest& manifest);

// The value text of a default checked against a type: a number for REAL, a whole number for
// INTEGER, TRUE or FALSE for BOOLEAN, a literal of an enumeration type. Empty when it fits,
// otherwise the reason.
std::string checkValueText(const GEN_manifest& manifest, const std::string& type, const std::string& text);

// True for the element types of the model vectors: REAL in dyn/der/unkR/cteR and so on.
bool vectorHoldsType(const GEN_manifest& manifest, const std::string& vector, const std::string& type);
