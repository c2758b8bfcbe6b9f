// A model of the sample decks, its storage set up by its generated header, builds its symbol
// tables from the table its gst hook hands over, through the runtime's own table reader: the
// header's positions and the table's agree, and the TJ1 entries are those of the design.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "GEN_testDecks.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_enumNames.h"

namespace {

using gentest::DeckModel;

std::string firstReport(const DeckModel& model)
{
    return model.results.empty() ? "" : std::to_string(model.results.front().code) + " " + model.results.front().message;
}

TEST(GeneratedModel, TurbojetBuildsItsSymbolsFromItsOwnTable)
{
    using namespace tesk_tj1;
    DeckModel model(&setUpModel, gentest::tj1Deck());
    MVC_modelDyn dyn(&model);
    EXPECT_EQ(model.gstCalls, 1);
    ASSERT_TRUE(model.results.empty()) << firstReport(model);

    // The table's positions are the header's.
    const std::vector<std::pair<const char*, void*>> places = {
        {"N", &model.dyn[DYN_N]},          {"PRT", &model.dyn[DYN_PRT]},      {"N'", &model.der[DER_N]},
        {"WFA'", &model.der[DER_WFA]},     {"WFCMD", &model.unkR[UNKR_WFCMD]}, {"RW8", &model.unkR[UNKR_RW8]},
        {"XMODE", &model.unkI[UNKI_XMODE]}, {"XFAIL", &model.unkI[UNKI_XFAIL]}, {"ENGSTATE", &model.unkS[UNKS_ENGSTATE]},
        {"NDES", &model.cteR[CTER_NDES]},  {"PRCRIT", &model.cteR[CTER_PRCRIT]}, {"THRUST", &model.unkR[UNKR_FN]},
        {"OPR", &model.unkR[UNKR_PRC]}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.first);
        MVC_symbol_info* entry = dyn.findSymbol(place.first);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->valueAddress(), place.second);
    }
    EXPECT_EQ(dyn.findSymbol("THRUST"), dyn.findSymbol("FN"));
    EXPECT_EQ(dyn.findSymbol("N")->category(), DYNAMIC);
    EXPECT_EQ(dyn.findSymbol("N'")->category(), DERIVATIVE);
    EXPECT_EQ(dyn.findSymbol("BETA")->category(), ALGEBRAIC);
    EXPECT_EQ(dyn.findSymbol("PRCRIT")->valueAsReal(), 2401.0 / 1296.0);
    EXPECT_EQ(dyn.findSymbol("T4")->maxValue(), 2500);
    EXPECT_EQ(dyn.findSymbol("SFC")->units(), "g/(kN.s)");

    MVC_symbol_info* nozzle = dyn.findSymbol("NOZZLE");
    ASSERT_NE(nozzle, nullptr);
    ASSERT_NE(nozzle->enumTypeEntry(), nullptr);
    EXPECT_EQ(nozzle->enumElementName(model.unkI[UNKI_NOZZLE]), "CHOKED");
    EXPECT_EQ(nozzle->enumValueOf("UNCHOKED"), UNCHOKED);

    // Boundaries, the box of the turbine and nozzle, the residue boxes and the calculation order.
    EXPECT_EQ(dyn.findSymbol("WFCMD")->category(), BOUNDARY);
    EXPECT_EQ(dyn.findSymbol("ALT")->boundaryINumber(), 1);
    EXPECT_EQ(dyn.findSymbol("T0")->boundLawNumber(), 1);
    EXPECT_EQ(dyn.findSymbol("P0")->boundLawNumber(), 2);
    MVC_symbol_info* beta = dyn.findSymbol("BETA");
    EXPECT_EQ(beta->boxNumber(), 1);
    EXPECT_TRUE(beta->boxKindI());
    EXPECT_STREQ(beta->boxLabel(), "[1] Turbine flow and nozzle flow match");
    EXPECT_EQ(dyn.findSymbol("T4")->boxNumber(), 1);  // from the debug boxes
    EXPECT_EQ(dyn.equationCount, 4);
    ASSERT_EQ(dyn.residueBoxes.size(), 2u);
    EXPECT_EQ(dyn.residueBoxes[0].boxNumber, -1);
    EXPECT_EQ(dyn.residueBoxes[0].residueIds, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(dyn.residueBoxes[1].residueOffset, 2);
    std::vector<std::string> order;
    for (const auto& item : dyn.explicitInCalculationOrder) order.push_back(item.second->name());
    ASSERT_EQ(order.size(), 30u);
    EXPECT_EQ(order.front(), "T2");
    EXPECT_EQ(order.back(), "SFC");

    // Visibility and flags reach the property records.
    EXPECT_EQ(dyn.propertyMap.at("A8")->deckInVisibility(), "PRIVATE");
    EXPECT_EQ(dyn.propertyMap.at("WFLIMCUT")->deckOutVisibility(), "NO");
    EXPECT_TRUE(dyn.propertyMap.at("W2")->stored());
    EXPECT_TRUE(dyn.propertyMap.at("PRT")->traced());
}

TEST(GeneratedModel, EveryVariantOfTheSquareRootDeckBuildsOrFailsAsItShould)
{
    {
        DeckModel model(&tesk_sqrt::setUpModel, gentest::sqrtDeck());
        MVC_modelDyn dyn(&model);
        ASSERT_TRUE(model.results.empty()) << firstReport(model);
        EXPECT_EQ(dyn.findSymbol("Y")->valueAddress(), &model.dyn[tesk_sqrt::DYN_Y]);
        EXPECT_EQ(dyn.findSymbol("XIN")->valueAsReal(), 2.0);
        EXPECT_EQ(dyn.findSymbol("XIN")->category(), BOUNDARY);
        EXPECT_EQ(dyn.findSymbol("SPACOLLECT")->valueAddress(), &model.unkI[tesk_sqrt::UNKI_SPACOLLECT]);
    }
    // The broken tables: the model is not built, and the report says why. A damaged cipher text
    // decrypts to bytes that depend on the IV: they are either no document at all (a table
    // that cannot be decrypted) or a document that does not parse; both are 215.
    struct Case {
        const char* label;
        gentest::Embedded table;
        std::vector<const char*> reasons;  // one of them
    };
    const Case cases[] = {
        {"stab-version=6.0.0", gentest::embedded(tesk_sqrt_badversion::symbolTable),
         {"215 ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table is not valid.\n"
          "XML file version is 6.0.0 and it should be 6.0\n"}},
        {"wrong-key", gentest::embedded(tesk_sqrt_badkey::symbolTable),
         {"215 ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table default.stab "
          "cannot be decrypted: it was written under another key (setting ZELINT_AES_KEY) or it is damaged.\n",
          "215 ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table is not valid."}},
        {"truncate", gentest::embedded(tesk_sqrt_truncated::symbolTable),
         {"215 ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table default.stab "
          "cannot be decrypted: it was written under another key (setting ZELINT_AES_KEY) or it is damaged.\n",
          "215 ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table is not valid."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        gentest::Deck broken = gentest::sqrtDeck();
        broken.symbolTable = c.table;
        DeckModel model(&tesk_sqrt::setUpModel, broken);
        EXPECT_THROW(MVC_modelDyn dyn(&model), std::logic_error);
        ASSERT_EQ(model.results.size(), 1u);
        const std::string report = firstReport(model);
        bool named = false;
        for (const char* reason : c.reasons) named = named || report.compare(0, std::strlen(reason), reason) == 0;
        EXPECT_TRUE(named) << report;
    }
}

}  // namespace
