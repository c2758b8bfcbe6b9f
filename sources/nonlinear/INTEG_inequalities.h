#pragma once
// The inequality groups of one model and the settings and counters of their solution. An
// inequality problem is a square nonlinear system in which each group contributes one residue:
// of its ordered inequalities (value, sign, limit; the first is the main one) the current one is
// enforced as an equality while the others only have to hold. A saturated group (type 2) keeps
// its main equation until an upper or lower limit is violated; a dominating group (type 1)
// enforces the inequality that dominates the others.
//
// Generated model code creates the object (exported), binds it to its model (setModel or the
// model's iniInequalityClass), declares groups and inequalities, returns getResidueOfGroup for
// every group from its residue routine and solves through nlsolver or nldsolver, which run the
// model's own nonlinear solver in up to three passes and switch the enforced inequality of a
// group when the solution violates another one. The Newton-Raphson solver reads the Jacobian
// setting (forceCalculateJacobianIfEquationChanges) of the object registered with the equation
// solver and reports each iteration through printResults.
//
// Rules a caller must know:
// - Groups are kept and reported in name order; the tree of tried combinations has one level
//   per group in declaration order, so declare groups in name order.
// - A group keeps what clone gave for the declared evaluator and gives it up with release when
//   the groups are cleared or the object is destroyed; a copy of the object keeps clones of its
//   own, so that every kept evaluator is released exactly once.
// - Every public operation catches what its model code throws and answers its failure value,
//   except the fatal errors and the kill points that belong to an outer calculation, which are
//   passed on (after the problem's reports for a solve).
// - Texts go to standard output (level 1 only, while the top object traces) and to the HTML
//   log of the top object's manager (by the log's debug filter); names are escaped in HTML.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_calculation_stamp.h"

class INTEG_interfaceFresAlg;
class INTEG_simula;

enum INTEG_inequality_SIGN : int { S_Greater = 1, S_Lower = 2, S_Equal = 3 };
enum INTEG_inequality_TYPE : int { T_NoType = 1, T_Upper = 2, T_Lower = 3 };
enum INE_METHOD : int {
    DIRECT_CHANGE_RESIDUE = 1,
    IMPROVED_CHANGE_RESIDUE = 2,
    CHANGE_RESIDUE = 3,
    CHECK_ALL_LIMIT = 4,
    IMPROVED_CHECK_ALL_LIMIT = 5,
    NCP_RESIDUE = 6
};
enum INE_RESULT : int {
    INE_UNSET = -1,
    INE_OK = 1,
    INE_ALL_TRIED = 2,
    INE_NOT_OK = 3,
    INE_CHANGED = 4,
    INE_IN_NEWTON = 5
};
// Report modes of printResults: detailed from debug level 3, normal from 2, summary from 1.
enum INE_PRINT_RESULT : int { INE_PRINT_DETAILED = 1, INE_PRINT_NORMAL = 2, INE_PRINT_SUMMARY = 3 };

// How the model computes a group; implemented by generated model code. The runtime keeps the
// object that clone returns, calls it and gives it up with release; it never deletes it.
class ZELINT_API INTEG_interfaceEvalIneqGroup {
public:
    virtual ~INTEG_interfaceEvalIneqGroup() = default;
    // values[i] and limits[i] for every inequality i of the group, in the order added.
    virtual void evalGroup(double* values, double* limits, double time) = 0;
    virtual INTEG_interfaceEvalIneqGroup* clone() = 0;
    virtual void release() = 0;
    // The same without a usable time (asked for when the caller's time is not finite, the
    // lowest double or below -10): here evalGroup at the current model's TIME (0.0 without a
    // current model). Generated code may override it.
    virtual void evalGroupNoTime(double* values, double* limits);
};

class ZELINT_API INTEG_inequalities : public INTEG_topClass {
public:
    struct INTEG_inequality {
        std::string name;
        // Held at the last evaluation (inactive ones count as holding).
        bool satisfied = false;
        INTEG_inequality_SIGN sign = S_Equal;
        INTEG_inequality_TYPE type = T_NoType;
        // Left and right side as the evaluator computed them.
        double value = -1.0;
        double limit = 2.0;
        // Signed relative deviation of value from limit.
        double deviation = 2.0;
        // The inequality's own shift (0: the object's nonZeroConst applies) and the shift the
        // last deviation used.
        double shift = 0.0;
        double shiftUsed = 0.0;
        // An inactive inequality is neither tested nor selected.
        bool active = true;
    };

