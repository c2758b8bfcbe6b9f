#pragma once
// The equation solver of one running model: the model's dynamic model (symbol table, value
// files, report views) with the numerical machinery on top: the integration methods, the event
// objects, the steady solve, the calculation stamps, the solver settings per residue and per
// variable, the expression parser and the two error lists through which every report of the
// model is filed and queried.
//
// Rules a caller must know:
// - INTEG_simula::getSolver is the only creator: it constructs the solver over the model,
//   stores it, then runs initSolver; the event handler, root finder and timed-assignment
//   controller exist only after initSolver. The model owns the solver (INTEG_simula::destroy).
// - Construction registers one user of the integration-method prototypes and creates the
//   method of the model's IMETHOD; an IMETHOD without a prototype gives a null method, which
//   the solver keeps as it is. The destructor releases the user once.
// - The error lists: every report is filed into allErrors (the experiment) and runErrors (the
//   running statement), one record per error code and secondary id, whose count grows and whose
//   severity only rises; each list keeps the position of its most severe record (severity
//   first, then error code; the earlier record on a full tie). Positions seen by callers count
//   from 1. The lists change only through setValidityResult and clearErrorsLog.
// - The same report raises the error record of the current calculation stamp when it is more
//   severe than what the stamp holds.
//
// Members and operations that later parts add are marked in place with "(... join here)".
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "core/EVector.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_statistics.h"
#include "nonlinear/INTEG_debugInfoNewton.h"
#include "solver/GFUN_parserExpressions.h"
#include "solver/INTEG_alg_info_backup.h"
#include "solver/INTEG_calculationList.h"
#include "solver/INTEG_errorList.h"
#include "solver/INTEG_newtonSetups.h"

class INTEG_event_handler;
class INTEG_inequalities;
class INTEG_interfaceFresAlg;
class INTEG_method;
class INTEG_NewtonRaphson;
class INTEG_root_finder;
class INTEG_simula;
class INTEG_solver_info;
class INTEG_timed_assign_controller;
class MVC_symbol_info;
class MVC_view;
class RPT_delay;

class INTEG_solver : public MVC_modelDyn, public INTEG_debugInfoNewton {
public:
    // The settings of one residue: tolerance, its type (t_tolTypes) and scale.
    struct t_residueSetting {
        double tolerance;
        int toleranceType;
        double scale;
    };
    // The eight Jacobian settings of one variable (the perturbation bounds are values 5 and 6,
    // the constraint code value 7, the absolute tolerance value 8).
    using t_jacobianSetting = std::array<double, 8>;
    // The residue-call mode during the extra residue evaluation after a converged solve or step.
    static constexpr int extraEvaluationMode = 4;

    // Builds the dynamic model over the model (which reads its symbols table), registers as a
    // user of the method prototypes and creates the method of the model's IMETHOD.
    explicit INTEG_solver(INTEG_simula* model);
    // Runs once, right after construction: the experiment variables and integration state of a
    // new solver, the three event objects and their root arrays, the settings maps, the model's
    // RESET_VARIABLES, EXEC_INIT_EXP and initDefaultsLibraryGlobalsInExp, the experiment's
    // BOUNDS block (every exception it raises is dropped) and the chart library.
    void initSolver();

