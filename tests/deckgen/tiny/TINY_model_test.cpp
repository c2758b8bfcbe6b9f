// The tiny decks' model, built once per variant (TESK_TINY_VARIANT): its residues at the
// reference computation's points and at a few of its own, from its generated defaults; its symbol
// table builds from its own embedded data.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "GEN_managedModel.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "test_support.h"
#include "tiny_model.h"


#if TINY_VARIANT == TINY_VARIANT_SQRT
#include "tesk_sqrt_ids.h"
#elif TINY_VARIANT == TINY_VARIANT_ROBER
#include "tesk_rober_ids.h"
#else
#include "tesk_rober_dae_ids.h"
#endif

namespace {

#if TINY_VARIANT == TINY_VARIANT_SQRT

using namespace tesk_sqrt;

using SquareRoot = gentest::Managed<TINY_model>;

double residueAt(SquareRoot& model, double y, double xin)
{
    model.unkR[UNKR_XIN] = xin;
    double x[1] = {y};
    double d[1] = {0.0};
    double r[1] = {7.0};
    double time = 0.0;
    model.fres(&time, x, d, r);
    return r[0];
}

TEST(SquareRootModel, ResidueIsYSquaredLessXin)
{
    // The reference point: XIN, Y and the residue the reference computed there.
    std::istringstream csv(testsupport::readFile(DECKS_SOURCE_DIR "/reference/results/sqrt_steady.csv"));
    std::string header, line;
    std::getline(csv, header);
    ASSERT_EQ(header, "XIN,Y,residue");
    ASSERT_TRUE(std::getline(csv, line));
    std::istringstream fields(line);
    std::string xin, y, residue;
    std::getline(fields, xin, ',');
    std::getline(fields, y, ',');
    std::getline(fields, residue, ',');

    struct Case {
        double y, xin, residue;
    };
    const Case cases[] = {
        {std::stod(y), std::stod(xin), std::stod(residue)},
        {3.0, 9.0, 0.0},
        {-2.0, 4.0, 0.0},
        {0.5, 2.0, -1.75},
        {0.0, 0.0, 0.0},
    };
    SquareRoot model;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " " + std::to_string(c.xin));
        EXPECT_EQ(residueAt(model, c.y, c.xin), c.residue);
    }
    // The unknown is the argument, never dyn.
    EXPECT_EQ(model.dyn[DYN_Y], 1.0);
}

TEST(SquareRootModel, DefaultsAndSymbols)
{
    SquareRoot model;
    EXPECT_EQ(model.nUnknowns, 1);
    EXPECT_EQ(model.nStates, 0);
    EXPECT_EQ(model.dyn[DYN_Y], 1.0);
    EXPECT_EQ(model.unkR[UNKR_XIN], 2.0);
    EXPECT_EQ(model.unkI[UNKI_SPACOLLECT], 0);
    MVC_modelDyn symbols(&model);
    MVC_symbol_info* y = symbols.findSymbol("Y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->valueAddress(), &model.dyn[DYN_Y]);
    ASSERT_NE(symbols.findSymbol("XIN"), nullptr);
    EXPECT_EQ(symbols.findSymbol("XIN")->valueAsReal(), 2.0);
    unsigned length = 0, chunk = 0;
    const char** chunks = nullptr;
    ASSERT_TRUE(model.gcs(&length, &chunk, &chunks));
    EXPECT_EQ(chunks, cardpack.chunks);
    ASSERT_TRUE(model.gsi(&length, &chunk, &chunks));
    EXPECT_EQ(chunks, sparsityRecord.chunks);
}


// The experiment body solves the steady point: Y = sqrt(XIN) within TOLERANCE, each solve
// starting from the previous one's Y.
TEST(SquareRootModel, ExperimentSolvesTheSteadyPoint)
{
    SquareRoot model;
    model.getSolver();
    const double inputs[] = {2.0, 9.0, 0.25, 1e4, 2.0};
    for (double xin : inputs) {
        SCOPED_TRACE(xin);
        model.unkR[UNKR_XIN] = xin;
        model.runExperiment();
        EXPECT_EQ(model.CODE_STATUS, STEADY_OK);
        EXPECT_NEAR(model.dyn[DYN_Y], std::sqrt(xin), model.TOLERANCE);
    }
}

#else

#if TINY_VARIANT == TINY_VARIANT_ROBER
using namespace tesk_rober;
const int kEquations = 3;
#else
using namespace tesk_rober_dae;
const int kEquations = 2;  // the rates of Y1 and Y2; the third residue is the conservation law
#endif

using Robertson = gentest::Managed<TINY_model>;

// One reference row: the time, the three species and their rates.
struct Point {
    double y[3];
    double rate[3];
};

std::vector<Point> referencePoints(const std::string& file)
{
    std::istringstream csv(testsupport::readFile(DECKS_SOURCE_DIR "/reference/results/" + file));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "TIME,Y1,Y2,Y3,Y1',Y2',Y3'");
    std::vector<Point> points;
    while (std::getline(csv, line)) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');  // TIME
        Point p{};
        for (double& v : p.y) {
            std::getline(fields, field, ',');
            v = std::stod(field);
        }
        for (double& v : p.rate) {
            std::getline(fields, field, ',');
            v = std::stod(field);
        }
        points.push_back(p);
    }
    EXPECT_GT(points.size(), 10u) << file;
    return points;
}

