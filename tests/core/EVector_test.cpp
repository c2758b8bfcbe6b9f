/*
 * Checks the one-based vector used by model code, for reals, integers, texts, flags and an element
 * type without order. Reading outside the range does not throw: at() prints a report and returns a
 * reference to the vector's own defaultValue. That same member fills the gap when replace() writes
 * beyond the end, so a write through a bad index shows up later in new elements. The tests
 * therefore look at printed text, returned addresses and stored elements together.
 */
#include "core/EVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs `action` and returns what it wrote to standard output.
template <class Action>
std::string capturedStdout(Action action)
{
    // GoogleTest allows one capture of standard output at a time, so calls of this helper must not
    // be nested. The text is the only return value; actions hand back other results through
    // variables captured by reference.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

const char* const kEmptyText = "****  Error in EVector::at() method: The actual vector is empty.\n";

// Index 4 in a vector of three gives "index= 4, valid range is [1,3]".
std::string wrongIndexText(int i, int n)
{
    return "****  Error in EVector::at() method: Detected wrong index= " + std::to_string(i) +
           ", valid range is [1," + std::to_string(n) + "]\n";
}

// An element type without an ordering or text form of its own.
struct Opaque {
    // The tag tells a stored element from a gap filler, which has 0.
    int tag = 0;
};

}  // namespace

// Comparing addresses proves that at() returns the vector's own defaultValue and not a temporary
// or a shared object.
TEST(EVectorAt, EmptyVectorReportsAndGivesTheDefaultValue)
{
    EVectorReal reals;
    double* got = nullptr;
    EXPECT_EQ(capturedStdout([&] { got = &reals.at(1); }), kEmptyText);
    EXPECT_EQ(got, &reals.defaultValue);
    EXPECT_EQ(*got, 0.0);

    EVectorString texts;
    std::string* text = nullptr;
    // An empty vector has no valid range, so the report is the same for index -4 as for 1 and
    // names no index.
    EXPECT_EQ(capturedStdout([&] { text = &texts.at(-4); }), kEmptyText);
    EXPECT_EQ(text, &texts.defaultValue);
    EXPECT_EQ(*text, "");
}

TEST(EVectorAt, WrongIndexReportsIndexAndRange)
{
    EVectorInt v;
    v.add(10);
    v.add(20);
    v.add(30);
    // These are both neighbours of the valid range 1 to 3, a negative index and one far outside.
    for (int i : {0, 4, -1, 1000}) {
        int* got = nullptr;
        EXPECT_EQ(capturedStdout([&] { got = &v.at(i); }), wrongIndexText(i, 3)) << i;
        EXPECT_EQ(got, &v.defaultValue) << i;
    }
    // Valid indices are one-based, give the element itself and print nothing.
    EXPECT_EQ(capturedStdout([&] {
                  EXPECT_EQ(v.at(1), 10);
                  EXPECT_EQ(v.at(3), 30);
                  v.at(2) = 25;
              }),
              "");
    // The 25 written through at(2) is in the vector, so a valid index gives access to the element
    // itself.
    EXPECT_EQ(v.elements, (std::vector<int>{10, 25, 30}));
}

// The vector is empty, so at(7) returns defaultValue and the 42 lands there. replace(3, 1) then
// has to create positions 1 and 2 and fills both with 42.
TEST(EVectorAt, WriteThroughBadIndexChangesTheGapFiller)
{
    EVectorInt v;
    capturedStdout([&] { v.at(7) = 42; });
    EXPECT_TRUE(v.replace(3, 1));
    EXPECT_EQ(v.elements, (std::vector<int>{42, 42, 1}));
}

// Index 5 in an empty vector creates four fillers before the 9. Index 0 and index -3 both write to
// position 1, so the later value 2 replaces the 1. Index 6 is one past the five elements and adds
// just one.
TEST(EVectorReplace, StoresGrowsAndClampsLowIndices)
{
    EVectorInt ints;
    EXPECT_TRUE(ints.replace(5, 9));
    EXPECT_EQ(ints.elements, (std::vector<int>{0, 0, 0, 0, 9}));
    EXPECT_TRUE(ints.replace(2, 7));     // inside: overwrite
    EXPECT_TRUE(ints.replace(0, 1));     // 0 and below address the first element
    EXPECT_TRUE(ints.replace(-3, 2));
    EXPECT_TRUE(ints.replace(6, 6));     // just past the end: append
    EXPECT_EQ(ints.elements, (std::vector<int>{2, 7, 0, 0, 9, 6}));

    EVectorString texts;
    EXPECT_TRUE(texts.replace(3, "c"));
    EXPECT_EQ(texts.elements, (std::vector<std::string>{"", "", "c"}));

    // In an empty vector there is no first element to overwrite, so a low index has to create it.
    for (int low : {0, -3}) {
        EVectorReal empty;
        EXPECT_TRUE(empty.replace(low, 1.5)) << low;
        EXPECT_EQ(empty.elements, (std::vector<double>{1.5})) << low;
    }
}