    // --- MVC_model and MVC_modelDyn operations replaced here (their slot order) ---------------
    // The run statistics to every attached view (storeCounters), in the order of the view map.
    void printCountersH5() override;
    // Registers the calculation-stamp symbols (INTEG_solverSymbols.cpp), then builds the ordered
    // lists once. Each is an internal variable (INTERNAL_VAR) that reads where its value lives,
    // so it always shows the current value: "#Calculation id", "#Case", "#Point" (texts of the
    // current stamp), "#Jacobians" (its Jacobian count), the model's statistics of the last
    // calculation "#JacobianTimeMs", "#JacobianResiCalls", "#JacobianSize", "#JacobianEvals",
    // "#JacobianResiCallsPerc", then "#Iterations", "#Residues" (stamp), "#ResidueTimeMs",
    // "#ResidueEvals" (model), "#Error", "#Duration" (stamp), "#RUV" (the model's CODE_RUV),
    // "#Status" (the stamp's status) and, when the model has unknowns, "#Res", the residue
    // array REAL[nUnknowns]. Their property records are not editable, deck input "NO", deck
    // output "PUBLIC".
    void buildSymbols() override;
    // --- the integration drive (INTEG_solverDrive.cpp) ----------------------------------------
    // INTEG: steps from TIME to TSTOP, one communication interval after the other, under a kill
    // point claimed by force. Answers INTEG_END, also after a failed step (the failure is in
    // *errorCode, *message and the error lists), or INTEG_NOK when an error of this kill point
    // ended it; an error that belongs to an outer calculation is passed on.
    t_statusIntegration integrate(int* errorCode, std::string* message) override;
    // One step of the current method towards the next stop point, with the events located in
    // it and executed, the interval ends it reached or passed reported, the checks and the
    // real-time pacing. Answers IS_STEP, IS_CINT, IS_EVENT or INTEG_END (also after a failure
    // that stops here). errorCode may be null.
    t_statusIntegration integrateStep(int* errorCode, std::string* message) override;
    // TSTOP and CINT set, then integrate.
    t_statusIntegration integrateFromTo(double tstop, double cint, int* errorCode,
                                        std::string* message) override;
    // INTEG_CONTINUE: integrate without restarting the method; INTEG_END with nothing done when
    // TIME moved since the last step.
    t_statusIntegration integrateContinue(int* errorCode, std::string* message) override;
    // When TIME equals TSTOP exactly: the events restarted and INTEG_BEGIN reported; true.
    bool checkEndOfIntegration() override;
    // The next step starts a new integration (requestNewPeriod).
    void markIntegrationStart() override { newIntegration = true; }
    void requestNewPeriod() { markIntegrationStart(); }
    // Deletes the event objects, the root arrays, the settings maps and every method, releases
    // its use of the method prototypes, then the members and the dynamic model.
    ~INTEG_solver() override;
    // A time event of a saved state again (the restore of an "@TIME_EVENT" line; also named
    // restoreTimeEvent): the variable by name, the value text for type 1 REAL and 2 INTEGER
    // parsed whole ('.' is the decimal point; a REAL stopping at '.' prints the
    // decimal-separator message), for 3 STRING with every '$' turned into a blank, then a plain
    // event at eventTime (none when it lies before `time`). False for an unknown variable, a
    // value text that does not parse, and a variable whose storage is not of the event's type
    // (a REAL event needs a REAL, an INTEGER one an INTEGER, a STRING one a STRING or FILEPATH
    // variable); true otherwise, also for another type, which creates nothing.
    bool addTimeEvent(double time, double eventTime, const std::string& target,
                      const std::string& value, int type, const std::string& label,
                      const std::string& expression) override;
    bool restoreTimeEvent(double time, double eventTime, const std::string& target,
                          const std::string& value, int type, const std::string& label,
                          const std::string& expression)
    {
        return addTimeEvent(time, eventTime, target, value, type, label, expression);
    }
    // WHEN `when` (from 1) starts spent at the next events reset; false outside 1..WHEN count.
    bool deactivateWhen(int when) override;
    bool restoreWhen(int when) { return deactivateWhen(when); }
    // The value of a numeric expression (expressionParser); -9999.0 and false when it cannot be
    // evaluated. The message form says why.
    bool evalExpression(const std::string& expression, double& value) override;
    bool evalExpression(const std::string& expression, double& value, std::string& message);

    // --- operations added here, in slot order -------------------------------------------------
    // The STEADY calculation (INTEG_solverSteady.cpp): solves the whole unknown vector (a frozen
    // state's derivative in place of its value) for zero residues by SMETHOD, under a kill point
    // of its own, and again after events while they fire (24 solves at most). *code is the
    // solver's result code; errorText the failure's reason. Returns 8 (STEADY_OK) or 11
    // (STEADY_NOK). A failure ends with "NOK, a solution is not found", error code 204 and
    // endReportNoConvergence (which throws EXCEPT_residues while the model's throwOnBoxFailure
    // is set). Silent: no preparation, checks or period report.
    virtual int solveSteady(int* code, std::string& errorText, bool silent);
    // Consistent algebraic values after events changed the model at t: the boxes (with extra
    // equations and the box mode on) or one residue evaluation, under the throw switch; a box
    // that fails is tried again while its number grows, then given up. The zero-crossing values
    // are taken at t afterwards.
    virtual void reinitAfterEvent(double t);
    // States and derivatives at t inside the last step, from the current method; nothing
    // without one.
    virtual void interpolate(double t, double* states, double* derivatives);
    // Publishes the stamp's status (CODE_STATUS, CODE_ERROR, CODE_RUV) and updates the report
    // views the status and REPORT_MODE select.
    virtual void reportPeriodResults(double time, bool forceRefresh);
    // With warnings on: the model's assertions, the range checks and the bad-number check.
    virtual void checkAfterStep(double time);
    // Asks the current integration method to collect the Jacobian sparsity pattern; nothing
    // without one.
    virtual void collectSparsityInfo();
    // The whole state into the file or buffer (INTEG_solverStates.cpp): every variable through
    // saveVars with the pattern "*"; T_MEMORY with the "@WHEN_INACTIVE" and "@TIME_EVENT" lines
    // of the event objects, every other format with "NULL" lists and the flag as saveVars' dump
    // flag. A binary state (T_MEMORY_BIN) thus carries no WHEN and no time event: every one of a
    // model has the same size, which the FMI entry points rely on. With events the text file
    // stays open for the WHEN lines and then the time-event lines, "Saved events to file ..." is
    // logged at DBG1 and the file is closed (also when writing the lines throws); a file that was
    // not opened gets no lines and logs nothing.
    virtual void saveState(const std::string& file, int format, bool events, bool flag);
    // Drops the current method's history for the methods that keep one (IMETHOD 1, 2, 11, 12,
    // 14 to 25); nothing for the others or without a method.
    virtual void resetMethod();

    // --- drive steps (INTEG_solverDrive.cpp) ---------------------------------------------------
    // The method check and the step target; INTEG_BEGIN reported when an integration starts.
    // False when nothing is left to integrate (or CINT is not positive, report 218); a TSTOP
    // that was moved before TIME fails the step (217).
    bool beginStep();
    // A new method object when IMETHOD changed or the model's state count no longer matches
    // the current method; the JMETHOD and LMETHOD changes logged.
    void checkMethodChange();
    // The interval ends a step passed over, each at the method's interpolated state with the
    // stamp's counters at -1; TIME and the model's state are back at the step's end afterwards.
    // Nothing inside INTEG_CINT.
    void reportInterpolatedPeriods();
    // Waits for the wall clock while FOLLOW_RT is on; "Cannot reach real time" and "Real time
    // reached again" logged once per change.
    void followRealTime();

