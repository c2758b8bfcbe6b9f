// The TJ1 turbojet model against the independent reference computation: at every reference
// point (steady solves, sweep trials and the acceleration) the residue hook, given the point's
// unknowns, inputs and nozzle branch, computes the reference's explicit variables, derivatives
// and residues; the bound laws, the nozzle decision, the event hooks and the INIT blocks behave
// as the deck's design says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "solver/INTEG_solver.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "tables/INTEG_table.h"
#include "tj1_model.h"

namespace {

using namespace tesk_tj1;

// The deck's model with its solver (whose set-up resets the variables to their defaults) and
// then the supplier input of its cardpack.
class Turbojet : public gentest::Managed<TJ1_model> {
public:
    Turbojet()
    {
        getSolver();
        unkR[UNKR_A8] = 0.0537;
        unkR[UNKR_XJ] = 4.0;
    }
};

using Row = std::map<std::string, std::string>;

struct Table {
    std::vector<std::string> columns;
    std::vector<Row> rows;
};

std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

Table readReference(const std::string& file)
{
    std::istringstream in(testsupport::readFile(DECKS_SOURCE_DIR "/reference/results/" + file));
    Table table;
    std::string line;
    std::getline(in, line);
    table.columns = splitCsv(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = splitCsv(line);
        EXPECT_EQ(fields.size(), table.columns.size()) << file << ": " << line;
        Row row;
        for (std::size_t k = 0; k < fields.size() && k < table.columns.size(); ++k) row[table.columns[k]] = fields[k];
        table.rows.push_back(row);
    }
    EXPECT_FALSE(table.rows.empty()) << file;
    return table;
}

double number(const Row& row, const std::string& column)
{
    return std::stod(row.at(column));
}

// What the hook gives at a point: the residues and the unknowns it leaves in its argument (the
// box unknowns change when it solves the box); the computed derivatives and the explicit
// variables stay in the model.
struct Evaluation {
    double r[kUnknowns];
    double x[kUnknowns];
};

Evaluation evaluateAt(Turbojet& model, double n, double wfa, double beta, double prt)
{
    Evaluation e{};
    e.x[0] = n;
    e.x[1] = wfa;
    e.x[2] = beta;
    e.x[3] = prt;
    double d[kUnknowns] = {0.0, 0.0, 0.0, 0.0};
    double time = 0.0;
    model.fres(&time, e.x, d, e.r);
    return e;
}

// Where the box unknowns start when the hook solves the box: their design defaults, which are
// neither the design point's solution nor any other reference point's.
struct BoxStart {
    double beta, prt;
};

// Sets a reference row's inputs and nozzle branch and evaluates the row's unknowns; with a box
// start, box 1 is forced and solved from there instead of taking the row's BETA and PRT.
Evaluation evaluateRow(Turbojet& model, const Row& row, const BoxStart* boxStart = nullptr)
{
    const std::map<std::string, double*> inputs = {{"WFCMD", &model.unkR[UNKR_WFCMD]},
                                                   {"ALT", &model.unkR[UNKR_ALT]},
                                                   {"MN", &model.unkR[UNKR_MN]},
                                                   {"DWF", &model.unkR[UNKR_DWF]}};
    for (const auto& input : inputs)
        if (row.count(input.first) != 0) *input.second = number(row, input.first);
    if (row.count("LIMACT") != 0) model.unkI[UNKI_LIMACT] = std::stoi(row.at("LIMACT"));
    // The acceleration's limiter cut-off.
    model.unkR[UNKR_WFLIMCUT] = 0.45;
    model.zoneBranches[0] =
        row.count("branch") != 0 ? std::stoi(row.at("branch")) : std::stoi(row.at("NOZZLE")) - 1;

    if (boxStart != nullptr) {
        model.forcedBox[1] = 1;
        return evaluateAt(model, number(row, "N"), number(row, "WFA"), boxStart->beta, boxStart->prt);
    }
    return evaluateAt(model, number(row, "N"), number(row, "WFA"), number(row, "BETA"), number(row, "PRT"));
}

// How close a row's values must come: with the unknowns given, to rounding; with the box solved
// by the hook (to TOLERANCE 1e-8 on its normalised residues), to what that solve leaves.
struct Closeness {
    double relative, absolute, boxResidue;
};
const Closeness kGiven = {1e-10, 1e-7, 1e-12};
const Closeness kSolved = {1e-7, 1e-6, 1e-8};

// Evaluates a reference row and compares every column that names a model variable; the unknowns
// and the given inputs are only read.
void checkRow(const Row& row, const std::vector<std::string>& columns, const std::string& label,
              const BoxStart* boxStart = nullptr)
{
    SCOPED_TRACE(label);
    const Closeness& close = boxStart != nullptr ? kSolved : kGiven;
    Turbojet model;
    MVC_modelDyn symbols(&model);
    ASSERT_TRUE(symbols.findSymbol("FN") != nullptr);
    const Evaluation e = evaluateRow(model, row, boxStart);
    EXPECT_EQ(model.counters.boxSolves, boxStart != nullptr ? 1 : 0);
    EXPECT_EQ(model.counters.fres, 1);
    if (boxStart != nullptr) {
        // The solution is written back into the hook's argument, never into dyn.
        EXPECT_NEAR(e.x[DYN_BETA], number(row, "BETA"), 1e-6);
        EXPECT_NEAR(e.x[DYN_PRT], number(row, "PRT"), 1e-6);
        EXPECT_EQ(model.dyn[DYN_BETA], 0.5);
        EXPECT_EQ(model.dyn[DYN_PRT], 2.33);
    }
    // N' is the small difference of the turbine and compressor power terms: its scale is the
    // compressor term's.
    const double omega = 3.14159265358979323846 / 30.0;
    const double speedScale = number(row, "PWC") * 1000.0 /
                              (model.unkR[UNKR_XJ] * omega * omega * std::max(number(row, "N"), 1.0));

    const char* const notOutputs[] = {"case", "trial", "pass", "branch", "branch_after", "final", "TIME",
                                      "N", "WFA", "BETA", "PRT", "WFCMD", "ALT", "MN", "DWF", "LIMACT",
                                      "NLIMHIT", "ENGSTATE"};
    int compared = 0;
    for (const std::string& column : columns) {
        bool skip = false;
        for (const char* name : notOutputs) skip = skip || column == name;
        if (skip) continue;
        SCOPED_TRACE(column);
        const double expected = number(row, column);
        double actual = 0.0;
        double scale = std::fabs(expected);
        if (column == "N'") {
            actual = model.ldr[DER_N];
            scale = speedScale;
            EXPECT_NEAR(e.r[0], -expected, close.relative * scale + close.absolute);
        } else if (column == "WFA'") {
            actual = model.ldr[DER_WFA];
            EXPECT_NEAR(e.r[1], -expected, close.absolute);
        } else if (column == "NOZZLE") {
            EXPECT_EQ(model.unkI[UNKI_NOZZLE], std::stoi(row.at(column)));
            ++compared;
            continue;
        } else {
            MVC_symbol_info* symbol = symbols.findSymbol(column);
            ASSERT_NE(symbol, nullptr);
            actual = *static_cast<double*>(symbol->valueAddress());
        }
        EXPECT_NEAR(actual, expected, close.relative * scale + close.absolute);
        ++compared;
    }
    EXPECT_NEAR(e.r[2], number(row, "RFP"), close.boxResidue);
    EXPECT_NEAR(e.r[3], number(row, "RW8"), close.boxResidue);
    EXPECT_GE(compared, 33);
}

TEST(TurbojetModel, EveryReferencePointGivesTheReferenceValues)
{
    for (const char* file : {"tj1_steady.csv", "tj1_sweep.csv", "tj1_accel.csv"}) {
        const Table table = readReference(file);
        for (std::size_t k = 0; k < table.rows.size(); ++k)
            checkRow(table.rows[k], table.columns, std::string(file) + " row " + std::to_string(k + 1));
    }
}

// The same with box 1 solved by the hook from the box unknowns' defaults: at the reference's
// spool speed and fuel flow it finds the reference's BETA and PRT, and the explicit variables
// are those of the solution.
TEST(TurbojetModel, EveryReferencePointWithTheBoxSolvedInTheHook)
{
    const BoxStart start = {0.5, 2.33};
    for (const char* file : {"tj1_steady.csv", "tj1_sweep.csv", "tj1_accel.csv"}) {
        const Table table = readReference(file);
        for (std::size_t k = 0; k < table.rows.size(); ++k)
            checkRow(table.rows[k], table.columns, std::string(file) + " row " + std::to_string(k + 1), &start);
    }
}

// The points the table check runs at: every reference row, and the design point moved onto table
// nodes and off each side of every table axis (BETA, PRT, and NCR and NTR through N).
std::vector<std::pair<std::string, Row>> tablePoints()
{
    std::vector<std::pair<std::string, Row>> points;
    for (const char* file : {"tj1_steady.csv", "tj1_sweep.csv", "tj1_accel.csv"}) {
        const Table table = readReference(file);
        for (std::size_t k = 0; k < table.rows.size(); ++k)
            points.emplace_back(std::string(file) + " row " + std::to_string(k + 1), table.rows[k]);
    }
    const Row design = readReference("tj1_steady.csv").rows.front();
    const std::pair<const char*, const char*> moves[] = {
        {"BETA", "0.25"}, {"BETA", "-0.2"}, {"BETA", "1.2"}, {"PRT", "3.2"}, {"PRT", "1.05"},
        {"PRT", "5.5"},   {"N", "5000"},    {"N", "14000"}};
    for (const auto& move : moves) {
        Row row = design;
        row[move.first] = move.second;
        points.emplace_back(std::string("design with ") + move.first + " " + move.second, row);
    }
    return points;
}

// What the hook leaves at a point: unkR, the computed derivatives and the residues.
std::vector<double> outputsAt(const Row& row)
{
    Turbojet model;
    const Evaluation e = evaluateRow(model, row);
    std::vector<double> outputs(model.unkR, model.unkR + kSizeUnkR);
    outputs.insert(outputs.end(), model.ldr, model.ldr + kStates);
    outputs.insert(outputs.end(), e.r, e.r + kUnknowns);
    return outputs;
}

// The model interpolates its constant tables through the runtime's table functions; at every
// point it gives what it gave with the interpolation of its own (recorded before the change in
// data/tj1_points_before_tables.txt: one line per point, its label and the outputs) to 1e-12
// relative (absolute below 1; N' relative to the power terms it is the difference of).
TEST(TurbojetModel, RuntimeTablesGiveThePointsOfBefore)
{
    std::istringstream recorded(testsupport::readFile(TEST_DATA_DIR "/tj1_points_before_tables.txt"));
    std::size_t checked = 0;
    for (const auto& point : tablePoints()) {
        SCOPED_TRACE(point.first);
        std::string line;
        ASSERT_TRUE(std::getline(recorded, line));
        const std::size_t bar = line.find('|');
        ASSERT_NE(bar, std::string::npos);
        EXPECT_EQ(line.substr(0, bar), point.first);
        std::istringstream numbers(line.substr(bar + 1));
        std::vector<double> before;
        for (double v; numbers >> v;) before.push_back(v);
        const std::vector<double> now = outputsAt(point.second);
        ASSERT_EQ(now.size(), before.size());
        // N' (in ldr and, negated, in the first residue) is the small difference of the turbine and
        // compressor power terms: its scale is the compressor term's.
        const double n = std::max(number(point.second, "N"), 1.0);
        const double omega = 3.14159265358979323846 / 30.0;
        const double speedScale = before[UNKR_PWC] * 1000.0 / (before[UNKR_XJ] * omega * omega * n);
        for (std::size_t k = 0; k < now.size(); ++k) {
            const bool speedTerm = k == kSizeUnkR + DER_N || k == kSizeUnkR + kStates;
            const double scale = std::max(1.0, speedTerm ? speedScale : std::fabs(before[k]));
            EXPECT_NEAR(now[k], before[k], 1e-12 * scale) << "output " << k;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 55u);
}

TEST(TurbojetModel, BoundLawsFollowTheAltitudeUnlessTheValueWasSet)
{
    struct Case {
        const char* label;
        int t0Use;
        int p0Use;
        double t0;
        double p0;
    };
    // At 6000 m: 288.15 - 39 K and the pressure of the standard atmosphere; 250 K and 50 kPa were set.
    const double lawP0 = 101.325 * std::pow(1.0 - 0.0065 * 6000.0 / 288.15, 5.25588);
    const Case cases[] = {
        {"both by their laws", 0, 0, 249.15, lawP0},
        {"T0 set", -1, 0, 250.0, lawP0},
        {"P0 set", 0, -1, 249.15, 50.0},
        {"both set", -1, -1, 250.0, 50.0},
    };
    for (const Case& c : cases) {
        for (bool throughBounds : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (throughBounds ? ", evalBoundsExp" : ", fres"));
            Turbojet model;
            model.unkR[UNKR_ALT] = 6000.0;
            model.unkR[UNKR_T0] = 250.0;
            model.unkR[UNKR_P0] = 50.0;
            model.boundLawSelections[3] = c.t0Use;
            model.boundLawSelections[4] = c.p0Use;
            if (throughBounds)
                model.evalBoundsExp(0.0);
            else
                evaluateAt(model, 12000.0, 0.5, 0.5, 2.33);
            EXPECT_NEAR(model.unkR[UNKR_T0], c.t0, 1e-12);
            EXPECT_NEAR(model.unkR[UNKR_P0], c.p0, 1e-12);
        }
    }
}

// Before the zones are initialised (branch -1) the hook decides the nozzle by the pressure
// ratio itself: the design point is choked, the idle point unchoked.
TEST(TurbojetModel, WithoutAnActiveBranchTheNozzleFollowsThePressureRatio)
{
    const Table table = readReference("tj1_steady.csv");
    int checked = 0;
    for (const Row& row : table.rows) {
        if (row.at("final") != "1") continue;
        SCOPED_TRACE(row.at("case"));
        Turbojet model;
        model.unkR[UNKR_WFCMD] = number(row, "WFCMD");
        model.unkR[UNKR_ALT] = number(row, "ALT");
        model.unkR[UNKR_MN] = number(row, "MN");
        ASSERT_EQ(model.zoneBranches[0], -1);
        evaluateAt(model, number(row, "N"), number(row, "WFA"), number(row, "BETA"), number(row, "PRT"));
        EXPECT_EQ(model.unkI[UNKI_NOZZLE], std::stoi(row.at("NOZZLE")));
        EXPECT_NEAR(model.unkR[UNKR_FN], number(row, "FN"), 1e-10 * number(row, "FN"));
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

// The box's residue function works at the spool speed and fuel flow of the last evaluation:
// at the reference box solution its residues vanish and the explicit variables are the point's.
TEST(TurbojetModel, BoxResiduesAtTheCapturedSpoolPoint)
{
    const Row design = readReference("tj1_steady.csv").rows.front();
    Turbojet model;
    model.zoneBranches[0] = 0;
    evaluateAt(model, number(design, "N"), number(design, "WFA"), 0.2, 3.0);  // far from the box solution
    double xb[2] = {number(design, "BETA"), number(design, "PRT")};
    double rb[2] = {1.0, 1.0};
    int n = 2;
    int flag = 0;
    model.box1(&n, xb, rb, &flag);
    EXPECT_NEAR(rb[0], 0.0, 1e-12);
    EXPECT_NEAR(rb[1], 0.0, 1e-12);
    EXPECT_NEAR(model.unkR[UNKR_FN], number(design, "FN"), 1e-10 * number(design, "FN"));
    EXPECT_EQ(flag, 0);
}

// The hook solves the box only when the evaluation asks for it: the box's force flag, the
// integration method's request or the solver's use of the boxes; the flag of entry 0 belongs to
// no box. Otherwise BETA and PRT are used as given (the global steady system, DAE residuals).
TEST(TurbojetModel, BoxIsSolvedOnlyWhenTheEvaluationAsksForIt)
{
    const Row design = readReference("tj1_steady.csv").rows.front();
    struct Case {
        const char* label;
        int forcedEntry;  // the force flag set (-1 none)
        bool methodRequest;
        int solverUsesBoxes;
        bool solved;
    };
    const Case cases[] = {
        {"nothing asks", -1, false, 0, false},
        {"box 1 forced", 1, false, 0, true},
        {"only entry 0 forced", 0, false, 0, false},
        {"the integration method asks", -1, true, 0, true},
        {"the solver uses the boxes", -1, false, 1, true},
        {"all three", 1, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Turbojet model;
        model.zoneBranches[0] = 0;
        if (c.forcedEntry >= 0) model.forcedBox[c.forcedEntry] = 1;
        model.solveAlgebraicBoxesRequest = c.methodRequest;
        model.useAlgebraicBoxes = c.solverUsesBoxes;
        for (int call = 1; call <= 2; ++call) {
            const Evaluation e = evaluateAt(model, number(design, "N"), number(design, "WFA"), 0.2, 3.0);
            EXPECT_EQ(model.counters.fres, call);
            EXPECT_EQ(model.counters.boxSolves, c.solved ? call : 0);
            if (c.solved) {
                EXPECT_NEAR(e.x[DYN_BETA], number(design, "BETA"), 1e-6);
                EXPECT_NEAR(e.x[DYN_PRT], number(design, "PRT"), 1e-6);
                EXPECT_LT(std::fabs(e.r[2]) + std::fabs(e.r[3]), 1e-8);
                EXPECT_NEAR(model.unkR[UNKR_FN], number(design, "FN"), 1e-7 * number(design, "FN"));
            } else {
                EXPECT_EQ(e.x[DYN_BETA], 0.2);
                EXPECT_EQ(e.x[DYN_PRT], 3.0);
                EXPECT_GT(std::fabs(e.r[2]) + std::fabs(e.r[3]), 1e-3);
            }
            EXPECT_EQ(e.x[DYN_N], number(design, "N"));
            EXPECT_EQ(e.x[DYN_WFA], number(design, "WFA"));
        }
        EXPECT_FALSE(model.noConvergenceSeen);
    }
}

// With the nozzle closed (A8 = 0) no BETA and PRT match the turbine flow to the nozzle flow: the
// hook reports the box (code 1) through endReportNoConvergence, which throws while the model asks
// for it, records the forced box as the first that failed, and evaluates the unknowns as given.
TEST(TurbojetModel, BoxWithoutSolutionIsReported)
{
    const Row design = readReference("tj1_steady.csv").rows.front();
    for (bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "throwing" : "recording");
        Turbojet model;
        model.zoneBranches[0] = 0;
        model.unkR[UNKR_A8] = 0.0;
        model.forcedBox[1] = 1;
        model.throwOnBoxFailure = throwing;
        double x[kUnknowns] = {number(design, "N"), number(design, "WFA"), 0.4, 2.5};
        double d[kUnknowns] = {};
        double r[kUnknowns] = {};
        double time = 0.0;
        if (throwing) {
            try {
                model.fres(&time, x, d, r);
                ADD_FAILURE() << "no exception";
            } catch (const INTEG_simula::EXCEPT_residues& e) {
                EXPECT_EQ(e.code, 1);
            }
        } else {
            model.fres(&time, x, d, r);
            EXPECT_EQ(x[DYN_BETA], 0.4);
            EXPECT_EQ(x[DYN_PRT], 2.5);
            EXPECT_NEAR(r[3], -model.unkR[UNKR_W4] / 20.0, 1e-12);  // nothing leaves the nozzle
        }
        EXPECT_TRUE(model.noConvergenceSeen);
        EXPECT_EQ(model.firstFailedBox, 1);
        EXPECT_EQ(model.counters.boxSolves, 1);
        EXPECT_FALSE(model.externalSolveActive);
    }
}

TEST(TurbojetModel, EventHooks)
{
    Turbojet model;
    int conditions = 0, whens = 0, zones = 0, roots = 0;
    const char** whenTexts = nullptr;
    const char** zoneTexts = nullptr;
    int* zoneOffsets = nullptr;
    const INTEG_simula::t_initEvent* records =
        model.initEvents(conditions, whens, zones, roots, whenTexts, zoneTexts, zoneOffsets);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(conditions, 3);
    EXPECT_EQ(whens, 2);
    EXPECT_EQ(zones, 1);
    EXPECT_EQ(roots, 6);
    EXPECT_STREQ(whenTexts[0], "TIME >= TSTEP");
    EXPECT_STREQ(whenTexts[1], "N >= NLIM");
    EXPECT_STREQ(zoneTexts[zoneOffsets[0]], "CHOKED");
    EXPECT_STREQ(zoneTexts[zoneOffsets[0] + 1], "UNCHOKED");
    const int expected[3][3] = {{7, 24, 0}, {7, 24, 1}, {6, 24, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].kind, expected[i][0]) << i;
        EXPECT_EQ(records[i].relation, expected[i][1]) << i;
        EXPECT_EQ(records[i].whenIndex, expected[i][2]) << i;
    }
    EXPECT_EQ(records[2].tolerance, 1e-4);

    // The condition values: time against TSTEP, the spool speed given (not dyn) against NLIM,
    // the last evaluation's PR8 against PRCRIT.
    model.unkR[UNKR_TSTEP] = 0.5;
    model.unkR[UNKR_NLIM] = 12300.0;
    evaluateAt(model, 11939.338065589085, 0.5, 0.48581268381374787, 2.3286013002399377);
    const double pr8 = model.unkR[UNKR_PR8];
    double x[kUnknowns] = {12000.0, 0.5, 0.5, 2.33};
    model.dyn[DYN_N] = 1.0;
    double values[3] = {};
    double time = 0.75;
    model.constraints(&time, values, x, model.der);
    EXPECT_EQ(values[0], 0.25);
    EXPECT_EQ(values[1], -300.0);
    EXPECT_EQ(values[2], pr8 - 2401.0 / 1296.0);

    struct Case {
        bool state[3];
        bool fire[2];
        int branch;
    };
    const Case cases[] = {
        {{false, false, true}, {false, false}, 0},
        {{true, false, false}, {true, false}, 1},
        {{false, true, true}, {false, true}, 0},
        {{true, true, false}, {true, true}, 1},
    };
    for (const Case& c : cases) {
        bool state[3] = {c.state[0], c.state[1], c.state[2]};
        bool fire[2] = {!c.fire[0], !c.fire[1]};
        int branch = -1;
        model.evalWhen(&time, fire, state);
        model.evalZones(&time, &branch, state);
        EXPECT_EQ(fire[0], c.fire[0]);
        EXPECT_EQ(fire[1], c.fire[1]);
        EXPECT_EQ(branch, c.branch);
    }
}

TEST(TurbojetModel, WhenBodiesChangeTheDiscreteVariablesOnly)
{
    Turbojet model;
    model.unkR[UNKR_DWFSTEP] = 0.1;
    const double before[kUnknowns] = {model.dyn[0], model.dyn[1], model.dyn[2], model.dyn[3]};
    double time = 0.5;

    model.executeWhen(&time, 0);
    EXPECT_EQ(model.unkR[UNKR_DWF], 0.1);
    EXPECT_EQ(model.unkI[UNKI_LIMACT], 0);
    EXPECT_EQ(model.unkS[UNKS_ENGSTATE], "NORMAL");

    for (int hit = 1; hit <= 2; ++hit) {
        model.executeWhen(&time, 1);
        EXPECT_EQ(model.unkI[UNKI_LIMACT], 1);
        EXPECT_EQ(model.unkI[UNKI_NLIMHIT], hit);
        EXPECT_EQ(model.unkS[UNKS_ENGSTATE], "LIMITED");
    }
    EXPECT_EQ(model.counters.executeWhen, 3);
    for (int i = 0; i < kUnknowns; ++i) EXPECT_EQ(model.dyn[i], before[i]) << i;

    // With the limiter active the demand is cut to WFLIMCUT.
    evaluateAt(model, 12000.0, 0.5, 0.5, 2.33);
    EXPECT_EQ(model.unkR[UNKR_WFDEM], 0.45);
}

TEST(TurbojetModel, InitBlocksBringTheBoxUnknownsBackIntoTheirRanges)
{
    struct Case {
        double beta, prt;
        double betaAfter, prtAfter;
    };
    const Case cases[] = {
        {0.7, 3.0, 0.7, 3.0},   {-0.5, 1.05, -0.5, 1.05}, {1.5, 6.0, 1.5, 6.0},
        {-0.51, 2.0, 0.5, 2.0}, {1.51, 2.0, 0.5, 2.0},    {0.3, 1.04, 0.3, 2.33},
        {0.3, 6.01, 0.3, 2.33}, {9.0, 0.0, 0.5, 2.33},
    };
    Turbojet model;
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beta) + " " + std::to_string(c.prt));
        model.dyn[DYN_N] = 9000.0;
        model.dyn[DYN_BETA] = c.beta;
        model.dyn[DYN_PRT] = c.prt;
        model.initBlocks(model.dyn, model.der, &model.TIME);
        EXPECT_EQ(model.dyn[DYN_BETA], c.betaAfter);
        EXPECT_EQ(model.dyn[DYN_PRT], c.prtAfter);
        EXPECT_EQ(model.dyn[DYN_N], 9000.0);
        EXPECT_EQ(model.counters.initBlocks, ++calls);
    }
}

