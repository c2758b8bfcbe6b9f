/*
 * Builds small folder trees on disk, copies or removes them, and compares the result entry by
 * entry. The cases cover contents, permissions, symbolic links, an existing destination, and a
 * source and destination that overlap or are the same folder. Two helpers look at an entry without
 * following a link, so that a copied link can be told from a copied target. A failed copy must
 * return false and name the path at fault in its error text. The creation of unique directories is
 * tested here too, since it needs the same mode helper.
 */
#include "platform/folderCopy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "test_support.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Uses lstat, so a link reports its own type and not that of its target. A path that cannot be
// examined gives 0, which is neither a folder nor a link in the S_IS tests.
mode_t modeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::string linkOf(const std::string& path)
{
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failed call gives an empty string.
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

TEST(PlatformFolderCopy, CopiesFilesFoldersAndLinksAsTheyAre)
{
    TempDir dir;
    const std::string from = dir.file("deck");
    ASSERT_TRUE(platform::createDirectory(from));
    writeFile(from + "/host", "#!/bin/true\n");
    // Set by chmod, so the expected mode does not depend on the umask of the run. The execute bits
    // must survive the copy.
    ASSERT_EQ(::chmod((from + "/host").c_str(), 0751), 0);
    ASSERT_TRUE(platform::createDirectory(from + "/sub"));
    // The length is given because the data holds a zero byte; without it the string would end
    // after "a".
    writeFile(from + "/sub/data.bin", std::string("a\0b\xff", 4));
    ASSERT_TRUE(platform::createDirectory(from + "/sub/empty"));
    ASSERT_EQ(::chmod((from + "/sub").c_str(), 0750), 0);
    // A relative target is resolved from the folder that holds the link, so the same text leads to
    // the copy's own data.bin once copied.
    ASSERT_EQ(::symlink("sub/data.bin", (from + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", (from + "/dangling").c_str()), 0);
    const std::string big = testsupport::randomBytes(300000, 7);
    writeFile(from + "/big", big);

    const std::string to = dir.file("copy");
    std::string error;
    ASSERT_TRUE(platform::copyFolderContents(from, to, error)) << error;
    EXPECT_EQ(readFile(to + "/host"), "#!/bin/true\n");
    // The mask 07777 also takes in the setuid, setgid and sticky bits, so a copy that added one of
    // them would fail.
    EXPECT_EQ(modeOf(to + "/host") & 07777, 0751u);
    EXPECT_EQ(readFile(to + "/sub/data.bin"), std::string("a\0b\xff", 4));
    EXPECT_EQ(readFile(to + "/big"), big);
    EXPECT_TRUE(S_ISDIR(modeOf(to + "/sub/empty")));
    EXPECT_EQ(modeOf(to + "/sub") & 07777, 0750u);
    // Links stay links with their own text, also one that points nowhere.
    EXPECT_TRUE(S_ISLNK(modeOf(to + "/link")));
    EXPECT_EQ(linkOf(to + "/link"), "sub/data.bin");
    EXPECT_TRUE(S_ISLNK(modeOf(to + "/dangling")));
    EXPECT_EQ(linkOf(to + "/dangling"), "/nowhere/at/all");
}

TEST(PlatformFolderCopy, ReplacesFilesOfTheSameNameAndKeepsTheRest)
{
    TempDir dir;
    const std::string from = dir.file("from");
    const std::string to = dir.file("to");
    ASSERT_TRUE(platform::createDirectory(from));
    ASSERT_TRUE(platform::createDirectory(to));
    writeFile(from + "/a", "new a");
    writeFile(from + "/b", "new b");
    // Longer than the new text on purpose: if the file were overwritten without being cut, the old
    // tail would remain.
    writeFile(to + "/a", "old a, longer than the new one");
    writeFile(dir.file("outside"), "outside");
    // A link of the destination is replaced, never written through.
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), (to + "/b").c_str()), 0);
    writeFile(to + "/kept", "kept");

    std::string error;
    ASSERT_TRUE(platform::copyFolderContents(from, to, error)) << error;
    EXPECT_EQ(readFile(to + "/a"), "new a");
    EXPECT_EQ(readFile(to + "/b"), "new b");
    EXPECT_FALSE(S_ISLNK(modeOf(to + "/b")));
    EXPECT_EQ(readFile(dir.file("outside")), "outside");
    EXPECT_EQ(readFile(to + "/kept"), "kept");
}

TEST(PlatformFolderCopy, ADestinationInsideTheSourceIsNotCopiedIntoItself)
{
    TempDir dir;
    writeFile(dir.file("f"), "f");
    const std::string inner = dir.file("inner");
    ASSERT_TRUE(platform::createDirectory(inner));
    std::string error;
    // The destination is itself an entry of the source. Copied like the others it would give
    // inner/inner, and could go on nesting without end.
    ASSERT_TRUE(platform::copyFolderContents(dir.path(), inner, error)) << error;
    EXPECT_EQ(readFile(inner + "/f"), "f");
    EXPECT_EQ(platform::entryKind(inner + "/inner"), platform::EntryKind::missing);
}

TEST(PlatformFolderCopy, AFolderCopiedOntoItselfKeepsEverything)
{
    TempDir dir;
    const std::string deck = dir.file("deck");
    ASSERT_TRUE(platform::createDirectory(deck));
    writeFile(deck + "/a", "first");
    writeFile(deck + "/b", "second");
    ASSERT_TRUE(platform::createDirectory(deck + "/sub"));
    writeFile(deck + "/sub/c", "third");
    // The target "deck" is relative, so it is resolved in the temporary folder where the link
    // lies.
    ASSERT_EQ(::symlink("deck", dir.file("alias").c_str()), 0);
    // Three spellings of one folder: the same text, a link to it, and a trailing slash. Comparing
    // strings would catch just the first, and opening a destination file for writing would then
    // empty the very source about to be read.
    for (const std::string& to : {deck, dir.file("alias"), deck + "/"}) {
        SCOPED_TRACE(to);
        std::string error;
        EXPECT_TRUE(platform::copyFolderContents(deck, to, error)) << error;
        EXPECT_EQ(readFile(deck + "/a"), "first");
        EXPECT_EQ(readFile(deck + "/b"), "second");
        EXPECT_EQ(readFile(deck + "/sub/c"), "third");
    }
}

TEST(PlatformFolderCopy, FailuresNameThePath)
{
    TempDir dir;
    writeFile(dir.file("plain"), "x");
    const std::string withFifo = dir.file("fifo_deck");
    ASSERT_TRUE(platform::createDirectory(withFifo));
    writeFile(withFifo + "/first", "1");
    // Opening a FIFO for reading blocks until a writer comes, so a copy that treated it as a plain
    // file would hang here instead of failing.
    ASSERT_EQ(::mkfifo((withFifo + "/pipe").c_str(), 0600), 0);

    struct Case {
        const char* label;
        std::string from;
        std::string to;
        std::string named;  // a path the error text holds
    };
    // The last column is the text expected in the error. An empty path is shown there as a pair of
    // quotes, and a failure inside the tree names the entry, not the folder the copy began with.
    const Case cases[] = {
        {"missing source", dir.file("missing"), dir.file("to1"), dir.file("missing")},
        {"source is a file", dir.file("plain"), dir.file("to2"), dir.file("plain")},
        {"empty source", "", dir.file("to3"), "\"\""},
        {"destination's parent missing", withFifo, dir.file("no/such"), dir.file("no/such")},
        {"destination is a file", withFifo, dir.file("plain"), dir.file("plain")},
        {"a FIFO inside", withFifo, dir.file("to4"), withFifo + "/pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_FALSE(platform::copyFolderContents(c.from, c.to, error));
        // The colon and blank are part of the search, so the whole path must stand before them:
        // "fifo_deck: " would not pass for "fifo_deck/pipe: ".
        EXPECT_NE(error.find(c.named + ": "), std::string::npos) << error;
    }
}

TEST(PlatformFiles, UniqueDirectoriesAreNewAndPrivate)
{
    TempDir dir;
    std::string first;
    std::string second;
    ASSERT_TRUE(platform::createUniqueDirectory(dir.file("opcua_"), first));
    ASSERT_TRUE(platform::createUniqueDirectory(dir.file("opcua_"), second));
    EXPECT_NE(first, second);
    for (const std::string& made : {first, second}) {
        EXPECT_EQ(made.compare(0, dir.file("opcua_").size(), dir.file("opcua_")), 0) << made;
        // The name is the given prefix plus six characters, so two calls with the same prefix can
        // give different folders.
        EXPECT_EQ(made.size(), dir.file("opcua_").size() + 6);
        EXPECT_TRUE(S_ISDIR(modeOf(made)));
        EXPECT_EQ(modeOf(made) & 0777, 0700u);
    }
    // Filled beforehand, so the check below proves that a failing call clears the result.
    std::string none = "stale";
    EXPECT_FALSE(platform::createUniqueDirectory(dir.file("missing/opcua_"), none));
    EXPECT_EQ(none, "");
}

TEST(PlatformFolderCopy, AFolderTreeIsRemovedWithoutFollowingLinks)
{
    TempDir dir;
    writeFile(dir.file("outside"), "outside");
    const std::string tree = dir.file("tree");
    ASSERT_TRUE(platform::createDirectory(tree));
    ASSERT_TRUE(platform::createDirectory(tree + "/sub"));
    writeFile(tree + "/sub/f", "f");
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), (tree + "/link").c_str()), 0);
    // Points back to the folder that holds the tree. Following it would delete the file outside,
    // or walk round in a circle.
    ASSERT_EQ(::symlink(dir.path().c_str(), (tree + "/sub/up").c_str()), 0);
    EXPECT_TRUE(platform::removeFolderTree(tree));
    EXPECT_EQ(platform::entryKind(tree), platform::EntryKind::missing);
    EXPECT_EQ(readFile(dir.file("outside")), "outside");
    EXPECT_FALSE(platform::removeFolderTree(""));
}
