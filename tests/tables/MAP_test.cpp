// The map object: the value cipher against openssl, the typed reads and their reports, inserts,
// the map's own tables (copies, replacement by its own table, the kept table), copies of maps.
#include "tables/MAP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "INTEG_testTable.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_numberText.h"
#include "tables/INTEG_table.h"
#include "test_support.h"

namespace {

// Gives two uppercase digits per byte, high half first, in the form openssl takes for -iv: byte
// 0x1F becomes "1F". The loop variable is unsigned because a negative char would shift to a
// negative index into digits.
std::string hexText(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

// Builds a 1-D table with points at x = 0 and 1 and values first and first + 1, so between the
// points its value is first + x. The zero counts and null pointers leave the second and third axes
// out. The owner goes to the table's constructor, and without one the table is made with a null
// owner.
INTEG_table makeTable(const std::string& name, double first, INTEG_topClass* owner = nullptr)
{
    const double x[] = {0, 1};
    const double v[] = {first, first + 1};
    INTEG_table table(owner);
    table.fillData(name, 2, x, 0, nullptr, 0, nullptr, 2, v);
    return table;
}

}  // namespace

TEST(MapCipher, EncryptedValuesDecryptWithOpenssl)
{
    if (!testsupport::haveProgram("openssl") || !testsupport::haveProgram("base64")) GTEST_SKIP();
    // Exactly two 16-byte AES blocks, so the text can be encrypted and compared without padding.
    const std::string plain = "0123456789abcdef ghijklmnopqrst.";
    ASSERT_EQ(plain.size(), 32u);
    // encryptStr overwrites the string it is given, so it gets a copy and plain stays usable for
    // the comparisons below.
    std::string argument = plain;
    const std::string cipher = MAP::encryptStr(argument);
    // The argument comes back filled with '0' characters, as many as the returned text is long,
    // not the 32 that went in.
    EXPECT_EQ(argument, std::string(cipher.size(), '0'));

    const testsupport::CommandResult raw = testsupport::runCommand("base64 -d", cipher);
    ASSERT_EQ(raw.exitCode, 0);
    ASSERT_EQ(raw.output.size(), 48u) << "IV and two blocks";
    // The first 16 decoded bytes are the IV and go on the command line in hex; the remaining 32
    // are piped in as cipher text. With -nopad openssl does not look for padding bytes, which this
    // text does not carry.
    const testsupport::CommandResult decrypted =
        testsupport::runCommand("openssl enc -d -aes-128-cbc -nopad -K " + builtinAesKeyText() + " -iv " +
                                    hexText(raw.output.substr(0, 16)),
                                raw.output.substr(16));
    ASSERT_EQ(decrypted.exitCode, 0);
    EXPECT_EQ(decrypted.output, plain);
    EXPECT_EQ(MAP::decryptStr(cipher), plain);
    // A fresh IV every time.
    std::string again = plain;
    // The same text encrypted twice must differ, since the IV is part of the result. Two cipher
    // texts can therefore not be compared to find out whether their plain texts are equal.
    EXPECT_NE(MAP::encryptStr(again), cipher);
    // Four base64 characters hold three bytes, fewer than the 16 of an IV, so there is nothing to
    // decrypt and the result is empty.
    EXPECT_EQ(MAP::decryptStr("AAAA"), "");
}

// Stores one constant per row, reads it through the getter of the kind in the read column, and
// compares the value as text together with the reported codes.
TEST(MapConstants, TypedReads)
{
    struct Case {
        const char* kind;   // of the stored constant
        const char* value;  // its value text
        const char* read;   // the kind read
        int code;           // 0: no report
        std::string result;
    };
    // Code 253 means the stored kind differs from the kind read, compared case-sensitively
    // ("Integer" is not "INTEGER"). Code 254 means the kind fits but the text does not parse as a
    // whole: a leading blank passes, a trailing one does not. For 4294967296, which is 2^32, a
    // silent wrap to 32 bits would also give 0, so the code is what tells the two apart.
    const Case cases[] = {
        {"INTEGER", " 12", "INTEGER", 0, "12"},
        {"INTEGER", "-2147483648", "INTEGER", 0, "-2147483648"},
        {"INTEGER", "12 ", "INTEGER", 254, "0"},
        {"INTEGER", "1.5", "INTEGER", 254, "0"},
        {"INTEGER", "4294967296", "INTEGER", 254, "0"},
        {"INTEGER", "", "INTEGER", 254, "0"},
        {"REAL", "0.1", "REAL", 0, "0.1"},
        {"REAL", " -2.5e3", "REAL", 0, "-2500"},
        {"REAL", "0,5", "REAL", 254, "0"},
        {"REAL", "1x", "REAL", 254, "0"},
        {"REAL", "", "REAL", 254, "0"},
        {"BOOLEAN", "TRUE", "BOOLEAN", 0, "1"},
        {"BOOLEAN", "false", "BOOLEAN", 0, "0"},
        {"BOOLEAN", "True", "BOOLEAN", 254, "0"},
        {"STRING", " a \"b\" ", "STRING", 0, " a \"b\" "},
        {"INTEGER", "12", "STRING", 253, ""},
        {"REAL", "1", "INTEGER", 253, "0"},
        {"Integer", "1", "INTEGER", 253, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " \"" + c.value + "\" read as " + c.read);
        // A new map for each row, so that codes() holds the reports of this row alone.
        OwnedMap m;
        // Placed directly in m_constants because the typed inserts take real values and could not
        // store rows such as "12 " or the kind "Integer".
        m.map.m_constants.emplace("n", mapvars(c.kind, "n", "the description", c.value));
        std::string result;
        const std::string read = c.read;
        if (read == "INTEGER") result = std::to_string(m.map.getInteger("n"));
        if (read == "REAL") result = formatReal(m.map.getReal("n"));
        if (read == "BOOLEAN") result = m.map.getBoolean("n") ? "1" : "0";
        if (read == "STRING") result = m.map.getString("n");
        EXPECT_EQ(result, c.result);
        // A failed read must report exactly once, and a good one not at all.
        EXPECT_EQ(m.codes(), c.code == 0 ? std::vector<int>{} : std::vector<int>{c.code});
        if (c.code == 253) {
            EXPECT_EQ(m.model.results[0].message,
                      std::string("Variable \"n\" is not \"") + c.read + "\" in map \"M\"\n");
        }
        if (c.code == 254) {
            EXPECT_EQ(m.model.results[0].message, "Invalid value for variable \"n\" in map \"M\"\n");
        }
        // The description stays readable when the value is malformed or of another kind.
        EXPECT_EQ(m.map.getVarDescription("n"), "the description");
    }

    // An absent name; a value that cannot be decrypted.
    OwnedMap m;
    EXPECT_EQ(m.map.getReal("none"), 0.0);
    EXPECT_EQ(m.map.getVarDescription("none"), "");
    // The value read and the description read each add a 252 for the missing name.
    ASSERT_EQ(m.codes(), (std::vector<int>{252, 252}));
    EXPECT_EQ(m.model.results[0].message, "Variable \"none\" doesn't exist in map \"M\"\n");
    m.map.insertString("s", "d", "text");
    // Overwrites the cipher text with one too short to decrypt. The read then returns "" with a
    // 254, whereas a stored empty string returns "" without a report, so the two cases stay
    // distinguishable.
    m.map.m_constants["s"].value = "AAAA";
    EXPECT_EQ(m.map.getString("s"), "");
    EXPECT_EQ(m.codes(), (std::vector<int>{252, 252, 254}));
}

// Constants keep the first insert under a name, unlike tables, where a later insert replaces the
// earlier copy.
TEST(MapConstants, InsertsKeepTheFirstConstant)
{
    OwnedMap m;
    m.map.insertReal("r", "real", 0.1);
    // This insert and the next are dropped without a report, even though the next one has another
    // kind. To change a constant it has to be deleted first.
    m.map.insertReal("r", "second", 2.0);
    m.map.insertString("r", "third", "x");
    m.map.insertBoolean("b", "", true);
    m.map.insertInteger("i", "", -7);
    m.map.insertString("s", "", "");
    EXPECT_EQ(m.map.getReal("r"), 0.1);
    EXPECT_EQ(m.map.getVarDescription("r"), "real");
    EXPECT_EQ(m.map.m_constants.at("r").type, "REAL");
    EXPECT_EQ(MAP::decryptStr(m.map.m_constants.at("r").value), "0.1");
    EXPECT_EQ(MAP::decryptStr(m.map.m_constants.at("b").value), "TRUE");
    EXPECT_EQ(m.map.getInteger("i"), -7);
    EXPECT_EQ(m.map.getString("s"), "");
    // Held as cipher text only.
    EXPECT_NE(m.map.m_constants.at("r").value, "0.1");
    EXPECT_NE(m.map.m_constants.at("r").description, "real");
    EXPECT_TRUE(m.model.results.empty());
    EXPECT_TRUE(m.map.deleteConstant("r"));
    // Deleting an absent constant gives false but no report, unlike reading one.
    EXPECT_FALSE(m.map.deleteConstant("r"));
    EXPECT_TRUE(m.model.results.empty());
}

TEST(MapTables, CopiesOwnershipAndLookUps)
{
    OwnedMap m;
    INTEG_table mine = makeTable("own", 1);
    // An empty key files the copy under the table's own name. Any other key also renames the copy,
    // as the check on "other" shows. The null table below is ignored, which leaves two entries.
    m.map.insertTable("", &mine);
    m.map.insertTable("other", &mine);
    m.map.insertTable("x", nullptr);
    ASSERT_EQ(m.map.m_tables.size(), 2u);
    EXPECT_EQ(m.map.m_tables.at("other")->m_name, "other");
    // The caller's table and the map's copies live apart.
    mine.m_v[0] = 100;
    mine.m_name = "changed";
    EXPECT_EQ(m.map.m_tables.at("own")->m_v[0], 1.0);

    // The map's own table handed back in replaces itself with a copy of itself.
    INTEG_table* stored = nullptr;
    // Passing the address of a pointer selects the form that hands out the stored table itself, so
    // the write below changes the map's content.
    ASSERT_TRUE(m.map.findTable("own", &stored));
    stored->m_v[1] = 42;
    // The argument is the very object about to be replaced, so the insert has to copy it before
    // releasing the old one; otherwise it would read freed memory. The pointer is looked up again
    // afterwards because the old object is gone.
    m.map.insertTable("own", stored);
    ASSERT_TRUE(m.map.findTable("own", &stored));
    EXPECT_EQ(stored->m_v, (std::vector<double>{1, 42}));
    // A second insert under a key replaces the first copy.
    INTEG_table second = makeTable("own", 5);
    m.map.insertTable("own", &second);
    INTEG_table copy;
    // Passing a table selects the copy form; the change to copy below does not reach the map.
    ASSERT_TRUE(m.map.findTable("own", &copy));
    EXPECT_EQ(copy.m_v, (std::vector<double>{5, 6}));
    copy.m_v[0] = -1;
    EXPECT_EQ(m.map.m_tables.at("own")->m_v[0], 5.0);
    EXPECT_TRUE(m.model.results.empty());

    // Absent names: the copy form warns (242), the pointer form is silent, the others report 252.
    EXPECT_FALSE(m.map.findTable("none", &copy));
    EXPECT_FALSE(m.map.findTable("none", &stored));
    // The cast picks the copy form, as a bare nullptr would fit both overloads. A null target
    // gives false and adds no report, even though the table exists.
    EXPECT_FALSE(m.map.findTable("own", static_cast<INTEG_table*>(nullptr)));
    EXPECT_EQ(m.map.dimensionTable("none"), 0);
    ASSERT_EQ(m.codes(), (std::vector<int>{242, 252}));
    EXPECT_EQ(m.model.results[0].message, "Table none not found in map M\n");
    EXPECT_EQ(m.model.results[1].message, "Table \"none\" doesn't exist in map \"M\"\n");
    EXPECT_EQ(m.map.dimensionTable("own"), 1);

    // The walk over the tables.
    std::vector<std::string> names;
    // The loop header has no increment because tableIter moves the iterator on itself; a ++ here
    // would skip tables.
    for (auto at = m.map.m_tables.begin(); at != m.map.m_tables.end();) {
        INTEG_table* table = nullptr;
        ASSERT_TRUE(m.map.tableIter(at, &table));
        names.push_back(table->m_name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"other", "own"}));