TEST(TurbojetModel, ExperimentDefaults)
{
    struct Case {
        double relError, absError, tolerance, stepRel;
        double relAfter, absAfter, toleranceAfter, stepRelAfter;
    };
    const Case cases[] = {
        {-1.0, -1.0, 1e-6, DBL_MAX, 1e-8, 1e-8, 1e-8, 0.2},
        {1e-3, -1.0, 1e-10, 0.5, 1e-3, 1e-8, 1e-10, 0.5},
        {-1.0, 1e-4, 1e-8, 1e11, 1e-8, 1e-4, 1e-8, 0.2},
    };
    for (const Case& c : cases) {
        Turbojet model;
        model.REL_ERROR = c.relError;
        model.ABS_ERROR = c.absError;
        model.TOLERANCE = c.tolerance;
        model.NL_STEP_REL = c.stepRel;
        model.TIME = 1.0;
        model.TSTOP = 3.0;
        model.CINT = 0.1;
        model.initDefaultsExp();
        EXPECT_EQ(model.IMETHOD, 3);
        EXPECT_EQ(model.NSTEPS, 10);
        EXPECT_EQ(model.REL_ERROR, c.relAfter);
        EXPECT_EQ(model.ABS_ERROR, c.absAfter);
        EXPECT_EQ(model.TOLERANCE, c.toleranceAfter);
        EXPECT_EQ(model.NL_STEP_REL, c.stepRelAfter);
        EXPECT_EQ(model.TIME, 1.0);
        EXPECT_EQ(model.TSTOP, 3.0);
        EXPECT_EQ(model.CINT, 0.1);
    }
}

