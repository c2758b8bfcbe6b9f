// The map XML file: a saved map read back (xmllint clean, texts with markup characters), the
// exact empty file, saving names and refusals, the reader's refusals with their reports and the
// empty map they leave, the same path read once, and in deck mode the cardpack and local copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "INTEG_savedNumbers.h"
#include "INTEG_testTable.h"
#include "INTEG_testDeck.h"
#include "core/TKI_usedInputFiles.h"
#include "tables/INTEG_table.h"
#include "tables/MAP.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

const char* const kRoot =
    "<map version=\"1.0\" type=\"engine\" name=\"M\" description=\"\" cdate=\"\" mdate=\"\" revision=\"1\">\n";

std::string mapDocument(const std::string& root, const std::string& children)
{
    return std::string(kDeclaration) + root + children + "</map>\n";
}

const char* const kTableElement =
    "<table type=\"1D\" name=\"t\" description=\"\" version=\"1.0\">\n"
    "<axis1 id=\"x\" value=\"{0,1}\"/>\n<return id=\"v\" value=\"{1,2}\"/>\n</table>\n";

std::string loadError(const std::string& name, const std::string& text)
{
    return "Error in MAP file \"" + name + "\":\n" + text + " \n";
}

void lint(const std::string& path)
{
    if (!testsupport::haveProgram("xmllint")) return;
    const testsupport::CommandResult r = testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(path) + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "");
}

class MapFile : public testing::Test {
protected:
    void SetUp() override { usedInputFileRegistry().clear(); }
    void TearDown() override { usedInputFileRegistry().clear(); }
    TempDir dir;
};

}  // namespace

