// Attribute access on TKI_xmlNode: the checking operations and their messages, plain reads, the
// attribute cursor and the setters.
#include <gtest/gtest.h>

#include <string>

#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const std::string H = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The document is a member so that it outlives the node pointers that element() hands out. Each
// call loads into this same document, so treat a pointer from an earlier call as stale.
class XmlAttributes : public ::testing::Test {
protected:
    // The element <e> stands on line 3.
    TKI_xmlNode* element(const std::string& attributes)
    {
        std::string errors;
        // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void, and
        // this one returns a node.
        EXPECT_TRUE(document.loadString(H + "<r>\n<e " + attributes + "/></r>", "", "", errors))
            << errors;
        return document.getRoot()->firstChild("e");
    }
    TKI_xmlWrapper document;
};

// result is what the output variable must hold after the call, for refused texts as well as
// accepted ones.
struct IntCase {
    const char* value;
    bool accepted;
    int result;
};

TEST_F(XmlAttributes, CheckInt)
{
    // The whole text must be a number: a leading blank and a sign pass, while a trailing blank, a
    // fraction or an empty text is refused. 99999999999 is all digits but lies above 2147483647,
    // the largest 32-bit int.
    const IntCase cases[] = {
        {"12", true, 12},     {" 12", true, 12},   {"-7", true, -7},  {"+3", true, 3},
        {"12 ", false, 0},    {"1.5", false, 0},   {"", false, 0},    {"x1", false, 0},
        {"99999999999", false, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value);
        TKI_xmlNode* e = element(std::string("n=\"") + c.value + "\"");
        // No row expects 55, so the 0 in the refused rows proves that a failed check overwrites
        // the variable.
        int value = 55;
        // An accepted value leaves the caller's text alone. A wrong value replaces it, since the
        // expected message does not begin with "earlier".
        std::string errors = "earlier";
        EXPECT_EQ(e->attributeCheckInt("n", value, errors, true), c.accepted);
        EXPECT_EQ(value, c.result);
        EXPECT_EQ(errors, c.accepted ? std::string("earlier")
                                     : std::string("Attribute \"n\" of type INTEGER contains a "
                                                   "wrong value ") +
                                           c.value + " (line 3)");
    }
}

TEST_F(XmlAttributes, CheckDoubleBoolAndList)
{
    // The byte FF in inv can never occur in UTF-8, yet the load must succeed, so that the boolean
    // check is what refuses the value.
    TKI_xmlNode* e = element("d=\"1e3\" bad=\"abc\" t1=\"true\" t2=\"True\" f=\"FALSE\" "
                             "one=\"1\" yes=\"yes\" tee=\"T\" inv=\"\xFF\" l=\"b\"");
    std::string errors;
    double d = 5.0;
    EXPECT_TRUE(e->attributeCheckDouble("d", d, errors, true));
    EXPECT_EQ(d, 1000.0);
    // d still holds 1000 from the call before, so the 0.0 below is written by the refusal, as with
    // integers.
    EXPECT_FALSE(e->attributeCheckDouble("bad", d, errors, true));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(errors, "Attribute \"bad\" of type REAL contains a wrong value abc (line 3)");

    for (const char* name : {"t1", "t2"}) {
        bool b = false;
        EXPECT_TRUE(e->attributeCheckBool(name, b, errors, true)) << name;
        EXPECT_TRUE(b) << name;
    }
    // b starts as the opposite of the expected result here and in the loop above, so a check that
    // returned true without writing would be noticed.
    bool b = true;
    EXPECT_TRUE(e->attributeCheckBool("f", b, errors, true));
    EXPECT_FALSE(b);
    for (const char* name : {"one", "yes", "tee", "inv"}) {
        // Unlike the number checks, a refused boolean leaves the variable as it was. Neither "1"
        // nor "T" counts as true.
        bool kept = true;
        errors.clear();
        EXPECT_FALSE(e->attributeCheckBool(name, kept, errors, true)) << name;
        EXPECT_TRUE(kept) << name;
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // that errors begins with this prefix. The value and line number after it are not
        // compared.
        EXPECT_EQ(errors.rfind(std::string("Attribute \"") + name +
                                   "\" of type BOOLEAN contains a wrong value ",
                               0),
                  0u)
            << errors;
    }

    // The attribute's "b" matches the entry "B" but not the entry "b": the value is turned to
    // upper case and the list entries are compared as they stand. Lists must therefore hold
    // upper-case entries, and a match hands back "B".
    std::string upperList[] = {"A", "B"};
    std::string lowerList[] = {"a", "b"};
    std::string value = "unchanged";
    EXPECT_TRUE(e->attributeCheckList("l", value, upperList, 2, errors, true));
    EXPECT_EQ(value, "B");
    value = "unchanged";
    EXPECT_FALSE(e->attributeCheckList("l", value, lowerList, 2, errors, true));
    EXPECT_EQ(value, "unchanged");
    EXPECT_EQ(errors, "Attribute \"l\" of type list contains a wrong value b (line 3)");
}