    // --- solver services (INTEG_solverSymbols.cpp) --------------------------------------------
    // Zero-crossing values of a saved state: taken (and the next step does not evaluate them
    // again) only when the list holds one value per zero-crossing function.
    void setPreviousRootValues(const std::vector<double>& values);
    // A copy of the values at the start of the next step; the restored mark is cleared.
    void getPreviousRootValues(std::vector<double>& values);
    // The listing of the pending time events ("@TIME_EVENT TIME: ..." lines).
    std::string& getTimeEvents(std::string& text);
    // Removes every pending time event.
    void clearTimeEvents();
    // Binds element i of the model's unknowns (and of its derivatives for a state) to the
    // symbol of that unknown; false when a symbol is missing (the others are bound).
    bool bindStatesToIntegrator();
    // The model's switch that lets a finite-difference Jacobian publish the unknown it perturbs.
    bool perturbedVariableFlag();

    // --- integration logs (INTEG_solverSteadyLog.cpp) -----------------------------------------
    // The header of an integration: names it (transient-n), resets the model's counters, starts
    // the "INTEG" timing and, unless the model neither traces nor logs, writes the "Begin ..."
    // lines and opens its sections of the simulation log and (DEBUG_LEVEL 1 or more) of its own
    // page, which stays open until the footer.
    void printIntegHeader(INTEG_calculation_stamp& stamp);
    // The counts, converged flag, run time and debug level of the ended integration.
    void finishIntegStamp(INTEG_calculation_stamp& stamp, bool converged);
    // Counts and records the integration, writes the "End of ..." lines and closes what the
    // header opened.
    void printIntegFooter(const INTEG_calculation_stamp& stamp);

    // --- steady solve (INTEG_solverSteady.cpp) -----------------------------------------------
    // One solve of n unknowns x (residues r) of the box (negative: the global system) by SMETHOD
    // 1 (Newton-Raphson) or 2 (hybrid Powell); any other SMETHOD solves nothing. The stamp takes
    // the Newton counts; a Newton failure that is not silent records 204 and reports 204 (the
    // global system, without inequalities) or 288 (a box). A solve inside a running one leaves
    // the outer solve's currentNewton and boxBaseIndex as they were. code may be null.
    bool solveAlgebraicSystem(INTEG_calculation_stamp* stamp, INTEG_interfaceFresAlg* fcn, int n,
                              double* x, double* r, int* code, int box, std::string& errorText,
                              bool boxFlag);
    // The algebraic boxes with every state frozen (a silent solveSteady); false when it ends
    // STEADY_NOK or throws.
    bool solveAlgebraicBoxes(double t);
    // The states whose change of 1e-6 changes an extra residue; false (set untouched) without
    // extra equations. The model's vectors are put back.
    bool probeExtraEquationStates(double t, std::set<int>& states);
    // A system of model code (box 0 or below: top level, with the extra residue evaluation).
    bool solveExternalSystem(INTEG_interfaceFresAlg* fcn, int n, double* x, double* r, int* code,
                             int box, std::string& errorText);
    // Brings INIT and the integration bookkeeping up to date before a calculation.
    void prepareIntegration();
    // The bookkeeping after the events started again at TIME: the next step begins a new
    // integration from TIME, where the calculation counts as having left the model.
    void markEventsStartedAtTime();

    // --- event execution (INTEG_solverSteady.cpp) --------------------------------------------
    // In the event mode of the residue calls (put back afterwards): the time events due at t, then
    // the firing WHENs, the re-initialisation and the due time events again, while a WHEN fires, a
    // ZONE changes or a time event ran. Past MAX_ATTEMPTS_TO_CONVERGE iterations report 207;
    // when the report returns, the iteration stops with the state reached.
    void execEvents(double t);
    // Detects the active WHENs again at TIME: the event handler reset, the bounds block, the
    // initial zones, one evaluation of the model, the WHENs that fire executed, the time events.
    // True when a WHEN or a time event was executed or a ZONE changed.
    bool resetEvents();
    // The INIT blocks (when active), resetEvents and execEvents at TIME; the model's INIT and
    // integration-start flags are cleared.
    void restartEvents();
    // The restart of an integration at the values a whole-state restore put in place, which the
    // run that saved them had settled: the INIT blocks (when active) and resetEvents as above,
    // but execEvents, with its new solve of the algebraic boxes, only when one of them changed
    // the model; otherwise the method restarts at TIME. A box solved again from its own solution
    // still takes a Newton step, which would move the unknowns in their last bits away from the
    // values the saving run went on with.
    void restartAtRestoredPoint();
    // The hybrid method's monitor: "Iteration i, MAXIMUM ERROR: e" at DBG2.
    static void hybrdMonitor(int* iteration, double* maxError);

