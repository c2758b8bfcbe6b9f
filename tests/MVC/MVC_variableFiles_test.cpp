// Variable files and saved states of a model (the partition table fixture "states"): the text
// lines the reader takes, the number texts checked with Python, the XML and CSV files checked with
// xmllint and Python's csv module, the HTML page, the choice of format by extension, the
// per-variable rule and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../deckfiles/TKI_deckFixtures.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_variableLines.h"
#include "core/ERROR_INFO.h"
#include "core/EVector.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "MVC_tableModel.h"
#include "partition_table_model.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::PartitionTableModel;
using testsupport::TempDir;
using testsupport::xmllint;

using namespace mvctest;

// One array of reals goes through two independent readers of the same saved file: Python's float()
// and the model's own restore. Both have to arrive at the bit pattern that was stored, so a writer
// that drops a digit fails in both halves, and a fault of the restore alone shows in the second
// half only.
TEST(VariableFiles, SavedRealsReadBackToTheSameBitsInPythonAndInTheRestore)
{
    TempDir folder;
    // Each value strains a different part of the number text: 5e-324 is the smallest subnormal,
    // -0.0 has a sign that compares equal to none, DBL_MAX sits at the upper end, 9007199254740992
    // is 2 to the 53rd, and 0.1 + 0.2 needs 17 significant digits.
    const double values[] = {0.1, 1.0 / 3.0, 5e-324, -0.0, DBL_MAX, 9007199254740992.0, 0.1 + 0.2};
    StatesModel saved(folder);
    // R counts from 1 like the model's array, the C++ array from 0, hence the shift by one here
    // and in the loops below.
    for (int i = 1; i <= 7; ++i) saved.R(i) = values[i - 1];
    saved.model.SAVE_STATE("numbers", 1, false);
    const std::string path = folder.file("numbers.txt");
    ASSERT_TRUE(fileExists(path));
    const std::string text = testsupport::readFile(path);
    // The shortest texts, not the tidy 15-digit ones.
    EXPECT_NE(text.find("\nR[1] = 0.1\n"), std::string::npos) << text;
    // With 15 digits the sum would be written as 0.3, which is a different double, so the restore
    // could not give the same bits.
    EXPECT_NE(text.find("\nR[7] = 0.30000000000000004\n"), std::string::npos) << text;

    // The script takes just the lines of the array R, splits each at " = " and cuts the value at a
    // tab, where the writer puts units. The pack format '<d' is little-endian, which agrees with
    // the memory order of hexOf on a little-endian machine.
    const std::string script =
        "import struct, sys\n"
        "for line in open(sys.argv[1]):\n"
        "    if line.startswith('R['):\n"
        "        name, value = line.rstrip('\\n').split(' = ')\n"
        "        print(name, struct.pack('<d', float(value.split('\\t')[0])).hex())\n";
    const testsupport::CommandResult packed = runPython(folder, script, path);
    ASSERT_EQ(packed.exitCode, 0);
    std::string expected;
    // For i = 1 the expected line is "R[1] 9a9999999999b93f", the bytes of 0.1 with the lowest
    // first.
    for (int i = 1; i <= 7; ++i) expected += "R[" + std::to_string(i) + "] " + hexOf(values[i - 1]) + "\n";
    EXPECT_EQ(packed.output, expected);

    // A second model is used so that the values can come from nowhere but the file. The name
    // without extension finds numbers.txt because format 1 completes it with ".txt".
    StatesModel restored(folder);
    restored.model.RESTORE_STATE("numbers", 1, -1);
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        // The bits are compared because == would accept +0.0 for -0.0 and so miss a lost sign.
        EXPECT_TRUE(sameBits(restored.R(i), values[i - 1])) << restored.R(i);
    }
}

TEST(VariableFiles, XmlFileIsWellFormedAndGivesTheTextsBack)
{
    TempDir folder;
    StatesModel saved(folder);
    // The ampersand, the less-than sign and the double quote are the characters that would break
    // an attribute value if they were written unescaped.
    saved.S() = "a&b<\"";
    saved.F() = "dir/file name.txt";
    saved.X() = 0.1 + 0.2;
    // "*" selects all variables and 3 is the code of XML, which agrees with the extension, so the
    // format is not switched.
    saved.model.SAVE_VARS("v.xml", "*", 3);
    const std::string path = folder.file("v.xml");
    ASSERT_TRUE(fileExists(path));
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    EXPECT_EQ(xmllint("--noout", path), "");
    EXPECT_EQ(xmllint("--xpath 'string(/variables/@version)'", path), "1.0");
    // XPath's string() yields the attribute after its references are resolved, so the comparison
    // is with the model's text and not with the escaped form in the file.
    EXPECT_EQ(xmllint("--xpath 'string(/variables/variable[@name=\"S\"]/@value)'", path), "a&b<\"");
    EXPECT_EQ(xmllint("--xpath 'string(/variables/variable[@name=\"Y\"]/@units)'", path), "m");
    EXPECT_EQ(xmllint("--xpath 'string(/variables/variable[@name=\"X\"]/@category)'", path), "ALGEBRAIC");

    StatesModel restored(folder);
    restored.model.m_debugLevel = 2;
    restored.model.RESTORE_STATE("v.xml", 3, -1);
    EXPECT_EQ(restored.S(), "a&b<\"");
    EXPECT_EQ(restored.F(), "dir/file name.txt");
    EXPECT_TRUE(sameBits(restored.X(), 0.1 + 0.2));
    const auto summary = loggedLines("End of reading variables");
    // The constructor of the restored model empties the captured screen, so the single summary
    // found belongs to the restore above.
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].rfind("End of reading variables (OK: ", 0), 0u);
    // In the XML summary the comma follows the dismissed count directly, while the summary of text
    // files has a blank before it. Comparisons of whole lines have to keep the two apart.
    EXPECT_NE(summary[0].find(", NOK: 0, dismissed: 0, format: XML)"), std::string::npos) << summary[0];
}

