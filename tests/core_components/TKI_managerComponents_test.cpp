// The order in which a manager makes and destroys its three components (output channels,
// settings store, error handler). The order leaves no trace in the objects themselves, so this
// program replaces the global allocation functions and records, while a test asks for it, the
// order in which blocks are handed out and given back. It runs apart from the other core tests so
// that they keep the sanitizers' own allocation checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_error_handler.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

// The replacements below hand out and take back blocks with malloc and free; g++ would warn
// wherever it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// Blocks are recorded by address only (as numbers: the recorder never looks into them).
struct AllocationEvent {
    std::uintptr_t block;
    bool allocated;  // else given back
};

// A fixed array: recording must not allocate.
AllocationEvent g_events[1 << 16];
std::size_t g_eventCount = 0;
bool g_recording = false;

void recordEvent(std::uintptr_t block, bool allocated)
{
    if (g_recording && g_eventCount < sizeof g_events / sizeof g_events[0])
        g_events[g_eventCount++] = {block, allocated};
}

// Records the events of the code it runs.
template <class Code>
void recordAllocations(Code code)
{
    g_eventCount = 0;
    g_recording = true;
    code();
    g_recording = false;
}

// Position of the first recorded event of that kind for the block; -1 without one.
long eventPosition(const void* block, bool allocated)
{
    for (std::size_t i = 0; i < g_eventCount; ++i) {
        if (g_events[i].block == reinterpret_cast<std::uintptr_t>(block) &&
            g_events[i].allocated == allocated)
            return static_cast<long>(i);
    }
    return -1;
}

}  // namespace

// Every form of the plain allocation functions is replaced, so that no block handed out by one
// set is given back to another.
namespace {

void* allocateBlock(std::size_t size) noexcept
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr)
        recordEvent(reinterpret_cast<std::uintptr_t>(block), true);
    return block;
}

void releaseBlock(void* block) noexcept
{
    if (block != nullptr)
        recordEvent(reinterpret_cast<std::uintptr_t>(block), false);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* block = allocateBlock(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* block = allocateBlock(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateBlock(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateBlock(size); }
void operator delete(void* block) noexcept { releaseBlock(block); }
void operator delete[](void* block) noexcept { releaseBlock(block); }
void operator delete(void* block, std::size_t) noexcept { releaseBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { releaseBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { releaseBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { releaseBlock(block); }

namespace {

// A manager whose output channels can be seen.
class VisibleManager : public TKI_manager {
public:
    using TKI_manager::TKI_manager;
    TKI_output* outputChannels() const { return m_output; }
};

std::vector<std::string> screen;
bool recordScreen(const char* text, bool)
{
    screen.push_back(text);
    return true;
}

// Runs in a fresh working folder, so that no installation marker reaches the managers.
class ManagerComponents : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
        screen.clear();
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    testsupport::TempDir m_folder;
    std::filesystem::path m_previous;
};

}  // namespace

TEST_F(ManagerComponents, ConstructionMakesChannelsThenSettingsThenHandler)
{
    // The store empties the library folder cache and the handler the internal-calculation label
    // when they are made.
    libraryFolderCache["STALE"] = "/stale";
    currentCalcLogName = "stale label";

    VisibleManager* manager = nullptr;
    recordAllocations([&] { manager = new VisibleManager(false, "m", "/inst", nullptr); });
    ASSERT_NE(manager->outputChannels(), nullptr);
    ASSERT_NE(manager->settings(), nullptr);
    ASSERT_NE(manager->errors(), nullptr);
    const long channels = eventPosition(manager->outputChannels(), true);
    const long settings = eventPosition(manager->settings(), true);
    const long handler = eventPosition(manager->errors(), true);
    EXPECT_GE(channels, 0);
    EXPECT_LT(channels, settings);
    EXPECT_LT(settings, handler);

    EXPECT_EQ(manager->settings()->manager, manager);
    EXPECT_TRUE(libraryFolderCache.empty());
    EXPECT_TRUE(currentCalcLogName.empty());
    // The handler was given the channels made before it: its reports arrive through the
    // function registered with the manager afterwards.
    ASSERT_TRUE(manager->outputs_setFunction(&recordScreen));
    manager->handleSoftwareError(SW_ERROR, "model.cpp", 42, "index out of range", "solve");
    EXPECT_EQ(screen, (std::vector<std::string>{
                          "Assertion violation: index out of range\nFile: model.cpp\nLine: 42\n"}));
    delete manager;
}

TEST_F(ManagerComponents, DestructionClosesTheLogsFirst)
{
    const std::string folder = m_folder.file("run");
    ASSERT_TRUE(createDirectoryPath(folder));
    auto* manager = new VisibleManager(true, "deck", nullptr, nullptr);
    manager->errors_setLogIsActive(true, folder);
    std::ostringstream html;
    html << "<hr/>";
    const bool on = true;
    EXPECT_TRUE(manager->logDirect(false, TKI_NO_LOG_TIME, "DBG0", html, on, 0));
    std::ostringstream text;
    text << "residues\n";
    EXPECT_TRUE(manager->logDirectAscii(false, TKI_NO_LOG_TIME, "DBG0", text, on, 0));
    // Nothing is finished before the manager goes.
    EXPECT_EQ(testsupport::readFile(folder + "/simulation.log.txt"), "residues\n");

    const void* handler = manager->errors();
    const void* settings = manager->settings();
    const void* channels = manager->outputChannels();
    recordAllocations([&] { delete manager; });
    const long handlerGone = eventPosition(handler, false);
    const long settingsGone = eventPosition(settings, false);
    const long channelsGone = eventPosition(channels, false);
    EXPECT_GE(handlerGone, 0);
    EXPECT_LT(handlerGone, settingsGone);
    EXPECT_LT(settingsGone, channelsGone);

    // The handler finished both logs as it went.
    const std::string page = testsupport::readFile(folder + "/simulation.log.html");
    EXPECT_NE(page.find("<hr/>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    const std::string log = testsupport::readFile(folder + "/simulation.log.txt");
    EXPECT_EQ(log.rfind("residues\n(Document generated automatically with ", 0), 0u) << log;
}
