#pragma once
// The process deck around one model: its view of the model's variables (which of them callers
// may set and read), the customer input file of the batch loop and that loop's state, the tables
// of the deck output file, and the last message of the programming interfaces. Callers drive it
// through INTEG_deck_intf.
//
// Start-up (in this order, stopping at the first false; the model layer's deck start-up runs it
// when init prepares the model): deck_loadSupplierConfig reads the configuration out of the
// loaded cardpack into the solver's record; deckVarMap then refers to that record's `vars`;
// deck_createVarCache builds the five name tables from it; deck_loadSupplierInput applies the
// supplier's input values.
//
// - Every name table is keyed by the canonical variable name (leading zeros of the last
//   component kept) and never replaces an entry it already has.
// - The symbol entries of inputVars, outputVars, publicVars and boundaryLawInputs belong to the
//   model layer. derivativeAliases holds entries the deck made for configured names ending in
//   '.'; they are shared by the copies of a deck and freed when the last deck that holds them
//   builds its cache again or is destroyed.
// - The queries (deckGetVars...) read the solver's table directly, not through deckVarMap.
// - Copies copy every member; the model, customer file, output stream and deckVarMap pointers are
//   copied, not duplicated. Neither the destructor nor a copy releases the model, the customer
//   file or the output stream (destroy releases the model's contents and the customer file).
// - Operations on a deck without a model answer false (0, null) and change nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MVC/MVC_addressMove.h"
#include "core/ERROR_INFO.h"
#include "core/ZELINT_export.h"
#include "deck/INTEG_deckAS4191Mappings.h"
#include "deck/INTEG_deckCaseOutput.h"
#include "deck/INTEG_deckFinalTable.h"
#include "deck/INTEG_deck_intf.h"

class INTEG_simula;
class MVC_symbol_info;
class TKI_deckInputFile;
class TKI_deckVar;
class TKI_ofstream;
struct TKI_deckConfig;
struct TKI_deckCustomerFile;
struct TKI_deckParametricRuntime;

// The statistics the deck hands out: one object for the whole process (opGetStatistics).
class ZELINT_API INTEG_deck_statistics : public INTEG_deck_intf_statistics {
public:
    int errorCode() override { return code; }
    const char* ruvText() override { return ruv.c_str(); }

    int code = 0;
    std::string ruv;
};

class ZELINT_API INTEG_deck : public INTEG_deck_intf {
public:
    using t_symbols = std::map<std::string, MVC_symbol_info*>;

    // Every table empty, widths 1 and 15, currentCase -1, every flag false but showCalcSuffix.
    // Validates nothing and touches nothing outside the object.
    explicit INTEG_deck(INTEG_simula* model);
    INTEG_deck(const INTEG_deck& other);
    INTEG_deck& operator=(const INTEG_deck& other);
    virtual ~INTEG_deck();

    INTEG_simula* model() const { return m_model; }

