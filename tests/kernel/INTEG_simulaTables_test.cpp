// The model's table vectors with their release, the function library's table copy, and the
// redirection of the numeric routines' print channel through the model.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kernel/INTEG_simula.h"
#include "tables/ENG_printChannel.h"
#include "tables/INTEG_table.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

void fill1D(INTEG_table& table, const char* name, double first)
{
    const double x[] = {0, 1, 2};
    const double v[] = {first, first + 1, first + 2};
    ASSERT_TRUE(table.fillData(name, 3, x, 0, nullptr, 0, nullptr, 3, v));
}

TEST(IntegSimulaTables, DestroyReleasesTheTableVariablesAndLeavesTheConstantTables)
{
    INTEG_table constants[2];
    fill1D(constants[0], "C0", 1.0);
    {
        INTEG_simula model;
        model.nUnkT = 3;
        model.unkT = INTEG_simula::allocTables(model.nUnkT, &model);
        ASSERT_NE(model.unkT, nullptr);
        for (int i = 0; i < model.nUnkT; ++i) {
            EXPECT_EQ(model.unkT[i].dimension(), 0);
            EXPECT_EQ(model.unkT[i].topClass(), &model);  // owned by the model
            fill1D(model.unkT[i], "U", 10.0 * i);
        }
        model.unkT[1].m_subTables.resize(2);
        model.cteT = constants;
        model.nCteT = 2;

        EXPECT_TRUE(model.destroy());
        EXPECT_EQ(model.unkT, nullptr);
        EXPECT_EQ(model.nUnkT, 0);
        EXPECT_TRUE(model.destroy());  // releases nothing the second time
        EXPECT_EQ(model.cteT, constants);
        EXPECT_EQ(model.nCteT, 2);
        // The destructor runs destroy once more.
    }
    EXPECT_EQ(constants[0].v(3), 3.0);  // generated code's tables are left alone

    EXPECT_EQ(INTEG_simula::allocTables(0), nullptr);
    INTEG_table* unowned = INTEG_simula::allocTables(1);
    EXPECT_EQ(unowned[0].topClass(), &unowned[0]);
    delete[] unowned;
}

TEST(IntegSimulaTables, TablecopyAssignsElementByElement)
{
    INTEG_simula model;
    INTEG_table from[3], to[3];
    for (int i = 0; i < 3; ++i) fill1D(from[i], "F", 100.0 * i);
    fill1D(to[2], "KEPT", -1.0);

    model.tablecopy(2, to, from);
    EXPECT_EQ(to[0].m_name, "F");
    EXPECT_EQ(to[1].v(1), 100.0);
    EXPECT_EQ(to[2].m_name, "KEPT");  // beyond the count
    // The copies are independent of their sources.
    to[1].changeValue(1, 1, 1, 5.0);
    from[0].changeValue(1, 1, 1, 6.0);
    EXPECT_EQ(from[1].v(1), 100.0);
    EXPECT_EQ(to[0].v(1), 0.0);

    // The count is read as a signed 32-bit number: 0 and negative values copy nothing, and only
    // the low 32 bits count.
    struct Case {
        unsigned long long count;
        const char* name;  // of to[0] afterwards
    };
    const Case cases[] = {{0ull, "KEPT"}, {0xFFFFFFFFull, "KEPT"}, {0x80000000ull, "KEPT"},
                          {0x100000000ull, "KEPT"}, {0x100000001ull, "F"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        fill1D(to[0], "KEPT", -1.0);
        model.tablecopy(c.count, to, from);
        EXPECT_EQ(to[0].m_name, c.name);
    }
    model.tablecopy(3, nullptr, from);
    model.tablecopy(3, to, nullptr);
}

TEST(IntegSimulaTables, FredirectConnectsThePrintChannel)
{
    TempDir dir;
    const std::string path = dir.file("f.log");
    INTEG_simula model;

    testing::internal::CaptureStdout();
    model.fredirect(path.c_str());
    printChannelWriteLine(" routine message");
    model.fcloseRedirect();
    printChannelWriteLine("after the close");
    // A null name cannot be opened: the channel stays on standard output.
    model.fredirect(nullptr);
    EXPECT_FALSE(ENG_printChannel::instance().isRedirected());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "after the close\n Cannot open fortran routines output file: \n");
    EXPECT_EQ(readFile(path), " Fortran routines output: \n routine message\n Close fortran routines output.\n");
}

}  // namespace
