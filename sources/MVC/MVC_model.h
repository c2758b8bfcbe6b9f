#pragma once
// The base of every model-side object that owns a symbol table: the dynamic model (and through
// it the equation solver of every running model) and the post-process stores. It is never used
// alone.
//
// What it holds and owns: the symbol map (every registered name of a variable, enumeration type
// or alias with its entry; one entry may stand under several names and is destroyed once), the
// map of experiment constants, the property records, the array records, and the report views
// attached to it. Views attach themselves when they are built and are destroyed with the model
// unless deleteView or detachView took them out; a view destroyed by anyone else removes its own
// entry.
//
// Variable numbers: buildSymbols derives three ordered lists once the symbol tables are
// complete, and every variable gets a 1-based index over them: first the ordinary variables in
// name order, then the internal variables (category INTERNAL_VAR), then the arrays in name
// order. While `selectionActive` is set, the index callers give and receive is a position in
// `selection`. Names given as "A__B" are looked up as "A.B". Symbols registered after the first
// build are found by name but have no index; the experiment constants never have one.
//
// The virtual operations stand in their slot order; the later classes replace some of them and
// append their own after the destructor (MVC_modelDyn, then INTEG_solver).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "MVC/MVC_addressMove.h"
#include "MVC/MVC_arrayInfo.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_variableSelection.h"
#include "core/TKI_enumNames.h"

class INTEG_calculation_stamp;
class INTEG_deck;
class INTEG_simula;
class INTEG_topClass;
class MVC_symbol_info;
class MVC_symbol_prop;
class MVC_view;
class TKI_manager;
class TKI_value;

// Name -> symbol entry; names ordered byte by byte.
using MVC_symbolMap = std::map<std::string, MVC_symbol_info*>;
// The identity of a registered name: the address of its key inside the map, fixed for the life
// of the map; index maps are keyed by it so that they compare no texts.
using MVC_entryIndex = std::unordered_map<const std::string*, int>;

// The component form of a name: its first "__" becomes "." ("MOTOR__SPEED" -> "MOTOR.SPEED",
// "__X" -> ".X"), a final "." of the result is dropped ("MOTOR__" -> "MOTOR", "A__B." -> "A.B",
// "N'." -> "N'"); `rest` receives the text after the "__", without that final "." ("SPEED",
// "B"): the short name of a component's variable. False (rest empty) when the name has no "__".
bool splitComponentName(const std::string& name, std::string& componentName, std::string& rest);
std::string componentName(const std::string& name);

class MVC_model {
public:
    MVC_model();
    MVC_model(const MVC_model&) = delete;
    MVC_model& operator=(const MVC_model&) = delete;

