// The table text files: the sectioned format in one to three dimensions with its refusals and
// count checks, the axis order checks and direction flags, and both column readers (discarded
// lines, fields, messages, CRLF texts, long lines).
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "INTEG_testTable.h"
#include "tables/INTEG_table.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

const char* const kSeparatorMessage =
    "ERROR:You must change in your Operating System to use '.' as decimal separator (instead of ',').\n"
    "Use Regional Configuration settings in your Control Panel.\n";

std::string readError(const std::string& reason)
{
    return "Error reading TABLE file (name:f.txt). Reason: " + reason + "\n";
}

// Reads `text` with the sectioned reader of dimension d.
bool readSectioned(INTEG_table& table, int d, const std::string& text, std::string& error)
{
    std::istringstream stream(text);
    if (d == 1) return table.readTableASCII_1d("f.txt", &stream, error);
    if (d == 2) return table.readTableASCII_2d("f.txt", &stream, error);
    return table.readTableASCII_3d("f.txt", &stream, error);
}

// A stream that cannot seek, as a pipe: the readers cannot tell how much it still holds.
class t_forwardOnly : public std::streambuf {
public:
    explicit t_forwardOnly(const std::string& text) : m_text(text)
    {
        char* begin = &m_text[0];
        setg(begin, begin, begin + m_text.size());
    }

private:
    std::string m_text;
};

std::string nodes(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += std::to_string(i) + " ";
    return text;
}

