/*
 * Runs the file, folder, stream and environment functions against the real system and compares
 * their results with what plain POSIX calls, std::filesystem or the testsupport helpers report.
 * Apart from the /dev/full case, tests that touch files build their paths from a TempDir of their
 * own. The current folder and the environment belong to the whole process, so they are changed
 * only under a guard object. Output strings and vectors are often filled with stale data first,
 * which exposes a function that appends to them or forgets to clear them.
 */
#include "core/TKI_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_fstream.h"
#include "test_support.h"
#include "TKI_environmentGuard.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Asks the system directly, so that the check does not depend on the functions under test. The &&
// keeps st_mode from being read when stat failed and left the struct unfilled.
bool isDirectoryOnDisk(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Accepts files and folders alike. As stat follows links, a link whose target is gone counts as
// not existing.
bool existsOnDisk(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}


// Runs a test inside a folder of its own and returns to the previous current folder.
class CurrentDirGuard {
public:
    // The old folder is taken in the initializer, before the body changes it. If the change
    // throws, the destructor does not run, and nothing needs restoring.
    explicit CurrentDirGuard(const std::string& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    // Declare the guard after the TempDir it enters: locals are destroyed in reverse order, so the
    // process leaves the folder before the TempDir object ends.
    ~CurrentDirGuard() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

}  // namespace

TEST(FilesEntries, FileAndFolderTests)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0777), 0);
    // Each row holds a path and the expected answer of both functions. Backslashes count as
    // separators, and "a.txt/" is neither file nor folder because the trailing slash asks for a
    // folder. The last row ends in 0xFF, a byte that cannot occur in UTF-8.
    struct Case {
        std::string path;
        bool file;
        bool folder;
    } cases[] = {
        {dir.file("a.txt"), true, false},
        {dir.path() + "\\a.txt", true, false},
        {dir.file("sub"), false, true},
        {dir.file("sub/"), false, true},
        {dir.path() + "\\sub\\", false, true},
        {dir.file("a.txt/"), false, false},
        {dir.file("missing"), false, false},
        {"", false, false},
        {"/", false, true},
        {dir.path() + "/inv\xFF", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileExists(c.path), c.file) << c.path;
        EXPECT_EQ(directoryExists(c.path), c.folder) << c.path;
    }
}

TEST(FilesEntries, RemoveFileDeletesFilesOnly)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0777), 0);
    EXPECT_TRUE(removeFile(dir.file("a.txt")));
    EXPECT_FALSE(existsOnDisk(dir.file("a.txt")));
    // The file is gone by now, so a missing file is a failure and not a silent success.
    EXPECT_FALSE(removeFile(dir.file("a.txt")));
    // The folder is empty, so a general remove call would succeed in deleting it; the next check
    // shows that it survives.
    EXPECT_FALSE(removeFile(dir.file("sub")));
    EXPECT_TRUE(isDirectoryOnDisk(dir.file("sub")));
    EXPECT_FALSE(removeFile(""));
}

TEST(FilesFolders, CreateDirectoryPathCreatesMissingParents)
{
    TempDir dir;
    EXPECT_TRUE(createDirectoryPath(dir.file("one/two/three")));
    EXPECT_TRUE(isDirectoryOnDisk(dir.file("one/two/three")));
    EXPECT_TRUE(createDirectoryPath(dir.file("one/two/three")));  // existing
    // The result is looked up with forward slashes, which proves that two nested folders were made
    // and not one name containing backslashes.
    EXPECT_TRUE(createDirectoryPath(dir.path() + "\\win\\style\\"));
    EXPECT_TRUE(isDirectoryOnDisk(dir.file("win/style")));
    EXPECT_TRUE(createDirectoryPath(dir.file("double//slash/")));
    EXPECT_TRUE(isDirectoryOnDisk(dir.file("double/slash")));
    EXPECT_FALSE(createDirectoryPath(""));
}

TEST(FilesFolders, CreateDirectoryPathStopsAtAFile)
{
    TempDir dir;
    writeFile(dir.file("plain"), "x");
    // A file can block the path as its last part, as here, or as a parent, as in the next line.
    // Both must fail and leave the file's content alone.
    EXPECT_FALSE(createDirectoryPath(dir.file("plain")));
    EXPECT_FALSE(createDirectoryPath(dir.file("plain/below")));
    EXPECT_EQ(readFile(dir.file("plain")), "x");
    EXPECT_FALSE(createDirectoryPath(dir.path() + "/inv\xFF/x"));
}

