// The table object: a fresh table, filling and its refusals, changes and the value layout, reset
// and copies, the correction of marked values, the owner's logging, and the text helpers the
// table files share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "INTEG_testTable.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableTexts.h"

namespace {

// NaN compares unequal even to itself, so results that may hold it are checked with std::isnan and
// not with EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the argument of correctWrongValues2D: one int per stored value, in the order of m_v,
// where 1 marks a value to be replaced. The method takes a pointer, so callers keep the mask in a
// named variable.
EVectorBool mask(const std::vector<int>& flags)
{
    EVectorBool wrong;
    wrong.elements = flags;
    return wrong;
}

TEST(IntegTable, FreshTable)
{
    INTEG_table table;
    EXPECT_EQ(table.dimension(), 0);
    EXPECT_EQ(table.m_type, "");
    // type() writes its answer into m_type, so the check of the empty member has to come before
    // this call.
    EXPECT_EQ(table.type(), "UNKONWN");
    EXPECT_EQ(table.m_type, "UNKONWN");  // stored
    EXPECT_EQ(table.m_version, "1.0");
    EXPECT_EQ(table.v(), nullptr);
    EXPECT_EQ(table.x(1), 0.0);
    EXPECT_EQ(table.v(1), 0.0);
    // DBL_MAX means that no axis-0 value is set; any other value can change the type text, as the
    // "2DM" case of TypeText shows.
    EXPECT_EQ(table.m_axis0Value, DBL_MAX);
    // Without an owner the table answers itself as its top class, while mainModelPtr() stays null.
    EXPECT_EQ(table.topClass(), &table);
    EXPECT_EQ(table.mainModelPtr(), nullptr);

    struct Case {
        int i;
        int code;
    };
    // LINEAR, FORBIDDEN, CONSTANT, QUADRATIC, CUBIC, SPLINE, AKIMA; clamped at both ends.
    const Case cases[] = {{-3, 4}, {0, 4}, {1, 4}, {2, 2}, {3, 3}, {4, 5}, {7, 8}, {8, 8}, {99, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        // The index counts from 1 and is clamped to 1..7: tin(-3) and tin(0) both answer the first
        // entry, 4, and tin(99) answers the seventh, 8.
        EXPECT_EQ(table.tin(c.i), c.code);
        EXPECT_EQ(table.tex(c.i), c.code);
    }
    EXPECT_EQ(table.tind(), 4);
    EXPECT_EQ(table.texd(), 4);
    EXPECT_EQ(table.ntin(), 7);
    EXPECT_EQ(table.ntex(), 7);

    // A file may declare an empty list: DEFAULT is answered and nothing is read.
    table.m_ntin = 0;
    // A negative count has to behave like zero, otherwise the clamping would end at an index
    // before the array.
    table.m_ntex = -2;
    EXPECT_EQ(table.tin(1), INTEG_table::DEFAULT);
    EXPECT_EQ(table.tex(5), INTEG_table::DEFAULT);
}

TEST(IntegTable, OwnerStandsForTheTable)
{
    OwnedTable t;
    EXPECT_EQ(t.table.topClass(), &t.model);
    EXPECT_EQ(t.table.mainModelPtr(), &t.model);
    EXPECT_TRUE(t.table.traceFlag);
    EXPECT_TRUE(t.table.logFlag);

    // Reports go to the owner.
    EXPECT_EQ(t.table.cellLinearInterp1D(0.5, 0, false, nullptr), DBL_MAX);  // no values
    // ASSERT stops the test here when nothing was reported, because the next line reads
    // results[0].
    ASSERT_EQ(t.model.results.size(), 1u);
    EXPECT_EQ(t.model.results[0].code, 245);

    // A copy keeps the owner of its source.
    INTEG_table copy;
    copy = t.table;
    EXPECT_EQ(copy.topClass(), &t.model);
}

TEST(IntegTable, FillDataAndItsRefusals)
{
    const double x[] = {1, 2, 3}, y[] = {10, 20}, z[] = {5, 6};
    const double v[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The fields up to v are passed straight to fillData, the rest is the expected state
    // afterwards. nv has to equal the product of the node counts, with an absent axis counting as
    // 1: 3 x 2 needs 6 values and 3 x 2 x 2 needs 12.
    struct Case {
        const char* what;
        int nx;
        const double* x;
        int ny;
        const double* y;
        int nz;
        const double* z;
        int nv;
        const double* v;
        bool filled;
        int dimension;
        const char* type;
        const char* message;  // logged at DBG1 when refused
    };
    // A negative count and a null axis array give this text; a wrong or null values array gives
    // the next one. The cases hold c_str() pointers into both strings, so the strings must outlive
    // them and stay unmodified.
    const std::string sizes = "Error when calling TABLE::fillData() (table T) with not valid sizes of array X,Y or Z";
    const std::string values = "Error when calling TABLE::fillData() (table T) with not valid size of values array";
    const Case cases[] = {
        {"1-D", 3, x, 0, nullptr, 0, nullptr, 3, v, true, 1, "1D", ""},
        {"1-D with one value too many", 3, x, 0, nullptr, 0, nullptr, 4, v, false, 0, "", values.c_str()},
        {"2-D of 3 x 2 expects 6", 3, x, 2, y, 0, nullptr, 6, v, true, 2, "2D", ""},
        {"2-D given 3", 3, x, 2, y, 0, nullptr, 3, v, false, 0, "", values.c_str()},
        {"3-D", 3, x, 2, y, 2, z, 12, v, true, 3, "3D", ""},
        {"negative count", 3, x, -1, y, 0, nullptr, 3, v, false, 0, "", sizes.c_str()},
        {"null axis", 3, nullptr, 0, nullptr, 0, nullptr, 3, v, false, 0, "", sizes.c_str()},
        {"null values", 3, x, 0, nullptr, 0, nullptr, 3, nullptr, false, 0, "", values.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedTable t;
        t.table.assignVx(2, x);  // earlier content that fillData drops
        EXPECT_EQ(t.table.fillData("NEW", c.nx, c.x, c.ny, c.y, c.nz, c.z, c.nv, c.v), c.filled);
        EXPECT_EQ(t.table.dimension(), c.dimension);
        EXPECT_EQ(t.table.m_type, c.type);
        // The new name is taken over only on success; a refused call leaves "T".
        EXPECT_EQ(t.table.m_name, c.filled ? "NEW" : "T");
        if (c.filled) {
            EXPECT_EQ(t.table.nv(), c.nv);
            EXPECT_EQ(t.table.m_v, std::vector<double>(c.v, c.v + c.nv));
            EXPECT_EQ(t.table.x(3), 3.0);
            EXPECT_EQ(capturedScreen(), "");
        } else {
            // Two X nodes were assigned before the call, so a count of 0 shows that a refusal
            // empties the table instead of keeping its earlier content.
            EXPECT_EQ(t.table.m_nx, 0);
            EXPECT_TRUE(t.table.m_x.empty());
            EXPECT_TRUE(t.table.m_v.empty());
            EXPECT_EQ(capturedScreen(), std::string(c.message) + "\n");
        }
    }
}

TEST(IntegTable, ConstructionFromArrays)
{
    // Nodes as given, descending included: the order flags stay true.
    const double x[] = {3, 2, 1}, y[] = {9, 8}, v[] = {1, 2, 3, 4, 5, 6};
    // This constructor gets no length for the values, so v must hold at least the product of the
    // node counts, here 3 * 2 = 6.
    INTEG_table table(3, x, 2, y, 0, nullptr, v, "D");
    EXPECT_EQ(table.m_name, "D");
    EXPECT_EQ(table.type(), "2D");
    EXPECT_EQ(table.m_x, std::vector<double>(x, x + 3));
    EXPECT_EQ(table.m_v, std::vector<double>(v, v + 6));
    bool ascending = false;
    // The answer comes from the order flags and not from the nodes: X runs 3, 2, 1 and is still
    // reported as ascending. The variable starts as false, so true proves that the call wrote it.
    EXPECT_TRUE(table.allAxesInSameOrder(&ascending));
    EXPECT_TRUE(ascending);

    // A null array for a positive count, or a negative count, leaves the table empty.
    const INTEG_table missingValues(3, x, 2, y, 0, nullptr, nullptr, "M");
    const INTEG_table missingAxis(3, x, 2, nullptr, 0, nullptr, v, "N");
    const INTEG_table negative(3, x, -2, y, 0, nullptr, v, "P");
    for (const INTEG_table* empty : {&missingValues, &missingAxis, &negative}) {
        EXPECT_EQ(empty->dimension(), 0);
        EXPECT_TRUE(empty->m_x.empty());
        EXPECT_TRUE(empty->m_v.empty());
    }
    // The constructor keeps the name even when it rejects the arrays, unlike fillData, which
    // leaves the old name on a refusal.
    EXPECT_EQ(missingAxis.m_name, "N");

    // Order flags of the readers: Y against X only where the axis exists.
    INTEG_table mixed(3, x, 2, y, 0, nullptr, v, "D");
    mixed.m_yAscending = false;
    ascending = false;
    // X is flagged ascending and Y descending, so the two disagree.
    EXPECT_FALSE(mixed.allAxesInSameOrder(&ascending));
    // With both flags false the axes agree again, and the output tells that the common order is
    // descending.
    mixed.m_xAscending = false;
    EXPECT_TRUE(mixed.allAxesInSameOrder(&ascending));
    EXPECT_FALSE(ascending);
    mixed.m_zAscending = true;  // no Z axis: not compared
    // The output pointer is optional; null asks only whether the orders agree.
    EXPECT_TRUE(mixed.allAxesInSameOrder(nullptr));
}

TEST(IntegTable, FillInterpMethods)
{
    OwnedTable t;
    const int nine[] = {7, 8, 4, 3, 2, 6, 5, 1, 1};
    const int two[] = {3, 4};
    // The interpolation list comes first and the extrapolation list second, each after its count.
    // Nine entries are accepted but only the first seven are kept.
    ASSERT_TRUE(t.table.fillInterpMethods(9, nine, 2, two));
    EXPECT_EQ(t.table.ntin(), 7);
    EXPECT_EQ(t.table.ntex(), 2);
    // tind() and texd() answer the first entry of their list, here nine[0] and two[0].
    EXPECT_EQ(t.table.tind(), 7);
    EXPECT_EQ(t.table.texd(), 3);
    EXPECT_EQ(t.table.tin(7), 5);
    // Entry 8 was cut off, so index 8 is clamped to 7 and answers 5 again. In the same way tex(9)
    // is clamped to entry 2, which is 4.
    EXPECT_EQ(t.table.tin(8), 5);
    EXPECT_EQ(t.table.tex(9), 4);

    // A count of 0 on either side is refused and changes nothing.
    EXPECT_FALSE(t.table.fillInterpMethods(0, nine, 2, two));
    EXPECT_FALSE(t.table.fillInterpMethods(2, two, 0, nine));
    // Both counts are checked before anything is stored: the second call had a valid interpolation
    // list, yet the seven earlier entries remain.
    EXPECT_EQ(t.table.ntin(), 7);
    EXPECT_EQ(t.table.texd(), 3);
    const std::string refusal = "Error when calling TABLE::fillInterpMethods (table T) with wrong number of "
                                "interpolation/extrapolation methods\n";
    // Each refused call logs the text once, whichever of the two counts was wrong.
    EXPECT_EQ(capturedScreen(), refusal + refusal);

    // Drops the lists set above and brings back the seven entries of a fresh table for both
    // interpolation and extrapolation.
    t.table.createDefaultInterpMethods();
    EXPECT_EQ(t.table.tind(), 4);
    EXPECT_EQ(t.table.tin(2), 2);
    EXPECT_EQ(t.table.ntex(), 7);
}

// Values are stored with the last existing axis running fastest: index = (i * ny + j) * nz + k,
// where an absent axis drops out. In a 2 x 3 x 4 table (1,2,3) gives (1 * 3 + 2) * 4 + 3 = 23.
// Indexes of absent axes are ignored, so k = 99 does no harm in a 3 x 4 table.
TEST(IntegTable, ValueLayoutAndIndexes)
{
    struct Case {
        int nx, ny, nz;
        int i, j, k;
        int index;  // 0-based getValueIndex, -1 outside
    };
    const Case cases[] = {
        {3, 4, 0, 1, 2, 0, 6},   {3, 4, 0, 2, 3, 0, 11},  {3, 4, 0, 3, 0, 0, -1},
        {3, 4, 0, 0, 4, 0, -1},  {3, 4, 0, 1, 2, 99, 6},  {5, 0, 0, 4, 0, 0, 4},
        {5, 0, 0, 5, 0, 0, -1},  {5, 0, 0, 2, -7, 9, 2},  {5, 0, 0, -1, 0, 0, -1},
        {2, 3, 4, 1, 2, 3, 23},  {2, 3, 4, 1, 0, 1, 13},  {2, 3, 4, 0, 0, 4, -1},
        {0, 0, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " (" << c.i << "," << c.j << ","
                                        << c.k << ")");
        INTEG_table table;
        // Null arrays still set the node counts, which is all the layout depends on. The axes have
        // to be assigned before the values, because nv() is derived from their counts.
        table.assignVx(c.nx, nullptr);
        table.assignVy(c.ny, nullptr);
        table.assignVz(c.nz, nullptr);
        table.assignV(table.nv(), nullptr);
        EXPECT_EQ(table.getValueIndex(c.i, c.j, c.k), c.index);

        // changeValue and getValue count from 1 and write where getValueIndex points.
        const bool inside = c.index >= 0;
        EXPECT_EQ(table.changeValue(c.i + 1, c.j + 1, c.k + 1, 42.0), inside);
        // The preset -1.0 shows below that a refused getValue leaves the output untouched.
        double out = -1.0;
        EXPECT_EQ(table.getValue(c.i + 1, c.j + 1, c.k + 1, &out), inside);
        if (inside) {
            EXPECT_EQ(out, 42.0);
            // v() counts from 1 over the flat array, hence the + 1 on the 0-based index.
            EXPECT_EQ(table.v(c.index + 1), 42.0);
        } else {
            EXPECT_EQ(out, -1.0);
        }
    }
}

TEST(IntegTable, ChangesAndTheirRefusals)
{
    OwnedTable t;
    const double x[] = {0, 1, 2}, y[] = {0, 1}, v[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(t.table.fillData("T", 3, x, 2, y, 0, nullptr, 6, v));
    capturedScreen().clear();

    // Node (3,2) is (2,1) counted from 0, and 2 * 2 + 1 = 5 is the sixth stored value. The index
    // of the absent Z axis may be 0.
    EXPECT_TRUE(t.table.changeValue(3, 2, 0, 60.0));
    EXPECT_EQ(t.table.v(6), 60.0);
    EXPECT_FALSE(t.table.changeValue(0, 1, 1, 1.0));
    EXPECT_FALSE(t.table.changeValue(1, 3, 1, 1.0));
    double out = 0.0;
    // getValue reports bad indexes with the text of changeValue, as the (4,1,1) line below shows.
    EXPECT_FALSE(t.table.getValue(4, 1, 1, &out));
    // The indexes are valid here, so only the null output causes the refusal, and it is not
    // logged.
    EXPECT_FALSE(t.table.getValue(1, 1, 1, nullptr));
    EXPECT_TRUE(t.table.changeX(3, 2.5));
    EXPECT_EQ(t.table.x(3), 2.5);
    EXPECT_FALSE(t.table.changeY(3, 1.0));
    EXPECT_FALSE(t.table.changeZ(1, 1.0));  // no Z axis: refused without a message
    EXPECT_FALSE(t.table.changeX(0, 1.0));
    // The list is compared whole and in call order, so it also proves which calls stay silent: a
    // successful changeX, the null output and changeZ without a Z axis. A successful changeValue
    // does log, with the 1-based indexes as given.
    const std::vector<std::string> expected = {
        "Changed value in table at index:(3,2,0)",
        "Error when calling TABLE::changeValue() with indexes out of limits (0,1,1)",
        "Error when calling TABLE::changeValue() with indexes out of limits (1,3,1)",
        "Error when calling TABLE::changeValue() with indexes out of limits (4,1,1)",
        "Error when calling TABLE::setY[3] (table T) with index out of limit",
        "Error when calling TABLE::setX[0] (table T) with index out of limit",
    };
    EXPECT_EQ(capturedScreenLines(), expected);

    // A 1-D table ignores j and k.
    t.table.fillData("T", 3, x, 0, nullptr, 0, nullptr, 3, v);
    EXPECT_TRUE(t.table.changeValue(2, -5, 77, 9.0));
    EXPECT_EQ(t.table.v(2), 9.0);

    // Values that assignV left shorter than the axes imply: nothing is written beyond them.
    t.table.assignV(2, v);
    EXPECT_FALSE(t.table.changeValue(3, 1, 1, 1.0));
    EXPECT_EQ(t.table.m_v.size(), 2u);

    // Without X nodes changeValue gives false without a message.
    capturedScreen().clear();
    // The table gets an owner so that a message, if there were one, would have a place to go.
    INTEG_table empty(&t.model);
    EXPECT_FALSE(empty.changeValue(1, 1, 1, 1.0));
    EXPECT_EQ(capturedScreen(), "");
}

TEST(IntegTable, IndexesAtTheEndsOfTheIntRangeAreRefused)
{
    // 1-based indexes INT_MIN and INT_MAX name no node; counting them down to 0-based ones must
    // not overflow. A 1-D table still ignores j and k, whatever they are.
    const double x[] = {0, 1}, v[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // dimension tells how many axes the table gets; accepted is true where each index outside its
    // range belongs to an absent axis.
    struct Case {
        int i, j, k;
        int dimension;
        bool accepted;
    };
    const Case cases[] = {
        {INT_MIN, 1, 1, 3, false}, {1, INT_MIN, 1, 3, false}, {1, 1, INT_MIN, 3, false},
        {INT_MAX, 1, 1, 3, false}, {1, INT_MAX, 1, 3, false}, {1, 1, INT_MAX, 3, false},
        {INT_MIN, 1, 1, 1, false}, {2, INT_MIN, INT_MIN, 1, true}, {1, 1, INT_MIN, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j) + "," + std::to_string(c.k) + " in " +
                     std::to_string(c.dimension) + "-D");
        OwnedTable t;
        // Each existing axis reuses the same two nodes, so the table needs 2, 4 or 8 values, taken
        // from the front of v.
        ASSERT_TRUE(t.table.fillData("T", 2, x, c.dimension > 1 ? 2 : 0, x, c.dimension > 2 ? 2 : 0, x,
                                     c.dimension == 1 ? 2 : c.dimension == 2 ? 4 : 8, v));
        capturedScreen().clear();
        double out = -1.0;
        EXPECT_EQ(t.table.getValue(c.i, c.j, c.k, &out), c.accepted);
        EXPECT_EQ(t.table.changeValue(c.i, c.j, c.k, 42.0), c.accepted);
        if (c.accepted) {
            // v holds only 1 to 8, so any change from the preset -1.0 means that a value was read.
            EXPECT_NE(out, -1.0);
            continue;
        }
        EXPECT_EQ(out, -1.0);
        const std::string message = "Error when calling TABLE::changeValue() with indexes out of limits (" +
                                    std::to_string(c.i) + "," + std::to_string(c.j) + "," + std::to_string(c.k) + ")";
        // Two equal lines are expected because getValue and changeValue each refuse once with the
        // same text.
        EXPECT_EQ(capturedScreenLines(), (std::vector<std::string>{message, message}));
        // 42.0 does not occur in v, so a count of 0 proves that the refused change wrote nowhere.
        EXPECT_EQ(std::count(t.table.m_v.begin(), t.table.m_v.end(), 42.0), 0);
    }
}

TEST(IntegTable, InitAndClearKeepTheName)
{
    OwnedTable t;
    const double x[] = {0, 1}, v[] = {0, 2};
    ASSERT_TRUE(t.table.fillData("T", 2, x, 0, nullptr, 0, nullptr, 2, v));
    // The members below are moved away from their defaults first; a member that clear() missed
    // would otherwise go unnoticed.
    t.table.m_fileName = "t.xml";
    t.table.m_description = "d";
    t.table.m_axisId[2] = "Y";
    t.table.m_splineReady = t.table.m_inverseChecked = t.table.m_inverseSplineChecked = true;
    t.table.m_splineCoef = {1, 2};
    t.table.m_subTables.resize(2);
    t.table.m_axis0Value = 3.0;
    t.table.m_xAscending = false;
    t.table.m_tind = 7;
    t.table.setOrderedAxesRead(false);

    capturedScreen().clear();
    // The argument true keeps clear() silent; false makes it log the table name.
    EXPECT_TRUE(t.table.clear(true));
    EXPECT_EQ(capturedScreen(), "");
    // Renaming between the two calls shows that the message uses the current name and that clear()
    // keeps it.
    t.table.m_name = "U";
    EXPECT_TRUE(t.table.clear(false));
    EXPECT_EQ(capturedScreen(), "Clearing table U\n");

    const INTEG_table fresh;
    EXPECT_EQ(t.table.m_name, "U");
    // Still false as set above, whereas the order flag m_xAscending goes back to true.
    EXPECT_FALSE(t.table.orderedAxesRead());
    EXPECT_EQ(t.table.m_fileName, "");
    EXPECT_EQ(t.table.m_description, "");
    EXPECT_EQ(t.table.m_version, "1.0");
    EXPECT_EQ(t.table.m_axisId[2], "");
    EXPECT_FALSE(t.table.m_splineReady || t.table.m_inverseChecked || t.table.m_inverseSplineChecked);
    EXPECT_TRUE(t.table.m_splineCoef.empty());
    EXPECT_TRUE(t.table.m_subTables.empty());
    EXPECT_EQ(t.table.m_axis0Value, DBL_MAX);
    EXPECT_TRUE(t.table.m_xAscending);
    EXPECT_EQ(t.table.nx(), 0);
    EXPECT_TRUE(t.table.m_x.empty());
    EXPECT_EQ(t.table.tind(), 4);
    // Compares all ten elements of the array, not just the seven that ntin() makes readable.
    EXPECT_EQ(std::vector<int>(t.table.m_tin, t.table.m_tin + 10), std::vector<int>(fresh.m_tin, fresh.m_tin + 10));
}

TEST(IntegTable, CopiesAreDeep)
{
    OwnedTable t;
    const double x[] = {0, 1, 2}, v[] = {5, 6, 7};
    ASSERT_TRUE(t.table.fillData("T", 3, x, 0, nullptr, 0, nullptr, 3, v));
    t.table.m_splineCoef = {1, 2, 3};
    t.table.m_splineReady = true;
    INTEG_table member;
    member.fillData("M", 3, x, 0, nullptr, 0, nullptr, 3, v);
    member.m_axis0Value = 1.5;
    // push_back stores a copy of member, so the sub-table is independent of the local variable
    // from here on.
    t.table.m_subTables.push_back(member);

    INTEG_table copy(t.table);
    INTEG_table assigned;
    assigned.copyFromTable2D(&t.table);
    // Called after the real copy, so the checks in the loop would fail if null reset the table.
    assigned.copyFromTable3D(nullptr);  // a null source changes nothing
    for (INTEG_table* c : {&copy, &assigned}) {
        EXPECT_EQ(c->m_name, "T");
        EXPECT_EQ(c->m_v, t.table.m_v);
        EXPECT_EQ(c->m_splineCoef, t.table.m_splineCoef);
        EXPECT_TRUE(c->m_splineReady);
        // ASSERT protects the access to m_subTables[0] in the lines that follow.
        ASSERT_EQ(c->m_subTables.size(), 1u);
        EXPECT_EQ(c->m_subTables[0].m_axis0Value, 1.5);
        EXPECT_EQ(c->topClass(), &t.model);
        // Changing the copy leaves the source alone.
        c->changeValue(1, 1, 1, -1.0);
        // Writes one level deeper, so a copy that shared its sub-tables with the source would show
        // up in the last check of this test.
        c->m_subTables[0].m_v[0] = -2.0;
    }
    EXPECT_EQ(t.table.v(1), 5.0);
    EXPECT_EQ(t.table.m_subTables[0].v(1), 5.0);
}

TEST(IntegTable, TypeText)
{
    struct Case {
        // The highest existing axis decides the text, so Y alone gives "2D" even without X nodes.
        // An axis-0 value other than DBL_MAX turns a table with only X into "2DM".
        int nx, ny, nz;
        double axis0;
        const char* type;
    };
    const Case cases[] = {
        {3, 0, 0, DBL_MAX, "1D"}, {3, 2, 0, DBL_MAX, "2D"}, {3, 2, 2, DBL_MAX, "3D"},
        {0, 2, 0, DBL_MAX, "2D"}, {0, 0, 0, DBL_MAX, "UNKONWN"}, {3, 0, 0, 2.0, "2DM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        INTEG_table table;
        table.assignVx(c.nx, nullptr);
        table.assignVy(c.ny, nullptr);
        table.assignVz(c.nz, nullptr);
        table.m_axis0Value = c.axis0;
        EXPECT_EQ(table.type(), c.type);
    }
    // A stored type text is answered as it is.
    INTEG_table table;
    // This table has no axes, so computing the text would give "UNKONWN"; a non-empty m_type is
    // returned without looking at them.
    table.m_type = "2DM";
    EXPECT_EQ(table.type(), "2DM");
}

// --- correction of marked values ---------------------------------------------------------------

TEST(IntegTable, CorrectWrongValuesTakesTheMeanOfTheNeighbours)
{
    // 3 x 3 with the centre marked: the mean of its four neighbours.
    const double a[] = {0, 1, 2};
    // The centre is value 1 * 3 + 1 = 4 counted from 0. Its neighbours are 2, 4, 6 and 8, whose
    // mean is 5; the old 1000 does not enter.
    const double v[] = {1, 2, 3, 4, 1000, 6, 7, 8, 9};
    INTEG_table table(3, a, 3, a, 0, nullptr, v, "T");
    EVectorBool centre = mask({0, 0, 0, 0, 1, 0, 0, 0, 0});
    ASSERT_TRUE(table.correctWrongValues2D(&centre));
    EXPECT_EQ(table.m_v, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The mask follows the value layout (i*ny + j) on a 2 x 3 table; corners have two
    // neighbours, edge cells three.
    const double y[] = {0, 1, 2};
    const double w[] = {0, 10, 20, 30, 40, 50};
    INTEG_table wide(2, a, 3, y, 0, nullptr, w, "W");
    EVectorBool corner = mask({0, 0, 1, 0, 0, 0});  // (i = 0, j = 2)
    ASSERT_TRUE(wide.correctWrongValues2D(&corner));
    EXPECT_EQ(wide.m_v, (std::vector<double>{0, 10, 30, 30, 40, 50}));  // (10 + 50) / 2

    // Two adjacent marked cells of a 4 x 3 table, (1,1) and (2,1), each with three fixed
    // neighbours: the sweeps settle on the solution of their two equations.
    const double x4[] = {0, 1, 2, 3};
    // The marked cells lie at 1 * 3 + 1 = 4 and 2 * 3 + 1 = 7. Their starting value 0 must not
    // influence the result.
    std::vector<double> g = {1, 2, 3, 4, 0, 6, 7, 0, 9, 10, 11, 12};
    INTEG_table pair(4, x4, 3, y, 0, nullptr, g.data(), "P");
    EVectorBool two = mask({0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0});
    // Each marked cell is a neighbour of the other, so one pass is not enough: a new value for one
    // changes the mean of the other until both settle.
    ASSERT_TRUE(pair.correctWrongValues2D(&two));
    // a = (2 + 4 + 6 + b) / 4, b = (a + 7 + 9 + 11) / 4  =>  a = (12 + b) / 4, b = (27 + a) / 4
    const double b = (27.0 + 3.0) / (4.0 - 0.25);
    const double a1 = (12.0 + b) / 4.0;
    // The sweeps approach the solution step by step, so the comparison needs a tolerance.
    EXPECT_NEAR(pair.m_v[4], a1, 1e-12);
    EXPECT_NEAR(pair.m_v[7], b, 1e-12);
}

TEST(IntegTable, CorrectWrongValuesEndsAndRefuses)
{
    // A 1 x 1 table: the marked cell has no neighbour and keeps its value.
    const double one[] = {0};
    const double single[] = {7};
    INTEG_table lone(1, one, 1, one, 0, nullptr, single, "L");
    EVectorBool marked = mask({1});
    // True means that the table and mask were accepted, not that a value was replaced.
    EXPECT_TRUE(lone.correctWrongValues2D(&marked));
    EXPECT_EQ(lone.v(1), 7.0);

    // A NaN neighbour: the marked cell keeps its value, and the sweeps end.
    const double a[] = {0, 1, 2};
    const double v[] = {1, 2, 3, 4, 50, 6, 7, kNaN, 9};
    INTEG_table nan(3, a, 3, a, 0, nullptr, v, "N");
    EVectorBool centre = mask({0, 0, 0, 0, 1, 0, 0, 0, 0});
    // The neighbours are 2, 4, 6 and NaN. Their mean would be NaN, so it is not stored over the
    // 50.
    EXPECT_TRUE(nan.correctWrongValues2D(&centre));
    EXPECT_EQ(nan.v(5), 50.0);

    // A marked NaN is replaced; two marked NaN neighbours of each other stay NaN but the sweeps
    // end.
    const double w[] = {1, 2, 3, 4, kNaN, 6, 7, 8, 9};
    INTEG_table fix(3, a, 3, a, 0, nullptr, w, "F");
    // The same mask serves again. The marked value itself is not part of the mean, so its NaN does
    // no harm and the result is (2 + 4 + 6 + 8) / 4 = 5.
    EXPECT_TRUE(fix.correctWrongValues2D(&centre));
    EXPECT_EQ(fix.v(5), 5.0);
    const double u[] = {1, 2, 3, 4, kNaN, kNaN, 7, 8, 9};
    INTEG_table stuck(3, a, 3, a, 0, nullptr, u, "S");
    EVectorBool both = mask({0, 0, 0, 0, 1, 1, 0, 0, 0});
    EXPECT_TRUE(stuck.correctWrongValues2D(&both));
    // Each of the two cells has the other in its mean, so neither ever gets a usable number.
    EXPECT_TRUE(std::isnan(stuck.v(5)) && std::isnan(stuck.v(6)));

    // Refusals: 1-D, 3-D, a mask of another length, none, values missing.
    const double v3[] = {1, 2, 3};
    INTEG_table line(3, a, 0, nullptr, 0, nullptr, v3, "1");
    // The mask length matches the three values, so the refusal comes from the missing Y axis
    // alone.
    EVectorBool three = mask({0, 1, 0});
    EXPECT_FALSE(line.correctWrongValues2D(&three));
    const double cube[8] = {};
    INTEG_table solid(2, a, 2, a, 2, a, cube, "3");
    // Eight flags fit the 2 x 2 x 2 values, which leaves the Z axis as the reason for the refusal.
    EVectorBool eight = mask(std::vector<int>(8, 1));
    EXPECT_FALSE(solid.correctWrongValues2D(&eight));
    INTEG_table square(3, a, 3, a, 0, nullptr, v, "2");
    // Nothing is marked here, yet the length is checked all the same: 8 flags against 9 values.
    EVectorBool short8 = mask(std::vector<int>(8, 0));
    EXPECT_FALSE(square.correctWrongValues2D(&short8));
    EXPECT_FALSE(square.correctWrongValues2D(nullptr));
    // The axes still imply nine values and the next mask has nine flags, but only four values are
    // stored.
    square.assignV(4, v);
    EVectorBool nine = mask(std::vector<int>(9, 1));
    EXPECT_FALSE(square.correctWrongValues2D(&nine));
    // A refused correction does not fill up the missing values.
    EXPECT_EQ(square.m_v.size(), 4u);
}

// --- texts shared with the table files ---------------------------------------------------------

TEST(IntegTableTexts, MethodNamesAndCodes)
{
    // The array index is the code. Codes 0 and 9 lie just outside the valid range 1 to 8 and both
    // answer "UNKNOWN".
    const char* const names[] = {"UNKNOWN", "DEFAULT", "FORBIDDEN", "CONSTANT", "LINEAR",
                                 "QUADRATIC", "CUBIC", "SPLINE", "AKIMA", "UNKNOWN"};
    for (int code = 0; code <= 9; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(interpMethodName(code), names[code]);
        int read = -5;
        // "UNKNOWN" is only an answer and cannot be read back into a code; the preset -5 then
        // stays in place.
        EXPECT_EQ(interpMethodCode(names[code], &read), code >= 1 && code <= 8);
        EXPECT_EQ(read, code >= 1 && code <= 8 ? code : -5);
    }
    EXPECT_EQ(interpMethodName(-1), "UNKNOWN");
    int read = -5;
    // Names have to match exactly: lower case and a trailing blank are both refused.
    EXPECT_FALSE(interpMethodCode("linear", &read));
    EXPECT_FALSE(interpMethodCode("LINEAR ", &read));
    EXPECT_EQ(read, -5);
}

TEST(IntegTableTexts, NumberReadersWipeWhatTheyRead)
{
    struct Case {
        const char* text;
        bool read;
        double value;
    };
    // "7x" stores its leading 7 but counts as not read because of the rest; the empty text leaves
    // the preset -1.
    const Case cases[] = {{"1.5", true, 1.5}, {"-2e3", true, -2000.0}, {"7x", false, 7.0}, {"", false, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The reader overwrites its argument, so it works on a copy and c.text stays available for
        // the length check.
        std::string text = c.text;
        double value = -1.0;
        EXPECT_EQ(parseRealAndWipe(text, &value), c.read);
        EXPECT_EQ(value, c.value);  // stored also on failure
        // Each character becomes '0' and the length is kept, also when reading fails: "7x" ends as
        // "00".
        EXPECT_EQ(text, std::string(std::string(c.text).size(), '0'));
    }

    // Braces, commas, blanks, tabs and line ends all separate items. Nested braces are flattened,
    // and the gap between two commas gives no item.
    std::string list = "{1, 2,3}\n{ {4}\t,,5 }";
    // The item already present shows that the function appends to the vector and does not clear
    // it.
    std::vector<std::string> items = {"before"};
    EXPECT_TRUE(splitBraceListAndWipe(list, items));
    EXPECT_EQ(items, (std::vector<std::string>{"before", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(list, std::string(list.size(), '0'));
    std::string empty = " {,} ";
    items.clear();
    // A list without items is still a success; it adds nothing but its five characters are wiped
    // as well.
    EXPECT_TRUE(splitBraceListAndWipe(empty, items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(empty, "00000");
}

}  // namespace