// A blank follows every element, the last one too. Reals are shown with six significant digits, so
// 3.14159265358979 becomes 3.14159. Texts are quoted, which keeps an empty text visible.
TEST(EVectorText, AsStringOfNumbersAndTexts)
{
    EVectorReal reals;
    EXPECT_EQ(reals.asString(), "");
    reals.add(1.5);
    reals.add(3.14159265358979);
    reals.add(-2.0);
    reals.add(1e20);
    EXPECT_EQ(reals.asString(), "1.5 3.14159 -2 1e+20 ");

    EVectorInt ints;
    ints.add(-7);
    ints.add(12);
    EXPECT_EQ(ints.asString(), "-7 12 ");

    EVectorString texts;
    texts.add("a");
    texts.add("b c");
    texts.add("");
    EXPECT_EQ(texts.asString(), "\"a\" \"b c\" \"\" ");
}

TEST(EVectorOrder, SortsNumbersAndTextsAscending)
{
    EVectorString texts;
    for (const char* t : {"ab", "a", "B", "\xc3\xa9", "z", ""}) texts.add(t);
    EXPECT_TRUE(texts.sort());
    // Bytes compare as unsigned: the UTF-8 lead byte 0xC3 sorts after 'z'.
    EXPECT_EQ(texts.elements, (std::vector<std::string>{"", "B", "a", "ab", "z", "\xc3\xa9"}));

    EVectorInt ints;
    // The repeated 3 shows that sorting does not drop equal elements.
    for (int i : {3, -1, 2, 3, 0}) ints.add(i);
    EXPECT_TRUE(ints.sort());
    EXPECT_EQ(ints.elements, (std::vector<int>{-1, 0, 2, 3, 3}));
}

TEST(EVectorOrder, SortWithNaNStaysOrderedAndKeepsEveryElement)
{
    // Plain less-than is no ordering once NaN is present; the sort must still give the other
    // values in order and keep every element.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EVectorReal reals;
    // Every third index from 0 to 198 gets NaN, 67 in all. The other 133 values are scattered by
    // the modulus, for example 37, 74 and 47 for i = 1, 2 and 4, and some of them repeat.
    for (int i = 0; i < 200; ++i) reals.add(i % 3 == 0 ? nan : static_cast<double>((i * 37) % 101));
    EXPECT_TRUE(reals.sort());
    ASSERT_EQ(reals.elements.size(), 200u);
    std::size_t firstNaN = 0;
    while (firstNaN < 200 && !std::isnan(reals.elements[firstNaN])) ++firstNaN;
    // The scan stops at the first NaN, so finding it at 133 means that all ordinary values stand
    // in front. The loops below then check that only NaN follows and that the front part ascends.
    EXPECT_EQ(firstNaN, 200u - 67u);
    for (std::size_t k = firstNaN; k < 200; ++k) EXPECT_TRUE(std::isnan(reals.elements[k])) << k;
    for (std::size_t k = 1; k < firstNaN; ++k) EXPECT_LE(reals.elements[k - 1], reals.elements[k]) << k;
}

