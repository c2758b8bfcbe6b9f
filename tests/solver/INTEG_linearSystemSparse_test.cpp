/*
 * Checks a sparse linear system that is filled entry by entry in column order and solved by a
 * wrapper library looked up at run time. The tests fill matrix and right-hand side, solve, and
 * read the solution from the storage that held the right-hand side. The fixture decides whether
 * the wrapper can be found, so both the solved and the failed path run. Failures show up as
 * reports on a captured screen, and reading them also empties it, so an expectation covers just
 * what was shown since the last reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../core/INTEG_testModel.h"
#include "../core/TKI_moduleLayout.h"
#include "core/TKI_sdlLoader.h"
#include "solver/INTEG_linearSystemSparse.h"

namespace {

const char* const kWrapperCandidate = "../linux64_gcc/zelsdl_linux64_gcc.so";
const char* const kWrongArgument = "RUV:9:240:22:98 Function ";
const char* const kFatal = "RUV:99:244:01:98 ";

// A model whose reports do not throw, and a layout that has the solver wrapper as the loader's
// third candidate (or not).
class SparseSystem : public testing::Test {
protected:
    // Members are constructed before this body runs and destroyed after the destructor's body, so
    // the loaders are released while the layout still stands. Releasing on both sides keeps a
    // wrapper loaded in one test from deciding the outcome of another.
    SparseSystem()
    {
        releaseSdlLoaders();
        model.math = false;
    }
    ~SparseSystem() override { releaseSdlLoaders(); }

    void provideWrapper() { layout.place(ZELTEST_SDL_MODULE, kWrapperCandidate); }

    TestModuleLayout layout;
    TestMathModel model;
};

// The reports shown on the screen since the last call, each as "<RUV code> <message line>".
std::vector<std::string> shownReports()
{
    std::vector<std::string> reports;
    const std::string& screen = capturedScreen();
    const std::string marker = "(code ";
    // If the last message has no newline after it, messageEnd is npos: substr takes the rest of
    // the screen, and the next find from npos ends the loop.
    for (std::size_t at = screen.find(marker); at != std::string::npos; at = screen.find(marker, at)) {
        const std::size_t codeEnd = screen.find(')', at);
        const std::size_t messageStart = screen.find('\n', codeEnd) + 1;
        const std::size_t messageEnd = screen.find('\n', messageStart);
        // For example "(code RUV:99:244:01:98)" with "klu_factor: ..." on the line below becomes
        // "RUV:99:244:01:98 klu_factor: ...", which is why the expected prefixes end in a space.
        // Further lines of a report are dropped.
        reports.push_back(screen.substr(at + marker.size(), codeEnd - at - marker.size()) + " " +
                          screen.substr(messageStart, messageEnd - messageStart));
        at = messageEnd;
    }
    capturedScreen().clear();
    return reports;
}

// Goes column by column because fill_A refuses a column lower than that of the last entry. Zeros
// are skipped and take none of the room given to the constructor: {{1, 2}, {0, 0}} gives two
// entries, (0, 0) and (0, 1). The rows must form a square matrix.
void fill(INTEG_linearSystemSparse& system, const std::vector<std::vector<double>>& rows)
{
    const int n = static_cast<int>(rows.size());
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row)
            if (rows[row][col] != 0.0) system.fill_A(row, col, rows[row][col]);
}

}  // namespace

TEST_F(SparseSystem, EqualsScipyOnA500UnknownSystem)
{
    provideWrapper();
    std::ifstream in(std::string(TEST_DATA_DIR) + "/sparse500.txt");
    int n = 0;
    int nnz = 0;
    // The file holds n and the entry count, then that many "row col value" triples, then n
    // right-hand side values and n expected solution values. The reads below must keep this order.
    ASSERT_TRUE(in >> n >> nnz);
    INTEG_linearSystemSparse system(&model, n, nnz);
    for (int k = 0; k < nnz; ++k) {
        int row = 0;
        int col = 0;
        double value = 0.0;
        ASSERT_TRUE(in >> row >> col >> value);
        system.fill_A(row, col, value);
    }
    for (int i = 0; i < n; ++i) {
        double value = 0.0;
        ASSERT_TRUE(in >> value);
        system.fill_B(i, value);
    }
    // solveSparse returns false after a failed solve too, as the tests further down show, so the
    // empty report list is what proves success here. It also proves that no entry was refused.
    EXPECT_FALSE(system.solveSparse());
    EXPECT_EQ(shownReports(), std::vector<std::string>{});
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        double expected = 0.0;
        ASSERT_TRUE(in >> expected);
        worst = std::max(worst, std::fabs(system.get_X(i) - expected));
    }
    EXPECT_LE(worst, 1e-10);
}

TEST_F(SparseSystem, ColumnStartsRefillAndEmptyColumns)
{
    provideWrapper();
    INTEG_linearSystemSparse system(&model, 3, 3);
    fill(system, {{2, 0, 0}, {0, 4, 0}, {0, 0, 8}});
    EXPECT_EQ(system.colStart(), (std::vector<int>{0, 1, 2, 3}));
    for (int i = 0; i < 3; ++i) system.fill_B(i, 8.0);
    system.solveSparse();
    // 8/2, 8/4 and 8/8: the solution has taken the place of the right-hand side.
    EXPECT_EQ(system.rhs(), (std::vector<double>{4.0, 2.0, 1.0}));

    // The same pattern filled again after setToZero.
    system.setToZero();
    // The count must go back to 0, or the three new entries would exceed the room for three.
    EXPECT_EQ(system.count(), 0);
    EXPECT_EQ(system.rhs(), (std::vector<double>{0.0, 0.0, 0.0}));
    fill(system, {{1, 0, 0}, {0, 2, 0}, {0, 0, 4}});
    for (int i = 0; i < 3; ++i) system.fill_B(i, 4.0);
    system.solveSparse();
    // 4/1, 4/2 and 4/4. Factors kept from the first matrix would give 2, 1 and 0.5 instead.
    EXPECT_EQ(system.rhs(), (std::vector<double>{4.0, 2.0, 1.0}));
    EXPECT_EQ(shownReports(), std::vector<std::string>{});

    // Room for more entries than given: the columns after the last entry start at the count.
    INTEG_linearSystemSparse roomy(&model, 3, 6);
    fill(roomy, {{1, 0, 0}, {0, 1, 0}, {0, 0, 2}});
    roomy.fill_B(2, 1.0);
    roomy.solveSparse();
    EXPECT_EQ(roomy.colStart(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(roomy.rhs(), (std::vector<double>{0.0, 0.0, 0.5}));
    EXPECT_EQ(shownReports(), std::vector<std::string>{});

    // A column without entries starts where the next one does.
    INTEG_linearSystemSparse gap(&model, 4, 3);
    gap.fill_A(0, 0, 1.0);
    gap.fill_A(2, 2, 1.0);
    gap.fill_A(3, 3, 1.0);
    // Column 1 is empty, so it and column 2 both start at entry 1. The last element is the total
    // count.
    EXPECT_EQ(gap.colStart(), (std::vector<int>{0, 1, 1, 2, 3}));
}

TEST_F(SparseSystem, RefusedEntriesAndIndicesKeepWhatWasMade)
{
    INTEG_linearSystemSparse system(&model, 3, 3);
    // Both entries lie in column 1, which makes 1 the lowest column still accepted and leaves
    // column 0 empty.
    system.fill_A(0, 1, 5.0);
    system.fill_A(2, 1, 6.0);
    struct t_case {
        const char* what;
        int row, col;
        const char* message;
    };
    const std::vector<t_case> cases = {
        {"row -1", -1, 1, "row=-1. Valid range is [0, 2]"},
        {"row n", 3, 1, "row=3. Valid range is [0, 2]"},
        {"column -1", 0, -1, "col=-1. Valid range is [0, 2]"},
        {"column n", 0, 3, "col=3. Valid range is [0, 2]"},
        {"column out of order", 0, 0, "col=0. Valid range is [1, 2]"},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value 99.0 occurs nowhere else, so a refused entry that was stored would stand out
        // in the values compared below.
        system.fill_A(c.row, c.col, 99.0);
        EXPECT_EQ(shownReports(), std::vector<std::string>{std::string(kWrongArgument) + "fill_A called with wrong argument " + c.message});
        EXPECT_EQ(system.count(), 2);
    }
    // This takes the last of the three places. The entry after it is refused as number 4, counted
    // from 1, while rows and columns are counted from 0.
    system.fill_A(1, 2, 7.0);
    system.fill_A(2, 2, 8.0);
    EXPECT_EQ(shownReports(),
              std::vector<std::string>{std::string(kWrongArgument) + "fill_A called with wrong argument entry=4. Valid range is [1, 3]"});
    EXPECT_EQ(system.count(), 3);
    EXPECT_EQ(system.values(), (std::vector<double>{5.0, 6.0, 7.0}));
    EXPECT_EQ(system.rowIndex(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(system.colIndex(), (std::vector<int>{1, 1, 2}));
    // Column 0 is empty, column 1 holds entries 0 and 1, and column 2 holds entry 2.
    EXPECT_EQ(system.colStart(), (std::vector<int>{0, 0, 2, 3}));

    system.fill_B(3, 1.0);
    // An index out of range is reported and yields 0.0.
    EXPECT_EQ(system.get_X(-1), 0.0);
    EXPECT_EQ(shownReports(),
              (std::vector<std::string>{std::string(kWrongArgument) + "fill_B called with wrong argument i=3. Valid range is [0, 2]",
                                        std::string(kWrongArgument) + "get_X called with wrong argument i=-1. Valid range is [0, 2]"}));
    EXPECT_EQ(system.rhs(), (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST_F(SparseSystem, MissingWrapperIsFatalAndKeepsTheRightHandSide)
{
    INTEG_linearSystemSparse system(&model, 2, 2);
    fill(system, {{1, 0}, {0, 1}});
    system.fill_B(0, 3.0);
    system.fill_B(1, 4.0);
    EXPECT_FALSE(system.solveSparse());
    // Must come before shownReports, which clears the screen and keeps one line per report; the
    // tried path stands on a later line.
    EXPECT_NE(capturedScreen().find(std::string("\n") + kWrapperCandidate + ": cannot open shared object file"),
              std::string::npos)
        << capturedScreen();
    EXPECT_EQ(shownReports(),
              std::vector<std::string>{std::string(kFatal) + "Unable to load library zelsdl_linux64_gcc.so. Tried:"});
    EXPECT_EQ(system.rhs(), (std::vector<double>{3.0, 4.0}));
}

TEST_F(SparseSystem, FailedSolveIsFatalWithTheSolversReasonAndKeepsTheRightHandSide)
{
    provideWrapper();
    struct t_case {
        const char* what;
        std::vector<std::vector<double>> rows;
        const char* message;
    };
    // In the first case row 1 is twice row 0, so elimination leaves a zero pivot. In the second,
    // row 1 has no entries at all. Both end in the same report.
    const std::vector<t_case> cases = {
        {"singular", {{1, 2}, {2, 4}}, "klu_factor: the matrix is singular (KLU status 1)"},
        {"structurally singular", {{1, 2}, {0, 0}}, "klu_factor: the matrix is singular (KLU status 1)"},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_linearSystemSparse system(&model, 2, 4);
        fill(system, c.rows);
        system.fill_B(0, 3.0);
        system.fill_B(1, 6.0);
        EXPECT_FALSE(system.solveSparse());
        EXPECT_EQ(shownReports(), std::vector<std::string>{kFatal + std::string(c.message)});
        EXPECT_EQ(system.rhs(), (std::vector<double>{3.0, 6.0}));
    }
    // Two entries in one place.
    INTEG_linearSystemSparse twice(&model, 2, 3);
    // fill_A accepts a repeated position without a report and does not add the values up; the
    // analysis is what rejects it.
    twice.fill_A(0, 0, 1.0);
    twice.fill_A(0, 0, 1.0);
    twice.fill_A(1, 1, 1.0);
    twice.fill_B(0, 1.0);
    twice.solveSparse();
    EXPECT_EQ(shownReports(),
              std::vector<std::string>{std::string(kFatal) + "klu_analyze: invalid matrix or arguments (KLU status -3)"});
    EXPECT_EQ(twice.rhs(), (std::vector<double>{1.0, 0.0}));
}
