#pragma once
// The model object: generated model code derives its model class from INTEG_simula, fills the
// identity texts and value vectors below and overrides the hooks (the virtual operations from
// destroy on). Exported whole, fields included; this header is the contract with generated code.
//
// Rules generated code and callers must know:
// - The built-in experiment variables (TIME ... MT_VECTOR_ENABLE, and DEBUG_LEVEL and RDIGITS,
//   which are the INTEG_topClass fields m_debugLevel and digits) are plain fields; the symbol
//   table publishes each field's address under the variable's name, so writing the field is
//   writing the variable. Enumerated variables hold their 1-based element code.
// - The owned vectors (value vectors, default arrays, freeze flags, box force flags, zone
//   branches, bound-law selections, enumeration definitions) must come from the allocation
//   functions below: destroy releases them with the matching release. The constant vectors
//   (cteR, cteI, cteS) and the identity texts belong to generated code and are never freed.
// - One model tree has one main model: the object whose INTEG_topClass main-model pointer points
//   to itself. Kill-point and point ids of the tree live in the root main model; sub-models
//   forward to it.
// - destroy releases what the model owns and clears each pointer as it goes, so it may run
//   twice; the destructor runs it again. Neither frees the object or its TKI_manager.
//
// The first base must stay INTEG_topClass: callers that receive the model untyped treat the
// pointer as an INTEG_topClass*.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "MVC/MVC_stateFiles.h"
#include "core/ERROR_INFO.h"
#include "core/EVector.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_enumNames.h"
#include "core/INTEG_variable.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_fmiVariable.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_modelCallbacks.h"

class EResiduesLogInfo;
class INTEG_inequalities;
class INTEG_interfaceFresAlg;
class INTEG_solver;
class INTEG_statistics;
class INTEG_table;
class MVC_integControl;
class MVC_symbol_info;

class ZELINT_API INTEG_simula : public INTEG_topClass, public INTEG_functions {
public:
    // One event condition returned by initEvents.
    struct t_initEvent {
        // Copied by the event handler into its condition record (6 ZONE, 7 WHEN condition).
        std::int32_t kind;
        // Applied to the condition's value computed by constraints: 19 = 0, 20 != 0, 21 < 0,
        // 22 > 0, 23 <= 0, 24 >= 0.
        std::int32_t relation;
        // 0 means 1e-7.
        double tolerance;
        // The WHEN clause the condition belongs to (0-based).
        std::int32_t whenIndex;
        // Kept with the condition by the event handler; not read by the runtime.
        void* data;
    };

    // The window of one signal function (step, ramp, pulse, square and the time tables): the
    // current segment holds while lo <= t + 1e-8 and t <= hi + 1e-8; a time event at hi sets
    // eventFlag, and the next call moves to the next segment.
    struct t_signalRecord {
        double lo = 1e99;
        double hi = 2e99;
        // The level (step, pulse, square) or the segment (time tables).
        std::int32_t output = 0;
        std::int32_t eventFlag = 0;
    };

    // One material's property file, parsed: its constants, and a table of ntab_prop columns of
    // tab_dim rows over one abscissa with two values per column. The arrays belong to the
    // model's property-table list (destroy releases them); a copy shares them.
    struct t_propertiesTable {
        // The material name (the key) and the completed path read.
        std::string name;
        std::string file;
        std::int32_t ncon_prop = 0;
        std::int32_t ntab_prop = 0;
        std::int32_t tab_dim = 0;
        double* constants = nullptr;
        double* firstColumnValues = nullptr;
        double* secondColumnValues = nullptr;
        double* abscissas = nullptr;
        // Column after column: column k, row r (from 1) at (k - 1) * tab_dim + (r - 1).
        double* values = nullptr;
    };

    // With ownManager the object creates its TKI_manager and is its own main model (for a model
    // that is not a deck the user configuration and active workspace are loaded). The last
    // argument is not used. The solver and the experiment control are not created here.
    INTEG_simula(bool ownManager = false, bool deck = false, const char* name = nullptr,
                 const char* installDir = nullptr, bool unused = false);
    INTEG_simula(const INTEG_simula&) = delete;
    INTEG_simula& operator=(const INTEG_simula&) = delete;

    // --- INTEG_topClass operations replaced here (its slot order) -----------------------------
    // Runs INTEG_simula::destroy (whatever the dynamic type), then releases the remaining
    // members; s_current no longer points here afterwards.
    ~INTEG_simula() override;
    // Sets the silent flag, then switches the plot views "#MONITOR" and "#PROGRAMATIC" off while
    // silent and on again after (SET_REPORT_ACTIVE).
    void setSilentMode(bool on) override;
    // Passes the result to the main model when that is another object; then the solver, when
    // it exists (it is not created here), files it in its error lists.
    void setValidityResult(int severity, int code, int category, int source,
                           const std::string& secondaryId, const char* message) override;
    // "Range of variable <name> violated, actual value is <value>, valid range is [<min>,<max>]"
    // (numbers at 17 digits) reported under 257 at the severity of rangeAction, through the main
    // model (or this object when it has none); see INTEG_simula.cpp.
    void reportOutOfRangeViolation(int code, const std::string& name, double value, double low,
                                   double high) override;
    // The main model's kill-point id when the main model is another object, else this
    // object's (DBL_MIN when none is set).
    double eKillpointId() override;
    // 1.0: reports of fatal entries and kill points throw on a started model.
    double isMathModel() override;
    // TIME.
    double modelTime() override;
    // The solver's residue-call mode; the solver is created when needed.
    int getSolverState() override;
    // True when the solver's residue-call mode is 0 or 4, or when allBadOper is set.
    bool mustStopWhenBadOperation() override;
    // The step-reduction report (INTEG_simulaStepReduction.cpp): at DEBUG_LEVEL 4 or more (as
    // set; silence does not lower it) one HTML section in the log (DBG1, no time): the step
    // settings with the reduction factor (old step over new step), the worst variable (its
    // Jacobian position from 0 and the method's normalised error, -1 when it has none), the
    // internal transient settings, the variables of TR_DBG_VARS and the biggest residues
    // (TR_DBG_MAX_RESI of them, and the worst position's row when they leave it out).
    // (versionReport, the run header, stands with the versions below.)
    void reportTransientReduction(double time, double factor, int worst,
                                  double normalizedError) override;

