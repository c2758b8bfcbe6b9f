/*
 * Checks writing and reading of the usedInputFiles XML record, which lists input files, variables
 * and bound law names. writeUsedInputFiles_1_0 takes them from three global collections, and
 * readUsedInputFiles fills the same three again. A successful write empties the file registry but
 * leaves the other two, so a round trip needs its copies taken before the write.
 * ClearedCollections empties all three around each test. Some records are also read by xmllint or
 * Python, so that an escaping mistake shared by writer and reader cannot cancel itself out.
 */
#include "deckfiles/TKI_usedInputFilesRecord.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "../core/INTEG_testModel.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_boundLawVariableNames.h"
#include "deckfiles/TKI_globalDeckVarMap.h"
#include "test_support.h"

using testsupport::CommandResult;
using testsupport::TempDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::writeFile;

namespace {

// Ends with a slash, as the tests append bare file names to it.
const std::string kFixtures = std::string(TEST_DATA_DIR) + "/usedInputFiles/";
// This is a plain C string, so expected texts wrap it in std::string first; + cannot join it to a
// literal directly.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

void clearCollections()
{
    usedInputFileRegistry().clear();
    globalDeckVarMap.clear();
    boundLawVariableNames.clear();
}

// The visibility words go through the setters, so the record holds PUBLIC with code 1 and NO with
// code 3. A test that needs another word calls the setter again afterwards.
TKI_deckVar deckVar(const char* name, const char* category, const char* value = "",
                    const char* candidates = "", const char* units = "", bool bound = false)
{
    TKI_deckVar v;
    v.name = name;
    v.type = "REAL";
    v.category = category;
    v.inputValue = value;
    v.inputCandidates = candidates;
    v.inputUnits = units;
    v.hasBoundEquation = bound;
    v.setDeckIn("PUBLIC");
    v.setDeckOut("NO");
    return v;
}

// The fields the record carries, in one comparable text.
std::string recordFields(const TKI_deckVar& v)
{
    // The field value and the two visibility codes are left out. The reader does not set the
    // codes, so a record written with codes 1 and 3 comes back with 0 and 0 and would differ after
    // a correct round trip.
    return v.name + "|" + v.type + "|" + v.category + "|" + v.inputCandidates + "|" + v.inputUnits + "|" +
           (v.hasBoundEquation ? "true" : "false") + "|" + v.deckIn + "|" + v.deckOut + "|" + v.inputValue;
}

std::string xpath(const std::string& file, const std::string& expression)
{
    // string(...) gives the attribute after the parser has resolved its entities and character
    // references, so the result can be compared with the plain text. Both arguments are quoted
    // because brackets, parentheses and blanks mean something to the shell.
    const CommandResult r = runCommand("xmllint --xpath " + shellQuote(expression) + " " + shellQuote(file));
    EXPECT_EQ(r.exitCode, 0) << expression;
    // Some versions end the value with a line end.
    std::string value = r.output;
    // At most one line end is removed. A value that itself ends in a line feed, such as the units
    // "K\n" used below, could lose it here, so that one is compared through the reader instead.
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// GoogleTest creates a new fixture object for each test, so constructor and destructor run around
// every one and no entry leaks from one test into the next. The two aliases below give this one
// fixture two suite names.
struct ClearedCollections : ::testing::Test {
    ClearedCollections() { clearCollections(); }
    ~ClearedCollections() override { clearCollections(); }
};

using UsedInputFilesWriter = ClearedCollections;
using UsedInputFilesReader = ClearedCollections;

}  // namespace

TEST_F(UsedInputFilesWriter, WritesTheRecordLineByLineAndEmptiesOnlyTheFileRegistry)
{
    TempDir dir;
    // Backslashes in a file's name and path come out as forward slashes in the record, as the
    // expected text shows.
    registerUsedInputFile("maps\\fan.map", "C:\\decks\\maps\\fan.map");
    registerUsedInputFile("a.tab", "/data/a.tab");
    // The flag is written as the attribute "special". The key must match the registered name
    // exactly, since indexing with another one would add an entry.
    usedInputFileRegistry()["a.tab"].flag = true;
    globalDeckVarMap["ALT"] = deckVar("ALT", "EXPERIMENT_VAR", "0.0", "", "m", true);
    // K is left out of the record because only variables of category EXPERIMENT_VAR are written.
    globalDeckVarMap["K"] = deckVar("K", "CONSTANT", "1");
    globalDeckVarMap["MN"] = deckVar("MN", "EXPERIMENT_VAR", "0.8", "0.5*0.8");
    globalDeckVarMap["MN"].setDeckOut("PRIVATE");
    globalDeckVarMap["X"] = deckVar("X", "experiment_var");  // not exactly the category
    // The names are given out of order; the set sorts them, which puts N1 before WF in the record.
    // Files and variables likewise appear in the order of their names.
    boundLawVariableNames = {"WF", "N1"};
    const int constraints = 4;

    const std::string file = dir.file("usedInputFiles.xml");
    ASSERT_TRUE(writeUsedInputFiles_1_0(file, "ENGINES", "TJ1", "design", "cruise", "2026:12:27", "03:04:05",
                                        &constraints));
    // The comparison is byte for byte, so indentation and attribute order are part of the format
    // being held fixed.
    EXPECT_EQ(readFile(file),
              std::string(kDeclaration) +
                  "<usedInputFiles version=\"1.0\" library=\"ENGINES\" component=\"TJ1\" partition=\"design\" "
                  "experiment=\"cruise\" date=\"2026:12:27\" time=\"03:04:05\">\n"
                  "  <rfile special=\"true\" name=\"a.tab\" path=\"/data/a.tab\"/>\n"
                  "  <rfile special=\"false\" name=\"maps/fan.map\" path=\"C:/decks/maps/fan.map\"/>\n"
                  "  <rvar id=\"ALT\" type=\"REAL\" category=\"EXPERIMENT_VAR\" inputcandidates=\"\" "
                  "inputunits=\"m\" hasboundequation=\"true\" deckin=\"PUBLIC\" deckout=\"NO\" "
                  "inputvaluedefault=\"0.0\"/>\n"
                  "  <rvar id=\"MN\" type=\"REAL\" category=\"EXPERIMENT_VAR\" inputcandidates=\"0.5*0.8\" "
                  "inputunits=\"\" hasboundequation=\"false\" deckin=\"PUBLIC\" deckout=\"PRIVATE\" "
                  "inputvaluedefault=\"0.8\"/>\n"
                  "  <rboundlaw id=\"N1\"/>\n"
                  "  <rboundlaw id=\"WF\"/>\n"
                  "  <partitionConstraints value=\"4\"/>\n"
                  "</usedInputFiles>\n");
    EXPECT_TRUE(usedInputFileRegistry().empty());
    // All four variables are still there although two were written: the writer filters without
    // removing.
    EXPECT_EQ(globalDeckVarMap.size(), 4u);
    EXPECT_EQ(boundLawVariableNames, (std::set<std::string>{"N1", "WF"}));

    // A second record of an empty run: no entries, a count of 0 when none is given.
    clearCollections();
    // The path is the one used above, so the earlier content has to be replaced and not extended.
    ASSERT_TRUE(writeUsedInputFiles_1_0(file, "", "", "", "", "", "", nullptr));
    EXPECT_EQ(readFile(file), std::string(kDeclaration) +
                                  "<usedInputFiles version=\"1.0\" library=\"\" component=\"\" partition=\"\" "
                                  "experiment=\"\" date=\"\" time=\"\">\n"
                                  "  <partitionConstraints value=\"0\"/>\n"
                                  "</usedInputFiles>\n");
}

TEST_F(UsedInputFilesWriter, AwkwardTextsGiveAWellFormedRecordThatReadsBackUnchanged)
{
    // The test stops here without xmllint, as the checks further down would then fail for a reason
    // that has nothing to do with the record.
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    TempDir dir;
    // Markup characters, quotes, non-ASCII letters, a trailing backslash, a text that looks
    // like an entity already, line feeds, and a line feed with a trailing backslash.
    const std::string fileName = "maps/fan & core <v2> \"final\".map";
    const std::string filePath = "/data/Düse 日本/fan & core.map";
    // The ampersand has to be escaped even though an entity seems to stand there already. A writer
    // that left it alone would have this name read back as "tables/&lt;.tab".
    const std::string otherName = "tables/&amp;lt;.tab";
    const std::string lineFeedName = "notes/first\nsecond.txt";
    const std::string lineFeedPath = "/data/two\nlines & more";
    registerUsedInputFile(fileName, filePath);
    registerUsedInputFile(otherName, "/t/&amp;lt;.tab");
    registerUsedInputFile(lineFeedName, lineFeedPath);
    // A variable's value keeps its backslashes, unlike a file's name and path, so the trailing one
    // has to survive in front of the closing quote.
    globalDeckVarMap["N1 > N2"] = deckVar("N1 > N2", "EXPERIMENT_VAR", "C:\\temp\\", "\"A\"*\"B\"*<none>", "°C");
    globalDeckVarMap["Schub_ß"] = deckVar("Schub_ß", "EXPERIMENT_VAR", "a&b", "", "kN", true);
    // Line feeds stand in the name, the value, the candidates and the units, at the start and end
    // of a text as well, where trimming would lose them.
    globalDeckVarMap["T\nline"] = deckVar("T\nline", "EXPERIMENT_VAR", "1\nC:\\temp\\", "\nA\n", "K\n");
    boundLawVariableNames = {"WF < max", "x\"y"};
    // These are copies and not references, because the write empties the registry and the read
    // replaces the content of all three collections.
    const std::map<std::string, TKI_deckFileEntry> files = usedInputFileRegistry();
    const std::map<std::string, TKI_deckVar> vars = globalDeckVarMap;
    const std::set<std::string> bound = boundLawVariableNames;

    const std::string file = dir.file("usedInputFiles.xml");
    const int constraints = 2;
    ASSERT_TRUE(writeUsedInputFiles_1_0(file, "LIB&1", "<TJ1>", "p\"1\"", "Flug über 10 km", "d", "t", &constraints));

    // Redirecting the error stream brings parser messages into the output, so the check for empty
    // output also catches a warning that leaves the exit code at 0.
    const CommandResult lint = runCommand("xmllint --noout " + shellQuote(file) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
    // An outside parser sees the texts themselves.
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/rfile[1]/@name)"), fileName);
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/rfile[1]/@path)"), filePath);
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/rvar[1]/@inputvaluedefault)"), "C:\\temp\\");
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/rvar[1]/@inputcandidates)"), "\"A\"*\"B\"*<none>");
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/@experiment)"), "Flug über 10 km");
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/@component)"), "<TJ1>");
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/rfile[2]/@name)"), lineFeedName);
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/rfile[2]/@path)"), lineFeedPath);
    EXPECT_EQ(xpath(file, "string(/usedInputFiles/rvar[3]/@inputvaluedefault)"), "1\nC:\\temp\\");

    // A count cannot be -1, so a count that the reader fails to set is noticed.
    int fileCount = -1;
    int variableCount = -1;
    std::string errors;
    ASSERT_TRUE(readUsedInputFiles(file, &fileCount, &variableCount, errors)) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(fileCount, 3);
    EXPECT_EQ(variableCount, 3);
    // Equal sizes together with a lookup of each saved name rule out both lost and additional
    // entries.
    ASSERT_EQ(usedInputFileRegistry().size(), files.size());
    for (const auto& item : files) {
        SCOPED_TRACE(item.first);
        // Presence is asserted first, since at() throws on a missing key.
        ASSERT_EQ(usedInputFileRegistry().count(item.first), 1u);
        const TKI_deckFileEntry& entry = usedInputFileRegistry().at(item.first);
        EXPECT_EQ(entry.name, item.second.name);
        EXPECT_EQ(entry.path, item.second.path);
        EXPECT_EQ(entry.flag, item.second.flag);
    }
    ASSERT_EQ(globalDeckVarMap.size(), vars.size());
    for (const auto& item : vars) {
        SCOPED_TRACE(item.first);
        ASSERT_EQ(globalDeckVarMap.count(item.first), 1u);
        EXPECT_EQ(recordFields(globalDeckVarMap.at(item.first)), recordFields(item.second));
    }
    EXPECT_EQ(boundLawVariableNames, bound);
}

