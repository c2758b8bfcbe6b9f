// Table printing: the events each printer logs, their exact texts in one to three dimensions,
// the printers on tables of another dimension, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "INTEG_testTable.h"
#include "tables/INTEG_table.h"

namespace {

// Every text the manager's output sends, one entry per event.
std::vector<std::string>& events()
{
    static std::vector<std::string> list;
    return list;
}

bool recordEvent(const char* text, bool)
{
    events().push_back(text);
    return true;
}

// A table whose owner records each log event; digits 9 as a model has them.
struct PrintedTable : OwnedTable {
    PrintedTable()
    {
        model.digits = 9;
        model.manager()->outputs_setFunction(&recordEvent);
        events().clear();
    }
};

TEST(IntegTablePrint, EventsOfEachPrinter)
{
    const double x[] = {0, 1}, y[] = {0.5, 1.25, 2}, z[] = {-1, 1};
    const double v1[] = {2, 3};
    const double v2[] = {1, 2, 3, 4, 5, 6};
    const double v3[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1.0 / 3.0};
    struct Case {
        const char* what;
        int nx, ny, nz;
        const double* v;
        int nv;
        int printer;  // 0: print, 1-3: print1D..print3D
        bool result;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"1-D", 2, 0, 0, v1, 2, 1, true, {"Printing 1D table \n", "type: 1D\n", "x 2\nv \n0 2\n1 3\nEnd of table\n"}},
        {"2-D", 2, 3, 0, v2, 6, 2, true,
         {"Printing 2D table \n", "type: 2D\n", "x 2\n0 1 \ny 3\n0.5 1.25 2 \nv\n1 2 3 \n4 5 6 \nEnd of table\n"}},
        {"3-D by print", 2, 3, 2, v3, 12, 0, true,
         {"Printing 3D table \n", "type: 3D\n",
          "x 2\n0 1 \ny 3\n0.5 1.25 2 \nz 2\n-1 1 \nv\n1 2 \n3 4 \n5 6 \nv\n7 8 \n9 10 \n11 0.333333333 \nEnd of table\n"}},
        {"print1D of a 2-D table: the first values", 2, 3, 0, v2, 6, 1, true,
         {"Printing 1D table \n", "type: 2D\n", "x 2\nv \n0 1\n1 2\nEnd of table\n"}},
        {"print2D of a 1-D table: no Y nodes, empty rows", 2, 0, 0, v1, 2, 2, true,
         {"Printing 2D table \n", "type: 1D\n", "x 2\n0 1 \ny 0\n\nv\n\n\nEnd of table\n"}},
        {"an empty table", 0, 0, 0, nullptr, 0, 3, false, {"Printing 3D table \n", "type: UNKONWN\n", "Table is empty\n"}},
        {"print of an empty table", 0, 0, 0, nullptr, 0, 0, false, {"Cannot print table \n", "Cannot print table T, it is empty\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintedTable t;
        ASSERT_TRUE(t.table.fillData("T", c.nx, x, c.ny, y, c.nz, z, c.nv, c.v));
        events().clear();
        const bool printed = c.printer == 0   ? t.table.print(1)
                             : c.printer == 1 ? t.table.print1D(1)
                             : c.printer == 2 ? t.table.print2D(1)
                                              : t.table.print3D(1);
        EXPECT_EQ(printed, c.result);
        EXPECT_EQ(events(), c.events);
        EXPECT_TRUE(t.model.results.empty());
    }
}

TEST(IntegTablePrint, RefusalsAndSilence)
{
    const double x[] = {0, 1}, v[] = {2, 3};
    {
        PrintedTable t;
        ASSERT_TRUE(t.table.fillData("T", 2, x, 0, nullptr, 0, nullptr, 2, v));
        events().clear();
        EXPECT_FALSE(t.table.print1D(2));
        ASSERT_EQ(t.codes(), std::vector<int>{243});
        EXPECT_EQ(t.model.results[0].message, "Invalid format for 1D table printing\n");
        EXPECT_EQ(events().at(0), "Printing 1D table \n");
        EXPECT_EQ(events().at(1), "type: 1D\n");
        EXPECT_TRUE(t.table.print(2));  // the printer's result is not looked at
    }
    {
        // No name, no type line; a debug level that does not admit DBG1 logs nothing.
        PrintedTable t;
        ASSERT_TRUE(t.table.fillData("", 2, x, 0, nullptr, 0, nullptr, 2, v));
        events().clear();
        EXPECT_TRUE(t.table.print1D(1));
        EXPECT_EQ(events().size(), 2u);
        t.model.m_debugLevel = 0;
        events().clear();
        EXPECT_TRUE(t.table.print1D(1));
        EXPECT_TRUE(events().empty());
    }
}

}  // namespace
