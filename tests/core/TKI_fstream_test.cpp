/*
 * Checks how runtime mode numbers turn into stdio mode texts and how the file streams behave on
 * real files when they are opened, reopened, closed or given unusable paths. Results are mostly
 * observed from outside the stream, by reading the file back, listing the folder or counting open
 * descriptors. Written data may sit in a buffer until the file is closed, so a writer leaves its
 * scope, is closed or is reopened before readFile looks at its file.
 */
#include "core/TKI_fstream.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <type_traits>

#include "test_support.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The runtime's mode numbers differ from std::ios_base::openmode; mixing them up must not compile.
static_assert(!std::is_constructible<TKI_ofstream, std::string, std::ios_base::openmode>::value,
              "an std::ios_base::openmode must not be taken for a runtime mode number");
// The const char* form is checked as well, because each path overload could let the wrong type in
// by itself.
static_assert(!std::is_constructible<TKI_fstream, const char*, std::ios_base::openmode>::value,
              "an std::ios_base::openmode must not be taken for a runtime mode number");
// Callers that pass the literal 50 would silently get another mode if one of these values changed,
// so the sum is fixed at compile time.
static_assert(TKI_modeOut + TKI_modeTrunc + TKI_modeBinary == 50, "callers pass 50 for out + trunc + binary");

namespace {

// The count includes "." and ".." and the descriptor opendir itself uses. Only the difference
// between two calls means anything, not the number itself.
int openDescriptorCount()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
}

// get keeps white space and line ends, which >> would skip. The loop ends with both the
// end-of-file and fail flags set, so the stream must be reopened or cleared before it can be read
// again.
std::string readAll(std::istream& in)
{
    std::string text;
    char c;
    while (in.get(c)) text += c;
    return text;
}

}  // namespace

TEST(FileStreamModes, MapsEveryModeToItsStdioText)
{
    const int in = TKI_modeIn, out = TKI_modeOut, ate = TKI_modeAte, app = TKI_modeApp,
              trunc = TKI_modeTrunc, bin = TKI_modeBinary;
    // Append decides first: with in it gives "a+", without it "a", whether or not out is set.
    // Truncation needs out and cannot be joined with append. Binary adds a final "b", so in | out
    // | bin gives "r+b". An unknown bit such as 64 makes the whole mode invalid, which is
    // expressed by an empty text.
    struct Case {
        int mode;
        const char* text;
    } cases[] = {
        {in, "r"},
        {out, "w"},
        {out | trunc, "w"},
        {in | out, "r+"},
        {app, "a"},
        {out | app, "a"},
        {in | app, "a+"},
        {in | out | app, "a+"},
        {in | out | trunc, "w+"},
        {in | bin, "rb"},
        {out | bin, "wb"},
        {out | trunc | bin, "wb"},
        {in | out | bin, "r+b"},
        {app | bin, "ab"},
        {out | app | bin, "ab"},
        {in | app | bin, "a+b"},
        {in | out | app | bin, "a+b"},
        {in | out | trunc | bin, "w+b"},
        // ate has no effect at all
        {out | ate, "w"},
        {in | ate | bin, "rb"},
        // combinations without a text
        {0, ""},
        {bin, ""},
        {ate, ""},
        {trunc, ""},
        {in | trunc, ""},
        {app | trunc, ""},
        {out | app | trunc, ""},
        {in | out | app | trunc, ""},
        {64, ""},
        {out | 64, ""},
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fopenModeString(c.mode), c.text) << "mode " << c.mode;
}

TEST(FileStreamUtf8, NonAsciiNameIsStoredAsItsUtf8Bytes)
{
    TempDir dir;
    // The literal is split after \xB1 because a hex escape takes in as many hex digits as follow,
    // and the "a" of "and" is one.
    const std::string name = "\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC.txt";  // "ñandú €.txt"
    const std::string path = dir.path() + "/" + name;
    const std::string content = "line one\r\nline two\n\xFF\x00 end";
    {
        TKI_ofstream out(path, TKI_modeBinary);
        ASSERT_TRUE(out.is_open());
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        ASSERT_TRUE(out.good());
    }
    // The system's own listing shows exactly those bytes as the name.
    auto listing = testsupport::runCommand("LC_ALL=C ls -1 " + testsupport::shellQuote(dir.path()));
    ASSERT_EQ(listing.exitCode, 0);
    EXPECT_EQ(listing.output, name + "\n");
    EXPECT_EQ(readFile(path), content);

    TKI_ifstream in(path);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(readAll(in), content);

    std::FILE* file = fopenUtf8(path, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'l');
    std::fclose(file);
}

