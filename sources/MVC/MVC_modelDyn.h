#pragma once
// The model layer's view of one running model: the base of the equation solver (INTEG_solver),
// which every model object (INTEG_simula, its `owner`) creates on first use and owns. It builds
// the model's symbol tables when it is constructed and then answers for the owner: the
// experiment variables TIME, CINT and TSTOP, the freeze flags, the counters, the information
// texts and the run of the experiment body.
//
// Rules a caller must know:
// - Construction reads the symbols table, then registers the twelve built-in enumeration types
//   ("SYSTEM_MDL_LIB.<type>") and the forty-six experiment variables (category INTERNAL_VAR,
//   addresses of the owner's fields). The table is the partition symbol table that the owner's
//   gst hook hands over: Base64 of the AES-encrypted XML document "partitionStab" 6.0, each
//   value bound to its place in the owner's vectors (getVarAddr). A model without a partition
//   name has no table and gets the built-ins only. A table that cannot be decrypted is
//   reported with 203; one that cannot be read, or that gives a state a further name which is
//   also a name of its derivative, with 215 and its reason. Any failure ends construction with
//   std::logic_error "Error building symbols table." and releases what was built.
// - findSymbol accepts every written form of a name: with or without the library name in
//   front, "__" for ".", leading zeros in indices, derivatives (quotes) of an aliased state,
//   component-local short names. Forms it had to resolve through a derivative or a short name
//   are remembered in a cache of their own, never as names of the symbol map, so listings and
//   the variable index do not depend on earlier look-ups.
// - Registering a scalar or array element under a name already held replaces the entry there;
//   the old one lives on as the new one's previousEntry. A table or enumeration type of a name
//   already held is dropped.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "MVC/MVC_binaryState.h"
#include "MVC/MVC_memoryBuffer.h"
#include "MVC/MVC_model.h"
#include "MVC/MVC_symbolEntry.h"
#include "deckfiles/TKI_deckConfig.h"
#include "kernel/EResiduesLogInfo.h"

class INTEG_simula;
class MVC_view;
class TKI_value;
class TKI_xmlNode;

// What the per-variable rule did with a name and value.
enum class t_restoreOutcome { set, dismissed, notSet, notFound };

class MVC_modelDyn : public MVC_model {
public:
    // Builds the symbol tables of the owner (see the rules above); the owner must not be null.
    explicit MVC_modelDyn(INTEG_simula* owner);

