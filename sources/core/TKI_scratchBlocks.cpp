/*
 * Sets blocks of bytes aside in a scratch file and falls back to memory when the file refuses
 * them. add records for each block where it went, and bytes uses that record to fetch it, so the
 * order of m_blocks is the index callers use. Copies share one t_file, and with it the append
 * position and the refusal.
 */
#include "core/TKI_scratchBlocks.h"

#include <algorithm>

#include "core/TKI_scratchFile.h"

void putScratchUnsigned(std::string& out, std::uint64_t value)
{
    // 300 is written as 0xAC 0x02: the low 7 bits, 0x2C, with the top bit set, then 300 >> 7 = 2.
    // Zero still takes one byte.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

bool getScratchUnsigned(const std::string& bytes, std::size_t& at, std::uint64_t& value)
{
    value = 0;
    // The shift runs from 0 to 63 in steps of 7, so at most ten bytes are read; `at` has moved
    // past them even on failure.
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

struct TKI_scratchBlocks::t_file {
    TKI_scratchFile file;
    // Where the next block goes; kept in the shared part so that blocks appended by different
    // copies do not overlap.
    std::int64_t end = 0;
    bool refused = false;
};

void TKI_scratchBlocks::add(std::string& bytes)
{
    // The length is taken now, because both branches below empty `bytes`.
    t_block block{false, 0, bytes.size(), std::string()};
    if (writeToFile(bytes, block.offset)) {
        block.inFile = true;
        bytes.clear();
    } else {
        block.bytes.swap(bytes);
        block.bytes.shrink_to_fit();
    }
    m_blocks.push_back(std::move(block));
}

bool TKI_scratchBlocks::writeToFile(const std::string& bytes, std::int64_t& offset)
{
    if (m_file == nullptr) m_file = std::make_shared<t_file>();
    t_file& f = *m_file;
    if (f.refused) return false;
    if ((!f.file.isOpen() && !f.file.open()) || !f.file.writeAt(f.end, bytes)) {
        f.refused = true;
        return false;
    }
    offset = f.end;
    // Moves on only after a complete write, so a failed one never shifts the offsets handed out.
    f.end += static_cast<std::int64_t>(bytes.size());
    return true;
}

const std::string* TKI_scratchBlocks::bytes(std::size_t index, std::string& fromFile) const
{
    const t_block& block = m_blocks[index];
    // This pointer leads into m_blocks, so it holds only until the next add or clear.
    if (!block.inFile) return &block.bytes;
    if (m_file == nullptr || !m_file->file.readAt(block.offset, block.length, fromFile)) return nullptr;
    return &fromFile;
}

void TKI_scratchBlocks::clear()
{
    m_blocks.clear();
    // Lets go of this object's share only; copies keep reading theirs. The next add starts a new
    // file, without an earlier refusal.
    m_file.reset();
}

std::size_t TKI_scratchBlocks::blocksInMemory() const
{
    return static_cast<std::size_t>(
        std::count_if(m_blocks.begin(), m_blocks.end(), [](const t_block& block) { return !block.inFile; }));
}

std::size_t TKI_scratchBlocks::bytesInMemory() const
{
    std::size_t bytes = 0;
    for (const t_block& block : m_blocks) bytes += block.bytes.size();
    return bytes;
}