    // --- INTEG_debugInfoNewton and the residue log (INTEG_solverDebug.cpp) ------------------
    // The traced variables: the first 25 names of the model's ordered list whose property record
    // has the trace flag and whose category is neither DYNAMIC nor ALGEBRAIC, chosen once (until
    // a trace flag changes) and kept by name. The names (in name order) of those of the box, all
    // of them for a box below 1; the values are appended in the same order.
    void getDebugVariableNames(std::vector<std::string>& names, int box) override;
    void getDebugVariableValues(std::vector<TKI_value>& values, int box) override;
    // Whether the residue log takes the current call (counting it when asked): not in a
    // Jacobian unless the log's Jacobian flag is set, then the switch and the call and time
    // ranges. The first call taken writes the model's version report first.
    bool residuesLogWanted(bool count);
    // The log block before and after a call of an external residue function (n values and
    // names, or "UNKNOWN[i]" without names); counted.
    void printExternalResiduesCall(int n, const double* unknowns, const std::string* names);
    void printExternalResiduesOutput(int n, const double* residues, const std::string* names);
    // The matrix text of a Jacobian of a logged call taken with the Jacobian flag; nothing for
    // null.
    void printJacobianMatrix(const std::string* matrix);
    // The log block of an internal residue call (the model's FRES) of a box (GLOBAL MODEL below
    // 0): with header (counted) the block's header and the inputs of the box, without it the
    // outputs, in the layout of the variable dump (MVC_modelDyn::writeVarsText, debug variant).
    void printDbgInfoForModel(int box, bool header);
    // The name of the current calculation: the current steady stamp of the inequality problem
    // in progress, else the solver's own stamp; without a name "internal-" + a process-wide
    // counter, advanced at each such request. True.
    bool nameInternalCalc(std::string& name);
    // The residue-call mode as text: ST_MISC, ST_INIT, ST_JACOBIAN, ST_INCR, ST_FINAL, else
    // ST_UNKNOWN.
    std::string solverStatusName() const;

    // --- algebraic solver settings (INTEG_solverSettings.cpp) ---------------------------------
    // Fills the record of a system of n unknowns from the model's settings, the residue and
    // Jacobian settings and the names: box -2 the extra equations, 0 or more one algebraic box
    // (its residues numbered after the box's first residue), any other negative value the global
    // system. RELTOL and RELTOL_DELTA are written as ABSTOL. An unknown "A-B" without settings
    // of its own takes those of "B" and is named "B".
    void fillSolverInfo(INTEG_solver_info& info, int box, int n, bool saveModelState);
    // Replaces the settings of residue number k (from 1); false for k < 1.
    bool setResidueInfo(int residue, double tolerance, int toleranceType, double scale);
    // Stores the eight values under every symbol name that matches the pattern, or under the
    // pattern itself when none matches. True.
    bool setJacobianInfo(const std::string& pattern, double v1, double v2, double v3, double v4,
                         double v5, double v6, double v7, double v8);
    // Stores the eight values under the name, each unusable one replaced by its default (the
    // model's NL_DX_ABS, NL_DX_REL, NL_STEP_ABS, NL_STEP_REL, 0, 0, 0 and ABS_ERROR). True.
    bool storeJacobianInfo(const std::string& name, double v1, double v2, double v3, double v4,
                           double v5, double v6, double v7, double v8);
    // Empties the extra equations' names unless an integration runs. True.
    bool clearExtraEquationNames();
    bool assignExtraEquationNames(std::vector<std::string> residueNames,
                                  std::vector<std::string> unknownNames);

    // --- the current calculation's texts (kept by the model base from CALC_BEGIN) -------------
    std::string getCalcName() const { return calcName; }
    std::string getCalcDescription() const { return calcDescription; }
    std::string getCalcParameters() const { return calcParameters; }

    // --- error lists (INTEG_solverErrors.cpp) -------------------------------------------------
    // Files one report into both lists and raises the current stamp's error record. A null
    // message is filed as the empty text.
    void setValidityResult(int severity, int errorCode, int category, int source,
                           const std::string& secondaryId, const char* message);
    // The most severe record of the current run, with its code and message (each when given);
    // with an empty run, 1, the empty text and the empty record.
    ERROR_INFO getCurrentErrorInfo(int* code, std::string* message);
    // A copy of record n (from 1) of runErrors (current) or allErrors; the empty record outside
    // 1..size.
    ERROR_INFO getErrorInfo(int n, bool current);
    // The position (from 1) of the most severe record; -1 for an empty list.
    int getErrorIndexWithMaxSeverity(bool current);
    int numberOfErrors(bool current);
    // Empties runErrors, and with runOnly false allErrors too.
    void clearErrorsLog(bool runOnly);

    // --- calculation stamps ------------------------------------------------------------------
    INTEG_calculation_stamp& calcStamp() { return currentStamp; }
    void setCalcStamp(INTEG_calculation_stamp stamp) { currentStamp = std::move(stamp); }
    // Appends a copy to `calculations` when the model's own DEBUG_LEVEL (not debugLevel(),
    // which silent mode makes 0) is above 0.
    void registerCalcStamp(const INTEG_calculation_stamp& stamp);
    INTEG_calculationList& calcStampList() { return calculations; }

