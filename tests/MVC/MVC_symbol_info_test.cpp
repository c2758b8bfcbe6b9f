/*
 * Exercises symbol entries, which give a model variable's storage a name, a type and rules for
 * reading and writing it. Most tests build a TestModel, add entries to it, change the storage
 * through an entry or directly, and then read the result back through the other route. Refusals
 * are checked twice: by the returned flag and by the reports that model.owner collects, so the
 * order of calls decides which report stands at which index. ColourVariable supplies the
 * enumeration case, with a type entry and a variable entry that refers to it. The later tests
 * cover replaced entries, range checks, missing storage, the deck view of an entry, and what
 * construction and assignment carry over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MVC/MVC_symbolEntry.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC_testModel.h"
#include "deckfiles/TKI_deckVar.h"
#include "test_support.h"

using ::testing::HasSubstr;

namespace {

// Compared as a whole with the captured standard output, so the wording, the quotes and both line
// breaks count. Only the table row with two decimal points, 1.5.2, expects it; 1,5 is refused
// without a word.
const char* const kSeparatorMessage =
    "ERROR:You must change in your Operating System to use '.' as decimal separator (instead of "
    "',').\nUse Regional Configuration settings in your Control Panel.\n";

// An ENUM variable of the colours, holding `code`.
struct ColourVariable {
    // The variable's entry keeps the address of `stored`, so writing that member directly changes
    // what the entry reads. The entry must therefore not be read once this struct is gone.
    explicit ColourVariable(TestModel& model, std::int32_t code = 1) : stored(code)
    {
        // The enumeration itself is an entry too, of type ENUM_DECL, with its definition passed
        // where a variable passes its storage.
        type = new MVC_symbol_info("COLOUR", &model.owner, "-", ENUM_DECL, DATA_TYPE,
                                   &colours.definition, "typ", 0, 0.0, 0.0, true, nullptr, -1);
        model.symbolMap.emplace("COLOUR", type);
        t_symbolEntry record;
        record.category = ALGEBRAIC;
        // Passing `type` here ties the variable to its enumeration: literals, element names and
        // the type name COLOUR are found through it.
        entry = new MVC_symbol_info("paint", &model.owner, ENUM, &stored, 4, type, record);
        model.symbolMap.emplace("paint", entry);
    }
    TestColours colours;
    std::int32_t stored;
    MVC_symbol_info* type;
    MVC_symbol_info* entry;
};

}  // namespace

// One table over assignValue and parseValueText: what is stored, what is refused, what is said.
TEST(SymbolEntry, AssignmentAndValueTextsAsOneTable)
{
    // One row is one assignment: `initial` is put in place first, then either `source` is assigned
    // directly or `text` is parsed and the result assigned. `stored` is checked for refused rows
    // as well, where it shows that the old value survived.
    struct Case {
        const char* label;
        int type;
        int category;
        TKI_value initial;
        TKI_value source;    // assigned as it is when `text` is null
        const char* text;    // parsed for the entry's type, then assigned
        bool force;
        bool accepted;
        const char* stored;  // the value afterwards, as text
        const char* report;  // part of the one report expected, or "" for none
        const char* printed; // standard output
    };
    // Accepted does not mean changed. A constant given 3.000001 over 3 differs by 1e-6, inside the
    // 1e-5 tolerance, so the call succeeds and the value still reads 3; 3.1 is refused unless
    // forced. An enumeration checks a number that comes as text against 1..3 and reports 4 or 0,
    // but takes the INTEGER 7 as it is, which then reads as RED because codes outside the range
    // name the first element.
    const Case cases[] = {
        {"constant equal within 1e-5 is kept", REAL, CTE, 3.0, 3.000001, nullptr, false, true, "3", "", ""},
        {"constant differing is refused", REAL, CTE, 3.0, 3.1, nullptr, false, false, "3", "", ""},
        {"forced constant stores", REAL, CTE, 3.0, 3.1, nullptr, true, true, "3.1", "", ""},
        {"REAL from INTEGER", REAL, ALGEBRAIC, 0.0, 7, nullptr, false, true, "7", "", ""},
        {"REAL from BOOLEAN", REAL, ALGEBRAIC, 0.0, true, nullptr, false, true, "1", "", ""},
        {"REAL refuses a text", REAL, ALGEBRAIC, 0.5, "2", nullptr, false, false, "0.5", "", ""},
        {"INTEGER from REAL 2.9", INTEGER, ALGEBRAIC, 0, 2.9, nullptr, false, true, "2", "", ""},
        {"INTEGER from REAL -2.9", INTEGER, ALGEBRAIC, 0, -2.9, nullptr, false, true, "-2", "", ""},
        {"INTEGER constant compares", INTEGER, CTE, 4, 4, nullptr, false, true, "4", "", ""},
        {"BOOLEAN refuses an INTEGER", BOOLEAN, ALGEBRAIC, false, 1, nullptr, false, false, "FALSE", "", ""},
        {"STRING from a text", STRING, ALGEBRAIC, "", "abc", nullptr, false, true, "abc", "", ""},
        {"STRING refuses a number", STRING, ALGEBRAIC, "x", 1.0, nullptr, false, false, "x", "", ""},
        {"STRING constant compares", STRING, CTE, "x", "y", nullptr, false, false, "x", "", ""},
        {"ENUM literal", ENUM, ALGEBRAIC, 1, "BLUE", nullptr, false, true, "BLUE", "", ""},
        {"ENUM number in range", ENUM, ALGEBRAIC, 1, "3", nullptr, false, true, "BLUE", "", ""},
        {"ENUM number above the count", ENUM, ALGEBRAIC, 2, "4", nullptr, false, false, "GREEN",
         "Enumerative value is wrong: 4", ""},
        {"ENUM number 0", ENUM, ALGEBRAIC, 2, "0", nullptr, false, false, "GREEN",
         "Enumerative value is wrong: 0", ""},
        {"ENUM INTEGER stored unchecked", ENUM, ALGEBRAIC, 1, 7, nullptr, false, true, "RED", "", ""},
        {"ENUM constant compares the literal", ENUM, CTE, 2, "GREEN", nullptr, false, true, "GREEN", "", ""},
        {"text TRUE", BOOLEAN, ALGEBRAIC, false, TKI_value(), "TRUE", true, true, "TRUE", "", ""},
        {"text True", BOOLEAN, ALGEBRAIC, false, TKI_value(), "True", true, true, "TRUE", "", ""},
        {"text true", BOOLEAN, ALGEBRAIC, false, TKI_value(), "true", true, true, "TRUE", "", ""},
        {"text False", BOOLEAN, ALGEBRAIC, true, TKI_value(), "False", true, true, "FALSE", "", ""},
        {"text yes", BOOLEAN, ALGEBRAIC, true, TKI_value(), "yes", true, false, "TRUE", "", ""},
        {"text 1 for BOOLEAN", BOOLEAN, ALGEBRAIC, true, TKI_value(), "1", true, false, "TRUE", "", ""},
        {"REAL text with leading blanks", REAL, ALGEBRAIC, 0.0, TKI_value(), "  2.5", true, true, "2.5", "", ""},
        {"REAL text with a trailing blank", REAL, ALGEBRAIC, 0.0, TKI_value(), "2.5 ", true, false, "0", "", ""},
        {"REAL text 1,5 fails silently", REAL, ALGEBRAIC, 0.0, TKI_value(), "1,5", true, false, "0", "", ""},
        {"REAL text 1.5.2 prints the separator message", REAL, ALGEBRAIC, 0.0, TKI_value(), "1.5.2",
         true, false, "0", "", kSeparatorMessage},
        {"empty REAL text", REAL, ALGEBRAIC, 0.0, TKI_value(), "", true, false, "0", "", ""},
        {"INTEGER text 12", INTEGER, ALGEBRAIC, 0, TKI_value(), "12", true, true, "12", "", ""},
        {"INTEGER text 1.5", INTEGER, ALGEBRAIC, 0, TKI_value(), "1.5", true, false, "0", "", ""},
        {"INTEGER text out of range", INTEGER, ALGEBRAIC, 0, TKI_value(), "99999999999", true, false, "0", "", ""},
        {"ENUM text literal", ENUM, ALGEBRAIC, 1, TKI_value(), "GREEN", true, true, "GREEN", "", ""},
    };
    for (const Case& c : cases) {
        // Puts the row's label into any failure message, as the rows share the same assertions.
        SCOPED_TRACE(c.label);
        // A new model for each row keeps values and reports of one row out of the next.
        TestModel model;
        ColourVariable colour(model);
        MVC_symbol_info* entry = colour.entry;
        if (c.type != ENUM) {
            // The entry for the other types comes from the model's own storage; the colour
            // variable then stays unused in this row.
            entry = model.add("v", c.type, c.category);
        } else {
            // ColourVariable makes its entry ALGEBRAIC, so a constant row has to change the
            // category before the first assignment.
            entry->setCategory(c.category);
        }
        // Forced, because a constant would otherwise refuse a starting value that differs from
        // what it holds.
        ASSERT_TRUE(entry->assignValue(c.initial, true));
        // The checks below count reports from the assignment under test, so any left by the setup
        // must go first.
        model.owner.reports.clear();

        // Capturing spans parsing and assigning, since the separator message comes from the
        // parser. It has to be ended by GetCapturedStdout before the next row starts another
        // capture.
        testing::internal::CaptureStdout();
        bool accepted = false;
        if (c.text == nullptr) {
            accepted = entry->assignValue(c.source, c.force);
        } else {
            TKI_value parsed;
            // A text that cannot be parsed stops at the &&, so assignValue is not reached and the
            // initial value stays, as with "yes" for a BOOLEAN that holds TRUE.
            accepted = entry->parseValueText(c.text, entry->type(), parsed) &&
                       entry->assignValue(parsed, c.force);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(entry->value().inStringFormat(0, true, true), c.stored);
        if (*c.report == '\0') {
            EXPECT_TRUE(model.owner.reports.empty());
        } else {
            // Fatal on a wrong count, because the next lines read element 0.
            ASSERT_EQ(model.owner.reports.size(), 1u);
            EXPECT_EQ(model.owner.reports[0].code, 223);
            EXPECT_THAT(model.owner.reports[0].message, HasSubstr(c.report));
        }
    }
}

TEST(SymbolEntry, RealTextsDoNotDependOnTheProcessLocale)
{
    // This locale writes decimals with a comma, so a parser that followed it would take 1,5 and
    // stop at the point in 1.5. The test expects the opposite on both counts, and is skipped where
    // the locale is missing.
    testsupport::ProcessLocale german("de_DE.UTF-8");
    if (!german.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    TestModel model;
    MVC_symbol_info* entry = model.add("x");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(entry->setValueFromText("1.5"));
    EXPECT_FALSE(entry->setValueFromText("1,5"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The refused 1,5 came second, so 1.5 here also shows that a failed text leaves the earlier
    // value alone.
    EXPECT_EQ(entry->valueAsReal(), 1.5);
    // The refused text is reported once, as "cannot be set".
    ASSERT_EQ(model.owner.codes(), std::vector<int>{228});
    EXPECT_THAT(model.owner.reports[0].message, HasSubstr("Variable x cannot be set with value 1,5"));
}

TEST(SymbolEntry, TextsEnumerationsAndNameSetsReadBack)
{
    TestModel model;
    MVC_symbol_info* text = model.add("t", STRING);
    // The two readers differ: value() turns the line break and the tab into blanks, while
    // valueText() gives the characters as stored.
    ASSERT_TRUE(text->assignValue(TKI_value("a\nb\tc"), false));
    EXPECT_EQ(text->value().stringValue(), "a b c");
    EXPECT_STREQ(text->valueText(), "a\nb\tc");

    // A boolean is a byte: anything but 0 is true.
    unsigned char byte = 2;
    MVC_symbol_info flag("f", &model.owner, "", BOOLEAN, ALGEBRAIC, &byte, "", 0, 0, 0, true,
                         nullptr, -1);
    EXPECT_EQ(flag.value().inStringFormat(0, true, true), "TRUE");
    EXPECT_TRUE(flag.valueAsBoolean());
    // Assigning true writes exactly 1, so the byte goes from 2 to 1 although both read as TRUE.
    EXPECT_TRUE(flag.assignValue(TKI_value(true), false));
    EXPECT_EQ(byte, 1);

    ColourVariable colour(model, 3);
    MVC_symbol_info* paint = colour.entry;
    EXPECT_EQ(paint->value().stringValue(), "BLUE");
    EXPECT_EQ(paint->valueAsInteger(), 3);
    EXPECT_EQ(paint->enumElementCount(), 3);
    EXPECT_EQ(colour.type->definedElementCount(), 3);
    EXPECT_EQ(paint->enumTypeName(), "COLOUR");
    EXPECT_EQ(paint->enumValueOf("GREEN"), 2);
    // Literals are matched with their case, and an unknown one gives -1, which is no valid code.
    EXPECT_EQ(paint->enumValueOf("green"), -1);
    // Positions count from 1, so 3 is BLUE. Position 0 also gives the first element, but one past
    // the end gives an empty text, unlike enumElementName(), which falls back to RED.
    EXPECT_EQ(paint->enumElementNameAt(0), "RED");
    EXPECT_EQ(paint->enumElementNameAt(3), "BLUE");
    EXPECT_EQ(paint->enumElementNameAt(4), "");
    // Values outside 1..count name the first element, also when read as the value's text.
    for (int code : {0, 99, -5}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(paint->enumElementName(code), "RED");
        colour.stored = code;
        EXPECT_STREQ(paint->valueText(), "RED");
        EXPECT_EQ(paint->value().stringValue(), "RED");
    }
    EXPECT_EQ(paint->resolvedStorageIndex(), 0);

    // With a name set the post-process labels name the values.
    std::int32_t code = 2;
    // The last argument is the name set, here 4. The label is looked up under set * 1000 + code,
    // so code 2 gives 4 * 1000 + 2 = 4002.
    MVC_symbol_info stored("s", &model.owner, "", ENUM, ALGEBRAIC, &code, "unkI", 0, 0, 0, true,
                           nullptr, 4);
    enumerationLabels[4002] = "open";
    EXPECT_EQ(stored.value().stringValue(), "open");
    // Key 4003 has no label, so the value reads UNKNOWN instead of falling back to a first
    // element.
    code = 3;
    EXPECT_EQ(stored.value().stringValue(), "UNKNOWN");
    // The label table is shared by the whole process and would otherwise carry this label into
    // later tests.
    enumerationLabels.clear();

    // Texts of a read-only store come from its pool and cannot be assigned.
    const char pool[] = "first\0second\tline";
    // The entry's storage holds an offset into the pool, not a text. "first" takes bytes 0 to 4
    // and its terminating zero byte 5, so 6 is where "second" begins.
    std::int32_t offset = 6;
    MVC_symbol_info pooled("p", &model.owner, "", STRING, ALGEBRAIC, &offset, "", 0, 0, 0, false,
                           pool, -1);
    EXPECT_EQ(pooled.value().stringValue(), "second line");
    EXPECT_STREQ(pooled.valueText(), "second\tline");
    // Even force does not get past this refusal.
    EXPECT_FALSE(pooled.assignValue(TKI_value("new"), true));
}

// When a name is taken over by a newer entry, the chain of previous entries leads back to the
// first storage, and values are read and written there whichever entry is asked.
TEST(SymbolEntry, ReplacedEntriesReadAndWriteTheOldestStorage)
{
    TestModel model;
    MVC_symbol_info* oldest = model.add("x");
    double middleValue = 10.0;
    double newestValue = 20.0;
    auto* middle = new MVC_symbol_info("x", &model.owner, "", REAL, ALGEBRAIC, &middleValue, "unkR",
                                       1, 0, 0, true, nullptr, -1);
    auto* newest = new MVC_symbol_info("x", &model.owner, "", REAL, ALGEBRAIC, &newestValue, "unkR",
                                       2, 0, 0, true, nullptr, -1);
    // The map's entry takes the name over; the replaced ones go with it.
    model.symbolMap["x"] = newest;
    // Links newest to middle to oldest. Two steps are used so that a lookup that went back only
    // one entry would reach middleValue and fail.
    middle->setPreviousEntry(oldest);
    newest->setPreviousEntry(middle);

    ASSERT_TRUE(newest->assignValue(TKI_value(5.5), false));
    // The write lands in the model's own array, while the newest entry's storage keeps its 20.
    EXPECT_EQ(model.reals[0], 5.5);
    EXPECT_EQ(newestValue, 20.0);
    EXPECT_EQ(newest->valueAsReal(), 5.5);
    // The deck address follows the chain to the oldest storage; valueAddress() stays with the
    // entry's own.
    EXPECT_EQ(newest->deckVarValueAddress(), &model.reals[0]);
    EXPECT_EQ(newest->valueAddress(), &newestValue);
    ASSERT_TRUE(newest->setValueFromText("6.5"));
    EXPECT_EQ(oldest->valueAsReal(), 6.5);
}

TEST(SymbolEntry, RangeCheckReportsOnlyOutsideTheRange)
{
    TestModel model;
    MVC_symbol_info* ranged = model.add("r");
    // Both limits belong to the range: of the values -1, 0, 10 and 10.5 below, only the first and
    // the last are reported.
    ranged->setMinValue(0.0);
    ranged->setMaxValue(10.0);
    MVC_symbol_info* counted = model.add("i", INTEGER);
    counted->setMinValue(1.0);
    counted->setMaxValue(3.0);
    MVC_symbol_info* unranged = model.add("u");

    for (double value : {-1.0, 0.0, 10.0, 10.5}) {
        model.reals[0] = value;
        model.reals[1] = value * 1e9;  // never reported: the range is 0..0
        ranged->checkRanges();
        unranged->checkRanges();
    }
    model.integers[0] = 4;
    counted->checkRanges();
    // Two reports come from `r` and one from `i`, whose 4 lies above 3; they are kept in the order
    // of the calls, which the indexes below rely on.
    ASSERT_EQ(model.owner.ranges.size(), 3u);
    EXPECT_EQ(model.owner.ranges[0].code, 257);
    EXPECT_EQ(model.owner.ranges[0].name, "r");
    EXPECT_EQ(model.owner.ranges[0].value, -1.0);
    EXPECT_EQ(model.owner.ranges[1].value, 10.5);
    EXPECT_EQ(model.owner.ranges[1].low, 0.0);
    EXPECT_EQ(model.owner.ranges[1].high, 10.0);
    EXPECT_EQ(model.owner.ranges[2].value, 4.0);
    EXPECT_TRUE(model.owner.recorder.softwareErrors.empty());

    // A text value is no number: a software error, then 0 is tested (inside 1..3 it reports).
    MVC_symbol_info* text = model.add("s", STRING);
    // 0 lies outside 1..3, so the value that stands in for the text gives a fourth range report
    // besides the software error.
    text->setMinValue(1.0);
    text->setMaxValue(3.0);
    text->checkRanges();
    ASSERT_EQ(model.owner.recorder.softwareErrors.size(), 1u);
    const t_softwareError& error = model.owner.recorder.softwareErrors[0];
    EXPECT_EQ(error.severity, SW_ERROR);
    EXPECT_EQ(error.file, "sources/MVC/MVC_symbol_info");
    // The line number is part of the expected error, so the test fails if the check passes on a
    // different one.
    EXPECT_EQ(error.line, 728);
    EXPECT_EQ(error.message, "Data type in checkRanges is not valid");
    ASSERT_EQ(model.owner.ranges.size(), 4u);
    EXPECT_EQ(model.owner.ranges[3].value, 0.0);
}

TEST(SymbolEntry, AnEntryWithoutStorageIsRefusedNotRead)
{
    TestModel model;
    MVC_symbol_info* lost = model.add("lost", REAL);
    // Takes the address away after the entry was made, so name, type and range remain but there is
    // nothing to read or write.
    lost->setValueAddress(nullptr);
    lost->setMinValue(-1.0);
    lost->setMaxValue(1.0);
    // The result is dropped on purpose: the call is here for the first of the three 202 reports.
    lost->value();
    EXPECT_FALSE(lost->assignValue(TKI_value(1.0), true));
    lost->checkRanges();
    // One report each from value(), assignValue() and checkRanges(), in that order. Force does not
    // help the assignment, and the range check stops without testing a number.
    EXPECT_EQ(model.owner.codes(), (std::vector<int>{202, 202, 202}));
    EXPECT_THAT(model.owner.reports[0].message, HasSubstr("Cannot find variable lost in current model"));
    EXPECT_TRUE(model.owner.ranges.empty());
    // The plain readers have fallbacks for missing storage: 0 for a number and a null pointer for
    // a text, so a caller of valueText() must be ready for null.
    EXPECT_EQ(lost->valueAsReal(), 0.0);
    EXPECT_EQ(lost->valueText(), nullptr);
}

TEST(SymbolEntry, DeckHandleAnswersFromTheLinkedRecord)
{
    TestModel model;
    MVC_symbol_info* entry = model.add("x", INTEGER, ALGEBRAIC);
    // The same object seen through its deck interface, so changes made through `entry` show up in
    // `handle` at once.
    INTEG_deck_intf_var& handle = *entry;
    // With no record linked, the handle still returns a record, one with an empty name, and
    // answers type, category and units from the entry itself.
    EXPECT_EQ(handle.deckVarRecord().name, "");
    EXPECT_EQ(handle.deckVarType(), INTEGER);
    EXPECT_EQ(handle.deckVarTypeName(), "INTEGER");
    EXPECT_EQ(handle.deckVarCategoryName(), "ALGEBRAIC");
    EXPECT_EQ(handle.deckVarUnits(), "kg");
    EXPECT_EQ(handle.deckVarDeckIn(), "");
    EXPECT_EQ(handle.deckVarValueAddress(), &model.integers[0]);

    TKI_deckVar record;
    record.name = "DECK_X";
    record.category = "DERIVATIVE";
    record.inputUnits = "m/s";
    record.inputValue = "0.5";
    record.value = "0.75";
    record.setDeckIn("public");
    record.setDeckOut("no");
    // The entry keeps a pointer to the record and does not copy it, so the record has to live as
    // long as the handle is used.
    entry->linkDeckVar(&record);
    EXPECT_EQ(&handle.deckVarRecord(), &record);
    // The category DERIVATIVE makes the type REAL although the entry was made as INTEGER. type()
    // follows the record too, whereas category() keeps the entry's own ALGEBRAIC.
    EXPECT_EQ(handle.deckVarType(), REAL);
    EXPECT_EQ(entry->type(), REAL);
    EXPECT_EQ(handle.deckVarTypeName(), "REAL");
    EXPECT_EQ(handle.deckVarCategory(), DERIVATIVE);
    EXPECT_EQ(entry->category(), ALGEBRAIC);
    EXPECT_EQ(handle.deckVarCategoryName(), "DERIVATIVE");
    EXPECT_EQ(handle.deckVarUnits(), "m/s");
    EXPECT_EQ(handle.deckVarDeckIn(), "PUBLIC");
    EXPECT_EQ(handle.deckVarDeckOut(), "NO");
    EXPECT_EQ(handle.deckVarInputValue(), "0.5");
    EXPECT_EQ(handle.deckVarValue(), "0.75");

    // The change is seen without linking again. EXPLICIT does not impose a type or category of its
    // own here, so both answers return to those of the entry, INTEGER and ALGEBRAIC.
    record.category = "EXPLICIT";
    EXPECT_EQ(handle.deckVarType(), INTEGER);
    EXPECT_EQ(handle.deckVarCategory(), ALGEBRAIC);
}

TEST(SymbolEntry, ConstructionFormsAndDescriptionCopy)
{
    TestModel model;
    t_symbolEntry record;
    record.units = "bar";
    record.storageArray = "cteR";
    record.minValue = 1.0;
    record.maxValue = 2.0;
    record.category = CTE;
    record.station = "st2";
    record.isAlias = true;
    record.ordinal = 12;
    double storage = 1.5;
    // In this form units, limits, category, station, alias mark and ordinal come from the record,
    // while name, type, storage and index are passed separately. Box number and name set are not
    // given and read as -1.
    MVC_symbol_info fromRecord("p", &model.owner, REAL, &storage, 3, nullptr, record);
    EXPECT_EQ(fromRecord.units(), "bar");
    EXPECT_EQ(fromRecord.quotedUnits(), "\"bar\"");
    EXPECT_EQ(fromRecord.storageArray(), "cteR");
    EXPECT_EQ(fromRecord.storageIndex(), 3);
    EXPECT_EQ(fromRecord.category(), CTE);
    EXPECT_EQ(fromRecord.station(), "st2");
    EXPECT_TRUE(fromRecord.isAlias());
    EXPECT_EQ(fromRecord.ordinal(), 12);
    EXPECT_EQ(fromRecord.boxNumber(), -1);
    EXPECT_EQ(fromRecord.nameSetId(), -1);
    // An entry answers with its own name when asked under a different one, and with an empty text
    // when the name asked for is already its own.
    EXPECT_EQ(fromRecord.aliasName("q"), "p");
    EXPECT_EQ(fromRecord.aliasName("p"), "");

    MVC_symbol_info empty;
    EXPECT_EQ(empty.type(), 0);
    // An index of 2147483647, the largest 32-bit integer, marks a default entry. Its lower limit
    // is the smallest positive normal double, not the most negative one, so negative numbers and 0
    // lie below it.
    EXPECT_EQ(empty.storageIndex(), 2147483647);
    EXPECT_EQ(empty.minValue(), 2.2250738585072014e-308);
    EXPECT_EQ(empty.maxValue(), 1.7976931348623157e308);
    EXPECT_TRUE(empty.hasBoundEquation());

    // The description moves across; identity and links stay (the chain link only when unset).
    MVC_symbol_info chained("c", nullptr, "m", INTEGER, ALGEBRAIC, nullptr, "", 0, 0, 0, true,
                            nullptr, -1);
    // Gives the source a chain link, so that the two assignments from it further down can show
    // when the link is copied.
    chained.setNextInChain(&fromRecord);
    MVC_symbol_info target("t", &model.owner, "kg", INTEGER, BOUNDARY, nullptr, "", 0, 0, 0, true,
                           nullptr, -1);
    target.setStation("mine");
    target = fromRecord;
    MVC_symbol_info& same = target;
    // Assigning an entry to itself must change nothing; the checks that follow run after both
    // assignments and so cover this one too.
    target = same;
    EXPECT_EQ(target.name(), "p");
    EXPECT_EQ(target.type(), REAL);
    // The storage address came across with the name and type, so the target now reads the 1.5 held
    // in `storage`.
    EXPECT_EQ(target.valueAsReal(), 1.5);
    EXPECT_EQ(target.units(), "kg");
    EXPECT_EQ(target.station(), "mine");
    EXPECT_FALSE(target.isAlias());
    // The target has no chain link yet, so it takes over the one from `chained`. As fromRecord has
    // no successor, it is also the last in the chain.
    target = chained;
    EXPECT_EQ(target.nextInChain(), &fromRecord);
    EXPECT_EQ(target.lastInChain(), &fromRecord);
    target.setNextInChain(&empty);
    // The same assignment again, but now the target has a link of its own, and that one stays.
    target = chained;
    EXPECT_EQ(target.nextInChain(), &empty);
}
