// The table XML files: the exact text of the writer, saved files of every kind read back member
// for member and checked by xmllint, the readers on hand-written documents, their refusals with
// their reports, the 2DM order rules and saving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "INTEG_savedNumbers.h"
#include "INTEG_testTable.h"
#include "tables/INTEG_table.h"
#include "test_support.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

// Builds the full message of a 251 report around its reason. The reason goes in verbatim, so one
// that already ends in a line break, as the missing-attribute reasons do, gives a message with two
// line breaks at its end.
std::string readError(const std::string& name, const std::string& reason)
{
    return "Error reading TABLE file (name:" + name + "). Reason: " + reason + "\n";
}

std::string document(const std::string& root, const std::string& children)
{
    return std::string(kDeclaration) + root + "\n" + children + "</table>\n";
}

// Reads a document given as text, as the cardpack path does.
bool readText(OwnedTable& t, const std::string& text, int dimension = 0, bool ordered = true)
{
    // A non-empty text is parsed in place of the file, so no f.xml needs to exist; the name still
    // appears in the reports. Dimension 0 accepts a table of any type, while another value must
    // match the type of the document.
    return t.table.readTableXML("f.xml", "f.xml", text, dimension, ordered);
}

// Compares two tables member by member, and 2DM rows by recursion. Numbers are compared with ==,
// which finds 0.0 and -0.0 equal, so the bit-for-bit test adds a check of its own. File name and
// order-check setting are left out, as they may differ between a saved table and its copy.
void expectSameTable(INTEG_table& a, INTEG_table& b)
{
    EXPECT_EQ(a.type(), b.type());
    EXPECT_EQ(a.m_name, b.m_name);
    EXPECT_EQ(a.m_description, b.m_description);
    EXPECT_EQ(a.m_version, b.m_version);
    EXPECT_EQ(a.m_cdate, b.m_cdate);
    EXPECT_EQ(a.m_mdate, b.m_mdate);
    EXPECT_EQ(a.m_revision, b.m_revision);
    // Slots 1 to 3 hold the texts of the axes and slot 4 those of the returned values. All five
    // are compared, so a text that ends up in a wrong slot is noticed.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.m_axisId[i], b.m_axisId[i]) << i;
        EXPECT_EQ(a.m_axisDescription[i], b.m_axisDescription[i]) << i;
    }
    EXPECT_EQ(a.m_nx, b.m_nx);
    EXPECT_EQ(a.m_ny, b.m_ny);
    EXPECT_EQ(a.m_nz, b.m_nz);
    EXPECT_EQ(a.m_x, b.m_x);
    EXPECT_EQ(a.m_y, b.m_y);
    EXPECT_EQ(a.m_z, b.m_z);
    EXPECT_EQ(a.m_v, b.m_v);
    EXPECT_EQ(a.m_axis0Value, b.m_axis0Value);
    EXPECT_EQ(a.m_tind, b.m_tind);
    EXPECT_EQ(a.m_texd, b.m_texd);
    // The counts must agree before the lists are walked, because the loops below index both tables
    // by the count of a. A failed ASSERT leaves this function but not the test that called it.
    ASSERT_EQ(a.m_ntin, b.m_ntin);
    ASSERT_EQ(a.m_ntex, b.m_ntex);
    for (int i = 0; i < a.m_ntin; ++i) EXPECT_EQ(a.m_tin[i], b.m_tin[i]);
    for (int i = 0; i < a.m_ntex; ++i) EXPECT_EQ(a.m_tex[i], b.m_tex[i]);
    EXPECT_EQ(a.m_xAscending, b.m_xAscending);
    EXPECT_EQ(a.m_yAscending, b.m_yAscending);
    EXPECT_EQ(a.m_zAscending, b.m_zAscending);
    ASSERT_EQ(a.m_subTables.size(), b.m_subTables.size());
    // The size check above keeps the index valid in b. A difference inside a row is reported from
    // the nested call.
    for (std::size_t i = 0; i < a.m_subTables.size(); ++i) expectSameTable(a.m_subTables[i], b.m_subTables[i]);
}

// A 2DM table of two rows, as a hand-written document.
const std::string k2dmDocument = document(
    "<table type=\"2DM\" name=\"M\" description=\"rows\" version=\"1.0\">",
    "<interp default=\"SPLINE\" valid=\"{SPLINE,LINEAR}\"/>\n"
    "<extrap default=\"CONSTANT\" valid=\"{CONSTANT}\"/>\n"
    "<table type=\"1D\" name=\"r1\" description=\"\">\n"
    "<axis0 id=\"p\" description=\"parameter\" value=\"10\"/>\n"
    "<axis1 id=\"x\" description=\"\" value=\"{0,1,2}\"/>\n"
    "<return id=\"v\" description=\"\" value=\"{1,2,3}\"/>\n"
    "</table>\n"
    "<table type=\"1D\" name=\"r2\" description=\"\">\n"
    "<axis0 id=\"p\" description=\"parameter\" value=\"20.5\"/>\n"
    "<axis1 id=\"x\" description=\"\" value=\"{0, 5}\"/>\n"
    "<return id=\"v\" description=\"\" value=\"{ 4 , 5 }\"/>\n"
    "</table>\n");

}  // namespace