TEST(IntegTableTextFiles, SectionedTablesInOneToThreeDimensions)
{
    // One line, many lines, CRLF line ends; tokens after the last value are not read.
    for (const char* text : {"X 2 V 1 10 2 20", "X\n2\nV\n1 10\n\n2\t20\n", "X\r\n2\r\nV\r\n1 10\r\n2 20\r\n",
                             "Xaxis 2 values 1 10 2 20 what follows"}) {
        SCOPED_TRACE(text);
        INTEG_table table;
        std::string error;
        EXPECT_TRUE(readSectioned(table, 1, text, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(table.m_nx, 2);
        EXPECT_EQ(table.m_x, (std::vector<double>{1, 2}));
        EXPECT_EQ(table.m_v, (std::vector<double>{10, 20}));
    }
    {
        INTEG_table table;
        std::string error;
        EXPECT_TRUE(readSectioned(table, 1, "X 0 V", error));
        EXPECT_EQ(table.m_nx, 0);
        EXPECT_TRUE(table.m_v.empty());
    }
    {
        // Rows of ny values, the first row belonging to the first X node.
        INTEG_table table;
        std::string error;
        ASSERT_TRUE(readSectioned(table, 2, "x 2 0 1 y 3 10 20 30 v 1 2 3 4 5 6", error));
        EXPECT_EQ(table.dimension(), 2);
        EXPECT_EQ(table.m_y, (std::vector<double>{10, 20, 30}));
        double value = 0.0;
        ASSERT_TRUE(table.getValue(2, 1, 0, &value));
        EXPECT_EQ(value, 4.0);
    }
    {
        // One "V" block of ny*nz values per X node, Z fastest.
        INTEG_table table;
        std::string error;
        ASSERT_TRUE(readSectioned(table, 3, "X 2 0 1 Y 2 0 1 Z 3 0 1 2 V 1 2 3 4 5 6 v 7 8 9 10 11 12", error));
        EXPECT_EQ(table.dimension(), 3);
        EXPECT_EQ(table.nv(), 12);
        double value = 0.0;
        ASSERT_TRUE(table.getValue(2, 1, 3, &value));
        EXPECT_EQ(value, 9.0);
        ASSERT_TRUE(table.getValue(1, 2, 1, &value));
        EXPECT_EQ(value, 4.0);
    }
}

TEST(IntegTableTextFiles, SectionedRefusals)
{
    struct Case {
        int d;
        const char* text;
        const char* error;   // the reason left in the error text
        const char* report;  // the reason of a 251 report, when the reader reports itself
        const char* screen;  // printed on standard output
    };
    const Case cases[] = {
        {1, "", "Cannot find a token in X#", nullptr, ""},
        {1, "X", "Cannot convert to int an empty string", nullptr, ""},
        {1, "X 3.0 V 1 1 2 2 3 3", "Cannot convert to int 3.0", nullptr, ""},
        {1, "A 1 V 0 0", "", "First axis must begin with 'X' or 'x'", ""},
        {1, "X 1 W 0 0", "", "Values must begin with 'V'", ""},
        {1, "X 2 V 1 10 2 one", "Cannot convert to double one", nullptr, ""},
        {1, "X 2 V 1 1,5 2 3", "Cannot convert to double 1,5", nullptr, ""},
        {1, "X 2 V 1 1.5.2 2 3", "Cannot convert to double 1.5.2", nullptr, kSeparatorMessage},
        {1, "X 2 V 1 10 2        ", "Cannot convert to double an empty string", nullptr, ""},
        {2, "Xaxis 1 0 Y 1 0 V 5", "", "First axis must begin with X", ""},
        {2, "X 1 0 Q 1 0 V 5", "", "Second axis must begin with 'Y'", ""},
        {2, "X 1 0 Y 1 0 Values 5", "", "Values must begin with 'V'", ""},
        {3, "A 1 0 Y 1 0 Z 1 0 V 5", "", "First axis must begin with 'X'", ""},
        {3, "X 1 0 Y 1 0 V 1 0 V 5", "", "Third axis must begin with 'Z'", ""},
        {3, "X 2 0 1 Y 1 0 Z 1 0 V 5 W 6", "", "Values must begin with 'V'", ""},
        {3, "X 1 0 Y 1 0 Z 1 0 V    ", "Cannot convert to double an empty string", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OwnedTable t;
        std::string error;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(readSectioned(t.table, c.d, c.text, error));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen);
        EXPECT_EQ(error, c.error);
        if (c.report != nullptr) {
            ASSERT_EQ(t.model.results.size(), 1u);
            EXPECT_EQ(t.model.results[0].code, 251);
            EXPECT_EQ(t.model.results[0].message, readError(c.report));
        } else {
            EXPECT_TRUE(t.model.results.empty());
        }
    }
}

TEST(IntegTableTextFiles, CountsAreCheckedBeforeAnythingIsSized)
{
    struct Case {
        int d;
        std::string text;
        bool seekable;
        const char* error;
    };
    const std::string wide = "X 65536 " + nodes(65536) + "Y 65536 " + nodes(65536) + "V 1";
    const Case cases[] = {
        {1, "X -1 V", true, "Invalid number of points -1 in axis X"},
        {1, "X 2147483648 V 1 1", true, "Cannot convert to int 2147483648"},
        {1, "X 4 V 1 1 2 2 3 3", true, "Invalid number of points 4 in axis X"},
        {1, "X 2000000000 V 1 1", true, "Invalid number of points 2000000000 in axis X"},
        {2, "X 2 0 1 Y 2000000000 0 1", true, "Invalid number of points 2000000000 in axis Y"},
        {2, "X 2 0 1 Y -3 0 1", false, "Invalid number of points -3 in axis Y"},
        // 2^32 values: refused by their count even where the stream cannot tell its length.
        {2, wide, false, "Invalid number of points 65536 in axis Y"},
        {3, "X 2048 " + nodes(2048) + "Y 2048 " + nodes(2048) + "Z 1024 " + nodes(1024), false,
         "Invalid number of points 1024 in axis Z"},
        {3, "X 1 0 Y 1 0 Z 1000 0 1", true, "Invalid number of points 1000 in axis Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        INTEG_table table;
        std::string error;
        bool read = false;
        if (c.seekable) {
            read = readSectioned(table, c.d, c.text, error);
        } else {
            t_forwardOnly buffer(c.text);
            std::istream stream(&buffer);
            read = c.d == 2 ? table.readTableASCII_2d("f.txt", &stream, error)
                            : table.readTableASCII_3d("f.txt", &stream, error);
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(table.m_v.capacity(), 0u);  // nothing sized for the values
    }

    // A stream that cannot seek reads as any other.
    t_forwardOnly buffer("X 3 V 0 5 1 6 2 7");
    std::istream stream(&buffer);
    INTEG_table table;
    std::string error;
    EXPECT_TRUE(table.readTableASCII_1d("f.txt", &stream, error));
    EXPECT_EQ(table.m_v, (std::vector<double>{5, 6, 7}));
}

TEST(IntegTableTextFiles, AxisOrderAndDirection)
{
    const std::string order = "Error reading axis-1 from a table (\"f.txt\" ,line <not-available>).Read wrong value ";
    struct Case {
        const char* nodes;
        bool ordered;
        const char* report;  // 663 message, or null
        bool ascending;
    };
    const Case cases[] = {
        {"1 1 2", true, "1 after 1", true},
        {"3 2 1", true, nullptr, false},
        {"1 3 2", true, "2 after 3", true},
        {"1 2 2", true, "2 after 2", true},
        // Not checked, but the direction is set from the first two distinct nodes all the same.
        {"1 1 2", false, nullptr, true},
        {"3 3 1", false, nullptr, false},
        {"1 3 2", false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nodes << (c.ordered ? " ordered" : " unordered"));
        for (int d = 1; d <= 3; ++d) {
            SCOPED_TRACE(d);
            OwnedTable t;
            t.table.setOrderedAxesRead(c.ordered);
            std::istringstream split(c.nodes);
            double n0, n1, n2;
            split >> n0 >> n1 >> n2;
            std::ostringstream text;
            if (d == 1) text << "X 3 V " << n0 << " 0 " << n1 << " 0 " << n2 << " 0";
            if (d == 2) text << "X 3 " << c.nodes << " Y 1 0 V 0 0 0";
            if (d == 3) text << "X 3 " << c.nodes << " Y 1 0 Z 1 0 V 0 V 0 V 0";
            std::string error;
            EXPECT_TRUE(readSectioned(t.table, d, text.str(), error));  // a disordered axis does not stop it
            EXPECT_EQ(t.table.m_xAscending, c.ascending);
            if (c.report != nullptr) {
                ASSERT_EQ(t.model.results.size(), 1u);
                EXPECT_EQ(t.model.results[0].code, 663);
                EXPECT_EQ(t.model.results[0].message,
                          order + c.report + ". The values of the axes must be in strict ascending/descending order\n");
            } else {
                EXPECT_TRUE(t.model.results.empty());
            }
        }
    }

    // Each axis of its own: Y and Z report their numbers and set their own flags.
    OwnedTable t;
    std::string error;
    ASSERT_TRUE(readSectioned(t.table, 3, "X 2 0 1 Y 2 5 4 Z 3 1 2 2 V 0 0 0 0 0 0 V 0 0 0 0 0 0", error));
    EXPECT_TRUE(t.table.m_xAscending);
    EXPECT_FALSE(t.table.m_yAscending);
    EXPECT_TRUE(t.table.m_zAscending);
    ASSERT_EQ(t.codes(), std::vector<int>{663});
    EXPECT_NE(t.model.results[0].message.find("axis-3"), std::string::npos);
}

TEST(IntegTableTextFiles, OrderCheckOfOneNode)
{
    OwnedTable t;
    bool ascending = true;
    double previous = -1.7976931348623157e308, value = 5.0;
    EXPECT_TRUE(t.table.checkAxisValueOrder(1, &ascending, &value, &previous, "N", 2, 7));
    EXPECT_EQ(previous, -1.7976931348623157e308);  // the caller moves on
    previous = 5.0;
    value = 4.0;
    EXPECT_TRUE(t.table.checkAxisValueOrder(2, &ascending, &value, &previous, "N", 2, 7));
    EXPECT_FALSE(ascending);
    previous = 4.0;
    value = 4.5;
    EXPECT_FALSE(t.table.checkAxisValueOrder(3, &ascending, &value, &previous, "N", 2, 0));
    ASSERT_EQ(t.codes(), std::vector<int>{663});
    EXPECT_EQ(t.model.results[0].message,
              "Error reading axis-2 from a table (\"N\" ,line <not-available>).Read wrong value 4.5 after 4. The "
              "values of the axes must be in strict ascending/descending order\n");
    t.table.setOrderedAxesRead(false);
    EXPECT_TRUE(t.table.checkAxisValueOrder(3, &ascending, &value, &previous, "N", 2, 9));
}

// The two column readers over one text: the stream reader with its error text, the file reader
// reporting itself.
struct ColumnRead {
    bool streamRead = false;
    std::string streamError;
    std::vector<t_recordedResult> streamReports;
    std::vector<double> streamX, streamV;
    bool fileRead = false;
    std::vector<t_recordedResult> fileReports;
    std::vector<double> fileX, fileV;
    std::string fileScreen;
};

ColumnRead readColumnsBothWays(const std::string& text, int colX, int colY, bool ordered = true)
{
    ColumnRead r;
    {
        OwnedTable t;
        t.table.m_fileName = "f.txt";
        t.table.setOrderedAxesRead(ordered);
        std::istringstream stream(text);
        r.streamRead = t.table.readTableASCII_1d_two_columns(&stream, colX, colY, r.streamError);
        r.streamReports = t.model.results;
        r.streamX = t.table.m_x;
        r.streamV = t.table.m_v;
        EXPECT_EQ(t.table.m_nx, static_cast<int>(t.table.m_v.size()));
    }
    TempDir folder;
    const std::string path = folder.file("f.txt");
    writeFile(path, text);
    OwnedTable t;
    t.table.setOrderedAxesRead(ordered);
    r.fileRead = t.table.readTableASCII_1d_two_columns_oldFashion(path, colX, colY);
    r.fileReports = t.model.results;
    for (t_recordedResult& report : r.fileReports) {
        const std::size_t at = report.message.find(path);
        if (at != std::string::npos) report.message.replace(at, path.size(), "f.txt");
    }
    r.fileX = t.table.m_x;
    r.fileV = t.table.m_v;
    r.fileScreen = capturedScreen();
    EXPECT_EQ(t.table.m_fileName, path);
    return r;
}

TEST(IntegTableTextFiles, ColumnReadersReadTheirPoints)
{
    // Headings, comments and blank lines are discarded; '-', '+', '.' and quotes begin data.
    const std::string text = "time value\n-- x\n\n   \t\n0.5 7\n// c\n# c\n\xC3\xA9t\xC3\xA9\n-1.5 3 9\n+2 .5\n";
    const ColumnRead r = readColumnsBothWays(text, 1, 2, false);
    EXPECT_TRUE(r.streamRead);
    EXPECT_EQ(r.streamError, "");
    EXPECT_EQ(r.streamX, (std::vector<double>{0.5, -1.5, 2}));
    EXPECT_EQ(r.streamV, (std::vector<double>{7, 3, 0.5}));
    EXPECT_TRUE(r.fileRead);
    EXPECT_EQ(r.fileX, r.streamX);
    EXPECT_EQ(r.fileV, r.streamV);
    EXPECT_EQ(r.fileScreen, "\tDiscarded lines= 7 \n");

    // The heading and the comment of one point; columns may be chosen in any order.
    const ColumnRead small = readColumnsBothWays("time value\n-- x\n0.5 7\n", 2, 1);
    EXPECT_EQ(small.streamX, std::vector<double>{7});
    EXPECT_EQ(small.streamV, std::vector<double>{0.5});
    EXPECT_EQ(small.fileScreen, "\tDiscarded lines= 2 \n");

    // A CRLF copy reads identically, and so does a last line without its line end.
    const std::string lf = "x y\n1 10\n2\t20\n3 30";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ColumnRead a = readColumnsBothWays(lf, 1, 2), b = readColumnsBothWays(crlf + "\r\n", 1, 2);
    EXPECT_EQ(a.streamV, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(b.streamX, a.streamX);
    EXPECT_EQ(b.streamV, a.streamV);
    EXPECT_EQ(b.fileX, a.fileX);
    EXPECT_EQ(b.fileV, a.fileV);
    EXPECT_EQ(b.fileScreen, a.fileScreen);

    // The direction is taken from the first two distinct nodes.
    OwnedTable t;
    std::istringstream falling("5 1\n5 2\n4 3\n");
    t.table.setOrderedAxesRead(false);
    std::string error;
    ASSERT_TRUE(t.table.readTableASCII_1d_two_columns(&falling, 1, 2, error));
    EXPECT_FALSE(t.table.m_xAscending);
}

TEST(IntegTableTextFiles, ColumnReaderFailures)
{
    struct Case {
        const char* what;
        std::string text;
        int colX, colY;
        const char* streamError;   // in the stream reader's error text
        const char* streamReport;  // reported by the stream reader (251), or null
        const char* fileReport;    // the file reader's 251 reason, or null for a 663 report
    };
    const Case cases[] = {
        {"empty text", "", 1, 2, "File is empty.", nullptr, "File is empty."},
        {"comments only", "a b\n-- c\n", 1, 2, "No data found.", nullptr, "No data found."},
        {"column 0", "1 2\n", 0, 2, "Column selection is not valid.", nullptr, "Column selection is not valid."},
        {"Y column 0", "1 2\n", 1, 0, "Column selection is not valid.", nullptr, "Column selection is not valid."},
        {"X column 3 on two fields", "1 2\n", 3, 1, "", "Invalid value in line 1 (column 3)",
         "Invalid value in line 1 (column 3)"},
        {"X column 4 names the first missing", "1 2\n", 4, 1, "", "Invalid value in line 1 (column 3)",
         "Invalid value in line 1 (column 3)"},
        // The stream reader counts data lines, the file reader physical lines for the Y column.
        {"missing Y field", "1 2\n# c\n3\n", 1, 2, "", "Invalid value in line 2 (column 2)",
         "Invalid value in line 3 (column 2)"},
        {"bad X", "x y\n0 1\n1,5 2\n", 1, 2, "Wrong REAL value \"1,5\" in the file, line 2, column 1", nullptr,
         "Invalid number format \"1,5\" (line 3 column 1)"},
        {"bad Y", "0 1\n1 2e\n", 1, 2, "Wrong REAL value \"2e\" in the file, line 2, column 2", nullptr,
         "Invalid number format \"2e\" (line 2 column 2)"},
        {"X out of order", "1 1\n3 1\n\n2 1\n", 1, 2, "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ColumnRead r = readColumnsBothWays(c.text, c.colX, c.colY);
        EXPECT_FALSE(r.streamRead);
        EXPECT_FALSE(r.fileRead);
        EXPECT_EQ(r.streamError, c.streamError);
        if (c.streamReport != nullptr) {
            ASSERT_EQ(r.streamReports.size(), 1u);
            EXPECT_EQ(r.streamReports[0].message, readError(c.streamReport));
        }
        ASSERT_EQ(r.fileReports.size(), 1u);
        if (c.fileReport != nullptr) {
            EXPECT_EQ(r.fileReports[0].code, 251);
            EXPECT_EQ(r.fileReports[0].message, readError(c.fileReport));
        } else {
            // Both stop at the node: the stream reader names the table, the file reader its file.
            const std::string tail = ").Read wrong value 2 after 3. The values of the axes must be in strict "
                                     "ascending/descending order\n";
            ASSERT_EQ(r.streamReports.size(), 1u);
            EXPECT_EQ(r.streamReports[0].message, "Error reading axis-1 from a table (\"T\" ,line 4" + tail);
            EXPECT_EQ(r.fileReports[0].message, "Error reading axis-1 from a table (\"f.txt\" ,line 4" + tail);
            EXPECT_EQ(r.streamX, (std::vector<double>{1, 3}));
        }
    }

    // Column 0 is refused before anything is read.
    std::istringstream stream("1 2\n");
    INTEG_table table;
    std::string error;
    EXPECT_FALSE(table.readTableASCII_1d_two_columns(&stream, 0, 1, error));
    EXPECT_EQ(stream.tellg(), 0);

    // A decimal separator left over prints its message before the failure.
    testing::internal::CaptureStdout();
    const ColumnRead dotted = readColumnsBothWays("1.5.2 3\n", 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kSeparatorMessage) + kSeparatorMessage);
    EXPECT_EQ(dotted.streamError, "Wrong REAL value \"1.5.2\" in the file, line 1, column 1");

    // A file that cannot be opened.
    OwnedTable t;
    EXPECT_FALSE(t.table.readTableASCII_1d_two_columns_oldFashion("/nonexistent/f.txt", 1, 2));
    ASSERT_EQ(t.codes(), std::vector<int>{230});
    EXPECT_EQ(t.model.results[0].message, "Cannot find file /nonexistent/f.txt \n");
}

TEST(IntegTableTextFiles, LongLines)
{
    // A line of 19,999 characters is one line, with LF or CRLF.
    const std::string full = "2 20" + std::string(19995, ' ');
    for (const char* end : {"\n", "\r\n"}) {
        const ColumnRead r = readColumnsBothWays("1 10\n" + full + end + "3 30\n", 1, 2);
        EXPECT_EQ(r.streamX, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(r.fileX, r.streamX);
        EXPECT_EQ(r.fileScreen, "");
    }
    // A longer one ends the stream reader's text; the file reader takes its rest as another line.
    const ColumnRead r = readColumnsBothWays("1 10\n" + full + " 4 40\n5 50\n", 1, 2);
    EXPECT_TRUE(r.streamRead);
    EXPECT_EQ(r.streamX, std::vector<double>{1});
    EXPECT_EQ(r.fileX, (std::vector<double>{1, 2, 4, 5}));
}

}  // namespace
