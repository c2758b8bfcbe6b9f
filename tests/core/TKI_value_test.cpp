/*
 * Exercises a value object that can hold nothing, an integer, a boolean, a real, a text or an enum
 * code. Tables of rows pin the type queries, numeric conversions, text forms and equality, while
 * step-by-step tests follow one value through copies, moves, self-assignment, text release and
 * reset. Much of the checking concerns ownership: a copy must have its own characters, a move must
 * hand the same characters over, and the source of a move must read as holding no value. Reals are
 * expected to print exactly as formatReal does with matching arguments.
 */
#include "core/TKI_value.h"

#include "core/TKI_numberText.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// NaN compares unequal to itself, so results built from this constant are checked with std::isnan
// or by comparing text, not with a plain EXPECT_EQ on the number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ok() means that a usable value is held: it is false for a default value and for non-finite
// reals, yet true for texts and for false.
TEST(TypedValue, QueriesByType)
{
    struct Row {
        const char* label;
        TKI_value value;
        MDL_e_type type;
        MDL_e_type typeData;
        bool ok;
        double real;
        int integer;
    };
    // intValue() cuts reals towards zero and clamps them to the int range: -2.7 gives -2, 2.7
    // gives 2, 1e300 gives INT_MAX, and NaN gives 0. Texts are not parsed, so "12" still reads as
    // 0 and 0.0.
    const Row table[] = {
        {"default", TKI_value(), UNKNOWN_TYPE, UNKNOWN_TYPE, false, 0.0, 0},
        {"int", TKI_value(-42), INTEGER, NUMERIC, true, -42.0, -42},
        {"true", TKI_value(true), BOOLEAN, BOOLEAN, true, 1.0, 1},
        {"false", TKI_value(false), BOOLEAN, BOOLEAN, true, 0.0, 0},
        {"real", TKI_value(-2.7), REAL, NUMERIC, true, -2.7, -2},
        {"real+", TKI_value(2.7), REAL, NUMERIC, true, 2.7, 2},
        {"nan", TKI_value(kNaN), REAL, NUMERIC, false, kNaN, 0},
        {"inf", TKI_value(kInf), REAL, NUMERIC, false, kInf, INT_MAX},
        {"-inf", TKI_value(-kInf), REAL, NUMERIC, false, -kInf, INT_MIN},
        {"huge", TKI_value(1e300), REAL, NUMERIC, true, 1e300, INT_MAX},
        {"string", TKI_value(std::string("12")), STRING, STRING, true, 0.0, 0},
        {"chars", TKI_value("abc"), STRING, STRING, true, 0.0, 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.value.type(), row.type);
        EXPECT_EQ(row.value.typeData(), row.typeData);
        EXPECT_EQ(row.value.ok(), row.ok);
        if (std::isnan(row.real)) {
            EXPECT_TRUE(std::isnan(row.value.realValue()));
        } else {
            EXPECT_EQ(row.value.realValue(), row.real);
        }
        EXPECT_EQ(row.value.intValue(), row.integer);
    }
    EXPECT_TRUE(TKI_value(true).boolValue());
    EXPECT_FALSE(TKI_value(false).boolValue());
}

// typeData() groups the two number types under NUMERIC and returns other codes unchanged. A code
// added to the enum beyond 17 is not covered until the loop bound grows.
TEST(TypedValue, TypeDataOfEveryCode)
{
    for (int code = 0; code <= 17; ++code) {
        const MDL_e_type type = static_cast<MDL_e_type>(code);
        const MDL_e_type expected = (code == REAL || code == INTEGER) ? NUMERIC : type;
        EXPECT_EQ(TKI_value::typeData(type), expected) << code;
    }
}