// A text with a tab, line feeds and a carriage return: XML writes them as character references,
// so that Python's ElementTree and the restore get the text itself; the line forms (text and CSV
// files, text buffers with their FMI text, event states) write each tab and line feed as a blank
// and keep the carriage return.
TEST(VariableFiles, TabsAndLineEndsOfTextsByForm)
{
    const std::string text = "tab\there\nnl there\rcr\n";
    // Character by character: the tab and both line feeds turn into blanks, including the one at
    // the end, which leaves a trailing blank, and the carriage return before "cr" stays.
    const std::string blanks = "tab here nl there\rcr ";
    TempDir folder;
    StatesModel saved(folder);
    saved.S() = text;
    saved.model.SAVE_VARS("v.xml", "*", 3);
    // An XML parser turns a literal tab or line feed inside an attribute into a blank, so the text
    // arrives intact only if the file holds character references. Python's repr prints the control
    // characters as escapes, which keeps the answer on one line.
    const testsupport::CommandResult read = runPython(folder,
                                                      "import sys, xml.etree.ElementTree as ET\n"
                                                      "for v in ET.parse(sys.argv[1]).getroot():\n"
                                                      "    if v.get('name') == 'S':\n"
                                                      "        print(repr(v.get('value')))\n",
                                                      folder.file("v.xml"));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "'tab\\there\\nnl there\\rcr\\n'\n");

    // A form is a pair of save and restore that must agree on name and format code; `expected` is
    // the text S holds after the round trip.
    struct Form {
        const char* what;
        std::function<void(INTEG_simula&)> save;
        std::function<void(INTEG_simula&)> restore;
        std::string expected;
    };
    // The XML and binary forms give the text back unchanged, the line-based ones give the version
    // with blanks. The FMI lambdas hold `folder` by reference, so it has to be declared before
    // this list and outlive it.
    const std::vector<Form> forms = {
        {"XML", [](INTEG_simula& m) { m.SAVE_STATE("s.xml", 3, false); },
         [](INTEG_simula& m) { m.RESTORE_STATE("s.xml", 3, -1); }, text},
        {"text", [](INTEG_simula& m) { m.SAVE_STATE("s.txt", 1, false); },
         [](INTEG_simula& m) { m.RESTORE_STATE("s.txt", 1, -1); }, blanks},
        {"CSV", [](INTEG_simula& m) { m.SAVE_STATE("s.csv", 5, false); },
         [](INTEG_simula& m) { m.RESTORE_STATE("s.csv", 5, -1); }, blanks},
        {"event state", [](INTEG_simula& m) { m.SAVE_STATE_EVENTS("s.rpt"); },
         [](INTEG_simula& m) { m.RESTORE_STATE_EVENTS("s.rpt"); }, blanks},
        {"text buffer", [](INTEG_simula& m) { m.SAVE_STATE("s", 4, false); },
         [](INTEG_simula& m) { m.RESTORE_STATE("s", 4, -1); }, blanks},
        // As the FMU reads a state's FMI text back.
        {"FMI text",
         [&](INTEG_simula& m) {
             // The FMI text exists only for a text buffer saved before, so the save comes first.
             // Its text is then turned into a state file on disk, which the matching restore reads
             // as an event state.
             m.SAVE_STATE("s", 4, false);
             testsupport::writeFile(folder.file("fmi.txt"), stateFileOfFmiText(m.getMemoryBufferFMI("s")));
         },
         [&](INTEG_simula& m) { m.RESTORE_STATE_EVENTS(folder.file("fmi.txt")); }, blanks},
        {"binary state", [](INTEG_simula& m) { m.SAVE_STATE("s", 8, false); },
         [](INTEG_simula& m) { m.RESTORE_STATE("s", 8, -1); }, text},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        StatesModel m(folder);
        m.S() = text;
        form.save(m.model);
        // Overwriting S between save and restore makes sure that a restore which does nothing
        // cannot pass.
        m.S() = "other";
        form.restore(m.model);
        EXPECT_EQ(m.S(), form.expected);
        // An empty list means that neither the save nor the restore gave as much as a warning,
        // although the line forms changed the text.
        EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{}));
    }
}

TEST(VariableFiles, CsvFileParsesInPythonAndTextsWithSeparatorsRoundTrip)
{
    TempDir folder;
    StatesModel saved(folder);
    // The text holds a comma, a semicolon and double quotes, so it has to be quoted as a whole
    // with its inner quotes doubled, or the row would fall into too many fields.
    saved.S() = "x, y; \"z\"";
    saved.F() = "";
    saved.Y() = 2.5;
    saved.model.SAVE_VARS("v.csv", "*", 5);
    const std::string path = folder.file("v.csv");
    ASSERT_TRUE(fileExists(path));
    // Python's csv module asks for newline='' so that it can treat the line ends itself. The loop
    // keeps the order of the file, so the expected output also fixes that F comes before S and S
    // before Y.
    const std::string script =
        "import csv, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
        "print(rows[0])\n"
        "for row in rows[1:]:\n"
        "    if row[0] in ('S', 'F', 'Y'):\n"
        "        print(row)\n";
    const testsupport::CommandResult rows = runPython(folder, script, path);
    ASSERT_EQ(rows.exitCode, 0);
    // Variables without units get "-" in the third column, and an empty text is an empty field,
    // not a missing one.
    EXPECT_EQ(rows.output,
              "['NAME', 'VALUE', 'UNITS']\n"
              "['F', '', '-']\n"
              "['S', 'x, y; \"z\"', '-']\n"
              "['Y', '2.5', 'm']\n");

    StatesModel restored(folder);
    // A value other than the empty one is set first, so the check below can tell an empty text
    // that was restored from a field that was skipped.
    restored.F() = "before";
    restored.model.RESTORE_STATE("v.csv", 5, -1);
    EXPECT_EQ(restored.S(), "x, y; \"z\"");
    EXPECT_EQ(restored.F(), "");
    EXPECT_EQ(restored.Y(), 2.5);
}