    // --- MVC_model operations replaced here (its slot order) ---------------------------------
    MVC_symbol_info* findSymbol(const std::string& name) override;
    // The owner.
    INTEG_topClass* topClass() override;
    // The owner's manager (that of its main model when the main model is another object).
    TKI_manager* manager() override;
    double getTIME() override;
    void setTIME(double time) override;
    double getCINT() override;
    void setCINT(double interval) override;
    double getTSTOP() override;
    void setTSTOP(double time) override;
    // The owner's RESET.
    void RESET() override;
    // The owner's freeze flag of the state whose value lies at the address (index = (address -
    // start of dyn) / 8); addresses outside the first nStates unknowns are ignored.
    void freeze(double* address) override;
    void unfreeze(double* address) override;
    bool isFrozen(double* address) override;
    // The owner's three evaluation counters become 0.
    void resetCounters() override;
    // Clears the owner's error log, runs its experiment, leaves silent mode and records the used
    // input files. An exception of the experiment is dropped when the main model is a deck;
    // otherwise silent mode is left, the files are recorded and the exception passes on.
    void runBody() override;
    // The owner's names in their short forms (infoText1..3: the full component and partition
    // names and the dotted experiment folder).
    const char* infoLibraryName() override;
    const char* infoComponentName() override;
    const char* infoText1() override;
    const char* infoPartitionName() override;
    const char* infoText2() override;
    const char* experimentName() override;
    const char* infoText3() override;
    // The keys of the symbol map in name order, without enumeration types and entries of
    // category 0 or INTERNAL_VAR, without keys that are not the entry's own name (ownNamesOnly),
    // and without keys whose property record is not editable.
    std::vector<std::string> listVariableNames(bool ownNamesOnly) override;
    // The end of an experiment: the solver's summary (INTEG_solver::printEndOfExperimentSummary),
    // then the run statistics to the views (printCountersH5).
    void printCounters() override;
    ~MVC_modelDyn() override;
    // The model layer's deck start-up, once per deck: for a deck model whose deck has no
    // variable table yet, the supplier configuration into deckConfig, the deck's table pointed
    // at its vars, the variable cache and the supplier input (stopping at the first failure);
    // then the run mode's variable selection. True at once for a model that is no deck model or
    // whose deck has its table; false when a step fails or there is no deck.
    bool deckBegin() override;
    // In run mode 2 of the main model: the deck variables whose deck output is 1 (by the names
    // their symbols are registered under) saved as text to "deck_outputs_blackbox.rpt"
    // (INTEG_simula::SAVE_VARS). True.
    bool deckEnd() override;
    // Saving (MVC_modelDynSave.cpp): the variables of the list or of the pattern (the model's
    // variables that INTEG_solver::getVariablesMatching selects) through writeVars; a format
    // code outside 1..8 gives warning 241 and writes nothing; HDF5 (format 6 or the extension
    // ".h5") goes to saveVarsHDF5. Format 8 of saveVars stores the binary state under the name
    // (the WHEN lines and then the time-event lines, "NULL" when neither list has one); format 8
    // of saveVarsList meets the general writer. The dump flag writes the text dump
    // (writeVarsText, file variant) for format 1.
    void saveVarsList(const std::string& name, const std::vector<std::string>& names,
                      int format) override;
    // The number of variables written (0 when nothing was written).
    int saveVars(const std::string& name, const std::string& pattern,
                 std::vector<std::string> whenLines, std::vector<std::string> eventLines,
                 int format, bool keepOpen, bool dump) override;
    // Restoring (MVC_modelDynRestore.cpp): the variables of the pattern (or of the list) that the
    // file names are set from it through restoreStateFile; an ".html" file is the fatal 244 of
    // restoreVars. Format 8 of restoreVars reads the binary state of that name
    // (readVarsMemoryBin), whatever the pattern. A format code outside 1..8 gives warning 241
    // and reads nothing. The record index is the HDF5 reader's.
    // The result tells whether the source was refused (nothing set) and how many variables
    // were set.
    t_restoreResult restoreVars(const std::string& name, const std::string& pattern, int format, int record,
                                bool stateLines) override;
    t_restoreResult restoreVarsList(const std::string& name, const std::vector<std::string>& names,
                                    int format, int record) override;
    // One communication interval: integrateStep from INTEG_BEGIN until a step answers IS_CINT,
    // INTEG_END or INTEG_NOK, that status answered. While the owner's ENABLE_LOG_RT is on the
    // loop is timed for the real-time log (its CINT and clock reading in a new slot, the reading
    // replaced by the elapsed ticks afterwards, also when a step throws).
    t_statusIntegration integrateCint(int* errorCode, std::string* message) override;
    // The HDF5 post-process view "#POST_PROCESS_HDF5_VIEW" over the variables of the file
    // "h5VarFilter.flt" (every variable without it), kept as postProcessView; nothing for an
    // internal, silent or post-process-off owner, or when the view exists.
    void createDumpView() override;
    // The named buffers (MVC_modelDynBuffers.cpp). copyPart: the variables of the pattern that
    // the other model has with the same type, set here from its values (an enumeration only when
    // both models name the same enumeration type); the number set. copyVars: a whole text buffer
    // (every entry, whatever the pattern) under another name, replacing a buffer of that name;
    // any other format is the fatal 244 naming the format's word (a code outside 1..8 warning
    // 241); a missing source buffer is the fatal 244 and changes nothing.
    int copyPart(INTEG_simula* other, const std::string& pattern) override;
    bool copyVars(const std::string& source, int sourceFormat, const std::string& target,
                  int targetFormat, const std::string& pattern) override;
    // The listing and the FMI text of a text buffer (MVC_memoryBuffer); "" for an absent one.
    std::string getMemoryBuffer(const std::string& name) override;
    std::string getMemoryBufferFMI(const std::string& name) override;
    // The binary states (MVC_binaryState): the serialised size (F for an absent buffer), the bytes
    // into memory of that size (nothing for an absent buffer; the number of lines written), and
    // bytes from outside stored under the name (a count that MVC_binaryState refuses is warning
    // 241 and leaves a buffer of that name as it was). A binary state carries no WHEN and no
    // time event when SAVE_STATE made it, so every such state of a model has the size F.
    std::uint64_t getMemoryBufferFMIBinSize(const std::string& name) override;
    int getMemoryBufferFMIBin(const std::string& name, void* out) override;
    void setMemoryBufferFMIBin(const std::string& name, const void* bytes,
                               std::uint64_t count) override;
    // Removes the binary state; false after the fatal 244 when there is none.
    bool deleteStateBin(const std::string& name) override;
    // The description "fmi_state_info.xml" of the binary layout (name, index, offset, size and
    // C type of every state, derivative and unknown; names escaped as XML attribute values);
    // false, the text unchanged, for a deck model or while FMI_FORCE_BINARY_STATE is false.
    bool generateFMIBinaryStateInfo(std::string& text) override;