TEST(FileStreamUtf8, InvalidUtf8PathOrModeFailsToOpen)
{
    TempDir dir;
    const std::string bad = dir.path() + "/bad\xFF\xFEname.txt";
    // ED A0 80 would be the surrogate U+D800, which UTF-8 forbids although the bytes have the
    // pattern of a three-byte character.
    const std::string surrogate = dir.path() + "/sur\xED\xA0\x80.txt";
    for (const std::string& path : {bad, surrogate}) {
        EXPECT_EQ(fopenUtf8(path, "w"), nullptr);
        TKI_ofstream out(path, TKI_modeOut);
        EXPECT_FALSE(out.is_open());
        EXPECT_TRUE(out.fail());
    }
    // An empty mode has to be refused here, since that is what fopenModeString returns for a
    // combination it does not support.
    EXPECT_EQ(fopenUtf8(dir.path() + "/good.txt", ""), nullptr);
    EXPECT_EQ(fopenUtf8(dir.path() + "/good.txt", "w\xFF"), nullptr);
    auto listing = testsupport::runCommand("ls -A " + testsupport::shellQuote(dir.path()));
    // The listing includes hidden names, so a file created under a repaired or shortened name
    // would show up as well.
    EXPECT_EQ(listing.output, "") << "no file may have been created";
}

TEST(FileStreamUtf8, BackslashesAreSeparators)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "abc");
    // On Linux a backslash is an ordinary character in a file name, so without conversion the open
    // would look for a different file.
    std::string path = dir.path() + "\\a.txt";
    TKI_ifstream in(path);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(readAll(in), "abc");
}

TEST(FileStreamOpen, ReadingStreamKeepsCarriageReturns)
{
    TempDir dir;
    writeFile(dir.file("crlf.txt"), "a\r\nb\r\n");
    TKI_ifstream in(dir.file("crlf.txt"));
    std::string line;
    // getline removes only the LF, so the CR stays at the end of the line when the stream does no
    // conversion.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "a\r");
}

TEST(FileStreamOpen, WritingModesEmptyOrAppend)
{
    TempDir dir;
    const std::string path = dir.file("f.txt");
    // The output stream adds out to the mode it is given. That is why 0 and TKI_modeTrunc alone
    // work here, although neither has a stdio text of its own.
    struct Case {
        int mode;
        const char* expected;
    } cases[] = {
        {TKI_modeOut, "new"},
        {0, "new"},
        {TKI_modeOut | TKI_modeAte, "new"},  // emptied, not positioned at the end
        {TKI_modeTrunc, "new"},
        {TKI_modeApp, "oldnew"},
        {TKI_modeOut | TKI_modeApp | TKI_modeBinary, "oldnew"},
    };
    for (const Case& c : cases) {
        // Written anew for each row, so that "oldnew" can only come from appending to this
        // content.
        writeFile(path, "old");
        {
            TKI_ofstream out(path, c.mode);
            ASSERT_TRUE(out.is_open()) << c.mode;
            out << "new";
        }
        EXPECT_EQ(readFile(path), c.expected) << "mode " << c.mode;
    }
}

TEST(FileStreamOpen, ModesWithoutTextFailAndTouchNothing)
{
    TempDir dir;
    const std::string path = dir.file("f.txt");
    writeFile(path, "keep");
    // TKI_fstream adds no direction of its own, so 0 and TKI_modeTrunc fail here while
    // TKI_ofstream accepts them. The file must keep its content after each failure.
    for (int mode : {TKI_modeTrunc, TKI_modeIn | TKI_modeTrunc, 0, 64}) {
        TKI_fstream stream(path, mode);
        EXPECT_FALSE(stream.is_open()) << mode;
        EXPECT_TRUE(stream.fail()) << mode;
    }
    EXPECT_EQ(readFile(path), "keep");
}

TEST(FileStreamOpen, MissingFileOrFolderSetsFailFlag)
{
    TempDir dir;
    // The C library can open a folder for reading on Linux and fail only at the first read, so the
    // open itself has to reject it.
    for (const std::string& path : {dir.file("missing.txt"), dir.path(), std::string()}) {
        TKI_ifstream in(path);
        EXPECT_FALSE(in.is_open()) << path;
        EXPECT_TRUE(in.fail()) << path;
        char c;
        EXPECT_FALSE(in.get(c)) << path;
    }
    EXPECT_EQ(fopenUtf8(dir.path(), "rb"), nullptr);
}

TEST(FileStreamOpen, NullPathOnlyCloses)
{
    TempDir dir;
    TKI_ofstream out(dir.file("f.txt"), TKI_modeOut);
    out << "pending";
    // A null path still closes the file held so far and leaves the stream without one.
    out.open(static_cast<const char*>(nullptr), TKI_modeOut);
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(readFile(dir.file("f.txt")), "pending");  // flushed by the close
}