    // --- the operations of INTEG_deck_intf, in slot order ----------------------------------
    // Marks the main model as a deck model (deck files from memory), clears lastMessage, the
    // case and the communication hooks, then initSimula(model, null, false, true, this). False
    // when that fails or the model has no solver; otherwise deckVarMap, the name width,
    // initialised set, outputFileRead cleared. A second call repeats the steps (the start-up
    // then reads nothing again).
    bool init() override;
    // The model's communication object (null stays null).
    bool setObjComm(void* comm) override;
    // When this is the process deck: the output stream is closed and processDeck cleared. Then
    // the model's destroy hook (model() becomes null) and the customer file deleted. False when
    // anything throws. The deck object stays.
    bool destroy() override;
    // The public input of that name; null for any other name (output-only names included).
    INTEG_deck_intf_var* getVarPtr(const std::string& name) override;
    // The handles of publicVars, inputVars, outputVars in name order; always true.
    bool getVarsInputOutput(t_vars& out) override;
    bool getVarsInput(t_vars& out) override;
    bool getVarsOutput(t_vars& out) override;
    // Orders the public DYNAMIC inputs and DERIVATIVE outputs by the model's states (position i
    // of both is state i); message says why it failed (dynDerReady is then left as it was).
    bool dynAndDerInfo(t_vars& dyn, t_vars& der, std::string& message) override;
    // After dynAndDerInfo: the values in state order (-3.0 for a value whose access throws).
    bool getDerVarValues(std::vector<double>& values) override;
    bool getDynVarValues(std::vector<double>& values) override;
    // After dynAndDerInfo, with exactly one value per state; a write that throws gives that
    // variable -3.0.
    bool setDynVarValues(const std::vector<double>& values) override;
    bool opSetTIME(double value) override;
    bool opSetTSTOP(double value) override;
    bool opSetCINT(double value) override;
    // The host-interface setters, getters, run and reset (defined with the SAE ARP4868 layer).
    bool opSetVarValueI(const std::string& name, int value) override;
    bool opSetVarValueD(const std::string& name, double value) override;
    bool opSetVarValueC(const std::string& name, const std::string& value) override;
    // The solver's "TIME" symbol as a real; without one (202) or of another type than REAL or
    // INTEGER (209) the report goes through the model and out is DBL_MIN. True with a model.
    bool opGetTIME(double& out) override;
    bool opGetTSTOP(double& out) override;
    bool opGetCINT(double& out) override;
    bool opGetVarValueI(const std::string& name, int& out) override;
    bool opGetVarValueD(const std::string& name, double& out) override;
    bool opGetVarValueC(const std::string& name, std::string& out) override;
    // resetErrors, then the model's guarded statement; its status (0 without a model).
    int INTEG() override;
    int INTEG_STEP() override;
    int INTEG_CINT() override;
    int STEADY() override;
    // Every variable from the text state file `name` (INTEG_simula::RESTORE_VARS), with the main
    // model allowed to take deck files from the deck directory (by their bare file name) while
    // fromDisk is set, and its old permission back afterwards; false without a model, and when the
    // restore refused the file or set no variable.
    bool RESTORE_STATE(const std::string& name, bool fromDisk) override;
    // The model's whole state as a text file (INTEG_simula::SAVE_STATE); false without a model.
    bool SAVE_STATE(const std::string& name) override;
    // name is a public input with a boundary law and no configured value.
    bool checkBoundaryWithLaw(const std::string& name) override;
    // The process-wide statistics object, filled from the model's last period; null without a
    // model. Every call returns the same address.
    INTEG_deck_intf_statistics* opGetStatistics() override;
    // true switches off the model's trace, log and post-process outputs; false does nothing.
    bool opSetInhibitExpOutputs(bool inhibit) override;
    bool opRun() override;
    bool opReset() override;
    // INTEG_simula::checkErrors of the model.
    bool checkErrors(int& first, int& second, std::string* firstText, std::string* secondText) override;

    // --- the results of a run (INTEG_deckStatements.cpp) ------------------------------------
    // After a run of the model for a case or a host: a run that met a bad number, or left one
    // in the states or a REAL public output, has failed (INTEG_simula::reportRunBadNumberAsError,
    // an error of severity 8); true when that was reported.
    bool reportRunBadNumbers();
    // Keeps the model's most severe error in caseWorstError when its RUV number is larger; the
    // batch loop calls it after each run of a case (a parametric case empties the model's list
    // before every trial) and takes the case's RUV from it.
    void noteCaseErrors();

