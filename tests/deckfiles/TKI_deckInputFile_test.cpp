/*
 * Tests reading and writing customer input documents. read parses a path into the reader's public
 * members and remembers the answer for that path; loadConfiguration builds on the same reading and
 * hands the result to a caller's record only on success; saveConfiguration goes the other way,
 * from record to XML. The tests pin accepted words and versions, exact messages, the written
 * layout and what stays untouched after a failure. Round trips are also checked with xmllint and
 * Python, so that an error shared by writer and reader would not go unnoticed.
 */
#include "deckfiles/TKI_deckInputFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

// The attribute version is a parameter because reading accepts more than one, while id and
// description are fixed so that tests can look for them.
std::string customerFile(const std::string& body, const std::string& version = "1.2.0")
{
    return kHeader + "<DeckCustomerInput version=\"" + version + "\" id=\"deck-7\" description=\"cruise points\">\n" +
           body + "</DeckCustomerInput>\n";
}

// Every refusal by read is expected in this form. The reason is taken over unchanged, so parser
// messages bring their final line feed with them and the message for a missing file has none.
std::string wrapped(const std::string& path, const std::string& reason)
{
    return "Error reading SYSTEM_DECKREADER file (name:" + path + "). Reason: " + reason;
}

// Mixes regular content with edge cases: output b and general item TSTOP appear twice, initialise
// is "TRUE" in capitals, CaseTransiant is no known element, and the parametric case has an empty
// inputs block. The attribute frecuency is spelt as the format has it and must stay so, or
// documents no longer match.
const std::string kFullBody =
    "  <outputs mode=\"VARS\" frecuency=\"Final\" title=\"Main outputs\">\n"
    "    <variable id=\"b\"/>\n"
    "    <variable id=\"a\"/>\n"
    "    <variable id=\"b\"/>\n"
    "  </outputs>\n"
    "  <CaseTransient id=\"t1\" description=\"climb\" execute=\"true\" initialise=\"TRUE\" reset=\"false\">\n"
    "     <inputs>\n"
    "       <variable id=\"ALT\" value=\"1000\"/>\n"
    "     </inputs>\n"
    "     <general>\n"
    "       <variable id=\"TSTOP\" value=\"10\"/>\n"
    "       <variable id=\"CINT\" value=\"0.5\"/>\n"
    "       <variable id=\"TSTOP\" value=\"20\"/>\n"
    "     </general>\n"
    "  </CaseTransient>\n"
    "  <CaseTransiant id=\"misspelt\" description=\"\" execute=\"true\" initialise=\"true\" reset=\"true\"/>\n"
    "  <CaseParametric id=\"p1\" description=\"sweep\" execute=\"false\" initialise=\"true\" reset=\"true\">\n"
    "     <inputs>\n"
    "     </inputs>\n"
    "     <parameters>\n"
    "       <parameter id=\"MN\" mode=\"INTERVAL\" submode=\"LINEAR\">\n"
    "         <feature id=\"initial\" value=\"0.2\"/>\n"
    "         <feature id=\"final\" value=\"0.8\"/>\n"
    "       </parameter>\n"
    "     </parameters>\n"
    "  </CaseParametric>\n"
    "  <CaseCustom id=\"c1\" description=\"custom\" execute=\"true\" initialise=\"false\" reset=\"false\"/>\n";

class CustomerInput : public testing::Test {
protected:
    // Writes over an earlier file of the same name, which the save tests use to reset their target
    // between cases.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = dir_.file(name);
        testsupport::writeFile(path, text);
        return path;
    }
    testsupport::TempDir dir_;
};

