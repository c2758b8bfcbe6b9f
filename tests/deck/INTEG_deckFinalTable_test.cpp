// The final table's rows held in blocks (in the scratch file, or in memory when the file fails),
// against a literal table of columns of texts padded to their longest entry.
#include "deck/INTEG_deckFinalTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "failing_media.h"
#include "test_support.h"

namespace {

using Heads = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::vector<std::string>>;

// The table text built literally: every column padded to its longest entry (name, units and
// rows), each entry followed by a tab, each row by a line end.
std::string literalTable(const Heads& heads, const Rows& rows)
{
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < heads.size(); ++c) {
        std::size_t w = std::max(heads[c].first.size(), heads[c].second.size());
        for (const auto& row : rows) w = std::max(w, c < row.size() ? row[c].size() : 0);
        widths.push_back(w);
    }
    auto line = [&](const std::vector<std::string>& entries) {
        std::string out;
        for (std::size_t c = 0; c < heads.size(); ++c) {
            const std::string e = c < entries.size() ? entries[c] : std::string();
            out += e + std::string(widths[c] - e.size(), ' ') + "\t";
        }
        return out + "\n";
    };
    std::vector<std::string> names;
    std::vector<std::string> units;
    for (const auto& head : heads) {
        names.push_back(head.first);
        units.push_back(head.second);
    }
    std::string text = line(names) + line(units);
    for (const auto& row : rows) text += line(row);
    return text;
}

// The rows of a sweep: labels that repeat, a counter that grows wider, texts of random lengths,
// a column left short now and then, and one long entry in the very last row, which widens its
// column for every row before it.
Rows sweepRows(std::size_t count)
{
    std::mt19937 engine(20261228);
    std::uniform_int_distribution<int> length(0, 12);
    Rows rows;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::string> row = {"\"SWEEP\"", "\"\"", "\"steady-" + std::to_string(i + 1) + "\"",
                                        i % 97 == 0 ? "STEADY_NOK" : "STEADY_OK",
                                        std::string(static_cast<std::size_t>(length(engine)), 'a' + i % 26)};
        if (i % 13 != 0) row.push_back(std::to_string(i * 0.5));
        rows.push_back(row);
    }
    rows.back()[1] = "\"a case label longer than every other entry\"";
    return rows;
}

const Heads kHeads = {{"DeckCase", "(-)"}, {"Case", "(-)"}, {"Calc", "(-)"},
                      {"Status", "(-)"},   {"TEXT", "(-)"}, {"X", "(kg/s)"}};

struct Written {
    bool result = false;
    std::string text;
    std::size_t pieces = 0;
    std::size_t largestPiece = 0;
};

Written written(const INTEG_deckFinalTable& table)
{
    Written w;
    w.result = table.write([&w](const std::string& piece) {
        w.text += piece;
        ++w.pieces;
        w.largestPiece = std::max(w.largestPiece, piece.size());
        return true;
    });
    return w;
}

void fill(INTEG_deckFinalTable& table, const Rows& rows)
{
    table.setColumns(kHeads);
    for (const auto& row : rows) table.addRow(row);
}

TEST(DeckFinalTable, RowsOverManyBlocksAreWrittenAsOneTablePaddedOverAllRows)
{
    const Rows rows = sweepRows(5000);
    const std::string expected = literalTable(kHeads, rows);
    for (const std::size_t blockBytes : {std::size_t(1), std::size_t(300), INTEG_deckFinalTable::defaultBlockBytes}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockBytes) + " bytes");
        INTEG_deckFinalTable table(blockBytes);
        fill(table, rows);
        EXPECT_EQ(table.rowCount(), rows.size());
        EXPECT_EQ(table.blocksInMemory(), 0u);
        // The file holds every full block; memory, the block being filled.
        EXPECT_LT(table.bytesInMemory(), blockBytes + 100);
        const Written w = written(table);
        ASSERT_TRUE(w.result);
        EXPECT_EQ(w.text, expected);
        // Handed in pieces of about a block: never the whole table at once when it spans blocks.
        if (blockBytes == 300) {
            EXPECT_GT(w.pieces, 100u);
            EXPECT_LT(w.largestPiece, 300u + 200u);
        }
        // A second write gives the same table.
        EXPECT_EQ(written(table).text, expected);
    }
}