    // --- the OPC UA server mode's values (remote/INTEG_deckOpcuaUpdate.cpp) ------------------
    // The nodes are those of the server's "namespace_variable"; without a server only the deck
    // side happens. None of them throws.
    // After a communication interval: the real-time factor (CINT over the elapsed time, at
    // least 1 ms), its flag (factor >= 1), the error code and message of the model's last
    // period; true.
    bool deckOpcuaUpdateServerStatus();
    // No effect (the nodes work on the model's storage); true.
    bool deckOpcuaUpdateDeckSpace();
    bool deckOpcuaUpdateServerSpace(bool unused);
    // The node's value into the deck (D: unless keep); a name without node leaves the deck
    // alone. False for a null name.
    bool deckOpcuaUpdateDeckVarI(const char* name);
    bool deckOpcuaUpdateDeckVarD(const char* name, bool keep);
    // The deck's value (0 or "" when it cannot be read; TIME, TSTOP and CINT from the model)
    // into *value when given, into the log line "deck NAME: VALUE" on standard output while the
    // server logs node values, and, when it could be read, into the node (silently refused for
    // a read-only or missing one): a value the deck cannot give never reaches the model's
    // storage. True; false for a null name.
    bool deckOpcuaUpdateServerVarS(const char* name, std::string* value);
    bool deckOpcuaUpdateServerVarI(const char* name, int* value);
    bool deckOpcuaUpdateServerVarD(const char* name, double* value);

    // --- paths and widths ------------------------------------------------------------------
    // "@..." (more than 2 characters) expanded for the model; otherwise the manager's destination
    // folder immediately followed by a relative name (no separator inserted); else name.
    std::string deckCalculateFullPathForFile(const std::string& name);
    // The width of the name fields of the output file: the longest name of publicVars, at least
    // 8, plus 2.
    int calcOutputCaseWidthName();

    // --- supplier configuration and variable cache (INTEG_deckVarCache.cpp) ------------------
    // Reads "tmp_deck_configuration" of the loaded cardpack into config; the reader's messages
    // and, on failure, a line naming the entry are appended to error. Progress lines on standard
    // output.
    bool deck_loadSupplierConfig(TKI_deckConfig* config, std::string& error);
    // Builds the name tables from deckVarMap. True with the tables empty when there is no
    // deckVarMap, no solver, or the model runs as a thin model (4) or a co-simulation instance
    // (5); false at once, keeping what was entered, for a configured name without a symbol.
    // error is not written.
    bool deck_createVarCache(TKI_deckConfig* config, std::string& error);
    // The derivative aliases of the cache follow the moved blocks of the model's vectors (the
    // other cached entries are the solver's own, which move with the solver).
    void moveValueAddresses(const MVC_addressMoves& moves);
    // Applies the supplier input "tmp_deck_input_supplier" of the loaded cardpack (boundaries
    // without a value follow their law; warnings on standard output). False, with the reader's
    // messages and a line naming the entry appended to error, when the entry does not read to
    // its end (the records read before are applied all the same); true without such an entry.
    bool deck_loadSupplierInput(TKI_deckConfig* config, std::string& error);
    // Puts every configured value back into the model (boundaries without a value follow their
    // law). False when anything throws.
    bool deckReloadCardpack();
    // The inputs of the current customer case and the parameter values of its trial, applied
    // again (the reset of the model asks for them); false when anything throws.
    bool deckLoadCustomerPublicInputs();

    // --- customer cases (INTEG_deckCases.cpp); case indices count from 0 ----------------------
    // Reads "config.customerdeck.xml" (through deckCalculateFullPathForFile) into a new
    // customerFile, writing the reader's messages on standard output, or on the error stream
    // when the file is refused (the cases read before the failure stay in customerFile).
    bool deckCustomerFileLoad();
    // 0 without a customer file.
    int deckCustomerFileGetCasesNumber();
    // Deletes the customer file; false when there was none.
    bool deckCustomerFileFreeMem();
    // A customer input file read into (written from) a record by a reader of its own.
    bool deckLoadCustomerConfig(const std::string& name, TKI_deckCustomerFile& record);
    bool deckSaveCustomerConfig(const std::string& name, const TKI_deckCustomerFile& record);
    // Labels the solver's calculations with case i; true for a transient or parametric case.
    bool deckCaseIsPredefined(int i);
    // Runs a transient case (CINT, TIME and TSTOP from its general items) or a parametric case
    // (one host-interface run per trial); false when the case failed, or was not run because
    // an input was refused.
    bool deckRunPredefinedCase(int i);
    // Applies the inputs of a custom case and runs it through the host interface; false
    // without a run when an input was refused.
    bool deck_managed_ProcessCustomCase(int i);
    // The case's reset (RESET and the cardpack values), then its inputs when it initialises.
    // A name that is no public input is reported and skipped; a value the setter refuses writes
    // "Deck: input: " and the setter's reason (lastMessage) on the error stream and gives false
    // at once.
    bool deckCaseApplyInputs(int i);
    // One level of the sweep of a parametric case (deck/INTEG_deckParametric.h).
    bool deckIterateParameter(TKI_deckParametricRuntime& runtime, int& counter);
    // The parameter values of the current trial, set again; true.
    bool deckLoadAllParametersForThisCase();
    bool deckSaveCurrentCaseParameter(const std::string& id, double value);
    bool deckClearCurrentCaseParameters();