    // The evaluator a group keeps. A copy holds a clone of the kept object; reset and
    // destruction give the kept object up with release (whatever that throws is ignored).
    class t_keptEvaluator {
    public:
        t_keptEvaluator() = default;
        explicit t_keptEvaluator(INTEG_interfaceEvalIneqGroup* kept) : m_kept(kept) {}
        t_keptEvaluator(const t_keptEvaluator& other)
            : m_kept(other.m_kept != nullptr ? other.m_kept->clone() : nullptr)
        {
        }
        t_keptEvaluator(t_keptEvaluator&& other) noexcept : m_kept(other.m_kept)
        {
            other.m_kept = nullptr;
        }
        t_keptEvaluator& operator=(t_keptEvaluator other) noexcept
        {
            std::swap(m_kept, other.m_kept);
            return *this;
        }
        ~t_keptEvaluator() { reset(); }
        void reset() noexcept
        {
            INTEG_interfaceEvalIneqGroup* kept = m_kept;
            m_kept = nullptr;
            if (kept == nullptr) return;
            try {
                kept->release();
            } catch (...) {
            }
        }
        INTEG_interfaceEvalIneqGroup* get() const { return m_kept; }
        INTEG_interfaceEvalIneqGroup* operator->() const { return m_kept; }
        explicit operator bool() const { return m_kept != nullptr; }

    private:
        INTEG_interfaceEvalIneqGroup* m_kept = nullptr;
    };

    struct INE_group {
        std::string name;
        // 1 dominating, 2 saturated.
        int type = 2;
        // The enforced inequality (from 0).
        int current = 0;
        // In the order added; the first is the main one.
        std::vector<INTEG_inequality> inequalities;
        INE_RESULT result = INE_UNSET;
        // 1 every active inequality held at the last evaluation, 3 one did not.
        int status = -1;
        // Waits for its main equation to converge.
        bool pendingMain = false;
        // What clone gave for the declared evaluator.
        t_keptEvaluator evaluator;
        INE_METHOD method = DIRECT_CHANGE_RESIDUE;
        bool frozen = false;
        // The inequality whose name contains "_INIT" (-1 none).
        int initIndex = -1;
        bool keepMain = false;
        double ncpResidue = 0.0;
        // The values and limits of the last evaluation, as the evaluator filled them.
        std::vector<double> valuesBuffer;
        std::vector<double> limitsBuffer;
    };

    // One node of the tree of tried combinations (one level per group; a path from the root
    // picks one inequality per group). Status 10 not visited, 20 visited, 30 used.
    class INTEG_ineUse {
    public:
        INTEG_ineUse() = default;
        INTEG_ineUse(const INTEG_ineUse&) = default;
        INTEG_ineUse& operator=(const INTEG_ineUse&) = default;
        virtual ~INTEG_ineUse() = default;

        // Not expanded: one new child, 0. Expanded: a new branch below every child, 1 plus the
        // last child's answer (1 without children).
        int addBranchGroup();
        // The next branches go one level further down.
        void addNewLevel();
        // No children, status 10, not expanded.
        void clear();
        // Status 10 here and on every descendant.
        void clearValues();
        // The walk from this node through children seq[start], seq[start + 1], ... while the
        // index names a child: whether the node reached is used (30); its status set to 30 (used)
        // or 20; `used` set from it.
        bool isSecuenceUsed(std::vector<int>& seq, int start);
        void setUsedSecuence(std::vector<int>& seq, bool& used, int start);
        void getUsedSecuence(std::vector<int>& seq, bool& used, int start);
        // Visits the tree; writes nothing.
        void printStatus(int depth);

        std::vector<INTEG_ineUse> children;
        int status = 10;
        // New branches go one level below this node.
        bool expanded = false;

    private:
        INTEG_ineUse& reached(const std::vector<int>& seq, int start);
    };