    // clearTables keeps "PRsurge_vs_Wc"; deleteTable and clear remove it.
    m.map.insertTable("PRsurge_vs_Wc", &second);
    m.map.clearTables();
    ASSERT_EQ(m.map.m_tables.size(), 1u);
    EXPECT_EQ(m.map.m_tables.count("PRsurge_vs_Wc"), 1u);
    EXPECT_TRUE(m.map.deleteTable("PRsurge_vs_Wc"));
    EXPECT_FALSE(m.map.deleteTable("PRsurge_vs_Wc"));
    // Put back because deleteTable removed it; clear makes no exception for this key.
    m.map.insertTable("PRsurge_vs_Wc", &second);
    m.map.clear();
    EXPECT_TRUE(m.map.m_tables.empty());
}

TEST(MapCopies, AssignmentAndClear)
{
    OwnedMap m;
    m.map.setType("engine");
    m.map.setDescription("d");
    m.map.setVersionInfo("1.0", "r3", "c", "m");
    m.map.m_MFTPartition = "part";
    m.map.m_path = "/somewhere/m.xml";
    m.map.insertReal("r", "", 2.5);
    INTEG_table table = makeTable("t", 1);
    m.map.insertTable("", &table);

    MAP copy(m.map);
    MAP assigned;
    // Shows that assignment replaces the content instead of merging: "old" must be gone
    // afterwards.
    assigned.insertString("old", "", "gone");
    assigned = m.map;
    for (MAP* other : {&copy, &assigned}) {
        EXPECT_EQ(other->getType(), "engine");
        EXPECT_EQ(other->getName(), "M");
        EXPECT_EQ(other->getDescription(), "d");
        EXPECT_EQ(other->m_MFTPartition, "part");
        // The path is the one text set above that does not travel with a copy, so a copied map
        // does not claim the source's file.
        EXPECT_EQ(other->m_path, "");
        EXPECT_EQ(other->getReal("r"), 2.5);
        EXPECT_EQ(other->m_constants.count("old"), 0u);
        ASSERT_EQ(other->m_tables.size(), 1u);
        // Different addresses prove that the tables were duplicated and not shared.
        EXPECT_NE(other->m_tables.at("t").get(), m.map.m_tables.at("t").get());
    }
    // The copy's tables outlive the source's.
    m.map.clear();
    EXPECT_EQ(copy.m_tables.at("t")->m_v[0], 1.0);
    const MAP& same = assigned;
    // A self-assignment. An operator that cleared its target before copying would lose the table
    // here.
    assigned = same;
    EXPECT_EQ(assigned.m_tables.size(), 1u);

    std::string version = "x";
    std::string revision;
    // The source has been cleared by now: version and type are emptied, but the revision survives.
    // Null outputs are skipped, so a caller can ask for some of the texts.
    m.map.getVersionInfo(&version, &revision, nullptr, nullptr);
    EXPECT_EQ(version, "");
    EXPECT_EQ(revision, "r3");
    EXPECT_EQ(m.map.getType(), "");
}