    // --- operations added here, in slot order ------------------------------------------------
    // Sets every element of an array from one text: a list in braces ("{1,2,3}", nested for
    // more dimensions, one level per dimension with the array's extents), or a single value for
    // all elements. Elements are set in link order; a failure leaves those before it set. Unless
    // quiet: 202 without an array, 639 for a list that does not fit, 228 for an element.
    virtual bool setAliasValueFromString(MVC_arrayInfo* array, const std::string& name,
                                         const std::string& text, bool quiet,
                                         bool releaseBoundary);
    // Parses the text for the entry's type (a REAL or INTEGER text that does not parse goes to
    // evalExpression unless it is blank; a non-finite result is refused) and assigns it. Unless quiet: 202 without
    // an entry, 228 for a text that gives no value.
    virtual bool setSymbolValueFromString(MVC_symbol_info* symbol, const std::string& name,
                                          const std::string& text, bool quiet,
                                          bool releaseBoundary);
    // Registers the symbols table and the built-ins; any failure leaves as the text exception
    // "(stop experiment)". Called once, by the constructor.
    virtual void readSymbolsTable();
    // Assigns the value unforced (202 without an entry, 977 when refused, neither when quiet);
    // with releaseBoundary a BOUNDARY variable keeps the value: its use-equation switch in the
    // owner's boundLawSelections becomes -1.
    virtual bool assignSymbolValue(MVC_symbol_info* symbol, const std::string& name,
                                   const TKI_value& value, bool releaseBoundary,
                                   bool quiet = false);
    // By 1-based variable index (the name for messages is the index's name); 242 "When using
    // setValue(), variable <index> not found" for an index without a variable.
    virtual bool setValueByIndex(const int& index, const TKI_value& value, bool releaseBoundary);
    // By any written form of the name; 242 "When using setValue(), variable <name> not found".
    virtual bool setValueByName(const std::string& name, const TKI_value& value,
                                bool releaseBoundary);
    // The general writer: the header of the format, one entry per name that has a symbol (not
    // enumeration types) through writeVariable, the footer; the file is opened through the
    // manager's output channel (emptied) and closed unless keepOpen leaves it current for the
    // caller, which then closes it with errors_closeCout. RDIGITS is 17 while it writes. The
    // format follows the file's extension (resolveFileFormat); T_MEMORY stores a text buffer
    // under the name instead (the WHEN and time-event lines added, reals in their shortest exact
    // form), replacing a buffer of that name, and a format without a layout (T_XLSX,
    // T_MEMORY_BIN) writes an empty file with warning 241. A file that cannot be opened is the
    // fatal 2. Logs "Saved variables to file ..." ("to memory buffer") at DBG1. A text or CSV
    // file ends with its end line (MVC_stateFiles.h), unless keepOpen leaves that to the caller.
    // The number of variables written (0 when the file could not be written).
    virtual int writeVars(const std::string& name, const std::set<std::string>& names,
                           const std::vector<std::string>& whenLines,
                           const std::vector<std::string>& eventLines, int format, bool keepOpen);
    // One entry of the open file: a text line ("name = value", STRING and FILEPATH values quoted
    // with inner quotes doubled, "\t(units)" when there are units), a CSV row (separator
    // listSeparator; STRING and FILEPATH values quoted unless they read back whole as they
    // stand), an XML element or an HTML table row (names, values and units escaped). Reals in
    // their shortest exact form.
    virtual void writeVariable(const std::string& name, const TKI_value& value, int type,
                               int category, const std::string& units, int format);
    // The HDF5 variable file (MVC_modelDynHDF5.cpp): every symbol of the model through a
    // one-shot dump view (reports/RPT_dumpH5.h) with its current values; ".h5" is appended unless
    // the file name's last extension is ".h5" in any case. Logs "Saved variables to file..." at
    // DBG1 with the number of variables stored.
    virtual void saveVarsHDF5(const std::string& name, const std::string& variableList);
    // The dispatcher of every restore but the binary buffer's: the path is expanded and the
    // format chosen (resolveFileFormat; T_MEMORY is a buffer name), the file registered as a
    // used input file (also when it does not exist), then the reader of the format runs with
    // the quiet flag (the main model's debug level at most 1); the record index goes to the HDF5
    // reader. T_MEMORY reads the text buffer of that name (no path, no registration); HTML,
    // T_XLSX and T_MEMORY_BIN read nothing.
    virtual t_restoreResult restoreStateFile(const std::string& name, const std::set<std::string>& selection,
                                             int format, int record, bool stateLines);
    // Replaced by the solver: time events, WHEN deactivation and expressions.
    virtual bool addTimeEvent(double time, double eventTime, const std::string& target,
                              const std::string& value, int type, const std::string& label,
                              const std::string& expression);
    virtual bool deactivateWhen(int when);
    virtual bool evalExpression(const std::string& text, double& result);

