// Index ranges of a Read applied to values of every form: one-dimensional arrays, String and
// ByteString scalars, and what no range applies to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/ua/indexRange.h"

using namespace ua;

namespace {

// Each row runs on its own: the range is applied to a copy of the row's value, then the status,
// the contents and the dimensions left in that copy are compared with the row. A refused range
// must leave the value as it was, so refusing rows name their input again as the result.
TEST(IndexRange, SelectsElementsAndBytesOrRefuses)
{
    const Variant doubles = Variant::array<TypeId::Double>({0.5, 1.5, 2.5, 3.5, 4.5});
    // The second argument gives the array's dimensions. Three elements under {3} cut by "1:2" must
    // come out as two elements under {2}.
    const Variant withDimension = Variant::array<TypeId::Int32>({7, 8, 9}, {3});
    // Two rows of three: with two dimensions, even the plain range "0" is refused as invalid
    // rather than applied to the six elements in sequence.
    const Variant matrix = Variant::array<TypeId::Int32>({1, 2, 3, 4, 5, 6}, {2, 3});
    // In an array of strings a range counts whole strings, while in the scalar below it counts
    // characters.
    const Variant strings = Variant::array<TypeId::String>({"a", "bc", "def"});
    const Variant text = Variant::scalar<TypeId::String>("hello");
    const Variant bytes = Variant::scalar<TypeId::ByteString>(std::string("\x01\x02\x03", 3));
    // An array without elements has no index 0, so "0" is well formed but finds no data, the same
    // status as for an absent value.
    const Variant empty = Variant::array<TypeId::Int32>({});

    struct Case { const char* name; Variant value; const char* range; StatusCode expected; Variant result; };
    // Bounds count from 0 and include both ends: "1:3" of "hello" is "ell". A high bound past the
    // end is cut, so "3:99" of five elements gives the last two, but a low bound past the end
    // finds no data. Malformed text is invalid whatever the length, and so is "2:2", since a span
    // needs its low bound below its high one. The largest bound accepted is 4294967295.
    const Case cases[] = {
        {"one element", doubles, "1", status::Good, Variant::array<TypeId::Double>({1.5})},
        {"first element", doubles, "0", status::Good, Variant::array<TypeId::Double>({0.5})},
        {"last element", doubles, "4", status::Good, Variant::array<TypeId::Double>({4.5})},
        {"inner span", doubles, "1:3", status::Good, Variant::array<TypeId::Double>({1.5, 2.5, 3.5})},
        {"span cut at the end", doubles, "3:99", status::Good, Variant::array<TypeId::Double>({3.5, 4.5})},
        {"widest span", doubles, "0:4294967295", status::Good, doubles},
        {"past the end", doubles, "5", status::BadIndexRangeNoData, doubles},
        {"span past the end", doubles, "7:9", status::BadIndexRangeNoData, doubles},
        {"empty array", empty, "0", status::BadIndexRangeNoData, empty},
        {"dimension follows", withDimension, "1:2", status::Good, Variant::array<TypeId::Int32>({8, 9}, {2})},
        {"strings as elements", strings, "1:2", status::Good, Variant::array<TypeId::String>({"bc", "def"})},
        {"characters", text, "1:3", status::Good, Variant::scalar<TypeId::String>("ell")},
        {"one character", text, "4", status::Good, Variant::scalar<TypeId::String>("o")},
        {"characters cut at the end", text, "3:10", status::Good, Variant::scalar<TypeId::String>("lo")},
        {"characters past the end", text, "5", status::BadIndexRangeNoData, text},
        {"bytes", bytes, "1:2", status::Good, Variant::scalar<TypeId::ByteString>(std::string("\x02\x03", 2))},
        {"absent value", Variant(), "0", status::BadIndexRangeNoData, Variant()},
        {"numeric scalar", Variant::scalar<TypeId::Double>(2), "0", status::BadIndexRangeInvalid,
         Variant::scalar<TypeId::Double>(2)},
        {"matrix", matrix, "0", status::BadIndexRangeInvalid, matrix},
        {"two dimensions", doubles, "0:1,0", status::BadIndexRangeInvalid, doubles},
        {"two dimensions of a string", text, "0,1", status::BadIndexRangeInvalid, text},
        {"equal bounds", doubles, "2:2", status::BadIndexRangeInvalid, doubles},
        {"bounds reversed", doubles, "3:1", status::BadIndexRangeInvalid, doubles},
        {"negative", doubles, "-1", status::BadIndexRangeInvalid, doubles},
        {"open end", doubles, "1:", status::BadIndexRangeInvalid, doubles},
        {"open start", doubles, ":2", status::BadIndexRangeInvalid, doubles},
        {"space", doubles, " 1", status::BadIndexRangeInvalid, doubles},
        {"sign", doubles, "+1", status::BadIndexRangeInvalid, doubles},
        {"letters", doubles, "a", status::BadIndexRangeInvalid, doubles},
        {"past 32 bits", doubles, "4294967296", status::BadIndexRangeInvalid, doubles},
        {"two colons", doubles, "0:1:2", status::BadIndexRangeInvalid, doubles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call changes its argument in place, and the table is const, so it works on a copy.
        Variant value = c.value;
        // Comparing names instead of codes makes a failure readable.
        EXPECT_EQ(statusCodeName(applyIndexRange(c.range, value)), statusCodeName(c.expected));
        EXPECT_TRUE(value == c.result);
        EXPECT_EQ(value.dimensions(), c.result.dimensions());
    }
}

}  // namespace