    // --- virtual operations, in slot order ---------------------------------------------------
    // Software error "Called MVC_model::refreshViews()" through manager() (none in the base).
    virtual void refreshViews();
    // Software error "Called MVC_model::printCountersH5()"; replaced by INTEG_solver.
    virtual void printCountersH5();
    // The symbol's value as text (digits -1: the owning model's RDIGITS); without a symbol,
    // report 202 and "-UNKNOWN_VAL-".
    virtual std::string getSymbolValueString(MVC_symbol_info* symbol, const std::string& name,
                                             int digits);
    // Assigns unforced; report 202 without a symbol, 977 when the symbol refuses.
    virtual bool setSymbolValue(MVC_symbol_info* symbol, const TKI_value& value,
                                const std::string& name);
    virtual bool setValueAtIndex(int index, const TKI_value& value);
    virtual bool setValueOfName(const std::string& name, const TKI_value& value);
    // Builds the ordered lists and the index once; INTEG_solver extends it.
    virtual void buildSymbols();
    // Replaced by MVC_modelDyn (the HDF5 dump view).
    virtual void createDumpView() {}
    // Null for an index outside the (selected) index.
    virtual MVC_symbol_info* getSymbolByIndex(int index);
    // The component form of the name in the symbol map, then among the experiment constants.
    // Replaced by MVC_modelDyn (every written form of a name) and the HDF5 store.
    virtual MVC_symbol_info* findSymbol(const std::string& name);
    // -1 when the name has no index (or no selected position).
    virtual int getVarIndex(const std::string& name);
    virtual MVC_symbol_prop* getSymbolPropByIndex(int index);
    // Null when no symbol has the name; else the record of the name, or of the part before the
    // last '[' of an element name (foundByPrefix).
    virtual MVC_symbol_prop* findSymbolProp(const std::string& name, bool& found,
                                            bool& foundByPrefix);
    // The record registered under the name, made (as a copy of its array's record, or with the
    // defaults) when the variable has none; null for an unknown variable.
    virtual MVC_symbol_prop* ensureSymbolProp(const std::string& name);
    // Registers a record unless all values are the defaults or the name has one (null then).
    virtual MVC_symbol_prop* addSymbolProp(const std::string& name, const std::string& alias,
                                           const std::string& station, bool editable,
                                           bool stored, bool traced,
                                           const std::string& deckInVisibility,
                                           const std::string& deckOutVisibility);
    // Replaced by the post-process stores: fills the symbol tables from the stored file.
    virtual void loadSymbols() {}
    // The owning model object; replaced by MVC_modelDyn and the post-process stores.
    virtual INTEG_topClass* topClass() { return nullptr; }
    // The owning model's manager; replaced by MVC_modelDyn.
    virtual TKI_manager* manager() { return nullptr; }
    // "#ALL" switches every attached view (true also without views); otherwise the named view,
    // false when there is none.
    virtual bool setReportActive(const std::string& name, bool active);
    // The experiment variables TIME, CINT and TSTOP; replaced by MVC_modelDyn.
    virtual double getTIME() { return 0.0; }
    virtual void setTIME(double) {}
    virtual double getCINT() { return 0.0; }
    virtual void setCINT(double) {}
    virtual double getTSTOP() { return 0.0; }
    virtual void setTSTOP(double) {}
    // Replaced by MVC_modelDyn: RESET, freeze flags, counters, the experiment body, the counter
    // report and the deck start and end.
    virtual void RESET() {}
    virtual void freeze(double*) {}
    virtual void unfreeze(double*) {}
    virtual bool isFrozen(double*) { return false; }
    virtual void resetCounters() {}
    virtual void runBody() {}
    virtual void printCounters() {}
    virtual bool deckBegin() { return true; }
    virtual bool deckEnd() { return true; }
    // The owning model's information texts; replaced by MVC_modelDyn.
    virtual const char* infoLibraryName() { return nullptr; }
    virtual const char* infoComponentName() { return nullptr; }
    virtual const char* infoText1() { return nullptr; }
    virtual const char* infoPartitionName() { return nullptr; }
    virtual const char* infoText2() { return nullptr; }
    virtual const char* experimentName() { return nullptr; }
    virtual const char* infoText3() { return nullptr; }
    // Integration; replaced by INTEG_solver (integrateCint also by MVC_modelDyn).
    virtual t_statusIntegration integrate(int*, std::string*) { return INTEG_END; }
    virtual t_statusIntegration integrateStep(int*, std::string*) { return INTEG_END; }
    virtual t_statusIntegration integrateFromTo(double, double, int*, std::string*)
    {
        return INTEG_END;
    }
    // integrateStep from INTEG_BEGIN until a step answers IS_CINT, INTEG_END or INTEG_NOK.
    virtual t_statusIntegration integrateCint(int* errorCode, std::string* message);
    // The same loop that also stops on STEADY_BEGIN and IS_EVENT.
    virtual t_statusIntegration integrateCintEvent(int* errorCode, std::string* message);
    virtual t_statusIntegration integrateContinue(int*, std::string*) { return INTEG_END; }
    virtual bool checkEndOfIntegration() { return false; }
    virtual int statusHook() { return STEADY_OK; }
    virtual bool flagHook() { return false; }
    // Replaced by the post-process stores: reads the rows of the current period.
    virtual void readCurrentPeriod() {}
    virtual std::vector<std::string> periodLabels() { return {}; }
    virtual void actionHook() {}
    // Variable files, memory buffers and binary states; replaced by MVC_modelDyn.
    virtual void saveVarsList(const std::string&, const std::vector<std::string>&, int) {}
    virtual int saveVars(const std::string&, const std::string&, std::vector<std::string>,
                         std::vector<std::string>, int, bool, bool)
    {
        return 0;
    }
    virtual t_restoreResult restoreVars(const std::string&, const std::string&, int, int, bool) { return {true, 0}; }
    virtual int copyPart(INTEG_simula*, const std::string&) { return 0; }
    virtual t_restoreResult restoreVarsList(const std::string&, const std::vector<std::string>&, int, int)
    {
        return {true, 0};
    }
    virtual bool copyVars(const std::string&, int, const std::string&, int, const std::string&)
    {
        return false;
    }
    virtual std::string getMemoryBuffer(const std::string&) { return std::string(); }
    virtual std::string getMemoryBufferFMI(const std::string&) { return std::string(); }
    virtual std::uint64_t getMemoryBufferFMIBinSize(const std::string&) { return 0; }
    virtual int getMemoryBufferFMIBin(const std::string&, void*) { return 0; }
    virtual void setMemoryBufferFMIBin(const std::string&, const void*, std::uint64_t) {}
    virtual bool deleteStateBin(const std::string&) { return false; }
    virtual bool generateFMIBinaryStateInfo(std::string&) { return false; }
    // Replaced by INTEG_solver: its next step starts a new integration.
    virtual void markIntegrationStart() {}
    virtual bool hasSymbols();
    // The first list without enumeration types, internal and typeless entries, entries that are
    // not editable and (ownNamesOnly) further names of an entry; replaced by MVC_modelDyn.
    virtual std::vector<std::string> listVariableNames(bool ownNamesOnly);
    // The symbol map's own names (key equals the entry's name) without enumeration types,
    // internal and typeless entries, in name order.
    virtual std::vector<std::string> listSymbolNames();
    // Replaced by the ".ppr" store.
    virtual int countHook() { return 0; }
    // Releases every symbol entry once, the experiment constants, the property records, every
    // attached view, then the maps.
    virtual ~MVC_model();
    // MVC_modelDyn's operations follow here, then INTEG_solver's.

