#pragma once
// The final table of the deck output file while a batch run collects it: the columns (each its
// name and its units) fixed by the first row, one row of entry texts per case, and each column's
// width, the length of its longest entry so far. However many rows, only one block of them (some
// 64 KiB of text) stays in memory: each full block moves to a scratch file (core/TKI_scratchBlocks.h)
// and is read back once, when the table is written; the widths are kept as the rows come, so the
// one pass over the stored rows writes them padded.
//
// Rules a caller must know:
// - A row has one entry per column: missing entries are empty, extra ones are dropped. A row is
//   given whole (addRow) or entry by entry (addEntry, then endRow).
// - When the scratch file cannot be made or written, the blocks stay in memory instead: nothing is
//   lost. A stored block that cannot be read back ends the written table there, with a failure.
// - Copies hold the same rows and go on apart (they share the scratch file, into which each
//   appends its own blocks). Single-threaded.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TKI_scratchBlocks.h"
#include "core/ZELINT_export.h"

class ZELINT_API INTEG_deckFinalTable {
public:
    static constexpr std::size_t defaultBlockBytes = 64 * 1024;

    // blockBytes: the encoded rows kept in memory before they are moved out as one block.
    explicit INTEG_deckFinalTable(std::size_t blockBytes = defaultBlockBytes);

    // No columns and no rows; the scratch file is given back.
    void clear();
    // The columns have been fixed.
    bool ready() const { return !m_names.empty(); }
    // Fixes the columns, (name, units) each, and their widths to the longer of the two; a table
    // that has its columns keeps them.
    void setColumns(const std::vector<std::pair<std::string, std::string>>& heads);
    std::size_t columnCount() const { return m_names.size(); }
    const std::string& columnName(std::size_t column) const { return m_names[column]; }
    std::size_t width(std::size_t column) const { return m_widths[column]; }

    void addRow(const std::vector<std::string>& entries);
    // The next entry of the row being given, and the end of that row.
    void addEntry(std::string_view entry);
    void endRow();
    std::size_t rowCount() const { return m_rowCount; }

    // The table as the file shows it: the names, the units, then the rows; every entry padded
    // with blanks to its column's width and followed by a tab, every row ended by a line end.
    // Handed to `sink` in order, in pieces of about a block; false when the table has no columns,
    // when the sink refuses a piece (nothing more is handed) or a stored block cannot be read.
    bool write(const std::function<bool(const std::string&)>& sink) const;

    // Full blocks kept in memory because the scratch file could not take them.
    std::size_t blocksInMemory() const;
    // Bytes of encoded rows held in memory: the block being filled and the blocks kept.
    std::size_t bytesInMemory() const;

private:
    void storeBlock();
    // Appends the text rows of `count` encoded rows to `out`, handing full pieces to the sink.
    bool writeRows(const std::string& encoded, std::size_t count, std::string& out,
                   const std::function<bool(const std::string&)>& sink) const;

    std::size_t m_blockBytes;
    std::vector<std::string> m_names;
    std::vector<std::string> m_units;
    std::vector<std::size_t> m_widths;
    // The full blocks, and the rows of each.
    TKI_scratchBlocks m_blocks;
    std::vector<std::size_t> m_storedRows;
    // The rows of the block being filled, and where each entry of its last row is in it (an
    // entry equal to the one above it is marked, not written again).
    std::string m_block;
    std::size_t m_blockRows = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_lastRow;
    // The entries of the row being given.
    std::size_t m_rowEntries = 0;
    std::size_t m_rowCount = 0;
};
