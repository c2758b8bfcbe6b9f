/*
 * Checks the registry of used input files and the matrix text parser with its cache. File names
 * and paths are normalised to forward slashes, and the first registration of a name wins. A matrix
 * text is split into rows at semicolons and columns at commas; an accepted one is stored, and
 * later calls return the same record. Registry, cache and deck file store outlive a single test,
 * so the tests clear what they can and otherwise use texts that no earlier case has parsed.
 */
#include "core/TKI_usedInputFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TKI_sha2.h"
#include "deckfiles/TKI_deckFileStore.h"

namespace {

TEST(UsedInputFileRegistry, KeepsTheFirstRegistrationInNameOrder)
{
    usedInputFileRegistry().clear();
    // Both the name and the path are normalised. The second registration therefore meets an
    // existing "maps/b.map"; it still returns true, but its path is dropped.
    EXPECT_TRUE(registerUsedInputFile("maps\\b.map", "C:\\data\\maps\\b.map"));
    EXPECT_TRUE(registerUsedInputFile("maps/b.map", "/elsewhere/b.map"));  // same name once normalised
    EXPECT_TRUE(registerUsedInputFile("a.tab", "/data/a.tab"));
    EXPECT_TRUE(registerUsedInputFile("B.tab", "/data/B.tab"));

    const TKI_usedInputFileMap& registry = usedInputFileRegistry();
    ASSERT_EQ(registry.size(), 3u);
    const TKI_deckFileEntry& entry = registry.at("maps/b.map");
    EXPECT_EQ(entry.name, "maps/b.map");
    EXPECT_EQ(entry.path, "C:/data/maps/b.map");
    EXPECT_FALSE(entry.flag);
    // The joined text is empty just when all three fields are.
    EXPECT_EQ(entry.text3 + entry.content + entry.contentCopy, "");

    // Byte order: upper case before lower case.
    const char* expected[] = {"B.tab", "a.tab", "maps/b.map"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(usedInputFileName(i), expected[i]);
    EXPECT_EQ(usedInputFileName(-1), "");
    EXPECT_EQ(usedInputFileName(3), "");
    usedInputFileRegistry().clear();
}

// values holds the matrix row by row; refused texts have zero rows and columns here, which the
// test does not compare.
struct MatrixCase {
    const char* text;
    bool valid;
    int rows;
    int columns;
    std::vector<double> values;
};

TEST(MatrixText, ParsesRowsAndColumnsOrRefusesTheText)
{
    // Blanks may stand around a number and a tab may stand before it, but a tab behind it is
    // refused. In "1.5,-2e3 ;  \t7 , 8  " this gives two rows of two. A lone "5" is refused, while
    // " 5" is a 1 by 1 matrix.
    const MatrixCase cases[] = {
        {"1, 2; 3, 4", true, 2, 2, {1, 2, 3, 4}},
        {" 5", true, 1, 1, {5}},
        {"1.5,-2e3 ;  \t7 , 8  ", true, 2, 2, {1.5, -2000, 7, 8}},
        {"1;2;3", true, 3, 1, {1, 2, 3}},
        {"0.25,0.5,0.75", true, 1, 3, {0.25, 0.5, 0.75}},
        {"5", false, 0, 0, {}},        // a single character
        {"5 ", false, 0, 0, {}},       // the last character stands at the start
        {"", false, 0, 0, {}},
        {"   ", false, 0, 0, {}},
        {"1,2;3", false, 0, 0, {}},    // rows of different length
        {"1;2,3", false, 0, 0, {}},
        {"1,2;", false, 0, 0, {}},     // trailing separator
        {"1,2; \t", false, 0, 0, {}},
        {",1,2", false, 0, 0, {}},     // separator at the start
        {"1,,2", false, 0, 0, {}},     // empty element
        {"1, ,2", false, 0, 0, {}},
        {"1;;2", false, 0, 0, {}},
        {"1\t,2", false, 0, 0, {}},    // a tab after a number
        {"1 2,3", false, 0, 0, {}},
        {"1,x", false, 0, 0, {}},
        {"1.2.3,4", false, 0, 0, {}},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.text);
        int rows = 0;
        int columns = 0;
        // The pointer starts out non-null, so finding it null after a refusal proves that the call
        // cleared it.
        std::vector<double> placeholder;
        std::vector<double>* values = &placeholder;
        testing::internal::CaptureStdout();
        const bool ok = parseMatrixText(c.text, rows, columns, values);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the number reader's message stays quiet
        ASSERT_EQ(ok, c.valid);
        if (!ok) {
            EXPECT_EQ(values, nullptr);
            // Looks the text up without parsing it, to show that a refusal leaves no record
            // behind.
            EXPECT_FALSE(findParsedMatrix(c.text, rows, columns, values)) << "a refused text was cached";
            continue;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(columns, c.columns);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(*values, c.values);
    }
}

TEST(MatrixText, RowsMustHaveTheColumnCountPassedIn)
{
    struct Case {
        const char* text;  // not parsed before
        int columnsIn;
        bool valid;
    };
    // A column count above zero is a demand on the text, while zero, as passed in the test before,
    // accepts what the text has. The texts are new because a cached one would be returned without
    // regard to the count.
    const Case cases[] = {{"11,12;13,14", 3, false}, {"21,22;23,24", 2, true}, {"31,32", 1, false},
                          {"41;42", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The row count passed in is no demand: 5 becomes 2 on success and stays 5 on a refusal.
        int rows = 5;
        int columns = c.columnsIn;
        std::vector<double>* values = nullptr;
        EXPECT_EQ(parseMatrixText(c.text, rows, columns, values), c.valid);
        if (c.valid) {
            EXPECT_EQ(columns, c.columnsIn);
            EXPECT_EQ(rows, 2);
        } else {
            EXPECT_EQ(rows, 5);
            EXPECT_EQ(columns, c.columnsIn);
            EXPECT_EQ(values, nullptr);
        }
    }
}

TEST(MatrixText, CachesShortTextsByThemselvesAndLongTextsByTheirDigest)
{
    // A valid matrix text of exactly n characters: "7.5; 2000...0".
    const auto textOfLength = [](std::size_t n) { return "7.5; 2" + std::string(n - 6, '0'); };
    // Fifteen pieces of 20 characters reach 300, and the closing row of 18 brings the text to 318
    // characters in 16 rows of four.
    std::string longText;
    while (longText.size() < 300) longText += "1.25, 2.5, 3.75, 5; ";
    longText += "1.25, 2.5, 3.75, 5";

    struct Case {
        std::string text;
        bool literalKey;  // cached under the text itself, else under its SHA-256 hex text
    };
    // The limit lies between 250 and 251 characters. The padded number is then about 2e244 or
    // 2e245, which still fits into a double.
    const Case cases[] = {
        {"9, 8, 7; 6, 5, 4", true},
        {textOfLength(250), true},
        {textOfLength(251), false},
        {longText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        int rows = 0;
        int columns = 0;
        std::vector<double>* first = nullptr;
        ASSERT_TRUE(parseMatrixText(c.text, rows, columns, first));
        const int firstRows = rows;
        const int firstColumns = columns;

        // The second call takes the cached record: same pointer, rows and columns passed in ignored.
        rows = 77;
        columns = 99;
        std::vector<double>* second = nullptr;
        ASSERT_TRUE(parseMatrixText(c.text, rows, columns, second));
        // An equal pointer shows that the stored record was returned instead of a second parse
        // result.
        EXPECT_EQ(second, first);
        EXPECT_EQ(rows, firstRows);
        EXPECT_EQ(columns, firstColumns);

        // Exactly one of the two keys finds it.
        const std::string digest = sha256HexText(c.text.c_str());
        ASSERT_EQ(digest.size(), 64u);
        // Both pointers start non-null, so the failed lookup has to set its own to null to pass
        // the last check.
        std::vector<double> placeholder;
        std::vector<double>* byText = &placeholder;
        std::vector<double>* byDigest = &placeholder;
        EXPECT_EQ(findParsedMatrix(c.text, rows, columns, byText), c.literalKey);
        EXPECT_EQ(findParsedMatrix(digest, rows, columns, byDigest), !c.literalKey);
        EXPECT_EQ(c.literalKey ? byText : byDigest, first);
        EXPECT_EQ(c.literalKey ? byDigest : byText, nullptr);
    }
    int rows = 0;
    int columns = 0;
    std::vector<double>* found = nullptr;

    // A text with a zero byte is refused and never cached.
    const std::string withZero("1,2\0,3", 6);
    EXPECT_FALSE(parseMatrixText(withZero, rows, columns, found));
    EXPECT_FALSE(findParsedMatrix(withZero, rows, columns, found));
}

TEST(MatrixText, CardpackCountsAsLoadedWhileTheStoreHoldsAFile)
{
    // The store is shared by the whole process, so it is emptied before the first check and again
    // at the end.
    TKI_deckFileStore::clear();
    EXPECT_FALSE(isCardpackLoaded());
    TKI_deckFileEntry entry;
    entry.name = "tmp_deck_configuration";
    // An entry with nothing but a name is enough to make the store count as filled.
    ASSERT_TRUE(TKI_deckFileStore::add(entry));
    EXPECT_TRUE(isCardpackLoaded());
    TKI_deckFileStore::clear();
    EXPECT_FALSE(isCardpackLoaded());
}

}  // namespace