TEST_F(CustomerInput, ReadsCasesAndOutputsOfAFile)
{
    const std::string path = write("config.customerdeck.xml", customerFile(kFullBody));
    TKI_deckInputFile reader;
    // Unlike loadCardpack, a successful read empties the caller's error text.
    std::string errors = "not kept";
    ASSERT_TRUE(reader.read(path, errors)) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(reader.fileName, path);
    EXPECT_EQ(reader.version, "1.2.0");
    EXPECT_EQ(reader.id, "deck-7");
    EXPECT_EQ(reader.description, "cruise points");
    EXPECT_EQ(reader.outputs.title, "Main outputs");
    // The file has "VARS" and "Final"; both words are matched regardless of case and stored as the
    // codes 0 and 1.
    EXPECT_EQ(reader.outputs.mode, 0);
    EXPECT_EQ(reader.outputs.frequency, 1);
    ASSERT_EQ(reader.outputs.items.size(), 3u);
    // The list keeps file order and repeats, whereas outputsById holds each id once in sorted
    // order: b, a, b becomes a, b.
    EXPECT_EQ(reader.outputs.items[0].id + reader.outputs.items[1].id + reader.outputs.items[2].id, "bab");
    ASSERT_EQ(reader.outputsById.size(), 2u);
    EXPECT_EQ(reader.outputsById.begin()->first, "a");

    ASSERT_EQ(reader.cases.size(), 3u);  // the misspelt element is passed over
    const TKI_deckCase& t = reader.cases[0];
    EXPECT_EQ(t.type, TKI_deckCaseTransient);
    EXPECT_EQ(t.id, "t1");
    EXPECT_EQ(t.description, "climb");
    EXPECT_TRUE(t.execute);
    EXPECT_FALSE(t.initialise);  // only the exact text "true" is true
    EXPECT_FALSE(t.reset);
    ASSERT_EQ(t.inputs.size(), 1u);
    EXPECT_EQ(t.inputs[0].id + "=" + t.inputs[0].value, "ALT=1000");
    // Both TSTOP items are kept on reading; which of them counts is decided by the lookup further
    // down.
    ASSERT_EQ(t.general.size(), 3u);

    const TKI_deckCase& p = reader.cases[1];
    EXPECT_EQ(p.type, TKI_deckCaseParametric);
    // An empty inputs block is valid and gives an empty list.
    EXPECT_TRUE(p.inputs.empty());
    ASSERT_EQ(p.parameters.size(), 1u);
    EXPECT_EQ(p.parameters[0].id, "MN");
    EXPECT_EQ(p.parameters[0].mode, "INTERVAL");
    EXPECT_EQ(p.parameters[0].submode, "LINEAR");
    ASSERT_EQ(p.parameters[0].features.size(), 2u);
    EXPECT_EQ(p.parameters[0].features[1].id + "=" + p.parameters[0].features[1].value, "final=0.8");
    EXPECT_EQ(reader.cases[2].type, TKI_deckCaseCustom);

    // Filled beforehand so that the failing lookups can be seen to leave the caller's item alone.
    TKI_deckInputItem item{"kept", "kept"};
    EXPECT_TRUE(reader.generalItemByName("TSTOP", t, item));
    EXPECT_EQ(item.value, "10");  // the first of the name
    item = {"kept", "kept"};
    // Item names are case-sensitive, unlike the words for output mode and frequency.
    EXPECT_FALSE(reader.generalItemByName("tstop", t, item));
    // The parametric case has no general items, so a name known in another case is not found here:
    // the lookup is limited to the case passed in.
    EXPECT_FALSE(reader.generalItemByName("TSTOP", p, item));
    EXPECT_EQ(item.id + item.value, "keptkept");
}

TEST_F(CustomerInput, OutputWordsAreComparedInLowerCase)
{
    struct Case {
        const char* mode;
        const char* frequency;
        int modeCode;       // -1: refused
        int frequencyCode;  // -1: refused
    };
    // "ruv" and "errors" share code 1, as do "vars_and_ruv" and "vars_and_errors" with code 2, so
    // the word cannot be recovered from the code. A trailing blank makes a word unknown, as the
    // text is not trimmed.
    const Case cases[] = {
        {"vars", "case", 0, 0},        {"RUV", "CASE", 1, 0},          {"errors", "final", 1, 1},
        {"Vars_And_Ruv", "final", 2, 1}, {"vars_and_errors", "case", 2, 0}, {"DISABLED", "case", 3, 0},
        {"none", "case", -1, 0},       {"vars ", "case", -1, 0},       {"vars", "weekly", 0, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.frequency);
        // A "1.1.0" file is read by the newer rules too, so "errors" is accepted there as well.
        for (const char* version : {"1.2.0", "1.1.0"}) {
            // The counter gives each combination its own path; a new reader is made for each as
            // well, so no remembered answer can interfere.
            const std::string path = write("words" + std::to_string(n++) + ".xml",
                                           customerFile(std::string("  <outputs mode=\"") + c.mode + "\" frecuency=\"" +
                                                            c.frequency + "\" title=\"t\"/>\n",
                                                        version));
            TKI_deckInputFile reader;
            std::string errors;
            const bool ok = reader.read(path, errors);
            // One unknown word is enough to refuse the document. No row has both words wrong, so
            // the order of the two checks is left open.
            EXPECT_EQ(ok, c.modeCode >= 0 && c.frequencyCode >= 0);
            if (c.modeCode < 0) {
                EXPECT_EQ(errors, wrapped(path, "Attribute mode is not correct.\n"));
            } else if (c.frequencyCode < 0) {
                EXPECT_EQ(errors, wrapped(path, "Attribute frecuency is not correct.\n"));
            } else {
                EXPECT_EQ(reader.outputs.mode, c.modeCode);
                EXPECT_EQ(reader.outputs.frequency, c.frequencyCode);
            }
        }
    }
}

