/*
 * Runs the path helpers and the '+' escape for upper-case letters over tables of inputs and
 * expected results. Each table is local to its test, and the comparisons inside the loops print
 * the input, so a failing row can be told from its neighbours. The tests share no state, so rows
 * and tests can be added or moved freely.
 */
#include "core/TKI_pathText.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathTextAbsolute, RecognisesAbsoluteForms)
{
    struct Case {
        const char* path;
        bool absolute;
    };
    // The backslash rows fix where the network form begins: two backslashes alone are still
    // relative, and one character more makes the path absolute. A single leading backslash does
    // not count, unlike a single leading '/'.
    const Case cases[] = {
        {"", false},
        {"C:/x", true},
        {"a:b", true},
        {"dir/a:b", true},         // a ':' anywhere
        {"/x", true},              // leading '/'
        {"/", true},
        {"x", false},
        {"x/y", false},
        {"\\\\x", true},           // two backslashes and more
        {"\\\\", false},           // exactly two backslashes
        {"\\x", false},
        {"./x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(PathTextNormalise, ForwardSlashesAndCollapsedRuns)
{
    struct Case {
        const char* path;
        const char* forward;
        const char* backward;
    };
    const Case cases[] = {
        {"", "", ""},
        {"a", "a", "a"},
        {"a\\\\b//c", "a/b/c", "a\\b\\c"},
        {"C://d", "C:/d", "C:\\d"},
        {"C:\\dir\\\\file.txt", "C:/dir/file.txt", "C:\\dir\\file.txt"},
        {"///x", "/x", "\\x"},
        {"a////b\\\\\\\\c", "a/b/c", "a\\b\\c"},
        // A network name given with backslashes keeps its two leading separators ...
        {"\\\\host\\share", "//host/share", "\\\\host\\share"},
        {"\\\\host\\\\share//x", "//host/share/x", "\\\\host\\share\\x"},
        // ... the same name given with forward slashes loses one.
        {"//host/share", "/host/share", "\\host\\share"},
        {"dir/", "dir/", "dir\\"},
        {"/", "/", "\\"},
        {"\\\\", "/", "\\"},
    };
    // The function rewrites its argument in place, so each of the three runs needs a fresh copy of
    // the input. A second pass over a result can change it again: \\host\share becomes
    // //host/share, and that would then become /host/share.
    for (const Case& c : cases) {
        std::string forward = c.path;
        EXPECT_TRUE(normalizePathSeparators(forward, true));
        EXPECT_EQ(forward, c.forward) << c.path;
        // Leaving out the second argument has to mean forward slashes, the same as passing true.
        std::string byDefault = c.path;
        EXPECT_TRUE(normalizePathSeparators(byDefault));
        EXPECT_EQ(byDefault, c.forward) << c.path;
        std::string backward = c.path;
        EXPECT_TRUE(normalizePathSeparators(backward, false));
        EXPECT_EQ(backward, c.backward) << c.path;
    }
}

TEST(PathTextSplit, DirectoryFileNameAndExtension)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* fileName;
        const char* extension;
    };
    // The directory comes back with forward slashes and keeps its last separator, so "a//b" gives
    // "a/" and "b". The extension begins at the first '.' of the file name, which makes it
    // ".tar.gz" for "a.tar.gz". A '.' in a folder name, as in "a.b/c", does not count.
    const Case cases[] = {
        {"", "", "", ""},
        {"file.txt", "", "file.txt", ".txt"},
        {"a\\b.txt", "a/", "b.txt", ".txt"},
        {"a/b/c.txt", "a/b/", "c.txt", ".txt"},
        {"a/b\\c.txt", "a/b/", "c.txt", ".txt"},
        {"a\\b/c", "a/b/", "c", ""},
        {"a//b", "a/", "b", ""},
        {"/x", "/", "x", ""},
        {"dir/", "dir/", "", ""},
        {"C:\\dir\\x.y", "C:/dir/", "x.y", ".y"},
        {"a.b/c", "a.b/", "c", ""},
        {".hidden", "", ".hidden", ".hidden"},
        {"dir/a.tar.gz", "dir/", "a.tar.gz", ".tar.gz"},
        {"dir.d\\a.tar.gz", "dir.d/", "a.tar.gz", ".tar.gz"},
        {"name.", "", "name.", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(pathFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    }
}

TEST(PathTextSplit, TrailingSeparatorOfEitherKind)
{
    for (const char* path : {"/", "a/", "a\\", "C:\\dir\\"}) EXPECT_TRUE(endsWithPathSeparator(path)) << path;
    for (const char* path : {"", "a", "/a", "a/b.txt"}) EXPECT_FALSE(endsWithPathSeparator(path)) << path;
}

TEST(PathTextEscape, UpperCaseLettersAreEscapedAndRestored)
{
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The '+' stands before a whole code point, not before each byte: C3 84 becomes '+' followed
    // by C3 A4. Each row is checked in both directions, so a text with a '+' of its own does not
    // belong here.
    const Case cases[] = {
        {"", ""},
        {"abc_12", "abc_12"},
        {"ABc", "+a+bc"},
        {"Model.Sub", "+model.+sub"},
        {"\xC3\x84x\xC3\x96", "+\xC3\xA4x+\xC3\xB6"},   // Ä x Ö
        {"\xCE\xA3", "+\xCF\x83"},                      // Greek capital sigma
        {"\xE1\xB2\x90", "+\xE1\x83\x90"},              // Georgian Mtavruli U+1C90
        {"\xF0\x90\x90\x80", "+\xF0\x90\x90\xA8"},      // Deseret U+10400
        // An upper-case letter without a lower-case mapping is still marked.
        {"\xF0\x9D\x90\x80", "+\xF0\x9D\x90\x80"},      // U+1D400 mathematical bold A
        {"\xC3\x9F", "\xC3\x9F"},                       // ß is lower case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeUpperCase(c.text), c.escaped) << c.text;
        EXPECT_EQ(unescapeUpperCase(c.escaped), c.text) << c.escaped;
    }
}

TEST(PathTextEscape, UnescapeHandlesPlusSigns)
{
    struct Case {
        const char* text;
        const char* unescaped;
    };
    // In "+++a" the first two '+' are each followed by another '+', so they are copied, and only
    // the third one acts on the 'a'. That gives "++A".
    const Case cases[] = {
        {"+a+bc", "ABc"},
        {"a++b", "a+B"},   // the second '+' is examined in turn
        {"+", "+"},        // a '+' at the end is copied
        {"a+", "a+"},
        {"++", "++"},
        {"+++a", "++A"},
        {"+1", "1"},       // a code point without case loses its '+'
        {"+\xC3\xA4", "\xC3\x84"},
        {"+A", "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unescapeUpperCase(c.text), c.unescaped) << c.text;

    // A '+' already in a name is not escaped, so it does not come back.
    EXPECT_EQ(escapeUpperCase("a+b"), "a+b");
    EXPECT_EQ(unescapeUpperCase(escapeUpperCase("a+b")), "aB");
}

TEST(PathTextEscape, InvalidUtf8PassesUnchanged)
{
    // One bad sequence makes the whole text come back as it was, even when valid letters stand
    // before it: "AB\x80" does not become "+a+b\x80". The rows hold stray continuation bytes,
    // sequences cut short, an encoded surrogate (ED A0 80) and an overlong form (C0 80).
    const std::string bad[] = {
        "AB\x80",
        "\xC3",
        "A\xED\xA0\x80z",
        "+\x80",      // invalid right after a '+'
        "x+\xE2\x82",
        "\xC0\x80+a",
    };
    for (const std::string& text : bad) {
        EXPECT_EQ(escapeUpperCase(text), text) << testing::PrintToString(text);
        EXPECT_EQ(unescapeUpperCase(text), text) << testing::PrintToString(text);
    }
}
