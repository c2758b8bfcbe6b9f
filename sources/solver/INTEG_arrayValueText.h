#pragma once
// The value text of a whole array written as nested braces: "{{1,2},{3,4}}" holds the elements
// 1, 2, 3 and 4, two groups of two. Used where an array is set from one text.
//
// Rules a caller must know:
// - Elements lose the white space around them; an element written in double quotes loses the
//   quotes (commas and braces inside them are its own; an escaped quote \" stays as written).
// - The size of each nesting level is that of its first group; the text is refused unless the
//   product of the sizes equals the number of elements, so ragged lists ("{{1,2},{3}}"), empty
//   elements ("{1,,2}", "{}"), text after the last brace ("{1}x"), a list left open ("{1,2")
//   and a bare value ("5") are refused.
#include <string>
#include <vector>

// elements := the element texts in writing order, levelSizes := one size per nesting level
// (outermost first). False, with both emptied, for a text that is not such a list.
bool splitArrayValueText(const std::string& text, std::vector<std::string>& elements,
                         std::vector<int>& levelSizes);