TEST(FileStreamOpen, ReopeningClosesTheFirstFileAlsoWhenTheSecondFails)
{
    TempDir dir;
    // Taken before the stream exists, so an equal count later proves that the first file was
    // closed and the failed open kept nothing.
    const int before = openDescriptorCount();
    TKI_ofstream out(dir.file("first.txt"), TKI_modeOut);
    out << "first";
    out.open(dir.file("no/such/folder.txt"), TKI_modeOut);
    EXPECT_FALSE(out.is_open());
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(readFile(dir.file("first.txt")), "first");
    EXPECT_EQ(openDescriptorCount(), before);

    // The stream still carries the fail flag from the failed open; a successful open must clear
    // it, or the next write would be dropped.
    out.open(dir.file("second.txt"), TKI_modeOut);
    EXPECT_TRUE(out.is_open());
    EXPECT_TRUE(out.good());
    out << "second";
    out.close();
    EXPECT_EQ(readFile(dir.file("second.txt")), "second");
}

TEST(FileStreamOpen, SuccessfulOpenClearsAnEarlierEndOfFile)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    TKI_ifstream in(dir.file("a.txt"));
    EXPECT_EQ(readAll(in), "x");
    EXPECT_TRUE(in.eof());
    // Binary alone has no stdio text, but the input stream adds in, which gives "rb". Unless the
    // open cleared the old flags, the second readAll would return nothing.
    in.open(dir.file("a.txt"), TKI_modeBinary);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(readAll(in), "x");
}

TEST(FileStreamOpen, OpenAddsTheDirectionOfTheStream)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "abc");
    TKI_ifstream in;
    in.open(dir.file("a.txt"), 0);  // "r"
    EXPECT_TRUE(in.is_open());
    EXPECT_EQ(readAll(in), "abc");

    TKI_ofstream out;
    // The output stream adds out, and out | app still means "a", so "def" lands behind "abc".
    out.open(dir.file("a.txt"), TKI_modeApp);  // "a"
    out << "def";
    out.close();
    EXPECT_EQ(readFile(dir.file("a.txt")), "abcdef");
}

TEST(FileStreamOpen, ReadAndWriteThroughOneStream)
{
    TempDir dir;
    writeFile(dir.file("rw.bin"), "0123456789");
    TKI_fstream stream(dir.file("rw.bin"), TKI_modeIn | TKI_modeOut | TKI_modeBinary);
    ASSERT_TRUE(stream.is_open());
    // This mode is "r+b", which keeps the content. Position 4 is the '4', so "AB" replaces "45"
    // and the length stays ten.
    stream.seekp(4);
    stream << "AB";
    // A file stream needs a seek between writing and reading; this one also goes back to the
    // start.
    stream.seekg(0);
    EXPECT_EQ(readAll(stream), "0123AB6789");
}

TEST(FileStreamClose, EveryFileIsClosedOnceAndNoneLeaks)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "abc");
    const int before = openDescriptorCount();
    // Each round lets go of a file in three ways: by reopening, by close and by the destructor.
    // One leak per round would raise the count by 50.
    for (int i = 0; i < 50; ++i) {
        TKI_ifstream in(dir.file("a.txt"));
        in.open(dir.file("a.txt"), 0);
        in.close();
        in.close();  // a stream without a file is left unchanged
        EXPECT_FALSE(in.is_open());
        in.open(dir.file("a.txt"), TKI_modeBinary);
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(FileStreamClose, OutputThatCannotBeWrittenIsReported)
{
    TKI_ofstream out("/dev/full", TKI_modeOut);
    if (!out.is_open()) GTEST_SKIP() << "/dev/full is not available";
    out << "data that the device refuses";
    // The short text fits in the buffer, so the device's refusal appears only when close flushes
    // it. Close must set the fail flag and still release the file.
    out.close();
    EXPECT_TRUE(out.fail());
    EXPECT_FALSE(out.is_open());
}

TEST(FileStreamSeek, SeekToEndPositionsFromTheEnd)
{
    TempDir dir;
    writeFile(dir.file("a.bin"), "0123456789");
    std::FILE* file = fopenUtf8(dir.file("a.bin"), "rb");
    ASSERT_NE(file, nullptr);
    // The offset counts from the end: 10 - 3 = 7, so the next byte is '7'. With 0 the next read
    // meets the end of the file.
    EXPECT_EQ(seekToEnd(file, -3), 0);
    EXPECT_EQ(std::fgetc(file), '7');
    EXPECT_EQ(seekToEnd(file, 0), 0);
    EXPECT_EQ(std::fgetc(file), EOF);
    // 10 - 100 lies before the start of the file, so the seek fails with a nonzero result.
    EXPECT_NE(seekToEnd(file, -100), 0);
    std::fclose(file);
}