TEST(TypedValue, TextFormsByType)
{
    struct Row {
        TKI_value value;
        int digits;
        bool upperCase;
        bool tidy;
        std::string text;
    };
    // The digit count applies to reals and counts significant digits, so 3.14159 with 3 gives
    // "3.14", while -17 and the text ending in 1.0 ignore it. The upper-case flag shows in
    // booleans; the phrase for no value stays in lower case even when the flag is set.
    const Row table[] = {
        {TKI_value(), 0, true, true, "type unknown"},
        {TKI_value(true), 0, true, true, "TRUE"},
        {TKI_value(false), 0, true, true, "FALSE"},
        {TKI_value(true), 0, false, true, "true"},
        {TKI_value(false), 0, false, false, "false"},
        {TKI_value(-17), 3, true, true, "-17"},
        {TKI_value(INT_MIN), 0, true, true, "-2147483648"},
        {TKI_value("as it stands 1.0"), 3, true, true, "as it stands 1.0"},
        {TKI_value(""), 0, true, true, ""},
        // Reals: 0 digits means 17; the tidy flag fixes binary noise.
        {TKI_value(0.1), 0, true, false, "0.10000000000000001"},
        {TKI_value(0.1), -4, true, false, "0.10000000000000001"},
        {TKI_value(0.1), 0, true, true, "0.1"},
        {TKI_value(3.14159), 3, true, true, "3.14"},
    };
    for (const Row& row : table) {
        EXPECT_EQ(row.value.inStringFormat(row.digits, row.upperCase, row.tidy), row.text)
            << row.text;
    }
    // Five samples, four digit counts and two tidy settings give 40 combinations. The expected
    // text comes from formatReal itself, so this pins the arguments passed on, including 0 digits
    // becoming 17, rather than the digits printed.
    const double samples[] = {1.0 / 3.0, -2.5e-300, 123456789.0, kNaN, kInf};
    for (double x : samples) {
        for (int digits : {0, 6, 9, 17}) {
            for (bool tidy : {false, true}) {
                EXPECT_EQ(TKI_value(x).inStringFormat(digits, true, tidy),
                          formatReal(x, digits > 0 ? digits : 17, -1.0, tidy))
                    << x << " " << digits << " " << tidy;
            }
        }
    }
}

// Construction and assignment treat a null pointer differently. Construction yields an empty text
// of type STRING, while assignment leaves the old value alone, so five stays an INTEGER holding 5.
TEST(TypedValue, NullCharPointer)
{
    const TKI_value fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.type(), STRING);
    EXPECT_EQ(fromNull.stringValue(), "");
    EXPECT_STREQ(fromNull.stringValue2(), "");

    TKI_value five(5);
    five = static_cast<const char*>(nullptr);
    EXPECT_EQ(five.type(), INTEGER);
    EXPECT_EQ(five.intValue(), 5);
}

TEST(TypedValue, Equality)
{
    struct Row {
        const char* label;
        TKI_value a;
        TKI_value b;
        bool equal;
    };
    // Types must match before contents count, so 1 and 1.0 differ although realValue() would give
    // the same number for both. Two separate default values are also unequal, much as two NaNs
    // are.
    const Row table[] = {
        {"same text", TKI_value("abc"), TKI_value(std::string("abc")), true},
        {"other text", TKI_value("abc"), TKI_value("abd"), false},
        {"prefix", TKI_value("ab"), TKI_value("abc"), false},
        {"text vs int", TKI_value("1"), TKI_value(1), false},
        {"int vs real", TKI_value(1), TKI_value(1.0), false},
        {"int vs bool", TKI_value(1), TKI_value(true), false},
        {"ints", TKI_value(7), TKI_value(7), true},
        {"reals", TKI_value(0.5), TKI_value(0.5), true},
        {"signed zeros", TKI_value(0.0), TKI_value(-0.0), true},
        {"nans", TKI_value(kNaN), TKI_value(kNaN), false},
        {"bools", TKI_value(false), TKI_value(false), true},
        {"two defaults", TKI_value(), TKI_value(), false},
    };
    for (const Row& row : table) {
        // != must be the exact opposite of == in all rows, including the NaN and default rows
        // where == is false.
        EXPECT_EQ(row.a == row.b, row.equal) << row.label;
        EXPECT_EQ(row.a != row.b, !row.equal) << row.label;
    }
    // The same object is equal to itself, whatever it holds.
    const TKI_value empty;
    const TKI_value nan(kNaN);
    // Identity has to be tested before contents here: separate objects with these same contents
    // are unequal in the table above.
    EXPECT_TRUE(empty == empty);
    EXPECT_TRUE(nan == nan);
    // Texts are compared with their exact length, embedded zero bytes included.
    EXPECT_FALSE(TKI_value(std::string("a\0b", 3)) == TKI_value(std::string("a\0c", 3)));
    EXPECT_TRUE(TKI_value(std::string("a\0b", 3)) == TKI_value(std::string("a\0b", 3)));
}