    // --- state and variable files (MVC_modelDynRestore.cpp, MVC_modelDynReaders.cpp) ---------
    // The format of a file by its extension (MVC_stateFiles.h): a name without extension gets
    // the format's default one appended; another extension decides the format, with warning
    // 241 naming the caller when a format other than T_TEXT was asked for. T_MEMORY is left as
    // it is.
    void resolveFileFormat(const char* caller, std::string& path, int& format);
    // The per-variable rule of every reader: the name normalised (normaliseRestoredName, then
    // the library name in front when only that form is registered) and written back; a
    // selected symbol is set from the value (ok, else nok), an unselected one is counted as
    // dismissed, a whole array is set whatever the selection, any other name counts as nok.
    // Unless quiet, each but a set variable gives warning 241 with the name as read (not for a
    // variable not set or not found when the caller, `located`, reports it with its place). A
    // REAL or INTEGER value must be a whole number text (no expression). The outcome says which.
    t_restoreOutcome restoreVariable(std::string& name, const std::set<std::string>& selection,
                                     const std::string& value, int& ok, int& nok, int& dismissed, bool quiet,
                                     bool located = false);
    // A name whose value a reader refused before the rule: normalised as the rule does it,
    // counted as dismissed (not selected) or nok, and the outcome (not set, or not found).
    t_restoreOutcome refuseVariable(std::string& name, const std::set<std::string>& selection, int& nok,
                                    int& dismissed);
    // The name as the rule registers it: normaliseRestoredName, then the library name in front
    // when only that form is registered.
    std::string restoredName(const std::string& name);
    // The names of the elements of the array of that name (none for any other name) into `names`.
    void addArrayElementNames(const std::string& name, std::set<std::string>& names);
    // With a '[': "__" as ".", indices without leading zeros, and the registered spelling of
    // that canonical form when there is one.
    std::string normaliseRestoredName(const std::string& name);
    // In the selection, or its text after the first '.' is.
    static bool isSelectedForRestore(const std::string& name, const std::set<std::string>& selection);
    // The readers: name is the name as the caller gave it ('/' separators), path the expanded
    // one. Refused when the source could not be opened or read (reported as 251 or 244, no
    // variable changed). The text reader applies "@WHEN_INACTIVE" and "@TIME_EVENT" lines of
    // this partition when stateLines is set. A text or CSV file is read whole and checked
    // before a value is set (the last line ended, its end lines, a line of values at all;
    // else 251); an XML file must hold an element. A line or element that names no variable,
    // and a value refused, are warnings 241 with the file and the line; a file without end
    // line that sets fewer of the variables asked for than the model saves is warning 241.
    t_restoreResult readVarsText(const std::string& name, const std::string& path,
                                 const std::set<std::string>& selection, bool quiet, bool stateLines);
    t_restoreResult readVarsXML(const std::string& name, const std::string& path,
                                const std::set<std::string>& selection, bool quiet);
    t_restoreResult readVarsLines(const std::string& name, const std::string& path, int format,
                                  const std::set<std::string>& selection, bool quiet, bool stateLines);
    // The HDF5 reader: the values of one stored row (record from 0 over all periods; negative:
    // the last row; past the end: the first row of the last period). A deck takes the file of
    // its deck directory; one held only in its cardpack cannot be read. Failures are reported
    // (282 without the store module, 251 with the reason) before any variable is changed.
    t_restoreResult readVarsHDF5(const std::string& name, const std::string& path,
                                 const std::set<std::string>& selection, bool quiet, int record);
    t_restoreResult readVarsCSV(const std::string& name, const std::string& path,
                                const std::set<std::string>& selection, bool quiet);
    // The text buffer: every variable entry through restoreVariable, the state lines applied
    // whatever the selection (not counted). False after the fatal 244 for an absent buffer.
    t_restoreResult readVarsMemory(const std::string& name, const std::set<std::string>& selection, bool quiet);
    // The binary state: its vectors copied into the model's, then its state lines applied. False
    // after the fatal 244 for an absent buffer.
    t_restoreResult readVarsMemoryBin(const std::string& name);
    // Removes the text buffer of that name, without a report; false when there is none.
    bool deleteMemoryBuffer(const std::string& name);
    // A saved "@WHEN_INACTIVE" (when) or "@TIME_EVENT" line, split at blanks: applied when its
    // partition name is this model's, else logged as discarded at DBG1. 1 when a WHEN was
    // deactivated (or its number did not fit), 2 when a time event was added, 0 otherwise.
    int applyStateLine(const std::string& line, bool when);
    // The model's counts and value vectors as the binary states see them.
    t_binaryStateModel binaryStateModel();
    // The items of the event memory that a model-exchange FMU state of this model carries after
    // the fixed part (MVC_binaryState.h), from the item index and byte offset given (both
    // advanced past them): one byte per condition, per WHEN active and per WHEN executed, a
    // 32-bit branch per ZONE. None for a model without events.
    void describeEventMemory(std::string& description, std::uint64_t& index, std::uint64_t& offset);
    // The items of the texts that follow (MVC_binaryState.h): their item "stringValues" at the
    // offset given, then one item of type "string" per STRING unknown, offset and size -1.
    void describeTexts(std::string& description, std::uint64_t& index, std::uint64_t& offset);