// Compares the writer's output character by character, so a change of spacing, attribute order or
// number format shows up here first. The three tables differ in dimension and in which optional
// parts are set.
TEST(IntegTableXml, WriterTextOfAOneDimensionalTable)
{
    const double x[] = {0, 1};
    const double v[] = {2, 3};
    INTEG_table table;
    // The arguments after the name are pairs of count and array for X, Y, Z and the values; an
    // absent axis is 0 with a null pointer. No methods are given, yet the expected text lists
    // LINEAR as default and seven valid methods, so fillData sets these itself.
    ASSERT_TRUE(table.fillData("T", 2, x, 0, nullptr, 0, nullptr, 2, v));
    // The text starts non-empty to show that the writer appends. The four characters of "kept" are
    // cut off again by substr(4) when the file is compared.
    std::string text = "kept";
    table.writeTableXML(text);
    EXPECT_EQ(text,
              "kept<table type=\"1D\" name=\"T\" description=\"\" version=\"1.0\">\n"
              "<interp default=\"LINEAR\" valid=\"{LINEAR,FORBIDDEN,CONSTANT,QUADRATIC,CUBIC,SPLINE,AKIMA}\"/>\n"
              "<extrap default=\"LINEAR\" valid=\"{LINEAR,FORBIDDEN,CONSTANT,QUADRATIC,CUBIC,SPLINE,AKIMA}\"/>\n"
              "<axis1 id=\"\" description=\"\" value=\"{0,1}\"/>\n"
              "<return id=\"\" description=\"\" value=\"{2,3}\"/>\n"
              "</table>\n");
    // The file is the declaration and the same text.
    TempDir dir;
    ASSERT_TRUE(table.save(dir.file("T")));
    EXPECT_EQ(readFile(dir.file("T.xml")), kDeclaration + text.substr(4));

    // The 2-D rows and the 3-D blocks, numbers in their shortest texts; the optional texts when set.
    const double y[] = {0.1, 1073741824.0};
    // Together with x and y this gives 2*2*2 = 8 values with Z running fastest: {1, 2} are the two
    // Z values at the first X and first Y node, and {5, 6} open the block of the second X node.
    const double z[] = {-1, 1};
    const double v2[] = {1, 2, 3, 4};
    const double v3[] = {1, 2, 3, 4, 5, 6, 7, 8};
    INTEG_table two;
    ASSERT_TRUE(two.fillData("U", 2, x, 2, y, 0, nullptr, 4, v2));
    // With both method counts at zero the writer leaves out the interp and extrap lines, which
    // keeps the expected text to the axes and the values.
    two.m_ntin = two.m_ntex = 0;
    // Of the optional attributes, cdate and revision are set and mdate stays empty; the expected
    // root tag carries the first two and has no mdate at all, not an empty one.
    two.m_cdate = "c";
    two.m_revision = "r";
    text.clear();
    two.writeTableXML(text);
    // Each X node gives one inner row of ny values. The node 1073741824.0 is written with a bare
    // trailing point, while small whole numbers such as 1 have none.
    EXPECT_EQ(text,
              "<table type=\"2D\" name=\"U\" description=\"\" version=\"1.0\" cdate=\"c\" revision=\"r\">\n"
              "<axis1 id=\"\" description=\"\" value=\"{0,1}\"/>\n"
              "<axis2 id=\"\" description=\"\" value=\"{0.1,1073741824.}\"/>\n"
              "<return id=\"\" description=\"\" value=\"{\n\t\t{1, 2},\n\t\t{3, 4}}\"/>\n"
              "</table>\n");
    INTEG_table three;
    ASSERT_TRUE(three.fillData("V", 2, x, 2, y, 2, z, 8, v3));
    three.m_ntin = three.m_ntex = 0;
    // An empty version drops its attribute from the root tag. Such a text can still be read from
    // memory, but a file without the version is refused.
    three.m_version.clear();
    three.m_tind = 0;
    text.clear();
    three.writeTableXML(text);
    // Rows inside a 3-D block are separated by a comma, a blank and a line break, whereas 2-D rows
    // and the blocks themselves have no blank before the break. The comparison is exact, so that
    // blank matters.
    EXPECT_EQ(text,
              "<table type=\"3D\" name=\"V\" description=\"\">\n"
              "<axis1 id=\"\" description=\"\" value=\"{0,1}\"/>\n"
              "<axis2 id=\"\" description=\"\" value=\"{0.1,1073741824.}\"/>\n"
              "<axis3 id=\"\" description=\"\" value=\"{-1,1}\"/>\n"
              "<return id=\"\" description=\"\" value=\"{\n\t\t{\n\t\t\t{1, 2}, \n\t\t\t{3, 4}},\n\t\t{\n\t\t\t{5, "
              "6}, \n\t\t\t{7, 8}}}\"/>\n"
              "</table>\n");
}