    // --- other state ----------------------------------------------------------------------------
    // Copies the twenty counters; true.
    bool getConvergenceStatistics(INTEG_statistics& out);
    void setResidueCallMode(int mode) { residueCallMode = mode; }
    int getResidueCallMode() const { return residueCallMode; }
    // Raises the equations-changed flag of the running Newton solve (when one runs) and sets
    // inequalityGroupChanged.
    void markInequalityGroupSolved();
    // The iterations of the running Newton solve; -1 when none runs.
    int newtonIterations();
    // For a residue with settings: its tolerance type, and its tolerance in `value`; otherwise
    // the model's TOLTYPE and 1.0.
    int getResidueInfo(int residue, double& value);
    // Forwards to the current method; false without one.
    bool getSensitivityGradients(int quantity, void (*function)(double*, double*),
                                 double* const first, double* const second);
    // Runs the current method's init again when the model's IMETHOD is 1 (DASSL).
    void reinitDasslMethod();
    // The sensitivity set-up: entries, entries that are not initial values, option, the model's
    // unknowns, data, the model's states, method. True.
    bool getSensitivityInfo(int& entries, int& parameters, int& option, int& unknowns,
                            double*& data, int& states, int& method);

    // --- expression variables (INTEG_solverSymbols.cpp) ---------------------------------------
    // The look-up the expression parser calls with this solver as the context: the value of a
    // REAL, INTEGER (as a real) or BOOLEAN (1.0, 0.0) variable with storage. A name without '.'
    // that names no variable is tried once more with the library name in front. False (the value
    // untouched) for any other name or type.
    static bool expressionVariableValue(void* context, const std::string& name, double* value);

    // --- variable queries (INTEG_solverQueries.cpp) -------------------------------------------
    // Names by selection code (a category code plus 1; see MVC/MVC_builtinSymbols.h for the
    // selector names): 2..12 the categories 1..11, 13 DYNAMIC and ALGEBRAIC, 14 every variable,
    // 15 the internal ones, 16/17/18 those whose edit/store/trace flag equals flagValue, 19 all but
    // EXPERIMENT_VAR, 20 BOUNDARY, DYNAMIC and ALGEBRAIC, 21/22 deck input PUBLIC/PRIVATE,
    // 23/24 deck output PUBLIC/PRIVATE; any other code none. Enumeration types are never listed;
    // variables of category 0 or INTERNAL_VAR only for 14 and 15, and not when their name starts
    // with '#'. ownNamesOnly leaves out the alias keys of the other variables. Codes 2..5, 13
    // and 20 list by position in the value vector, the others in name order.
    EVectorString getVariablesWithCategory(int code, bool ownNamesOnly, bool flagValue);
    // Every "#NAME" of the pattern replaced by the names of that selector, each followed by a
    // blank. An unknown NAME is the fatal 244; when the report returns the text stands as far
    // as it was expanded.
    std::string expandCategoryReferences(const std::string& pattern);
    // The variable names (internal ones too, not those of unlistedExperimentVariables nor any
    // starting with '#') that match one of the blank-separated wildcard patterns of the
    // expanded pattern, each once, in the order of the index.
    std::vector<std::string> getVariablesMatching(const std::string& pattern);
    // The station of the property record, else the symbol's own; false for an unknown name.
    bool getVarStation(const std::string& name, std::string& station);
    // The alias of the property record, with the element's index when the record is the array's
    // (composeAliasName); else, with resolveNames, the own name of the entry a different name
    // leads to. False (and empty) when there is neither.
    bool getVarAlias(const std::string& name, std::string& alias, bool resolveNames);
    // Property 16 edit, 17 store, 18 trace (the defaults true, false, false without a record);
    // false for another number or an unknown name.
    bool getVarProperty(const std::string& name, int which, bool& value);
    // Sets the flag in the variable's own record (made from the array's record or the defaults
    // when missing); false for another number or an unknown name.
    bool setVarProperty(const std::string& name, int which, bool value);
    // The first name, in name order, whose entry's value lies at the address, then among the
    // tables; "VarNotFound" when none.
    std::string getVarNameByAddress(const void* address);
    static constexpr const char* varNotFound = "VarNotFound";
    // A variable from text in its own type, or a whole array of that name; false, without a
    // report, for any other name.
    bool setValueAsString(const std::string& name, const std::string& text, bool quiet,
                          bool releaseBoundary);

