/*
 * Pins down how text is read through PARSER_STREAM and its two sources, PARSER_STRING for a given
 * text and PARSER_FILE for a file. Fields, lines, numbers and raw bytes come from one stream with
 * one position, so a call goes on where the previous one stopped. The end flag appears only once a
 * read runs into the end, and a failed number extraction blocks later reads until str clears it.
 * The calls size, str and nlines look at the whole text and put the position back, while seek and
 * getLineColumn move it.
 */
#include "core/PARSER_STREAM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// A string parser over a text.
class TextParser : public PARSER_STRING {
public:
    explicit TextParser(const std::string& text) : PARSER_STRING(nullptr) { EXPECT_TRUE(set(text)); }
};

// The fields of `text` up to the end, each call being checked for true.
std::vector<std::string> allFields(PARSER_STREAM& parser, const std::string& separator)
{
    std::vector<std::string> fields;
    // The end is noticed only when a read runs into it, so after a final separator one more call
    // is made and yields an empty field: "a;" gives "a" and "". The limit of 100 keeps a parser
    // that never reports its end from looping forever.
    for (int guard = 0; guard < 100 && !parser.is_end(); ++guard) {
        std::string field = "stale";
        EXPECT_TRUE(parser.getField(&field, separator));
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

TEST(ParserStreamField, FieldsAsTheSeparatorRulesSay)
{
    struct Case {
        const char* name;
        std::string text;
        std::string separator;
        std::vector<std::string> fields;
    };
    // Blanks and line feeds in front of a field are skipped, which is why a run of blank
    // separators gives no empty fields and why the line feed left after a carriage return does not
    // start one. Tabs are not skipped, so two tab separators enclose an empty field. Only the
    // first character of the separator counts, and with an empty separator just the line ends cut.
    // The high bytes check that 0xFF, which is -1 as a signed char, is not taken for the end of
    // the text.
    const Case cases[] = {
        {"blanks around fields", " a ;  b  ;\n c ", ";", {"a", "b", "c"}},
        {"two separators", "a;;b", ";", {"a", "", "b"}},
        {"run of blanks", "a   b  c", " ", {"a", "b", "c"}},
        {"blank inside field", "x y ; z", ";", {"x y", "z"}},
        {"two tabs", "a\t\tb", "\t", {"a", "", "b"}},
        {"tabs are kept", "\t a ;b", ";", {"\t a", "b"}},
        {"carriage return cuts", "ab\r\ncd;e", ";", {"ab", "cd", "e"}},
        {"line feed cuts", "ab\ncd", ";", {"ab", "cd"}},
        {"first separator char", "a;b,c", ";,", {"a", "b,c"}},
        {"no separator", "a;b c\nd", "", {"a;b c", "d"}},
        {"high bytes", "\xff;\xfe\xff;\x01", ";", {"\xff", "\xfe\xff", "\x01"}},
        {"trailing separator", "a;", ";", {"a", ""}},
        {"empty text", "", ";", {""}},
    };
    for (const Case& c : cases) {
        TextParser parser(c.text);
        EXPECT_EQ(allFields(parser, c.separator), c.fields) << c.name;
        // After the end every further call gives an empty field and true.
        std::string field = "stale";
        EXPECT_TRUE(parser.getField(&field, c.separator)) << c.name;
        EXPECT_EQ(field, "") << c.name;
        EXPECT_TRUE(parser.is_end()) << c.name;
    }
}

TEST(ParserStreamLine, LinesWithAndWithoutLineFeeds)
{
    // Carriage returns are dropped wherever they stand, not just before a line feed, so the last
    // piece "th\rree\r" comes out as "three".
    TextParser parser("one\r\ntwo\n\nth\rree\r");
    std::string line;
    EXPECT_TRUE(parser.getLine(&line));
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(parser.getLine(&line));
    EXPECT_EQ(line, "two");
    EXPECT_TRUE(parser.getLine(&line));
    EXPECT_EQ(line, "");
    // False still comes with text here, so a caller that stops on false has to use the last line
    // first.
    EXPECT_FALSE(parser.getLine(&line));  // ended by the end of the text
    EXPECT_EQ(line, "three");
    EXPECT_TRUE(parser.is_end());
    EXPECT_FALSE(parser.getLine(&line));
    EXPECT_EQ(line, "");
}

TEST(ParserStreamNumbers, ExtractionAndFailureState)
{
    TextParser parser("12 -3.5e1 5\n1e3 word abc 7");
    int i = -1;
    double r = -1.0;
    int b = -1;
    EXPECT_TRUE(parser.getInteger(i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(parser.getReal(r));
    EXPECT_EQ(r, -35.0);
    EXPECT_TRUE(parser.getBoolean(b));
    EXPECT_EQ(b, 5);  // kept as read, not reduced to 0 or 1
    EXPECT_TRUE(parser.getReal(r));
    EXPECT_EQ(r, 1000.0);
    std::string word;
    EXPECT_TRUE(parser.getString(&word));
    EXPECT_EQ(word, "word");

    // A failed extraction leaves the stream failed: further reads give nothing.
    EXPECT_FALSE(parser.getInteger(i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(parser.getString(&word));
    EXPECT_EQ(word, "");
    std::string field = "stale";
    // getField answers true with an empty field even on a failed stream, so its result alone does
    // not reveal the failure.
    EXPECT_TRUE(parser.getField(&field, " "));
    EXPECT_EQ(field, "");

    // str clears the flags; reading goes on where the failed extraction stopped.
    EXPECT_EQ(parser.str(), "12 -3.5e1 5\n1e3 word abc 7");
    EXPECT_TRUE(parser.getString(&word));
    EXPECT_EQ(word, "abc");
    EXPECT_TRUE(parser.getInteger(i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(parser.is_end());
    EXPECT_FALSE(parser.getBoolean(b));
}

TEST(ParserStreamSkipAndRead, CountsOfFieldsAndBytes)
{
    TextParser parser("a;b;c;d");
    std::string text;
    EXPECT_TRUE(parser.skipTokens(0, ";"));
    EXPECT_FALSE(parser.skipTokens(-1, ";"));
    EXPECT_TRUE(parser.getField(&text, ";"));
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(parser.skipTokens(2, ";"));
    EXPECT_TRUE(parser.getField(&text, ";"));
    EXPECT_EQ(text, "d");
    EXPECT_TRUE(parser.skipTokens(1000000000, ";"));  // past the end: still true

    // The length is passed because the text holds a zero byte at which the plain literal would
    // end. read hands out bytes unchanged, so the zero, the carriage return and the line feed
    // count too: 5 of the 9 bytes first, then the 4 that are left of the 100 asked for.
    TextParser bytes(std::string("ab\0\r\ncdef", 9));
    EXPECT_EQ(bytes.read(&text, 0), 0);
    EXPECT_EQ(bytes.read(&text, -2), 0);
    EXPECT_EQ(bytes.read(&text, 5), 5);
    EXPECT_EQ(text, std::string("ab\0\r\n", 5));
    EXPECT_FALSE(bytes.is_end());
    EXPECT_EQ(bytes.read(&text, 100), 4);
    EXPECT_EQ(text, "cdef");
    EXPECT_TRUE(bytes.is_end());
    EXPECT_EQ(bytes.read(&text, 3), 0);
    EXPECT_EQ(text, "");
}

TEST(ParserStreamPosition, SizeStrAndSeekKeepOrMoveThePosition)
{
    TextParser parser("ab;cd\nef");
    std::string field;
    ASSERT_TRUE(parser.getField(&field, ";"));
    EXPECT_EQ(parser.position(), 3);
    EXPECT_EQ(parser.size(), 8);
    EXPECT_EQ(parser.str(), "ab;cd\nef");
    EXPECT_EQ(parser.nlines(), 2);
    EXPECT_EQ(parser.position(), 3);

    struct Case {
        long long offset;
        int origin;
        bool ok;
        long long position;
    };
    // The rows run in order on one parser: the first starts from the position 3 left above and
    // reaches 3 + 1 = 4, the second counts back from the size, 8 - 2 = 6. The offset behind the
    // end comes last because the position after a refused seek is not checked.
    const Case cases[] = {
        {1, 1, true, 4},    // from the current position
        {-2, 2, true, 6},   // from the end
        {2, 5, true, 2},    // any other origin: from the start
        {0, 0, true, 0},
        {100, 0, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parser.seek(c.offset, c.origin), c.ok) << c.offset << "," << c.origin;
        if (c.ok) {
            EXPECT_EQ(parser.position(), c.position) << c.offset << "," << c.origin;
        }
    }

    // Reading into the end sets only the end flag: a seek afterwards works.
    TextParser again("x;y");
    EXPECT_EQ(allFields(again, ";"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(again.position(), 3);
    EXPECT_TRUE(again.seek(0, 0));
    EXPECT_FALSE(again.is_end());
    EXPECT_TRUE(again.getField(&field, ";"));
    EXPECT_EQ(field, "x");
}

TEST(ParserStreamLines, LineCountAndLineColumn)
{
    struct Count {
        std::string text;
        int lines;
    };
    // The count is the number of line feeds plus one, so a final line feed opens one more, empty
    // line: "a\r\nb\r\n" has two and gives 3.
    const Count counts[] = {
        {"", 1}, {"a", 1}, {"a\n", 2}, {"a\nb", 2}, {"a\r\nb\r\n", 3}, {"\n\n", 3},
    };
    for (const Count& c : counts) {
        TextParser parser(c.text);
        EXPECT_EQ(parser.nlines(), c.lines) << c.text;
        EXPECT_EQ(parser.position(), 0) << c.text;
    }

    struct Place {
        long long position;
        int line;
        int column;
    };
    const Place places[] = {
        {0, 1, 1}, {-3, 1, 1}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 1}, {5, 2, 2}, {6, 2, 3}, {7, 3, 1},
    };
    for (const Place& p : places) {
        TextParser parser("ab\ncd\nef");
        int line = 0, column = 0;
        EXPECT_TRUE(parser.getLineColumn(p.position, line, column)) << p.position;
        EXPECT_EQ(line, p.line) << p.position;
        EXPECT_EQ(column, p.column) << p.position;
        if (p.position >= 0) {
            EXPECT_EQ(parser.position(), p.position) << p.position;
        }
    }
}

TEST(ParserStreamLines, LongTextAcrossReadChunks)
{
    // Line feeds every 1000 bytes over a text much longer than any read buffer.
    std::string text;
    for (int k = 0; k < 100; ++k) text += std::string(999, 'x') + "\n";
    TextParser parser(text);
    ASSERT_TRUE(parser.seek(12345, 0));
    EXPECT_EQ(parser.nlines(), 101);
    EXPECT_EQ(parser.size(), 100000);
    EXPECT_EQ(parser.str().size(), 100000u);
    EXPECT_EQ(parser.position(), 12345);
    int line = 0, column = 0;
    EXPECT_TRUE(parser.getLineColumn(54321, line, column));
    EXPECT_EQ(line, 55);
    EXPECT_EQ(column, 321);
    std::string chunk;
    EXPECT_EQ(parser.read(&chunk, 40000), 40000);
    // 321 bytes of the line are already behind the position, which leaves 999 - 321 = 678 letters
    // before its line feed.
    EXPECT_EQ(chunk.substr(0, 678), std::string(678, 'x'));
    EXPECT_EQ(chunk[678], '\n');
    EXPECT_EQ(parser.read(&chunk, 40000), 100000 - 54321 - 40000);
    EXPECT_TRUE(parser.is_end());
}

TEST(ParserStreamNoText, EveryOperationAnswersEmpty)
{
    PARSER_STRING never(nullptr);
    TextParser cleaned("a;b");
    cleaned.clean();
    PARSER_FILE file(nullptr);
    for (PARSER_STREAM* parser : std::vector<PARSER_STREAM*>{&never, &cleaned, &file}) {
        std::string text = "stale";
        int i = -1, line = 0, column = 0;
        double r = -1.0;
        EXPECT_FALSE(parser->getField(&text, ";"));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(parser->getLine(&text));
        EXPECT_FALSE(parser->getString(&text));
        EXPECT_FALSE(parser->getInteger(i));
        EXPECT_FALSE(parser->getReal(r));
        EXPECT_FALSE(parser->getBoolean(i));
        EXPECT_FALSE(parser->skipTokens(0, ";"));
        EXPECT_EQ(parser->read(&text, 5), 0);
        EXPECT_EQ(parser->str(), "");
        EXPECT_EQ(parser->size(), 0);
        EXPECT_EQ(parser->position(), -1);
        EXPECT_FALSE(parser->seek(0, 0));
        // Without a text the end is never reported, so a loop has to stop on the false from
        // getField and not wait for is_end alone.
        EXPECT_FALSE(parser->is_end());
        EXPECT_EQ(parser->nlines(), 0);
        EXPECT_FALSE(parser->getLineColumn(5, line, column));
        EXPECT_EQ(line, 1);
        EXPECT_EQ(column, 1);
    }

    // A null text output gives false or 0 at once, also with a text.
    TextParser parser("a;b");
    EXPECT_FALSE(parser.getField(nullptr, ";"));
    EXPECT_FALSE(parser.getLine(nullptr));
    EXPECT_FALSE(parser.getString(nullptr));
    EXPECT_EQ(parser.read(nullptr, 2), 0);
    EXPECT_EQ(parser.position(), 0);
}

TEST(ParserStreamFile, OpenReadAndFailedOpen)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("data.txt"), "x; y\r\nz 4\n");
    testsupport::writeFile(dir.file("other.txt"), "second");

    PARSER_FILE parser(&dir);  // the argument is not used
    EXPECT_EQ(parser.mainModelPtr(), nullptr);
    EXPECT_EQ(parser.fileName(), "");

    // Backslashes are accepted as separators; the name is kept as given.
    std::string name = dir.path() + "\\data.txt";
    ASSERT_TRUE(parser.open(name));
    EXPECT_EQ(parser.fileName(), name);
    EXPECT_EQ(parser.size(), 10);
    EXPECT_EQ(parser.nlines(), 3);
    std::string field;
    EXPECT_TRUE(parser.getField(&field, ";"));
    EXPECT_EQ(field, "x");
    EXPECT_TRUE(parser.getField(&field, ";"));
    EXPECT_EQ(field, "y");
    EXPECT_TRUE(parser.getField(&field, " "));
    EXPECT_EQ(field, "z");
    int value = 0;
    EXPECT_TRUE(parser.getInteger(value));
    EXPECT_EQ(value, 4);
    int line = 0, column = 0;
    EXPECT_TRUE(parser.getLineColumn(8, line, column));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 2);

    // An empty name changes nothing.
    EXPECT_FALSE(parser.open(""));
    EXPECT_EQ(parser.str(), "x; y\r\nz 4\n");
    EXPECT_EQ(parser.fileName(), name);

    // Opening another file replaces the text.
    ASSERT_TRUE(parser.open(dir.file("other.txt")));
    EXPECT_EQ(parser.str(), "second");
    EXPECT_EQ(parser.fileName(), dir.file("other.txt"));

    // A failed open leaves no text.
    EXPECT_FALSE(parser.open(dir.file("missing.txt")));
    EXPECT_EQ(parser.str(), "");
    EXPECT_FALSE(parser.getField(&field, ";"));
    EXPECT_EQ(parser.position(), -1);
}

TEST(ParserStreamMainModel, OnlyTheBaseStoresTheModelGiven)
{
    int marker = 0;
    // The address of a local integer stands for a model; it is only compared, never used as an
    // object.
    INTEG_topClass* model = reinterpret_cast<INTEG_topClass*>(&marker);
    PARSER_STREAM base(model);
    EXPECT_EQ(base.mainModelPtr(), model);
    PARSER_STRING text(&marker);
    EXPECT_EQ(text.mainModelPtr(), nullptr);
    text.setMainModelPtr(model);
    EXPECT_EQ(text.mainModelPtr(), model);
    // Deleting through the base destroys the whole object and its stream.
    PARSER_STREAM* owned = new PARSER_STRING(nullptr);
    EXPECT_TRUE(static_cast<PARSER_STRING*>(owned)->set("a"));
    delete owned;
}
