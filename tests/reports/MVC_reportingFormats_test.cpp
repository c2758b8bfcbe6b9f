// The writers of the report files, one piece at a time, in the formats where they differ: the
// quoting of fields that hold the separator (doubled inner quotes in CSV), empty names, units and
// texts, the quoted text values in XML attributes and the empty and zero texts in HTML.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "report_model.h"
#include "reports/MVC_reportingFormats.h"
#include "test_support.h"

using reporttest::ReportModel;
using testsupport::TempDir;
using testsupport::readFile;

namespace {

class Writer : public MVC_reportingFormats {
public:
    Writer(MVC_model* model, const std::string& path, const char* separator, bool version = false)
        : MVC_reportingFormats(model, path.c_str(), nullptr, true, false, -1, version, separator, false, false)
    {
    }
    void update(double, INTEG_calculation_stamp*) override {}
    void flush() { m_stream.flush(); }
};

struct Case {
    const char* file;
    const char* what;
    std::function<void(Writer&)> write;
    const char* bytes;
};

}  // namespace

TEST(ReportWriters, EachPieceInItsFormat)
{
    const Case cases[] = {
        // Text formats: a name or units holding the separator go in double quotes.
        {"a.csv", "csv line", [](Writer& w) { w.writeVariable("x", 1.5, "m"); }, "x;1.5;(m)\n"},
        {"a.csv", "csv no units", [](Writer& w) { w.writeVariable("x", 2, ""); }, "x;2;\n"},
        {"a.csv", "csv separated", [](Writer& w) { w.writeVariable("a;b", "\"v\"", "m;s"); },
         "\"a;b\";\"v\";\"(m;s)\"\n"},
        {"a.csv", "csv inner quotes", [](Writer& w) { w.writeVariable("q\"a;b", "\"say \"hi\"\"", ""); },
         "\"q\"\"a;b\";\"say \"\"hi\"\"\";\n"},
        {"a.csv", "csv dashes", [](Writer& w) { w.writeVariable("----", "", ""); }, "----;;\n"},
        {"a.csv", "csv empty name", [](Writer& w) { w.writeVariable("", 1.0, "m"); }, ""},
        {"a.csv", "csv header",
         [](Writer& w) {
             w.writeFieldName("a;b", "", 1, "REAL");
             w.writeFieldName("x", "m;s", 2, "REAL");
             w.writeFieldName("y", "m", 3, "REAL");
         },
         "\"a;b\";\"x(m;s)\";y(m)"},
        {"a.csv", "csv cells",
         [](Writer& w) {
             w.beginRow(1, 0.5, true);
             w.writeCell(7, 1);
             w.writeCell("\"a;\"b\"", 2);
             w.writeCell(TKI_value(true), 3);
             w.endRow(true);
         },
         "\n7;\"a;\"\"b\";TRUE"},
        {"a.rpt", "text line", [](Writer& w) { w.writeVariable("x", 1.5, "m"); }, "x= 1.5\t(m)\n"},
        {"a.rpt", "text no units", [](Writer& w) { w.writeVariable("x", true, ""); }, "x= 1\n"},
        {"a.rpt", "text separated", [](Writer& w) { w.writeVariable("a;b", "\"v\"", "m;s"); },
         "\"a;b\"= \"v\"\t\"(m;s)\"\n"},
        {"a.rpt", "text quotes kept", [](Writer& w) { w.writeVariable("q\"a;b", "\"say \"hi\"\"", ""); },
         "\"q\"a;b\"= \"say \"hi\"\"\n"},
        {"a.rpt", "text dashes", [](Writer& w) { w.writeVariable("--", "", ""); }, "--\n"},
        // HTML: the units cell of a line without units, the empty and the zero text cells.
        {"a.htm", "html line", [](Writer& w) { w.writeVariable("x<1", 1.5, ""); },
         "<tr><td>x&lt;1</td><td>1.5</td><td>&nbsp;</td></tr>\n"},
        {"a.htm", "html cells",
         [](Writer& w) {
             w.beginRow(1, 0.5, true);
             w.writeCell("\"\"", 1);
             w.writeCell("\"0\"", 2);
             w.writeCell("\"a&b\"", 3);
             w.writeCell(2.5, 4);
             w.endRow(true);
         },
         "<tr>\n<td>&nbsp;</td>\n<td>0</td>\n<td>\"a&amp;b\"</td>\n<td>2.5</td>\n</tr>\n"},
        {"a.htm", "html header", [](Writer& w) { w.writeFieldName("x", "m", 1, "REAL"); },
         "<th><b>x(m)</b></th>\n"},
        // XML: a quoted text gives the attribute its quotes; the empty quoted text an empty one.
        {"a.xml", "xml line", [](Writer& w) { w.writeVariable("x", 1.5, ""); },
         "<var name=\"x\" v= \"1.5\" units= \"\"/>\n"},
        {"a.xml", "xml text line", [](Writer& w) { w.writeVariable("a&b", "\"<\"\"", "m<"); },
         "<var name=\"a&amp;b\" v= \"&lt;&quot;\" units= \"m&lt;\"/>\n"},
        {"a.xml", "xml cells",
         [](Writer& w) {
             w.beginRow(3, 0.5, true);
             w.writeCell("\"\"", 1);
             w.writeCell("\"a\"", 2);
             w.writeCell("IS_STEP", 3);
             w.writeCell(4, 4);
             w.endRow(true);
         },
         "<timeStamp group=\"3\" time = \"0.5\">\n<var id=\"1\" v=\"\"/>\n<var id=\"2\" v=\"a\"/>\n"
         "<var id=\"3\" v=\"IS_STEP\"/>\n<var id=\"4\" v= \"4\"/>\n</timeStamp>\n"},
        {"a.xml", "xml header", [](Writer& w) { w.writeFieldName("x\"", "", 1, "ENUM t<"); },
         "<fieldName name=\"x&quot;\" units=\"-\" id = \"1\" type=\"ENUM t&lt;\"/>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        ReportModel model;
        INTEG_solver& solver = model.solver();
        const std::string path = folder.file(c.file);
        auto* writer = new Writer(&solver, path, ";");
        writer->flush();
        const std::string before = readFile(path);
        c.write(*writer);
        writer->flush();
        const std::string after = readFile(path);
        ASSERT_GE(after.size(), before.size());
        EXPECT_EQ(after.substr(before.size()), c.bytes);
        solver.deleteView(path);
    }
}

// The version block in each format: its text (which names the experiment) is written as it is in
// the text formats and escaped in XML and HTML, whose files stay well-formed; the tails close the
// documents (of a table without fields).
TEST(ReportWriters, VersionBlockAndTail)
{
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    model.experimentName = "run & <check> \"q\"";
    const std::string head = "Standalone-Experiment: run & <check> \"q\" Library: \n";
    for (const char* file : {"v.rpt", "v.csv", "v.xml", "v.htm"}) {
        SCOPED_TRACE(file);
        const std::string path = folder.file(file);
        auto* writer = new Writer(&solver, path, nullptr, true);
        writer->writeTableOpen();
        writer->writeHeaderEnd();
        solver.deleteView(path);
        const std::string text = readFile(path);
        const std::string name = file;
        if (name == "v.rpt" || name == "v.csv") {
            EXPECT_EQ(text.substr(0, head.size()), head);
            EXPECT_EQ(text.back(), '\n');
            continue;
        }
        if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
        const auto lint = testsupport::runCommand(std::string("xmllint ") + (name == "v.htm" ? "--html " : "") +
                                                  "--noout " + testsupport::shellQuote(path) + " 2>&1");
        EXPECT_EQ(lint.exitCode, 0) << lint.output;
        EXPECT_EQ(lint.output, "") << text;
        if (name == "v.htm") {
            EXPECT_NE(text.find("<td>Standalone-Experiment: run &amp; &lt;check&gt; \"q\" Library: \n"),
                      std::string::npos)
                << text;
            EXPECT_EQ(text.substr(text.size() - 8), "</html>\n");
            continue;
        }
        const char* const script = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.find('dependencies').get('text').split('\n')[0])
)";
        const auto read = reporttest::runPython(script, {path});
        // Attribute values are normalised: the line break reads as a blank.
        EXPECT_EQ(read.output.substr(0, head.size() - 1), head.substr(0, head.size() - 1));
        EXPECT_EQ(text.substr(text.size() - 15), "</reportTable>\n");
    }
}