    // --- text dump of variables (MVC_modelDynDump.cpp) ----------------------------------------
    // The model's variables in sections (inputs: INTERNAL, DISCRETE, BOUNDARIES, DATA; outputs:
    // EXPLICIT, and the states) as "name = value" lines under comment headers, as the residue
    // log settings select and format them. The file variant (box -1, with inputs) writes every
    // section for the text reader; the debug variant writes the inputs or the outputs of one box
    // (-1 the whole model) with labels, the Jacobian variables and the residues. Nothing for a
    // deck model. The number of variable lines counted.
    int writeVarsText(std::ostream& out, int box, bool withInputs, bool fileVariant);
    // The file variant into the file (a name without extension gets ".txt"); the fatal 2 when it
    // cannot be opened. Logs "Saved variables to file ... variables, format: ASCII)" at DBG1.
    void saveDump(const std::string& name);

    // --- registration of entries (MVC_modelDynEntries.cpp) ----------------------------------
    // Registers a variable the runtime defines: its name with "__" in derivative-base form, its
    // type text, units, value address and category (storage array: the name as given). A name
    // already held keeps its entry.
    void addSymbol(const char* name, const char* typeText, const char* units, void* address,
                   int category);
    // One symbols-table record: a table, an enumeration type, a scalar or an array by its type
    // text.
    void addSymbolEntry(const t_symbolEntry& record, void* address);
    // The component form of the name; a name with "__" also becomes known by its short name
    // (the text behind the "__"), unless that is taken.
    std::string normaliseSymbolName(const std::string& name);
    MVC_symbol_info* createScalarEntry(const std::string& name, const t_symbolEntry& record,
                                       int type, void* address, int storageIndex,
                                       const std::string& enumTypeText);
    // Puts the entry under the name (see the rules above), with its canonical alias and the
    // storage-index names of "dyn", "unkR" and "unkI". A name the entry holds already, and a
    // take-over that would give an entry a second chain of replaced entries or make a chain
    // circular, change nothing. True.
    bool registerEntry(const std::string& name, MVC_symbol_info* entry);
    // The elements of an array in row-major order of their labels, linked in that order, and
    // its array record. A dimension that is neither a whole decimal number nor a registered
    // enumeration type rejects the record: nothing is registered.
    void createArrayEntries(const std::string& name, const t_symbolEntry& record, void* address,
                            int elementType, const std::string& enumTypeText,
                            const std::string& dimensionText);
    // The labels of one dimension: 1..n (zero-padded to the digits of n from n = 10 on) for a
    // number, the element names of an enumeration type. False when the text is neither.
    bool dimensionLabels(const std::string& dimension, std::vector<std::string>& labels);
    bool dimensionSizes(const std::vector<std::string>& dimensions, std::vector<int>& sizes);
    // Commas inside inner brackets become '@' (set `protectedAny`); nesting is not counted.
    static std::string protectNestedCommas(const std::string& text, bool& protectedAny);

