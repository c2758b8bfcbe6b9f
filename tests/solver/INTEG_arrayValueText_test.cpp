#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/INTEG_arrayValueText.h"

TEST(ArrayValueText, ElementsAndLevelSizesOfBraceLists)
{
    struct Row {
        const char* text;
        bool valid;
        std::vector<std::string> elements;
        std::vector<int> sizes;
    };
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
        std::vector<std::string> elements = {"stale"};
        std::vector<int> sizes = {9};
        EXPECT_EQ(splitArrayValueText(row.text, elements, sizes), row.valid);
        EXPECT_EQ(elements, row.elements);
        EXPECT_EQ(sizes, row.sizes);
    }
}