    // The defaults below; the argument is not used. The trace and log switches are set.
    explicit INTEG_inequalities(void* owner = nullptr);
    INTEG_inequalities(const INTEG_inequalities&) = default;
    INTEG_inequalities& operator=(const INTEG_inequalities&) = default;
    // Marks the object as being destroyed (its log channel is silent from then on) and gives up
    // the groups' evaluators.
    ~INTEG_inequalities() override;
    // The main model of the bound model when it has one, else this object.
    INTEG_topClass* topClass() override;

    // --- binding and settings (INTEG_inequalities.cpp) -------------------------------------
    // Binds the model, which becomes INTEG_simula::s_current.
    void setModel(INTEG_simula* model);
    void setTolerance(double tolerance) { m_tolerance = tolerance; }
    void setResidueType(int type) { m_residueType = type; }
    void setNonZeroConst(double shift) { m_nonZeroConst = shift; }
    // Below 0: the largest double (the main equations never wait).
    void setInitialConvergentError(double error);
    // The object's own level from now on when it differs from the stored one; below 0 the bound
    // model's DEBUG_LEVEL (without a model the stored level stays).
    void setDebugLevel(int level);
    void setNCPparams(double eps, double lambda, double p);
    void setNCPfunction(int function) { m_ncpFunction = function; }
    void setSatisfyMainEquationOnStart(bool on) { m_satisfyMainEquationOnStart = on; }
    void setForceReduceDeviationOfSelectedEquation(bool on)
    {
        m_forceReduceDeviationOfSelectedEquation = on;
    }
    // Recompute the Jacobian after a group changed its enforced inequality (read by the Newton
    // solver).
    void setForceCalculateJacobianIfEquationChanges(bool on)
    {
        m_forceCalculateJacobianIfEquationChanges = on;
    }
    bool forceCalculateJacobianIfEquationChanges() const
    {
        return m_forceCalculateJacobianIfEquationChanges;
    }
    int getNumberOfGroups() const { return static_cast<int>(m_groups.size()); }
    // The equation solver's inequality-problem index (advanced by each problem's header); 0
    // without a model.
    int getIndexOfProblem();
    int getCurrentCountInternalSteadys() const { return m_internalSteadyCount; }
    // Keeps a copy of the stamp; true.
    bool setCurrInternalSteadyStatus(const INTEG_calculation_stamp& stamp);
    const INTEG_calculation_stamp& getCurrInternalSteadyStatus() const
    {
        return m_currInternalSteadyStatus;
    }
    // The selection method of the group: 1, 3 and 6 as given, 4 and 5 stored with a note that
    // they are not available, anything else stored as 2 with the same note. False for an
    // unknown group.
    bool setMethod(const std::string& group, int method);
    static std::string getMethodString(const INE_METHOD& method);
    // The warning that the call is no longer needed; false.
    bool startResiduesFunction();

    // --- groups and inequalities (INTEG_inequalities.cpp) ----------------------------------
    // Type 1 a dominating group (method 3), any other type a saturated one (method 1). False
    // for a name already taken.
    bool addGroup(const std::string& name, int type, INTEG_interfaceEvalIneqGroup* evaluator,
                  bool keepMain);
    // The first inequality of a group is its main one. False, with the reason, for an empty or
    // repeated name, an unknown group, and a sign or type that the kind of inequality and group
    // does not allow. K is only reported.
    bool addInequality(const std::string& group, const std::string& name, int sign, int type,
                       double K);
    // Inequality number index (from 1; not the main one) switched on or off.
    bool setActiveIneGroup(std::string group, bool activate, int index);
    bool setActiveIneGroup(std::string group, bool activate, std::string name);
    // Freezes or unfreezes the group, enforcing inequality index (from 1; -1 keeps the current
    // one). A wrong index answers false and still freezes or unfreezes.
    bool setGroupFrozen(std::string group, bool freeze, int index);
    // The same by name; an empty name keeps the current one.
    bool setGroupFrozen(std::string group, bool freeze, std::string name);
    // Gives up every evaluator and removes every group; the counters and settings stay.
    void clearAllGroups();

