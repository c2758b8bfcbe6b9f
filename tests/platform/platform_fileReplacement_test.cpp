/*
 * Writes over files, links and devices in temporary folders and checks what is left behind:
 * content, permission bits, names and error text. A replacement goes through begin and then finish
 * with the bytes, or through beginByName, a write by the caller to the returned path, and
 * putInPlace. Leaving either sequence early, by abandon or by destruction, must keep the old file
 * and remove the new one. The last test works in a child process and passes its findings back as
 * text, which the parent then matches.
 */
#include "platform/fileReplacement.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "failing_media.h"
#include "test_support.h"

using testsupport::TempDir;
using testsupport::entryNames;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Follows links and keeps the permission bits together with set-user-ID, set-group-ID and sticky.
// The record starts zeroed, so a failed stat reads as mode 0.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The && means finish runs only after a successful begin; either way, error holds the reason of
// the step that failed.
bool replace(const std::string& path, const std::string& bytes, std::string& error)
{
    platform::FileReplacement replacement;
    return replacement.begin(path, error) && replacement.finish(bytes, error);
}

// The umask for one scope.
class Umask {
public:
    // umask can only be read by setting it, so the one call both installs the mask and yields the
    // value to restore. The mask belongs to the whole process.
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

}  // namespace

// What a user relies on when a file is written over: its name, its permission bits (a new file
// gets what the umask leaves), writing through a link, and the other names of a hard link.
TEST(PlatformFileReplacement, KeepsWhatTheFileWas)
{
    TempDir dir;
    const Umask mask(027);
    std::string error;

    ASSERT_TRUE(replace(dir.file("new.txt"), "fresh", error)) << error;
    EXPECT_EQ(readFile(dir.file("new.txt")), "fresh");
    // 0666 without the bits of 027 leaves 0640.
    EXPECT_EQ(modeOf(dir.file("new.txt")), 0640u);

    writeFile(dir.file("private.txt"), "old");
    ::chmod(dir.file("private.txt").c_str(), 0600);
    ASSERT_TRUE(replace(dir.file("private.txt"), "new", error)) << error;
    EXPECT_EQ(readFile(dir.file("private.txt")), "new");
    // A newly created file would have come out as 0640 under this umask, so 0600 shows the old
    // file's bits were carried over.
    EXPECT_EQ(modeOf(dir.file("private.txt")), 0600u);

    std::filesystem::create_directory(dir.file("sub"));
    writeFile(dir.file("sub/target.txt"), "old");
    // A relative target is resolved from the folder of the link, not from the working directory,
    // so the replacement has to find sub/target.txt inside the temporary folder.
    ASSERT_EQ(::symlink("sub/target.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_TRUE(replace(dir.file("link.txt"), "through the link", error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(readFile(dir.file("sub/target.txt")), "through the link");

    // The target does not exist yet: writing through the link must create it in sub and leave the
    // link itself alone.
    ASSERT_EQ(::symlink("sub/later.txt", dir.file("dangling.txt").c_str()), 0);
    ASSERT_TRUE(replace(dir.file("dangling.txt"), "made", error)) << error;
    EXPECT_EQ(readFile(dir.file("sub/later.txt")), "made");

    writeFile(dir.file("one.txt"), "old");
    ASSERT_EQ(::link(dir.file("one.txt").c_str(), dir.file("two.txt").c_str()), 0);
    // Both names share one inode. Renaming a new file over one.txt would split them and leave
    // two.txt with "old", so the bytes have to reach the shared inode.
    ASSERT_TRUE(replace(dir.file("one.txt"), "shared and longer", error)) << error;
    EXPECT_EQ(readFile(dir.file("two.txt")), "shared and longer");
    // Going from 17 bytes to 5 also shows that the file is cut to its new length; otherwise the
    // tail of the longer text would remain.
    ASSERT_TRUE(replace(dir.file("two.txt"), "short", error)) << error;
    EXPECT_EQ(readFile(dir.file("one.txt")), "short");

    // The full listing also catches any temporary file left behind by the replacements above.
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"dangling.txt", "link.txt", "new.txt", "one.txt",
                                                              "private.txt", "sub", "two.txt"}));
    EXPECT_EQ(entryNames(dir.file("sub")), (std::vector<std::string>{"later.txt", "target.txt"}));
}

