// TKI_xmlWrapper::load: reading a file, the root-name and version checks and their messages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

const std::string H = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// message is the complete error text of a refused row; accepted rows leave it empty and are
// compared with the caller's text instead.
struct VersionCase {
    const char* rootAttributes;
    const char* required;
    bool accepted;
    std::string message;
};

TEST(XmlLoadChecks, VersionAgainstTheRequiredOne)
{
    // Shared ending of the two messages for a root whose version is absent or empty.
    const std::string expected13 = " A version compatible with '1.3' is expected.\n";
    // The first number must be equal and the second must not exceed the required one: against 1.3,
    // version 1.0 passes, while 1.4, 2.0 and 0.9 fail. A third number, as in 1.3.7, does not
    // matter. A version with one number or with trailing letters cannot be read, and an unreadable
    // required version fails too.
    const VersionCase cases[] = {
        {"version=\"1.2\"", "1.3", true, ""},
        {"version=\"1.3\"", "1.3", true, ""},
        {"version=\"1.3.7\"", "1.3", true, ""},
        {"version=\"1.0\"", "1.3", true, ""},
        {"version=\"1.4\"", "1.3", false, "XML file version is '1.4' and should be '1.3'\n"},
        {"version=\"2.0\"", "1.3", false, "XML file version is '2.0' and should be '1.3'\n"},
        {"version=\"0.9\"", "1.3", false, "XML file version is '0.9' and should be '1.3'\n"},
        {"version=\"1\"", "1.3", false, "Problems reading XML file version\n"},
        {"version=\"1.3a\"", "1.3", false, "Problems reading XML file version\n"},
        {"version=\"\"", "1.3", false, "XML file version attribute is empty." + expected13},
        {"other=\"1.3\"", "1.3", false, "XML file has no version attribute in its root." + expected13},
        {"version=\"1.3\"", "x", false, "Problems reading required version\n"},
        {"", "", true, ""},  // no required version: nothing is checked
    };
    TempDir dir;
    const std::string path = dir.file("v.xml");
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.rootAttributes);
        writeFile(path, H + "<cfg " + c.rootAttributes + "><item/></cfg>");
        TKI_xmlWrapper document;
        // A successful load must not touch this text, and a refusal must replace it rather than
        // append.
        std::string errors = "caller text";
        EXPECT_EQ(document.load(path, "cfg", c.required, errors), c.accepted);
        EXPECT_EQ(errors, c.accepted ? "caller text" : c.message);
        // The tree stays available even when the version is refused, so false from load does not
        // imply an empty document.
        ASSERT_NE(document.getRoot(), nullptr);
        EXPECT_EQ(document.getRoot()->firstChild()->nodeName(), "item");
    }
}

TEST(XmlLoadChecks, RootNameIsCheckedAfterTheVersionAndWins)
{
    TempDir dir;
    const std::string path = dir.file("r.xml");
    // This root fails both checks, with the wrong name and with 1.4 against 1.3. Only the name
    // message may remain, so it replaces the version message.
    writeFile(path, H + "<other version=\"1.4\"/>");
    TKI_xmlWrapper document;
    std::string errors;
    EXPECT_FALSE(document.load(path, "cfg", "1.3", errors));
    EXPECT_EQ(errors, "XML file type is 'other' and should be 'cfg'\n");

    // Names compare byte for byte.
    writeFile(path, H + "<CFG version=\"1.3\"/>");
    EXPECT_FALSE(document.load(path, "cfg", "1.3", errors));
    EXPECT_EQ(errors, "XML file type is 'CFG' and should be 'cfg'\n");
    // The file still holds CFG: an empty expected name switches the name check off while the
    // version is still checked.
    EXPECT_TRUE(document.load(path, "", "1.3", errors));
}