TEST_F(MapFile, SavedMapReadsBack)
{
    OwnedMap m;
    m.map.setName("engine <map> & \"more\"");
    m.map.setType("type & kind");
    m.map.setDescription("a > b");
    m.map.setVersionInfo("1.0", "rev \"7\"", "2026-12-27", "<m>");
    m.map.m_MFTPartition = "partition\\";
    m.map.insertString("s", "text & <markup> \"quoted\"", "a \"b\" <c> & d\\");
    m.map.insertBoolean("b", "", false);
    m.map.insertInteger("i", "count", -12);
    m.map.insertReal("r", "", 1073741824.0);
    m.map.insertReal("p", "", 0.1);
    const double x[] = {0, 0.5, 1};
    const double y[] = {10, 20};
    const double v[] = {1, 2, 3, 4, 5, 6};
    INTEG_table one;
    ASSERT_TRUE(one.fillData("one", 3, x, 0, nullptr, 0, nullptr, 3, v));
    one.m_description = "<1-D> & \"one\"";
    INTEG_table two;
    ASSERT_TRUE(two.fillData("two", 3, x, 2, y, 0, nullptr, 6, v));
    INTEG_table rows;
    ASSERT_TRUE(rows.readTableXML("r.xml", "r.xml",
                                  std::string(kDeclaration) +
                                      "<table type=\"2DM\" name=\"rows\" version=\"1.0\">\n"
                                      "<table type=\"1D\" name=\"a\"><axis0 id=\"p\" value=\"1\"/>"
                                      "<axis1 id=\"x\" value=\"{0,1}\"/><return id=\"v\" value=\"{1,2}\"/></table>\n"
                                      "<table type=\"1D\" name=\"b\"><axis0 id=\"p\" value=\"2\"/>"
                                      "<axis1 id=\"x\" value=\"{0,1}\"/><return id=\"v\" value=\"{3,4}\"/></table>\n"
                                      "</table>\n",
                                  0, true));
    m.map.insertTable("", &one);
    m.map.insertTable("", &two);
    m.map.insertTable("", &rows);

    ASSERT_TRUE(m.map.save(dir.file("m")));
    const std::string path = dir.file("m.xml");
    lint(path);
    EXPECT_EQ(capturedScreen(), "Saved map in file " + path + "\n");
    const std::string text = readFile(path);
    EXPECT_EQ(text.find("\r"), std::string::npos);
    EXPECT_NE(text.find("\n <var type=\"BOOLEAN\" name=\"b\" description=\"\" value=\"FALSE\"/>\n"
                        "<var type=\"INTEGER\" name=\"i\" description=\"count\" value=\"-12\"/>\n"),
              std::string::npos)
        << text;

    OwnedMap back;
    ASSERT_TRUE(back.map.read(path, true));
    EXPECT_TRUE(back.model.results.empty());
    EXPECT_EQ(capturedScreenLines(),
              (std::vector<std::string>{"Reading map file " + path + " ...",
                                        "\tName= engine <map> & \"more\" Constants: 5 Tables: 1D: 1 2D: 1 3D: 0 2DM: 1"
                                        "\tEnd of reading map file"}));
    EXPECT_EQ(back.map.m_path, path);
    for (const char* field : {"type", "name", "description", "version", "revision", "cdate", "mdate", "part"}) {
        SCOPED_TRACE(field);
        const std::string f = field;
        const MAP& a = m.map;
        const MAP& b = back.map;
        const auto pick = [&](const MAP& map) {
            if (f == "type") return map.m_type;
            if (f == "name") return map.m_name;
            if (f == "description") return map.m_description;
            if (f == "version") return map.m_version;
            if (f == "revision") return map.m_revision;
            if (f == "cdate") return map.m_cdate;
            if (f == "mdate") return map.m_mdate;
            return map.m_MFTPartition;
        };
        EXPECT_EQ(pick(a), pick(b));
    }
    ASSERT_EQ(back.map.m_constants.size(), 5u);
    for (const auto& entry : m.map.m_constants) {
        SCOPED_TRACE(entry.first);
        const mapvars& read = back.map.m_constants.at(entry.first);
        EXPECT_EQ(read.type, entry.second.type);
        EXPECT_EQ(read.name, entry.first);
        EXPECT_EQ(MAP::decryptStr(read.value), MAP::decryptStr(entry.second.value));
        EXPECT_EQ(MAP::decryptStr(read.description), MAP::decryptStr(entry.second.description));
    }
    EXPECT_EQ(back.map.getReal("r"), 1073741824.0);
    EXPECT_EQ(back.map.getReal("p"), 0.1);
    EXPECT_EQ(back.map.getString("s"), "a \"b\" <c> & d\\");
    ASSERT_EQ(back.map.m_tables.size(), 3u);
    for (const auto& entry : m.map.m_tables) {
        SCOPED_TRACE(entry.first);
        INTEG_table& a = *entry.second;
        INTEG_table& b = *back.map.m_tables.at(entry.first);
        EXPECT_EQ(a.type(), b.type());
        EXPECT_EQ(a.m_description, b.m_description);
        EXPECT_EQ(a.m_x, b.m_x);
        EXPECT_EQ(a.m_y, b.m_y);
        EXPECT_EQ(a.m_v, b.m_v);
        ASSERT_EQ(a.m_subTables.size(), b.m_subTables.size());
        for (std::size_t i = 0; i < a.m_subTables.size(); ++i) {
            EXPECT_EQ(a.m_subTables[i].m_axis0Value, b.m_subTables[i].m_axis0Value);
            EXPECT_EQ(a.m_subTables[i].m_v, b.m_subTables[i].m_v);
        }
        // The read tables belong to the map's owner.
        EXPECT_EQ(b.topClass(), &back.model);
    }

    // The same path again: nothing read, nothing logged.
    capturedScreen().clear();
    writeFile(path, "not a map");
    EXPECT_TRUE(back.map.read(path, true));
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_EQ(back.map.m_constants.size(), 5u);
}

TEST_F(MapFile, SavedNumbersReadBackBitForBit)
{
    // Constants and table numbers whose 17-digit texts end in rounding noise, nodes one ulp
    // apart and random doubles of every magnitude come back as the very doubles, for this
    // reader and for an outside one.
    std::mt19937_64 random(251);
    std::vector<double> reals = {0.1 + 0.2, 2.675, 1.0 / 3.0, 5e-324, -0.0, 9007199254740993.0, 1e23};
    while (reals.size() < 60) {
        const std::uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) reals.push_back(value);
    }
    OwnedMap m;
    m.map.setVersionInfo("1.0", "1", "", "");
    tabletest::t_numberBits expected;
    for (std::size_t i = 0; i < reals.size(); ++i) {
        const std::string name = "r" + std::to_string(i);
        m.map.insertReal(name, "", reals[i]);
        expected["var\t" + name] = tabletest::bitsOf(reals[i]);
    }
    const double x[] = {1.0, 1.0000000000000002};
    INTEG_table near;
    ASSERT_TRUE(near.fillData("near", 2, x, 0, nullptr, 0, nullptr, 2, reals.data()));
    m.map.insertTable("", &near);
    tabletest::addTableNumbers(expected, near);

    ASSERT_TRUE(m.map.save(dir.file("m")));
    const std::string path = dir.file("m.xml");
    EXPECT_EQ(tabletest::savedNumberBits(path), expected);

    OwnedMap back;
    ASSERT_TRUE(back.map.read(path, true)) << readFile(path);
    EXPECT_TRUE(back.model.results.empty());
    tabletest::t_numberBits read;
    for (std::size_t i = 0; i < reals.size(); ++i) {
        const std::string name = "r" + std::to_string(i);
        read["var\t" + name] = tabletest::bitsOf(back.map.getReal(name));
    }
    ASSERT_EQ(back.map.m_tables.count("near"), 1u);
    tabletest::addTableNumbers(read, *back.map.m_tables.at("near"));
    EXPECT_EQ(read, expected);
}