TEST(FilesWholeFile, ReadsEveryByteAcrossChunks)
{
    TempDir dir;
    // More than two chunks of 1 MiB, with zero bytes, 0xFF and CR LF.
    const std::string content = testsupport::randomBytes(2 * 1048576 + 12345, 7) + "\r\n\xFF";
    writeFile(dir.file("big.bin"), content);
    // The three old bytes must be replaced. The file has 2097152 + 12345 + 3 = 2109500 bytes, so
    // appending would give 2109503.
    std::vector<unsigned char> bytes = {1, 2, 3};
    ASSERT_TRUE(readFileBytes(dir.file("big.bin"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);

    std::string text = "previous";
    ASSERT_TRUE(readFileToString(dir.file("big.bin"), text));
    EXPECT_EQ(text, content);
}

TEST(FilesWholeFile, EmptyMissingAndFolder)
{
    TempDir dir;
    writeFile(dir.file("empty"), "");
    std::string text = "previous";
    EXPECT_TRUE(readFileToString(dir.file("empty"), text));
    EXPECT_EQ(text, "");

    // The folder is a case apart from the missing file: Linux lets a folder be opened for reading,
    // and only the read itself fails.
    for (const std::string& path : {dir.file("missing"), dir.path(), std::string()}) {
        // Set again in each round, since the previous round has emptied it and the check for
        // clearing would then prove nothing.
        text = "previous";
        EXPECT_FALSE(readFileToString(path, text)) << path;
        EXPECT_EQ(text, "") << path;
        std::vector<unsigned char> bytes = {1};
        EXPECT_FALSE(readFileBytes(path, bytes)) << path;
        EXPECT_TRUE(bytes.empty()) << path;
    }
}

TEST(FilesWholeFile, CanWriteFileKeepsAnExistingFile)
{
    TempDir dir;
    writeFile(dir.file("keep.txt"), "precious content");
    // Opening with a plain "w" mode would answer the question but empty the file, hence the check
    // of the content afterwards.
    EXPECT_TRUE(canWriteFile(dir.file("keep.txt")));
    EXPECT_EQ(readFile(dir.file("keep.txt")), "precious content");

    // Testing a new name has a side effect that callers must expect: an empty file stays behind.
    EXPECT_TRUE(canWriteFile(dir.file("new.txt")));
    EXPECT_EQ(readFile(dir.file("new.txt")), "");

    EXPECT_FALSE(canWriteFile(""));
    EXPECT_FALSE(canWriteFile(dir.file("no/folder/f.txt")));
    EXPECT_FALSE(canWriteFile(dir.path()));
}

TEST(FilesWholeFile, WriteStringToFileReplacesTheContent)
{
    TempDir dir;
    writeFile(dir.file("f.txt"), "a much longer previous content");
    // The new text has 11 bytes and the old one 30, so a write without truncation would leave a
    // visible tail. The mix of LF and CR LF shows that line ends are not converted.
    EXPECT_TRUE(writeStringToFile(dir.file("f.txt"), "new\nlines\r\n"));
    EXPECT_EQ(readFile(dir.file("f.txt")), "new\nlines\r\n");
    // Empty text is a valid write: it empties the file and reports success.
    EXPECT_TRUE(writeStringToFile(dir.file("f.txt"), ""));
    EXPECT_EQ(readFile(dir.file("f.txt")), "");
    EXPECT_FALSE(writeStringToFile(dir.file("no/folder/f.txt"), "x"));
    EXPECT_FALSE(writeStringToFile("", "x"));
}

TEST(FilesWholeFile, WriteStringToFileReportsAFullDevice)
{
    if (!existsOnDisk("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
    // The device opens normally and refuses the data with a "no space" error. With buffered output
    // that error may appear only at the flush or close, so the result has to take those into
    // account.
    EXPECT_FALSE(writeStringToFile("/dev/full", "text the device refuses"));
}

TEST(FilesCopy, CopiesEveryByteAndReplacesTheTarget)
{
    TempDir dir;
    const std::string content = testsupport::randomBytes(1048576 + 99, 3) + "\r\n\x1A\xFF";
    writeFile(dir.file("src.bin"), content);
    // The old target has 3145728 bytes and the source 1048679, so a target that was not truncated
    // would keep about 2 MiB of 'z'.
    writeFile(dir.file("dst.bin"), std::string(3 * 1048576, 'z'));
    EXPECT_TRUE(copyFile(dir.file("src.bin"), dir.file("dst.bin")));
    EXPECT_EQ(readFile(dir.file("dst.bin")), content);
}

TEST(FilesCopy, EmptySourceGivesAnEmptyTarget)
{
    TempDir dir;
    writeFile(dir.file("empty"), "");
    writeFile(dir.file("dst"), "old");
    // No byte is copied here, yet the target must still be emptied and the call must report
    // success.
    EXPECT_TRUE(copyFile(dir.file("empty"), dir.file("dst")));
    EXPECT_EQ(readFile(dir.file("dst")), "");
}

TEST(FilesCopy, MissingSourceIsReportedAndTheTargetLeftAlone)
{
    TempDir dir;
    const std::string source = dir.file("missing.txt");
    const std::string target = dir.file("target.txt");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(copyFile(source, target));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR, cannot open file " + source + " for reading\n");
    // A failed copy must not leave a new empty target, so the source has to be opened before the
    // target is created.
    EXPECT_FALSE(existsOnDisk(target));

    writeFile(target, "kept");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(copyFile(source, target));
    // The message was compared above; this call is needed to end the capture.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(target), "kept");
}

TEST(FilesCopy, UnwritableTargetIsReported)
{
    TempDir dir;
    writeFile(dir.file("src"), "abc");
    // The source is readable and only the target's folder is missing, so the message must name the
    // target and say "writing".
    const std::string target = dir.file("no/folder/dst");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(copyFile(dir.file("src"), target));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR, cannot open file " + target + " for writing\n");
}

TEST(FilesCopy, CopyOntoItselfKeepsTheContent)
{
    TempDir dir;
    writeFile(dir.file("same"), "content");
    // The second path names the same file in another spelling, so comparing the strings would not
    // notice it. Opening the target for writing would then empty the source before it was read.
    EXPECT_TRUE(copyFile(dir.file("same"), dir.path() + "/./same"));
    EXPECT_EQ(readFile(dir.file("same")), "content");
}

TEST(FilesStreams, ReadStreamContentsAppendsEveryByte)
{
    // The length 5 is needed because the text would otherwise end at the zero byte. The 0xFF bytes
    // catch a loop that stores a character in a char and takes it for EOF.
    const std::string content = std::string("a\xFF\0b\xFF", 5);
    std::stringstream stream(content);
    char c;
    stream.get(c);  // the read starts at the beginning whatever the position
    std::string text = "head:";
    EXPECT_TRUE(readStreamContents(stream, text));
    EXPECT_EQ(text, "head:" + content);

    TempDir dir;
    writeFile(dir.file("f.bin"), content + "\xFF");
    TKI_ifstream file(dir.file("f.bin"));
    text.clear();
    EXPECT_TRUE(readStreamContents(file, text));
    EXPECT_EQ(text, content + "\xFF");

    // A stream without a buffer has nothing to read: that counts as success and leaves the text as
    // it was.
    std::istream unbuffered(nullptr);
    text = "x";
    EXPECT_TRUE(readStreamContents(unbuffered, text));
    EXPECT_EQ(text, "x");
}

TEST(FilesStreams, WipeOverwritesTheWholeStream)
{
    std::stringstream stream("0123456789");
    // The wipe writes the character '0', not a zero byte, and keeps the length: ten characters
    // stay ten.
    EXPECT_TRUE(wipeStreamContents(true, &stream));
    EXPECT_EQ(stream.str(), "0000000000");

    std::stringstream letters("abcdefghij");
    EXPECT_TRUE(wipeStreamContents(true, &letters));
    EXPECT_EQ(letters.str(), "0000000000");

    std::stringstream untouched("secret");
    // With the flag false the call succeeds without touching the stream.
    EXPECT_TRUE(wipeStreamContents(false, &untouched));
    EXPECT_EQ(untouched.str(), "secret");
    EXPECT_TRUE(wipeStreamContents(true, nullptr));

    TempDir dir;
    writeFile(dir.file("secret.bin"), "top secret");
    {
        // The mode must not include truncation, or there would be nothing left to overwrite. The
        // enclosing block closes the file, so the data is on disk before it is read back.
        TKI_fstream file(dir.file("secret.bin"), TKI_modeIn | TKI_modeOut | TKI_modeBinary);
        ASSERT_TRUE(file.is_open());
        EXPECT_TRUE(wipeStreamContents(true, &file));
    }
    EXPECT_EQ(readFile(dir.file("secret.bin")), "0000000000");

    TKI_ifstream readOnly(dir.file("secret.bin"));
    EXPECT_FALSE(wipeStreamContents(true, &readOnly));
}

TEST(FilesLocations, CurrentDirAndModuleFile)
{
    EXPECT_EQ(getCurrentDir(), std::filesystem::current_path().string());
    TempDir dir;
    {
        CurrentDirGuard inside(dir.path());
        // The system reports the current folder with links resolved, so the expected path is made
        // canonical too.
        EXPECT_EQ(getCurrentDir(), std::filesystem::canonical(dir.path()).string());
    }
    // The runtime is linked into this test program, so its own file is the program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // An address inside a module is enough to find its file; here the function's own address
    // serves.
    EXPECT_EQ(getModuleFilePath(reinterpret_cast<const void*>(&getModuleFilePath)), self);
    EXPECT_EQ(getModuleFilePath(nullptr), "");
}

TEST(FilesEnvironment, GetEnvVar)
{
    TestEnvironmentGuard env({"ZELINT_TEST_VAR"});
    std::string value = "stale";
    // A null value unsets the variable, which must give false and clear the stale text.
    env.set("ZELINT_TEST_VAR", nullptr);
    EXPECT_FALSE(getEnvVar("ZELINT_TEST_VAR", value));
    EXPECT_EQ(value, "");
    env.set("ZELINT_TEST_VAR", "caf\xC3\xA9");
    EXPECT_TRUE(getEnvVar("ZELINT_TEST_VAR", value));
    EXPECT_EQ(value, "caf\xC3\xA9");
    env.set("ZELINT_TEST_VAR", "");
    value = "stale";
    // Set but empty still counts as found, so only the return value tells it from an unset
    // variable.
    EXPECT_TRUE(getEnvVar("ZELINT_TEST_VAR", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(getEnvVar("", value));
    EXPECT_FALSE(getEnvVar("ZELINT_TEST_VAR\xFF", value));
}

TEST(FilesEnvironment, TempFolderOrder)
{
    TestEnvironmentGuard env({"TEMP", "TMP", "TMPDIR"});
    // The order is TEMP, TMP, TMPDIR, then "/tmp". An empty value is skipped like an unset one, as
    // the third row shows with an empty TEMP.
    struct Case {
        const char* temp;
        const char* tmp;
        const char* tmpdir;
        const char* expected;
    } cases[] = {
        {"/t/temp", "/t/tmp", "/t/tmpdir", "/t/temp"},
        {nullptr, "/t/tmp", "/t/tmpdir", "/t/tmp"},
        {"", "/t/tmp", nullptr, "/t/tmp"},
        {nullptr, nullptr, "/t/tmpdir", "/t/tmpdir"},
        {"", "", "", "/tmp"},
        {nullptr, nullptr, nullptr, "/tmp"},
    };
    for (const Case& c : cases) {
        // All three are set in each round, nulls included, so that no value from the row before
        // remains.
        env.set("TEMP", c.temp);
        env.set("TMP", c.tmp);
        env.set("TMPDIR", c.tmpdir);
        EXPECT_EQ(getTempFolder(), c.expected);
    }
}

TEST(FilesInstallationMarker, FirstLineBecomesTheFolder)
{
    const std::string longFolder = "/opt/" + std::string(300, 'k');
    // Only the first line counts; backslashes become slashes and a trailing one is dropped. "/"
    // therefore ends up empty and gives false, like an empty first line. The folders are not
    // created, so the result must not depend on their existence.
    struct Case {
        std::string content;
        bool result;
        std::string folder;
    } cases[] = {
        {"C:\\Program Files\\Tool\\\nsecond line\n", true, "C:/Program Files/Tool"},
        {"/opt/tool/\r\n", true, "/opt/tool"},
        {"/opt/tool", true, "/opt/tool"},
        {longFolder + "\n", true, longFolder},  // read whole, however long
        {"\nsecond", false, ""},
        {"", false, ""},
        {"/", false, ""},
    };
    TempDir dir;
    // The marker is looked up by its bare name in the current folder, so the test has to move into
    // its own folder first.
    CurrentDirGuard inside(dir.path());
    for (const Case& c : cases) {
        writeFile("KVT_installdir.txt", c.content);
        std::string folder = "previous";
        EXPECT_EQ(readInstallationMarker(folder), c.result) << c.content;
        EXPECT_EQ(folder, c.folder) << c.content;
    }
    ASSERT_EQ(::unlink("KVT_installdir.txt"), 0);
    std::string folder = "unchanged";
    // A missing marker leaves the caller's string alone, whereas a marker with an empty first line
    // clears it.
    EXPECT_FALSE(readInstallationMarker(folder));
    EXPECT_EQ(folder, "unchanged");
}
