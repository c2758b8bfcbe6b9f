// The final table's rows: the block being filled in memory, full blocks in the scratch file (or,
// when that fails, in memory), and the one pass that writes them padded to the widths.
//
// A block is a run of rows, each entry written as its length plus one (a variable-length group
// of 7-bit digits) and its bytes, or as 0 when it equals the entry above it in the same block: the
// labels that every trial of a sweep repeats cost a byte each. The file is private to the process
// and gone with it.
#include "deck/INTEG_deckFinalTable.h"

#include <algorithm>
#include <cstring>

namespace {

// The counts of the blocks (core/TKI_scratchBlocks.h), a count below 128 written and read in
// place: its one group.
void putCount(std::string& out, std::size_t count)
{
    if (count < 0x80)
        out.push_back(static_cast<char>(count));
    else
        putScratchUnsigned(out, count);
}

bool getCount(const std::string& bytes, std::size_t& at, std::uint64_t& count)
{
    if (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0x80) == 0) {
        count = static_cast<unsigned char>(bytes[at++]);
        return true;
    }
    return getScratchUnsigned(bytes, at, count);
}

void appendEntry(std::string& out, const char* text, std::size_t length, std::size_t width)
{
    out.append(text, length);
    if (length < width) out.append(width - length, ' ');
    out += '\t';
}

}  // namespace

INTEG_deckFinalTable::INTEG_deckFinalTable(std::size_t blockBytes) : m_blockBytes(blockBytes > 0 ? blockBytes : 1) {}

void INTEG_deckFinalTable::clear()
{
    m_names.clear();
    m_units.clear();
    m_widths.clear();
    m_blocks.clear();
    m_storedRows.clear();
    m_block.clear();
    m_block.shrink_to_fit();
    m_blockRows = 0;
    m_lastRow.clear();
    m_rowEntries = 0;
    m_rowCount = 0;
}

void INTEG_deckFinalTable::setColumns(const std::vector<std::pair<std::string, std::string>>& heads)
{
    if (ready()) return;
    for (const auto& head : heads) {
        m_names.push_back(head.first);
        m_units.push_back(head.second);
        m_widths.push_back(std::max(head.first.size(), head.second.size()));
    }
    m_lastRow.assign(m_names.size(), {0, 0});
}

void INTEG_deckFinalTable::addRow(const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries) addEntry(entry);
    endRow();
}

void INTEG_deckFinalTable::addEntry(std::string_view entry)
{
    const std::size_t c = m_rowEntries;
    if (c >= m_names.size()) return;
    ++m_rowEntries;
    m_widths[c] = std::max(m_widths[c], entry.size());
    std::pair<std::size_t, std::size_t>& above = m_lastRow[c];
    // The first row of a block has nothing above it in the block.
    if (m_blockRows > 0 && above.second == entry.size() &&
        (entry.empty() || std::memcmp(m_block.data() + above.first, entry.data(), entry.size()) == 0)) {
        putCount(m_block, 0);
        return;
    }
    putCount(m_block, entry.size() + 1);
    above = {m_block.size(), entry.size()};
    if (!entry.empty()) m_block.append(entry.data(), entry.size());
}

void INTEG_deckFinalTable::endRow()
{
    while (m_rowEntries < m_names.size()) addEntry(std::string_view());
    m_rowEntries = 0;
    ++m_blockRows;
    ++m_rowCount;
    if (m_block.size() >= m_blockBytes) storeBlock();
}

void INTEG_deckFinalTable::storeBlock()
{
    m_blocks.add(m_block);
    m_storedRows.push_back(m_blockRows);
    m_blockRows = 0;
}

bool INTEG_deckFinalTable::writeRows(const std::string& encoded, std::size_t count, std::string& out,
                                     const std::function<bool(const std::string&)>& sink) const
{
    // Every entry is at most its column's width, so every row is as long as the widths say. A row
    // starts as blanks, or as a copy of the row before it when that one ends `out`, and then takes
    // the entries that the copy does not already hold.
    std::size_t rowBytes = 1;
    for (std::size_t width : m_widths) rowBytes += width + 1;
    std::vector<std::pair<std::size_t, std::size_t>> above(m_names.size(), {0, 0});
    std::size_t at = 0;
    bool copied = false;
    for (std::size_t row = 0; row < count; ++row) {
        const std::size_t start = out.size();
        if (copied) {
            out.append(out, start - rowBytes, rowBytes);
        } else {
            out.append(rowBytes, ' ');
        }
        std::size_t position = start;
        for (std::size_t c = 0; c < m_names.size(); ++c) {
            std::uint64_t code = 0;
            if (!getCount(encoded, at, code)) return false;
            const std::size_t mark = static_cast<std::size_t>(code);
            if (mark > 0) {
                if (mark - 1 > encoded.size() - at) return false;
                above[c] = {at, mark - 1};
                at += mark - 1;
            }
            const std::size_t width = m_widths[c];
            if (mark > 0 || !copied) {
                const std::size_t length = above[c].second;
                if (length > width) return false;
                char* field = &out[position];
                if (length > 0) std::memcpy(field, encoded.data() + above[c].first, length);
                if (copied) std::memset(field + length, ' ', width - length);
                field[width] = '\t';
            }
            position += width + 1;
        }
        out[position] = '\n';
        copied = true;
        if (out.size() >= m_blockBytes) {
            if (!sink(out)) return false;
            out.clear();
            copied = false;
        }
    }
    return true;
}

bool INTEG_deckFinalTable::write(const std::function<bool(const std::string&)>& sink) const
{
    if (!ready()) return false;
    std::string out;
    out.reserve(m_blockBytes + 1024);
    for (const std::vector<std::string>* heads : {&m_names, &m_units}) {
        for (std::size_t c = 0; c < heads->size(); ++c)
            appendEntry(out, (*heads)[c].data(), (*heads)[c].size(), m_widths[c]);
        out += '\n';
    }
    for (std::size_t b = 0; b < m_blocks.count(); ++b) {
        std::string fromFile;
        const std::string* encoded = m_blocks.bytes(b, fromFile);
        if (encoded == nullptr || !writeRows(*encoded, m_storedRows[b], out, sink)) return false;
    }
    if (!writeRows(m_block, m_blockRows, out, sink)) return false;
    return out.empty() || sink(out);
}

std::size_t INTEG_deckFinalTable::blocksInMemory() const { return m_blocks.blocksInMemory(); }

std::size_t INTEG_deckFinalTable::bytesInMemory() const { return m_block.size() + m_blocks.bytesInMemory(); }