// The lines of a text file, each case restored into a fresh model from a file of its own; the
// summary line, the 227 reports and the values it sets.
TEST(VariableFiles, TextLinesAsTheReaderTakesThem)
{
    // One row per file content. `stateLines` chooses the event restore instead of the plain one,
    // `faults` is the exact number of 227 reports, and `values` pairs a variable with its text as
    // TableModel::value shows it, so an untouched real reads "0".
    struct Case {
        const char* what;
        std::string content;
        char listSeparator;
        bool stateLines;
        std::vector<std::pair<const char*, const char*>> values;
        int faults;
        // "" for a file refused whole (251, nothing read).
        const char* summary;
        // The line of values that is reported as not restored (241 with the file and the line).
        int reportedLine = 0;
    };
    // The row with the long line keeps the pointer from c_str() in its values, so this string must
    // stay alive and unchanged until the loop has ended.
    const std::string longText(5000, 'w');
    // Both counts stay 0 in this summary; it is expected for state lines that are dropped without
    // being counted, such as a WHEN line of another partition or one with a fourth word.
    const char* const none = "End of reading variables (OK: 0, NOK: 0, dismissed: 0 , format: ASCII)";
    const char* const oneOk = "End of reading variables (OK: 1, NOK: 0, dismissed: 0 , format: ASCII)";
    const char* const oneNok = "End of reading variables (OK: 0, NOK: 1, dismissed: 0 , format: ASCII)";
    // A refused line is counted as NOK in two ways. When no value can be found, as in "X =" or in
    // "X,1.5", whose comma belongs to the name, a 227 report comes with it. When a value is there
    // but does not fit, as in "X = 5 6", the line is NOK without a 227. In both cases the variable
    // keeps its earlier value.
    const std::vector<Case> cases = {
        {"blanks around =", "X = 1.5", ',', false, {{"X", "1.5"}}, 0, oneOk},
        {"= alone", "X=1.5", ',', false, {{"X", "1.5"}}, 0, oneOk},
        {"a blank alone", "X 1.5", ',', false, {{"X", "1.5"}}, 0, oneOk},
        {"tabs around =", "X\t=\t1.5", ',', false, {{"X", "1.5"}}, 0, oneOk},
        {"the list separator between blanks", "X , 1.5", ',', false, {{"X", "1.5"}}, 0, oneOk},
        {"a comma inside the name", "X,1.5", ',', false, {{"X", "0"}}, 1, oneNok, 1},
        {"';' as list separator", "X;1.5", ';', false, {{"X", "1.5"}}, 0, oneOk},
        {"';' ends the name, no value", "X;1.5", ',', false, {{"X", "0"}}, 1, oneNok, 1},
        // Only units in parentheses or a remark after ';' may follow a value: "5 6" is no 5.
        {"a word after a blank", "X = 1.5 m/s measured", ',', false, {{"X", "0"}}, 0, oneNok, 1},
        {"a number after a blank", "X = 5 6", ',', false, {{"X", "0"}}, 0, oneNok, 1},
        {"a number that does not convert whole", "X = 12e3x\nY = 1..5\nZ = 1,5\n", ',', false,
         {{"X", "0"}, {"Y", "0"}, {"Z", "0"}}, 0, "End of reading variables (OK: 0, NOK: 3, dismissed: 0 , format: ASCII)",
         3},
        {"units in parentheses after a blank", "Y = 2 (m)", ',', false, {{"Y", "2"}}, 0, oneOk},
        {"a remark after ';'", "X = 1.5;measured", ',', false, {{"X", "1.5"}}, 0, oneOk},
        {"units as the writer adds them", "Y = 2\t(m)", ',', false, {{"Y", "2"}}, 0, oneOk},
        {"a quoted text", "S = \"two words\"", ',', false, {{"S", "two words"}}, 0, oneOk},
        {"an unquoted text of two words", "S = two words", ',', false, {{"S", "old"}}, 0, oneNok, 1},
        {"an unquoted text", "S = two", ',', false, {{"S", "two"}}, 0, oneOk},
        {"a text and more after its quote", "S = \"two\"x", ',', false, {{"S", "old"}}, 0, oneNok, 1},
        {"an empty quoted text", "S = \"\"", ',', false, {{"S", ""}}, 0, oneOk},
        {"a quote without its end", "S = \"abc", ',', false, {{"S", "old"}}, 1, oneNok, 1},
        {"';' inside quotes", "S = \"a;b\" ;x", ',', false, {{"S", "a;b"}}, 0, oneOk},
        {"doubled quotes", "S = \"say \"\"hi\"\"\"", ',', false, {{"S", "say \"hi\""}}, 0, oneOk},
        {"a quoted name", "\"X\" = 3", ',', false, {{"X", "3"}}, 0, oneOk},
        {"a quoted name without its end", "\"X = 3", ',', false, {{"X", "0"}}, 0, oneNok, 1},
        {"a name that is no variable", "X = 1\nX!= 2\n", ',', false, {{"X", "1"}}, 0,
         "End of reading variables (OK: 1, NOK: 1, dismissed: 0 , format: ASCII)", 2},
        {"a line that begins with a byte above 127", "X = 1\n\xc1Y = 2\n", ',', false, {{"X", "1"}, {"Y", "0"}}, 0,
         "End of reading variables (OK: 1, NOK: 1, dismissed: 0 , format: ASCII)", 2},
        {"nothing after =", "X =", ',', false, {{"X", "0"}}, 1, oneNok, 1},
        // A file without a line of values is refused.
        {"comments", "#\n# X = 1\n#X = 1\n-- X = 1\n// X = 1\n", ',', false, {{"X", "0"}}, 0, ""},
        {"comments and a line", "#\n# X = 1\n#X = 1\n-- X = 1\n// X = 1\nY = 2\n", ',', false, {{"X", "0"}}, 0,
         oneOk},
        {"an empty file", "", ',', false, {}, 0, ""},
        {"'-' names are names", "- = 1\n-1 = 2\n", ',', false, {}, 0,
         "End of reading variables (OK: 0, NOK: 2, dismissed: 0 , format: ASCII)", 2},
        {"blank and separator lines", "\n   \n\t=,\nX = 1\n", ',', false, {{"X", "1"}}, 0, oneOk},
        {"blank and separator lines only", "\n   \n\t=,\n", ',', false, {}, 0, ""},
        {"CRLF line ends", "X = 1.5\r\nS = \"a b\"\r\nY = 2\r\n", ',', false,
         {{"X", "1.5"}, {"S", "a b"}, {"Y", "2"}}, 0,
         "End of reading variables (OK: 3, NOK: 0, dismissed: 0 , format: ASCII)"},
        {"a name and a carriage return", "X\r\n", ',', false, {{"X", "0"}}, 2, oneNok, 1},
        {"a line of 5,000 characters", "S = \"" + longText + "\"\nX = 2\n", ',', false,
         {{"S", longText.c_str()}, {"X", "2"}}, 0,
         "End of reading variables (OK: 2, NOK: 0, dismissed: 0 , format: ASCII)"},
        {"a WHEN line is a name without the flag", "@WHEN_INACTIVE states 3", ',', false, {}, 0, oneNok, 1},
        {"a WHEN line with the flag (counted beyond the WHENs)", "@WHEN_INACTIVE states 3", ',', true, {}, 0,
         "End of reading variables (OK: 0, NOK: 0, dismissed: 0 , WHENs=1 , format: ASCII)"},
        {"a WHEN line of another partition", "@WHEN_INACTIVE other 3", ',', true, {}, 0, none},
        {"a WHEN line with a fourth word", "@WHEN_INACTIVE states 3 4", ',', true, {}, 0, none},
        {"a WHEN number that is no integer", "@WHEN_INACTIVE states x", ',', true, {}, 0, none},
        {"a time event", "X = 1\n@TIME_EVENT states 5 X 2.5 REAL my$id %%%\n", ',', true, {{"X", "1"}}, 0,
         "End of reading variables (OK: 1, NOK: 0, dismissed: 0 , TIME_EVENTS=1 , format: ASCII)"},
        {"a time event of an unknown variable", "@TIME_EVENT states 5 NOSUCH 2.5 REAL id %%%", ',', true, {}, 0,
         none},
    };
    // Folder and model are new for each row, so neither a value nor a report can leak from one row
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // Ended as every writer ends its last line (a file cut inside one is refused).
        const bool ended = c.content.empty() || c.content.back() == '\n';
        // Empty content is written as it is, so that row really tests a file of no bytes; the
        // emptiness test also has to come first because back() may not be called on an empty
        // string.
        testsupport::writeFile(folder.file("lines.txt"), ended ? c.content : c.content + "\n");
        StatesModel m(folder);
        // The separator is a setting of the solver and has to be in place before the restore
        // splits the lines: "X;1.5" sets X with ';' but is a fault with ','.
        m.solver->listSeparator = std::string(1, c.listSeparator);
        // Rows whose text is refused expect to find this "old" again.
        m.S() = "old";
        // A file refused as a whole ends in a fatal report, which the model throws; catching it
        // here lets the row go on to check what was reported and which values were kept.
        const bool refused = throwsFatal([&] {
            if (c.stateLines)
                m.model.RESTORE_STATE_EVENTS("lines.txt");
            else
                m.model.RESTORE_STATE("lines.txt", 1, -1);
        });
        // An empty summary marks the rows that are refused: comments only, no bytes at all, and
        // blank or separator lines only. One line of values, even beside comments, is enough for
        // the file to be read.
        EXPECT_EQ(refused, *c.summary == '\0');
        EXPECT_EQ(loggedLines("End of reading variables"),
                  *c.summary == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.summary});
        // reportCount leaves the recorded reports in place while reports() empties them, so the
        // counts have to be taken before the loop over reports() below.
        EXPECT_EQ(m.reportCount(227), c.faults);
        if (refused) {
            EXPECT_EQ(m.reportCount(stateReadError), 1);
        }
        for (const auto& expected : c.values) EXPECT_EQ(m.value(expected.first), expected.second) << expected.first;
        // The line reported, with its file and number (the last, when several are).
        const std::string where = "ine " + std::to_string(c.reportedLine) + " of file \"" + folder.file("lines.txt");
        // The search text starts at "ine" so that it matches a message that begins with "Line" as
        // well as one with "line" in the middle.
        int located = 0;
        for (const auto& report : m.reports())
            located += report.first == stateWarning && report.second.find(where) != std::string::npos ? 1 : 0;
        EXPECT_EQ(located, c.reportedLine > 0 ? 1 : 0) << where;
    }
}

