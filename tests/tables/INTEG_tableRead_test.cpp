// Reading a table by name: the same path read once, failures forgotten, the format and
// dimension refusals, the progress lines, and in deck mode the cardpack, the local copy of a
// public file and the ".rpt" files of the column reader; the function library's wrappers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "INTEG_testDeck.h"
#include "INTEG_testTable.h"
#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_functions.h"
#include "tables/INTEG_table.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

std::string readError(const std::string& name, const std::string& reason)
{
    return "Error reading TABLE file (name:" + name + "). Reason: " + reason + "\n";
}

// A 2-D table T of 3 x 4 nodes in XML, with the value v at its first node.
std::string xmlTable(int v)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<table type=\"2D\" name=\"T\" description=\"\" version=\"1.0\">\n"
           "<axis1 id=\"x\" value=\"{0,1,2}\"/>\n<axis2 id=\"y\" value=\"{0,1,2,3}\"/>\n"
           "<return id=\"v\" value=\"{" +
           std::to_string(v) + ",2,3,4,5,6,7,8,9,10,11,12}\"/>\n</table>\n";
}

const char* const kSectioned1D = "X 2 V 0 5 1 6\n";
const char* const kColumns = "x y\n1 10\n2 20\n3 30\n4 40\n5 50\n";

double firstValue(INTEG_table& t)
{
    return t.m_v.empty() ? -1.0 : t.m_v[0];
}

class ReadByName : public testing::Test {
protected:
    void SetUp() override { usedInputFileRegistry().clear(); }
    void TearDown() override { usedInputFileRegistry().clear(); }
};

}  // namespace

TEST_F(ReadByName, SamePathIsReadOnceAndFailuresAreForgotten)
{
    TempDir dir;
    const std::string path = dir.file("T.xml");
    writeFile(path, xmlTable(1));
    OwnedTable t;
    ASSERT_TRUE(t.table.read(path, 2, 0, true));
    EXPECT_EQ(capturedScreenLines(), (std::vector<std::string>{
                                         "Reading table file " + path + " (format XML)...",
                                         "\tName= T X= 3 Y= 4 VALUES= 12\tEnd of reading table"}));
    EXPECT_EQ(t.table.m_fileName, path);
    ASSERT_EQ(usedInputFileRegistry().count(path), 1u);
    EXPECT_EQ(usedInputFileRegistry().at(path).path, path);

    // The same name again: true, nothing read or logged, even with the file changed.
    writeFile(path, xmlTable(99));
    capturedScreen().clear();
    EXPECT_TRUE(t.table.read(path, 2, 0, true));
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_EQ(firstValue(t.table), 1.0);

    // A failed read forgets the path: the next call reads again and reports again.
    const std::string missing = dir.file("missing.txt");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(t.table.read(missing, 1, 2, true));
        EXPECT_EQ(t.table.m_fileName, "");
    }
    ASSERT_EQ(t.codes(), (std::vector<int>{251, 251}));
    EXPECT_EQ(t.model.results[1].message, readError(missing, "File cannot be opened"));
    // The XML path is no longer the table's: it is read anew, with its new content.
    EXPECT_TRUE(t.table.read(path, 2, 0, true));
    EXPECT_EQ(firstValue(t.table), 99.0);
}