TEST(TypedValue, CopiesOwnTheirText)
{
    TKI_value original("first");
    TKI_value copy(original);
    EXPECT_TRUE(copy == original);
    // On two const char pointers EXPECT_NE compares addresses, not characters, so this shows that
    // the copy has a buffer of its own.
    EXPECT_NE(copy.stringValue2(), original.stringValue2());

    // Changing the source after the copy would show up in the copy if the two shared their
    // characters.
    original = "second";
    EXPECT_EQ(copy.stringValue(), "first");

    TKI_value assigned(3.5);
    assigned = original;
    EXPECT_EQ(assigned.type(), STRING);
    EXPECT_EQ(assigned.stringValue(), "second");
    original.reset();
    EXPECT_EQ(assigned.stringValue(), "second");

    // Text replaced by numbers and back releases and re-creates the owned text.
    assigned = 4;
    EXPECT_EQ(assigned.type(), INTEGER);
    assigned = std::string("again");
    assigned = true;
    EXPECT_EQ(assigned.type(), BOOLEAN);
    EXPECT_TRUE(assigned.boolValue());
    assigned = 2.25;
    EXPECT_EQ(assigned.type(), REAL);
    EXPECT_EQ(assigned.realValue(), 2.25);

    // A number copied over a real leaves no trace of the real behind.
    TKI_value real(-2.7);
    // Both number readings must be cleared with the type; a leftover -2.7 would still come back as
    // -2 from intValue().
    real = TKI_value();
    EXPECT_EQ(real.type(), UNKNOWN_TYPE);
    EXPECT_EQ(real.intValue(), 0);
    EXPECT_EQ(real.realValue(), 0.0);
}

TEST(TypedValue, MovesLeaveTheSourceReset)
{
    TKI_value source("moved text");
    // The address is kept before the move, because afterwards the source no longer refers to these
    // characters.
    const char* characters = source.stringValue2();
    TKI_value target(std::move(source));
    EXPECT_EQ(target.stringValue(), "moved text");
    // An equal address proves that the buffer was handed over and not copied.
    EXPECT_EQ(target.stringValue2(), characters);
    EXPECT_EQ(source.type(), UNKNOWN_TYPE);  // NOLINT: a moved-from value is reset

    TKI_value other(9);
    other = std::move(target);
    EXPECT_EQ(other.stringValue(), "moved text");
    EXPECT_EQ(target.type(), UNKNOWN_TYPE);  // NOLINT

    TKI_value& alias = other;
    // Moving a value onto itself must keep the text. A move assignment that released its own text
    // first, or reset the source last, would lose it here.
    other = std::move(alias);
    EXPECT_EQ(other.stringValue(), "moved text");

    // Values in a growing vector are moved and copied without losing their texts.
    std::vector<TKI_value> history;
    // Indexes divisible by 3 get texts and the others integers: 34 texts and 66 integers for 0 to
    // 99. Mixing them makes reallocation relocate both kinds.
    for (int i = 0; i < 100; ++i) {
        if (i % 3 == 0) {
            history.emplace_back("v" + std::to_string(i));
        } else {
            history.emplace_back(i);
        }
    }
    std::vector<TKI_value> copy = history;
    for (int i = 0; i < 100; ++i) {
        if (i % 3 == 0) {
            EXPECT_EQ(copy[i].stringValue(), "v" + std::to_string(i));
        } else {
            EXPECT_EQ(copy[i].intValue(), i);
        }
        EXPECT_TRUE(copy[i] == history[i]);
    }
}

TEST(TypedValue, SelfAssignmentChangesNothing)
{
    TKI_value text("self");
    TKI_value& alias = text;
    text = alias;
    EXPECT_EQ(text.stringValue(), "self");

    text = text.stringValue();
    EXPECT_EQ(text.type(), STRING);
    EXPECT_EQ(text.stringValue(), "self");

    // The pointer refers to the text that the assignment is about to replace, so releasing before
    // copying would read freed memory.
    text = text.stringValue2();
    EXPECT_EQ(text.stringValue(), "self");

    // Characters inside the value's own text are copied before the old text is released.
    text = text.stringValue2() + 2;
    EXPECT_EQ(text.stringValue(), "lf");
    // With a std::string as source, the second argument is a start position and not a length, so
    // "lf" from position 1 leaves "f".
    text = std::string(text.stringValue(), 1);
    EXPECT_EQ(text.stringValue(), "f");

    TKI_value number(3);
    const TKI_value& same = number;
    number = same;
    EXPECT_EQ(number.intValue(), 3);
}