TEST_F(CustomerInput, BadFilesAreRefusedWithTheWrappedReason)
{
    // Left open on purpose: the cases that use it append their own content and the closing tag.
    const std::string caseStart = "  <CaseCustom id=\"c\" description=\"d\" execute=\"true\" initialise=\"true\" reset=\"true\">\n";
    struct Case {
        const char* label;
        std::string text;  // empty: no file
        std::string reason;
    };
    const Case cases[] = {
        {"missing reset",
         customerFile("  <CaseCustom id=\"c\" description=\"d\" execute=\"true\" initialise=\"true\"/>\n"),
         " Attribute \"reset\" not found. (line 3)\n"},
        {"parameters in a custom case", customerFile(caseStart + "     <parameters/>\n  </CaseCustom>\n"),
         "Tag \"parameters\" is not correct.\n"},
        {"general in a parametric case",
         customerFile("  <CaseParametric id=\"c\" description=\"d\" execute=\"true\" initialise=\"true\" reset=\"true\">\n"
                      "     <general/>\n  </CaseParametric>\n"),
         "Tag \"general\" is not correct.\n"},
        {"stray element in inputs",
         customerFile(caseStart + "     <inputs>\n       <feature id=\"x\" value=\"1\"/>\n     </inputs>\n  </CaseCustom>\n"),
         "Tag \"inputs\" is not correct.\n"},
        {"stray element in outputs", customerFile("  <outputs mode=\"vars\" frecuency=\"case\" title=\"\">\n"
                                                  "    <var id=\"x\"/>\n  </outputs>\n"),
         "Tag \"var\" is not correct.\n"},
        {"stray element in a parameter",
         customerFile("  <CaseParametric id=\"c\" description=\"d\" execute=\"true\" initialise=\"true\" reset=\"true\">\n"
                      "     <parameters>\n       <parameter id=\"p\" mode=\"m\" submode=\"s\">\n"
                      "         <step id=\"x\" value=\"1\"/>\n       </parameter>\n     </parameters>\n"
                      "  </CaseParametric>\n"),
         "Tag \"step\" is not correct.\n"},
        {"older parameter form in a 1.1.0 file",
         customerFile("  <CaseParametric id=\"c\" description=\"d\" execute=\"true\" initialise=\"true\" reset=\"true\">\n"
                      "     <parameters>\n       <parameter id=\"p\" initial=\"0\" step=\"1\" final=\"5\"/>\n"
                      "     </parameters>\n  </CaseParametric>\n",
                      "1.1.0"),
         " Attribute \"mode\" not found. (line 5)\n"},
        {"version 2.0.0", customerFile("", "2.0.0"), "XML file version is '2.0.0' and should be '1.1.0'\n"},
        {"version 1.3.0", customerFile("", "1.3.0"), "XML file version is '1.3.0' and should be '1.1.0'\n"},
        {"other root", kHeader + "<HPC version=\"1.2.0\" id=\"x\" description=\"y\"/>\n",
         "XML file type is 'HPC' and should be 'DeckCustomerInput'\n"},
        {"root without id", kHeader + "<DeckCustomerInput version=\"1.2.0\" description=\"y\"/>\n",
         " Attribute \"id\" not found. (line 2)\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = write("bad" + std::to_string(n++) + ".xml", c.text);
        TKI_deckInputFile reader;
        // A leftover text that the refusal must replace rather than extend.
        std::string errors = "replaced";
        EXPECT_FALSE(reader.read(path, errors));
        EXPECT_EQ(errors, wrapped(path, c.reason));
    }
    TKI_deckInputFile reader;
    std::string errors;
    // A missing file is wrapped like a parse error, with the path appearing both in the frame and
    // in the reason.
    EXPECT_FALSE(reader.read(dir_.file("absent.xml"), errors));
    EXPECT_EQ(errors, wrapped(dir_.file("absent.xml"), "Unable to load '" + dir_.file("absent.xml") + "': the file does not exist"));
}

TEST_F(CustomerInput, ReadingAPathAgainGivesTheFirstAnswer)
{
    // Both documents are written up front, since the test is about the path a reader remembers,
    // not about changes to the file behind it.
    const std::string good = write("good.xml", customerFile(kFullBody));
    const std::string bad = write("bad.xml", customerFile("  <outputs mode=\"x\" frecuency=\"case\" title=\"\"/>\n"));
    TKI_deckInputFile reader;
    std::string errors;
    EXPECT_TRUE(reader.read("", errors));  // a new reader has read the empty path

    EXPECT_FALSE(reader.read(bad, errors));
    const std::string firstMessage = errors;
    // Emptied so that the repeated call has to supply the message again, not merely leave it in
    // place.
    errors.clear();
    EXPECT_FALSE(reader.read(bad, errors)) << "an earlier failure must not read as success";
    EXPECT_EQ(errors, firstMessage);

    // Another path empties the texts and adds to the collections.
    ASSERT_TRUE(reader.read(good, errors));
    // The second call answers from the first: parsing again would append, and the reader would
    // then hold six cases instead of three.
    ASSERT_TRUE(reader.read(good, errors));
    EXPECT_EQ(reader.cases.size(), 3u);
    const std::string other = write("other.xml", customerFile(kFullBody));
    ASSERT_TRUE(reader.read(other, errors));
    EXPECT_EQ(reader.fileName, other);
    // Three cases from each of the two paths. A caller that wants only one document's content
    // therefore needs a new reader for it.
    EXPECT_EQ(reader.cases.size(), 6u);
    EXPECT_EQ(reader.outputs.items.size(), 6u);
    // Keyed by id, so the second document's a and b fall on the entries already there.
    EXPECT_EQ(reader.outputsById.size(), 2u);

    // Empties the four texts but not the collections, so it does not turn a used reader into a new
    // one.
    reader.clear();
    EXPECT_EQ(reader.fileName + reader.id + reader.description + reader.version, "");
    EXPECT_EQ(reader.cases.size(), 6u);
}

// Gives a record with characters that XML must escape in each kind of text, plus cases the writer
// has to pass over. Other tests rely on the order of the cases: index 0 is transient with one
// general item, index 2 is parametric with two features.
TKI_deckCustomerFile recordWithMarkup()
{
    TKI_deckCustomerFile file;
    file.id = "deck \"A\" & <B>";
    file.description = "it's > 2";
    file.outputs.title = "T&C";
    file.outputs.mode = 2;
    file.outputs.frequency = 1;
    // Unsorted and with a repeat, so the read-back shows the sorting and the removal of
    // duplicates.
    file.outputs.items = {{"z<1"}, {"a&b"}, {"z<1"}, {"\"q\""}};
    TKI_deckCase transient;
    transient.id = "t\"1";
    transient.type = TKI_deckCaseTransient;
    transient.description = "a < b";
    transient.execute = true;
    transient.inputs = {{"ALT", "1&2"}, {"MN", "\"0.8\""}};
    transient.general = {{"TSTOP", "<10>"}};
    TKI_deckCase parametric;
    parametric.id = "p";
    parametric.type = TKI_deckCaseParametric;
    parametric.reset = true;
    parametric.initialise = true;
    parametric.parameters = {{"MN", "INTERVAL", "A&B", {{"initial", "0.2"}, {"final", "<0.8>"}}, "", "", ""}};
    // Keeps the type of a new case, which is 0 and has no element in the document.
    TKI_deckCase none;
    none.id = "never written";
    TKI_deckCase unknown = none;
    unknown.type = 7;
    TKI_deckCase custom;
    custom.id = "c";
    custom.type = TKI_deckCaseCustom;
    // The two bytes are one accented letter in UTF-8. The t after the escape is no hexadecimal
    // digit, so it does not extend it.
    custom.inputs = {{"x", "\xC3\xA9t\xC3\xA9"}};  // UTF-8 passes unchanged
    // The two cases that are not written stand between the others, so dropping them must not
    // disturb the order of the rest.
    file.cases = {transient, none, parametric, unknown, custom};
    return file;
}

TEST_F(CustomerInput, WrittenFilesAreWellFormedAndReadBack)
{
    const TKI_deckCustomerFile file = recordWithMarkup();
    const std::string path = dir_.file("written.xml");
    TKI_deckInputFile writer;
    std::string errors;
    ASSERT_TRUE(writer.saveConfiguration(file, path, errors)) << errors;

    // A judgement from outside on well-formedness; 2>&1 puts the complaints into the output shown
    // when the check fails.
    const testsupport::CommandResult lint =
        testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(path) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;

    // A separate reader, so nothing can come from the object that wrote the document.
    TKI_deckInputFile reader;
    TKI_deckCustomerFile back;
    back.outputs.items = {{"held before"}};
    ASSERT_TRUE(reader.loadConfiguration(path, errors, back)) << errors;
    EXPECT_EQ(back.id, file.id);
    EXPECT_EQ(back.description, file.description);
    EXPECT_EQ(back.outputs.title, file.outputs.title);
    EXPECT_EQ(back.outputs.mode, 2);
    EXPECT_EQ(back.outputs.frequency, 1);
    // Items already in the record stay; the file's come sorted by id, each once.
    std::vector<std::string> ids;
    for (const TKI_deckOutputItem& item : back.outputs.items) ids.push_back(item.id);
    // Only the items from the file are sorted, by byte value: the quote comes before a, and a
    // before z. The one held before keeps its place in front.
    EXPECT_EQ(ids, (std::vector<std::string>{"held before", "\"q\"", "a&b", "z<1"}));

    ASSERT_EQ(back.cases.size(), 3u);  // types 0 and 7 are not written
    const TKI_deckCase& t = back.cases[0];
    EXPECT_EQ(t.id, "t\"1");
    EXPECT_EQ(t.type, TKI_deckCaseTransient);
    EXPECT_EQ(t.description, "a < b");
    EXPECT_TRUE(t.execute);
    // Not set in the record, so the false comes from the defaults of a new case, written out and
    // read back.
    EXPECT_FALSE(t.initialise);
    EXPECT_FALSE(t.reset);
    ASSERT_EQ(t.inputs.size(), 2u);
    EXPECT_EQ(t.inputs[0].value, "1&2");
    EXPECT_EQ(t.inputs[1].value, "\"0.8\"");
    ASSERT_EQ(t.general.size(), 1u);
    EXPECT_EQ(t.general[0].value, "<10>");
    const TKI_deckCase& p = back.cases[1];
    EXPECT_TRUE(p.reset && p.initialise && !p.execute);
    ASSERT_EQ(p.parameters.size(), 1u);
    EXPECT_EQ(p.parameters[0].submode, "A&B");
    ASSERT_EQ(p.parameters[0].features.size(), 2u);
    EXPECT_EQ(p.parameters[0].features[1].value, "<0.8>");
    ASSERT_EQ(back.cases[2].inputs.size(), 1u);
    EXPECT_EQ(back.cases[2].inputs[0].value, "\xC3\xA9t\xC3\xA9");
}

// Tabs, line feeds and carriage returns inside texts stand as character references: Python's
// ElementTree, which turns such characters into blanks where they stand as they are, reads the
// texts themselves, and so does the reader here.
TEST_F(CustomerInput, TabsAndLineEndsReadBackInAnOutsideParser)
{
    // One character of each kind. A raw carriage return would be the most fragile, since XML
    // parsers turn it into a line feed before attributes are even looked at.
    const std::string text = "tab\there\nnl there\rcr";
    TKI_deckCustomerFile file;
    file.id = "d";
    file.description = text;
    TKI_deckCase custom;
    custom.id = "c\t1";
    custom.type = TKI_deckCaseCustom;
    custom.inputs = {{"x", text}};
    file.cases = {custom};
    const std::string path = dir_.file("breaks.xml");
    TKI_deckInputFile writer;
    std::string errors;
    ASSERT_TRUE(writer.saveConfiguration(file, path, errors)) << errors;
    const std::string script = dir_.file("read.py");
    // Prints with repr, which shows control characters as escapes, so a tab turned into a blank is
    // visible in the output.
    testsupport::writeFile(script,
                           "import sys, xml.etree.ElementTree as ET\n"
                           "root = ET.parse(sys.argv[1]).getroot()\n"
                           "print(repr(root.get('description')))\n"
                           "case = root.find('CaseCustom')\n"
                           "print(repr(case.get('id')))\n"
                           "print(repr(case.find('inputs/variable').get('value')))\n");
    const testsupport::CommandResult read = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + testsupport::shellQuote(script) + " " +
        testsupport::shellQuote(path));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    // The doubled backslashes are the two-character escapes printed by repr, not control
    // characters in the output.
    EXPECT_EQ(read.output, "'tab\\there\\nnl there\\rcr'\n'c\\t1'\n'tab\\there\\nnl there\\rcr'\n");

    TKI_deckInputFile reader;
    TKI_deckCustomerFile back;
    ASSERT_TRUE(reader.loadConfiguration(path, errors, back)) << errors;
    EXPECT_EQ(back.description, text);
    ASSERT_EQ(back.cases.size(), 1u);
    EXPECT_EQ(back.cases[0].id, "c\t1");
    ASSERT_EQ(back.cases[0].inputs.size(), 1u);
    EXPECT_EQ(back.cases[0].inputs[0].value, text);
}

