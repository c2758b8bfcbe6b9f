// The decrypted partition symbol table is overwritten before its memory is released. This
// program replaces the global allocation functions (hence a program of its own) so that, while a
// check is armed, every released block is searched for a piece of the plain table text that only
// the whole document holds: an attribute boundary (" u=") never appears in a single name or
// value that the reader keeps.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "MVC/MVC_modelDyn.h"
#include "partition_table_model.h"

namespace {

const char kMarker[] = "\" u=\"";
bool g_armed = false;
int g_blocksWithMarker = 0;

void inspectReleased(void* block)
{
    if (!g_armed || block == nullptr) return;
    const std::size_t size = malloc_usable_size(block);
    if (memmem(block, size, kMarker, sizeof kMarker - 1) != nullptr) ++g_blocksWithMarker;
}

void* allocate(std::size_t size)
{
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// Every released block is cleared after the check, armed or not: a block the allocator hands out
// again then holds nothing of an earlier owner, so the check counts only what a block held when
// its own owner released it (never leftovers of this program's own copies of the plain text).
// explicit_bzero, because a plain memset right before free may be dropped as a dead store.
void release(void* block) noexcept
{
    inspectReleased(block);
    if (block != nullptr) explicit_bzero(block, malloc_usable_size(block));
    std::free(block);
}

// Counts the released blocks that hold the marker while the object lives.
class ReleasedBlocks {
public:
    ReleasedBlocks()
    {
        g_blocksWithMarker = 0;
        g_armed = true;
    }
    ~ReleasedBlocks() { g_armed = false; }
    int withMarker() const { return g_blocksWithMarker; }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

TEST(DecryptedTable, IsOverwrittenBeforeItsMemoryIsReleased)
{
    {
        // The check sees a released copy of the text.
        const std::string plain = testsupport::readFile(
            TEST_SOURCE_ROOT "/tests/MVC/data/partition_tables/engine.xml");
        ASSERT_NE(plain.find(kMarker), std::string::npos);
        ReleasedBlocks blocks;
        { std::string copy = plain; }
        EXPECT_EQ(blocks.withMarker(), 1);
    }
    // A table that is read, and one that is refused after it was decrypted.
    for (const char* fixture : {"engine", "version_600", "more_vars"}) {
        SCOPED_TRACE(fixture);
        testsupport::PartitionTableModel model(testsupport::encryptedTable(fixture), 256);
        ReleasedBlocks blocks;
        try {
            MVC_modelDyn dyn(&model);
        } catch (const std::logic_error&) {
        }
        EXPECT_EQ(blocks.withMarker(), 0);
        EXPECT_EQ(model.gstCalls, 1);
    }
}