    // --- the solver (INTEG_inequalitiesSolver.cpp) -----------------------------------------
    // Solves the problem: the model's own nonlinear solver (the named form for nldsolver, under
    // a kill point of its own) in up to three passes, then the final selection, the counters
    // and the reports. info: the solver's code, 20 without a bound model, 216 when the final
    // evaluation at the solution failed. True when every group is satisfied (without groups:
    // when the solver converged). The names of nldsolver reach the model's nldsolver as they
    // are given (the model takes the equations' names first, then the unknowns').
    bool nlsolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res, int* info,
                  std::string* message);
    bool nldsolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res, int* info,
                   std::string* equationNames, std::string* unknownNames, std::string* message);
    // The residue of the group for the residue routine: value - limit of the enforced
    // inequality (its deviation for residue type 3, the complementarity residue for method 6),
    // switching the enforced inequality first when one is violated and the solver's state
    // allows it. index (may be null) receives the enforced inequality's number from 1. -1.0
    // for an unknown or empty group and a failed evaluation.
    double getResidueOfGroup(const std::string& name, const double& time, int* index);
    // The same for the inequality named "_INIT" while the algebraic boxes of an integration's
    // start are solved; 0.0 when the group has none.
    double getResidueOfGroupAtIntegBegin(const std::string& name, const double& time, int* index);
    // The complementarity residue of the whole group, also kept in its ncpResidue.
    double getResidueNCP(INE_group* group);

    // --- reports (INTEG_inequalitiesReports.cpp) -------------------------------------------
    // Opens the problem's sections of the HTML log and its timing, and names the stamp
    // ("inequality-problem-" + the advanced problem index). False without a model.
    bool printIneqHeader(INTEG_calculation_stamp& stamp, const std::string& text);
    // Completes and records the stamp (status 8 solved, 11 not solved) and closes what the
    // header opened; the reason follows "NOK".
    void printIneqFooter(INTEG_calculation_stamp& stamp, bool solved, const std::string& reason);
    // The table of groups after an iteration or a solve: kind 1 from the Newton solver and the
    // solve, 2 after a change, 3 (the period report) writes nothing. Mode 1 needs debug level
    // 3, mode 2 level 2, mode 3 level 1 and also writes to the console; another mode answers
    // false. False for a group result outside -1..5 (after its message).
    bool printResults(int kind, const double& time, INE_PRINT_RESULT mode, int iteration,
                      int validIterations, bool valid);

    // Places for by-reference arguments a caller does not need.
    static double s_dumDouble;
    static int s_dumInt;

    // --- members, in declaration order ------------------------------------------------------
    bool m_solving = false;
    // More than 100 loops were seen in one solver pass; never cleared.
    bool m_loopLock = false;
    // The groups by name (name order).
    std::map<std::string, INE_group> m_groups;
    // Internal checks without and with a violated inequality, problems solved and not solved,
    // calls of getResidueOfGroup.
    int m_countNoChange = 0;
    int m_countViolated = 0;
    int m_countProblemsOk = 0;
    int m_countProblemsNok = 0;
    int m_countGroupResidueCalls = 0;
    // The object's own debug level, in force while m_hasOwnDebugLevel is set.
    int m_debugLevel = -1;
    // Below 0: the model's steady tolerance.
    double m_tolerance = -1.0;
    // Below 0: the model's tolerance type, taken at first use (3 selects the deviation).
    int m_residueType = -1;
    double m_initialConvergentError = 0.01;
    double m_nonZeroConst = 1.0;
    bool m_hasOwnDebugLevel = false;
    bool m_selectGreatestDeviation = true;
    bool m_satisfyMainNow = false;
    INTEG_ineUse m_used;
    // The info code of the last solver pass; -9 while a pass runs or before a selection.
    int m_lastSolverInfo = -1;
    bool m_destroying = false;
    // The bound model; not owned.
    INTEG_simula* m_model = nullptr;
    // Solver passes of the current problem and loops seen in the current pass.
    int m_internalSteadyCount = 0;
    int m_loopCount = 0;
    INTEG_calculation_stamp m_currInternalSteadyStatus;
    bool m_satisfyMainEquationOnStart = true;
    bool m_forceReduceDeviationOfSelectedEquation = true;
    bool m_forceCalculateJacobianIfEquationChanges = true;
    // The complementarity residue of method 6: its parameters and function number.
    double m_ncpParams[3] = {1e-6, 0.0, 2.0};
    int m_ncpFunction = 1;