// The five tables are the model's constant tables, filled with the data file's axes and values
// and listed in its symbol table at their cteT places.
TEST(TurbojetModel, ConstantTablesHoldTheDataAndAreListed)
{
    Turbojet model;
    MVC_modelDyn symbols(&model);
    ASSERT_EQ(model.nCteT, kSizeCteT);
    ASSERT_EQ(kSizeCteT, 5);
    for (int k = 0; k < kSizeCteT; ++k) {
        const t_tableData& data = kTables[k];
        SCOPED_TRACE(data.name);
        INTEG_table& table = model.cteT[k];
        EXPECT_EQ(table.m_name, data.name);
        ASSERT_EQ(table.nx(), data.nx);
        ASSERT_EQ(table.ny(), data.ny);
        EXPECT_EQ(table.nz(), 0);
        for (int i = 0; i < data.nx; ++i) EXPECT_EQ(table.x(i + 1), data.x[i]);
        for (int j = 0; j < data.ny; ++j) EXPECT_EQ(table.y(j + 1), data.y[j]);
        const int values = data.nx * std::max(data.ny, 1);
        for (int i = 0; i < values; ++i) EXPECT_EQ(table.v(i + 1), data.values[i]);

        ASSERT_TRUE(symbols.tableSymbols != nullptr);
        const auto found = symbols.tableSymbols->find(data.name);
        ASSERT_NE(found, symbols.tableSymbols->end());
        MVC_symbol_info* symbol = found->second;
        EXPECT_EQ(symbol->valueAddress(), static_cast<void*>(&table));
        EXPECT_EQ(symbol->storageArray(), "cteT");
        EXPECT_EQ(symbol->storageIndex(), k);
        EXPECT_EQ(symbol->type(), data.ny == 0 ? 8 : 9);  // TABLE_1D, TABLE_2D
        EXPECT_EQ(symbol->category(), 9);                 // CTE
    }
}