TEST(MapTables, InterpolationAndPrintingByName)
{
    OwnedMap m;
    // f = x + 2 y on a 3 x 3 grid, and a 1-D table.
    const double x[] = {0, 1, 2};
    // Stored with y running fastest, so entry 3 * i + j is x[i] + 2 * x[j]. Entry 5 has i = 1 and
    // j = 2 and holds 1 + 4 = 5.
    const double v2[] = {0, 2, 4, 1, 3, 5, 2, 4, 6};
    // Tables of the map's owner: their copies print through it.
    INTEG_table plane(&m.model);
    ASSERT_TRUE(plane.fillData("plane", 3, x, 3, x, 0, nullptr, 9, v2));
    m.map.insertTable("", &plane);
    INTEG_table line = makeTable("line", 1, &m.model);
    m.map.insertTable("", &line);

    // Two points inside cells, the upper corner, and one outside both axes. That last one gives
    // -0.5 + 2 * 2.5 = 4.5, which holds only if the plane is continued linearly instead of
    // clamped.
    const double points[][2] = {{0.5, 1.5}, {1.25, 0.75}, {2.0, 2.0}, {-0.5, 2.5}};
    for (const auto& p : points) {
        SCOPED_TRACE(p[0]);
        double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
        const double byDefault = m.map.interpd2D("plane", p[0], p[1], &dx1, &dy1);
        // The short form must match the long form with 1 and 1, in the value and in both
        // derivatives.
        EXPECT_EQ(byDefault, m.map.interp2D("plane", 1, 1, p[0], p[1], &dx2, &dy2));
        EXPECT_EQ(dx1, dx2);
        EXPECT_EQ(dy1, dy2);
        EXPECT_NEAR(byDefault, p[0] + 2 * p[1], 1e-12);
        double d = 0;
        EXPECT_EQ(m.map.interpd1D("line", p[0], &d), m.map.m_tables.at("line")->interp1D(1, 1, p[0], nullptr));
        // Starts with a cell number that cannot be an index; the result must still equal the plain
        // interpolation.
        int cell = -5;
        EXPECT_EQ(m.map.interpHistd1D("line", p[0], &cell, nullptr), m.map.interpd1D("line", p[0], nullptr));
    }
    // The line is 1 + x, so the value 1.5 is found at x = 0.5.
    EXPECT_NEAR(m.map.invInterpd1D("line", 1.5), 0.5, 1e-12);
    EXPECT_TRUE(m.model.results.empty());

    // Absent tables: 252 and 0.
    double d = 7;
    EXPECT_EQ(m.map.interp1D("none", 4, 4, 0.5, &d), 0.0);
    EXPECT_EQ(m.map.interpd3D("none", 0, 0, 0, nullptr, nullptr, nullptr), 0.0);
    EXPECT_FALSE(m.map.printTable("none", 1));
    ASSERT_EQ(m.codes(), (std::vector<int>{252, 252, 252}));
    EXPECT_EQ(m.model.results[2].message, "Table \"none\" doesn't exist in map \"M\"\n");

    // A table without points cannot be printed (244); one with points prints through the table.
    INTEG_table empty;
    empty.m_name = "empty";
    m.map.insertTable("", &empty);
    EXPECT_FALSE(m.map.printTable("empty", 1));
    // Looks at the last code because the three 252 reports from above are still in the list.
    ASSERT_EQ(m.codes().back(), 244);
    EXPECT_EQ(m.model.results.back().message, "Table empty inside map M has wrong dimension\n");
    m.map.deleteTable("empty");
    // The capture accumulates, so it is emptied to make the search below see this print alone.
    capturedScreen().clear();
    EXPECT_TRUE(m.map.printTable("line", 1));
    EXPECT_NE(capturedScreen().find("End of table"), std::string::npos) << capturedScreen();

    // The map's print: its texts, each constant decrypted, the tables, the closing line.
    m.map.setType("engine");
    m.map.setVersionInfo("1.0", "2", "c", "d");
    m.map.insertReal("r", "the real", 2.5);
    capturedScreen().clear();
    EXPECT_TRUE(m.map.print(1));
    const std::string screen = capturedScreen();
    // rfind with position 0 can match only at the very start, so this checks a prefix. Description
    // and path are blank because neither was set.
    EXPECT_EQ(screen.rfind("Printing map M (type: engine) Description: \n Path: \nCreation date: c Modification "
                           "date: d\nVersion: 1.0 Revision: 2\n",
                           0),
              0u)
        << screen;
    EXPECT_NE(screen.find("Var: r value: 2.5 type: REAL Description: the real\n"), std::string::npos);
    EXPECT_NE(screen.find("End of table"), std::string::npos);
    // Keeps size() - 13 from wrapping around; 13 is the length of the closing line with its
    // newline.
    ASSERT_GE(screen.size(), 13u);
    EXPECT_EQ(screen.substr(screen.size() - 13), "End of map M\n");
}