void evaluate(Robertson& model, const double* y, const double* d, double* r)
{
    double x[3] = {y[0], y[1], y[2]};
    double time = 0.0;
    model.fres(&time, x, const_cast<double*>(d), r);
}

// The rates at every point of the reference trajectories (from the start to 1e11 s): a wrong
// sign or constant shows at once, and the stiff scale of K3 is exercised.
TEST(RobertsonModel, RatesAtTheReferencePoints)
{
    Robertson model;
    for (const char* file : {"rober.csv", "rober_decades.csv"}) {
        const std::vector<Point> points = referencePoints(file);
        for (std::size_t k = 0; k < points.size(); ++k) {
            SCOPED_TRACE(std::string(file) + " row " + std::to_string(k + 1));
            const Point& p = points[k];
            const double d[3] = {0.0, 0.0, 0.0};
            double r[3] = {7.0, 7.0, 7.0};
            evaluate(model, p.y, d, r);
            for (int i = 0; i < kEquations; ++i) {
                const double tolerance = 1e-12 * std::fabs(p.rate[i]) + 1e-20;
                EXPECT_NEAR(model.ldr[i], p.rate[i], tolerance) << i;
                EXPECT_NEAR(r[i], -p.rate[i], tolerance) << i;
            }
#if TINY_VARIANT == TINY_VARIANT_ROBER_DAE
            EXPECT_NEAR(r[2], 0.0, 1e-12);  // the reference conserves the species to 1e-12
#endif
        }
    }
}

// The residues are the given derivatives less the computed ones; d itself is left alone.
TEST(RobertsonModel, ResiduesTakeTheGivenDerivatives)
{
    Robertson model;
    const double y[3] = {0.5, 1e-4, 0.3};
    const double d[3] = {1.0, -2.0, 0.25};
    double r[3] = {};
    evaluate(model, y, d, r);
    const double rate1 = -0.04 * 0.5 + 1e4 * 1e-4 * 0.3;
    const double rate2 = 0.04 * 0.5 - 1e4 * 1e-4 * 0.3 - 3e7 * 1e-4 * 1e-4;
    EXPECT_NEAR(r[0], 1.0 - rate1, 1e-15);
    EXPECT_NEAR(r[1], -2.0 - rate2, 1e-15);
#if TINY_VARIANT == TINY_VARIANT_ROBER
    EXPECT_NEAR(r[2], 0.25 - 3e7 * 1e-4 * 1e-4, 1e-15);
#else
    EXPECT_NEAR(r[2], 0.5 + 1e-4 + 0.3 - 1.0, 1e-15);  // the conservation law, whatever d says
#endif
    EXPECT_EQ(d[1], -2.0);
    // A changed rate constant is used.
    model.unkR[UNKR_K1] = 0.08;
    evaluate(model, y, d, r);
    EXPECT_NEAR(model.ldr[0], -0.08 * 0.5 + 1e4 * 1e-4 * 0.3, 1e-15);
}