// Tabs, line feeds and carriage returns in the record's texts stand as character references, so
// that Python's ElementTree, which turns them into blanks where they stand as they are, reads the
// texts themselves.
TEST_F(UsedInputFilesWriter, TabsAndLineEndsReadBackInAnOutsideParser)
{
    TempDir dir;
    // The name holds all three characters. Written as they are, they would be normalised by an XML
    // parser and the name would read "tab here nl there cr.txt".
    registerUsedInputFile("tab\there\nnl there\rcr.txt", "/data/a\tb");
    globalDeckVarMap["T"] = deckVar("T", "EXPERIMENT_VAR", "1\t2", "A\tB", "K");
    const std::string file = dir.file("usedInputFiles.xml");
    ASSERT_TRUE(writeUsedInputFiles_1_0(file, "L", "C", "P", "x\ty", "d", "t", nullptr));
    const std::string script = dir.file("read.py");
    // repr shows a tab as \t and a line feed as \n, so a blank in their place is visible and each
    // print stays on one line. The expected text therefore holds real backslashes, which are
    // doubled in the C++ literal.
    writeFile(script,
              "import sys, xml.etree.ElementTree as ET\n"
              "root = ET.parse(sys.argv[1]).getroot()\n"
              "print(repr(root.get('experiment')))\n"
              "print(repr(root.find('rfile').get('name')), repr(root.find('rfile').get('path')))\n"
              "print(repr(root.find('rvar').get('inputvaluedefault')), repr(root.find('rvar').get('inputcandidates')))\n");
    const CommandResult read =
        runCommand(std::string(testsupport::debianPython()) + " " + shellQuote(script) + " " + shellQuote(file));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "'x\\ty'\n'tab\\there\\nnl there\\rcr.txt' '/data/a\\tb'\n'1\\t2' 'A\\tB'\n");
}

