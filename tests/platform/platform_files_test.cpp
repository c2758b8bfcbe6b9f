/*
 * Checks the platform file calls against a real temporary folder, looking both at what a call
 * returns and at what it leaves on disk. The calls tell of failure by a missing kind or a false,
 * null or -1 result, so refusals are tested beside successes. The last test follows one descriptor
 * from opening, through reads and writes at offsets, to its use after closing.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "test_support.h"

using testsupport::TempDir;
using testsupport::writeFile;

TEST(PlatformFiles, EntryKindsAndFolders)
{
    TempDir dir;
    writeFile(dir.file("f"), "x");
    EXPECT_EQ(platform::entryKind(dir.file("f")), platform::EntryKind::other);
    EXPECT_EQ(platform::entryKind(dir.path()), platform::EntryKind::directory);
    EXPECT_EQ(platform::entryKind(dir.file("missing")), platform::EntryKind::missing);
    EXPECT_EQ(platform::entryKind(""), platform::EntryKind::missing);

    EXPECT_TRUE(platform::createDirectory(dir.file("sub")));
    EXPECT_FALSE(platform::createDirectory(dir.file("sub")));
    // The parent "a" does not exist: one call makes one level and no missing parents.
    EXPECT_FALSE(platform::createDirectory(dir.file("a/b")));
    EXPECT_FALSE(platform::removeFile(dir.file("sub")));
    EXPECT_EQ(platform::entryKind(dir.file("sub")), platform::EntryKind::directory);
    EXPECT_TRUE(platform::removeFile(dir.file("f")));
    EXPECT_EQ(platform::entryKind(dir.file("f")), platform::EntryKind::missing);
}

TEST(PlatformFiles, OpenRefusesFoldersAndEmptyArguments)
{
    TempDir dir;
    // On Linux fopen itself opens a folder for reading and fails at the first read, so this
    // refusal has to come from openFile.
    EXPECT_EQ(platform::openFile(dir.path(), "r"), nullptr);
    EXPECT_EQ(platform::openFile(dir.path(), "w"), nullptr);
    EXPECT_EQ(platform::openFile("", "r"), nullptr);
    EXPECT_EQ(platform::openFile(dir.file("f"), ""), nullptr);
    EXPECT_EQ(platform::openFile(dir.file("f"), nullptr), nullptr);
    std::FILE* file = platform::openFile(dir.file("f"), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

TEST(PlatformFiles, SameFileAndCurrentDirectory)
{
    TempDir dir;
    writeFile(dir.file("a"), "x");
    writeFile(dir.file("b"), "x");
    ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("link").c_str()), 0);
    EXPECT_TRUE(platform::isSameFile(dir.file("a"), dir.file("link")));
    // Leaves the folder and comes back by its own last name: /tmp/x becomes /tmp/x/../x/a.
    // Comparing the two texts would miss the match.
    EXPECT_TRUE(platform::isSameFile(dir.file("a"), dir.path() + "/../" +
                                                        std::filesystem::path(dir.path()).filename().string() + "/a"));
    // Both files hold "x", so equal contents must not count as the same file.
    EXPECT_FALSE(platform::isSameFile(dir.file("a"), dir.file("b")));
    EXPECT_FALSE(platform::isSameFile(dir.file("a"), dir.file("missing")));
    EXPECT_EQ(platform::currentDirectory(), std::filesystem::current_path().string());
}

TEST(PlatformFiles, AnUnnamedFileLeavesNothingInItsFolder)
{
    TempDir dir;
    const int file = platform::openUnnamedFile(dir.path());
    ASSERT_GE(file, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    struct stat info;
    ASSERT_EQ(::fstat(file, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Written and read back at their offsets, also one that 32 bits cannot hold (the file stays
    // sparse); the descriptor's own position is never moved.
    ASSERT_TRUE(platform::writeFileAt(file, 0, "0123456789", 10));
    // Three bytes are read into four zeroed ones; the last stays zero and ends the string for
    // EXPECT_STREQ.
    char back[4] = {};
    ASSERT_TRUE(platform::readFileAt(file, 4, back, 3));
    EXPECT_STREQ(back, "456");
    // 5 * 2^30 is 5368709120, above 2^32. The cast comes first so that the shift is done in 64
    // bits; an offset cut to 32 bits would land at 1 GiB.
    const std::int64_t far = std::int64_t(5) << 30;
    ASSERT_TRUE(platform::writeFileAt(file, far, "xy", 2));
    // The file ends at far + 2, so this reads its last byte. Asking for two bytes from the same
    // place must fail instead of giving a short read.
    ASSERT_TRUE(platform::readFileAt(file, far + 1, back, 1));
    EXPECT_EQ(back[0], 'y');
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), 0);
    // Past the end, a negative offset, a closed descriptor: refused.
    EXPECT_FALSE(platform::readFileAt(file, far + 1, back, 2));
    EXPECT_FALSE(platform::readFileAt(file, -1, back, 1));
    EXPECT_FALSE(platform::writeFileAt(file, -1, "x", 1));
    platform::closeFileDescriptor(file);
    // Tried straight after closing, before another open can be given the same descriptor number.
    EXPECT_FALSE(platform::writeFileAt(file, 0, "x", 1));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    EXPECT_EQ(platform::openUnnamedFile(dir.file("missing")), -1);
    EXPECT_EQ(platform::openUnnamedFile(""), -1);
}