    // --- views ----------------------------------------------------------------------------
    // Registers the view under its name; false (and the view stays unregistered, its creator's
    // to delete) when the name holds a view already.
    bool attachView(MVC_view* view);
    // Removes the entry without destroying the view; false without a view map.
    bool detachView(const std::string& name);
    // Destroys the named view and removes it; false without a view map, else true.
    bool deleteView(const std::string& name);
    MVC_view* findView(const std::string& name);

    // --- STOP button (the owning model's communication object, INTEG_interfaceComm) -----------
    // True without asking for the internal calculations ("steady-internal", "alg-internal")
    // unless forced (a report the solver forces asks for every calculation), and without a
    // communication object. A pressed STOP throws ERROR_INFO(true, "Button STOP activated"); an
    // ERROR_INFO from the object passes, any other exception gives false.
    bool checkStopButton(INTEG_calculation_stamp* stamp, bool forced = false);
    // The same before the experiment body, without the internal-calculation test.
    bool checkStopButtonAtBodyStart();
    // Tells the communication object that the body has ended.
    bool notifyBodyEnd();

    // --- calculation labels ---------------------------------------------------------------
    // The stamp takes the labels below: the calculation number, the deck case name and index,
    // the case, the calculation parameters, name and type, and the point.
    void copyCalculationLabels(INTEG_calculation_stamp& stamp) const;

    // --- files ----------------------------------------------------------------------------
    // The full path of a file name (resolveFilePath with the owning model's manager, run mode
    // and destination folder); a failure is reported as catalogue entry 244 and the unresolved
    // result is answered.
    std::string expandFilePath(const std::string& name);
    // The library names of the active workspace of the owning model's manager.
    bool getWksLibs(std::set<std::string>& names);

    // --- symbol access by index and name (MVC_modelSymbols.cpp) -------------------------------
    // The name at an index; an invalid index answers `scratchName`, emptied.
    const std::string& getSymbolNameByIndex(int index);
    // The same copied into `scratchName` (valid until the next call).
    const char* getSymbolNameByIndexText(int index);
    std::string getSymbolValueStringByIndex(int index);
    // Sets the variable of the index from text, not quiet and releasing a boundary: the
    // descriptor entry of an array (category 27) sets the whole array
    // (MVC_modelDyn::setAliasValueFromString: a list in braces or one value for all), any other
    // index its variable (MVC_modelDyn::setSymbolValueFromString, which reports 202 without
    // one). The setter's result; false in a model that is no dynamic model.
    bool setSymbolValueFromStringByIndex(int index, const std::string& value);
    std::string getSymbolValueStringByName(const std::string& name);
    // The value of the name, or of the library name + "." + the name; false when neither exists.
    bool getSymbolValue(const std::string& name, TKI_value& value);
    // The name of a storage position (kind "dyn", "der", "ldr", "unkR", "unkI", ...). With
    // fastLookup the five kinds above answer from the per-kind names ("der" and "ldr" as the
    // state's name and "'"); otherwise the first name in name order with that storage.
    // "UNKNOWN_VAR" when there is none.
    std::string getVarNameByKind(const std::string& kind, int index, bool fastLookup);
    // The keys of the symbol map (in name order, joined by ", ") whose entries live at that
    // position of that storage vector.
    std::string getSymbolNamesByKind(const std::string& storageArray, int storageIndex);
    // The entry whose value (or deck handle's value) lies at the address; cached.
    MVC_symbol_info* findSymbolByAddress(const void* address);
    // Every entry whose value lies in a moved block follows it: the entries of the symbol maps,
    // the lists and the array records, and the entries each of them replaced. The answers of
    // findSymbolByAddress are forgotten.
    void moveValueAddresses(const MVC_addressMoves& moves);
    MVC_symbol_info* findSymbolByOrdinal(int ordinal);
    // The storage of a REAL, INTEGER, STRING, BOOLEAN or FILEPATH variable; other types report
    // 210; null for an unknown name.
    void* getValueAddressByName(const std::string& name);
    bool getUnitsByName(const std::string& name, std::string& units);
    // 0 for an unknown name.
    int getTypeByName(const std::string& name);
    int getCategoryByName(const std::string& name);