TEST_F(UsedInputFilesWriter, AnEmptyNameWritesNothingAndAnUnwritableFileKeepsTheRegistry)
{
    registerUsedInputFile("a.tab", "/data/a.tab");
    // An empty file name counts as success although nothing is written, and the registry keeps its
    // entry. A return value of true is thus no proof that a record exists.
    EXPECT_TRUE(writeUsedInputFiles_1_0("", "L", "C", "P", "E", "d", "t", nullptr));
    EXPECT_EQ(usedInputFileRegistry().size(), 1u);

    TempDir dir;
    // The writer does not create the missing directory, so opening the file fails.
    const std::string file = dir.file("missing/usedInputFiles.xml");
    // The message goes to standard output, as the writer has no error argument. Each capture has
    // to be ended by GetCapturedStdout before the next can begin.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeUsedInputFiles_1_0(file, "L", "C", "P", "E", "d", "t", nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: cannot open file " + file + " for writing results.\n");
    EXPECT_FALSE(fileExists(file));
    EXPECT_EQ(usedInputFileRegistry().size(), 1u);

    // A file that opens but does not take the text: the record is not reported written.
    if (fileExists("/dev/full")) {
        // On Linux this device can be opened, but each write to it fails for lack of space. A
        // short text may sit in a buffer first, so the failure can show as late as the flush or
        // close, and success may be reported only after that.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(writeUsedInputFiles_1_0("/dev/full", "L", "C", "P", "E", "d", "t", nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Error: cannot open file /dev/full for writing results.\n");
        // The registry is emptied only after a successful write, so the entries remain available
        // for another attempt.
        EXPECT_EQ(usedInputFileRegistry().size(), 1u);
    }
}

