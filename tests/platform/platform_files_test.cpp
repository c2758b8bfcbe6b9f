#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_FALSE(platform::createDirectory(dir.file("a/b")));
    EXPECT_FALSE(platform::removeFile(dir.file("sub")));
    EXPECT_EQ(platform::entryKind(dir.file("sub")), platform::EntryKind::directory);
    EXPECT_TRUE(platform::removeFile(dir.file("f")));
    EXPECT_EQ(platform::entryKind(dir.file("f")), platform::EntryKind::missing);
}

TEST(PlatformFiles, OpenRefusesFoldersAndEmptyArguments)
{
    TempDir dir;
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
    EXPECT_TRUE(platform::isSameFile(dir.file("a"), dir.path() + "/../" +
                                                        std::filesystem::path(dir.path()).filename().string() + "/a"));
    EXPECT_FALSE(platform::isSameFile(dir.file("a"), dir.file("b")));
    EXPECT_FALSE(platform::isSameFile(dir.file("a"), dir.file("missing")));
    EXPECT_EQ(platform::currentDirectory(), std::filesystem::current_path().string());
}
