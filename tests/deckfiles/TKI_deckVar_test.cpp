/*
 * Checks that a TKI_deckVar record starts out empty, survives copying and moving, and accepts
 * visibility words only in the spellings it knows. filledRecord gives each field a non-default
 * value, so a field forgotten in a copy or move shows up in expectSameRecord, while
 * expectTextsEmptyScalarsKept looks at what a move leaves in its source. A field added to
 * TKI_deckVar has to be entered in these three helpers, or its loss would go unnoticed here.
 */
#include "deckfiles/TKI_deckVar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Every field set to a value other than its default.
TKI_deckVar filledRecord()
{
    TKI_deckVar v;
    v.name = "ENG.N1";
    v.reservedText1 = "r1";
    v.nameCopy = "ENG.N1 copy";
    v.idFmi = 42;
    v.reservedText2 = "r2";
    v.type = "REAL";
    v.category = "EXPERIMENT_VAR";
    v.hasBoundEquation = true;
    v.inputValue = "1.5";
    v.value = "2.5";
    v.inputUnits = "rpm";
    v.inputCandidates = "FALSE*TRUE";
    v.pos = "3";
    v.control = true;
    v.reservedFlag = true;
    v.controlValues = "0*1";
    v.reservedText3 = "r3";
    // Codes and words are assigned directly here, but they form the pairs the setters would store:
    // 1 with PUBLIC and 2 with PRIVATE.
    v.deckInCode = 1;
    v.deckIn = "PUBLIC";
    v.deckOutCode = 2;
    v.deckOut = "PRIVATE";
    v.reservedText4 = "r4";
    return v;
}

void expectSameRecord(const TKI_deckVar& a, const TKI_deckVar& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.reservedText1, b.reservedText1);
    EXPECT_EQ(a.nameCopy, b.nameCopy);
    EXPECT_EQ(a.idFmi, b.idFmi);
    EXPECT_EQ(a.reservedText2, b.reservedText2);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.hasBoundEquation, b.hasBoundEquation);
    EXPECT_EQ(a.inputValue, b.inputValue);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.inputUnits, b.inputUnits);
    EXPECT_EQ(a.inputCandidates, b.inputCandidates);
    EXPECT_EQ(a.pos, b.pos);
    EXPECT_EQ(a.control, b.control);
    EXPECT_EQ(a.reservedFlag, b.reservedFlag);
    EXPECT_EQ(a.controlValues, b.controlValues);
    EXPECT_EQ(a.reservedText3, b.reservedText3);
    EXPECT_EQ(a.deckInCode, b.deckInCode);
    EXPECT_EQ(a.deckIn, b.deckIn);
    EXPECT_EQ(a.deckOutCode, b.deckOutCode);
    EXPECT_EQ(a.deckOut, b.deckOut);
    EXPECT_EQ(a.reservedText4, b.reservedText4);
}

// Works only for a source that came from filledRecord, since the scalars are compared with a fresh
// record of that kind. The standard leaves a moved-from std::string valid but unspecified, so the
// empty texts are a rule of TKI_deckVar itself.
void expectTextsEmptyScalarsKept(const TKI_deckVar& moved)
{
    const TKI_deckVar original = filledRecord();
    // A failure prints the text that was left behind. This identifies the field, because
    // filledRecord gives each text a different value.
    for (const std::string* text :
         {&moved.name, &moved.reservedText1, &moved.nameCopy, &moved.reservedText2, &moved.type, &moved.category,
          &moved.inputValue, &moved.value, &moved.inputUnits, &moved.inputCandidates, &moved.pos,
          &moved.controlValues, &moved.reservedText3, &moved.deckIn, &moved.deckOut, &moved.reservedText4})
        EXPECT_TRUE(text->empty()) << *text;
    EXPECT_EQ(moved.idFmi, original.idFmi);
    EXPECT_EQ(moved.hasBoundEquation, original.hasBoundEquation);
    EXPECT_EQ(moved.control, original.control);
    EXPECT_EQ(moved.reservedFlag, original.reservedFlag);
    EXPECT_EQ(moved.deckInCode, original.deckInCode);
    EXPECT_EQ(moved.deckOutCode, original.deckOutCode);
}

