#pragma once
// The full blocks of encoded bytes that a long in-memory store sets aside: each block goes to a
// scratch file (core/TKI_scratchFile.h), made at the first block, and is read back by its index.
//
// Rules a caller must know:
// - A block counts as stored in the file only once all of it reached the file. After a failed
//   write the file takes nothing more: that block and the later ones stay in memory, so nothing
//   is lost.
// - Copies hold the same blocks and go on apart: they share the file, into which each appends
//   its own blocks. Single-threaded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The coding of the counts and lengths inside the blocks: groups of 7 bits, lowest first, the top
// bit set on every group but the last. getScratchUnsigned reads the number at `at` and moves
// past it; false when the bytes end before its last group or it has more than 64 bits.
void putScratchUnsigned(std::string& out, std::uint64_t value);
bool getScratchUnsigned(const std::string& bytes, std::size_t& at, std::uint64_t& value);

class TKI_scratchBlocks {
public:
    // Stores `bytes` as the next block; `bytes` is left empty (its storage kept for the next block
    // when the file took it).
    void add(std::string& bytes);
    std::size_t count() const { return m_blocks.size(); }
    // The bytes of block `index`: the block held in memory, or `fromFile` filled from the file;
    // null when the file cannot give them back.
    const std::string* bytes(std::size_t index, std::string& fromFile) const;
    // No blocks; the file is given back.
    void clear();

    // Blocks kept in memory because the file could not take them, and their bytes.
    std::size_t blocksInMemory() const;
    std::size_t bytesInMemory() const;

private:
    // In the file at `offset` (`inFile`), or the bytes in `bytes`.
    struct t_block {
        bool inFile;
        std::int64_t offset;
        std::size_t length;
        std::string bytes;
    };
    struct t_file;

    bool writeToFile(const std::string& bytes, std::int64_t& offset);

    std::vector<t_block> m_blocks;
    std::shared_ptr<t_file> m_file;
};