// find uses plain equality without tolerance: NaN is not found even when stored, -0.0 matches the
// stored 0.0, and 2.5000001 does not match 2.5.
TEST(EVectorOrder, FindComparesExactly)
{
    EVectorReal reals;
    reals.add(std::numeric_limits<double>::quiet_NaN());
    reals.add(0.0);
    reals.add(2.5);
    EXPECT_FALSE(reals.find(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(reals.find(-0.0));
    EXPECT_TRUE(reals.find(2.5));
    EXPECT_FALSE(reals.find(2.5000001));

    EVectorString texts;
    texts.add("abc");
    // The explicit length keeps the zero byte and what follows; without it the text would end
    // after the first letter.
    texts.add(std::string("a\0b", 3));
    EXPECT_TRUE(texts.find("abc"));
    EXPECT_FALSE(texts.find("ab"));
    EXPECT_FALSE(texts.find("ABC"));
    EXPECT_FALSE(texts.find("a"));  // lengths count too
    EXPECT_TRUE(texts.find(std::string("a\0b", 3)));
}

// The fallbacks differ: asString() returns its notice as the result and prints nothing, while
// sort() and find() print theirs and return false.
TEST(EVectorGeneric, ElementTypesWithoutOrderReportAndRefuse)
{
    EVector<Opaque> v;
    v.add(Opaque{1});
    EXPECT_EQ(capturedStdout([&] {
                  EXPECT_EQ(v.asString(),
                            "*** method EVector::asString() needs to be implemented for the class ***");
              }),
              "");
    EXPECT_EQ(capturedStdout([&] { EXPECT_FALSE(v.sort()); }),
              "*** method EVector::sort() is not prepared for this type of objects ***\n");
    // The answer is false although an element with tag 1 is stored, so false does not mean absent
    // for such a type.
    EXPECT_EQ(capturedStdout([&] { EXPECT_FALSE(v.find(Opaque{1})); }),
              "*** method EVector::find() is not prepared for this type of objects ***\n");
    // Element access, growth and clearing work for any element type.
    EXPECT_TRUE(v.replace(3, Opaque{3}));
    EXPECT_EQ(v.at(3).tag, 3);
    EXPECT_EQ(v.at(2).tag, 0);
}

TEST(EVectorLifecycle, ClearCopyAndMainModel)
{
    int marker = 0;
    // Only the address matters here. No model object stands behind it, so nothing may be called
    // through this pointer.
    INTEG_topClass* model = reinterpret_cast<INTEG_topClass*>(&marker);

    EVectorString texts;
    EXPECT_EQ(texts.mainModelPtr(), nullptr);
    texts.setMainModelPtr(model);
    texts.add("x");
    // Index 0 is invalid, so the text goes into defaultValue and the only element stays x. The
    // copies below must take over this filler too.
    capturedStdout([&] { texts.at(0) = "filler"; });

    EVectorString copy(texts);
    EXPECT_EQ(copy.mainModelPtr(), model);
    EXPECT_EQ(copy.elements, texts.elements);
    EXPECT_EQ(copy.defaultValue, "filler");

    EVectorString assigned;
    assigned = texts;
    EXPECT_EQ(assigned.mainModelPtr(), model);
    EXPECT_EQ(assigned.defaultValue, "filler");

    // clear() also resets the filler. Otherwise the gap made by replace(2, "b") would hold
    // "filler" and not an empty text.
    texts.clear();
    EXPECT_TRUE(texts.elements.empty());
    EXPECT_EQ(texts.defaultValue, "");
    EXPECT_TRUE(texts.replace(2, "b"));
    EXPECT_EQ(texts.elements, (std::vector<std::string>{"", "b"}));
    EXPECT_EQ(copy.elements, (std::vector<std::string>{"x"}));  // the copy is independent

    // Virtual operations reach the element type's forms through the generic base.
    EVector<std::string>& base = copy;
    EXPECT_EQ(base.asString(), "\"x\" ");
    // The model pointer lives in the INTEG_functions base, so a change made through that base is
    // seen by the vector.
    INTEG_functions& mixin = copy;
    mixin.setMainModelPtr(nullptr);
    EXPECT_EQ(copy.mainModelPtr(), nullptr);
}

// Any value other than 0 counts as true, and the value is kept as given: -5 is not turned into 1.
TEST(EVectorBoolean, IntegersAsFlags)
{
    EVectorBool flags;
    EXPECT_TRUE(flags.add(1));
    EXPECT_TRUE(flags.replace(3, -5));
    EXPECT_EQ(flags.elements, (std::vector<int>{1, 0, -5}));
    EXPECT_TRUE(flags.at(1) != 0);
    EXPECT_FALSE(flags.at(2) != 0);
    EXPECT_TRUE(flags.at(3) != 0);
    EXPECT_EQ(flags.asString(), "1 0 -5 ");
    static_assert(sizeof(flags.elements[0]) == 4, "flags are 32-bit integers");
}