    // --- members ----------------------------------------------------------------------------
    // The deck that runs this model; not owned.
    INTEG_deck* deck = nullptr;
    // The attached views by name; absent until the first view attaches. Owned.
    std::unique_ptr<std::map<std::string, MVC_view*>> views;
    // Every registered name of a variable, enumeration type or alias. Owns the entries.
    MVC_symbolMap symbolMap;
    // The experiment constants (category 28), kept apart from the symbol map. Owns the entries.
    MVC_symbolMap secondSymbolMap;
    // The first list: ordinary variables in name order, with their entries and property records.
    std::vector<std::string> varNames;
    // Property records by name. Owns the records.
    std::map<std::string, MVC_symbol_prop*> propertyMap;
    std::vector<MVC_symbol_info*> varSymbols;
    std::vector<MVC_symbol_prop*> varProps;
    // Full index of each first-list entry.
    MVC_entryIndex varIndex;
    // The internal list (category INTERNAL_VAR).
    std::vector<std::string> internalNames;
    std::vector<MVC_symbol_info*> internalSymbols;
    std::vector<MVC_symbol_prop*> internalProps;
    MVC_entryIndex internalIndex;
    // Selection position -> full index, in force while selectionActive is set.
    MVC_variableSelection selection;
    bool selectionActive = false;
    // Names of the states, real unknowns and integer unknowns by their position in "dyn",
    // "unkR" and "unkI".
    std::map<int, std::string> dynNames;
    std::map<int, std::string> unkRNames;
    std::map<int, std::string> unkINames;
    // Canonical spelling of a name -> the spelling it is registered under.
    std::map<std::string, std::string> canonicalNames;
    bool symbolsBuilt = false;
    // Calculation labels: the counter of CALC_BEGIN and the texts of CALC_BEGIN, POINT_BEGIN,
    // CASE_BEGIN and the deck case, with the flags that tell which were ever given.
    int calcCounter = -1;
    std::string calcName;
    std::string calcDescription;
    std::string pointName;
    std::string deckCaseName;
    int deckCaseIndex = 0;
    std::string caseName;
    std::string calcParameters;
    bool calcNameGiven = false;
    bool calcDescriptionGiven = false;
    bool pointNameGiven = false;
    bool caseNameGiven = false;
    bool calcParametersGiven = false;
    // Answers of findSymbolByAddress; absent until first used.
    std::unique_ptr<std::unordered_map<const void*, MVC_symbol_info*>> addressCache;
    // The answer of the name look-ups that return a text by reference when there is no name.
    std::string scratchName;
    // Array records by name, held by value.
    std::map<std::string, MVC_arrayInfo> arrayMap;
    // Full index of each array record.
    MVC_entryIndex arrayIndex;
    // The array records in name order, with their names (the keys of arrayMap); not owning.
    std::vector<MVC_arrayInfo*> arrayList;
    std::vector<const std::string*> arrayNames;

private:
    // The full index of a (possibly selected) index, 0 when it is invalid.
    int fullIndexOf(int index) const;
    // A full index as the callers see it: itself, or its selection position (-1 when none).
    int callerIndexOf(int fullIndex) const;
    // The first list, internal list or array list entry of a full index.
    MVC_symbol_info* symbolAtFullIndex(int fullIndex);
    void reportSoftwareError(const char* message, int line);
    template <typename Ask>
    bool askCommunicationObject(Ask ask);
    // Where a full index points: 1 first list, 2 internal list, 3 array list (with the position
    // in that list), 0 nowhere.
    int locateFullIndex(int fullIndex, std::size_t& position) const;

    // Registered name (a key of symbolMap or arrayMap) -> full index, made by buildSymbols from
    // the three index maps, so that getVarIndex costs one hash look-up.
    std::unordered_map<std::string_view, int> m_nameIndex;
};
