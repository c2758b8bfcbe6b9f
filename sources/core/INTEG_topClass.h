#pragma once
// The root base of every object that model code sees: the model class, tables and maps, the
// solvers offered to model code, XML documents and post-process readers. It gives each of them
// the way to the run-time manager of its model tree and to the tree's main model, the switches
// that control output (trace, log, warning, post-process, silent, debug level), the error
// actions for bad numerical operations, NaN/Inf values and range violations, the error reports
// (runErrReport, reportModelError, issueFloatReport) and the hooks through which a user
// interface or a host program receives output.
//
// The manager and the main model are not owned: copies share them and the destructor releases
// nothing. The object that creates the manager is the root of its tree and its own main model;
// the other objects are attached with setMainModel (and setManager where needed).
//
// The fields are public: generated code and the other subsystems read and write them directly.
// Five of them carry an "m_" prefix because an accessor of the same name exists (perfFlag,
// stopWhenAlgebraicFails, debugLevel, manager, mainModel).
#include <string>
#include <vector>

#include "core/ZELINT_export.h"

class TKI_manager;

// Error actions: the values of badOperAction, nanInfAction and rangeAction.
enum t_errorAction : int {
    SEV_DISABLE = 1,   // the check is off
    SEV_NONE = 2,      // the event is recorded only
    SEV_WARNING = 3,
    SEV_ERROR = 4,
    SEV_KILLPOINT = 5,
    SEV_FATAL = 6
};

// The kinds of checked events that an error action applies to.
enum t_errorKind : int {
    ERR_BAD_OPER = 1,
    ERR_NAN_INF = 2,
    ERR_RANGE_VIOLATION = 3
};

// The configuration switches of the checks.
enum t_checkConfig : int {
    CFG_FORCE_STOP_CINT = 1,
    CFG_ALL_BAD_OPER = 2,
    CFG_CHECK_ASSERTIONS = 3
};

class ZELINT_API INTEG_topClass {
public:
    // With ownsManager the object creates its manager (TKI_manager::manager) and is its own
    // main model; for a model that is not a deck the settings start-up then runs (user
    // configuration, then the active workspace), writing "Cannot read config file." or the
    // workspace's error text to standard output when a step fails. The names "Monitor" and
    // "__PostProcessViewH5" run the start-up once more, silently.
    INTEG_topClass(bool ownsManager = false, bool deck = false, const char* name = nullptr,
                   const char* installDir = nullptr);
    INTEG_topClass(const INTEG_topClass& other) = default;
    INTEG_topClass& operator=(const INTEG_topClass& other) = default;

    // Virtual operations, in this order.
    virtual ~INTEG_topClass();
    // The object that stands for this one in reports: the object itself.
    virtual INTEG_topClass* topClass();
    // The report of a bad numerical operation (sqrt, log, asin, pow, division, ...) that a
    // guarded function of the model found; see INTEG_badOperation.cpp.
    virtual void issueFloatReport(const std::string& operation, int code, const char* formula,
                                  const char* numbers, bool formulaIsWhole);
    virtual void setSilentMode(bool on);
    // Records a reported error; nothing here (the model class keeps the run's error list).
    virtual void setValidityResult(int severity, int code, int category, int source,
                                   const std::string& secondaryId, const char* message);
    // Nothing here.
    virtual void reportOutOfRangeViolation(int code, const std::string& name, double value,
                                           double low, double high);
    // Empty here.
    virtual std::string versionReport();
    // true: badOperAction = SEV_FATAL and allBadOper set; false: badOperAction = SEV_NONE.
    virtual void setStopWhenBadOperation(bool stop);
    // The main model's kill point when the main model is another object, else DBL_MIN (none).
    virtual double eKillpointId();
    // 0 here.
    virtual int getSolverState();
    // true here.
    virtual bool mustStopWhenBadOperation();
    // Each of the first three: the action of its kind is not SEV_DISABLE.
    virtual bool configCheckBadOper();
    virtual bool configCheckNanInf();
    virtual bool configCheckRanges();
    virtual bool configCheckAssertions();
    // 0.0 here; the model class answers 1.0. Reports throw only for main models that answer
    // something else than 0.0.
    virtual double isMathModel();
    // Nothing here.
    virtual void reportTransientReduction(double time, double step, int reason, double newStep);
    // The current model time printed in report headers; 0.0 here (the model class answers its
    // TIME).
    virtual double modelTime();