TEST_F(MapFile, TableAxisOutOfOrderGivesTheReadErrorItsReason)
{
    const std::string path = dir.file("order.xml");
    writeFile(path, mapDocument(kRoot, "<table type=\"1D\" name=\"t\" description=\"\">\n"
                                       "<axis1 id=\"x\" value=\"{0,0}\"/>\n<return id=\"v\" value=\"{1,2}\"/>\n</table>\n"));
    OwnedMap m;
    EXPECT_FALSE(m.map.read(path, true));
    ASSERT_EQ(m.codes(), (std::vector<int>{663, 251}));
    EXPECT_EQ(m.model.results[1].message, "Error reading MAP file (name:" + path +
                                              "). Reason: Values of axis1 are not in strict order in table \"t\"\n");
    OwnedMap free;
    EXPECT_TRUE(free.map.read(path, false));
}

TEST_F(MapFile, SavingTheEmptyMapNamesAndRefusals)
{
    OwnedMap m;
    m.map.setName("");
    ASSERT_TRUE(m.map.save(dir.file("out")));
    EXPECT_EQ(readFile(dir.file("out.xml")),
              std::string(kDeclaration) + "\n" +
                  "<map version=\"1.0\" type=\"\" name=\"\" description=\"\" cdate=\"\" mdate=\"\" revision=\"\" "
                  "MFTPartition=\"\">\n </map>\n");
    lint(dir.file("out.xml"));
    ASSERT_TRUE(m.map.save(dir.file("kept.XML")));
    EXPECT_TRUE(testsupport::readFile(dir.file("kept.XML")).size() > 0);

    std::string error = "kept. ";
    const std::string blocked = dir.file("none/m");
    EXPECT_FALSE(m.map.save(blocked, error));
    EXPECT_EQ(error, "kept. File " + blocked + ".xml cannot be opened: No such file or directory");
    EXPECT_TRUE(m.model.results.empty());

    m.map.clear();
    error.clear();
    EXPECT_FALSE(m.map.save(dir.file("cleared"), error));
    EXPECT_EQ(error, "MAP version is not defined.");
    EXPECT_FALSE(m.map.save(dir.file("cleared")));
    ASSERT_EQ(m.codes(), std::vector<int>{244});
    EXPECT_EQ(m.model.results[0].message, "MAP version is not defined.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("cleared.xml")));
}

TEST_F(MapFile, ReaderRefusalsLeaveTheMapEmpty)
{
    const std::string var = "<var name=\"v\" type=\"REAL\" description=\"d\" value=\"1\"/>\n";
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string message;  // the report's text after the file name, for 251 the reason
    };
    const Case cases[] = {
        {"root maps", std::string(kDeclaration) + "<maps version=\"1.0\"/>\n", 250,
         "XML file type is 'maps' and should be 'map'\n"},
        {"version 1.1",
         mapDocument("<map version=\"1.1\" type=\"\" name=\"M\" description=\"\" cdate=\"\" mdate=\"\" revision=\"\">\n",
                     ""),
         250, "XML file version is '1.1' and should be '1.0'\n"},
        {"version 2.0",
         mapDocument("<map version=\"2.0\" type=\"\" name=\"M\" description=\"\" cdate=\"\" mdate=\"\" revision=\"\">\n",
                     ""),
         250, "XML file version is '2.0' and should be '1.0'\n"},
        {"duplicated var", mapDocument(kRoot, var + var), 251, "Duplicated variable: v"},
        {"var without value", mapDocument(kRoot, var + "<var name=\"w\" type=\"REAL\" description=\"d\"/>\n"), 251,
         " Attribute \"value\" not found. (line 4)\n"},
        {"root without revision",
         mapDocument("<map version=\"1.0\" type=\"\" name=\"M\" description=\"\" cdate=\"\" mdate=\"\">\n", var), 251,
         " Attribute \"revision\" not found. (line 2)\n"},
        {"duplicated table", mapDocument(kRoot, std::string(kTableElement) + kTableElement), 251,
         "Duplicated table: t"},
        {"bad table", mapDocument(kRoot, var + "<table type=\"1D\" name=\"t\"><axis1 id=\"x\" value=\"{0}\"/></table>\n"),
         251, "Tag \"return\" not found in table \"t\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.xml");
        writeFile(path, c.text);
        OwnedMap m;
        m.map.insertReal("before", "", 1);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(m.map.read(path, true));
            EXPECT_TRUE(m.map.m_constants.empty());
            EXPECT_TRUE(m.map.m_tables.empty());
            EXPECT_EQ(m.map.m_path, "");
        }
        ASSERT_EQ(m.codes(), (std::vector<int>{c.code, c.code})) << "read again after the failure";
        if (c.code == 250) {
            EXPECT_EQ(m.model.results[0].message, loadError(path, c.message));
        } else {
            EXPECT_EQ(m.model.results[0].message, "Error reading MAP file (name:" + path + "). Reason: " + c.message + "\n");
        }
    }

    // Other children are skipped; a type text of a file is stored as it is.
    const std::string path = dir.file("good.xml");
    writeFile(path, mapDocument(kRoot, "<comment text=\"x\"/>\n<var name=\"k\" type=\"Real\" description=\"odd\" value=\"2\"/>\n"));
    OwnedMap m;
    ASSERT_TRUE(m.map.read(path, false));
    EXPECT_EQ(m.map.getVarDescription("k"), "odd");
    EXPECT_EQ(m.map.getReal("k"), 0.0);
    EXPECT_EQ(m.codes(), std::vector<int>{253});
    EXPECT_EQ(m.map.m_MFTPartition, "");
    EXPECT_EQ(usedInputFileRegistry().count(path), 1u);

    OwnedMap missing;
    EXPECT_FALSE(missing.map.read(dir.file("none.xml"), true));
    ASSERT_EQ(missing.codes(), std::vector<int>{250});
}