    // --- small operations (MVC_modelDyn.cpp) -------------------------------------------------
    // Releases the shadow and table entries, the short names and the lists of the symbols table.
    void releaseSymbolTables();
    // rangedSymbols := every entry of the symbol map (once) whose range is not [0, 0].
    void collectRangedSymbols();
    // Writes the used-input-files record of the run (writeUsedInputFiles_1_0) at the manager's
    // used-files path, with the owner's library, component and partition names, its experiment
    // name, the local date and time and the owner's partition-constraint count (the fourth count
    // of initEvents). Only when the manager knows an installation folder longer than two
    // characters, the owner has a component name and is not itself a deck model. A record that
    // cannot be written (the old file then stays) is the fatal report 250 ("usedInputFiles", the
    // path, the system's reason) on the owner: false. Any exception (the report's own among them)
    // is caught: false; otherwise true.
    bool recordUsedInputFiles();
    // Whether a category matches a selector: JACOBIAN_VARS DYNAMIC and ALGEBRAIC, ALL_TYPES_VAR
    // every category, PARTITION_VARS all but EXPERIMENT_VAR, T_INITIAL BOUNDARY, DYNAMIC and
    // ALGEBRAIC; any other selector only itself.
    static bool categoryMatches(int category, int selector);
    // The residue count of the first residue box of that number; 0 for a negative number or an
    // unknown box.
    int residueIdCount(int box) const;
    TKI_deckConfig* deckConfigAddress() { return &deckConfig; }
    std::map<std::string, TKI_deckVar>* deckVarMapAddress() { return &deckConfig.vars; }
    // Finds the next "#" at or after `position`: the word behind it (up to a blank, tab, double
    // quote, further "#" or the end), `position` at the "#", `end` behind the word and `length`
    // the word's length plus one. False, with `position` -1, when there is none (or `position`
    // lies outside the text).
    static bool nextHashWord(const std::string& text, std::string& word, int& position, int& end,
                             int& length);