TEST(TurbojetModel, IdentityAndEmbeddedData)
{
    Turbojet model;
    EXPECT_EQ(model.versionReport(), "TJ1 sample deck 1.0.0 (ENGLIB.TURBOJET.default)");
    EXPECT_EQ(model.nUnknowns, 4);
    EXPECT_EQ(model.unkS[UNKS_ENGSTATE], "NORMAL");  // the defaults are in place
    unsigned length = 0, chunk = 0;
    const char** chunks = nullptr;
    ASSERT_TRUE(model.gst(&length, &chunk, &chunks));
    EXPECT_EQ(length, symbolTable.length);
    EXPECT_EQ(chunks, symbolTable.chunks);
    ASSERT_TRUE(model.gsi(&length, &chunk, &chunks));
    EXPECT_EQ(chunks, sparsityRecord.chunks);
    ASSERT_TRUE(model.gcs(&length, &chunk, &chunks));
    EXPECT_EQ(chunks, cardpack.chunks);
}

// --- the experiment body ---------------------------------------------------------------------

// The values a steady point is checked by, against a reference row: the unknowns and the outputs
// a host reads (1e-6 relative; 1e-4 absolute for the box unknowns).
void expectSteadyPoint(const Turbojet& model, const Row& row)
{
    EXPECT_NEAR(model.dyn[DYN_N], number(row, "N"), 1e-6 * number(row, "N"));
    EXPECT_NEAR(model.dyn[DYN_WFA], number(row, "WFA"), 1e-6 * number(row, "WFA"));
    EXPECT_NEAR(model.dyn[DYN_BETA], number(row, "BETA"), 1e-4);
    EXPECT_NEAR(model.dyn[DYN_PRT], number(row, "PRT"), 1e-4);
    const std::pair<const char*, int> outputs[] = {{"FN", UNKR_FN}, {"T4", UNKR_T4}, {"SFC", UNKR_SFC}, {"W2", UNKR_W2}};
    for (const auto& output : outputs)
        EXPECT_NEAR(model.unkR[output.second], number(row, output.first), 1e-6 * std::fabs(number(row, output.first)))
            << output.first;
}