TEST_F(ReadByName, FormatAndDimensionRefusals)
{
    TempDir dir;
    const std::string text = dir.file("t.txt");
    writeFile(text, kSectioned1D);
    const std::string bad = dir.file("bad.txt");
    writeFile(bad, "X 2 V 0 5 1 six\n");
    struct Case {
        const char* what;
        std::string path;
        int format;
        int dimension;
        std::string reason;  // of the 251 report; empty when it succeeds
    };
    const Case cases[] = {
        {"format 3", text, 3, 1, "Invalid format type for table "},
        {"dimension 4", text, 1, 4, "Dimension is not correct"},
        {"reader's reason", bad, 1, 1, "Cannot convert to double six"},
        {"sectioned 1-D", text, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedTable t;
        EXPECT_EQ(t.table.read(c.path, c.format, c.dimension, true), c.reason.empty());
        if (c.reason.empty()) {
            EXPECT_TRUE(t.model.results.empty());
            EXPECT_EQ(t.table.m_v, (std::vector<double>{5, 6}));
            EXPECT_EQ(capturedScreenLines().back(), "\tName= T X= 2 VALUES= 2\tEnd of reading table");
        } else {
            ASSERT_EQ(t.codes(), std::vector<int>{251});
            EXPECT_EQ(t.model.results[0].message, readError(c.path, c.reason));
            EXPECT_EQ(capturedScreenLines()[0],
                      "Reading table file " + c.path + " (format " + (c.format == 3 ? "UNKNOWN" : "ASCII") + ")...");
        }
    }
}

TEST_F(ReadByName, FunctionLibraryWrappers)
{
    TempDir dir;
    const std::string xml = dir.file("T.xml");
    writeFile(xml, xmlTable(1));
    const std::string columns = dir.file("c.txt");
    writeFile(columns, kColumns);
    OwnedTable t;
    INTEG_functions library(&t.model);
    // Format 2 ignores the dimension: a 2-D table through readTable1D.
    EXPECT_EQ(library.readTable1D(xml, &t.table, 2, true), 1);
    EXPECT_EQ(t.table.dimension(), 2);
    INTEG_table other(&t.model);
    EXPECT_EQ(library.readTable3D(dir.file("none.txt"), &other, 1, true), 0);
    EXPECT_EQ(library.readTable2D(xml, &other, 2, true), 1);

    capturedScreen().clear();
    INTEG_table cols(&t.model);
    EXPECT_EQ(library.readTableCols1D(columns, 2, 1, &cols, true), 1);
    EXPECT_EQ(cols.m_x, (std::vector<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(capturedScreen(), "Reading 1D table file " + columns +
                                    " (format: columns in ASCII)...\n\tDiscarded lines= 1 \n"
                                    "\tX= 5 VALUES= 5\nEnd of reading 1D table\n");
    capturedScreen().clear();
    EXPECT_EQ(library.readTableCols1D(columns, 2, 1, &cols, true), 1);
    EXPECT_EQ(capturedScreen(), "");

    capturedScreen().clear();
    char text[] = "bad number";
    library.errMessageReadTableCols1D("a.txt", text, 12, 3);
    EXPECT_EQ(capturedScreen(), "\n**** Error in readTableCols1D when reading 3th value in line 12 of file a.txt\n"
                                "bad number\n\n");
    INTEG_functions alone(nullptr);
    capturedScreen().clear();
    alone.errMessageReadTableCols1D("a.txt", text, 12, 3);
    EXPECT_EQ(capturedScreen(), "");
}

TEST(ReadByNameInDeck, CardpackLocalCopyAndMissingEntries)
{
    DeckRun deck;
    deck.loadFiles({{"tables/T.xml", xmlTable(1)}, {"tables/t.txt", kSectioned1D}, {"tables/c.txt", kColumns}});

    // Held only in the cardpack: read from it and listed in the registry.
    {
        OwnedTable t;
        t.model.deck = true;
        ASSERT_TRUE(t.table.read("tables\\T.xml", 2, 0, true));
        EXPECT_EQ(firstValue(t.table), 1.0);
        EXPECT_EQ(capturedScreenLines()[0], "Reading table file tables/T.xml from deck cardpack (format XML)...");
        ASSERT_EQ(usedInputFileRegistry().count("tables/T.xml"), 1u);
        EXPECT_FALSE(usedInputFileRegistry().at("tables/T.xml").flag);

        INTEG_table text(&t.model);
        ASSERT_TRUE(text.read("tables/t.txt", 1, 1, true));
        EXPECT_EQ(text.m_v, (std::vector<double>{5, 6}));
        INTEG_table cols(&t.model);
        capturedScreen().clear();
        ASSERT_TRUE(cols.readCols1D("tables/c.txt", 1, 2, true));
        EXPECT_EQ(cols.m_v, (std::vector<double>{10, 20, 30, 40, 50}));
        EXPECT_EQ(capturedScreenLines()[0],
                  "Reading 1D table file tables/c.txt from deck cardpack (format: columns in ASCII)...");
        EXPECT_TRUE(t.model.results.empty());
    }

    // A public name with a copy in the execution folder is read from the copy.
    deck.writeLocal("T.xml", xmlTable(2));
    {
        OwnedTable t;
        t.model.deck = true;
        ASSERT_TRUE(t.table.read("tables/T.xml", 2, 0, true));
        EXPECT_EQ(firstValue(t.table), 2.0);
        EXPECT_EQ(capturedScreenLines()[0], "Reading public table file T.xml from local deck directory (format XML)...");
    }
    // A name marked special is taken from the cardpack even so.
    usedInputFileRegistry().clear();
    deck.markSpecial("tables/T.xml");
    {
        OwnedTable t;
        t.model.deck = true;
        ASSERT_TRUE(t.table.read("tables/T.xml", 2, 0, true));
        EXPECT_EQ(firstValue(t.table), 1.0);
    }

    // Missing entries: 251 with the cardpack's reason and the expanded path, before any format check.
    struct Case {
        int format;
        int dimension;
        bool columns;
    };
    for (const Case c : {Case{2, 0, false}, Case{3, 0, false}, Case{1, 1, false}, Case{0, 0, true}}) {
        SCOPED_TRACE(c.format);
        OwnedTable t;
        t.model.deck = true;
        EXPECT_FALSE(c.columns ? t.table.readCols1D("tables/none.txt", 1, 2, true)
                               : t.table.read("tables/none.txt", c.format, c.dimension, true));
        ASSERT_EQ(t.codes(), std::vector<int>{251});
        EXPECT_EQ(t.model.results[0].message, readError("tables/none.txt", "Deck file tables/none.txt not found"));
        EXPECT_EQ(t.table.m_fileName, "");
    }

    // The column reader takes a ".rpt" file from its path, whatever the registry says.
    deck.writeLocal("R.RPT", kColumns);
    deck.markSpecial("R.RPT");
    OwnedTable t;
    t.model.deck = true;
    ASSERT_TRUE(t.table.readCols1D("R.RPT", 1, 2, true));
    EXPECT_EQ(t.table.m_x, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(capturedScreenLines()[0], "Reading public 1D table file R.RPT from path (format: columns in ASCII)...");
}

TEST(ReadByNameInDeck, CardpackPackedByTheGenerator)
{
    DeckRun deck;
    if (!deck.loadPackedFiles({{"tables/T.xml", xmlTable(3)}, {"tables/t.txt", kSectioned1D}}))
        GTEST_SKIP() << "the sample-deck generator is not built";
    OwnedTable t;
    t.model.deck = true;
    ASSERT_TRUE(t.table.read("tables/T.xml", 2, 0, true));
    EXPECT_EQ(firstValue(t.table), 3.0);
    INTEG_table text(&t.model);
    ASSERT_TRUE(text.read("tables/t.txt", 1, 1, false));
    EXPECT_EQ(text.m_v, (std::vector<double>{5, 6}));
    EXPECT_TRUE(t.model.results.empty());
    EXPECT_EQ(usedInputFileRegistry().size(), 2u);
    EXPECT_EQ(usedInputFileRegistry().count("tables/T.xml"), 1u);
    EXPECT_EQ(usedInputFileRegistry().count("tables/t.txt"), 1u);
}
