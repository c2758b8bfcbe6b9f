/*
 * Checks functions that rewrite variable names purely as text. The names are dotted paths whose
 * components may carry a bracketed index, followed by quotes that mark derivatives and sometimes a
 * closing dot or underscore. The tests cover dropping leading zeros in indexes, adding and
 * removing underscores before a derivative's index, splitting off a suffix, carrying it over to an
 * alias, and padding with zeros. Tables pair a name with its expected form, and many rows hold
 * names that must come back unchanged.
 */
#include "core/TKI_varNames.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Zeros are dropped directly after '[' or ',' inside brackets. When wholeName is false, the
// component after the last separating dot keeps its zeros, so "c[01].x[02]" becomes "c[1].x[02]"
// instead of "c[1].x[2]".
TEST(VarNameForms, CanonicalName)
{
    struct Row {
        const char* name;
        bool wholeName;
        const char* canonical;
    };
    // A dot that closes a derivative is not a separator: in "c[01].x[02]'." the last component is
    // still x[02]. Without the quote it does separate, so in "c[01]." the index belongs to the
    // path and loses its zero.
    const Row table[] = {
        {"a[007]", true, "a[7]"},
        {"m[01,002]", true, "m[1,2]"},
        {"x[10]", true, "x[10]"},
        {"x[0]", true, "x[]"},  // an index of zeros only loses them all
        {"x[0,0]", true, "x[,]"},
        {"m[1, 02]", true, "m[1, 02]"},  // the blank starts the index
        {"n0[01]", true, "n0[1]"},       // zeros outside brackets stay
        {"f(0,01)[1]", true, "f(0,01)[1]"},
        {"x[01]", false, "x[01]"},  // no '.': the last component is never changed
        {"x[01]", true, "x[1]"},
        {"c[01].x[02]", false, "c[1].x[02]"},
        {"c[01].x[02]", true, "c[1].x[2]"},
        {"a[01].b[002].x[03]", false, "a[1].b[2].x[03]"},
        {"c[01].x'.", false, "c[1].x'."},  // a derivative with a closing dot
        {"c[01].x[02]'.", false, "c[1].x[02]'."},
        {"x[01]'.", false, "x[01]'."},
        {".x[01]", false, "x[01]"},  // an empty path is not kept
        {"c[01].", false, "c[1]."},
        {"plain.name", false, "plain.name"},  // no '[' or no '0': unchanged
        {"a[1].b[2]", true, "a[1].b[2]"},
        {"a0.b0", true, "a0.b0"},
        {"", true, ""},
    };
    for (const Row& row : table) {
        EXPECT_EQ(canonicalVarName(row.name, row.wholeName), row.canonical)
            << row.name << " " << row.wholeName;
    }
}

// One underscore per closing quote goes in front of the last '[', so "v[1,3]''" gains two. The
// quotes must directly follow a ']', otherwise the name is returned as it came.
TEST(VarNameForms, DerivativeUnderscores)
{
    struct Row {
        const char* name;
        const char* result;
    };
    const Row table[] = {
        {"x[2]'", "x_[2]'"},
        {"v[1,3]''", "v__[1,3]''"},
        {"c[1].v[4]'", "c[1].v_[4]'"},  // in front of the last '['
        {"x'", "x'"},                   // too short, and no bracket
        {"xy'", "xy'"},
        {"ab", "ab"},
        {"q[1]x'", "q[1]x'"},  // no ']' just before the quotes
        {"x[2]", "x[2]"},
        {"'''", "'''"},
        {"]''", "]''"},  // no '['
        {"", ""},
    };
    for (const Row& row : table) {
        EXPECT_EQ(insertDerivativeUnderscores(row.name), row.result) << row.name;
    }
}

// The cut is made at the first dot, and a name without a dot is returned whole. "x." therefore
// gives an empty string, but "x" gives "x".
TEST(VarNameForms, DropFirstComponent)
{
    EXPECT_EQ(dropFirstNameComponent("model.comp.x"), "comp.x");
    EXPECT_EQ(dropFirstNameComponent("x"), "x");
    EXPECT_EQ(dropFirstNameComponent(".x"), "x");
    EXPECT_EQ(dropFirstNameComponent("x."), "");
    EXPECT_EQ(dropFirstNameComponent(""), "");
}

TEST(VarNameForms, SplitSuffix)
{
    struct Row {
        const char* name;
        const char* base;
        const char* suffix;
    };
    // If the name ends in ']', optionally followed by quotes, a dot or an underscore, the suffix
    // starts at the last '['. Otherwise it starts at the first quote, or is a single closing '_'
    // or '.'. For ".." and "__" the suffix is dropped, so base plus suffix no longer rebuilds the
    // name.
    const Row table[] = {
        {"comp.v[2]", "comp.v", "[2]"},
        {"a[1]''", "a", "[1]''"},
        {"a[1]'", "a", "[1]'"},
        {"a[1].", "a", "[1]."},
        {"a[1]_", "a", "[1]_"},
        {"m[1][2]", "m[1]", "[2]"},  // the last '['
        {"x'", "x", "'"},
        {"x''", "x", "''"},
        {"q[1]x'", "q[1]x", "'"},  // not an index ending: the first quote
        {"y_", "y", "_"},
        {"y.", "y", "."},
        {"z", "z", ""},
        {"a]", "a]", ""},  // an index ending without '['
        {"..", ".", ""},   // base and suffix equal: no suffix
        {"__", "_", ""},
    };
    for (const Row& row : table) {
        // Both outputs start with old text, so a function that skipped writing an empty suffix
        // would fail.
        std::string base = "stale";
        std::string suffix = "stale";
        EXPECT_TRUE(splitNameSuffix(row.name, base, suffix)) << row.name;
        EXPECT_EQ(base, row.base) << row.name;
        EXPECT_EQ(suffix, row.suffix) << row.name;
    }
    std::string base = "stale";
    std::string suffix = "stale";
    // An empty name is the failing case, and even then both outputs must be cleared.
    EXPECT_FALSE(splitNameSuffix("", base, suffix));
    EXPECT_EQ(base, "");
    EXPECT_EQ(suffix, "");
}

