#pragma once
// The inequality groups of one model and the settings and counters of their solution. An
// inequality problem is a square nonlinear system in which each group contributes one residue:
// of its ordered inequalities (value, sign, limit; the first is the main one) the current one is
// enforced as an equality while the others only have to hold. A saturated group (type 2) keeps
// its main equation until an upper or lower limit is violated; a dominating group (type 1)
// enforces the inequality that dominates the others.
//
// Generated model code creates the object (exported), binds it to its model, declares groups and
// inequalities and solves through the model's nonlinear solver; the Newton-Raphson solver reads
// the Jacobian setting (forceCalculateJacobianIfEquationChanges) of the object registered with
// the equation solver and reports each iteration through printResults.
//
// This header holds the object's data: members and their defaults, records, enumerations and the
// settings the solvers read. (The group and inequality operations, the solver and the reports
// join here with the inequality solver.)
#include <map>
#include <string>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_calculation_stamp.h"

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
        // What clone gave for the declared evaluator; not owned (released by the group).
        INTEG_interfaceEvalIneqGroup* evaluator = nullptr;
        INE_METHOD method = DIRECT_CHANGE_RESIDUE;
        bool frozen = false;
        // The inequality whose name contains "_INIT" (-1 none).
        int initIndex = -1;
        bool keepMain = false;
        double ncpResidue = 0.0;
    };

    // One node of the tree of tried combinations (one level per group; a path from the root
    // picks one inequality per group). Status 10 not visited, 20 visited, 30 used.
    class INTEG_ineUse {
    public:
        INTEG_ineUse() = default;
        INTEG_ineUse(const INTEG_ineUse&) = default;
        INTEG_ineUse& operator=(const INTEG_ineUse&) = default;
        virtual ~INTEG_ineUse() = default;

        std::vector<INTEG_ineUse> children;
        int status = 10;
        // New branches go one level below this node.
        bool expanded = false;
    };

    // The defaults below; the argument is not used. The trace and log switches are set.
    explicit INTEG_inequalities(void* owner = nullptr);
    INTEG_inequalities(const INTEG_inequalities&) = default;
    INTEG_inequalities& operator=(const INTEG_inequalities&) = default;
    // Marks the object as being destroyed (its log channel stays silent from then on). (Releasing
    // the groups' evaluators joins here with the group operations.)
    ~INTEG_inequalities() override;
    // The main model of the bound model when it has one, else this object.
    INTEG_topClass* topClass() override;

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
    int getCurrentCountInternalSteadys() const { return m_internalSteadyCount; }
    // Keeps a copy of the stamp; true.
    bool setCurrInternalSteadyStatus(const INTEG_calculation_stamp& stamp);
    const INTEG_calculation_stamp& getCurrInternalSteadyStatus() const
    {
        return m_currInternalSteadyStatus;
    }
    // The table of groups after an iteration or a solve (kind 1 from the Newton solver, kind 3
    // from the period report, which writes nothing). (The table joins here with the inequality
    // reports; until then nothing is written and the answer is true.)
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
};