TEST(DeckVar, NewRecordHasEmptyTextsAndZeroScalars)
{
    const TKI_deckVar v;
    EXPECT_TRUE(v.name.empty());
    EXPECT_TRUE(v.deckIn.empty());
    EXPECT_EQ(v.idFmi, 0);
    EXPECT_FALSE(v.hasBoundEquation);
    EXPECT_FALSE(v.control);
    EXPECT_FALSE(v.reservedFlag);
    // Code 0 stands for no accepted word; the known words give 1 to 3.
    EXPECT_EQ(v.deckInCode, 0);
    EXPECT_EQ(v.deckOutCode, 0);
}

TEST(DeckVar, CopiesCarryEveryFieldAndMovesEmptyTheSourceTexts)
{
    const TKI_deckVar original = filledRecord();

    const TKI_deckVar copied(original);
    expectSameRecord(copied, original);
    TKI_deckVar assigned;
    assigned = original;
    expectSameRecord(assigned, original);

    TKI_deckVar source = filledRecord();
    const TKI_deckVar constructed(std::move(source));
    expectSameRecord(constructed, original);
    expectTextsEmptyScalarsKept(source);

    // Short texts live inside the string object: they must be emptied as well.
    TKI_deckVar shortSource = filledRecord();
    TKI_deckVar target;
    // The long name makes the two sides differ. An assignment that merely swapped the texts would
    // leave this name in the source, and the check for empty texts would fail.
    target.name = "a much longer name that certainly lives on the heap";
    target = std::move(shortSource);
    expectSameRecord(target, original);
    expectTextsEmptyScalarsKept(shortSource);

    // A move onto itself must keep the record. Emptying the source after taking its texts would
    // wipe the target here, as both are the same object.
    TKI_deckVar& self = target;
    target = std::move(self);
    expectSameRecord(target, original);
}

TEST(DeckVar, VisibilityWordsSetCodeAndCanonicalWord)
{
    struct Case {
        const char* word;
        bool known;
        int code;
        const char* stored;
    };
    // The literal with the dotless i is split because a hex escape runs on over following hex
    // digits, and c is one: unsplit, the last escape would be read as \xB1c. In rows with an
    // unknown word the code and stored members are not used, as the earlier content has to stay.
    const Case cases[] = {
        {"public", true, 1, "PUBLIC"},
        {"PUBLIC", true, 1, "PUBLIC"},
        {"PriVate", true, 2, "PRIVATE"},
        {"no", true, 3, "NO"},
        {"publ\xC4\xB1" "c", true, 1, "PUBLIC"},  // dotless i upper-cases to I (Unicode, not ASCII)
        {"hidden", false, 0, ""},
        {"", false, 0, ""},
        {"PUBLIC ", false, 0, ""},
        {" NO", false, 0, ""},
        {"PUB", false, 0, ""},
        {"PUBLIC\xFF", false, 0, ""},  // not UTF-8: compared as it stands
        {nullptr, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word ? c.word : "(null)");
        // Both setters run through the same rows, so deck input and deck output follow the same
        // rules for words.
        for (const bool input : {true, false}) {
            TKI_deckVar v;
            // No setter stores 7 or "before", so an untouched pair can be told from one that was
            // reset. Through setDeckIn, "PriVate" turns 7 and "before" into 2 and PRIVATE, while
            // "hidden" returns false and changes nothing.
            v.deckInCode = v.deckOutCode = 7;
            v.deckIn = v.deckOut = "before";
            const bool result = input ? v.setDeckIn(c.word) : v.setDeckOut(c.word);
            EXPECT_EQ(result, c.known);
            const int expectedCode = c.known ? c.code : 7;
            const std::string expectedWord = c.known ? c.stored : "before";
            EXPECT_EQ(input ? v.deckInCode : v.deckOutCode, expectedCode);
            EXPECT_EQ(input ? v.deckIn : v.deckOut, expectedWord);
            // The other pair is never touched.
            EXPECT_EQ(input ? v.deckOutCode : v.deckInCode, 7);
            EXPECT_EQ(input ? v.deckOut : v.deckIn, "before");
        }
    }
}

}  // namespace
