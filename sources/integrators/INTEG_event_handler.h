#pragma once
// The WHEN clauses and ZONE statements of one model, built from the relational conditions the
// model describes once through its initEvents hook. Each condition owns two root functions (three
// for the relations "= 0" and "!= 0") with a tolerance band, numbered consecutively in the
// model's order; the root finder watches them, and the handler keeps each condition's truth, the
// arming of the WHENs and the zone branches. The equation solver creates one in initSolver and
// owns it.
//
// Rules a caller must know:
// - The model's description must be consistent: the root functions it counts equal those its
//   conditions give, and every WHEN condition names a WHEN below the WHEN count (no count below
//   0, no missing records). A model that breaks this is refused with report 244 and, when the
//   report returns, gets the tables of a model without events: nothing is ever written outside
//   the tables.
// - The text tables (WHEN conditions, zone branch names and their offsets) stay the model's.
#include <map>
#include <memory>
#include <string>
#include <vector>

class INTEG_simula;
class INTEG_solver;
class INTEG_topClass;
class TKI_manager;

class INTEG_event_handler {
public:
    // One relational condition.
    struct t_condition {
        // 6 belongs to a ZONE, 7 to a WHEN; other kinds take part in crossing detection only.
        int kind = 0;
        // 19 "= 0", 20 "!= 0", 21 "< 0", 22 "> 0", 23 "<= 0", 24 ">= 0".
        int relation = 0;
        // The truth under hysteresis.
        bool isTrue = false;
        int firstRoot = -1;
        int secondRoot = -1;
        // Relations 19 and 20 only; -1 otherwise.
        int thirdRoot = -1;
        // The width of the band; a 0 from the model becomes 1e-7.
        double tolerance = 0.0;
        // The WHEN (from 0) the condition belongs to.
        int whenIndex = 0;
    };

    // Reads the model's event description (see the rules above) and builds the tables.
    explicit INTEG_event_handler(INTEG_solver* solver);
    INTEG_event_handler(const INTEG_event_handler&) = delete;
    INTEG_event_handler& operator=(const INTEG_event_handler&) = delete;

    // --- virtual operations, in slot order ----------------------------------------------------
    virtual ~INTEG_event_handler();
    // The solver's.
    virtual INTEG_topClass* topClass();
    virtual TKI_manager* manager();

    // Every root function enabled, no WHEN firing, every WHEN armed, every condition state
    // false, the condition values and zone branches 0; the restore marks and the conditions'
    // truth stay.
    void reset();
    // Fills condition i and numbers its root functions from *nextRoot on.
    void registerCondition(int i, int kind, int relation, double tolerance, int* nextRoot,
                           int whenIndex, void* data);
    // The condition that owns a root function; null for a root function of none.
    const t_condition* conditionOfRoot(int root) const;

    // --- evaluation -------------------------------------------------------------------------
    // The model's constraints(t, conditionValues, x, v), then every condition's root-function
    // values into dst (nRoots values).
    void evalRootFunctions(double t, double* x, double* v, double* dst);
    // Condition i's root-function values for the expression value a.
    void conditionRootValues(int i, double* dst, double a);
    // +h for relations 20 and 24, -h for 19 and 23, 0 otherwise.
    double conditionOffset(int i) const;
    // One hysteresis step of condition i over the root-function values given (not
    // conditionValues); true only when the condition turned true. For relations 21 to 24 the
    // enabled root function follows the truth; a NaN changes nothing for them and counts as
    // outside the band for 19 and 20.
    bool updateCondition(int i, const double* rootValues);
    // The WHEN conditions updated (a condition that turns true re-arms its WHEN), then
    // evalWhenConditions; true when some WHEN fires.
    bool evalWhens(double t, const double* rootValues);
    // The model's evalWhen into whenFires, then the arming rule for every WHEN.
    bool evalWhenConditions(double t);
    // WHEN w fires when it is armed and true; a false WHEN is armed again.
    bool armWhen(int w, bool isTrue);
    // The ZONE conditions updated, the model's evalZones into zoneNewBranch, and every zone
    // whose model branch is not -1 switched to its new branch (logged at DBG2); true when one
    // changed.
    bool evalZones(double t, const double* rootValues);
    // Both evaluations run (WHENs when there are some, zones when there are some); true when a
    // WHEN fires or a zone changed.
    bool detectEvents(double t, const double* rootValues);
    // Runs the firing WHENs one per pass, lowest first: the model's executeWhen, the WHEN
    // disarmed, copyBack(copyBackFirst, copyBackSecond), rootValues saved into savedRootValues
    // and evaluated again over the model's dyn and der, the zones evaluated; then evalWhens
    // decides whether another pass runs, up to MAX_ATTEMPTS_TO_CONVERGE passes (report 207 when
    // a WHEN still fires at the limit). The model's event re-initialisation flag is cleared for
    // each pass and put back at the end.
    void executeWhens(double t, double* savedRootValues, double* rootValues,
                      double* copyBackFirst, double* copyBackSecond);
    // The initial truth of every condition from the root-function values, every WHEN armed
    // unless a restore marked it (the mark is used up), and the initial zone branches written
    // by the model's evalZones straight into its zone-branch array (each logged at DBG2).
    void initZones(const double* rootValues);

    // --- saved WHEN states ------------------------------------------------------------------
    // "@WHEN_INACTIVE <partition> <number from 1>" per spent WHEN; the single line "NULL" when
    // none is spent.
    std::vector<std::string> saveWhens();
    // Writes the same lines, each ended by a line feed, to the manager's current output; the
    // number of spent WHENs, also without a manager.
    int saveWhensToFile();
    // Marks WHEN `number` (from 1) as spent by a restore; the next initZones leaves it spent.
    // False, nothing changed, for a number outside 1..nWhens.
    bool restoreWhens(double t, int number);

    // --- members, in this order -----------------------------------------------------------------
    INTEG_solver* solver;
    std::unique_ptr<t_condition[]> conditions;
    // Root function -> its condition; created with the first condition.
    std::unique_ptr<std::map<int, int>> rootToCondition;
    int nConditions = 0;
    // The truth of each condition as the model's hooks receive it.
    std::unique_ptr<bool[]> conditionState;
    int nRoots = 0;
    std::unique_ptr<bool[]> rootEnabled;
    int nWhens = 0;
    std::unique_ptr<bool[]> whenFires;
    std::unique_ptr<bool[]> whenArmed;
    // False for a WHEN that a state restore marked as spent, until the next initZones.
    std::unique_ptr<bool[]> whenRestoreMark;
    const char** whenConditionTexts = nullptr;
    int nZones = 0;
    std::unique_ptr<int[]> zoneNewBranch;
    const char** zoneBranchNames = nullptr;
    // One entry per zone that has a branch (not -1), in zone order: a zone's names start at
    // the entry of its place among those zones.
    int* zoneNameOffset = nullptr;
    // Each condition's expression value as the model's constraints hook last wrote it.
    std::unique_ptr<double[]> conditionValues;
};