protected:
    // The effective debug level: the object's own while it has one, else the base's.
    int debugLevel() const;
    // The group of that name, the first inequality of that name; null when missing.
    INE_group* getGroup(const std::string& name);
    INTEG_inequality* getInequality(INE_group* group, const std::string& name);
    // The current combination (every group's current index in name order) in the tree.
    void setCurrentSecuenceAsUsed(bool used);
    bool isCurrentSecuenceUsed();

    // --- message channels ---------------------------------------------------------------------
    // Console: the text on standard output, only at level 1 while the effective debug level is
    // 1 or more and the top object traces.
    void msg(std::string text, const int& level);
    // Log: the text (with escape: '<' as "&lt;", line ends as "<br>") to logDirect unless the
    // object is being destroyed or the effective debug level is below level.
    void html(std::string text, const int& level, const bool& escape);
    // Both channels, escaped in the log.
    void report(const std::string& text, int level);
    // Raw HTML into the log of the top object's manager ("DBG1").
    void logDirect(std::string& text);
    // A log event ("DBG1", no time) of the top object's main model's manager: a the screen,
    // b the log, n the heading style.
    void logEventDetailed(const std::string& text, const bool& a, const bool& b, int n);
    // Decimal text; a double with 17 significant digits.
    static std::string num2str(int value);
    static std::string num2str(double value);
    // Blanks appended to s up to the column; a longer s stays as it is.
    static void tabString(std::string& s, int column);

    // --- the solver's steps (INTEG_inequalitiesSolver.cpp) --------------------------------
    bool ineSolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res, int* info,
                   std::string* names1, std::string* names2, bool useNamedSolver,
                   std::string* message);
    bool execSolver(INTEG_interfaceFresAlg* alg, int n, double* x, double* res, int* info,
                    std::string* names1, std::string* names2, bool useNamedSolver,
                    std::string* message);
    // Evaluates the group and tests its inequalities: 1 all hold, 3 one does not (stored in the
    // group's status), -1 when the evaluation failed.
    INE_RESULT updateInequalitiesOfGroup(INE_group& group, const double& time);
    // The same tests on the stored deviations; the status is not stored.
    INE_RESULT updateInequalitiesOfGroupOnlyStatus(INE_group& group, const double& time);
    bool compareValues(const double& deviation, const INTEG_inequality_SIGN& sign);
    // The signed relative deviation of value from limit, both shifted away from 0 when needed.
    double calculateDeviation(INTEG_inequality& inequality);
    // The selection of the group's enforced inequality after an evaluation (changing it only
    // when canChange): its result.
    INE_RESULT getNextEqualityAsMain(const double& time, INE_group& group, bool canChange);
    // The three choices of method 1 between the main inequality (0) and the greatest deviation
    // H (index iH) of the upper limits and G (iG) of the others, Q being the main one's: the
    // chosen index in f; whether it is not the main one.
    bool selectDeviationGreater(double Q, double H, int iH, int& f);
    bool selectDeviationLower(double Q, double G, int iG, int& f);
    bool selectDeviationAll(double Q, double H, int iH, double G, int iG, int& f);
    // Whether the enforced inequality may change now, by the equation solver's state.
    bool isPossibleToChangeIneqNow(const double& time);

    // --- reports (INTEG_inequalitiesReports.cpp) ------------------------------------------
    bool printStatistics(std::string& text, bool& tablePrinted, std::string& logTable);
    bool printGlobalResults(std::string& text, bool& tablePrinted, std::string& logTable,
                            std::string& status);

private:
    // Whether index names an inequality of the group; reports 260 (with index + 1) when not.
    bool checkCurrent(INE_group& group, int index);
    // The residue of inequality k of the group as getResidueOfGroup answers it.
    double residueOf(INE_group& group, int k);
    // The report of a change of the enforced inequality from b.
    void reportChange(const INE_group& group, int from, int iteration, double time);
    // The iterations of the running Newton solve; -2 when none runs.
    int newtonIteration();
};