TEST(DeckFinalTable, ColumnsAreFixedOnceAndRowsFitThem)
{
    INTEG_deckFinalTable table;
    EXPECT_FALSE(table.ready());
    EXPECT_FALSE(written(table).result);
    table.setColumns({{"A", "(-)"}, {"LONGNAME", "(m)"}});
    table.setColumns({{"B", "(-)"}});  // ignored: the first columns stay
    ASSERT_EQ(table.columnCount(), 2u);
    EXPECT_EQ(table.columnName(1), "LONGNAME");
    EXPECT_EQ(table.width(1), 8u);
    table.addRow({"1", "2", "dropped"});
    table.addRow({});
    EXPECT_EQ(written(table).text, "A  \tLONGNAME\t\n(-)\t(m)     \t\n1  \t2       \t\n   \t        \t\n");
    table.clear();
    EXPECT_FALSE(table.ready());
    EXPECT_EQ(table.rowCount(), 0u);
}

// Rows given entry by entry are the rows given whole: a short row ends in empty entries, and
// entries past the last column are dropped.
TEST(DeckFinalTable, RowsGivenEntryByEntry)
{
    Rows rows = sweepRows(3000);
    INTEG_deckFinalTable table(300);
    table.setColumns(kHeads);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const std::string& entry : rows[i]) table.addEntry(entry);
        if (rows[i].size() == kHeads.size() && i % 7 == 0) table.addEntry("past the last column");
        table.endRow();
    }
    EXPECT_EQ(table.rowCount(), rows.size());
    EXPECT_EQ(written(table).text, literalTable(kHeads, rows));
}

TEST(DeckFinalTable, WithoutATemporaryFolderTheBlocksStayInMemory)
{
    testsupport::TempDir dir;
    TestEnvironmentGuard environment({"TEMP", "TMP", "TMPDIR"});
    environment.set("TEMP", dir.file("missing").c_str());
    const Rows rows = sweepRows(2000);
    INTEG_deckFinalTable table(300);
    fill(table, rows);
    EXPECT_GT(table.blocksInMemory(), 100u);
    const Written w = written(table);
    ASSERT_TRUE(w.result);
    EXPECT_EQ(w.text, literalTable(kHeads, rows));
}

TEST(DeckFinalTable, AFileThatStopsTakingBlocksLosesNothing)
{
    // The process may write files of 4,000 bytes at most: the file takes the first blocks, then
    // refuses one part way (as a full disk does), and that block and the later ones stay in
    // memory.
    auto limit = std::make_unique<testsupport::FileSizeLimitScope>(4000);

    const Rows rows = sweepRows(2000);
    INTEG_deckFinalTable table(300);
    fill(table, rows);
    const std::size_t inMemory = table.blocksInMemory();
    const Written w = written(table);

    limit.reset();
    EXPECT_GT(inMemory, 0u);
    EXPECT_GT(table.bytesInMemory(), 4000u);
    ASSERT_TRUE(w.result);
    EXPECT_EQ(w.text, literalTable(kHeads, rows));
}

TEST(DeckFinalTable, ASinkThatRefusesAPieceGetsNoMore)
{
    INTEG_deckFinalTable table(300);
    fill(table, sweepRows(1000));
    std::size_t pieces = 0;
    EXPECT_FALSE(table.write([&pieces](const std::string&) { return ++pieces < 3; }));
    EXPECT_EQ(pieces, 3u);
}

TEST(DeckFinalTable, CopiesGoOnApart)
{
    const Rows rows = sweepRows(1500);
    INTEG_deckFinalTable table(300);
    fill(table, Rows(rows.begin(), rows.begin() + 1000));
    INTEG_deckFinalTable copy = table;
    for (std::size_t i = 1000; i < rows.size(); ++i) table.addRow(rows[i]);
    const Rows other = {{"\"OTHER\"", "\"\"", "\"x\"", "STEADY_OK", "", "1"}};
    for (int k = 0; k < 700; ++k) copy.addRow(other[0]);

    EXPECT_EQ(written(table).text, literalTable(kHeads, rows));
    Rows copyRows(rows.begin(), rows.begin() + 1000);
    for (int k = 0; k < 700; ++k) copyRows.push_back(other[0]);
    EXPECT_EQ(written(copy).text, literalTable(kHeads, copyRows));
    // Emptying one leaves the other whole.
    table.clear();
    EXPECT_EQ(written(copy).text, literalTable(kHeads, copyRows));
}

}  // namespace
