#pragma once
// The solver's list of finished calculations: copies of their stamps in the order they finished,
// walked from the front by the end-of-experiment summary and the calculations table. However long
// the run, only one block of stamps stays in memory as stamps: each full block is encoded and
// moved to a scratch file (core/TKI_scratchBlocks.h) and decoded again, a block at a time, while
// the list is walked; a sweep of a million trials costs some 40 MB of disk, not 1 GB of memory.
//
// Rules a caller must know:
// - Stamps are appended and read, never changed in place. operator[] gives a copy; an iterator
//   gives a reference that stays valid until that iterator moves on. Appending or clearing
//   invalidates every iterator.
// - When the file cannot be made or written, the blocks stay encoded in memory instead: nothing
//   is lost. A block that cannot be read back gives cleared stamps.
// - A field added to INTEG_calculation_stamp must be added to the block encoding
//   (INTEG_calculationList.cpp) too, or it comes back cleared from a stored block.
// - Single-threaded; iterators of one list may be used in turn.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/TKI_scratchBlocks.h"
#include "kernel/INTEG_calculation_stamp.h"

class INTEG_calculationList {
public:
    static constexpr std::size_t defaultBlockSize = 1024;

    // blockSize: the stamps kept in memory before they are moved out as one block (0 counts as 1).
    explicit INTEG_calculationList(std::size_t blockSize = defaultBlockSize);
    ~INTEG_calculationList() = default;
    INTEG_calculationList(const INTEG_calculationList&) = delete;
    INTEG_calculationList& operator=(const INTEG_calculationList&) = delete;
    // Empties the list, then appends the stamps in order.
    INTEG_calculationList& operator=(std::initializer_list<INTEG_calculation_stamp> stamps);

    void push_back(const INTEG_calculation_stamp& stamp);
    // Empties the list and gives its file back.
    void clear();
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // A copy of the stamp at the 0-based position (one moved out costs the decoding of its
    // block); the cleared stamp outside the list.
    INTEG_calculation_stamp operator[](std::size_t position) const;
    // The stamps held in memory as stamps: the block being filled, never more than the block size.
    std::size_t retained() const { return m_tail.size(); }
    // The blocks kept encoded in memory because the file could not take them.
    std::size_t blocksInMemory() const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = INTEG_calculation_stamp;
        using difference_type = std::ptrdiff_t;
        using pointer = const INTEG_calculation_stamp*;
        using reference = const INTEG_calculation_stamp&;

        reference operator*() const { return *m_current; }
        pointer operator->() const { return m_current; }
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const { return m_position == other.m_position; }
        bool operator!=(const const_iterator& other) const { return m_position != other.m_position; }

    private:
        friend class INTEG_calculationList;
        const_iterator(const INTEG_calculationList* list, std::size_t position);
        void settle();

        const INTEG_calculationList* m_list;
        std::size_t m_position;
        // The decoded stored block that holds the position (shared by copies of the iterator).
        std::shared_ptr<const std::vector<INTEG_calculation_stamp>> m_block;
        std::size_t m_blockIndex;
        const INTEG_calculation_stamp* m_current = nullptr;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    void storeTail();
    // The stamps of a full block; false (and cleared stamps) when it cannot be read back.
    bool decodeBlock(std::size_t index, std::vector<INTEG_calculation_stamp>& stamps) const;
    std::size_t storedCount() const { return m_blocks.count() * m_blockSize; }

    std::size_t m_blockSize;
    TKI_scratchBlocks m_blocks;
    std::vector<INTEG_calculation_stamp> m_tail;
    std::size_t m_size = 0;
};