TEST_F(UsedInputFilesReader, ReadsAHandWrittenRecordIntoTheThreeCollections)
{
    // Whatever was there before is replaced.
    registerUsedInputFile("old.tab", "/old.tab");
    globalDeckVarMap["OLD"] = deckVar("OLD", "EXPERIMENT_VAR");
    boundLawVariableNames = {"OLD"};

    int fileCount = -1;
    int variableCount = -1;
    // A successful read leaves the error text as it was, so a caller that reuses the string cannot
    // take a non-empty text for a failure.
    std::string errors = "earlier text;";
    ASSERT_TRUE(readUsedInputFiles(kFixtures + "handmade.xml", &fileCount, &variableCount, errors)) << errors;
    EXPECT_EQ(errors, "earlier text;");
    // The counts follow the elements read and not the entries stored: four file elements leave
    // three registry entries, and three variable elements leave two map entries.
    EXPECT_EQ(fileCount, 4);      // the duplicate name counts
    EXPECT_EQ(variableCount, 3);  // so does the duplicate variable

    const TKI_usedInputFileMap& registry = usedInputFileRegistry();
    ASSERT_EQ(registry.size(), 3u);
    struct FileCase {
        const char* name;
        const char* path;
        bool special;
    };
    const FileCase fileCases[] = {
        {"D\xC3\xBCse \xE6\x97\xA5.txt", "/data/D\xC3\xBCse \xE6\x97\xA5.txt", false},
        {"maps/fan & core.map", "C:/decks/maps/fan & core.map", true},  // the first entry of the name
        {"tables/<inlet>.tab", "/data/tables/<inlet>.tab", false},       // "TRUE" is not "true"
    };
    for (const FileCase& c : fileCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(registry.count(c.name), 1u);
        const TKI_deckFileEntry& entry = registry.at(c.name);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.path, c.path);
        EXPECT_EQ(entry.flag, c.special);
    }

    ASSERT_EQ(globalDeckVarMap.size(), 2u);
    EXPECT_EQ(recordFields(globalDeckVarMap.at("ALT")), "ALT|REAL|EXPERIMENT_VAR||m|false|PUBLIC|PRIVATE|0.0");
    // Visibility texts are kept as written; their codes are not set.
    const TKI_deckVar& mode = globalDeckVarMap.at("MODE");
    EXPECT_EQ(recordFields(mode), "MODE|STRING|EXPERIMENT_VAR|\"A\"*\"B\"||true|public|NO|C:\\temp\\");
    // setDeckIn would have turned "public" into PUBLIC with code 1. After a read the code stays 0
    // until a setter is called, so the word has to be consulted instead.
    EXPECT_EQ(mode.deckInCode, 0);
    EXPECT_EQ(mode.deckOutCode, 0);
    EXPECT_EQ(boundLawVariableNames, (std::set<std::string>{"N1 > N2", "WF"}));
}

