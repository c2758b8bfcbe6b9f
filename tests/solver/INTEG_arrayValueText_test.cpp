/*
 * Checks the reader that turns a nested brace list into a flat row of element texts and one size
 * for each nesting level. A list is accepted only if it is regular, with equally long groups at
 * each level; otherwise the call returns false and both outputs are empty. One test compares with
 * results written by hand, including quoting and malformed texts, the other with the shapes and
 * element order numpy finds for the same lists.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "solver/INTEG_arrayValueText.h"
#include "test_support.h"

TEST(ArrayValueText, ElementsAndLevelSizesOfBraceLists)
{
    struct Row {
        const char* text;
        bool valid;
        std::vector<std::string> elements;
        std::vector<int> sizes;
    };
    // Sizes run from the outermost level inwards: "{{1,2,3},{4,5,6}}" has 2 groups of 3, so {2,
    // 3}, and their product is the number of elements. Blanks around an element are dropped, those
    // inside "x y" stay. Quotes are removed and protect commas, braces and outer blanks, while an
    // escaped quote keeps its backslash.
    const Row rows[] = {
        {"{1,2,3}", true, {"1", "2", "3"}, {3}},
        {" { 1 , 2.5e3 ,x y } ", true, {"1", "2.5e3", "x y"}, {3}},
        {"{{1,2},{3,4}}", true, {"1", "2", "3", "4"}, {2, 2}},
        {"{{1,2,3},{4,5,6}}", true, {"1", "2", "3", "4", "5", "6"}, {2, 3}},
        {"{{{1},{2}},{{3},{4}}}", true, {"1", "2", "3", "4"}, {2, 2, 1}},
        {"{\"a,b\",c}", true, {"a,b", "c"}, {2}},
        {"{\"{x}\" , \" y \"}", true, {"{x}", " y "}, {2}},
        {"{\"a\\\"b\",c}", true, {"a\\\"b", "c"}, {2}},
        {"{7}", true, {"7"}, {1}},
        // Ragged, empty elements, text after the list, no list, a list left open, too deep.
        {"{{1,2},{3}}", false, {}, {}},
        {"{{1},{2,3}}", false, {}, {}},
        {"{1,,2}", false, {}, {}},
        {"{,1}", false, {}, {}},
        {"{1,}", false, {}, {}},
        {"{}", false, {}, {}},
        {"{1}x", false, {}, {}},
        {"{1},{2}", false, {}, {}},
        {"{1}}", false, {}, {}},
        {"5", false, {}, {}},
        {"", false, {}, {}},
        {"{1,2", false, {}, {}},
        {"{\"1}", false, {}, {}},
        {"{1,{2}}", false, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Filled beforehand to show that old contents are cleared, on a refusal as well.
        std::vector<std::string> elements = {"stale"};
        std::vector<int> sizes = {9};
        EXPECT_EQ(splitArrayValueText(row.text, elements, sizes), row.valid);
        EXPECT_EQ(elements, row.elements);
        EXPECT_EQ(sizes, row.sizes);
    }
}

// numpy reads each list as nested Python lists: its shape for a regular array, a refusal for a
// ragged one. The reader must give the same shape, in the same element order, or refuse too.
TEST(ArrayValueText, ShapesAgreeWithNumpy)
{
    // Plain integers only: numpy converts them to float, and "%g" prints them back as they are
    // written here, so the values can be compared as text.
    const std::vector<std::string> texts = {
        "{1,2,3}",
        "{{1,2},{3,4}}",
        "{{1,2,3},{4,5,6}}",
        "{{1},{2},{3}}",
        "{{{1,2},{3,4}},{{5,6},{7,8}},{{9,10},{11,12}}}",
        "{{{1},{2}},{{3},{4}}}",
        "{{{{1,2,3}}}}",
        "{ { 1 , 2 } , { 3 , 4 } , { 5 , 6 } }",
        "{{1,2},{3}}",
        "{{1},{2,3}}",
        "{{1,2},{3},{4,5,6}}",
        "{{1,2,3},{4},{5,6}}",
        "{{{1,2},{3,4}},{{5,6}}}",
        "{{{1,2},{3,4}},{{5,6},{7}}}",
        "{{{1,2},{3,4}},{{5},{6,7,8}}}",
        "{{1,2},{3,4},{5,6,7}}",
    };
    std::string input;
    for (const std::string& text : texts) input += text + "\n";
    // With brackets for braces each line is a Python list. numpy raises ValueError for a ragged
    // one, and each input line gives one answer line, which keeps texts and answers in step.
    const std::string script =
        "import ast, sys\n"
        "import numpy as np\n"
        "for line in sys.stdin:\n"
        "    value = ast.literal_eval(line.replace('{', '[').replace('}', ']'))\n"
        "    try:\n"
        "        a = np.array(value, dtype=float)\n"
        "        print(' '.join(str(n) for n in a.shape) + ':' + ' '.join('%g' % x for x in a.flat))\n"
        "    except ValueError:\n"
        "        print('ragged')\n";
    const auto numpy = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " -c " + testsupport::shellQuote(script), input);
    ASSERT_EQ(numpy.exitCode, 0) << "numpy is needed (scripts/install-deps)";
    std::istringstream answers(numpy.output);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string expected;
        ASSERT_TRUE(std::getline(answers, expected));
        std::vector<std::string> elements;
        std::vector<int> sizes;
        const bool valid = splitArrayValueText(text, elements, sizes);
        if (expected == "ragged") {
            EXPECT_FALSE(valid);
            EXPECT_TRUE(elements.empty() && sizes.empty());
            continue;
        }
        ASSERT_TRUE(valid);
        // Builds the line the script prints: "{{1,2},{3,4}}" becomes "2 2:1 2 3 4".
        std::string shape;
        for (int size : sizes) shape += (shape.empty() ? "" : " ") + std::to_string(size);
        std::string values;
        for (const std::string& element : elements) values += (values.empty() ? "" : " ") + element;
        EXPECT_EQ(shape + ":" + values, expected);
    }
}