    // --- equations, residues and the status log (INTEG_solverEquations.cpp) ------------------
    // The names come from the residue boxes (residueBoxes): box -1 is the global system. A box
    // lists, per unknown, the ordinal of its variable; the unknowns past that list are the extra
    // equations.
    // Stores the n names of each list ("Unknown" for an empty one) when enable is set, after
    // emptying both; the arrays must hold n names. True.
    bool setExtraEquationNames(bool enable, int n, const std::string* unknowns,
                               const std::string* residues);
    // Residue index (from 1) of the box, of the whole system for a negative box; 0.0 after
    // report 240 for box 0, an unknown box or an index outside.
    double getResidueValue(int index, int box);
    // The name of unknown i (from 0) of the box; "Unknown variable" when it has none, the extra
    // unknown's name past the box's list ("Unknown_" + (nUnknowns - i) without one), the
    // derivative's name (a "'" added) for a frozen state.
    std::string getDynamicVarName(int i, int box);
    // The equation of unknown i of the box: the text of the equation its variable belongs to,
    // for a state "X' = 0.0" with " IN " and that text; "Unknown equation" without a variable.
    std::string getDynamicEquation(int i, int box);
    // The equation text of the first variable (in name order) stored at that position of that
    // vector, else its name ("'" added for a state); empty when none.
    std::string getVarNameInVector(const std::string& tag, int position);
    // The range check of every variable that declares a range.
    void checkRanges();
    // The delay lines of the delay functions (reports/RPT_delay.h), kept in delayViews by
    // variable name and attached to the model as views named <name> + "_DELAYED_". A name that
    // has a line keeps it; an array name gets one line per element (each under the element's
    // name); a name that is neither is reported (202) and gets none.
    void initDelayVariable(const std::string& name);
    // The value of the variable at t - delay (now: its value at t); without a line, now.
    double evalDelay(const std::string& name, double t, double delay, double now);
    // Every line forgets its history, in name order.
    void resetDelayHistories();
    // The line of the name; null when it has none (or its view was deleted).
    RPT_delay* delayLine(const std::string& name);
    // The residue log's settings (a copy of every field, the main model included) and switch.
    void residuesLogSetup(const EResiduesLogInfo& info);
    void residuesLogEnable() { residuesLogActive = true; }
    void residuesLogDisable() { residuesLogActive = false; }
    // Hooks of a calculation that did not converge; they do nothing.
    void reportNoConvergenceSteady() {}
    void reportNoConvergence(int, double) {}
    // Writes the current value of every variable (not the enumeration types) and the active
    // branch of every ZONE into the HTML log at DBG0 (keys, values and texts HTML-escaped);
    // nothing under a deck.
    void logStatus();

    // --- sensitivity parameters and per-state settings (INTEG_solverSensitivity.cpp) ----------
    // Resets the current method, then registers the parameters followed by the initial values
    // (REAL variables of category DATA_VAR, BOUNDARY or DISCRETE) with their present values.
    // An unknown name (202) or another variable (205) ends the registration with false, the
    // names before it registered; a jacobianSize other than -1 and the model's number of states
    // gives 244 and false with the lists kept. Otherwise data, option and method are stored.
    bool addSensitivityInfo(int nParams, const std::string* params, int nInitials,
                            const std::string* initials, int jacobianSize, double* data,
                            int option, int method);
    // Sets the registered variables, in order, to values[i] (unforced); true.
    bool setSensitivityParams(const double* values);
    // Sets them back to the values they had when registered; true.
    bool resetSensitivityParams();
    // Writes the Jacobian settings of every state (a "dyn" variable below the model's nStates)
    // that has some at the state's index: values 5 and 6 into the two perturbation arrays, 7
    // into constraints and 8 into absTolerances when those are given. Other positions are not
    // written; each array needs nStates entries. False when a perturbation array is null or the
    // walk throws.
    bool getJacobianInfo(double* minPerturbation, double* maxPerturbation, double* constraints,
                         double* absTolerances);

    // --- calculation logs (INTEG_solverSteadyLog.cpp) ------------------------------------------
    // The header of a steady calculation (external false: a STEADY statement, the stamp is
    // currentStamp) or of a system that model code hands over (external true, a new stamp): it
    // names the calculation (steady-n, external-steady-n, internal-alg-n), resets the model's
    // counters, starts the "STEADY/nlsolver" timing and, unless the model neither traces nor
    // logs, writes the "Begin ..." lines and opens the calculation's sections of the simulation
    // log and of its own page. Every text is tagged "DBG1".
    void printSteadyHeader(INTEG_calculation_stamp& stamp, bool external);
    // Completes the stamp (status, run time, debug level), counts it, makes it currentStamp and
    // records it (DEBUG_LEVEL above 0), then writes the "End of ..." lines and closes what the
    // header opened. The reason follows "NOK" in the status text.
    void printSteadyFooter(INTEG_calculation_stamp stamp, bool converged,
                           const std::string& reason, bool external);
    // Adds 1 to the solved or the failed counter of the kind ("steady", "steady-extern",
    // "steady-internal", "inequality-problem", "transient"), and once more to its silent-mode
    // twin for a silent run; other kinds count nothing. True.
    bool countCalculationKind(const std::string& kind, bool solved, bool silentRun);
    // The table "Internal Results" of the calculations of case label caseLabel (exactly) whose
    // name starts with prefix + "-" (letter case ignored), each once, into the log at DBG1
    // (nothing unless the model logs and its DEBUG_LEVEL is 1 or more). The inequality footer
    // writes it into the problem's page.
    void printCalculationsTable(const std::string& caseLabel, const std::string& prefix);
    // The script that draws the charts of pendingCharts into the calculation page, then the list
    // is emptied; nothing (the ids stay) for a deck model, without charts, below DEBUG_LEVEL 4,
    // when the model does not log, or for an empty list.
    void writeChartScript();

    // --- end-of-experiment summary (INTEG_solverSummary.cpp) ----------------------------------
    // The summary of the experiment: the "- END OF EXPERIMENT -" banner and the text summary on
    // the output channel, and the pages summary_tree, summary_table, errors and performance in
    // the log folder. Leaves the calculation log flag clear and the debug level at 1. (Named
    // apart from printCounters, the model layer's end-of-experiment slot, which runs this and
    // then printCountersH5.)
    void printEndOfExperimentSummary();
    // Writes one page of the summary: kind 0 summary_tree, 1 summary_table, 2 errors,
    // 3 performance, with the body given, into <destination path>/log (made when missing).
    void printSimulationSummary(const int& kind, std::string body);