TEST_F(UsedInputFilesReader, TheDeckReadsItsRecordThroughTheManagersPath)
{
    TestMathModel model;
    int files = -1;
    int variables = -1;
    std::string errors;
    // A read refused for want of a path changes nothing: this entry stays and the file count keeps
    // its -1. A malformed record, by contrast, empties the registry and sets the counts to 0 or
    // more.
    registerUsedInputFile("kept.tab", "/kept.tab");
    EXPECT_FALSE(model.readDependeciesInputFiles(files, variables, errors));  // no path yet
    EXPECT_EQ(usedInputFileRegistry().size(), 1u);
    EXPECT_EQ(files, -1);

    model.manager()->setPathUsedFiles(kFixtures + "handmade.xml");
    ASSERT_TRUE(model.readDependeciesInputFiles(files, variables, errors)) << errors;
    EXPECT_EQ(files, 4);
    EXPECT_EQ(variables, 3);
    EXPECT_EQ(usedInputFileRegistry().count("kept.tab"), 0u);
    EXPECT_EQ(usedInputFileRegistry().size(), 3u);
    EXPECT_EQ(globalDeckVarMap.at("ALT").inputUnits, "m");
    // The index starts at 0 and follows the sorted names. The capital D sorts before "maps/" and
    // "tables/", so index 1 is the map file.
    EXPECT_EQ(model.getDependeciesInputFileName(1), "maps/fan & core.map");

    model.manager()->setPathUsedFiles(kFixtures + "absent.xml");
    // An error replaces older text and is not appended to it. The blank at the end of the expected
    // message belongs to it.
    errors = "older message";
    EXPECT_FALSE(model.readDependeciesInputFiles(files, variables, errors));
    EXPECT_EQ(errors, "File " + kFixtures + "absent.xml not found ");
}

