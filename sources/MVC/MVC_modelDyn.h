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
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbolEntry.h"
#include "deckfiles/TKI_deckConfig.h"
#include "kernel/EResiduesLogInfo.h"

class INTEG_simula;
class MVC_view;
class TKI_value;
class TKI_xmlNode;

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
    // One communication interval: integrateStep from INTEG_BEGIN until a step answers IS_CINT,
    // INTEG_END or INTEG_NOK, that status answered. While the owner's ENABLE_LOG_RT is on the
    // loop is timed for the real-time log (its CINT and clock reading in a new slot, the reading
    // replaced by the elapsed ticks afterwards, also when a step throws).
    t_statusIntegration integrateCint(int* errorCode, std::string* message) override;
    // (createDumpView, deckEnd and the variable file and memory-buffer operations are replaced
    // here with their own parts.)

    // --- operations added here, in slot order ------------------------------------------------
    // Sets every element of an array from one text: a list in braces ("{1,2,3}", nested for
    // more dimensions, one level per dimension with the array's extents), or a single value for
    // all elements. Elements are set in link order; a failure leaves those before it set. Unless
    // quiet: 202 without an array, 639 for a list that does not fit, 228 for an element.
    virtual bool setAliasValueFromString(MVC_arrayInfo* array, const std::string& name,
                                         const std::string& text, bool quiet,
                                         bool releaseBoundary);
    // Parses the text for the entry's type (a REAL or INTEGER text that does not parse goes to
    // evalExpression; a non-finite result is refused) and assigns it. Unless quiet: 202 without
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
    // (writeVars, writeVariable, saveVarsHDF5 and restoreStateFile come here.)
    // Replaced by the solver: time events, WHEN deactivation and expressions.
    virtual bool addTimeEvent(double time, double eventTime, const std::string& target,
                              const std::string& value, int type, const std::string& label,
                              const std::string& expression);
    virtual bool deactivateWhen(int when);
    virtual bool evalExpression(const std::string& text, double& result);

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
    // characters, the owner has a component name and is not itself a deck model. Any exception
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
    // (The named text and binary memory buffers join here.)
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