    // --- the deck output file "deck_output.txt" (INTEG_deckOutputFile.cpp) --------------------
    // A file that cannot be created, opened, written, flushed or closed is reported once (211
    // with the file name, its text also on the error stream) and sets outputFailureRuv; every
    // later update then writes nothing and answers false.
    // Prepares the file through its report view (once per model; a second preparation appends).
    bool deck_managed_OutputFileCreate();
    // The block of case i, or its row of the final table; i = -1 ends the run (writes the table
    // of frequency final) and closes the file. The blocks are written through the stream's
    // buffer: they reach the file when it fills, at the flush below, and when the file closes.
    bool deck_managed_OutputFileUpdate(long i);
    bool deck_managed_OutputFileUpdateFinal();
    // Makes the blocks written so far reach the file; the batch loop calls it at the end of every
    // customer case, so that a case whose blocks are lost fails. False (and reported) when they
    // did not; true when there is nothing to write.
    bool deck_managed_OutputFileFlush();
    bool deck_managed_WriteOutputsCase(TKI_ofstream* stream, int mode, int i);
    bool deck_managed_WriteOutputsFinal(TKI_ofstream* stream, int mode, int i);
    // The six descriptive texts of the supplier configuration, read afresh (filled whatever the
    // read gave). A "deck_exegui" configuration drops the process deck's deckVarMap.
    bool deckLoadConfigBasic(std::string& supplier, std::string& customer, std::string& subject,
                             std::string& version, std::string& description, std::string& help);
    // The record itself, without a copy (null when there is none); valid until the solver's
    // table changes. By name exactly; by index from 1 in the configuration's varsByIndex.
    const TKI_deckVar* deckFindVarByName(const std::string& name);
    const TKI_deckVar* deckFindVarByIndex(int index);
    // Exact look-up in the solver's deck-variable table.
    bool deckGetVarsItemByName(const std::string& name, TKI_deckVar& out);
    // index counts from 1 in the configuration's varsByIndex.
    bool deckGetVarsItemByIndex(int index, TKI_deckVar& out);
    // n counts from 0 in name order; a negative n finds nothing.
    bool deckGetVarsItemByIndex(int n, std::string& name, TKI_deckVar& out);
    int deckGetVarsSize();
    // A copy of the whole table (nothing to do when out is the table itself).
    bool deckGetVars(std::map<std::string, TKI_deckVar>& out);

    // --- host-interface helpers (defined with the SAE ARP4868 layer) -------------------------
    // The text of a readable variable; 0 or 1.
    int deckGetSInternal(const std::string& name, std::string& value);
    // Whether a name may be read (written) directly; variable, when given, receives its entry
    // (null for the experiment names TIME, TSTOP, CINT).
    bool deckCheckDirectReadVarAccess(const std::string& name, MVC_symbol_info** variable = nullptr);
    bool deckCheckDirectWriteVarAccess(const std::string& name, MVC_symbol_info** variable = nullptr);
    bool deckCheckVerboseInputOutput();
    // verbose, and standard output not silenced ("-s"): the verbose lines reach someone, so the
    // processor time they show is worth reading.
    bool verboseShown() const;