#if TINY_VARIANT == TINY_VARIANT_ROBER_DAE
// Y3, the unknown of box 1, is solved by the hook when the evaluation asks for it (the box's
// force flag, the integration method's request, the solver's use of the boxes): from a wrong Y3
// at every reference point it finds the conserved one and the rates are the reference's; without
// a request Y3 is used as given.
TEST(RobertsonModel, BoxIsSolvedInTheHookWhenAsked)
{
    struct Case {
        const char* label;
        bool forced, methodRequest;
        int solverUsesBoxes;
        bool solved;
    };
    const Case cases[] = {
        {"nothing asks", false, false, 0, false},
        {"box 1 forced", true, false, 0, true},
        {"the integration method asks", false, true, 0, true},
        {"the solver uses the boxes", false, false, 1, true},
    };
    const std::vector<Point> points = referencePoints("rober.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Robertson model;
        model.forcedBox[1] = c.forced ? 1 : 0;
        model.solveAlgebraicBoxesRequest = c.methodRequest;
        model.useAlgebraicBoxes = c.solverUsesBoxes;
        int evaluations = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            SCOPED_TRACE("row " + std::to_string(k + 1));
            const Point& p = points[k];
            double x[3] = {p.y[0], p.y[1], 0.5};
            const double d[3] = {0.0, 0.0, 0.0};
            double r[3] = {7.0, 7.0, 7.0};
            double time = 0.0;
            model.fres(&time, x, const_cast<double*>(d), r);
            ++evaluations;
            EXPECT_EQ(model.counters.fres, evaluations);
            EXPECT_EQ(model.counters.boxSolves, c.solved ? evaluations : 0);
            EXPECT_EQ(x[0], p.y[0]);
            EXPECT_EQ(x[1], p.y[1]);
            if (!c.solved) {
                EXPECT_EQ(x[2], 0.5);
                EXPECT_NEAR(r[2], p.y[0] + p.y[1] - 0.5, 1e-15);
                continue;
            }
            EXPECT_NEAR(x[2], p.y[2], 1e-12);
            EXPECT_NEAR(r[2], 0.0, 1e-12);
            for (int i = 0; i < kEquations; ++i)
                EXPECT_NEAR(model.ldr[i], p.rate[i], 1e-9 * std::fabs(p.rate[i]) + 1e-14) << i;
        }
        EXPECT_FALSE(model.noConvergenceSeen);
        EXPECT_EQ(model.dyn[2], 0.0);  // the hook works on its argument
    }
}
#endif

TEST(RobertsonModel, DefaultsSymbolsAndExperimentDefaults)
{
    Robertson model;
    EXPECT_EQ(model.nUnknowns, 3);
    EXPECT_EQ(model.nStates, kEquations);
    EXPECT_EQ(model.dyn[0], 1.0);
    EXPECT_EQ(model.dyn[1], 0.0);
    EXPECT_EQ(model.dyn[2], 0.0);
    EXPECT_EQ(model.unkR[UNKR_K2], 1e4);
    EXPECT_EQ(model.unkR[UNKR_K3], 3e7);
    EXPECT_EQ(model.unkI[UNKI_SPACOLLECT], 0);
    model.initDefaultsExp();
    EXPECT_EQ(model.IMETHOD, 1);

    MVC_modelDyn symbols(&model);
    MVC_symbol_info* y3 = symbols.findSymbol("Y3");
    ASSERT_NE(y3, nullptr);
    EXPECT_EQ(y3->valueAddress(), &model.dyn[2]);
    ASSERT_NE(symbols.findSymbol("Y2'"), nullptr);
    EXPECT_EQ(symbols.findSymbol("Y2'")->valueAddress(), &model.der[1]);
#if TINY_VARIANT == TINY_VARIANT_ROBER
    EXPECT_EQ(y3->category(), DYNAMIC);
    ASSERT_NE(symbols.findSymbol("Y3'"), nullptr);
#else
    EXPECT_EQ(y3->category(), ALGEBRAIC);
    EXPECT_EQ(y3->boxNumber(), 1);
    EXPECT_EQ(symbols.findSymbol("Y3'"), nullptr);
#endif
}

#endif

}  // namespace