    // --- members ----------------------------------------------------------------------------
    // The symbols table; counts 2147483647 until a table is read. A list is absent while it is
    // empty; it holds the records the table wrote, never more than its count, and the walks
    // over it stop at its end as well as at the count and the list's end mark.
    std::vector<t_symbolEntry> typeEntries;
    std::int32_t typeEntryCount;
    std::vector<t_symbolEntry> varEntries;
    std::int32_t varEntryCount;
    std::vector<t_boundaryEntry> boundaryEntries;
    std::int32_t boundaryCount;
    std::vector<t_boxEntry> boxEntries;
    std::int32_t boxCount;
    std::int32_t equationCount;
    // Shadow names of the table; owns its entries.
    MVC_symbolMap shadowSymbols;
    // Short name (the text behind the first "__") -> the registered dotted name.
    std::map<std::string, std::string> shortNames;
    // Interpolation tables; owns its entries; absent until the first table.
    std::unique_ptr<MVC_symbolMap> tableSymbols;
    // The HDF5 post-process view; absent until created.
    MVC_view* postProcessView = nullptr;
    // Delay views of delayed variables (the solver owns the views); absent until the first.
    std::unique_ptr<std::map<std::string, MVC_view*>> delayViews;
    // The texts the symbols-table records point into.
    std::set<std::string> textPool;
    // (name, calculation position) of the explicit variables, in table order.
    std::vector<std::pair<std::string, int>> debugVariables;
    // Residue boxes of the partition.
    std::vector<t_residueBox> residueBoxes;
    // The entries that declare a range; not owned.
    std::vector<MVC_symbol_info*> rangedSymbols;
    // The supplier configuration with the deck variables.
    TKI_deckConfig deckConfig;
    // The named text buffers and binary states; names are case-sensitive, a name may be in both.
    std::map<std::string, MVC_memoryBuffer> memoryBuffers;
    std::map<std::string, MVC_binaryState> binaryBuffers;
    // The explicit variables by calculation position; not owned.
    std::multimap<int, MVC_symbol_info*> explicitInCalculationOrder;
    // Ordinals by name from the partition symbol table; absent without one.
    std::unique_ptr<std::map<std::string, int>> ordinals;
    std::map<std::string, int> debugBoxes;
    // The CSV separator: the user locale's list separator.
    std::string listSeparator = ",";
    // (The solver's lists and work fields join here.)
    // The residue log: its settings and switch (off), the residue calls counted so far and
    // whether the version header is still due.
    EResiduesLogInfo residuesLog;
    bool residuesLogActive = false;
    int residuesCallCount = 0;
    bool residuesLogHeaderPending = true;
    // The solver's traced variables have been selected (a changed trace flag clears it).
    bool debugVariablesSelected = false;
    // Names of the residues and unknowns of the extra equations.
    std::vector<std::string> extraResidueNames;
    std::vector<std::string> extraUnknownNames;
    // The model object; not owned.
    INTEG_simula* owner;

private:
    // The head of the reason of every table refused as invalid.
    static const char* const kTableNotValid;

    // The partition symbol table (MVC_partitionSymbolTable.cpp): true when the table was read
    // or the model has none; false with the reason (or after report 203) otherwise.
    bool readPartitionSymbolTable(std::string& reason);
    bool loadPartitionSymbolTable(const std::string& xml, std::string& reason);
    bool readPartitionSymbolTable_6_0(TKI_xmlNode* root, std::string& errors);
    bool readTypes(TKI_xmlNode* element, std::string& errors);
    bool readVariables(TKI_xmlNode* element, std::string& errors);
    bool readBoundaries(TKI_xmlNode* element, std::string& errors);
    bool readEquations(TKI_xmlNode* element, std::string& errors);
    bool readResidueBoxes(TKI_xmlNode* element, std::string& errors);
    bool readDebugVariables(TKI_xmlNode* element, std::string& errors);
    bool readDebugBoxes(TKI_xmlNode* element, std::string& errors);
    // The characters of the pooled copy of the text (textPool); valid while the model lives.
    const char* internText(const std::string& text);

    // The symbols-table steps (MVC_symbolsTableReader.cpp).
    void registerTableEntries(const std::vector<t_symbolEntry>& entries, std::int32_t count,
                              bool variables, std::map<std::string, std::string>& pending,
                              bool& pendingResolved);
    void resolvePendingAliases(std::map<std::string, std::string>& pending);
    void applyShadowSymbols();
    void assignBoxesAndCalculationOrder();
    void assignBoundaries();
    // False with the reason when a further name of a state is a name of its own derivative.
    bool linkDerivativeNames(std::string& reason);
    void registerBuiltinEnumTypes();
    void registerBuiltinVariables();
    void logLine(const char* text);
    void createArrayElements(std::size_t dimension, const std::string& prefix,
                             const std::vector<std::vector<std::string>>& labels,
                             const t_symbolEntry& record, void* address, int elementType,
                             const std::string& enumTypeText, int& counter,
                             MVC_symbol_info*& first, MVC_symbol_info*& last);
    // The entry under the name in the symbol map, or null.
    MVC_symbol_info* symbolNamed(const std::string& name);
    // registerEntry; false when the entry was deleted (an experiment constant of a name already
    // held).
    bool placeEntry(const std::string& name, MVC_symbol_info* entry);

    // Written forms that findSymbol resolved through a derivative or a short name.
    std::unordered_map<std::string, MVC_symbol_info*> m_resolvedForms;
};