    // --- error reports (INTEG_errorReport.cpp) --------------------------------------------
    // Reports catalogue entry `code`; the variable arguments are those of the entry's printf
    // format. The result of reportModelError; false for a code the catalogue lacks.
    bool runErrReport(int code, ...);
    // Reports with explicit RUV numbers, header and message: shows it (screen and HTML log of
    // the main model's manager), records it (setValidityResult) and, for fatal and kill-point
    // reports on a math main model, throws the ERROR_INFO. True when the report was shown and
    // recorded (or silenced as an assertion); false for a fatal or kill-point report that did
    // not throw, and for an assertion report silenced by the warning switch.
    bool reportModelError(int code, int severity, int category, int source,
                          const std::string& secondaryId, const char* header, const char* message);

    // --- manager and main model -------------------------------------------------------------
    // The manager of the object reached by following mainModel links until one whose main
    // model is null or itself.
    TKI_manager* manager();
    INTEG_topClass* mainModel() { return m_mainModel; }
    // Always true.
    bool setMainModel(INTEG_topClass* model);
    bool setManager(TKI_manager* manager);
    // Does nothing; true. The manager outlives the objects that point to it.
    bool deleteManager(const char* name);

    // --- switches ---------------------------------------------------------------------------
    // False while silent.
    bool traceProgramme() const { return !silent && traceFlag; }
    void setTraceProgramme(bool on) { traceFlag = on; }
    // False while silent; otherwise the process-wide log override while it is set, else
    // logFlag.
    bool logProgramme() const;
    void setLogProgramme(bool on) { logFlag = on; }
    bool warnProgramme() const { return warnFlag; }
    void setWarnProgramme(bool on) { warnFlag = on; }
    // Both read pprFlag and are false while silent; both setters write pprFlag.
    bool pprProgramme() const { return !silent && pprFlag; }
    bool pprH5Programme() const { return !silent && pprFlag; }
    void setPprProgramme(bool on) { pprFlag = on; }
    void setPprH5Programme(const bool& on) { pprFlag = on; }
    bool silentMode() const { return silent; }
    bool perfFlag() const { return m_perfFlag; }
    // Any non-zero value sets the flag.
    void setPerfFlag(int on) { m_perfFlag = on != 0; }
    bool stopWhenAlgebraicFails() const { return m_stopWhenAlgebraicFails; }
    void setStopWhenAlgebraicFails(bool on) { m_stopWhenAlgebraicFails = on; }
    // 0 while silent, else the stored level.
    int debugLevel() const { return silent ? 0 : m_debugLevel; }
    // 0 to 4 set the level. With a main model, 9999 clears forceStopCint and 9998 sets
    // debugSwitch. Any other value logs "Used function setDebugLevel with a value out of range.
    // Set DEBUG_LEVEL to \"DEFAULT(1)\"" at "DBG1" and sets the level to 1.
    void setDebugLevel(int level);
    // badOperAction is SEV_FATAL.
    bool stopWhenBadOperation() const { return badOperAction == SEV_FATAL; }

    // A log line of this object: with M its main model, nothing unless M and M's main model
    // exist; else TKI_manager::logEvent of the manager of M's main model, without time, with
    // M's point-log flag, silent flag, trace and log switches, debug level and log precision.
    void logLine(const char* tag, const std::string& text);
    // The same with a time prefix (TKI_NO_LOG_TIME for none).
    void logLineAt(const char* tag, double time, const std::string& text);
    // Whether a log line of this tag would be written (callers in loops test it before they
    // compose the text).
    bool logLineWanted(const char* tag);