TEST(VariableFiles, StateLinesAppliedWithTheFlag)
{
    TempDir folder;
    // A time event has eight words: the tag, the partition, the time, the variable, the value, its
    // type, the identifier and an expression. A "$" stands for a blank inside a word, so "my$id"
    // is read as "my id". The partition of the model is "states", so the two lines for "other"
    // must be dropped.
    testsupport::writeFile(folder.file("events.txt"),
                           "X = 1\n@TIME_EVENT states 5 X 2.5 REAL my$id %%%\n"
                           "@TIME_EVENT states 6 S a$b STRING s e$x\n"
                           "@WHEN_INACTIVE other 1\n@TIME_EVENT other 7 X 3 REAL id %%%\n");
    StatesModel m(folder);
    m.model.m_debugLevel = 1;
    m.model.RESTORE_STATE_EVENTS("events.txt");
    EXPECT_EQ(loggedLines("Discarded loading"),
              (std::vector<std::string>{"Discarded loading a WHEN state, the partition name is different",
                                        "Discarded loading an AFTER/AT time event, the partition name is different"}));
    // Just the two events of this partition are left, the earlier one first; the event at time 7
    // of "other" does not appear.
    EXPECT_EQ(m.model.GET_EVENTS(), "@TIME_EVENT TIME: 5  my id\n@TIME_EVENT TIME: 6  s\n");
    // The event at 5 is due now. The plain line of the file had set X to 1, so 2.5 can come only
    // from the event.
    m.model.TIME = 5.0;
    EXPECT_TRUE(m.model.executeTimedAssign(5.0));
    EXPECT_EQ(m.X(), 2.5);
}