    // --- the chart library ----------------------------------------------------------------------
    // <installation folder>/3rdparty/chartjs/Chart.js with '/' separators; false and an empty
    // path for a deck model, without a manager or without an installation folder. The file
    // need not exist.
    bool getChartLibraryFile(std::string& path);
    bool locateChartLibrary();

    // --- members, in declaration order ------------------------------------------------------
    // The event objects, created by initSolver; owned.
    INTEG_root_finder* rootFinder = nullptr;
    INTEG_event_handler* eventHandler = nullptr;
    INTEG_timed_assign_controller* timedAssigns = nullptr;
    // The Newton solve in progress (set only while an algebraic system is solved); not owned.
    INTEG_NewtonRaphson* currentNewton = nullptr;
    // Every integration method created so far by IMETHOD value; owns the methods (a value
    // without a prototype holds null).
    std::unique_ptr<std::map<int, INTEG_method*>> methodsByIndex;
    // The method of lastImethod (owned through the map); may be null.
    INTEG_method* currentMethod = nullptr;
    // The method choices the solver is set up for.
    int lastImethod = 0;
    int lastJmethod = 0;
    int lastLmethod = 0;
    // Settings by variable name and by residue number, created empty by initSolver. They change
    // only through setResidueInfo and storeJacobianInfo (and initSolver), which advance
    // settingsVersion.
    std::unique_ptr<std::map<std::string, t_jacobianSetting>> jacobianSettings;
    std::unique_ptr<std::map<int, t_residueSetting>> residueSettings;
    std::uint64_t settingsVersion = 0;
    // The variables shown in the Newton debug output (entries not owned); created empty by
    // initSolver. (Named apart from the dynamic model's debugVariables, the explicit variables
    // of the symbols table.)
    std::unique_ptr<std::map<std::string, MVC_symbol_info*>> newtonDebugVariables;
    // End of the current communication interval and the time the method is asked to reach.
    double periodEnd = -1.0;
    double stepTarget = -1.0;
    // A fixed-step method's grid in the current interval: its start, the interval end it was
    // laid for and the number of the current target (the target is start + number * step, the
    // last one the interval end itself).
    double fixedGridStart = 0.0;
    double fixedGridEnd = -2.0;
    int fixedGridIndex = 0;
    // TIME after the last step or steady solve, and TIME reached by the last step
    // (-2147483648.0: the next integration is a new one).
    double lastIntegratedTime = -2147483648.0;
    double lastReachedTime = -2147483648.0;
    // TIME at the start of the last steady solve; -1.0 none.
    double lastSteadyTime = -1.0;
    bool newIntegration = true;
    // While above 0, the integration statements take at most this many steps (counted in
    // stepsTaken, which the setter resets; an event is a step) and then end as at INTEG_END with
    // stepLimitReached set: an FMI step's bound on its work, whether a method's stability keeps
    // its steps short or events pile up at one time.
    int stepLimit = 0;
    int stepsTaken = 0;
    bool stepLimitReached = false;
    // While set, the integration statements integrate nothing: a step answers INTEG_END at once
    // and TIME, the states and the integration's own marks stay as they are. The FMI instance
    // runs the experiment body so at the end of its initialisation, for what the body does
    // before it integrates (a design point solved, timed assignments registered).
    bool integrationHeld = false;
    // Zero-crossing values at the end and at the start of a step, and the crossing marks; one
    // per zero-crossing function of the event handler, allocated (zero) by initSolver.
    std::unique_ptr<double[]> rootValues;
    std::unique_ptr<double[]> previousRootValues;
    std::unique_ptr<int[]> rootCrossings;
    // Integration-drive state (whose meaning is the drive's): a flag and a counter, real-time
    // pacing and the count of finished communication intervals.
    bool driveFlag = true;
    int driveCounter = 0;
    bool realTimeActive = false;
    double realTimeStart = 0.0;
    bool realTimeInSync = true;
    int periodCount = 0;
    // The finished calculations, in the order they finished (one block of them in memory).
    INTEG_calculationList calculations;
    INTEG_statistics statistics;
    // The reports of the experiment and of the running statement.
    INTEG_errorList allErrors;
    INTEG_errorList runErrors;
    // The stamp of the calculation in progress.
    INTEG_calculation_stamp currentStamp;
    // Running numbers that name the log sections.
    int steadyCount = 0;
    int externalSteadyCount = 0;
    int internalAlgCount = 0;
    int transientCount = 0;
    // Position of the first residue of the box being solved in the model's residue array.
    int boxBaseIndex = 0;
    // TIME of the last reported interval end.
    double lastPeriodEndTime = 2.2250738585072014e-308;
    // The state count (states and transient algebraics) the current method was created for.
    int methodStateCount = -1;
    // The sensitivity set-up: the parameter variables followed by the initial-value variables
    // (not owned), their values when registered, how many are initial values; the data (not
    // owned), option and method given with the registration.
    std::vector<MVC_symbol_info*> sensitivityParams;
    std::vector<double> sensitivityNominals;
    int sensitivityInitialCount = 0;
    double* sensitivityData = nullptr;
    int sensitivityOption = 0;
    int sensitivityMethod = -1;
    // The mode word of residue evaluations (INTEG_simula::getSolverState answers it).
    int residueCallMode = 0;
    // An inequality group was re-resolved during a residue evaluation.
    bool inequalityGroupChanged = false;
    // Set while extra-equation states are perturbed.
    bool probingExtraEquations = false;
    // The inequality problem in progress; not owned.
    INTEG_inequalities* inequalities = nullptr;
    // The number of the last inequality problem (advanced by each problem's header).
    int inequalityProblemIndex = 0;
    INTEG_alg_info_backup algInfoBackup;
    // The algebraic boxes are being solved outside an integration.
    bool solvingBoxes = false;
    // Charts may be drawn in the HTML logs (decided by initSolver).
    bool chartsAvailable = false;
    // Expression evaluation, bound to expressionVariableValue with this solver as the context.
    GFUN::ParserExpressions expressionParser;
    // previousRootValues were restored from a saved state.
    bool rootValuesRestored = false;
    // A whole state was restored (INTEG_simula::RESTORE_VARS of every variable, a binary state,
    // RESTORE_STATE_EVENTS) and no calculation has started since; a reset of the variables
    // clears it.
    bool restoredPoint = false;
    // Chart ids whose script is still due.
    std::vector<std::string> pendingCharts;
    // The call the residue log took last also logs its Jacobian matrix.
    bool residuesLogJacobian = false;
    // Steady-clock nanoseconds: the start of the first timed evaluation and of the current
    // Jacobian.
    std::int64_t residueTimingStart = 0;
    std::int64_t jacobianTimingStart = 0;
    // The Newton solver of each algebraic system, kept between its solves.
    INTEG_newtonSetups newtonSetups;
    // The stamp of the box solve in progress that nobody reads after it (a box of model code
    // below the top level); null when none. Its report text is not made for it alone.
    const INTEG_calculation_stamp* unreadStamp = nullptr;

private:
    bool solveByNewton(INTEG_calculation_stamp* stamp, INTEG_interfaceFresAlg* fcn, int n,
                       double* x, double* r, int* code, int box, std::string& errorText,
                       bool boxFlag);
    bool solveByHybrid(INTEG_interfaceFresAlg* fcn, int n, double* x, double* r, int* code,
                       std::string& errorText);
    // The unknown vector from the model's values (frozen states: derivatives) and back.
    void fillUnknowns(double* x);
    void storeUnknowns(const double* x);
    // The residues once more after a converged solve, in the extra-evaluation mode, again while
    // EXCEPT_residues carries a growing number.
    void extraEvaluation();
    // After a converged steady solve: the zero-crossing values at TIME, and whether a WHEN fires
    // or a ZONE changes there.
    bool eventsPendingAfterSolve();
    // The due time events at t, copied back into the model when one ran; whether one ran.
    bool executeDueTimeEvents(double t);
    bool viewSelected(MVC_view& view, int status) const;
    // A line through the main model's manager (with or without the model's TIME) and a raw
    // HTML report.
    void logSteady(const char* tag, const std::string& text, bool withTime);
    void logReport(const char* tag, const std::string& html);
    // Whether logReport writes a report of that tag anywhere.
    bool reportLogged(const char* tag) const;
    // initSolver's steps 3 to 5: the event objects, the root arrays and the settings maps.
    void createEventObjects();
    // initSolver's step 7; every exception is dropped.
    void runBoundsBlock();
    // The steps of integrateStep and their failure handling (INTEG_solverDrive.cpp).
    t_statusIntegration stepOnce(double pointId, int* errorCode, std::string* message);
    void endIntegration(double pointId, bool stopPacing);
    void failStep(const ERROR_INFO& error, double pointId, int* errorCode, std::string* message);
    void failStepByException(double pointId, int* errorCode, std::string* message);
    bool locateEvent(double t0);
    void advanceMethod();
    // A transient asked to run backwards (TSTOP before TIME): report 217 and fail the step.
    [[noreturn]] void refuseStopBeforeTime();
    void releaseStepKillpoint(double pointId);
    // One "DBG0" entry of the plain-text log without a time; nothing without a manager.
    void logText(std::ostringstream& text);
};

// Rebuilds globalDeckVarMap from the experiment variables (EXPERIMENT_VAR) of the model's own
// variables that are no aliases: name, type and category names, units, allowed values, bound
// equation, current value as the input value and the two visibilities. False when an index has
// no variable or its properties cannot be read; the records made before stay.
bool buildDeckVarsMap(INTEG_solver* solver);

// The solver's residue-call mode set for a scope and put back when it ends, also when the
// residue function throws. A null solver leaves everything alone.
class INTEG_residueCallModeScope {
public:
    INTEG_residueCallModeScope(INTEG_solver* solver, int mode) : m_solver(solver)
    {
        if (m_solver == nullptr) return;
        m_saved = m_solver->getResidueCallMode();
        m_solver->setResidueCallMode(mode);
    }
    ~INTEG_residueCallModeScope()
    {
        if (m_solver != nullptr) m_solver->setResidueCallMode(m_saved);
    }
    INTEG_residueCallModeScope(const INTEG_residueCallModeScope&) = delete;
    INTEG_residueCallModeScope& operator=(const INTEG_residueCallModeScope&) = delete;

private:
    INTEG_solver* m_solver;
    int m_saved = 0;
};
