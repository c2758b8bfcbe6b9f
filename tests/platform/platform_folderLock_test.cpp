/*
 * Checks that a folder lock has one holder at a time, between objects of one process as well as
 * between processes, and that it can be taken again once given up. A lock attempt ends as locked,
 * held or unlockable, and the last comes with the system's reason.
 */
#include "platform/folderLock.h"

#include <gtest/gtest.h>

#include <string>

#include "failing_media.h"
#include "test_support.h"

using platform::FolderLock;
using testsupport::TempDir;

TEST(FolderLock, OneHolderAtATimeAcrossObjectsAndProcesses)
{
    TempDir dir;
    std::string reason;
    FolderLock first;
    ASSERT_EQ(first.lock(dir.path(), reason), FolderLock::Outcome::locked);
    EXPECT_TRUE(first.holds());

    // Another object of this process, and another process, find it held.
    FolderLock second;
    EXPECT_EQ(second.lock(dir.path(), reason), FolderLock::Outcome::held);
    EXPECT_FALSE(second.holds());
    // The child has its own memory, so the outcome comes back as text: the enum value is turned
    // into a number there and compared with the same number here.
    const testsupport::ChildOutcome child = testsupport::runInChild([&] {
        FolderLock other;
        std::string why;
        return std::to_string(static_cast<int>(other.lock(dir.path(), why)));
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.text, std::to_string(static_cast<int>(FolderLock::Outcome::held)));

    // Another folder is free; the lock goes with unlock and with the object.
    TempDir elsewhere;
    EXPECT_EQ(second.lock(elsewhere.path(), reason), FolderLock::Outcome::locked);
    first.unlock();
    EXPECT_FALSE(first.holds());
    {
        FolderLock third;
        // The end of this block destroys the holder without a call to unlock; the next lock
        // succeeds only if the destructor let go.
        EXPECT_EQ(third.lock(dir.path(), reason), FolderLock::Outcome::locked);
    }
    EXPECT_EQ(first.lock(dir.path(), reason), FolderLock::Outcome::locked);
}

TEST(FolderLock, AFolderThatCannotBeOpenedSaysWhy)
{
    TempDir dir;
    testsupport::writeFile(dir.file("file"), "x");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.file("missing"), "No such file or directory"},
        {dir.file("file"), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FolderLock lock;
        std::string reason;
        // A folder that cannot be opened must be told apart from one that another holder has
        // locked.
        EXPECT_EQ(lock.lock(c.path, reason), FolderLock::Outcome::unlockable);
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(lock.holds());
    }
}