// A time event whose text, identifier and expression hold line ends: its state line stays one
// line of eight words (a line end written as a blank, so as "$"), and the event comes back.
TEST(VariableFiles, ATimeEventOfTextsWithLineEndsStaysOneLine)
{
    TempDir folder;
    StatesModel saved(folder);
    // The value and the identifier both hold a line feed, and the last argument is null, which the
    // state line shows as "%%%".
    saved.model.addTimedAssignS(0.0, &saved.S(), "two\nlines", 5.0, "my\nevent", nullptr);
    const std::vector<std::string> lines = saved.solver->timedAssigns->saveEvents(saved.solver);
    ASSERT_EQ(lines.size(), 1u);
    // Had a line feed or a blank been kept inside a word, the line would break in two or have more
    // than eight words, and the reader could not take it as an event.
    EXPECT_EQ(lines[0], "@TIME_EVENT states 5 S two$lines STRING my$event %%%");
    // The extension .rpt is one of the two that event states accept, the other being .txt.
    saved.model.SAVE_STATE_EVENTS("events.rpt");
    StatesModel restored(folder);
    restored.model.RESTORE_STATE_EVENTS("events.rpt");
    EXPECT_EQ(restored.reports(), (std::vector<std::pair<int, std::string>>{}));
    // The identifier comes back with a blank where the line feed was: the state line holds "$" for
    // both, so the difference is lost.
    EXPECT_EQ(restored.model.GET_EVENTS(), "@TIME_EVENT TIME: 5  my event\n");
}