    // --- output and communication hooks (the manager of the main model) ---------------------
    // Registers a host's TKI_outputFunctor (passed as an untyped pointer) under the empty name
    // and makes it the working functor; false for null, without a manager, or when the empty
    // name holds a functor already.
    bool outputSetFunctor(void* functor);
    // Hands the text to the functor under the working functor's name (if any); false.
    bool outputCallFunctor(const char* text);
    // Installs the output function of the channels; false for null or without a manager.
    bool outputSetFunction(bool (*function)(const char* text, bool flag));
    // Stores the communication object (or null); true.
    bool commSetFunctor(void* functor);
    // Stores the refresh function; true.
    bool commSetRefreshFunction(bool (*function)());

    // --- input-file dependencies ------------------------------------------------------------
    // The name of the index-th entry (in name order) of the used-input-file registry; empty
    // when the index is out of range.
    std::string getDependeciesInputFileName(int index);
    // Reads the used-input-files record at the used-files path of topClass()'s manager back into
    // the registry of used input files, the deck variables and the bound-law names (see
    // readUsedInputFiles), with the counts of file and variable entries read and the messages in
    // `errors`. False without reading when there is no manager or the path is empty.
    bool readDependeciesInputFiles(int& files, int& variables, std::string& errors);

    // --- fields, in this order --------------------------------------------------------------
    bool traceFlag = true;
    bool logFlag = false;
    bool warnFlag = true;
    bool pprFlag = false;
    bool silent = false;
    bool m_perfFlag = false;
    // Set only by setDebugLevel(9998); read by the event-function evaluation of the integrators.
    bool debugSwitch = false;
    int badOperAction = SEV_NONE;
    int nanInfAction = SEV_NONE;
    int rangeAction = SEV_WARNING;
    bool checkAssertions = true;
    // Report bad operations also inside solver iterations.
    bool allBadOper = false;
    bool forceStopCint = true;
    bool m_stopWhenAlgebraicFails = true;
    // Stream precision of this object's log lines.
    int logPrecision = 9;
    // Significant digits of printed reals.
    int digits = 17;
    int m_debugLevel = 1;
    // First argument of every log call made for this object: messages go to the page of the
    // current internal calculation. Set by reportModelError.
    bool pointLogFlag = false;
    // Catalogue number of the first error reported in the tree, kept by the main model.
    int firstErrorCode = 0;
    bool (*commRefreshFunction)() = nullptr;
    void* commFunctor = nullptr;
    bool ownsManager = false;
    // The object belongs to a deck run.
    bool deck = false;
    TKI_manager* m_manager = nullptr;
    INTEG_topClass* m_mainModel = nullptr;
    // How the model runs: 0 or 1 batch deck loop, 4 thin-model interface, 5 co-simulation
    // (FMI) instance; -1 for a model run on its own.
    int runMode = -1;
    // Deck files may also be taken from the deck directory, not only public ones.
    bool deckDirectoryFiles = false;
    // The error code a test run expects; -1 for none.
    int expectedErrorCode = -1;
    // The identifier under which this object's log messages are filed; empty for none.
    std::string logIdentifier;

    // The process-wide log override, set by the stand-alone experiment start: while
    // logOverrideSet is true, logProgramme() answers logOverride.
    static bool logOverrideSet;
    static bool logOverride;

private:
    // The header line of a report: "***  <word> level <level> (code <codeText>)  ***".
    static std::string reportHeader(const char* word, int level, const std::string& codeText);
    // The banner word of a severity: 99 "FATAL", 9 "KILLPOINT", 8 "ERROR", other values above 0
    // "WARNING", 0 or below "NOTE".
    static const char* bannerWord(int severity);
};

// The experiment path of a dotted name LIB.COMP.PART.EXP[.SUB...]: when the name holds at least
// three '.' and neither the first nor the second '.' is its last character, `out` is emptied and
// receives what follows the third '.', every further '.' turned into '/'; true when `out` is
// then not empty. Otherwise false, with `out` unchanged.
bool experimentPathFromDottedName(const std::string& name, std::string& out);

// Parses a matrix written as text (elements separated by ',', rows by ';') through the
// process-wide parsed-matrix cache; see parseMatrixText.
ZELINT_API bool eigenParseStringForMatrix(std::string& text, int& rows, int& columns,
                                          std::vector<double>*& values);