    // --- the model hooks, in slot order -------------------------------------------------------
    // Releases what the model owns (see the rules above), the solver last; false, with the
    // main-model and owner-model pointers kept, when a release throws.
    virtual bool destroy();
    virtual void runExperiment() {}
    virtual void initDefaultsExp() {}
    // Calls the bounds law with the time when one is set.
    virtual void evalBoundsExp(double time);
    virtual void initDelaysExpt() {}
    virtual void initInternalModels(void* /*mainModel*/) {}
    virtual void copyBack(double* /*states*/, double* /*derivatives*/) {}
    virtual void copyDynToUnkR(double* /*values*/) {}
    virtual void initBlocks(double*, double*, double*) {}
    virtual void checkAsserts(double* /*time*/) {}
    // Writes the value of each event condition into values[0 .. conditions-1].
    virtual void constraints(double* /*time*/, double* /*values*/, double* /*x*/, double* /*v*/) {}
    virtual void evalWhen(double* /*time*/, bool* /*whenTrue*/, bool* /*conditionState*/) {}
    // Runs the body of WHEN `when` (0-based).
    virtual void executeWhen(double* /*time*/, int /*when*/) {}
    virtual void evalZones(double* /*time*/, int* /*branches*/, bool* /*conditionState*/) {}
    // The event conditions with their counts and texts (all owned by generated code); null and
    // the arguments untouched for a model without events.
    virtual t_initEvent* initEvents(int& nConditions, int& nWhen, int& nZones, int& nFlags,
                                    const char**& whenTexts, const char**& zoneTexts,
                                    int*& zoneOffsets);
    virtual void initDelays() {}
    // When the solver exists and holds sensitivity parameters, zeroes the first (parameters + 1)
    // x nUnknowns elements of dyn, der and ldr (one block per parameter after the model's own).
    // Then copies the default arrays into the value vectors (dynDefaults into dyn, derDefaults
    // into der and ldr, nUnknowns each; unkRDefaults, unkIDefaults, unkSDefaults into unkR,
    // unkI, unkS by their counts; arrays that are absent are skipped) and sets every bound-law
    // selection to 0. The solver is not created here: a model's constructor may call this.
    virtual void initDefaults();
    virtual void initDefaultsLibraryGlobalsInExp() {}
    virtual void addExptVariables() {}
    // The next point id of the tree: -2147483647, -2147483646, ...; after 2147483644 the ids
    // start again at -2147483647.
    virtual double eCreatePointId();
    // full: libraryNameFull when set, else libraryName when set, else libraryNameFull.
    virtual const char* infoLibraryName(bool full);
    // Not full and componentName set: componentName; otherwise componentNameFull.
    virtual const char* infoComponentName(bool full);
    // Not full and partitionName set: partitionName; otherwise partitionNameFull.
    virtual const char* infoPartitionName(bool full);
    virtual std::string defaultReportSeparator();
    virtual void setDefaultReportSeparator(std::string separator);
    // Evaluates the residues r of unknowns x with derivatives d at *time.
    virtual void fres(double* /*time*/, double* /*x*/, double* /*d*/, double* /*r*/) {}
    virtual int sparseGetEquiv(int, int*) { return -1; }
    // The embedded symbol table, sparsity information and cardpack, each in chunks: total length
    // in bytes, the length of every chunk but the last, the chunk array. False (nothing set)
    // when the model carries none.
    virtual bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks);
    virtual bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks);
    virtual bool gcs(unsigned* length, unsigned* chunkLength, const char*** chunks);

    // --- kill point, flags, names -------------------------------------------------------------
    // On the root main model: with reset the id first becomes unset; then with set, an unset id
    // takes `id` (true) and a set one stays (false); without set, an id equal to `id` becomes
    // unset (true), another stays (false).
    bool eSetKillpointId(double id, bool set, bool reset);
    void setInternalModel(bool on) { m_internalModel = on; }
    bool internalModel() const { return m_internalModel; }
    void eSetActivateExtraResCall(bool on) { extraResCall = on; }
    bool eActivateExtraResCall() const { return extraResCall; }
    // The partition name with its upper-case escapes undone ("+e" -> "E"); empty without one.
    std::string partName();
    // Whether the used-input-file registry lists `name` as a public file (an entry whose special
    // flag is off); then `path` receives the entry's recorded path with '/' separators. False
    // with `path` untouched otherwise. Reads only the process-wide registry.
    static bool deckIsPublicMapTableInternal(const std::string& name, std::string& path);
    // The file of the deck's execution folder (the working folder) that a state-file reader
    // takes for `name` (as given, '/' separators) and its expanded path, when the main model
    // runs as a deck: while the main model may read deck files from disk (deckDirectoryFiles),
    // the file name of the expanded path alone, never a folder part, "." or ".."; otherwise, for
    // a public file, the file name of its expanded public path. True when that file exists;
    // `file` then names it.
    bool deckDirectoryStateFile(const std::string& name, const std::string& path, std::string& file);

    // --- property tables from files (INTEG_simulaPropertyTables.cpp) ---------------------------
    // The file of a material is folder + material + ".txt" (joined as they are). A material is
    // read once and served from memory by its name (whatever the folder) for the model's life;
    // a file that fails is not kept. With the deck switch the file is recorded as a used input
    // file, and in a deck it is read from a public copy in the execution folder, else from the
    // cardpack (names case-sensitive). `mat` is the caller's handle of the material (its place
    // in the list; -1 when unknown, corrected on return, -1 after a failure). Status codes: 0,
    // -1 the file cannot be opened or read, -2 empty input, -4 a count or number out of range,
    // -5 ntab_prop below 1, -6 tab_dim below 2, -7 a token missing or not the number expected.
    // Failures are logged at DBG0; nothing is reported through the catalogue.
    // Column `column` (from 1) as the one-dimensional table (abscissas to the column's values),
    // with its two per-column values; on a failure the table and values are left as they were.
    void get_table_prop_from_file(const std::string& folder, const std::string& material,
                                  int column, INTEG_table* table, double* first, double* second,
                                  int* mat, int* status, bool deckSwitch);
    // Constant number `index` (from 1); 0 on a failure (an index outside 1..ncon_prop: -4).
    double get_const_prop_from_file(const std::string& folder, const std::string& material,
                                    int index, int* mat, int* status, bool deckSwitch);
    // The table of the material: at the handle, else by name in the list, else read.
    int find_prop_file(const std::string& folder, const std::string& material, int* mat,
                       t_propertiesTable** table, bool deckSwitch);
    // Reads the material's file into a new table appended to the list.
    int read_table_prop(const std::string& folder, const std::string& material,
                        t_propertiesTable** table, bool deckSwitch);

    // --- thin model and deck hooks (INTEG_simulaThinModel.cpp) ---------------------------------
    // Prepares a freshly built model for a caller. With loadDeckCardpack and an empty deck-file
    // store the cardpack is loaded once: "deck.dat" beside the library holding `anchor` when that
    // file exists, else the model's built-in one (gcs). Then the model becomes the current model
    // and its own main model. Mode 2 returns a new INTEG_deck over the model, mode 1 a new thin
    // model over it (an INTEG_SlimSimula, deck/INTEG_SlimSimula.h, which owns the model), any
    // other mode the model itself; null when creating the object throws.
    void* createThinModel(bool loadDeckCardpack, int mode, void (*anchor)());
    // initSimula(this, null, false, true, null); true.
    bool eInitSpecial();
    // The process deck's operations of the same names; false without one or when it throws.
    bool deckLoadCustomerPublicInputs();
    bool deckReloadCardpack();
    // The model's solver, created on first use: constructed over the model, stored, set up
    // (INTEG_solver::initSolver), then the hooks initDelays, initDelaysExpt and
    // initInternalModels (with the main-model pointer of the INTEG_functions part) run. A
    // constructor or set-up that throws leaves no solver behind.
    INTEG_solver* getSolver();
    // The experiment control (MVC/MVC_integControl.h) over the solver, created on first use with
    // its report manager; destroy releases it before the solver.
    MVC_integControl* getCtrl();
    // Whether the solver has been created; never creates it.
    bool solverExists() const { return m_solver != nullptr; }
    // The three evaluation counters and their remembered values become 0.
    void resetCounters();
    // Empties the solver's list of the current run, and with currentRunOnly false its list of
    // all errors too; nothing without a solver.
    void resetErrorsLog(bool currentRunOnly);
    // Real-time pacing without the time the run was paused: pauseRT records the moment (seconds
    // since the real-time base), resumeRT adds the span since that moment to rtPausedSeconds.
    // resumeRT does not check that a pause is pending.
    void pauseRT();
    void resumeRT();

    // --- initialisation and reset statements (INTEG_simulaReset.cpp) --------------------------
    // Log lines go to the main model's manager without time; nothing is logged without one.
    // Back to the initial state: RESET_VARIABLES, EXEC_INIT_EXP, EXEC_INIT(true), the
    // algebraic-box request cleared, the active WHENs detected again (the solver's resetEvents,
    // when the solver exists).
    // On an exception logs "RESET() fails, probably cannot be satisfy initially the residues"
    // (DBG2) and passes it on; earlier steps keep their effects.
    void RESET();
    // initDefaults, the solver's delay lines emptied (in name order), then the function
    // registered by setCallAfterReset, then initInternalModels.
    void RESET_VARIABLES();
    // The experiment's INIT block (initDefaultsExp), unless it is running already (a reset from
    // inside it does not run it again).
    void EXEC_INIT_EXP();
    // With force, INIT becomes active; then initComponents.
    void EXEC_INIT(bool force);
    void SET_INIT_ACTIVE(bool active);
    // The components' INIT blocks (initBlocks) while INIT is active, under a kill point of their
    // own; an ERROR_INFO they raise is dropped unless it is fatal, a kill point of another point
    // or a stop. INIT is no longer active afterwards.
    void initComponents();
    // The function called after the defaults are restored; not owned.
    void setCallAfterReset(INTEG_interfaceGenericFcn* function) { callAfterReset = function; }
    void unsetCallAfterReset() { callAfterReset = nullptr; }

    // --- the residue layer (INTEG_simulaResidues.cpp) ------------------------------------------
    // Every solver, integrator and Jacobian reaches fres through fres_root. Around the hook it
    // opens a kill-point scope under a fresh point id (in the root main model), counts and times
    // the evaluation (not while externalSolveActive), times a finite-difference Jacobian from its
    // first to its last residue call (solver state 2), checks the time limit and serves a
    // period-report request. Errors inside fres: an ERROR_INFO passes on when it is fatal, a kill
    // point of another point, or a stop; every other ERROR_INFO is absorbed (the residues stay as
    // far as fres filled them) and the result is still true; other exceptions pass on. False only
    // when the time limit ran out (message 286). Allocates nothing.
    bool fres_root(double* t, double* x, double* d, double* r);
    // The extra-equation functions around fres (the functions see the vectors from the first
    // extra equation on); false, without calling anything, when there are no extra equations.
    bool fres_total(double* t, double* x, double* d, double* r);
    // The whole model at TIME on its own vectors (copyBack first); with copyDerivatives ldr then
    // goes over der. An ERROR_INFO passes on when fatal, a kill point whose id is neither unset
    // nor DBL_MAX, or a stop; any other exception gives false.
    bool FRES(bool copyDerivatives);
    // Evaluates with the boxes chosen by flags (n = nBoxes) or all of them (n = -1) forced; the
    // force flags and firstFailedBox are put back afterwards. Another n is the fatal 215.
    bool FRES_ALG(int n, int* flags, bool copyDerivatives);
    bool FRES_ALG_ALL(bool copyDerivatives) { return FRES_ALG(-1, nullptr, copyDerivatives); }
    bool FRES_ARGS(double* t, double* x, double* d, double* r, bool copyDerivatives);
    // Appends n equations and unknowns to the partition (replacing earlier extra ones): every
    // vector gets the new length (regrowUnknownVectors: unknowns and residues keep their
    // entries, derivatives their states'), the extra unknowns start at `values`, DASSL is
    // re-initialised and the names are registered.
    // n < 0: false, nothing changed; n = 0: true, nothing changed.
    bool addExtraEquationsToPartition(int n, double* values, INTEG_interfaceExtraEqtFcn* before,
                                      INTEG_interfaceExtraEqtFcn* after, std::string* names,
                                      std::string* texts);
    // Removes them from the count and the registration; the vectors keep their length. True.
    bool cleanExtraEquationsToPartition();
    // dyn, der, ldr and res re-allocated to `length` entries each (INTEG_simulaRegrowth.cpp):
    // dyn and res keep their first keepUnknowns entries, der and ldr their first
    // keepDerivatives, the rest is zero. Every address into the first nUnknowns entries (or
    // the kept ones) follows them to the new vectors: the solver's symbol entries (with the
    // entries they replaced), the deck's derivative aliases and the targets of pending time
    // events, so that names, reports, the programming interface and time events read and write
    // the new vectors. The counts are not changed. False, nothing changed, for a length below 1
    // or below what is kept.
    bool regrowUnknownVectors(int length, int keepUnknowns, int keepDerivatives);
    // The numerical routines' callback on s_current: u goes into dyn (into der for a held
    // state), then fres_root at TIME with r; *flag 0 asks for the no-convergence print.
    static void fresst(int* n, double* u, double* r, int* flag);
    // The member form the steady solve binds in its residue functor.
    void fresstMember(int* n, double* u, double* r, int* flag) { fresst(n, u, r, flag); }
    // Evaluates twice at the same point (the model state saved around) and reports 234 for
    // every residue that differs by more than 1e-12 relative; only with CJVITG on.
    void repeatable_residues(double* t, double* x, double* d);
    // Asks the solver to check every registered range when warnings are on.
    void checkRanges();
    // Increments since the previous call of the same query; the setters are the solver's way to
    // report (setIterations adds, the other two replace).
    int getIterationsIncr();
    int getResiduesEvalsIncr();
    int getJacobianEvalsIncr();
    void setIterations(int n) { iterations += n; }
    void setResiduesEvals(int n) { residueEvals = n; }
    void setJacobianEvals(int n) { jacobianEvals = n; }
    int getJacobianEvals() const { return jacobianEvals; }
    int getResiduesEvals() const { return residueEvals; }
    int getIterations() const { return iterations; }
    // Generated code's branch report: only `value` is stored into `branch`.
    void reportIfChangesBranch(double, int, int& branch, int value, const char*) { branch = value; }
    // Copies count elements of 32 bytes each as raw bytes.
    void etypecopy(unsigned long long count, void* destination, const void* source)
    {
        if (count > 0) std::memcpy(destination, source, static_cast<std::size_t>(count) * 32);
    }
    // Markers of generated code for discrete variables; they do nothing.
    void discrete_array(double*) {}
    void discrete_var(double*) {}

    // A nonlinear system of model code, solved by the solver's solveExternalSystem (box 0 or
    // below: top level) with the model's evaluations uncounted; the message (when given) gets
    // the solver's text. A failure of a forced box is recorded as firstFailedBox unless one is
    // recorded already. An ERROR_INFO passes on when fatal, a kill point whose id is neither
    // unset nor DBL_MAX, or a stop; any other gives false.
    bool solveSteady(INTEG_interfaceFresAlg* system, int n, double* x, double* r, int* code,
                     int box, std::string* message);

    // --- nonlinear solves and settings for model code (INTEG_simulaNonlinear.cpp) -------------
    // A system of model code outside the model's boxes (box -2) under a kill point of its own;
    // the names label the equations and unknowns in the solver's diagnostics (kept there unless
    // a message is asked for). A failure whose status is still 0 or 1 takes the code and
    // message of the worst error the solve itself filed in the run's list (the records of the
    // run from before stay in the list). An ERROR_INFO passes on when fatal, a kill point of
    // another point, or a stop; any other gives false. Without a system: false, nothing solved.
    bool nldsolver(INTEG_interfaceFresAlg* system, int n, double* x, double* r, int* code,
                   std::string* equationNames, std::string* unknownNames, std::string* message);
    // nldsolver with the names "Residue equation i" and "Var i" (i from 1).
    bool nlsolver(INTEG_interfaceFresAlg* system, int n, double* x, double* r, int* code,
                  std::string* message);
    // The settings of residue `residue` (from 1) in the solver; RELTOL and RELTOL_DELTA are not
    // allowed for local residues: warning 975 and ABSTOL instead. False for residue < 1.
    bool setResidueInfo(int residue, double tolerance, int toleranceType, double scale);
    // The eight Jacobian settings of every variable matching the name or pattern (the fifth and
    // sixth are the minimum and maximum perturbation); a minimum above the maximum reports the
    // fatal 244 and answers false, as does any exception.
    bool setJacobianInfo(const std::string& pattern, double v1, double v2, double v3, double v4,
                         double minPerturbation, double maxPerturbation, double v7, double v8);
    bool setAlgVariableInfo(const std::string& pattern, double v1, double v2, double v3,
                            double v4, double minPerturbation, double maxPerturbation, double v7,
                            double v8);
    // Keeps the five values an outside integrator receives when it is created; true.
    bool setExternalSolverInfo(double* reals, int nReals, int* integers, int nIntegers,
                               double* furtherReals);
    // The first nUnknowns derivatives become 0; false without a derivative vector.
    bool setDerivativesToZero();
    // The sensitivity results: columns (sensitivityCount) × rows (nUnknowns); false without
    // columns. The matrices are row-major: entry (k, j) of the unknowns' and of the derivatives'
    // sensitivities, taken from dyn and ldr at rows + j·rows + k.
    bool getSensitivityResultsDim(int* columns, int* rows);
    bool getSensitivityResults(double* values, double* derivatives);
    // The integration method's answer; false without a method.
    bool getSensitivityGradientsDerivedQuantity(int quantity, void (*function)(double*, double*),
                                                double* const first, double* const second);
    // The inequality object evaluates this model, which becomes the current model; true.
    bool iniInequalityClass(INTEG_inequalities* inequalities);

    // --- algebraic boxes and residue norms (INTEG_simulaBoxes.cpp) ----------------------------
    // The exception endReportNoConvergence throws while throwOnBoxFailure is set: the code given
    // to it (a box number, -1 for the global system).
    struct EXCEPT_residues {
        int code;
    };
    // Box b (1..nBoxes) or, for -1, every entry 0..nBoxes; another b is the fatal 215.
    void forceToSolveNonlinearBox(int box, bool force);
    // The switch that solves the boxes again at a re-initialisation after events; logged (DBG1).
    void solveAlgebraicBoxes(bool on);
    void useEvalNormResidueFunction(INTEG_interfaceEvalResNorm* norm) { residueNormFcn = norm; }
    // The norm of residue i (from 1) with left side a and right side b: the model code's norm
    // when set; else a - b unless the type is FRACTOL, where a scale above 1 (or the residue's
    // own factor) divides, and otherwise the fractional variant of TR_STABILITY_DETECTION
    // (-2: 1, -3: 2, else 3; stored in fractionalNormMode) applies.
    double evalNormResidue(int residue, double a, double b, double scale);
    double evalNormResidueInternal(int residue, double a, double b, double scale)
    {
        return evalNormResidue(residue + 1, a, b, scale);
    }
    double getSteadyTolerance() const { return TOLERANCE; }
    void reportNoConvergenceSteady();
    void reportNoConvergence(int code, double value);
    // Marks noConvergenceSeen; throws EXCEPT_residues{code} while throwOnBoxFailure is set.
    void endReportNoConvergence(int, int, int code);
    // The hybrid Powell solver for model code: fcn is the process-wide residue interface
    // (s_hybrdResidueInterface) for the duration of HYBRD1, which gets the bridge as its residue
    // routine and every other argument unchanged.
    void wHYBRD1(INTEG_interfaceFresAlg* fcn, int* n, double* x, double* fvec, double* tol,
                 int* info, double* wa, int* lwa, int* nprint, void (*monitor)(int*, double*),
                 int* iterations);
    double wENORM(int* n, double* x);

    // --- experiment statements (INTEG_simulaStatements.cpp) -----------------------------------
    // Each clears the solver's list of the current run (created on first use), marks the steady
    // or transient statement as running for its duration (inSteady, inInteg, put back also when
    // an exception leaves it), runs one solver operation and writes the code and message of the
    // most severe error of the run (1 and an empty text when none). They catch nothing. STEADY
    // accepts null for both pointers; the others need a code pointer (s_dummyInt) and accept a
    // null message.
    // STEADY keeps the solve's own code and text, and takes the worst error of the run only when
    // the solve failed with the code at 0 or 1.
    t_statusIntegration STEADY(int* code, std::string* message);
    t_statusIntegration STATIONARY(int* code, std::string* message);
    // STEADY in silent mode; the model is not silent afterwards.
    t_statusIntegration STEADY_SILENT(int* code, std::string* message);
    t_statusIntegration INTEG(int* code, std::string* message);
    // TSTOP and CINT set, then INTEG; the interval end is set before and after.
    t_statusIntegration INTEG_TO(double tstop, double cint, int* code, std::string* message);
    t_statusIntegration INTEG_SILENT(int* code, std::string* message);
    t_statusIntegration INTEG_CONTINUE(int* code, std::string* message);
    // One communication interval, with forceStopCint on for its duration.
    t_statusIntegration INTEG_CINT(int* code, std::string* message);
    // One communication interval or up to the next event.
    t_statusIntegration INTEG_CINT_EVENT(int* code, std::string* message);
    // One step, with forceStopCint on for its duration.
    t_statusIntegration INTEG_STEP(int* code, std::string* message);

    // --- guarded and time-limited execution (INTEG_simulaGuarded.cpp) -------------------------
    // The guarded forms turn every exception into their failure result: an ERROR_INFO gives its
    // code and message (with the stop flag also the DBG0 line "Simulation stopped by the user. "
    // + message), anything else the code 201 and the form's fixed text. A null code pointer
    // fails at once without running anything.
    t_statusIntegration INTEG_STEP_SAFE(int* code, std::string* message);
    t_statusIntegration INTEG_CINT_SAFE(int* code, std::string* message);
    t_statusIntegration INTEG_SAFE(int* code, std::string* message);
    t_statusIntegration STEADY_SAFE(int* code, std::string* message);
    // False when the solver does not exist yet; else both error lists are cleared and the
    // experiment runs through the solver (runModelExperiment). The code is 1 or 201.
    bool runExperiment_SAFE(int* code, std::string* message);
    // STEADY under a limit of `seconds` (whole seconds on the steady clock). A refused call
    // (seconds below 1, a limit already in progress) reports 285 and answers STEADY_NOK with the
    // code 0; a time-out or an exception gives STEADY_NOK with the code 10.
    t_statusIntegration STEADY_TIME_LIMIT(int* code, std::string* message, int seconds);
    t_statusIntegration STEADY_TL(int seconds);
    // Runs f->call() under the limit: 1 when it returned before the limit was exceeded, 0 after a
    // time-out, an exception of f (dropped) or a refusal (285: bad seconds, nesting, null f).
    int runWithTimeLimit(INTEG_interfaceRunTimeLimitFcn* f, int seconds);
    // The cooperative check made at the end of every residue evaluation: while a limit is in
    // progress and more whole seconds than the limit have passed since its start, the timed-out
    // flag is set, silent mode goes off, 286 is reported (a kill point) and the answer is true.
    bool checkTimeLimit();
    INTEG_simula& getThis() { return *this; }

    // --- calculation structure (INTEG_simulaStructure.cpp) ------------------------------------
    // The current case, calculation and point live in the solver (created on first use), which
    // copies them into the stamp of every calculation it runs. A begin first ends what is open at
    // its level and below, innermost first, with the same reporting flag; then, with the flag,
    // it logs its line (DBG1, no time) and opens a collapsible block in the HTML log, also for an
    // empty name. An end logs and closes its block only with the flag and a name open at its
    // level. Names and texts are escaped in the HTML blocks. A non-empty text sets its "given"
    // flag for the summaries; the calculation number starts at -1 and only grows.
    void CASE_BEGIN(const std::string& name, const bool& report);
    void CASE_END(const bool& report);
    // CASE_BEGIN(name, false).
    void NEW_CASE(const std::string& name);
    void CALC_BEGIN(const std::string& name, const std::string& type,
                    const std::string& parameters, const bool& report);
    // With the flag and a calculation name open: unless the solver has registered a calculation
    // under the current number already, registers the user calculation's own stamp (status OK,
    // identifier the type, full name name-type; kept only while DEBUG_LEVEL > 0).
    void CALC_END(const bool& report);
    void POINT_BEGIN(const std::string& name, const bool& report);
    void POINT_END(const bool& report);
    // The current stamp takes the branch name as its full name and the status BRANCH_TYPE
    // (NEW_BRANCH) or BRANCH_USE (USE_BRANCH); the period report hands it to every view, also
    // while silent; then a pressed STOP button raises ERROR_INFO with the stop flag.
    void NEW_BRANCH(const std::string& name);
    void USE_BRANCH(const std::string& name);

    // --- configuration (INTEG_simulaConfig.cpp) -----------------------------------------------
    // The run-time switches from the experiment-settings defaults, the manager's settings and
    // the experiment's ".exs.xml" file (which wins); nothing for a deck model.
    void readFlagsFromConfig();
    // The severity of ERR_BAD_OPER, ERR_NAN_INF, ERR_RANGE_VIOLATION; 0 for another kind.
    int eGetErrorAction(int kind);
    // Ignored unless 1 <= kind <= 3 and 1 <= severity <= 6.
    void eSetErrorAction(int kind, int severity);
    // CFG_FORCE_STOP_CINT, CFG_ALL_BAD_OPER, CFG_CHECK_ASSERTIONS; false (ignored) otherwise.
    bool eGetConfig(int which);
    void eSetConfig(int which, bool value);
    // The path of the experiment's settings file; empty when neither partitionNameFull nor
    // experimentFile is set.
    std::string experimentSettingsPath();

    // --- bad numbers (INTEG_simulaBadNumbers.cpp) ---------------------------------------------
    // The first value that is NaN or infinite, in this order: the unknowns (dyn, one per
    // residue), the derivatives (der, one per state), the real variables (unkR), the residues
    // (named "residue[<position from 1>]"); its name goes to `name` (unchanged when none).
    bool checkForNAN(std::string& name);
    // With warnings off: true, nothing checked. With ERR_NAN_INF at SEV_DISABLE: false, nothing
    // checked. Otherwise the first bad number, when there is one, is reported as 979 at the
    // severity of ERR_NAN_INF ("Detected a bad number (eg NaN) (variable name: "<name>") at
    // time <time>") and the answer is true; false when none is found.
    bool reportsIfNanDetected(double time);
    // The first NaN or infinity of the unknowns and the derivatives, named as checkForNAN names
    // them (unchanged when none).
    bool firstBadState(std::string& name);
    // "Detected a bad number (eg NaN) (variable name: "<name>") at time <time>" (17 digits).
    static std::string badNumberMessage(const std::string& name, double time);
    // Reports the message as 979 with the severity and fixed banner that the ERR_NAN_INF action
    // gives it (SEV_NONE a note ... SEV_FATAL fatal); nothing for an action without a report.
    void reportBadNumber(int action, const std::string& message);
    // After a run of a deck: a run that met a bad number (its 979 recorded below an error), or
    // that leaves one in the unknowns, the derivatives or the output `badOutput` names (empty:
    // none), has failed. Its bad number is reported again as an error (the SEV_ERROR report,
    // severity 8; the recorded message when there is one, else the name at the current TIME) and
    // the answer is true. Nothing happens while bad numbers are not checked (warnings off,
    // SEV_DISABLE) or when the run recorded its bad number as an error already.
    bool reportRunBadNumberAsError(const std::string& badOutput);

    // --- run header and versions (INTEG_simulaVersion.cpp) ------------------------------------
    // The identity line, the user, date and time, platform and operating system, the
    // workspace's environment variables and, when libsVersionText is set, the version lines.
    std::string versionReport() override;
    std::string libsVersion();
    std::string programVersion();
    // The partition shown for an experiment folder of partition links,
    // prefix.library@component.partition.extension: "@library@Component.Partition" (the library
    // without its '@' in lower case, the upper-case escapes of the other two undone). False, with
    // the partition unchanged, when the folder lacks one of these separators.
    static bool partitionLinkName(const std::string& directory, std::string& partition);

    // --- error list (INTEG_simulaErrors.cpp) --------------------------------------------------
    // The solver's lists (current: the running statement's, else all errors); without a solver
    // they are empty. Indexes count from 1.
    int numberOfErrors(bool current);
    ERROR_INFO getErrorInfo(int index, bool current);
    int getErrorIndexWithMaxSeverity(bool current);
    // Over the list of all errors: the integer RUV (severity*10000000 + code*10000 + category*100
    // + source) and the message of the most severe entry outside category 11 (first) and of
    // category 11 (second); the first of equal severities wins, and a group without an entry of
    // positive severity reports entry 1. An empty list gives 0 and empty messages.
    void checkErrors(int& firstRuv, int& secondRuv, std::string* firstMessage,
                     std::string* secondMessage);
    // The entry of the larger of checkErrors' two RUV numbers (the one outside category 11 when
    // they are equal); the empty record for an empty list.
    ERROR_INFO mostSevereError();
    // "isAlias:t" or "isAlias:f", with " aliasName:" + the creation name when it differs from
    // the name asked for; empty for an unknown name.
    std::string getExtra(const std::string& name);

    // --- experiment folder (INTEG_simulaFiles.cpp) --------------------------------------------
    std::string getExperimentName();
    // The folder of the experiment part of experimentDir (after its third '.'); empty without it.
    std::string getExperimentDir();
    // INTEG_topClass's answer (this object's own bad-operation action).
    using INTEG_topClass::stopWhenBadOperation;

    // --- state and variable files (INTEG_simulaStates.cpp) ----------------------------------
    // Formats are the t_docuMode codes (MVC/MVC_stateFiles.h): 1 text, 2 HTML (saved only),
    // 3 XML, 4 text memory buffer, 5 CSV, 6 HDF5, 8 binary memory buffer. The save statements
    // take a buffer's name as given (SAVE_STATE for 4 and 8, the others for 4) and expand every
    // other name into a path (INTEG_functions::expandFilePath); the restore statements pass the
    // name as given, the readers find the file. Patterns are blank-separated wildcards in which
    // "#CATEGORY" stands for that category's variables; a point (record) number is 1-based and
    // handed on less one. Failures are reported by the model layer; a restore answers whether
    // its source was refused (nothing set) and how many variables it set.
    void SAVE_VARS(const std::string& file, std::string pattern, int format);
    // The names of a selection code (getVariablesWithCategory with own names only) or of a
    // vector.
    void SAVE_VARS_CATEGORY(const std::string& file, int code, bool value, int format);
    void SAVE_VARS_VECTOR(const std::string& file, EVectorString* names, int format);
    // Every variable (INTEG_solver::saveState without events); the flag passes through.
    void SAVE_STATE(const std::string& file, int format, bool flag);
    // Every variable, then the inactive WHENs and the pending time events, as text: a name
    // without '.' becomes "<name>.rpt" (expanded); any extension but ".txt" and ".rpt" is the
    // fatal 244 "Saving a state with time events is only possible with .txt and .rpt
    // extensions" and nothing is saved.
    void SAVE_STATE_EVENTS(const std::string& file);
    // With format 8 the pattern is not expanded (an empty pattern is passed).
    t_restoreResult RESTORE_VARS(const std::string& file, std::string pattern, int format, int point);
    t_restoreResult RESTORE_VARS_CATEGORY(const std::string& file, int code, bool value, int format, int point);
    t_restoreResult RESTORE_VARS_VECTOR(const std::string& file, EVectorString* names, int format, int point);
    // RESTORE_VARS of every variable.
    t_restoreResult RESTORE_STATE(const std::string& file, int format, int point);
    // A state saved by SAVE_STATE_EVENTS: the extension must be ".txt" or ".rpt" (a name without
    // '.' becomes "<name>.rpt"), else the fatal 244 "Restoring a state with time events is only
    // possible from .txt and .rpt files"; the pending events are cleared, then every variable,
    // the WHEN states and the time events of this partition are restored.
    t_restoreResult RESTORE_STATE_EVENTS(const std::string& file);
    // The model layer's copy between stores (MVC_modelDyn::copyVars); names of formats other than
    // 4 are expanded.
    bool COPY_VARS(const std::string& source, int sourceFormat, const std::string& target,
                   int targetFormat, std::string pattern);
    // The matching variables of another model copied into this one; 0 for this model itself.
    int copyPart(INTEG_simula* other, std::string pattern);
    // The named buffers of the model layer (MVC_modelDyn). The bytes of setMemoryBufferFMIBin
    // come from outside (an FMI importer): their count is checked before they are read.
    void DELETE_STATE_BIN(const std::string& name);
    // Removes the text buffer of that name, silently; false when there is none.
    bool deleteMemoryBuffer(const std::string& name);
    std::string getMemoryBuffer(const std::string& name);
    std::string getMemoryBufferFMI(const std::string& name);
    std::uint64_t getMemoryBufferFMIBinSize(const std::string& name);
    int getMemoryBufferFMIBin(const std::string& name, char* destination);
    void setMemoryBufferFMIBin(const std::string& name, const char* bytes, std::uint64_t size);
    // One XML document "results" (INTEG_simulaConcatFiles.cpp): per file, in list order, a
    // "point" element named by the point name at the same place (the name escaped), holding the
    // file's text as it stands less every declaration line "<?xml version=\"1.0\"
    // encoding=\"UTF-8\" standalone=\"no\"?>". The output name gets ".xml" unless it ends with
    // it (case ignored) and is expanded. False, and nothing written, for lists of different
    // lengths, no files, an empty output name or a file that does not read (each logged at
    // DBG1), and after the fatal 2 for an output file that cannot be opened; every exception is
    // caught.
    bool CONCAT_VAR_FILES(EVectorString* files, EVectorString* points, const std::string& output);

    // --- events, freezing and boundary laws (INTEG_simulaEvents.cpp) --------------------------
    // Both log "Clearing all events " (DBG1, with TIME), empty the signal records and remove
    // every pending time event.
    void CLEAR_EVENTS();
    void clearEventMaps();
    // One "@TIME_EVENT TIME: " line per pending time event.
    std::string GET_EVENTS();
    // The solver executes the pending events at TIME and converges again (execEvents).
    void EXEC_EVENTS();
    // The solver detects the active WHENs again (resetEvents).
    void RESET_EVENTS();
    // The expression evaluated over the model's variables; false, with the reason in *error,
    // when it cannot be.
    bool eEvalExpr(const std::string& expression, double* value, std::string* error);
    // Copies (saveState) or restores (restoreState) the unknowns, derivatives and evaluated
    // derivatives (unless skipUnknowns), the real unknowns (always) and the integer and string
    // unknowns (restoreState: unless skipIntegers). Nothing else changes; absent vectors are
    // skipped and a restore never writes past the current vectors.
    void saveState(bool skipUnknowns);
    void restoreState(bool skipUnknowns, bool skipIntegers);
    // The hold flag of the state whose value lies at the address; addresses outside the first
    // nStates unknowns are ignored (ISFROZEN false).
    void FREEZE(double* address);
    void UNFREEZE(double* address);
    bool ISFROZEN(double* address);
    // Every free (frozen) state frozen (freed); the number changed.
    int FREEZE_DYNAMICS();
    int UNFREEZE_DYNAMICS();
    // By name: a name that is no state reports the fatal 244 and answers false. ISFROZEN_DYNAMIC
    // answers whether the state is frozen.
    bool FREEZE_DYNAMIC(const std::string& name);
    bool UNFREEZE_DYNAMIC(const std::string& name);
    bool ISFROZEN_DYNAMIC(const std::string& name);
    void setBoundsLaw(INTEG_interfaceBoundLawFcn* law) { boundsLaw = law; }
    // Removes the law; every boundary computes its equation again (its use flag 0).
    void setBoundsLawDefault();
    // The boundary's equation used (use flag 0) or not (-1). An empty or unknown name (214), a
    // variable that is no boundary (213) and a boundary without a valid index (214) answer false
    // and change nothing.
    bool useEquationForBoundaryStr(const std::string& name, bool use);
    // The same for the variable whose value lies at the address.
    bool useEquationForBoundary(double* address, bool use);
    // One more equation of the BOUNDS block for the variable; an unknown name is ignored.
    void varHasEquationInBoundBlock(const std::string& name);
    void eSetPostprocessLaw(INTEG_interfaceGenericFcn* law) { postProcessLaw = law; }
    void eRemovePostprocessLaw() { postProcessLaw = nullptr; }
    // Calls the post-process law when one is set.
    void ePostprocessCall();

    // --- timed assignments (INTEG_simulaEvents.cpp) -------------------------------------------
    // Schedule an assignment of the target at `time` (nothing when now > time); the plain forms
    // cancel the target's events closer than 1e-10 in time, the unique forms every event of the
    // target. A null or empty expression assigns the value given; otherwise the expression is
    // evaluated when the event runs (the value given is taken when it cannot be).
    void addTimedAssignR(double now, double* target, double value, double time, const char* id,
                         const char* expression);
    void addTimedAssignI(double now, std::int32_t* target, std::int32_t value, double time,
                         const char* id, const char* expression);
    void addTimedAssignS(double now, std::string* target, std::string value, double time,
                         const char* id, const char* expression);
    void addUniqueTimedAssignR(double now, double* target, double value, double time,
                               const char* id);
    void addUniqueTimedAssignI(double now, std::int32_t* target, std::int32_t value, double time,
                               const char* id);
    void addUniqueTimedAssignS(double now, std::string* target, std::string value, double time,
                               const char* id);
    // Runs the events due at `time` (time + 1e-10 included); false when none was due.
    bool executeTimedAssign(double time);
    // The time of the earliest pending event; the largest double when none.
    double nextTimedAssign();

    // --- signals and time tables (INTEG_simulaSignals.cpp) ------------------------------------
    // The last argument names the signal's record; each schedules a time event at the end of its
    // current window (see t_signalRecord). t is normally TIME.
    // 0 before t0, 1 from the event at t0 on (the first call returns 0 even past t0).
    double step(double t, double t0, std::int32_t id);
    // The time since the start of the current period.
    double ramp(double t, double period, std::int32_t id);
    // 1 during [k*period, k*period + width], 0 in between; report 221 and 0 when the width is
    // not below the period.
    double pulse(double t, double period, double width, std::int32_t id);
    // 1 in the first half of each period, 0 in the second.
    double square(double t, double period, std::int32_t id);
    // Over a one-dimensional table with at least two nodes whose first two increase (report 222
    // and 0 otherwise): the value of the last node not after t (the first before the table), or
    // the linear interpolation (extrapolation beyond either end) ...
    double timeTableStep(double t, INTEG_table* table, std::int32_t id);
    double timeTableInterp(double t, INTEG_table* table, std::int32_t id);
    // ... and the same with the table repeated every period.
    double periodTimeTableStep(double t, INTEG_table* table, double period, std::int32_t id);
    double periodTimeTableInterp(double t, INTEG_table* table, double period, std::int32_t id);

    // --- variable access (INTEG_simulaVariables.cpp) -------------------------------------------
    // Every operation reaches the variables through the solver (created on first use), by any
    // written form of a name (MVC_modelDyn::findSymbol) or by 1-based index over the solver's
    // variable index. A failed read reports 202 (unknown name or index) or 209 (a type the read
    // does not take) and answers its failure value: 2.2250738585072014e-308 for reals,
    // -2147483648 for integers, false, an empty text, "WRONG_TYPE" for the enumeration reads by
    // name. A failed write reports 242 (unknown) or 977 (refused) and answers false; a BOUNDARY
    // variable that is written keeps the value given (its use-equation switch becomes -1).
    // Reads by name. Real: REAL, INTEGER. Int: INTEGER, ENUM (its code). Bool: BOOLEAN. String:
    // STRING, FILEPATH. Enum: the literal of an ENUM. The characters of the AsCharPtr forms are
    // the variable's own (or constant) and stay valid until the variable changes.
    double getValueReal(const std::string& name);
    int getValueInt(const std::string& name);
    bool getValueBool(const std::string& name);
    std::string getValueString(const std::string& name);
    const char* getValueStringAsCharPtr(const std::string& name);
    std::string getValueEnum(const std::string& name);
    const char* getValueEnumAsCharPtr(const std::string& name);
    // Reads by index. Real: REAL, INTEGER and BOOLEAN as numbers. Int: INTEGER, BOOLEAN (0, 1),
    // REAL truncated toward zero, ENUM (its code). Bool: the integer read is neither its failure
    // value nor 0. String and Enum: STRING, FILEPATH, the literal of an ENUM.
    double getValueReal(const int& index);
    int getValueInt(const int& index);
    bool getValueBool(const int& index);
    std::string getValueString(const int& index);
    std::string getValueEnum(const int& index);
    // Writes: REAL, INTEGER and BOOLEAN values go to REAL and INTEGER variables (a real truncated
    // for an INTEGER), BOOLEAN variables take BOOLEAN values, texts go to STRING and FILEPATH
    // variables, an ENUM variable takes a literal or its 1-based position; a constant accepts
    // only its own value. The index forms answer false for any exception.
    bool setValueReal(const std::string& name, double value);
    bool setValueReal(const int& index, const double& value);
    bool setValueInt(const std::string& name, int value);
    bool setValueInt(const int& index, const int& value);
    bool setValueBool(const std::string& name, bool value);
    bool setValueBool(const int& index, const bool& value);
    bool setValueString(const std::string& name, const std::string& value);
    bool setValueString(const int& index, const std::string& value);
    bool setValueEnum(const std::string& name, const std::string& literal);
    bool setValueEnum(const int& index, const std::string& literal);
    // A variable from text in its own type, or a whole array (a brace list or one value for
    // every element); false for any other name, without a report.
    bool setValueAsString(const std::string& name, const std::string& text);
    // The value as text with RDIGITS significant digits; "-UNKNOWN_VAL-" after report 202.
    std::string getValueStr(const std::string& name);
    std::string getValueAsString(const std::string& name);
    // Whole arrays of reals, row after row (the last index fastest), element by element by the
    // names name[i], name[i,j], name[i,j,k] from 1 up to the extents given. A read stores every
    // position (the failure real where an element is missing or neither REAL nor INTEGER) and
    // answers false when an element is missing; a first extent below 1 reads nothing and
    // answers true. A write tries every element and answers whether all were set.
    bool getArray1D(const std::string& name, double* values, int first);
    bool getArray2D(const std::string& name, double* values, int first, int second);
    bool getArray3D(const std::string& name, double* values, int first, int second, int third);
    bool setArray1D(const std::string& name, double* values, int first);
    bool setArray2D(const std::string& name, double* values, int first, int second);
    bool setArray3D(const std::string& name, double* values, int first, int second, int third);
    // The array whose first element lies at the address, or of that name: the number of elements
    // (dim 0) or the extent of dimension dim (from 1); the number of dimensions. An unknown array
    // is the fatal 231, a dim outside 0..dimensions the fatal 232; 0 then.
    int sizeArray(void* address, int dim);
    int dimArray(void* address);
    int sizeArrayName(const char* name, int dim);
    int dimArrayName(const char* name);
    int sizeArrayReal(double* address, int dim) { return sizeArray(address, dim); }
    int sizeArrayInt(int* address, int dim) { return sizeArray(address, dim); }
    int sizeArrayBool(int* address, int dim) { return sizeArray(address, dim); }
    int sizeArrayString(std::string* address, int dim) { return sizeArray(address, dim); }
    int dimArrayReal(double* address) { return dimArray(address); }
    int dimArrayInt(int* address) { return dimArray(address); }
    int dimArrayBool(int* address) { return dimArray(address); }
    int dimArrayString(std::string* address) { return dimArray(address); }
    bool existsVariable(const std::string& name);
    // -1 for a name without an index.
    int getVarIndex(const std::string& name);
    // An empty text for an index without a variable; the AsCharPtr form's characters stay valid
    // until its next call.
    std::string getVarName(int index);
    const char* getVarNameAsCharPtr(int index);
    // The number of the model's own variables (the first list of the index).
    int getNumberVars();
    // The storage of a REAL, INTEGER, STRING, BOOLEAN or FILEPATH variable; null for an unknown
    // name, and after report 210 for any other type.
    void* getVarAddress(const std::string& name);
    // The address of element `position` (from 0) of the value vector with that tag: "unkR",
    // "der", "ldr", "dyn", "cteR" (doubles), "unkI", "cteI" (32-bit integers), "typ"
    // (enumeration definitions), "unkS", "cteS" (texts), "unkT", "cteT" (tables); null for any
    // other tag. A position outside the vector's count answers null after report 244 (fatal).
    void* getVarAddr(std::string tag, int position);
    // The value; a negative one is the fatal 669 with the expression's text, and 0.
    double getAfterExpr(double value, const char* expression);

    // --- report statements and delay functions (INTEG_simulaReports.cpp) -----------------------
    // The views are attached to the solver (created on first use), which owns them; a file
    // report is known by its expanded file name, and a statement repeated for a name that has a
    // view only switches that view on again (its new list and options are ignored). Variable
    // lists take patterns with "#<category>" references (INTEG_solver::expandCategoryReferences).
    // A plot view (reports/RPT_plot.h) of that name and list; nothing when the name has a view.
    void PLOT(const char* name, const char* variables);
    // A stationary report (reports/RPT_stationary.h) with the options in its constructor's order.
    void REPORT_LIST(const std::string& file, const std::string& variables, bool withoutAliases,
                     int digits, bool writeVersionInfo, bool inModelOrder, bool stampColumns);
    // A table report (reports/RPT_table.h) with the options in its constructor's order. The
    // separator for an extension exactly ".csv": empty or "reg" the model's list separator; for
    // any other: empty the model's default report separator, "reg" the list separator; otherwise
    // as given. A file ending in ".h5" (case ignored) gets an HDF5 dump view (reports/RPT_dumpH5.h)
    // of the list instead, without the other options.
    void REPORT_TABLE(const std::string& file, const std::string& variables, bool withoutAliases,
                      int digits, bool writeVersionInfo, bool inModelOrder, const std::string& separator,
                      bool unitsRow, bool stampColumns);
    // "#ALL" switches every view; a name beginning with '#' is a view name, any other a file
    // name (expanded). An unknown file name is reported (934) and changes nothing; an unknown
    // '#' name passes silently.
    void SET_REPORT_ACTIVE(const std::string& name, bool active);
    // The solver's status block (INTEG_solver::logStatus) between the headings "<h1><b><p>LOG
    // STATUS ID: <id></p></b></h1>" and "<h1><b><p>END OF LOG STATUS ID: <id></p></b></h1>"
    // (HTML log, DBG0; the headings only with a manager).
    void LOG_STATUS(int id);
    // The solver's debug print of an internal residue call; the stream is not used.
    void printDbgInfoForModel(int box, bool header, std::ostringstream* stream);
    // Registers an experiment variable (category EXPERIMENT_VAR) or constant (code 28) whose
    // value lives at the address, which must stay valid as long as the model.
    void ADD_EXPT_VAR(const char* name, const char* type, const char* units, void* address);
    void ADD_EXPT_CTE(const char* name, const char* type, const char* units, void* address);
    // Nothing; DBG answers true.
    bool DBG(const std::string& text, int level);
    void lockSemaphore(const std::string& name);
    void unlockSemaphore(const std::string& name);
    // The value of the variable `delay` ago through its delay line (value when the delay is 0 or
    // less, and when the variable has no line); delayed is the same function.
    double delay(const std::string& name, double time, double delayTime, double value);
    double delayed(const std::string& name, double time, double delayTime, double value);
    // Creates the variable's delay line (INTEG_solver::initDelayVariable).
    void initDelayVariable(const std::string& name);

    // --- numerical services for model code (INTEG_simulaNumerics.cpp) --------------------------
    // LAPACK DGESV's arguments, solved by this model's LMETHOD (a dense linear system over the
    // model for the duration of the call).
    void wDGESV(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info);
    // sensitivityCount becomes nParams + nInitials; the solver's registration with the same
    // arguments (INTEG_solver::addSensitivityInfo).
    bool addSensitivityInfo(int nParams, std::string* params, int nInitials, std::string* initials,
                            int jacobianSize, double* data, int option, int method);
    // A status of a dense linear solve of box `box` as the runtime's message: nothing for 0, nor
    // outside the box-solving phase at TIME 0; else the kill point 208 (a negative status is
    // first logged as "Incorrect argument in linear system routine").
    void checkErrorInDgesv(int status, int box);

    // --- allocation of the vectors destroy releases --------------------------------------------
    // n elements, zero-filled (texts empty, enumeration definitions cleared); null for n < 1.
    static double* allocReals(int n);
    static std::int32_t* allocInts(int n);
    static std::string* allocTexts(int n);
    static INTEG_enumType* allocEnumTypes(int n);

    // --- categories, types and properties (INTEG_simulaProperties.cpp) ------------------------
    // Answers from the variable's symbol in the solver (created on first use). Category texts
    // are varCategoryName's with two renames: CTE is "CONSTANT" and DATA_VAR "DATUM".
    // The category; 0 for an unknown name.
    int getVarCategory(const std::string& name);
    // "NO_VAR_TYPE" for an unknown name or a model without a solver (none is created).
    std::string getVarCategoryStr(const std::string& name);
    const char* getVarCategoryStrAsCharPtr(const std::string& name);
    // The type; 0 ("UNKNOWN_TYPE") for an unknown name.
    int getVarType(const std::string& name);
    std::string getVarTypeStr(const std::string& name);
    const char* getVarTypeStrAsCharPtr(const std::string& name);
    // The name of an enumerated variable's type; "" otherwise.
    std::string getVarEnumTypeName(const std::string& name);
    // The units (without quotes); "" for an unknown name.
    std::string unitsOfVariable(const std::string& name);
    // True for a known variable; its station (the property record's, else its own) is copied
    // when the pointer is given.
    bool getVarStation(const std::string& name, std::string* station);
    // The solver's alias of the variable (INTEG_solver::getVarAlias), copied when the pointer is
    // given; whether there is one.
    bool getVarAlias(const std::string& name, std::string* alias, bool resolveNames);
    // The names of a selection code (INTEG_solver::getVariablesWithCategory); value is the flag
    // the codes 16 to 18 ask for; ownNamesOnly leaves out the alias keys.
    EVectorString getVariablesWithCategory(int code, bool value, bool ownNamesOnly);
    // Property 16 (edit), 17 (store) or 18 (trace) as 1 or 0 (an element without a record of
    // its own uses its array's; without any record 1, 0, 0); false, and 0, for an unknown name
    // or another number. The value goes to *out when out is given.
    bool getVarProperty(const std::string& name, int property, int* out);
    // Sets property 16, 17 or 18 to (value != 0); false for an unknown name or another number.
    bool setVarProperty(const std::string& name, int property, int value);
    // The property record of the variable of a 1-based index (see INTEG_simulaProperties.cpp
    // for the rules); false for an index without a variable or a type without a value.
    bool getVariableProperties(const int& index, INTEG_variable& record);
    // By name; a name ending in '.' is the derivative of the variable without the dot (its record
    // with that name and the category DERIVATIVE).
    bool getVariableProperties(const std::string& name, INTEG_variable& record);
    // The records of the model's own variables; *count is the number of states among them and
    // failed (when given) receives the names whose record could not be filled. False for a null
    // records or count.
    bool getVariables(std::vector<INTEG_variable>* records, int* count,
                      std::vector<std::string>* failed);
    // The 1-based position of the state (a "dyn" variable below nStates under its own name),
    // -1 for any other name.
    int jacobianPosition(const std::string& name);
    // Asks the solver to collect the Jacobian sparsity pattern (INTEG_solver::collectSparsityInfo,
    // which asks the integration method).
    void eCollectSparsityInfo();
    // The solver's texts about the equation system, forwarded unchanged.
    double getResidueValue(int index, int box);
    std::string getDynamicEquation(int index, int box);
    std::string getDynamicVarName(int index, int box);

    // --- enumerations and sets (INTEG_functionsEnumerations.cpp) -------------------------------
    // The definition of the enumeration type (or of an enumerated variable's type) found under
    // the name as written, with the library name or in "SYSTEM_MDL_LIB"; else entry `index` of
    // the model's table typ; else null.
    INTEG_enumType* eGetEnumDefRoot(const char* name, int index);
    int nEnumTypesRoot() { return nTyp; }
    // The number of members, the 1-based position of the first member equal to key (0 when
    // none), member i (1-based; outside 1..size the nearest end after warning 980). A null type
    // answers 0.
    int setofSizeRoot(INTEG_enumType* type);
    int setofPosRoot(INTEG_enumType* type, int key);
    int setofElemRoot(INTEG_enumType* type, int i);
    // The place of the name among the first size names (1-based) when the type knows its name
    // count, else the member whose literal it is; -1 without a main model, and -1 after the
    // fatal 244 for an unknown literal.
    int setofElemStringRoot(INTEG_enumType* type, const std::string& text);
    // The symbol of an enumeration type's name as eGetEnumDefRoot searches it; null when none.
    MVC_symbol_info* findEnumTypeSymbol(const std::string& name);

    // --- residue log and run counters (INTEG_simulaRunCounters.cpp) -----------------------------
    // The solver's residue-log settings become a copy of the record's (nothing for null); the
    // log is not switched.
    void eResiduesLogSetup(EResiduesLogInfo* info);
    void eResiduesLogEnable();
    void eResiduesLogDisable();
    // Sets the residue log from the arguments (no main model, threshold -1, digits -1, numbering
    // kept) and switches it on.
    void produceLogAsciiFile(int firstCall, int lastCall, double startTime, double endTime,
                             bool jacobianVariables, bool boundaries, bool data,
                             bool explicitVariables, bool residues, bool jacobianCalls);
    void eSetJacPerturbedVar(int index) { jacPerturbedVar = index; }
    // Adds k when the index is positive.
    void eIncrJacPerturbedVar(int k);
    int eJacPerturbedVar() const { return jacPerturbedVar; }
    // Copies the solver's twenty counters; true.
    bool getConvergenceStatistics(INTEG_statistics& out);
    // The solver's end-of-experiment summary (INTEG_solver::printEndOfExperimentSummary, without
    // the counters to the views that the model layer's printCounters adds).
    void printCounters();

    // --- process-wide ----------------------------------------------------------------------
    // The current model: set by every constructor (and later by the thin-model start-up and the
    // steady solve); cleared when that model is destroyed.
    static INTEG_simula* s_current;
    // Outputs a caller does not want: a derivative (s_dummyReal), the code and the message of an
    // experiment statement.
    static double s_dummyReal;
    static int s_dummyInt;
    static std::string s_dummyString;

    // --- built-in experiment variables --------------------------------------------------------
    double TIME = 0.0;
    double TSTOP = 0.0;
    double CINT = 0.0;
    double TIMEP = 0.0;
    std::int32_t NSTEPS = 1;
    std::int32_t MAXITER = 10000;
    std::int32_t MAXFEVAL = 40000;
    std::int32_t MAXJACEVAL = 60;
    std::int32_t MAXBROYDEN = 60;
    // t_tolTypes: 1 RELTOL, 2 ABSTOL, 3 FRACTOL, 4 RELTOL_DELTA.
    std::int32_t TOLTYPE = 1;
    double TOLERANCE = 1e-6;
    double ABS_ERROR = -1.0;
    double REL_ERROR = -1.0;
    bool FOLLOW_RT = false;
    double FOLLOW_RT_FACTOR = 1.0;
    bool FIND_EVENTS = true;
    double LAST_INTEG_STEP = 0.0;
    // Zero or less leaves the step to the method.
    double INIT_INTEG_STEP = -1.0;
    double MAX_INTEG_STEP = -1.0;
    double NL_DX_ABS = 1.5e-8;
    double NL_DX_REL = 1.5e-8;
    double NL_STEP_ABS = DBL_MAX;
    double NL_STEP_REL = DBL_MAX;
    // Also looked up as TR_FIX_INIT_VAL.
    bool IDAS_FIX_INIT_VAL = false;
    std::int32_t MT_LU_THRESHOLD = 100000;
    std::int32_t MT_JAC_THRESHOLD = 100000;
    bool ENABLE_LOG_RT = false;
    std::int32_t TR_MAX_ORDER = 0;
    std::int32_t TR_MAX_CONV_FAILS = 0;
    std::int32_t TR_MAX_NON_LIN_ITERS = 0;
    std::int32_t TR_STABILITY_DETECTION = -1;
    std::int32_t TR_MAX_ERR_TEST_FAILS = 0;
    double TR_NON_LIN_CONV_COEF = 0.0;
    bool MT_VECTOR_ENABLE = false;
    std::int32_t MAX_ATTEMPTS_TO_CONVERGE = 5000;
    // t_integMethods 1 DASSL .. 25 BACKEULER_SPARSE_EXT; 18 is IDAS_SPARSE.
    std::int32_t IMETHOD = 18;
    // t_steadyMethods: 1 NR, 2 MINPACK.
    std::int32_t SMETHOD = 1;
    // t_jacMethods: 1 JAC_INT .. 4 JAC_EXT_AD.
    std::int32_t JMETHOD = 1;
    // t_lsMethods: 1 LS_INT1, 2 LS_INT2, 3 LS_EXT_PRL.
    std::int32_t LMETHOD = 2;
    // t_statusIntegration; 9 is IS_EVENT.
    std::int32_t REPORT_MODE = 9;
    bool FMI_FORCE_BINARY_STATE = false;
    // The status, RUV code text and number of the last experiment statement.
    std::int32_t CODE_STATUS = 1;
    std::string CODE_RUV;
    std::int32_t CODE_ERROR = 0;

    // Settings of the transient step-reduction report: how many of the biggest residues are
    // listed, and which variables.
    std::int32_t TR_DBG_MAX_RESI = 15;
    std::string TR_DBG_VARS;
    // The variant of the fractional residue norm last used (1, 2 or 3).
    std::int32_t fractionalNormMode = 3;

    // --- value vectors and their counts (filled by generated code) -----------------------------
    // dyn: the unknowns of the equation system (states first, then algebraic unknowns, then
    // extra unknowns); der, ldr (derivatives as fres last computed them) and res have the same
    // length nUnknowns; the first nStates unknowns are states.
    double* dyn = nullptr;
    double* der = nullptr;
    double* ldr = nullptr;
    double* res = nullptr;
    std::int32_t nUnknowns = 0;
    std::int32_t nStates = 0;
    // The algebraic unknowns a transient solves with the states (0: an ODE model).
    std::int32_t nTransientAlgebraics = 0;
    double* unkR = nullptr;
    std::int32_t nUnkR = 0;
    std::int32_t* unkI = nullptr;
    std::int32_t nUnkI = 0;
    std::string* unkS = nullptr;
    std::int32_t nUnkS = 0;
    double* cteR = nullptr;
    std::int32_t nCteR = 0;
    std::int32_t* cteI = nullptr;
    std::int32_t nCteI = 0;
    std::string* cteS = nullptr;
    std::int32_t nCteS = 0;
    // The table vectors: unkT is owned (allocTables; destroy destroys every table), cteT belongs
    // to generated code and is never freed.
    INTEG_table* unkT = nullptr;
    std::int32_t nUnkT = 0;
    INTEG_table* cteT = nullptr;
    std::int32_t nCteT = 0;
    // n empty tables owned by `owner` (the model, passed untyped; null for none); null for n < 1.
    static INTEG_table* allocTables(int n, void* owner = nullptr);
    // The print channel of the numeric routines (engine tables, DAE integrator, sparse LU):
    // fredirect replaces or creates the file (a null name counts as empty) and writes its header
    // line; fcloseRedirect writes the closing line and goes back to standard output.
    void fredirect(const char* name);
    void fcloseRedirect();
    // The model's enumeration definitions.
    INTEG_enumType* typ = nullptr;
    std::int32_t nTyp = 0;
    // Defaults copied by initDefaults.
    double* dynDefaults = nullptr;
    double* derDefaults = nullptr;
    double* unkRDefaults = nullptr;
    std::int32_t* unkIDefaults = nullptr;
    std::string* unkSDefaults = nullptr;
    // One flag per state: 1 frozen (its derivative becomes the unknown of a steady solve).
    std::int32_t* frozenStates = nullptr;
    // Box force flags, entry b for box b = 1 .. nBoxes (entry 0 belongs to no box).
    std::int32_t* forcedBox = nullptr;
    std::int32_t nBoxes = 0;
    // The active branch of each ZONE (-1 before the first initialisation).
    std::int32_t* zoneBranches = nullptr;
    std::int32_t nZones = 0;
    // One use-equation switch per bounded variable: 0 computed by its law, -1 the value set is
    // kept.
    std::int32_t* boundLawSelections = nullptr;
    std::int32_t nBoundLawSelections = 0;
    // The sparsity counts: pattern entries of the full iteration matrix and of its derivative
    // part.
    std::int32_t sparseNonZeros = 0;
    std::int32_t sparseAuxSize = 0;
    // The copies saveState makes (allocated on first use and reused): the unknowns, the
    // derivatives and the evaluated derivatives, the real, integer and string unknowns.
    std::vector<double> dynBackup;
    std::vector<double> derBackup;
    std::vector<double> ldrBackup;
    std::vector<double> unkRBackup;
    std::vector<std::int32_t> unkIBackup;
    std::vector<std::string> unkSBackup;

    // --- identity texts (generated code's; never freed) ---------------------------------------
    const char* libraryName = nullptr;
    const char* componentName = nullptr;
    const char* partitionName = nullptr;
    const char* libraryNameFull = nullptr;
    const char* componentNameFull = nullptr;
    const char* partitionNameFull = nullptr;
    // Upper-case letters escaped with '+'; the symbol table is read only when it is set.
    const char* partNameEscaped = nullptr;
    const char* experimentLibrary = nullptr;
    const char* experimentComponent = nullptr;
    const char* experimentFile = nullptr;
    const char* experimentName = nullptr;
    // library.component.partition.experiment
    const char* experimentDir = nullptr;
    const char* programmeVersionText = nullptr;
    const char* libsVersionText = nullptr;
    // The deck as an FMU: its FMI-visible variables as its description declares them, entry k
    // for value reference k + 1; null (and 0) for a model that is no FMU.
    const t_fmiVariable* fmiVariables = nullptr;
    std::int32_t nFmiVariables = 0;

    // --- links and bookkeeping ----------------------------------------------------------------
    // The model that owns this internal model; not owned.
    INTEG_simula* ownerModel = nullptr;
    // The point id at which the run stops; DBL_MIN when none is set.
    double killpointId = DBL_MIN;
    // The last point id handed out.
    std::int32_t pointIdCounter = -2147483647 - 1;
    // The evaluation counters and the values remembered by their increment queries.
    std::int32_t iterations = 0;
    std::int32_t residueEvals = 0;
    std::int32_t jacobianEvals = 0;
    std::int32_t iterationsMark = 0;
    std::int32_t residueEvalsMark = 0;
    std::int32_t jacobianEvalsMark = 0;
    // Statistics of the last calculation, written by the residue evaluations and read through
    // the solver's "#Jacobian..." and "#Residue..." symbols: the time of the last Jacobian in
    // milliseconds, the residue calls it made, its size, the number of Jacobians timed, the
    // calls as a percentage of the size, the time of a residue evaluation in milliseconds and the
    // number of residue evaluations.
    double lastJacobianTimeMs = 0.0;
    std::int32_t lastJacobianResidueCalls = 0;
    std::int32_t lastJacobianSize = 0;
    std::int32_t lastJacobianCount = 0;
    double lastJacobianResidueCallsPercent = 0.0;
    double lastResidueTimeMs = 0.0;
    std::int32_t lastResidueCount = 0;
    // The last pauseRT (seconds since the real-time base) and the total paused time, which the
    // real-time pacing takes off the elapsed wall time.
    double rtPauseMoment = 0.0;
    double rtPausedSeconds = 0.0;
    // After a converged steady solve the residues are evaluated once more.
    bool extraResCall = true;
    // The unknown a finite-difference Jacobian is perturbing; -1 outside Jacobians.
    std::int32_t jacPerturbedVar = -1;
    // Whether the components' INIT blocks are due.
    bool initActive = true;
    // The experiment's INIT block is running.
    bool initExpRunning = false;
    // The integration method's request to solve the algebraic boxes at the next
    // re-initialisation; RESET clears it.
    bool solveAlgebraicBoxesRequest = false;
    // A STEADY or an integration statement is running.
    bool inSteady = false;
    bool inInteg = false;
    // The extra equations added to the partition (at the end of the unknowns and residues).
    std::int32_t nExtraEquations = 0;
    // The internal algebraics could not be solved during the integration step.
    bool algebraicsNotSolved = false;
    // The number of sensitivity parameters.
    std::int32_t sensitivityCount = 0;
    // The five values setExternalSolverInfo stores for an outside integrator, which receives
    // them unchanged (the arrays are model code's; not owned).
    double* externalSolverReals = nullptr;
    std::int32_t externalSolverRealCount = 0;
    std::int32_t* externalSolverIntegers = nullptr;
    std::int32_t externalSolverIntegerCount = 0;
    double* externalSolverFurtherReals = nullptr;
    // Tuning of the equation solver.
    double solverFactors[3] = {0.1, 0.25, 0.4};
    bool solverFlags[5] = {true, true, true, true, true};
    // Callbacks given by model code; not owned.
    INTEG_interfaceGenericFcn* callAfterReset = nullptr;
    INTEG_interfaceEvalResNorm* residueNormFcn = nullptr;
    INTEG_interfaceBoundLawFcn* boundsLaw = nullptr;
    INTEG_interfaceGenericFcn* postProcessLaw = nullptr;
    INTEG_interfaceExtraEqtFcn* extraEquationFcn = nullptr;
    INTEG_interfaceExtraEqtFcn* extraEquationFcn2 = nullptr;
    // Timing of the residue layer: the first counted evaluation after resetResiFlag (the flag
    // is set once its milliseconds are stored) and the last timed Jacobian (the flag while one
    // is timed; its residue calls, the count of timed Jacobians, milliseconds, residues and the
    // calls per residue in per cent).
    bool residueTimed = false;
    double residueTimeMs = 0.0;
    bool jacobianTimed = false;
    std::int32_t jacobianCalls = 0;
    std::int32_t jacobianTimedCount = 0;
    double jacobianTimeMs = 0.0;
    std::int32_t jacobianResidues = 0;
    double jacobianPercent = 0.0;
    void resetResiFlag() { residueTimed = false; }
    void resetJacFlag() { jacobianTimed = false; }
    // Set by generated code: a finite-difference Jacobian then publishes the unknown it perturbs
    // (jacPerturbedVar) only where the model can use it.
    bool perturbedVariableFlag = false;
    // Cleared by the solver at the end of each re-initialisation after events; the event handler
    // clears it for every pass of its WHEN execution and puts it back afterwards.
    bool eventReinitialisation = false;
    // The event handler's state was set up by the last events reset (cleared while it runs).
    bool eventsInitialised = false;
    // An integration has begun; model code reads it; an events restart clears it.
    bool integrationStart = false;
    // The records of the signal functions by their ids (CLEAR_EVENTS empties them). The address
    // of a record's event flag is the target of its pending time event, so records never move.
    std::unordered_map<std::int32_t, t_signalRecord> signalRecords;
    // Residue layer and boxes: the repeatability check; evaluations made while model code's
    // own system is solved are neither counted nor timed; the first forced box whose solve
    // failed (-1 none); the boxes are solved again after events; EXCEPT_residues is thrown by
    // endReportNoConvergence; a solve did not converge since the last fres_root.
    bool CJVITG = true;
    bool externalSolveActive = false;
    // Kept by the solves of model code's systems across their call.
    bool secondSolveActive = false;
    std::int32_t firstFailedBox = -1;
    bool solveBoxesAfterEvents = true;
    bool throwOnBoxFailure = false;
    bool noConvergenceSeen = false;
    // The solver's use of the boxes (1 on) and the model's mode it is copied from.
    std::int32_t useAlgebraicBoxes = 0;
    bool boxMode = false;
    // The model's values and derivatives are copied back at the next calculation's start.
    bool copyBackPending = false;
    // An implicit integrator's step is solving its own system.
    bool implicitStepActive = false;
    // The time-limited execution in progress: limit in seconds (0 none), its start on the
    // steady clock in nanoseconds, and whether it ran out.
    double timeLimitSeconds = 0.0;
    std::int64_t timeLimitStart = 0;
    bool timedOut = false;
    // Set by the co-simulation interface: the next evaluation reports the period results.
    bool periodReportRequest = false;
    // The parsed property files in load order; a table's handle is its place. Owned.
    std::vector<t_propertiesTable*> propertiesTables;
    // (The other statement flags and outside-solver information join here with their
    // operations.)

protected:
    // Created on first use by getSolver and (with the experiment control) getCtrl; owned.
    INTEG_solver* m_solver = nullptr;
    MVC_integControl* m_ctrl = nullptr;
    bool m_internalModel = false;
    // The column separator of reports.
    std::string m_reportSeparator = "\t";

private:
    // The object the tree's kill-point id and point ids live in: the end of the main-model chain.
    INTEG_simula* rootMainModel();
    // What destroy releases of this class; throws what a release throws.
    void releaseOwnedData();
    // Every table of the list with its arrays; the list is left empty.
    void releasePropertyTables();
    // Parses a property file's tokens into the record (counts, texts and arrays); its status.
    int read_table_prop_internal(const std::string& path, const std::string& material,
                                 std::istream& input, std::string& error,
                                 t_propertiesTable* record);
};