// Pins the exact bytes, including attribute order and indentation, which a round trip through the
// reader would not notice.
TEST_F(CustomerInput, WritesTheDocumentLineByLine)
{
    // Mode, frequency and the flags not named here keep their defaults, which come out as "vars",
    // "case" and "false".
    TKI_deckCustomerFile file;
    file.id = "d";
    file.description = "x";
    file.outputs.title = "T";
    file.outputs.items = {{"N1"}};
    TKI_deckCase t;
    t.id = "t";
    t.type = TKI_deckCaseTransient;
    t.inputs = {{"A", "1"}};
    TKI_deckCase p;
    p.id = "p";
    p.type = TKI_deckCaseParametric;
    p.execute = true;
    // The three empty strings at the end fill fields of the parameter that do not appear in the
    // written element.
    p.parameters = {{"M", "RANDOM", "S", {{"f", "2"}}, "", "", ""}};
    file.cases = {t, p};
    const std::string path = dir_.file("layout.xml");
    std::string errors;
    ASSERT_TRUE(TKI_deckInputFile().saveConfiguration(file, path, errors));
    // Blocks that belong to a case type are written even when empty, as general is in the
    // transient case and inputs in the parametric one. A blank line stands before each case, and
    // none before the closing root tag.
    EXPECT_EQ(testsupport::readFile(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<DeckCustomerInput id=\"d\" version=\"1.2.0\" description=\"x\">\n"
              "  <outputs mode=\"vars\" frecuency=\"case\" title=\"T\">\n"
              "    <variable id=\"N1\"/>\n"
              "  </outputs>\n"
              "\n"
              "  <CaseTransient id=\"t\" description=\"\" execute=\"false\" initialise=\"false\" reset=\"false\">\n"
              "     <inputs>\n"
              "       <variable id=\"A\" value=\"1\"/>\n"
              "     </inputs>\n"
              "     <general>\n"
              "     </general>\n"
              "  </CaseTransient>\n"
              "\n"
              "  <CaseParametric id=\"p\" description=\"\" execute=\"true\" initialise=\"false\" reset=\"false\">\n"
              "     <inputs>\n"
              "     </inputs>\n"
              "     <parameters>\n"
              "       <parameter id=\"M\" mode=\"RANDOM\" submode=\"S\">\n"
              "         <feature id=\"f\" value=\"2\"/>\n"
              "       </parameter>\n"
              "     </parameters>\n"
              "  </CaseParametric>\n"
              "</DeckCustomerInput>\n");

    // Cases of type 0 only: the outputs block alone.
    file.cases = {TKI_deckCase()};
    ASSERT_TRUE(TKI_deckInputFile().saveConfiguration(file, path, errors));
    // The search is case-sensitive, so the frequency word "case" in the outputs block does not
    // count as a match.
    EXPECT_EQ(testsupport::readFile(path).find("Case"), std::string::npos);
}

// A record is checked as a whole before the target is opened, so a refusal leaves an existing file
// as it was. Failures of the system come later and give the system's own reason.
TEST_F(CustomerInput, RecordsThatCannotBeWrittenLeaveAnEmptyFile)
{
    struct Case {
        const char* label;
        int mode;
        int frequency;
        std::string text;
        const char* message;
    };
    // Valid modes run from 0 to 3 and frequencies from 0 to 1, so the rows step just outside these
    // ranges. In the last text, byte E9 announces a three-byte sequence and nothing follows it.
    const Case cases[] = {
        {"mode 4", 4, 0, "ok", "Output mode not valid"},
        {"mode -1", -1, 0, "ok", "Output mode not valid"},
        {"frequency 2", 0, 2, "ok", "Output frecuency not valid"},
        {"text not UTF-8", 0, 0, "caf\xE9", "Text not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new valid record for each row, so the one value spoilt below is the sole reason for
        // the refusal. Rows about mode and frequency put a harmless "ok" in the input.
        TKI_deckCustomerFile file = recordWithMarkup();
        file.outputs.mode = c.mode;
        file.outputs.frequency = c.frequency;
        file.cases[0].inputs[0].value = c.text;
        const std::string path = write("refused.xml", "old content");
        std::string errors;
        EXPECT_FALSE(TKI_deckInputFile().saveConfiguration(file, path, errors));
        EXPECT_EQ(errors, c.message);
        EXPECT_EQ(testsupport::readFile(path), "old content");  // an earlier save is kept
    }
    // Wherever the document would hold it (the XML writer would put U+FFFD there instead).
    const std::vector<std::pair<const char*, std::function<void(TKI_deckCustomerFile&)>>> places = {
        {"output title", [](TKI_deckCustomerFile& f) { f.outputs.title = "\xFF"; }},
        {"output item", [](TKI_deckCustomerFile& f) { f.outputs.items[1].id = "\xC0\xAF"; }},
        {"general input", [](TKI_deckCustomerFile& f) { f.cases[0].general[0].value = "\xED\xA0\x80"; }},
        {"parameter submode", [](TKI_deckCustomerFile& f) { f.cases[2].parameters[0].submode = "\xE2\x82"; }},
        {"feature value", [](TKI_deckCustomerFile& f) { f.cases[2].parameters[0].features[1].value = "\x80"; }},
    };
    // The byte strings are different kinds of invalid UTF-8: a byte that cannot occur, an
    // over-long form, an encoded surrogate, a sequence cut short and a continuation byte on its
    // own. Checking only for stray high bytes would let some of them through.
    for (const auto& [label, spoil] : places) {
        SCOPED_TRACE(label);
        TKI_deckCustomerFile file = recordWithMarkup();
        spoil(file);
        const std::string path = write("refused.xml", "old content");
        std::string errors;
        EXPECT_FALSE(TKI_deckInputFile().saveConfiguration(file, path, errors));
        EXPECT_EQ(errors, "Text not valid UTF-8");
        EXPECT_EQ(testsupport::readFile(path), "old content");  // an earlier save is kept
    }
    // A file that cannot be made, or that does not take the text: the system's reason follows.
    const struct {
        std::string path;
        std::string errors;
    } failures[] = {
        {dir_.file("no/such/folder/x.xml"),
         "File " + dir_.file("no/such/folder/x.xml") + " can not be open: No such file or directory"},
        {"/dev/full", "Error: No space left on device"},
    };
    // The two paths fail at different stages: the missing folder when the file is opened,
    // /dev/full only when text is written to it. The second therefore shows that write errors are
    // noticed and not lost in buffering.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        std::string errors;
        EXPECT_FALSE(TKI_deckInputFile().saveConfiguration(recordWithMarkup(), f.path, errors));
        EXPECT_EQ(errors, f.errors);
    }
}

TEST_F(CustomerInput, FailedLoadLeavesTheRecordAlone)
{
    // A valid variable comes before the stray element, so the failure happens when something has
    // already been collected.
    const std::string path = write("bad.xml", customerFile("  <outputs mode=\"vars\" frecuency=\"case\" title=\"t\">\n"
                                                           "    <variable id=\"a\"/>\n    <x/>\n  </outputs>\n"));
    TKI_deckInputFile reader;
    TKI_deckCustomerFile file;
    file.id = "kept";
    std::string errors;
    // loadConfiguration copies into the record only after read has succeeded; a partial result
    // would otherwise mix with the caller's data.
    EXPECT_FALSE(reader.loadConfiguration(path, errors, file));
    EXPECT_EQ(file.id, "kept");
    EXPECT_TRUE(file.outputs.items.empty());
    // What was read before the failure stays in the reader.
    EXPECT_EQ(reader.outputs.items.size(), 1u);
    // The root's attributes are read before its children, so the id is set by the time the stray
    // element is met.
    EXPECT_EQ(reader.id, "deck-7");
}

}  // namespace
