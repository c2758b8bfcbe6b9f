/*
 * Checks the record that describes one calculation: its cleared state, its copies and the quoted
 * labels built from it. One helper fills the fields with values unlike the cleared ones and
 * another checks the cleared state, so a field forgotten by copying or by clear() shows up. The
 * label tests then set only the names a label depends on. The last test also goes through the
 * global processDeck, whose showCalcSuffix decides which name a calculation label uses, so it has
 * to put the old pointer back.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "deck/INTEG_deck.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "simula_fixture.h"

namespace {

// Each value here differs from what expectCleared wants, and the texts differ from one another. A
// new field of the stamp belongs both here and in expectCleared, or its copying and clearing go
// unchecked.
void fillEveryField(INTEG_calculation_stamp& s)
{
    s.number = 3;
    s.kind = "steady";
    s.kindNumber = 2;
    s.deckCaseName = "K";
    s.deckCaseIndex = 4;
    s.caseName = "case";
    s.parameters = "p";
    s.calcName = "N";
    s.calcType = "type";
    s.pointName = "pt";
    s.identifier = "I";
    s.fullName = "N-I";
    s.solved = true;
    s.jacobians = 5;
    s.validIterations = 6;
    s.residues = 7;
    s.largestError = 1e-3;
    s.runTime = 0.5;
    s.furtherText = "further";
    s.furtherFlag = true;
    s.result = ERROR_INFO(8, 204, 32, 98, "box", "failed", 12.0);
    s.result.m_status = 11;
    s.forcedReport = true;
    s.debugLevel = 2;
}

void expectCleared(const INTEG_calculation_stamp& s)
{
    EXPECT_EQ(s.number, -1);
    // The joined text is empty only if each of its parts is, so one comparison covers ten fields.
    EXPECT_EQ(s.kind + s.deckCaseName + s.caseName + s.parameters + s.calcName + s.calcType +
                  s.pointName + s.identifier + s.fullName + s.furtherText,
              "");
    EXPECT_EQ(s.kindNumber + s.deckCaseIndex + s.jacobians + s.validIterations + s.residues +
                  s.debugLevel,
              0);
    EXPECT_EQ(s.largestError, 0.0);
    EXPECT_EQ(s.runTime, 0.0);
    EXPECT_FALSE(s.solved || s.furtherFlag || s.forcedReport);
    EXPECT_EQ(s.result.m_status, 1);
    EXPECT_EQ(s.result.severity(), 0);
    EXPECT_EQ(s.result.msg(), "");
    EXPECT_EQ(s.result.eKillpointId(), DBL_MIN);
    EXPECT_EQ(s.genFullCalcName(), "");
}

}  // namespace

TEST(CalculationStamp, ANewOrClearedStampAndCopiesOfEveryField)
{
    INTEG_calculation_stamp fresh;
    expectCleared(fresh);

    INTEG_calculation_stamp filled;
    fillEveryField(filled);
    INTEG_calculation_stamp copy(filled);
    INTEG_calculation_stamp assigned;
    assigned = filled;
    for (const INTEG_calculation_stamp* s : {&copy, &assigned}) {
        EXPECT_EQ(s->number, 3);
        // The parts are distinct, so two swapped fields change the joined text just as a lost one
        // does.
        EXPECT_EQ(s->kind + s->deckCaseName + s->caseName + s->parameters + s->calcName +
                      s->calcType + s->pointName + s->identifier + s->fullName + s->furtherText,
                  "steadyKcasepNtypeptIN-Ifurther");
        // Each number gets its own decimal place, giving 2456072 in total, so a lost or exchanged
        // value changes the sum.
        EXPECT_EQ(s->kindNumber * 1000000 + s->deckCaseIndex * 100000 + s->jacobians * 10000 +
                      s->validIterations * 1000 + s->residues * 10 + s->debugLevel,
                  2000000 + 400000 + 50000 + 6000 + 70 + 2);
        EXPECT_EQ(s->largestError, 1e-3);
        EXPECT_EQ(s->runTime, 0.5);
        EXPECT_TRUE(s->solved && s->furtherFlag && s->forcedReport);
        EXPECT_EQ(s->result.m_status, 11);
        EXPECT_EQ(s->result.errorCode(), 204);
        EXPECT_EQ(s->result.msg(), "failed");
        EXPECT_EQ(s->result.eKillpointId(), 12.0);
    }
    // Clearing comes after the copies are checked, and has to bring a full stamp back to the state
    // of a new one.
    filled.clear();
    expectCleared(filled);
}

TEST(CalculationStamp, NamesAndLabels)
{
    struct Case {
        const char* calcName;
        const char* identifier;
        const char* fullName;
    };
    // The dash follows the calculation name, not the identifier: "N" alone gives "N-", while "I"
    // alone has no dash.
    const Case names[] = {{"N", "I", "N-I"}, {"", "I", "I"}, {"N", "", "N-"}, {"", "", ""}};
    for (const Case& c : names) {
        SCOPED_TRACE(std::string(c.calcName) + "|" + c.identifier);
        INTEG_calculation_stamp s;
        s.calcName = c.calcName;
        s.identifier = c.identifier;
        EXPECT_EQ(s.genFullCalcName(), c.fullName);
    }

    INTEG_calculation_stamp s;
    s.caseName = "design point";
    EXPECT_EQ(s.labelDeckCase(), "\"design point\"");
    // The index counts from 0 and the label from 1, so 4 shows as 5. It is used only while the
    // deck case has no name.
    s.deckCaseIndex = 4;
    EXPECT_EQ(s.labelDeckMetacaseFinal(), "\"5\"");
    s.deckCaseName = "K";
    EXPECT_EQ(s.labelDeckMetacaseFinal(), "\"K\"");
    s.calcName = "N";
    s.fullName = "N-I";
    EXPECT_EQ(s.labelDeckCalc(), "\"N-I\"");
    // A quote inside a label is doubled, the quoting of the output file.
    s.caseName = "DES\"IGN,x\ty";
    s.deckCaseName = "\"K\"";
    s.fullName = "N\"";
    EXPECT_EQ(s.labelDeckCase(), "\"DES\"\"IGN,x\ty\"");
    // Each inner quote becomes two and the enclosing pair is added, which makes three at either
    // end.
    EXPECT_EQ(s.labelDeckMetacaseFinal(), "\"\"\"K\"\"\"");
    EXPECT_EQ(s.labelDeckCalc(), "\"N\"\"\"");
}

TEST(IntegCalculationStamp, TheDeckSwitchDropsTheSuffixOfANamedCalculation)
{
    testsupport::TestSimula model;
    INTEG_deck deck(&model);
    // The deck lives only as long as this test, so the global pointer must be restored before the
    // test returns or it would dangle.
    INTEG_deck* const previous = processDeck;
    processDeck = &deck;
    struct Case {
        bool suffix;
        const char* calcName;
        const char* fullName;
        const char* label;
    };
    // Without the suffix a named calculation shows its bare name. One without a name keeps its
    // full name, as there is no shorter one to show.
    const Case cases[] = {
        {false, "N", "N-I", "\"N\""},
        {true, "N", "N-I", "\"N-I\""},
        {false, "", "steady-1", "\"steady-1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.calcName) + (c.suffix ? " with" : " without") + " the suffix");
        deck.showCalcSuffix = c.suffix;
        INTEG_calculation_stamp s;
        s.calcName = c.calcName;
        s.fullName = c.fullName;
        EXPECT_EQ(s.labelDeckCalc(), c.label);
    }
    processDeck = previous;
}