TEST(MapFileInDeck, CardpackAndLocalCopies)
{
    DeckRun deck;
    // From the cardpack the version is not checked.
    const std::string inPack =
        mapDocument("<map version=\"1.1\" type=\"\" name=\"packed\" description=\"\" cdate=\"\" mdate=\"\" revision=\"\">\n",
                    "<var name=\"v\" type=\"INTEGER\" description=\"\" value=\"1\"/>\n");
    deck.loadFiles({{"maps/m.xml", inPack}, {"maps/broken.xml", "<map"}});
    {
        OwnedMap m;
        m.model.deck = true;
        ASSERT_TRUE(m.map.read("maps\\m.xml", true));
        EXPECT_EQ(m.map.m_name, "packed");
        EXPECT_EQ(m.map.getInteger("v"), 1);
        EXPECT_EQ(capturedScreenLines()[0], "Reading map file maps/m.xml from deck cardpack...");
        EXPECT_EQ(m.map.m_path, "maps/m.xml");
    }
    // A public name with a copy in the execution folder.
    deck.writeLocal("m.xml", mapDocument(kRoot, "<var name=\"v\" type=\"INTEGER\" description=\"\" value=\"2\"/>\n"));
    {
        OwnedMap m;
        m.model.deck = true;
        ASSERT_TRUE(m.map.read("maps/m.xml", true));
        EXPECT_EQ(m.map.getInteger("v"), 2);
        EXPECT_EQ(capturedScreenLines()[0], "Reading public map file m.xml from deck execution directory...");
    }
    // A missing entry and a text that does not parse: 250 with the path, the map empty.
    struct Case {
        const char* name;
        std::string start;
    };
    for (const Case& c : {Case{"maps/none.xml", "File maps/none.xml not found in deck cardpack.Deck file maps/none.xml not found"},
                          Case{"maps/broken.xml", "Bad parsing of file maps/broken.xml in deck cardpack."}}) {
        SCOPED_TRACE(c.name);
        OwnedMap m;
        m.model.deck = true;
        EXPECT_FALSE(m.map.read(c.name, true));
        ASSERT_EQ(m.codes(), std::vector<int>{250});
        EXPECT_EQ(m.model.results[0].message.rfind("Error in MAP file \"" + std::string(c.name) + "\":\n" + c.start, 0), 0u)
            << m.model.results[0].message;
        EXPECT_EQ(m.map.m_path, "");
    }
}