TEST_F(XmlAttributes, MissingAttributes)
{
    TKI_xmlNode* e = element("present=\"p\"");
    std::string errors = "head:";
    std::string text = "kept";
    int number = 4;
    // The last argument says whether the attribute is required. An optional one that is absent
    // counts as success, adds no message and leaves the variable alone.
    EXPECT_TRUE(e->attributeCheck("absent", text, errors, false));
    EXPECT_FALSE(e->attributeCheck("x", text, errors, true));
    EXPECT_FALSE(e->attributeCheckInt("y", number, errors, true));
    // Messages about missing attributes are appended, each with a blank before and a newline
    // after, so "head:" survives and both calls show up. Wrong-value messages replace the text
    // instead.
    EXPECT_EQ(errors,
              "head: Attribute \"x\" not found. (line 3)\n Attribute \"y\" not found. (line 3)\n");
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(number, 4);
    EXPECT_TRUE(e->attributeCheck("present", text, errors, true));
    EXPECT_EQ(text, "p");

    // An element made by program code has no line.
    TKI_xmlNode* made = document.getRoot()->addNode();
    errors.clear();
    EXPECT_FALSE(made->attributeCheck("x", text, errors, true));
    EXPECT_EQ(errors, " Attribute \"x\" not found. (line -1)\n");
}