TEST(XmlLoadChecks, UnreadableAndMalformedFiles)
{
    TempDir dir;
    TKI_xmlWrapper document;
    std::string errors;
    // A file that cannot be read says why: not there, a folder, or the system's refusal (root
    // reads every file, so that row needs another user).
    const std::string missing = dir.file("missing.xml");
    EXPECT_FALSE(document.load(missing, "cfg", "1.3", errors));
    EXPECT_EQ(errors, "Unable to load '" + missing + "': the file does not exist");
    // Opening a folder for reading can succeed on POSIX systems, so this case needs its own
    // message.
    EXPECT_FALSE(document.load(dir.path(), "cfg", "1.3", errors));
    EXPECT_EQ(errors, "Unable to load '" + dir.path() + "': it is a folder");
    if (::geteuid() != 0) {
        const std::string locked = dir.file("locked.xml");
        writeFile(locked, H + "<cfg version=\"1.3\"/>");
        // Mode 0 takes the read permission from the owner as well, and the expected text ends with
        // the system's wording for that error.
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        EXPECT_FALSE(document.load(locked, "cfg", "1.3", errors));
        EXPECT_EQ(errors, "Unable to load '" + locked + "': Permission denied");
    }

    const std::string bad = dir.file("bad.xml");
    writeFile(bad, H + "<cfg version=\"1.3\">\n  <a></b>\n</cfg>");
    EXPECT_FALSE(document.load(bad, "cfg", "1.3", errors));
    EXPECT_EQ(errors, "Problems reading file '" + bad +
                          "'.\nTerminal node without started node. 'b' (line: 3, column: 9)\n"
                          "Expected node was 'a'.\n");

    const std::string empty = dir.file("empty.xml");
    writeFile(empty, "");
    EXPECT_FALSE(document.load(empty, "", "", errors));
    // Unlike the other parse messages here, this one has no newline at its end.
    EXPECT_EQ(errors, "Problems reading file '" + empty + "'.\nString is empty");

    // A header without any element is refused before the root checks could look at a root.
    const std::string headerOnly = dir.file("header.xml");
    writeFile(headerOnly, H);
    EXPECT_FALSE(document.load(headerOnly, "cfg", "1.3", errors));
    EXPECT_EQ(errors,
              "Problems reading file '" + headerOnly + "'.\nNo nodes have been found in the file.\n");
    EXPECT_EQ(document.getRoot(), nullptr);
}

TEST(XmlLoadChecks, FileThatCannotBeReadLeavesNoEarlierTree)
{
    TempDir dir;
    const std::string path = dir.file("first.xml");
    // The ISO-8859-1 header and setEnc below move both flags away from their defaults; otherwise
    // the checks after the failed load would pass without any reset.
    writeFile(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<cfg version=\"1.3\"/>");
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.load(path, "cfg", "1.3", errors)) << errors;
    ASSERT_NE(document.getRoot(), nullptr);
    EXPECT_FALSE(document.isUTF_8());
    document.setEnc(true);

    // The caller that walks the document after a failed load finds nothing of the first file.
    const std::string missing = dir.file("missing.xml");
    EXPECT_FALSE(document.load(missing, "cfg", "1.3", errors));
    EXPECT_EQ(errors, "Unable to load '" + missing + "': the file does not exist");
    EXPECT_EQ(document.getRoot(), nullptr);
    // A load that never gets to parse must still drop the tree and put the flags back to UTF-8 and
    // not encrypted.
    EXPECT_TRUE(document.isUTF_8());
    EXPECT_FALSE(document.enc());
}

TEST(XmlLoadChecks, UnicodeFileNameAndBackslashSeparators)
{
    TempDir dir;
    // The name has a blank and letters outside ASCII, which must reach the file system unchanged.
    const std::string path = dir.file("configuración ñ.xml");
    writeFile(path, H + "<cfg version=\"1.1\"/>");
    TKI_xmlWrapper document;
    std::string errors;
    EXPECT_TRUE(document.load(path, "cfg", "1.3", errors)) << errors;
    // Each separator of the path is swapped. On POSIX systems a backslash is an ordinary character
    // in a file name, so the load works only if the path is converted back before the file is
    // opened.
    std::string backslashed = path;
    for (char& c : backslashed) {
        if (c == '/') {
            c = '\\';
        }
    }
    EXPECT_TRUE(document.load(backslashed, "cfg", "1.3", errors)) << errors;
}

}  // namespace
