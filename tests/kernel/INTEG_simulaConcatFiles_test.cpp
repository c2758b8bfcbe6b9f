// CONCAT_VAR_FILES: the results document pasted together from variable files, checked with
// xmllint, and the refusals that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EVector.h"
#include "core/TKI_files.h"
#include "event_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::TempDir;
using testsupport::xmllint;
using testsupport::WhenModel;

namespace {

// Searching backwards from position 0 can match only at the start of the line, so a prefix
// appearing later in a message does not count.
std::vector<std::string> logged(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : testsupport::capturedLogMessages()) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

EVectorString names(const std::vector<std::string>& elements)
{
    EVectorString vector;
    vector.elements = elements;
    return vector;
}

}  // namespace

TEST(ConcatVarFiles, PointsOfVariableFilesInOneResultsDocument)
{
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    TempDir folder;
    // The model works in the temporary folder, so the bare names given to SAVE_VARS and
    // CONCAT_VAR_FILES end up there.
    WhenModel<> m(folder);
    // TSTOP takes the number of the point before each save, so every file holds a different value
    // and the third point must later show 3. A mix-up in the order of the files would be seen.
    for (int point = 1; point <= 3; ++point) {
        m.model.TSTOP = point;
        m.model.SAVE_VARS("p" + std::to_string(point), "TSTOP", 3);
    }
    EVectorString files = names({"p1.xml", "p2.xml", "p3.xml"});
    // The second name holds characters that XML reserves. It must be escaped in the attribute, and
    // xmllint has to give back the original text.
    EVectorString points = names({"first", "a&b \"q\" <c>", "third"});
    capturedScreen().clear();
    ASSERT_TRUE(m.model.CONCAT_VAR_FILES(&files, &points, "results"));
    const std::string path = folder.file("results.xml");
    EXPECT_EQ(logged("Generated file: "), std::vector<std::string>{"Generated file: " + path});
    EXPECT_EQ(xmllint("--noout", path), "");
    EXPECT_EQ(xmllint("--xpath 'count(/results/point)'", path), "3");
    EXPECT_EQ(xmllint("--xpath 'string(/results/point[2]/@name)'", path), "a&b \"q\" <c>");
    EXPECT_EQ(xmllint("--xpath 'string(/results/point[3]/variables/variable/@value)'", path), "3");
    const std::string text = testsupport::readFile(path);
    // The variables element follows the point tag directly: the XML declaration of the pasted file
    // is dropped, since a document may hold only one, at its very start.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<results version=\"1.0\">\n"
                         "<point name=\"first\">\n<variables ",
                         0),
              0u)
        << text;
    // The 21 characters are 9 for the closing point line, 11 for the closing results line and 1
    // for the empty line that ends the document.
    EXPECT_EQ(text.substr(text.size() - 21), "</point>\n</results>\n\n");

    // A file without the standard declaration and without a final line end is pasted as it is;
    // a name ending in ".XML" keeps its extension.
    testsupport::writeFile(folder.file("p4.xml"), "<variables version=\"1.0\"/>");
    files.elements.push_back("p4.xml");
    points.elements.push_back("fourth");
    ASSERT_TRUE(m.model.CONCAT_VAR_FILES(&files, &points, "upper.XML"));
    const std::string upper = folder.file("upper.XML");
    EXPECT_EQ(xmllint("--xpath 'count(/results/point)'", upper), "4");
    // No line break stands between the point tag and the pasted text here, unlike the points
    // above, while one is added before the closing tag.
    EXPECT_NE(testsupport::readFile(upper).find("<point name=\"fourth\"><variables version=\"1.0\"/>\n</point>\n"),
              std::string::npos);
}

TEST(ConcatVarFiles, RefusalsWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> points;
        const char* output;
        std::string logged;
    };
    TempDir folder;
    // Apart from the fault named in its row, each case is well formed: p1.xml and p2.xml are
    // really saved below. In the last row the first file can be read, so the refusal comes only at
    // the second.
    const std::vector<Case> cases = {
        {"two files, three names", {"p1.xml", "p2.xml"}, {"a", "b", "c"}, "out",
         "CONCAT_VAR_FILES() function: error different size between file names and point names"},
        {"no files", {}, {}, "out", "CONCAT_VAR_FILES() function: file names vector is empty"},
        {"no output name", {"p1.xml"}, {"a"}, "", "CONCAT_VAR_FILES() function: output file is empty"},
        {"a missing second file", {"p1.xml", "none.xml"}, {"a", "b"}, "out",
         "CONCAT_VAR_FILES() function: error reading file: " + folder.file("none.xml")},
    };
    WhenModel<> m(folder);
    m.model.SAVE_VARS("p1", "TSTOP", 3);
    m.model.SAVE_VARS("p2", "TSTOP", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EVectorString files = names(c.files);
        EVectorString points = names(c.points);
        // The logged lines are compared as a whole list, so those of the previous case must be
        // gone first.
        capturedScreen().clear();
        EXPECT_FALSE(m.model.CONCAT_VAR_FILES(&files, &points, c.output));
        EXPECT_EQ(logged("CONCAT_VAR_FILES()"), std::vector<std::string>{c.logged});
        // The name "out" would gain the extension .xml, so this is the file a premature write
        // would leave behind.
        EXPECT_FALSE(fileExists(folder.file("out.xml")));
    }
    // A refusal keeps what an earlier run wrote, also when it is found only at the last file.
    testsupport::writeFile(folder.file("out.xml"), "earlier");
    // For the missing second file this means that the output may be opened only after every input
    // has been read; opening it earlier would already empty it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", over an earlier output");
        EVectorString files = names(c.files);
        EVectorString points = names(c.points);
        EXPECT_FALSE(m.model.CONCAT_VAR_FILES(&files, &points, c.output));
        EXPECT_EQ(testsupport::readFile(folder.file("out.xml")), "earlier");
    }
    // An output file that cannot be opened: the fatal 2, caught; false.
    EVectorString files = names({"p1.xml"});
    EVectorString points = names({"a"});
    m.model.results.clear();
    // The inputs are valid, so the only thing that can fail is opening the output. The fatal
    // report does not reach the caller as an exception; it is seen in the results list, with the
    // name as it was passed.
    EXPECT_FALSE(m.model.CONCAT_VAR_FILES(&files, &points, "no/such/folder/out"));
    ASSERT_EQ(m.model.results.size(), 1u);
    EXPECT_EQ(m.model.results[0].code, 2);
    EXPECT_EQ(m.model.results[0].message, "Unable to open file \"no/such/folder/out\".\n");
}