TEST(PlatformFileReplacement, AbandonedOrRefusedChangesNothing)
{
    TempDir dir;
    writeFile(dir.file("kept.txt"), "old");
    std::string error;
    {
        platform::FileReplacement replacement;
        ASSERT_TRUE(replacement.begin(dir.file("kept.txt"), error)) << error;
        EXPECT_EQ(entryNames(dir.path()).size(), 2u) << "the new file is made beside the old one";
        replacement.abandon();
        EXPECT_FALSE(replacement.active());
        EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"kept.txt"});
        // The same object can begin again after abandon. This time it is left open, so the end of
        // the scope tests the destructor.
        ASSERT_TRUE(replacement.begin(dir.file("kept.txt"), error)) << error;
    }
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"kept.txt"}) << "destroyed unfinished";
    EXPECT_EQ(readFile(dir.file("kept.txt")), "old");

    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("no/folder/x.txt"), "No such file or directory"},
        {dir.path(), "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        platform::FileReplacement replacement;
        EXPECT_FALSE(replacement.begin(c.path, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_FALSE(replacement.active());
    }
    platform::FileReplacement idle;
    // Without a begin there is no target, so finish must report failure.
    EXPECT_FALSE(idle.finish("x", error));
}

// A device is written as it stands: never replaced by a file of that name.
TEST(PlatformFileReplacement, DevicesAreWrittenToAndStayDevices)
{
    std::string error;
    EXPECT_TRUE(replace("/dev/null", "nothing", error)) << error;
    // Linux's /dev/full refuses each write with ENOSPC, which gives a full-disk error without
    // filling a disk.
    EXPECT_FALSE(replace("/dev/full", "too much", error));
    EXPECT_EQ(error, "No space left on device");
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    // Had a new file been renamed over the name, this would now be a regular file.
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    platform::FileReplacement byName;
    std::string writePath;
    ASSERT_TRUE(byName.beginByName("/dev/null", writePath, error)) << error;
    // For a device the path handed to the writer is the device itself, not a new file beside it.
    EXPECT_EQ(writePath, "/dev/null");
    EXPECT_TRUE(byName.putInPlace(error)) << error;
}

// A writer that opens the file itself gets a new file beside the old one to write, renamed over
// it at the end; abandoned, it leaves the old file alone.
TEST(PlatformFileReplacement, AWriterByNameWritesBesideTheFile)
{
    TempDir dir;
    writeFile(dir.file("store.h5"), "old");
    ::chmod(dir.file("store.h5").c_str(), 0640);
    std::string error;
    std::string writePath;
    {
        platform::FileReplacement replacement;
        ASSERT_TRUE(replacement.beginByName(dir.file("store.h5"), writePath, error)) << error;
        EXPECT_EQ(std::filesystem::path(writePath).parent_path(), dir.path());
        // The new file already has the old one's bits before the caller writes to it, not only
        // once it is in place.
        EXPECT_EQ(modeOf(writePath), 0640u);
        writeFile(writePath, "abandoned");
    }
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"store.h5"});
    platform::FileReplacement replacement;
    ASSERT_TRUE(replacement.beginByName(dir.file("store.h5"), writePath, error)) << error;
    writeFile(writePath, "new");
    ASSERT_TRUE(replacement.putInPlace(error)) << error;
    EXPECT_EQ(readFile(dir.file("store.h5")), "new");
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"store.h5"});
}