// XMODE 0 (and the default -1 outside a co-simulation) solves the steady point: every final
// reference point from the design defaults. The idle point's first solve runs in the initial
// (choked) nozzle branch; the ZONE change after it moves the solve to the unchoked branch, whose
// solution lies one rpm below a compressor-map line. The solve log says so once per ZONE change
// ("New call to the solver needed"), one fewer than the reference's passes at the point.
TEST(TurbojetExperiment, SteadyModeSolvesTheReferencePoints)
{
    const Table table = readReference("tj1_steady.csv");
    std::map<std::string, int> passes;
    for (const Row& row : table.rows) ++passes[row.at("case")];
    int checked = 0;
    for (const Row& row : table.rows) {
        if (row.at("final") != "1") continue;
        for (int xmode : {-1, 0}) {
            SCOPED_TRACE(row.at("case") + " XMODE " + std::to_string(xmode));
            Turbojet model;
            model.unkR[UNKR_WFCMD] = number(row, "WFCMD");
            model.unkR[UNKR_ALT] = number(row, "ALT");
            model.unkR[UNKR_MN] = number(row, "MN");
            model.unkI[UNKI_XMODE] = xmode;
            model.m_debugLevel = 1;
            testing::internal::CaptureStdout();
            model.runExperiment();
            const std::string log = testing::internal::GetCapturedStdout();
            int newCalls = 0;
            for (std::size_t at = log.find("New call to the solver needed"); at != std::string::npos;
                 at = log.find("New call to the solver needed", at + 1))
                ++newCalls;
            EXPECT_EQ(newCalls, passes.at(row.at("case")) - 1);
            EXPECT_EQ(model.CODE_STATUS, STEADY_OK);
            expectSteadyPoint(model, row);
            EXPECT_EQ(model.unkI[UNKI_NOZZLE], std::stoi(row.at("NOZZLE")));
            EXPECT_EQ(model.zoneBranches[0], std::stoi(row.at("branch_after")));
            EXPECT_EQ(model.unkI[UNKI_CSDONE], 0);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

// The SWEEP case's trials in run order on one model, as the batch deck runs them: the first from
// the design values (its fuel flow, 0.1875 kg/s, once stalled on the compressor map's NCR 0.9
// grid line and ends after a nozzle ZONE change), every later one from the trial before.
TEST(TurbojetExperiment, SweepTrialsInRunOrderReachTheReference)
{
    const Table table = readReference("tj1_sweep.csv");
    Turbojet model;
    int trials = 0;
    for (const Row& row : table.rows) {
        if (row.at("final") != "1") continue;
        SCOPED_TRACE("trial " + row.at("trial"));
        EXPECT_EQ(std::stoi(row.at("trial")), ++trials);
        model.unkR[UNKR_WFCMD] = number(row, "WFCMD");
        model.unkR[UNKR_ALT] = number(row, "ALT");
        model.unkR[UNKR_MN] = number(row, "MN");
        model.runExperiment();
        EXPECT_EQ(model.CODE_STATUS, STEADY_OK);
        expectSteadyPoint(model, row);
        EXPECT_EQ(model.unkI[UNKI_NOZZLE], std::stoi(row.at("NOZZLE")));
    }
    EXPECT_EQ(trials, 10);
}

// Which modes solve the steady point: 1 before its integration; 2 only on its first call (CSDONE
// then 1), and it is the default in a co-simulation instance; 3 never (it integrates from the
// current state). The second call runs at another fuel command: a steady solve would move the
// spool to that point, an integration moves it only part of the way. Modes 1 and 3 integrate up
// to TSTOP, mode 2 one communication interval per call.
TEST(TurbojetExperiment, ModesSolveTheSteadyPointAsTheirBodySays)
{
    const Table table = readReference("tj1_steady.csv");
    const Row& design = table.rows[0];
    const Row& partPower = table.rows[1];
    ASSERT_EQ(design.at("case"), "DESIGN");
    ASSERT_EQ(partPower.at("case"), "PART_POWER");
    struct Case {
        int xmode;
        bool coSimulation;
        bool firstSolves, secondSolves;
        int csdone;
    };
    const Case cases[] = {
        {0, false, true, true, 0},  {1, false, true, true, 0},  {2, false, true, false, 1},
        {-1, true, true, false, 1}, {0, true, true, true, 0},   {3, false, false, false, 0},
        {3, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("XMODE " + std::to_string(c.xmode) + (c.coSimulation ? ", co-simulation" : ""));
        Turbojet model;
        if (c.coSimulation) model.runMode = 5;
        model.unkI[UNKI_XMODE] = c.xmode;
        model.TIME = 0.0;
        model.TSTOP = 1.0;
        model.CINT = 0.1;
        const int mode = c.xmode < 0 ? 2 : c.xmode;
        const double startN = model.dyn[DYN_N];
        model.runExperiment();
        if (c.firstSolves) {
            expectSteadyPoint(model, design);
        } else {
            // From the defaults towards the design point, not there in one second.
            EXPECT_LT(model.dyn[DYN_N], startN);
            EXPECT_GT(model.dyn[DYN_N] - number(design, "N"), 1.0);
            EXPECT_NE(model.CODE_STATUS, STEADY_OK);
        }
        EXPECT_NEAR(model.TIME, mode == 0 ? 0.0 : mode == 2 ? 0.1 : 1.0, 1e-12);
        EXPECT_EQ(model.unkI[UNKI_CSDONE], c.csdone);
        const double firstN = model.dyn[DYN_N];
        model.unkR[UNKR_WFCMD] = number(partPower, "WFCMD");
        model.runExperiment();
        if (c.secondSolves) {
            expectSteadyPoint(model, partPower);
        } else if (mode == 2) {
            // One more interval at the lower fuel command: the spool slows down.
            EXPECT_LT(model.dyn[DYN_N], firstN);
            EXPECT_GT(model.dyn[DYN_N] - number(partPower, "N"), 1.0);
            EXPECT_NEAR(model.TIME, 0.2, 1e-12);
        } else {
            // At TSTOP already: nothing is left to integrate.
            EXPECT_EQ(model.dyn[DYN_N], firstN);
        }
        EXPECT_EQ(model.unkI[UNKI_CSDONE], c.csdone);
    }
}

// The failure injections: XFAIL 1 reports the fatal 244, which stops the run before any solve;
// 2 throws; 3 writes the constant NDES after the steady point is solved: the write is refused
// (977, severity 8) and stays in the run's error list, which the steady statement empties when
// it starts.
TEST(TurbojetExperiment, InjectedFailures)
{
    const Row design = readReference("tj1_steady.csv").rows.front();
    {
        SCOPED_TRACE("XFAIL 1");
        Turbojet model;
        model.unkI[UNKI_XFAIL] = 1;
        try {
            model.runExperiment();
            ADD_FAILURE() << "no report thrown";
        } catch (const ERROR_INFO& e) {
            EXPECT_EQ(e.errorCode(), 244);
            EXPECT_EQ(e.severity(), 99);
        }
        EXPECT_EQ(model.dyn[DYN_N], 12000.0);
    }
    {
        SCOPED_TRACE("XFAIL 2");
        Turbojet model;
        model.unkI[UNKI_XFAIL] = 2;
        EXPECT_THROW(model.runExperiment(), std::runtime_error);
        EXPECT_EQ(model.dyn[DYN_N], 12000.0);
    }
    {
        SCOPED_TRACE("XFAIL 3");
        Turbojet model;
        model.unkI[UNKI_XFAIL] = 3;
        model.runExperiment();
        EXPECT_EQ(model.cteR[CTER_NDES], 12000.0);
        expectSteadyPoint(model, design);
        INTEG_solver* solver = model.getSolver();
        for (bool currentRun : {true, false}) {
            SCOPED_TRACE(currentRun ? "run's list" : "list of all errors");
            const int worst = solver->getErrorIndexWithMaxSeverity(currentRun);
            ASSERT_GE(worst, 1);
            const ERROR_INFO record = solver->getErrorInfo(worst, currentRun);
            EXPECT_EQ(record.severity(), 8);
            EXPECT_EQ(record.errorCode(), 977);
        }
    }
}

}  // namespace

// The sparsity record of the deck, as the sparse methods' reader takes it from the model: the
// design's arrays, with the model's own counts when the caller gives none.
TEST(TurbojetModel, TheSparsityReaderGivesTheDesignsArrays)
{
    Turbojet model;
    int n = 4, nelg = 0, neld = 0;
    std::vector<int> ncolsg(4), icolsg(13), ncolsd(4), icolsd(2);
    EXPECT_EQ(readSparsityPattern(&n, &nelg, &neld, ncolsg.data(), icolsg.data(), ncolsd.data(),
                                  icolsd.data(), &model, &model),
              1);
    EXPECT_EQ(nelg, 13);
    EXPECT_EQ(neld, 2);
    EXPECT_EQ(ncolsg, (std::vector<int>{4, 1, 4, 4}));
    EXPECT_EQ(icolsg, (std::vector<int>{1, 2, 3, 4, 2, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(ncolsd, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(icolsd, (std::vector<int>{1, 2}));
    // The backward-Euler methods ask for the two states only: the record's size does not match.
    n = 2;
    EXPECT_EQ(readModelSparsityPattern(model, 2, 13, 2, ncolsg.data(), icolsg.data(), nullptr, nullptr), -1);
}