// Saves one table of each type and reads it back into a fresh one. The type serves as the file
// name, so the four files don't overwrite each other.
TEST(IntegTableXml, SavedFilesReadBackMemberForMember)
{
    TempDir dir;
    const double x[] = {0, 0.1, 1073741824.0};
    const double y[] = {3, 2};
    const double z[] = {-5, 0, 5};
    std::vector<double> values;
    // Eighteen values fill the largest table, 3*2*3; the smaller ones take the first 3 or 6.
    // Dividing by 7 gives numbers without a finite decimal form, and the negative base alternates
    // their signs.
    for (int i = 0; i < 18; ++i) values.push_back(std::pow(-1.5, i) / 7.0);

    std::vector<INTEG_table> tables(4);
    // The name holds the characters that XML must escape inside an attribute. The entity texts are
    // looked for in the file further down, and the comparison shows that they are turned back on
    // reading.
    ASSERT_TRUE(tables[0].fillData("one \"quoted\" <name> & more", 3, x, 0, nullptr, 0, nullptr, 3, values.data()));
    ASSERT_TRUE(tables[1].fillData("two", 3, x, 2, y, 0, nullptr, 6, values.data()));
    ASSERT_TRUE(tables[2].fillData("three", 3, x, 2, y, 3, z, 18, values.data()));
    ASSERT_TRUE(tables[3].readTableXML("f.xml", "f.xml", k2dmDocument, 0, true));
    const int methods[] = {INTEG_table::SPLINE, INTEG_table::AKIMA};
    // The two lists get different counts, two and one, so a mix-up of interpolation and
    // extrapolation on the way through the file would fail the comparison.
    ASSERT_TRUE(tables[1].fillInterpMethods(2, methods, 1, methods));
    for (int i = 0; i < 3; ++i) {
        INTEG_table& t = tables[i];
        t.m_description = "a & b < c > d \"e\" 'f'";
        t.m_cdate = "2026-12-27";
        t.m_mdate = "<today>";
        t.m_revision = "7";
        // The texts of the axes the table has, and of the values.
        for (int k = 1; k < 5; ++k) {
            // Here i is 0 for 1D, 1 for 2D and 2 for 3D, so axis 2 is skipped for the first table
            // and axis 3 for the first two. The 2D table, for example, gets slots 1, 2 and 4.
            // Texts of an axis the table lacks have no element to be written in and would be
            // missing after reading.
            if ((k == 2 && i < 1) || (k == 3 && i < 2)) continue;
            t.m_axisId[k] = "id" + std::to_string(k) + "&\"";
            t.m_axisDescription[k] = "axis <" + std::to_string(k) + ">";
        }
    }
    // Read from its file, a descending axis sets its direction flag.
    tables[1].m_yAscending = tables[2].m_yAscending = false;

    for (INTEG_table& t : tables) {
        SCOPED_TRACE(t.type());
        const std::string path = dir.file(t.type());
        // A successful save must leave the caller's error text as it was, so the text starts with
        // content that can be recognised.
        std::string error = "kept";
        ASSERT_TRUE(t.save(path, error));
        EXPECT_EQ(error, "kept");
        // The path was given without an extension; save adds it and stores the full name, which
        // the reads below rely on.
        EXPECT_EQ(t.m_fileName, path + ".xml");
        if (testsupport::haveProgram("xmllint")) {
            // xmllint prints its complaints on standard error, so that is joined to the output for
            // the failure message and the check for silence. The check is skipped where the
            // program is not installed.
            const testsupport::CommandResult lint =
                testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(t.m_fileName) + " 2>&1");
            EXPECT_EQ(lint.exitCode, 0) << lint.output;
            EXPECT_EQ(lint.output, "");
        }
        OwnedTable back;
        // The empty text makes the reader open the file, and with the order check on, the
        // descending Y axis must pass as a valid strict order.
        ASSERT_TRUE(back.table.readTableXML(t.m_fileName, "f", "", 0, true)) << readFile(t.m_fileName);
        EXPECT_TRUE(back.model.results.empty());
        expectSameTable(back.table, t);
    }
    const std::string oneD = readFile(tables[0].m_fileName);
    EXPECT_NE(oneD.find("value=\"{0,0.1,1073741824.}\""), std::string::npos) << oneD;
    EXPECT_NE(oneD.find("name=\"one &quot;quoted&quot; &lt;name&gt; &amp; more\""), std::string::npos) << oneD;
    EXPECT_EQ(oneD.find('\r'), std::string::npos);

    // The 2DM members take the enclosing table's methods and keep their own parameter.
    INTEG_table& rows = tables[3];
    ASSERT_EQ(rows.m_subTables.size(), 2u);
    EXPECT_EQ(rows.m_subTables[1].m_axis0Value, 20.5);
    // The member tables in the document have no interp or extrap elements. SPLINE, CONSTANT and
    // the count of 2 come from the enclosing table's {SPLINE,LINEAR} and {CONSTANT}.
    EXPECT_EQ(rows.m_subTables[1].m_tind, INTEG_table::SPLINE);
    EXPECT_EQ(rows.m_subTables[1].m_texd, INTEG_table::CONSTANT);
    EXPECT_EQ(rows.m_subTables[1].m_ntin, 2);
    const std::string twoDm = readFile(rows.m_fileName);
    EXPECT_NE(twoDm.find("<axis0 id=\"p\" description=\"parameter\" value=\"20.5\"/>\n"), std::string::npos);
    // The search begins at the first member's name because the enclosing table's own interp line
    // stands before it.
    EXPECT_EQ(twoDm.find("<interp", twoDm.find("name=\"r1\"")), std::string::npos) << "members carry no methods";
}