TEST(VariableFiles, TheRuleForEachVariable)
{
    TempDir folder;
    // Each line shows one step of the rule: X is selected, Y is not, A is a whole array, P.Q lacks
    // the library name L, C__V[02] is another spelling of C.V[2], and NOSUCH fits no variable.
    testsupport::writeFile(folder.file("rule.txt"),
                           "X = 1\nY = 2\nA = {4,5,6}\nP.Q = 7\nC__V[02] = 8\nNOSUCH = 9\n");
    struct Case {
        int debugLevel;
        std::vector<std::string> warnings;
    };
    // A name of no variable is reported with its file and line whatever the debug level; the file
    // has no end line, so that the variable of the selection it does not set is reported too.
    const std::string file = "\"" + folder.file("rule.txt") + "\"";
    // The two counts differ because they count different things. The selection "X L.P.Q C.V*"
    // stands for four variables, X, L.P.Q, C.V[1] and C.V[2], of which the file sets three. The
    // summary further down says OK: 4 because it also counts the line of A, which is not part of
    // the selection.
    const std::string unknown = "Line 6 of file " + file + " names no variable of the model: NOSUCH = 9";
    const std::string missing = "File " + file + " sets 3 of the 4 variables asked for; the first it does not set is C.V[1]";
    const Case cases[] = {
        {1, {unknown, missing}},
        {2, {"Variable Y dismissed", unknown, missing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debugLevel);
        StatesModel m(folder);
        m.model.m_debugLevel = c.debugLevel;
        // The pattern C.V* covers both elements of the array, though the file has a line for the
        // second one only.
        m.model.RESTORE_VARS("rule.txt", "X L.P.Q C.V*", 1, -1);
        EXPECT_EQ(m.X(), 1.0);
        EXPECT_EQ(m.Y(), 0.0) << "not selected";
        EXPECT_EQ(m.value("A[1]") + m.value("A[2]") + m.value("A[3]"), "456") << "a whole array, selected or not";
        EXPECT_EQ(m.value("L.P.Q"), "7") << "the library name in front";
        EXPECT_EQ(m.value("C.V[2]"), "8") << "'.' for '__' and the index without zeros";
        EXPECT_EQ(loggedLines("End of reading variables"),
                  std::vector<std::string>{
                      "End of reading variables (OK: 4, NOK: 1, dismissed: 1 , format: ASCII)"});
        // Other codes are left out, and the order of the warnings is kept because the comparison
        // depends on it.
        std::vector<std::string> warnings;
        for (const auto& report : m.reports()) {
            if (report.first == stateWarning) warnings.push_back(report.second);
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

// What a restore answers its caller: whether it was refused, and how many variables it set (so a
// file that names no variable of the model sets none).
TEST(VariableFiles, ARestoreAnswersWhatItSet)
{
    // `refused` and `set` are separate answers: a file that was read but names no variable of the
    // model gives refused = false and set = 0, and a refusal gives 0 as well.
    struct Case {
        const char* what;
        std::function<t_restoreResult(INTEG_simula&)> restore;
        bool refused;
        int set;
    };
    TempDir folder;
    testsupport::writeFile(folder.file("two.txt"), "X = 1\nS = \"a\"\n");
    testsupport::writeFile(folder.file("none.csv"), "NAME,VALUE,UNITS\nNOSUCH,1,-\n");
    // The selection "S" lowers the count from 2 to 1, since X is then dismissed. The last two rows
    // are refused for their format alone.
    const std::vector<Case> cases = {
        {"a file of two variables", [](INTEG_simula& m) { return m.RESTORE_STATE("two.txt", 1, -1); }, false, 2},
        {"one of them selected", [](INTEG_simula& m) { return m.RESTORE_VARS("two.txt", "S", 1, -1); }, false, 1},
        {"a file of no variable of the model", [](INTEG_simula& m) { return m.RESTORE_STATE("none.csv", 5, -1); },
         false, 0},
        {"a format without reader", [](INTEG_simula& m) { return m.RESTORE_STATE("two.txt", 9, -1); }, true, 0},
        {"an HTML page", [](INTEG_simula& m) { return m.RESTORE_VARS_VECTOR("two.html", nullptr, 2, -1); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatesModel m(folder);
        // The call is not wrapped in throwsFatal, so each row, the refused ones included, has to
        // return its answer instead of ending in a fatal report.
        const t_restoreResult result = c.restore(m.model);
        EXPECT_EQ(result.refused, c.refused);
        EXPECT_EQ(result.set, c.set);
    }
}

TEST(VariableFiles, ListRestoreAndSetByIndex)
{
    TempDir folder;
    testsupport::writeFile(folder.file("list.txt"), "X = 1\nY = 2\n");
    StatesModel m(folder);
    // The list holds plain names, here only Y, so the line for X in the same file must have no
    // effect.
    EVectorString names;
    names.elements = {"Y"};
    m.model.RESTORE_VARS_VECTOR("list.txt", &names, 1, -1);
    EXPECT_EQ(m.X(), 0.0);
    EXPECT_EQ(m.Y(), 2.0);

    // By index: the descriptor of the array A sets every element, an ordinary index one variable.
    EXPECT_TRUE(m.solver->setSymbolValueFromStringByIndex(m.solver->getVarIndex("A"), "{7,8,9}"));
    EXPECT_EQ(m.value("A[1]") + m.value("A[2]") + m.value("A[3]"), "789");
    EXPECT_TRUE(m.solver->setSymbolValueFromStringByIndex(m.solver->getVarIndex("X"), "3.5"));
    EXPECT_EQ(m.X(), 3.5);
    // A text that is no number is answered with false instead of being taken in part.
    EXPECT_FALSE(m.solver->setSymbolValueFromStringByIndex(m.solver->getVarIndex("X"), "abc+"));
}

// Which file a save writes, in which format, and the warnings: the format follows the extension
// from the file name's last '.'.
TEST(VariableFiles, FormatOfASaveByTheExtension)
{
    // `name` and `format` are what the statement is given, `file` is what must then be in the
    // folder; the two differ when the name has no extension and the format adds one.
    struct Case {
        const char* name;
        int format;
        // The file written ("" for none) and how it begins.
        const char* file;
        // An empty prefix matches any content, so for s.txt this checks only that the file is
        // there and can be read.
        const char* begins;
        // The warning (241), "" for none; <path> stands for the path of the file.
        const char* warning;
    };
    // The extension wins over the format code and is read without regard to case, as a.TXT shows.
    // Leaving code 1 for another format is silent, as with a.csv and a.b.xml, while leaving code 3
    // gives the warning.
    const Case cases[] = {
        {"state", 1, "state.txt", "\t-- SNAPSHOT OF MODEL ", ""},
        {"state", 3, "state.xml", "<?xml", ""},
        {"state", 5, "state.csv", "NAME,VALUE,UNITS\n", ""},
        {"state", 2, "state.html", "<html>", ""},
        {"a.csv", 1, "a.csv", "NAME,VALUE,UNITS\n", ""},
        {"a.csv", 3, "a.csv", "NAME,VALUE,UNITS\n",
         "In SAVE_STATE/VARS...() function, changed the file format from T_XML to T_CSV due to the extension "
         "used in the file name <path>"},
        {"a.b.xml", 1, "a.b.xml", "<?xml", ""},
        {"a.TXT", 3, "a.TXT", "\t-- SNAPSHOT OF MODEL ",
         "In SAVE_STATE/VARS...() function, changed the file format from T_XML to T_TEXT due to the extension "
         "used in the file name <path>"},
        {"s", 7, "s.txt", "",
         "In SAVE_STATE/VARS...() function, the file format T_XLSX has no layout, the file <path> is written "
         "empty"},
        // The buffers are kept in memory: no file, no warning.
        {"snap", 4, "", "", ""},
        {"snap", 8, "", "", ""},
        {"snap", 9, "", "",
         "In SAVE_STATE/VARS...() function, the file format 9 is not available, nothing is done with <path>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.format));
        TempDir folder;
        StatesModel m(folder);
        m.model.SAVE_STATE(c.name, c.format, false);
        const std::vector<std::string> expectedFiles =
            *c.file != '\0' ? std::vector<std::string>{c.file} : std::vector<std::string>{};
        // The whole folder is compared, so a stray second file would fail the row just as a
        // missing one would.
        EXPECT_EQ(filesIn(folder), expectedFiles);
        if (*c.file != '\0') {
            EXPECT_EQ(testsupport::readFile(folder.file(c.file)).rfind(c.begins, 0), 0u);
        }
        // The placeholder is filled in here because the folder differs from row to row. When no
        // file is written, as with format 9, the message still names the path the file would have
        // had, for example the folder and "snap".
        std::string warning = c.warning;
        const std::size_t at = warning.find("<path>");
        if (at != std::string::npos)
            warning.replace(at, 6, folder.file(*c.file != '\0' ? c.file : c.name));
        std::vector<std::pair<int, std::string>> expected;
        if (!warning.empty()) expected.emplace_back(stateWarning, warning);
        // The full list is compared, so rows without a warning also prove that nothing else was
        // reported.
        EXPECT_EQ(m.reports(), expected);
    }
}

TEST(VariableFiles, FormatOfARestoreByTheExtension)
{
    TempDir folder;
    StatesModel saved(folder);
    saved.X() = 4.0;
    // Although the code is 1, the extension after the last '.' makes this an XML file, which the
    // first restore below relies on.
    saved.model.SAVE_STATE("a.b.xml", 1, false);
    saved.model.SAVE_STATE("t.txt", 1, false);

    // "a.b.xml" is XML whatever the code; a ".txt" file asked for as XML is read as text with a
    // warning.
    StatesModel xml(folder);
    xml.model.RESTORE_STATE("a.b.xml", 1, -1);
    EXPECT_EQ(xml.X(), 4.0);
    EXPECT_EQ(xml.reports(), (std::vector<std::pair<int, std::string>>{}));
    StatesModel text(folder);
    text.model.RESTORE_STATE("t.txt", 3, -1);
    EXPECT_EQ(text.X(), 4.0);
    // The value is restored all the same: the warning tells of the change of format and does not
    // stop the reading.
    EXPECT_EQ(text.reports(),
              (std::vector<std::pair<int, std::string>>{
                  {stateWarning, "In RESTORE_STATE/VARS...() function, changed the file format from T_XML to T_TEXT "
                                 "due to the extension used in the file name " + folder.file("t.txt")}}));
    // A name without extension is completed with that of the format.
    StatesModel completed(folder);
    completed.model.RESTORE_STATE("t", 1, -1);
    EXPECT_EQ(completed.X(), 4.0);
    // The record is kept under the name as the statement gave it, "t", and holds the full path
    // with the extension that was added.
    EXPECT_EQ(registeredPath("t"), folder.file("t.txt"));
}

// Statements that refuse: the report, and every file and value as it was.
TEST(VariableFiles, RefusalsLeaveFilesAndValuesAsTheyWere)
{
    // An empty `message` means that the wording is left unchecked and only the code counts.
    struct Case {
        const char* what;
        std::function<void(INTEG_simula&)> statement;
        int code;
        std::string message;
    };
    // The folder in "dir.v/point1" has a dot, but it is not part of the file name and so gives no
    // extension. For x.html the extension decides even though the code asks for text.
    const std::vector<Case> cases = {
        {"an HTML restore", [](INTEG_simula& m) { m.RESTORE_VARS("x.html", "*", 1, -1); }, stateFatal,
         "You cannot restore variables from file x.html with HTML format"},
        {"an event state of another extension",
         [](INTEG_simula& m) { m.SAVE_STATE_EVENTS("point1.dat"); }, stateFatal,
         "Saving a state with time events is only possible with .txt and .rpt extensions"},
        {"an event restore of another extension",
         [](INTEG_simula& m) { m.RESTORE_STATE_EVENTS("point1.dat"); }, stateFatal,
         "Restoring a state with time events is only possible from .txt and .rpt files"},
        {"an event restore without extension", [](INTEG_simula& m) { m.RESTORE_STATE_EVENTS("dir.v/point1"); },
         stateFatal, "Restoring a state with time events is only possible from .txt and .rpt files"},
        {"a restore of format 9", [](INTEG_simula& m) { m.RESTORE_STATE("x.txt", 9, -1); }, stateWarning,
         "In RESTORE_STATE/VARS...() function, the file format 9 is not available, nothing is done with x.txt"},
        {"a list restore of format 0", [](INTEG_simula& m) { m.RESTORE_VARS_VECTOR("x.txt", nullptr, 0, -1); },
         stateWarning,
         "In RESTORE_STATE/VARS...() function, the file format 0 is not available, nothing is done with x.txt"},
        // A buffer is never a file, even when a file of its name exists.
        {"a missing binary buffer", [](INTEG_simula& m) { m.RESTORE_STATE("snap", 8, -1); }, stateFatal,
         "Binary memory buffer snap not found"},
        {"a missing text buffer", [](INTEG_simula& m) { m.RESTORE_STATE("snap", 4, -1); }, stateFatal,
         "Memory buffer snap not found"},
        {"a missing file", [](INTEG_simula& m) { m.RESTORE_STATE("missing.txt", 1, -1); }, stateReadError, ""},
        {"a missing XML file", [](INTEG_simula& m) { m.RESTORE_STATE("missing.xml", 3, -1); }, stateFatal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // Files with these names and with valid lines are there on purpose, so a refusal cannot be
        // put down to a missing file. The file "snap" in particular would set X to 5 if a missing
        // buffer were looked up on disk.
        for (const char* name : {"x.html", "x.txt", "point1.dat", "snap"})
            testsupport::writeFile(folder.file(name), "X = 5\nS = \"new\"\n");
        const std::vector<std::string> before = filesIn(folder);
        StatesModel m(folder);
        m.X() = 1.0;
        m.S() = "old";
        const bool fatal = throwsFatal([&] { c.statement(m.model); });
        // Every code but stateWarning has to throw, stateReadError included; after a warning the
        // statement just returns.
        EXPECT_EQ(fatal, c.code != stateWarning);
        const auto reports = m.reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, c.code);
        if (!c.message.empty()) {
            EXPECT_EQ(reports[0].second, c.message);
        }
        // The listing taken before the statement has to be found again, so a refused save may not
        // leave even an empty file behind.
        EXPECT_EQ(filesIn(folder), before);
        EXPECT_EQ(m.X(), 1.0);
        EXPECT_EQ(m.S(), "old");
    }
}

TEST(VariableFiles, UnknownNamesAreReportedWhileTheOtherLinesRestore)
{
    TempDir folder;
    testsupport::writeFile(folder.file("s.txt"), "X = 1\nNOSUCH = 2\nY = 3\n");
    StatesModel m(folder);
    m.model.m_debugLevel = 2;
    m.model.RESTORE_STATE("s.txt", 1, -1);
    EXPECT_EQ(m.X(), 1.0);
    EXPECT_EQ(m.Y(), 3.0);
    const std::string file = "\"" + folder.file("s.txt") + "\"";
    const auto reports = m.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_pair(stateWarning, "Line 2 of file " + file + " names no variable of the model: NOSUCH = 2"));
    // Every variable of the model is asked for: the file sets two of them.
    EXPECT_EQ(reports[1].first, stateWarning);
    // Only the beginning and the end of the message are compared, which leaves out the total. That
    // total covers more than the fixture's own variables, as the name ABS_ERROR at the end shows.
    EXPECT_EQ(reports[1].second.rfind("File " + file + " sets 2 of the ", 0), 0u) << reports[1].second;
    const std::string last = "variables asked for; the first it does not set is ABS_ERROR";
    EXPECT_EQ(reports[1].second.substr(reports[1].second.size() - last.size()), last);
}

TEST(VariableFiles, HtmlPageIsValidAndShowsMarkupAsText)
{
    TempDir folder;
    StatesModel m(folder);
    m.S() = "<b>x</b>";
    m.F() = "";
    m.model.SAVE_VARS("page", "S F Y", 2);
    const std::string path = folder.file("page.html");
    ASSERT_TRUE(fileExists(path));
    const std::string page = testsupport::readFile(path);
    // The page ends right at the closing tag, without a line end after it.
    EXPECT_EQ(page.substr(page.size() - 7), "</html>");
    // An empty value and missing units are both shown as a non-breaking space, so no cell is left
    // empty.
    EXPECT_NE(page.find("<tr><td>F</td><td>&nbsp;</td><td>&nbsp;</td></tr>\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr><td>Y</td><td>0</td><td>m</td></tr>\n"), std::string::npos) << page;
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    const std::string file = testsupport::shellQuote(path);
    // xmllint writes its complaints to the error stream; joining it to the output lets the empty
    // text below stand for a page without a warning, in addition to the exit code.
    const testsupport::CommandResult check = testsupport::runCommand("xmllint --html --noout " + file + " 2>&1");
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.output, "");
    // XPath gives the cell's text after its references are resolved. Had the value been written as
    // markup, the cell's text would be just "x".
    EXPECT_EQ(xmllint("--html --xpath 'string(//tbody/tr[td[1]=\"S\"]/td[2])'", path), "<b>x</b>");
    // The page has three b elements of its own; the value of S would add a fourth if it were not
    // escaped.
    EXPECT_EQ(xmllint("--html --xpath 'count(//b)'", path), "3");
    EXPECT_EQ(loggedLines("Saved variables"),
              std::vector<std::string>{"Saved variables to file \"" + path + "\" (3 variables,format: HTML)"});
}

// A deck reads a state file that is neither in its execution folder nor to be read from disk
// from its cardpack (XML there without the version the loader asks of a file on disk).
TEST(VariableFiles, ADeckTakesItsStateFilesFromTheCardpack)
{
    using deckfixtures::Section;
    // The text is filled up to whole cipher blocks with line feeds, which the text reader skips as
    // blank lines and which XML allows after the root element, so the padding changes no value.
    const auto contained = [](const std::string& text) {
        return deckfixtures::encryptedFileText(deckfixtures::padToBlocks(text, '\n')) + "\n";
    };
    const std::vector<Section> sections = {
        {"false", "s.txt", "s.txt", contained("X = 1.5\nS = \"from the cardpack\"\n")},
        {"false", "c.csv", "c.csv", contained("NAME,VALUE,UNITS\nY,2.5,m\n")},
        {"false", "v.xml", "v.xml",
         contained("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<variables>\n <variable name=\"Z\" value=\"3.5\"/>\n"
                   "</variables>\n")},
    };
    TempDir folder;
    // Inside the body the test folder is the current folder and holds none of the three files,
    // which is what sends the model to the cardpack.
    withCardpack(sections, folder, [&] {
        StatesModel m(folder);
        // The key and the deck flag have to be set before the first restore, since the sections
        // are encrypted and an ordinary model would look for the files on disk.
        m.model.useKey(deckfixtures::fileKey());
        m.model.deck = true;
        m.model.RESTORE_STATE("s.txt", 1, -1);
        m.model.RESTORE_STATE("c.csv", 5, -1);
        m.model.RESTORE_STATE("v.xml", 3, -1);
        EXPECT_EQ(m.X(), 1.5);
        EXPECT_EQ(m.S(), "from the cardpack");
        EXPECT_EQ(m.Y(), 2.5);
        EXPECT_EQ(m.value("Z"), "3.5");
        EXPECT_EQ(loggedLines("Reading variables from file "),
                  (std::vector<std::string>{
                      "Reading variables from file s.txt from deck cardpack (format: ASCII)...",
                      "Reading variables from file c.csv from deck cardpack (format: CSV)...",
                      "Reading variables from file v.xml from deck cardpack (format: XML)..."}));
        // Dropping the earlier reports leaves just the two failures for the comparison below.
        m.reports();
        EXPECT_TRUE(throwsFatal([&] { m.model.RESTORE_STATE("none.txt", 1, -1); }));
        EXPECT_TRUE(throwsFatal([&] { m.model.RESTORE_STATE("none.xml", 3, -1); }));
        // The two readers report a missing file differently: the text reader uses stateReadError
        // and the name as given, the XML reader stateFatal and the path in the folder.
        EXPECT_EQ(m.reports(),
                  (std::vector<std::pair<int, std::string>>{
                      {stateReadError, "Error reading TABLE file (name:none.txt). Reason: Deck file none.txt not found"},
                      {stateFatal, "File " + folder.file("none.xml") + " not found in deck cardpack"}}));
        // X still has the value from s.txt, so the failed restores changed nothing in it.
        EXPECT_EQ(m.X(), 1.5);
    });
}