TEST_F(XmlAttributes, PlainReads)
{
    TKI_xmlNode* e = element("i=\" 12abc\" r=\"2.5x\" s=\"text\" k=\"1\" k=\"2\"");
    bool found = false;
    // The plain read takes the leading number and ignores the rest, so " 12abc" gives 12 where
    // attributeCheckInt would refuse it.
    EXPECT_EQ(e->attribute_int("i", &found), 12);
    EXPECT_TRUE(found);
    // 0 comes back both for a text without a number and for a missing attribute; the flag, false
    // for the missing one, is what tells of absence.
    EXPECT_EQ(e->attribute_int("s", &found), 0);
    EXPECT_EQ(e->attribute_int("none", &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(e->attribute_double("r", &found), 2.5);
    EXPECT_TRUE(found);
    EXPECT_EQ(e->attribute_double("none"), 0.0);
    EXPECT_EQ(e->attribute("none", "fallback"), "fallback");

    // Every read finds the first of two attributes of one name; setAttribute changes the first.
    EXPECT_EQ(e->attribute("k"), "1");
    EXPECT_EQ(e->attribute_int("k"), 1);
    EXPECT_TRUE(e->setAttribute("k", "3"));
    EXPECT_EQ(e->attribute("k"), "3");
    EXPECT_EQ(e->firstAttribute()->name(), "i");
    // The cursor goes from i at index 0 over r and s to the first k at index 3. The next step
    // reaches the second k, which still holds "2" after setAttribute.
    e->nextAttribute();
    e->nextAttribute();
    e->nextAttribute();
    EXPECT_EQ(e->nextAttribute()->value(), "2");
}

TEST_F(XmlAttributes, Cursor)
{
    TKI_xmlNode* e = element("a=\"1\" b=\"x\" c=\"2.25\" d=\"1.5.2\"");
    bool ok = true;
    // Before any look-up the cursor designates nothing.
    EXPECT_EQ(e->getCurrentAttributeValue(&ok), "");
    EXPECT_FALSE(ok);
    // Without a current attribute the result is 0 when a flag is passed and -1 when it is null.
    EXPECT_EQ(e->getCurrentAttributeValueInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(e->getCurrentAttributeValueInt(nullptr), -1);
    EXPECT_FALSE(e->setCurrentAttributeValue("v"));

    EXPECT_EQ(e->firstAttribute()->name(), "a");
    EXPECT_EQ(e->getCurrentAttributeValueInt(&ok), 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(e->nextAttribute()->name(), "b");
    // The attribute exists but "x" is no integer: this failure gives -1, not the 0 of a cursor
    // without an attribute.
    EXPECT_EQ(e->getCurrentAttributeValueInt(&ok), -1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(e->nextAttribute()->name(), "c");
    EXPECT_EQ(e->getCurrentAttributeValueDouble(&ok), 2.25);
    EXPECT_TRUE(ok);
    EXPECT_EQ(e->nextAttribute()->name(), "d");
    // The failed conversion of "1.5.2" prints its message to standard output, so capturing has to
    // start before the call. GetCapturedStdout ends it again.
    testing::internal::CaptureStdout();
    EXPECT_EQ(e->getCurrentAttributeValueDouble(&ok), -1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR:You must change in your Operating System to use '.' as decimal separator "
              "(instead of ',').\nUse Regional Configuration settings in your Control Panel.\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(e->nextAttribute(), nullptr);
    // Running off the end returns null but leaves the index on d, the last attribute.
    EXPECT_EQ(e->currentAttributeIndex(), 3);

    // A match is found on the first attribute even after the cursor has passed it.
    std::string errors;
    EXPECT_TRUE(e->hasAttributeWithValue("a", "1", errors));
    EXPECT_EQ(e->currentAttributeIndex(), 0);
    // The name exists and only the value differs, yet the message speaks of the name alone.
    EXPECT_FALSE(e->hasAttributeWithValue("a", "2", errors));
    EXPECT_EQ(errors, "Node has not an attribute with node name 'a'.");

    TKI_xmlNode* bare = document.getRoot();
    EXPECT_EQ(bare->firstAttribute(), nullptr);
    // On an element without attributes firstAttribute still sets the index to 0, so an index that
    // is not negative does not prove there is a current attribute. The setter below has to refuse.
    EXPECT_EQ(bare->currentAttributeIndex(), 0);
    EXPECT_FALSE(bare->setCurrentAttributeValueInt(3));
}

TEST_F(XmlAttributes, Setters)
{
    TKI_xmlNode* e = element("a=\"1\"");
    EXPECT_TRUE(e->setAttribute("x", "new"));
    EXPECT_EQ(e->currentAttributeIndex(), -1);  // a new attribute leaves the cursor
    // hasAttribute is more than a query: a hit moves the cursor, here to x at index 1 behind a.
    EXPECT_TRUE(e->hasAttribute("x"));
    EXPECT_EQ(e->currentAttributeIndex(), 1);
    EXPECT_EQ(e->getAttribute("x")->index(), 1);

    double real = 1.0 / 3.0;
    double tenth = 0.1;
    bool flag = true;
    int number = -42;
    e->setAttributeDouble("r", real);
    e->setAttributeDouble("t", tenth);
    e->setAttributeBool("b", flag);
    e->setAttributeInt("i", number);
    // 17 significant digits are enough to restore any double. Printed that way 0.1 would be
    // 0.10000000000000001, which is shortened, while the digits of one third stay.
    EXPECT_EQ(e->attribute("r"), "0.33333333333333331");
    EXPECT_EQ(e->attribute("t"), "0.1");  // 17 digits, binary noise removed
    EXPECT_EQ(e->attribute("b"), "TRUE");
    EXPECT_EQ(e->attribute("i"), "-42");

    // This call puts the cursor on a, and the setCurrentAttributeValue calls below write wherever
    // the cursor stands. ASSERT stops the test before they could change another attribute.
    ASSERT_TRUE(e->hasAttribute("a"));
    EXPECT_TRUE(e->setCurrentAttributeValueDouble(0.1, 17));
    EXPECT_EQ(e->attribute("a"), "0.1");
    EXPECT_TRUE(e->setCurrentAttributeValueDouble(1.0 / 3.0, 5));
    EXPECT_EQ(e->attribute("a"), "0.33333");
    EXPECT_TRUE(e->setCurrentAttributeValueInt(7));
    EXPECT_EQ(e->attribute("a"), "7");
    // firstAttribute returns the element's own attribute node, not a copy, so the new value shows
    // in the next read.
    e->firstAttribute()->setValue("direct");
    EXPECT_EQ(e->attribute("a"), "direct");
}

}  // namespace