    // --- SAE AS4191 tables (defined with the exchange tables) --------------------------------
    bool deckSAEAS4191RegisterMapping(const std::string& name, const std::string& tableKey, int slot,
                                      bool isInteger);
    // Copies the table slots into the mapped deck variable of that name (every mapped one for
    // an empty name); true.
    bool deckSAEAS4191UpdateVarsDeck(const std::string& name);
    // The slot's word as the host sees it (the slot address is looked up afresh).
    bool deckSAEAS4191GetValueFromFortranVar(const std::string& tableKey, int slot, as4191_word& out);
    // The word of the deck variable the slot maps.
    bool deckSAEAS4191GetValueFromInternalVar(const std::string& tableKey, int slot, as4191_word& out);

    // --- data, in this order -----------------------------------------------------------------
    // The deck-variable table; null until the start-up has set it.
    std::map<std::string, TKI_deckVar>* deckVarMap = nullptr;
    t_symbols derivativeAliases;
    t_symbols inputVars;
    t_symbols outputVars;
    // Every public variable, input or output.
    t_symbols publicVars;
    // Public inputs with a boundary law and an empty configured value.
    t_symbols boundaryLawInputs;
    // Message text of the programming interfaces.
    std::string lastMessage;
    // The loaded customer input file; null when none.
    TKI_deckInputFile* customerFile = nullptr;
    std::int32_t outputNameWidth = 1;
    std::int32_t outputValueWidth = 15;
    // Copied with the deck, read nowhere.
    std::int32_t spareWidth1 = 3;
    std::int32_t spareWidth2 = 5;
    // 0-based index of the customer case being run; -1 when none.
    std::int32_t currentCase = -1;
    bool verbose = false;
    bool keepModel = false;
    bool programInfoDone = false;
    bool initialised = false;
    bool fromExperimentBody = false;
    // The output writers are reading a variable: public inputs read like outputs.
    bool outputFileRead = false;
    // Stream of the deck output file; not owned.
    TKI_ofstream* outputFile = nullptr;
    // The RUV number of the first failure to create or write the output file (reported as 211),
    // 0 while there is none; the batch loop counts it as a fatal error of the case it happened in.
    std::int32_t outputFailureRuv = 0;
    bool showCalcSuffix = true;
    // The most severe error of the customer case being run (noteCaseErrors); empty between cases.
    ERROR_INFO caseWorstError;
    // The final table of the output file, one row per case (frequency final).
    INTEG_deckFinalTable finalTable;
    // The variables of the case blocks and final rows, and the case blocks' layout.
    INTEG_deckCaseOutput caseOutput;
    // Parameter values of the current parametric trial.
    std::map<std::string, double> caseParameters;
    // SAE AS4191 mappings by deck variable name (and by table slot).
    INTEG_deckAS4191Mappings as4191Mappings;

private:
    // Empties the run's and the experiment's error lists of the solver and zeroes its two
    // counters.
    bool resetErrors();
    // candidates in the model's state order; true when every state found one.
    bool getVarsDynInPartitionOrder(const t_vars& candidates, t_vars& out);
    bool getVarsDerInPartitionOrder(const t_vars& candidates, t_vars& out);
    void clearVarCache();
    // The solver's configuration record; null without a model or a solver.
    TKI_deckConfig* solverConfig();

    // Not owned.
    INTEG_simula* m_model;
    // Copied with the deck, read nowhere.
    bool m_spareFlag = false;

public:
    // dynAndDerInfo has ordered dynVars and derVars.
    bool dynDerReady = false;
    t_vars dynVars;
    t_vars derVars;

private:
    // The alias entries of derivativeAliases; shared by the copies of this deck.
    std::shared_ptr<std::vector<std::unique_ptr<MVC_symbol_info>>> m_aliasStore;
};

// (derivativeBaseName, the name behind a derivative reference: core/TKI_varNames.h.)

// The current deck of the process; null at load.
extern ZELINT_API INTEG_deck* processDeck;
// The batch entries run the deck (an existing initialised deck is then kept by the SAE ARP4868
// initialisation); false at load.
extern ZELINT_API bool deckManagedFlag;
