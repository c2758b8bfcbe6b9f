// The square-root deck's model: its residue at the reference computation's point and at a few
// of its own, from its generated defaults; its symbol table builds from its own embedded data.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "GEN_testDecks.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "tiny_model.h"

namespace {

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

}  // namespace