// Dropping the text is weaker than reset(): the type stays STRING and ok() stays true, and the
// value reads as an empty text. Copying, assigning and comparing must cope with this state too.
TEST(TypedValue, DeleteIfStringKeepsTheType)
{
    TKI_value text("gone");
    text.deleteIfString();
    EXPECT_EQ(text.type(), STRING);
    EXPECT_TRUE(text.ok());
    EXPECT_EQ(text.stringValue(), "");
    EXPECT_STREQ(text.stringValue2(), "");
    EXPECT_EQ(text.inStringFormat(0, true, true), "");

    const TKI_value copy(text);
    EXPECT_EQ(copy.type(), STRING);
    EXPECT_EQ(copy.stringValue(), "");
    TKI_value assigned(1);
    assigned = text;
    EXPECT_EQ(assigned.type(), STRING);
    EXPECT_EQ(assigned.stringValue(), "");
    EXPECT_TRUE(copy == text);

    text.deleteIfString();  // twice is harmless
    text = "back";
    EXPECT_EQ(text.stringValue(), "back");

    TKI_value number(8);
    number.deleteIfString();
    EXPECT_EQ(number.type(), INTEGER);
    EXPECT_EQ(number.intValue(), 8);
}

TEST(TypedValue, ResetReturnsToNoValue)
{
    // The elements of an initializer list are const, so the loop variable is a copy by value that
    // reset() may change.
    for (TKI_value value : {TKI_value("t"), TKI_value(2.5), TKI_value(3), TKI_value(true)}) {
        value.reset();
        EXPECT_EQ(value.type(), UNKNOWN_TYPE);
        EXPECT_FALSE(value.ok());
        EXPECT_EQ(value.realValue(), 0.0);
        EXPECT_EQ(value.intValue(), 0);
        EXPECT_EQ(value.inStringFormat(0, true, true), "type unknown");
    }
}

TEST(TypedValue, DeletedThroughBasePointerAndArrays)
{
    std::unique_ptr<TKI_value> single(new TKI_value("owned"));
    EXPECT_EQ(single->stringValue(), "owned");
    // The array form of unique_ptr releases with delete[], which runs the destructor of all four
    // elements. Elements 1 and 2 hold equal texts, and a buffer shared between them would be freed
    // twice.
    std::unique_ptr<TKI_value[]> array(new TKI_value[4]);
    array[1] = "one";
    array[2] = array[1];
    array[3] = 3.0;
    EXPECT_EQ(array[0].type(), UNKNOWN_TYPE);
    EXPECT_EQ(array[2].stringValue(), "one");
}

// The function returns the stream, which lets the separator be chained on. A default value writes
// nothing, unlike inStringFormat(), which gives "type unknown".
TEST(TypedValue, WriteValueToStream)
{
    std::ostringstream out;
    out.precision(3);
    writeValueToStream(out, TKI_value(3.14159)) << '|';
    writeValueToStream(out, TKI_value(-12)) << '|';
    writeValueToStream(out, TKI_value(std::string("a\0b", 3))) << '|';
    writeValueToStream(out, TKI_value(false)) << '|';
    writeValueToStream(out, TKI_value(true)) << '|';
    writeValueToStream(out, TKI_value()) << '|';
    // The explicit length keeps the embedded zero byte: the five fields before the last take 5, 4,
    // 4, 6 and 5 characters with their bars, and the last bar makes 25.
    EXPECT_EQ(out.str(), std::string("3.14|-12|a\0b|FALSE|TRUE||", 25));
}

}  // namespace

// An enum value is made through a static function, since a plain int would give type INTEGER. Its
// code is readable as int, real and bool, and both copying and assigning over a real must keep
// type and code.
TEST(TypedValue, EnumValueReadsItsElementCode)
{
    const TKI_value code = TKI_value::enumValue(3);
    EXPECT_EQ(code.type(), ENUM);
    EXPECT_EQ(code.intValue(), 3);
    EXPECT_EQ(code.realValue(), 3.0);
    EXPECT_TRUE(code.boolValue());
    const TKI_value copy(code);
    TKI_value assigned(1.5);
    assigned = code;
    // The cast gives both list entries the same pointer type; without it the list's element type
    // could not be deduced.
    for (const TKI_value* value : {&copy, static_cast<const TKI_value*>(&assigned)}) {
        EXPECT_EQ(value->type(), ENUM);
        EXPECT_EQ(value->intValue(), 3);
    }
    EXPECT_EQ(TKI_value::enumValue(-7).realValue(), -7.0);
}