TEST(VarNameForms, AliasOfAnElement)
{
    struct Row {
        const char* name;
        const char* alias;
        const char* composed;
    };
    // The suffix of the name replaces that of the alias: "x[3]" with "P[7]" gives "P[3]". When the
    // name has no suffix, the alias keeps its own index, as "P[1]" does.
    const Row rows[] = {
        {"x", "P", "P"},              // no suffix: the alias as it stands
        {"x", "P[1]", "P[1]"},
        {"x[3]", "P", "P[3]"},        // the array's alias carries the element's index
        {"x[3]", "P[7]", "P[3]"},
        {"c.x[2,1]", "a.b", "a.b[2,1]"},
        {"x'", "P", "P'"},
        {"", "P", "P"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(composeAliasName(row.name, row.alias), row.composed) << row.name << " " << row.alias;
    }
}

TEST(VarNameForms, ZeroPadPrefix)
{
    struct Row {
        int a;
        int b;
        const char* text;
        const char* result;
    };
    // The number of zeros is the digit count of b minus that of a, and they go in front of the
    // text: 7 and 120 give 3 - 1 = 2. A number above 99999999 counts as zero digits, so 123456789
    // and 1 give one zero. Null text reads as empty.
    const Row table[] = {
        {7, 120, "", "00"},
        {7, 120, nullptr, "00"},
        {5, 5, nullptr, ""},
        {120, 7, "p", "p"},  // never negative padding
        {-5, 100, "n", "00n"},  // negatives count one digit
        {12345678, 99999999, "", ""},
        {1, 99999999, "x", "0000000x"},
        {1, 100000000, "x", "x"},   // above 99999999: no digits
        {123456789, 1, "x", "0x"},
    };
    for (const Row& row : table) {
        EXPECT_EQ(zeroPadPrefix(row.a, row.b, row.text), row.result) << row.a << " " << row.b;
    }
}

}  // namespace

TEST(VarNameForms, LookUpForms)
{
    struct Row {
        const char* name;
        bool replaced;
        const char* dotted;
        const char* withoutUnderscores;
        const char* base;  // derivativeBaseName with the dot stripped
    };
    // Pairs of underscores are taken from the left, so "a___b" becomes "a._b". derivativeBaseName
    // converts just the first eligible pair, giving "a.b__c" for "a__b__c", and with the flag set
    // also drops one closing dot or underscore.
    const Row table[] = {
        {"a__b__c", true, "a.b.c", "a__b__c", "a.b__c"},
        {"a___b", true, "a._b", "a___b", "a._b"},
        {"x__[2]''", true, "x.[2]''", "x[2]''", "x.[2]''"},
        {"x_[2]'", false, "x_[2]'", "x[2]'", "x_[2]'"},
        {"_[1]''", false, "_[1]''", "[1]''", "_[1]''"},  // fewer characters than quotes
        {"x[2]''", false, "x[2]''", "x[2]''", "x[2]''"},
        {"x__[2]", true, "x.[2]", "x__[2]", "x.[2]"},        // not a derivative
        {"N'.", false, "N'.", "N'.", "N'"},
        {"a[1]_", false, "a[1]_", "a[1]_", "a[1]"},
        {"__lead", true, ".lead", "__lead", "__lead"},
        {"tail__", true, "tail.", "tail__", "tail__"},     // only before the last character
        {"tail___", true, "tail._", "tail___", "tail._"},
        {"", false, "", "", ""},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // The replacement edits its argument in place, so it works on a copy while the other two
        // calls read the untouched row.
        std::string name = row.name;
        EXPECT_EQ(replaceDoubleUnderscoreWithDot(name), row.replaced);
        EXPECT_EQ(name, row.dotted);
        EXPECT_EQ(removeDerivativeUnderscores(row.name), row.withoutUnderscores);
        EXPECT_EQ(derivativeBaseName(row.name, true), row.base);
    }
    // With the flag false the closing dot stays, but the first double underscore is still
    // converted.
    EXPECT_EQ(derivativeBaseName("x.", false), "x.");
    EXPECT_EQ(derivativeBaseName("body__part__x", false), "body.part__x");
}

TEST(VarNameForms, ClosingDotMarksADerivativeReference)
{
    struct Row {
        const char* name;
        bool dotted;
    };
    // The very last character decides, so a blank after the dot gives false, and an empty name has
    // no last character to match.
    const Row table[] = {
        {"N'.", true}, {"x[2]''.", true}, {".", true}, {"a.b", false},
        {"N'", false}, {"x. ", false},    {"", false},
    };
    for (const Row& row : table) EXPECT_EQ(endsWithDot(row.name), row.dotted) << '"' << row.name << '"';
}