TEST_F(UsedInputFilesReader, BadRecordsFailWithTheXmlLayersMessageKeepingWhatCameBefore)
{
    // The root carries the version alone. Library, component and the other root attributes are not
    // needed for reading, as the first case shows by succeeding.
    const std::string head = std::string(kDeclaration) + "<usedInputFiles version=\"1.0\">\n";
    const std::string tail = "</usedInputFiles>\n";
    const std::string goodFile = "  <rfile special=\"false\" name=\"a.tab\" path=\"/a.tab\"/>\n";
    const std::string goodVar =
        "  <rvar id=\"ALT\" type=\"REAL\" category=\"EXPERIMENT_VAR\" inputcandidates=\"\" inputunits=\"\" "
        "hasboundequation=\"false\" deckin=\"PUBLIC\" deckout=\"NO\" inputvaluedefault=\"1\"/>\n";
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        int files;      // the counts afterwards
        int variables;
        std::size_t registered;  // entries of the registry afterwards
        const char* message;     // a part of the error text ("" for none)
    };
    // The reader goes from top to bottom and stops at the first bad element, and what it stored
    // before that stays. With constraints that are not an integer, the file in front gives a count
    // of 1, while the good variable behind them is not reached and its count is 0. A wrong root or
    // version is refused before any element is taken. Missing constraints and unknown elements do
    // no harm.
    const Case cases[] = {
        {"no partition constraints", head + goodFile + goodVar + tail, true, 1, 1, 1, ""},
        {"unknown elements only", head + "  <other a=\"1\"/>\n" + tail, true, 0, 0, 0, ""},
        {"constraints not an integer", head + goodFile + "  <partitionConstraints value=\"x\"/>\n" + goodVar + tail,
         false, 1, 0, 1, "value"},
        {"constraints without value", head + "  <partitionConstraints/>\n" + tail, false, 0, 0, 0, "value"},
        {"file without path", head + goodFile + "  <rfile special=\"false\" name=\"b.tab\"/>\n" + tail, false, 1, 0, 1,
         "path"},
        {"variable without default", head + goodFile +
                                         "  <rvar id=\"B\" type=\"REAL\" category=\"EXPERIMENT_VAR\" "
                                         "inputcandidates=\"\" inputunits=\"\" hasboundequation=\"false\" "
                                         "deckin=\"NO\" deckout=\"NO\"/>\n" + tail,
         false, 1, 0, 1, "inputvaluedefault"},
        {"bound law without id", head + "  <rboundlaw name=\"WF\"/>\n" + tail, false, 0, 0, 0, "id"},
        {"another root", std::string(kDeclaration) + "<usedFiles version=\"1.0\">\n" + goodFile + "</usedFiles>\n", false,
         0, 0, 0, ""},
        {"another version", std::string(kDeclaration) + "<usedInputFiles version=\"2.0\">\n" + goodFile + tail, false, 0,
         0, 0, ""},
        {"not XML", "rfile a.tab /a.tab\n", false, 0, 0, 0, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Registered anew in each round, so the later lookup shows for every case that the old
        // content is gone, even when the text is not XML at all.
        registerUsedInputFile("before.tab", "/before.tab");
        const std::string file = dir.file("record.xml");
        writeFile(file, c.text);
        // Even a record refused outright has to turn both counts into 0, so a caller does not see
        // leftovers from an earlier read.
        int files = -1;
        int variables = -1;
        std::string errors;
        EXPECT_EQ(readUsedInputFiles(file, &files, &variables, errors), c.ok);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(variables, c.variables);
        // The exact size also shows that files stored by the previous round have not stayed
        // behind.
        EXPECT_EQ(usedInputFileRegistry().size(), c.registered);
        EXPECT_EQ(usedInputFileRegistry().count("before.tab"), 0u);
        if (c.ok) {
            EXPECT_EQ(errors, "");
        } else {
            // An empty message is found in any text, so for those cases it is the check for a
            // non-empty error that counts.
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
            EXPECT_FALSE(errors.empty());
        }
    }
}