TEST(IntegTableXml, SavedNumbersReadBackBitForBit)
{
    // Nodes one ulp apart, values whose 17-digit texts end in rounding noise, and random doubles
    // of every magnitude: the file holds them exactly, for this reader and for an outside one.
    std::mt19937_64 random(38);
    // Draws 64 random bits and takes them as a double, drawing again for infinities and NaNs; a
    // NaN would be unequal even to itself in the comparison. The fixed seed makes each run use the
    // same values. The bits are copied with memcpy because reading them through a pointer of
    // another type is undefined.
    const auto anyFinite = [&random] {
        for (;;) {
            std::uint64_t bits = random();
            double value = 0.0;
            std::memcpy(&value, &bits, sizeof value);
            if (std::isfinite(value)) return value;
        }
    };
    // The second node is the next double after 1. A writer that rounded it to fewer digits would
    // give two equal nodes, and the ordered read would refuse the file.
    const double x[] = {1.0, 1.0000000000000002, 2.0};
    const double y[] = {-0.30000000000000004, -0.3, 0.1 + 0.7};
    // Starts at 2.675 and steps nine times to the next larger double, which gives ten nodes in
    // strict order with the smallest possible gaps.
    std::vector<double> z = {2.675};
    while (z.size() < 10) z.push_back(std::nextafter(z.back(), 3.0));
    // Fixed edge values come first: a negative zero, the smallest subnormal 5e-324, and
    // 9007199254740993, which is 2^53+1 and is already rounded to 9007199254740992 by the
    // compiler. Random values then fill up the 3*3*10 = 90 that the table needs.
    std::vector<double> v = {0.1 + 0.2, 1.0 / 3.0, -0.0, 5e-324, 1073741824.0, 9007199254740993.0};
    while (v.size() < 90) v.push_back(anyFinite());

    TempDir dir;
    INTEG_table near;
    ASSERT_TRUE(near.fillData("near", 3, x, 3, y, 10, z.data(), 90, v.data()));
    near.m_revision = "1.0";  // what the reader takes for an absent one
    INTEG_table rows;
    // The two row parameters are neighbouring doubles. They are read here and again from the saved
    // file with the order check on, so both passes must keep them distinct and rising.
    ASSERT_TRUE(rows.readTableXML("r.xml", "r.xml",
                                  document("<table type=\"2DM\" name=\"rows\" version=\"1.0\">",
                                           "<table type=\"1D\" name=\"a\"><axis0 id=\"p\" value=\"1\"/>"
                                           "<axis1 id=\"x\" value=\"{0,1}\"/><return id=\"v\" value=\"{1,2}\"/></table>\n"
                                           "<table type=\"1D\" name=\"b\"><axis0 id=\"p\" value=\"1.0000000000000002\"/>"
                                           "<axis1 id=\"x\" value=\"{0,1}\"/>"
                                           "<return id=\"v\" value=\"{0.30000000000000004,2.675}\"/></table>\n"),
                                  0, true));
    for (INTEG_table* t : {&near, &rows}) {
        SCOPED_TRACE(t->m_name);
        ASSERT_TRUE(t->save(dir.file(t->m_name)));
        OwnedTable back;
        ASSERT_TRUE(back.table.readTableXML(t->m_fileName, "f", "", 0, true)) << readFile(t->m_fileName);
        EXPECT_TRUE(back.model.results.empty());
        expectSameTable(back.table, *t);
        // Collects the numbers of the saved table, of the one read back and of the file itself,
        // and compares them as bits. This catches a lost sign of zero, which == in expectSameTable
        // lets pass.
        tabletest::t_numberBits expected;
        tabletest::addTableNumbers(expected, *t);
        tabletest::t_numberBits read;
        tabletest::addTableNumbers(read, back.table);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(tabletest::savedNumberBits(t->m_fileName), expected);
    }
    EXPECT_NE(readFile(near.m_fileName).find("value=\"{1,1.0000000000000002,2}\""), std::string::npos);
}