// A file in a folder that takes no new file, while the file itself may be written, is written in
// place; a size limit or a full disk found before the first byte leaves it as it was. Run as
// another user where the tests run as root (whom no folder refuses).
TEST(PlatformFileReplacement, AFolderThatTakesNoNewFileGetsTheBytesInPlace)
{
    TempDir dir;
    const std::string folder = dir.file("closed");
    std::filesystem::create_directory(folder);
    // Changing user, limiting file size and mounting affect the whole process, and a dropped root
    // identity cannot be regained, so all of it happens in a child.
    const testsupport::ChildOutcome child = testsupport::runInChild([&]() -> std::string {
        const bool tmpfs = testsupport::mountPrivateTmpfs(folder, 64 * 1024);
        const std::string file = folder + "/state.txt";
        writeFile(file, "old content");
        // Root ignores the folder's 0555 mode, so the test would not reach the in-place path.
        // Ownership is changed first, then the group, then the user, because after setuid the
        // process may no longer do the other two. The outer folder changes owner too, since the
        // path to the file passes through it.
        if (::geteuid() == 0) {
            const uid_t nobody = 65534;
            if (::chown(dir.path().c_str(), nobody, nobody) != 0 || ::chown(folder.c_str(), nobody, nobody) != 0 ||
                ::chown(file.c_str(), nobody, nobody) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                return "setup=cannot become another user\n";
        }
        ::chmod(folder.c_str(), 0555);
        std::string seen;
        std::string error;
        // The concatenation takes error by reference and reads it after replace has returned, so
        // the text belongs to this call.
        seen += "written=" + std::to_string(replace(file, "new content, longer than the old", error)) + " " +
                error + "\n";
        seen += "content=" + readFile(file) + "\n";
        // The present 32 bytes fit under this limit and the 100 new ones do not. A write that
        // started before checking would already have damaged the old content.
        testsupport::limitFileSize(40);
        seen += "limited=" + std::to_string(replace(file, std::string(100, 'x'), error)) + " " + error + "\n";
        seen += "after limit=" + readFile(file) + "\n";
        testsupport::limitFileSize(1 << 30);
        if (tmpfs) {
            ::chmod(folder.c_str(), 0755);
            // The folder is opened just long enough to create the filler, then closed again so
            // that the next replacement is still forced to write in place.
            testsupport::fillFileSystem(folder + "/filler");
            ::chmod(folder.c_str(), 0555);
            // 20000 bytes would fit in an empty 64 KiB file system, so the refusal comes from the
            // filler.
            seen += "full=" + std::to_string(replace(file, std::string(20000, 'y'), error)) + " " + error + "\n";
            seen += "after full=" + readFile(file) + "\n";
        }
        std::string names;
        for (const std::string& name : entryNames(folder)) names += name + " ";
        seen += "names=" + names + "\n";
        return seen;
    });
    ASSERT_TRUE(child.exited) << child.signal;
    ASSERT_EQ(child.status, 0) << child.text;
    // A failed change of user says nothing about replacements, so it skips the test instead of
    // failing it.
    if (child.text.rfind("setup=", 0) == 0) GTEST_SKIP() << child.text;
    // The space after 1 is the separator before an empty error text.
    EXPECT_NE(child.text.find("written=1 \ncontent=new content, longer than the old\n"), std::string::npos)
        << child.text;
    EXPECT_NE(child.text.find("limited=0 File too large\nafter limit=new content, longer than the old\n"),
              std::string::npos)
        << child.text;
    // These lines exist only when the private tmpfs could be mounted; without it there is no
    // filler in the folder either.
    if (child.text.find("full=") != std::string::npos) {
        EXPECT_NE(child.text.find("full=0 No space left on device\nafter full=new content, longer than the old\n"),
                  std::string::npos)
            << child.text;
        EXPECT_NE(child.text.find("names=filler state.txt \n"), std::string::npos) << child.text;
    } else {
        EXPECT_NE(child.text.find("names=state.txt \n"), std::string::npos) << child.text;
    }
}