// The three layouts of six values must give the same table. In the last one a doubled comma adds
// no empty item, a blank alone separates two values, and a brace next to a number ends it.
TEST(IntegTableXml, ValueListsOfAnyLayout)
{
    // Only the flat sequence of items counts: flat, nested, or any mix of blanks, breaks and
    // commas. The descending Y axis is read as such.
    for (const char* values : {"{1,2,3,4,5,6}", "{{1, 2}, {3, 4}, {5, 6}}", "{\n\t{1 2}\r\n{3,,4}  {{5}}6 }"}) {
        SCOPED_TRACE(values);
        OwnedTable t;
        // An unknown element after the values is passed over. The document sets neither revision
        // nor description, so the checks below see what the reader puts in their place.
        ASSERT_TRUE(readText(t, document("<table type=\"2D\" name=\"N\" version=\"1.0\">",
                                         "<axis1 id=\"x\" value=\"{0,1,2}\"/>\n"
                                         "<axis2 id=\"y\" value=\"{1 0}\"/>\n"
                                         "<return id=\"v\" value=\"" +
                                             std::string(values) + "\"/>\n<after anything=\"\"/>\n")));
        EXPECT_EQ(t.table.m_v, (std::vector<double>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(t.table.m_y, (std::vector<double>{1, 0}));
        EXPECT_TRUE(t.table.m_xAscending);
        EXPECT_FALSE(t.table.m_yAscending);
        EXPECT_EQ(t.table.m_revision, "1.0") << "default revision";
        EXPECT_EQ(t.table.m_description, "");
    }
}

// Each document must fail with exactly one report and leave the table as it was. Order checking is
// off, so no 663 report comes before the expected one.
TEST(IntegTableXml, ReaderRefusals)
{
    // Three X nodes and two Y nodes call for six values; the wrong-count case gives five, hence
    // "expected=6, real= 5".
    const std::string axes = "<axis1 id=\"x\" value=\"{0,1,2}\"/>\n<axis2 id=\"y\" value=\"{0,1}\"/>\n";
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string reason;
    };
    // The elements are expected in sequence: a 1D table with an axis2 fails on "return", although
    // one follows, because axis2 stands in its place. The method list of eleven has ten LINEAR
    // entries and one SPLINE, one over the limit. Decreasing 2DM rows are refused even with the
    // order check off, unlike equal ones.
    const Case cases[] = {
        {"2D without axis2", document("<table type=\"2D\" name=\"T\">", "<axis1 id=\"x\" value=\"{0,1}\"/>\n"
                                                                        "<return id=\"v\" value=\"{1,2}\"/>\n"),
         251, "Tag \"axis2\" not found in table \"T\""},
        {"1D with axis2", document("<table type=\"1D\" name=\"T\">", axes + "<return id=\"v\" value=\"{1,2,3}\"/>\n"),
         251, "Tag \"return\" not found in table \"T\""},
        {"axis1 missing", document("<table type=\"1D\" name=\"T\">", "<return id=\"v\" value=\"{1}\"/>\n"), 251,
         "Tag \"axis1\" not found in table \"T\""},
        {"wrong count", document("<table type=\"2D\" name=\"T\">", axes + "<return id=\"v\" value=\"{1,2,3,4,5}\"/>\n"),
         251, "Invalid number of return values (expected=6, real= 5) in table \"T\""},
        {"bad value", document("<table type=\"1D\" name=\"T\">",
                               "<axis1 id=\"x\" value=\"{0,1}\"/>\n<return id=\"v\" value=\"{1,two}\"/>\n"),
         251, "Invalid return value 000 in table \"T\""},
        {"bad node", document("<table type=\"1D\" name=\"T\">",
                              "<axis1 id=\"x\" value=\"{0,1e}\"/>\n<return id=\"v\" value=\"{1,2}\"/>\n"),
         251, "Invalid axis1 value 00 in table \"T\""},
        {"default UNKNOWN", document("<table type=\"1D\" name=\"T\">", "<interp default=\"UNKNOWN\" valid=\"{LINEAR}\"/>\n"),
         251, "Invalid default interpolation method UNKNOWN in table \"T\""},
        {"lower-case method",
         document("<table type=\"1D\" name=\"T\">",
                  "<interp default=\"LINEAR\" valid=\"{LINEAR}\"/>\n<extrap default=\"LINEAR\" valid=\"{linear}\"/>\n"),
         251, "Invalid extrapolation method linear in table \"T\""},
        {"eleven methods",
         document("<table type=\"1D\" name=\"T\">", "<interp default=\"LINEAR\" valid=\"{LINEAR,LINEAR,LINEAR,LINEAR,"
                                                    "LINEAR,LINEAR,LINEAR,LINEAR,LINEAR,LINEAR,SPLINE}\"/>\n"),
         251, "Invalid interpolation method list (more than 10 entries) in table \"T\""},
        {"bad type", document("<table type=\"4D\" name=\"T\">", ""), 251, "Invalid dimension 4D for \"T\" table"},
        {"no name", document("<table type=\"1D\">", ""), 251, " Attribute \"name\" not found. (line 2)\n"},
        {"axis without value", document("<table type=\"1D\" name=\"T\">", "<axis1 id=\"x\"/>\n"), 251,
         " Attribute \"value\" not found. (line 3)\n"},
        {"2DM row of 2D", document("<table type=\"2DM\" name=\"M\">", "<table type=\"2D\" name=\"r\">\n" + axes +
                                                                          "<return id=\"v\" value=\"{1,2,3,4,5,6}\"/>\n"
                                                                          "</table>\n"),
         251, "Wrong tables inside a 2DM table (only dimension 1 is allowed)"},
        {"2DM other element", document("<table type=\"2DM\" name=\"M\">", "<axis1 id=\"x\" value=\"{0}\"/>\n"), 251,
         "Invalid object found 2DM in \"M\" table"},
        {"decreasing 2DM rows",
         document("<table type=\"2DM\" name=\"M\">",
                  "<table type=\"1D\" name=\"a\"><axis0 id=\"p\" value=\"2\"/><axis1 id=\"x\" value=\"{0}\"/>"
                  "<return id=\"v\" value=\"{1}\"/></table>\n"
                  "<table type=\"1D\" name=\"b\"><axis0 id=\"p\" value=\"1\"/><axis1 id=\"x\" value=\"{0}\"/>"
                  "<return id=\"v\" value=\"{1}\"/></table>\n"),
         251, "The value of the first axis must be greater than its predecessor(special 2DM table)"},
        {"root of another name", std::string(kDeclaration) + "<maps version=\"1.0\"/>\n", 251, "tag table not found"},
        {"wrong dimension", document("<table type=\"1D\" name=\"T\">", "<axis1 id=\"x\" value=\"{0}\"/>\n"
                                                                       "<return id=\"v\" value=\"{1}\"/>\n"),
         251, "Table in file f.xml is type 2D but actual type is 1D"},
        {"no document", "<table", 250, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedTable t;
        const double x[] = {7, 8};
        const double v[] = {9, 10};
        // Fills the table beforehand, so that a failed read can be shown to leave its name, nodes,
        // values and methods untouched.
        ASSERT_TRUE(t.table.fillData("before", 2, x, 0, nullptr, 0, nullptr, 2, v));
        // Whatever the reader prints is captured and dropped, since only its reports matter here.
        // The capture has to be ended before the next case starts one.
        testing::internal::CaptureStdout();
        // One case asks for dimension 2 on a 1D document; the others pass 0, so the type is not
        // what stops them.
        EXPECT_FALSE(readText(t, c.text, std::string(c.what) == "wrong dimension" ? 2 : 0, false));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(t.codes(), std::vector<int>{c.code});
        if (c.code == 251) {
            EXPECT_EQ(t.model.results[0].message, readError("f.xml", c.reason));
        } else {
            // A document that can't be parsed gives code 250. Only the start of the message is
            // compared, since rfind with position 0 matches there alone; the parser's own wording
            // after it is left open.
            EXPECT_EQ(t.model.results[0].message.rfind("Error in TABLE file \"f.xml\":\nBad parsing of file f.xml in deck. "
                                                       "Reason: ",
                                                       0),
                      0u)
                << t.model.results[0].message;
        }
        // Nothing half-filled is left behind.
        {
            EXPECT_EQ(t.table.m_name, "before");
            EXPECT_EQ(t.table.m_x, (std::vector<double>{7, 8}));
            EXPECT_EQ(t.table.m_v, (std::vector<double>{9, 10}));
            // Seven is the number of methods that fillData had set, so a refused interp list has
            // not replaced them.
            EXPECT_EQ(t.table.m_ntin, 7);
            EXPECT_TRUE(t.table.m_subTables.empty());
        }
    }
}

// With the check on, a disordered axis gives two reports: 663 from the node check, then 251 with
// the axis and table as its reason. The same text must read without any report once the check is
// off, which shows that order was its single defect.
TEST(IntegTableXml, AxisOutOfOrderGivesTheReadErrorItsReason)
{
    const std::string values = "<return id=\"v\" value=\"{1,2,3,4,5,6,7,8,9}\"/>\n";
    // The tail of a 2DM member: each use puts an opening tag and an axis0 in front, and the
    // closing tag is already included.
    const std::string row = "<axis1 id=\"x\" value=\"{0,1}\"/><return id=\"v\" value=\"{1,2}\"/></table>\n";
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    // An axis fails on equal neighbours or on a turn: in {0,2,1} the first pair sets the direction
    // upwards and the 1 breaks it. The reason names the table that holds the axis, so equal row
    // parameters blame "M" while a row's own X axis blames "a".
    const Case cases[] = {
        {"equal X nodes",
         document("<table type=\"1D\" name=\"T\">", "<axis1 id=\"x\" value=\"{1,1}\"/>\n<return id=\"v\" value=\"{1,2}\"/>\n"),
         "Values of axis1 are not in strict order in table \"T\""},
        {"Y turning back",
         document("<table type=\"2D\" name=\"T\">",
                  "<axis1 id=\"x\" value=\"{0,1,2}\"/>\n<axis2 id=\"y\" value=\"{0,2,1}\"/>\n" + values),
         "Values of axis2 are not in strict order in table \"T\""},
        {"equal Z nodes",
         document("<table type=\"3D\" name=\"T\">",
                  "<axis1 id=\"x\" value=\"{0}\"/>\n<axis2 id=\"y\" value=\"{0}\"/>\n<axis3 id=\"z\" value=\"{5,5}\"/>\n"
                  "<return id=\"v\" value=\"{1,2}\"/>\n"),
         "Values of axis3 are not in strict order in table \"T\""},
        {"2DM rows at one parameter",
         document("<table type=\"2DM\" name=\"M\">",
                  "<table type=\"1D\" name=\"a\"><axis0 id=\"p\" value=\"1\"/>" + row +
                      "<table type=\"1D\" name=\"b\"><axis0 id=\"p\" value=\"1\"/>" + row),
         "Values of axis0 are not in strict order in table \"M\""},
        {"2DM member's X",
         document("<table type=\"2DM\" name=\"M\">",
                  "<table type=\"1D\" name=\"a\"><axis0 id=\"p\" value=\"1\"/>"
                  "<axis1 id=\"x\" value=\"{0,2,1}\"/><return id=\"v\" value=\"{1,2,3}\"/></table>\n"),
         "Values of axis1 are not in strict order in table \"a\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedTable t;
        EXPECT_FALSE(readText(t, c.text, 0, true));
        ASSERT_EQ(t.codes(), (std::vector<int>{663, 251}));
        EXPECT_EQ(t.model.results[1].message, readError("f.xml", c.reason));
        // Without the order check the same document reads.
        OwnedTable free;
        EXPECT_TRUE(readText(free, c.text, 0, false));
        EXPECT_TRUE(free.model.results.empty());
    }
}

TEST(IntegTableXml, RootVersionOfFilesAndTexts)
{
    // From a file the loader takes version 1.0 only; as a text, any.
    TempDir dir;
    struct Case {
        const char* version;
        bool fromFile;
    };
    // The last case has no version attribute at all, and a file without one is refused just like a
    // file with another version.
    const Case cases[] = {{"version=\"1.0\"", true}, {"version=\"1.1\"", false}, {"version=\"2.0\"", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string text = document(std::string("<table type=\"1D\" name=\"T\" ") + c.version + ">",
                                          "<axis1 id=\"x\" value=\"{0}\"/>\n<return id=\"v\" value=\"{1}\"/>\n");
        const std::string path = dir.file("t.xml");
        writeFile(path, text);
        OwnedTable file;
        // The empty text sends the reader to the file just written, and dimension 1 matches the
        // document, so the version alone decides the result.
        EXPECT_EQ(file.table.readTableXML(path, "t.xml", "", 1, true), c.fromFile);
        if (!c.fromFile) {
            ASSERT_EQ(file.codes(), std::vector<int>{250});
            EXPECT_EQ(file.model.results[0].message.rfind("Error in TABLE file \"t.xml\":\nXML file ", 0), 0u)
                << file.model.results[0].message;
        }
        OwnedTable inMemory;
        // The path still names the file that may just have been refused, yet the read succeeds: a
        // given text takes precedence, and its version is not checked.
        EXPECT_TRUE(inMemory.table.readTableXML(path, "t.xml", text, 1, true));
        EXPECT_TRUE(inMemory.model.results.empty());
    }
    OwnedTable missing;
    // A file that doesn't exist ends in the same code 250 as one with a refused version.
    EXPECT_FALSE(missing.table.readTableXML(dir.file("none.xml"), "none.xml", "", 0, true));
    EXPECT_EQ(missing.codes(), std::vector<int>{250});
}

TEST(IntegTableXml, TwoDmParameterOrder)
{
    // Equal parameters: 663 while the order is checked, accepted otherwise.
    const std::string text = document("<table type=\"2DM\" name=\"M\">",
                                      "<table type=\"1D\" name=\"a\"><axis0 id=\"p\" value=\"1\"/>"
                                      "<axis1 id=\"x\" value=\"{0,1}\"/><return id=\"v\" value=\"{1,2}\"/></table>\n"
                                      "<table type=\"1D\" name=\"b\"><axis0 id=\"p\" value=\"1\"/>"
                                      "<axis1 id=\"x\" value=\"{0,1}\"/><return id=\"v\" value=\"{3,4}\"/></table>\n");
    OwnedTable ordered;
    EXPECT_FALSE(readText(ordered, text, 0, true));
    EXPECT_EQ(ordered.codes(), (std::vector<int>{663, 251}));
    OwnedTable free;
    EXPECT_TRUE(readText(free, text, 0, false));
    EXPECT_EQ(free.table.m_subTables.size(), 2u);
    // The flag passed to the reader is stored in the table and handed down to its members, so a
    // row follows the same rule as the table around it.
    EXPECT_FALSE(free.table.m_orderedAxesRead);
    EXPECT_FALSE(free.table.m_subTables[1].m_orderedAxesRead);

    // A member's X axis out of order is reported through the enclosing table's owner.
    OwnedTable member;
    // The nodes {0,2,1} turn back at the third one. The order argument is left at its default of
    // true.
    EXPECT_FALSE(readText(member, document("<table type=\"2DM\" name=\"M\">",
                                           "<table type=\"1D\" name=\"a\"><axis0 id=\"p\" value=\"1\"/>"
                                           "<axis1 id=\"x\" value=\"{0,2,1}\"/><return id=\"v\" value=\"{1,2,3}\"/>"
                                           "</table>\n")));
    ASSERT_EQ(member.codes(), (std::vector<int>{663, 251}));
    EXPECT_NE(member.model.results[0].message.find("axis-1 from a table (\"a\" ,line 3)"), std::string::npos)
        << member.model.results[0].message;
    EXPECT_TRUE(member.table.m_subTables.empty());
}

TEST(IntegTableXml, SavingNamesAndFailures)
{
    TempDir dir;
    OwnedTable t;
    const double x[] = {0, 1};
    // The same array serves as nodes and as values; this test is about file names and messages,
    // not contents.
    ASSERT_TRUE(t.table.fillData("T", 2, x, 0, nullptr, 0, nullptr, 2, x));
    // An empty name saves under the current path; a name ending in ".XML" keeps it.
    t.table.m_fileName = dir.file("current");
    // The current path has no extension, so save adds ".xml" and stores the result. The ending is
    // matched without regard to case, as "upper.XML" below gets no second one.
    EXPECT_TRUE(t.table.save(""));
    EXPECT_EQ(t.table.m_fileName, dir.file("current.xml"));
    EXPECT_TRUE(t.table.save(dir.file("upper.XML")));
    EXPECT_EQ(t.table.m_fileName, dir.file("upper.XML"));
    EXPECT_EQ(readFile(dir.file("upper.XML")).rfind(kDeclaration, 0), 0u);
    // The screen text gathers the messages of both saves in order, so one comparison covers them.
    // It is emptied before the failures are tried.
    EXPECT_EQ(capturedScreen(), "Saved table T in file " + dir.file("current.xml") + "\nSaved table T in file " +
                                    dir.file("upper.XML") + "\n");

    capturedScreen().clear();
    std::string error = "kept. ";
    // None of these folders exist, so opening the file fails with the system's "No such file or
    // directory".
    const std::string blocked = dir.file("no/such/folder/t");
    EXPECT_FALSE(t.table.save(blocked, error));
    // The reason is appended to what the caller already had in the text. The file name changes
    // even though nothing was saved, and the failure is not reported to the model, because the
    // caller has been told.
    EXPECT_EQ(error, "kept. File " + blocked + ".xml cannot be opened: No such file or directory");
    EXPECT_EQ(t.table.m_fileName, blocked + ".xml");
    EXPECT_EQ(capturedScreen(), "Cannot save table T in file " + blocked + ".xml. File cannot be opened\n");
    EXPECT_TRUE(t.model.results.empty());
    // Without an error text of the caller's, the failure is reported.
    EXPECT_FALSE(t.table.save(blocked));
    ASSERT_EQ(t.codes(), std::vector<int>{250});
    EXPECT_EQ(t.model.results[0].message, "Error in TABLE file \"" + blocked + ".xml\":\nFile " + blocked +
                                              ".xml cannot be opened: No such file or directory \n");

    // Without version the file is written without it, and the loader refuses it from disk.
    t.table.m_version.clear();
    ASSERT_TRUE(t.table.save(dir.file("plain")));
    OwnedTable back;
    // The save itself succeeds without a version. The refusal comes on reading, as the loader
    // wants version 1.0 in files from disk.
    EXPECT_FALSE(back.table.readTableXML(dir.file("plain.xml"), "plain.xml", "", 0, true));
    EXPECT_EQ(back.codes(), std::vector<int>{250});
}
