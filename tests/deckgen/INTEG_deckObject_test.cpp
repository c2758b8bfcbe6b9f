// The deck object over the turbojet sample deck: its start-up through init, the variable handles,
// the states and derivatives in the model's order, the experiment variables, statistics, destroy,
// copies, file paths, the deck-mode visibility selections and the thin-model start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "core/TKI_value.h"
#include "deck/INTEG_SlimSimula.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckDirectoryFiles.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "deckfiles/TKI_deckInputFile.h"
#include "deckfiles/TKI_deckVar.h"
#include "kernel/INTEG_startUp.h"
#include "solver/INTEG_solver.h"

namespace {

std::vector<std::string> namesOf(const INTEG_deck::t_vars& vars)
{
    std::vector<std::string> names;
    for (INTEG_deck_intf_var* var : vars) names.push_back(var->deckVarRecord().name);
    return names;
}

void loadTurbojetCardpack()
{
    TKI_deckFileStore::clear();
    std::string errors;
    ASSERT_TRUE(loadCardpack(true, gentest::joinChunks(gentest::tj1Deck().cardpack), cardpackKeyText(), "", errors))
        << errors;
}

// The turbojet model with its cardpack loaded and a deck around it, not yet started.
struct TurbojetDeck {
    TurbojetDeck() : model(&tesk_tj1::setUpModel, gentest::tj1Deck()), deck(&model) { loadTurbojetCardpack(); }
    ~TurbojetDeck()
    {
        if (processDeck == &deck) processDeck = nullptr;
    }
    // init with the deck's progress lines ("Deck: ..."), which go to the model's screen.
    bool start(std::string* output = nullptr)
    {
        const std::size_t before = capturedScreen().size();
        testing::internal::CaptureStdout();
        const bool started = deck.init();
        testing::internal::GetCapturedStdout();
        if (output != nullptr) *output = deckLines(capturedScreen().substr(before));
        return started;
    }
    static std::string deckLines(const std::string& screen)
    {
        std::string lines;
        for (std::size_t from = 0; from < screen.size();) {
            std::size_t end = screen.find('\n', from);
            end = end == std::string::npos ? screen.size() : end + 1;
            if (screen.compare(from, 6, "Deck: ") == 0) lines += screen.substr(from, end - from);
            from = end;
        }
        return lines;
    }

    gentest::DeckModel model;
    INTEG_deck deck;
};

const char* const kStartUpLines =
    "Deck: [INITIAL] begin reading cardpack - phase1...\n"
    "Deck: [INITIAL] end of reading cardpack - phase1.\n"
    "Deck: [INITIAL] begin reading cardpack - phase2...\n";

TEST(DeckObject, InitRunsTheStartUpOnceAndAgainReadsNothing)
{
    TurbojetDeck t;
    t.deck.lastMessage = "old";
    t.deck.currentCase = 4;
    std::string output;
    ASSERT_TRUE(t.start(&output));
    EXPECT_EQ(output.rfind(kStartUpLines, 0), 0u) << output;
    EXPECT_NE(output.find("Deck: [INITIAL] end of reading cardpack - phase2.\n"), std::string::npos) << output;

    INTEG_solver* solver = t.model.getSolver();
    EXPECT_EQ(solver->deck, &t.deck);
    EXPECT_EQ(t.deck.deckVarMap, solver->deckVarMapAddress());
    EXPECT_EQ(t.deck.deckVarMap->size(), 45u);
    EXPECT_TRUE(t.deck.initialised);
    EXPECT_FALSE(t.deck.outputFileRead);
    EXPECT_EQ(t.deck.lastMessage, "");
    EXPECT_EQ(t.deck.currentCase, -1);
    EXPECT_TRUE(t.model.deck);
    EXPECT_EQ(t.model.runMode, 0);
    // The longest public names (ABS_ERROR, REL_ERROR, TOLERANCE) have 9 characters, plus 2.
    EXPECT_EQ(t.deck.outputNameWidth, 11);

    // Every configured variable listed once, in name order, by position from 1.
    TKI_deckConfig* config = solver->deckConfigAddress();
    ASSERT_EQ(config->varsByIndex.size(), config->vars.size());
    auto entry = config->vars.begin();
    for (std::size_t i = 0; i < config->varsByIndex.size(); ++i, ++entry)
        EXPECT_EQ(config->varsByIndex[i], &entry->second) << i;
    TKI_deckVar record;
    ASSERT_TRUE(t.deck.deckGetVarsItemByIndex(1, record));
    EXPECT_EQ(record.name, config->vars.begin()->first);

    // The supplier input of the cardpack was applied (A8 is one of its three values).
    const double a8 = t.model.getValueReal("A8");
    const auto inputs = t.deck.inputVars;
    t.model.setValueReal("A8", a8 + 1.0);
    ASSERT_TRUE(t.start(&output));
    EXPECT_EQ(output, "");
    EXPECT_EQ(t.model.getValueReal("A8"), a8 + 1.0);
    EXPECT_EQ(t.deck.inputVars, inputs);
    EXPECT_EQ(config->varsByIndex.size(), config->vars.size());
}

TEST(DeckObject, InitFailsWithoutAConfigurationAndWithoutAModel)
{
    TurbojetDeck t;
    TKI_deckFileStore::clear();
    EXPECT_FALSE(t.start());
    EXPECT_FALSE(t.deck.initialised);
    EXPECT_EQ(t.deck.deckVarMap, nullptr);

    INTEG_deck empty(nullptr);
    EXPECT_FALSE(empty.init());
}

TEST(DeckObject, VariableHandlesByVisibility)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    // A public input and output, an output only, a name that is not configured.
    EXPECT_EQ(t.deck.getVarPtr("WFCMD"), t.deck.inputVars.at("WFCMD"));
    EXPECT_EQ(t.deck.getVarPtr("FN"), nullptr);
    EXPECT_EQ(t.deck.getVarPtr("NO_SUCH_VAR"), nullptr);

    INTEG_deck::t_vars vars{nullptr};
    const std::vector<std::pair<std::function<bool(INTEG_deck::t_vars&)>, const INTEG_deck::t_symbols*>> lists = {
        {[&t](INTEG_deck::t_vars& v) { return t.deck.getVarsInputOutput(v); }, &t.deck.publicVars},
        {[&t](INTEG_deck::t_vars& v) { return t.deck.getVarsInput(v); }, &t.deck.inputVars},
        {[&t](INTEG_deck::t_vars& v) { return t.deck.getVarsOutput(v); }, &t.deck.outputVars},
    };
    for (const auto& list : lists) {
        ASSERT_TRUE(list.first(vars));
        ASSERT_EQ(vars.size(), list.second->size());
        auto entry = list.second->begin();
        for (std::size_t i = 0; i < vars.size(); ++i, ++entry) EXPECT_EQ(vars[i], entry->second);
    }
    EXPECT_TRUE(t.deck.checkBoundaryWithLaw("T0"));
    EXPECT_FALSE(t.deck.checkBoundaryWithLaw("WFCMD"));

    // A deck whose cache is empty answers true with empty lists.
    INTEG_deck bare(&t.model);
    vars = {nullptr};
    EXPECT_TRUE(bare.getVarsOutput(vars));
    EXPECT_TRUE(vars.empty());
}

TEST(DeckObject, StatesAndDerivativesInTheModelsOrder)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    std::vector<double> values{7.0};
    EXPECT_FALSE(t.deck.getDynVarValues(values));
    EXPECT_FALSE(t.deck.setDynVarValues({1.0, 2.0}));

    INTEG_deck::t_vars dyn, der;
    std::string message = "old";
    ASSERT_TRUE(t.deck.dynAndDerInfo(dyn, der, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(namesOf(dyn), (std::vector<std::string>{"N", "WFA"}));
    EXPECT_EQ(namesOf(der), (std::vector<std::string>{"N'.", "WFA'."}));
    EXPECT_TRUE(t.deck.dynDerReady);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dyn[i]->deckVarValueAddress(), &t.model.dyn[i]) << i;
        EXPECT_EQ(der[i]->deckVarValueAddress(), &t.model.der[i]) << i;
    }

    t.model.dyn[0] = 11000.0;
    t.model.dyn[1] = 0.75;
    t.model.der[0] = 12.5;
    t.model.der[1] = -0.25;
    ASSERT_TRUE(t.deck.getDynVarValues(values));
    EXPECT_EQ(values, (std::vector<double>{11000.0, 0.75}));
    ASSERT_TRUE(t.deck.getDerVarValues(values));
    EXPECT_EQ(values, (std::vector<double>{12.5, -0.25}));

    // One value per state exactly: one too many or too few writes nothing.
    EXPECT_FALSE(t.deck.setDynVarValues({1.0, 2.0, 3.0}));
    EXPECT_FALSE(t.deck.setDynVarValues({1.0}));
    EXPECT_EQ(t.model.dyn[0], 11000.0);
    EXPECT_EQ(t.model.dyn[1], 0.75);
    ASSERT_TRUE(t.deck.setDynVarValues({9000.0, 0.4}));
    EXPECT_EQ(t.model.dyn[0], 9000.0);
    EXPECT_EQ(t.model.dyn[1], 0.4);
}

TEST(DeckObject, StateOrderingFailuresAsOneTable)
{
    struct Case {
        const char* label;
        std::function<void(TurbojetDeck&)> edit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a state that is no public input", [](TurbojetDeck& t) { t.deck.inputVars.erase("WFA"); },
         "There are DYNAMIC variables which are not defined as PUBLIC INPUT."},
        {"a third DYNAMIC input",
         [](TurbojetDeck& t) { t.deck.inputVars["ZZ"] = t.deck.inputVars.at("N"); },
         "There are DYNAMIC variables which are not defined as PUBLIC INPUT."},
        {"a derivative that is no public output", [](TurbojetDeck& t) { t.deck.outputVars.erase("N'."); },
         "There are DERIVATIVE variables which are not defined as PUBLIC OUTPUT."},
        {"no input stands for the second state",
         [](TurbojetDeck& t) { t.deck.inputVars["WFA"] = t.deck.inputVars.at("N"); },
         "There was a problem getting DYNAMIC sorted variable list."},
        {"no output stands for the second derivative",
         [](TurbojetDeck& t) { t.deck.outputVars["WFA'."] = t.deck.outputVars.at("N'."); },
         "There was a problem getting DERIVATIVE sorted variable list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TurbojetDeck t;
        ASSERT_TRUE(t.start());
        c.edit(t);
        INTEG_deck::t_vars dyn{nullptr}, der;
        std::string message;
        EXPECT_FALSE(t.deck.dynAndDerInfo(dyn, der, message));
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(dyn.empty());
        EXPECT_FALSE(t.deck.dynDerReady);
        std::vector<double> values;
        EXPECT_FALSE(t.deck.getDerVarValues(values));
    }
}

TEST(DeckObject, ExperimentVariablesAndTheTimeWithoutItsSymbol)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.deck.opSetTIME(1.5));
    ASSERT_TRUE(t.deck.opSetTSTOP(4.0));
    ASSERT_TRUE(t.deck.opSetCINT(0.25));
    EXPECT_EQ(t.model.TIME, 1.5);
    EXPECT_EQ(t.model.TSTOP, 4.0);
    EXPECT_EQ(t.model.CINT, 0.25);
    double value = 0.0;
    ASSERT_TRUE(t.deck.opGetTIME(value));
    EXPECT_EQ(value, 1.5);
    ASSERT_TRUE(t.deck.opGetTSTOP(value));
    EXPECT_EQ(value, 4.0);
    ASSERT_TRUE(t.deck.opGetCINT(value));
    EXPECT_EQ(value, 0.25);

    // Without a TIME symbol: report 202 and the smallest normal double, still true.
    INTEG_solver* solver = t.model.getSolver();
    const auto entry = solver->symbolMap.find("TIME");
    ASSERT_NE(entry, solver->symbolMap.end());
    MVC_symbol_info* time = entry->second;
    solver->symbolMap.erase(entry);
    t.model.results.clear();
    value = 0.0;
    EXPECT_TRUE(t.deck.opGetTIME(value));
    solver->symbolMap.emplace("TIME", time);
    EXPECT_EQ(value, 2.2250738585072014e-308);
    ASSERT_EQ(t.model.results.size(), 1u);
    EXPECT_EQ(t.model.results[0].code, 202);
    EXPECT_NE(t.model.results[0].message.find("TIME"), std::string::npos) << t.model.results[0].message;

    // A TIME symbol of another type: an integer is read as a number, a text reports 209.
    // The integer's neighbour makes a read of its slot as a double come out as another number.
    struct IntegerSlot {
        std::int32_t value = 7;
        std::int32_t neighbour = 0x40590000;
    } slot;
    std::string textSlot = "1.5";
    MVC_symbol_info integerTime("TIME", &t.model, "s", INTEGER, EXPERIMENT_VAR, &slot.value, "", 0, -1e300, 1e300,
                                false, nullptr, -1);
    MVC_symbol_info textTime("TIME", &t.model, "s", STRING, EXPERIMENT_VAR, &textSlot, "", 0, -1e300, 1e300, false,
                             nullptr, -1);
    solver->symbolMap["TIME"] = &integerTime;
    t.model.results.clear();
    value = 0.0;
    EXPECT_TRUE(t.deck.opGetTIME(value));
    EXPECT_EQ(value, 7.0);
    EXPECT_TRUE(t.model.results.empty());
    solver->symbolMap["TIME"] = &textTime;
    value = 0.0;
    EXPECT_TRUE(t.deck.opGetTIME(value));
    solver->symbolMap["TIME"] = time;
    EXPECT_EQ(value, 2.2250738585072014e-308);
    ASSERT_EQ(t.model.results.size(), 1u);
    EXPECT_EQ(t.model.results[0].code, 209);
    EXPECT_NE(t.model.results[0].message.find("TIME"), std::string::npos) << t.model.results[0].message;
}

TEST(DeckObject, StatisticsObjectIsSharedByEveryDeck)
{
    TurbojetDeck t;
    t.model.CODE_ERROR = 288;
    t.model.CODE_RUV = "RUV:8:288:22:98";
    INTEG_deck_intf_statistics* first = t.deck.opGetStatistics();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->errorCode(), 288);
    EXPECT_STREQ(first->ruvText(), "RUV:8:288:22:98");

    INTEG_deck other(&t.model);
    t.model.CODE_ERROR = 0;
    t.model.CODE_RUV.clear();
    EXPECT_EQ(other.opGetStatistics(), first);
    EXPECT_EQ(first->errorCode(), 0);
    EXPECT_STREQ(first->ruvText(), "");
    EXPECT_EQ(INTEG_deck(nullptr).opGetStatistics(), nullptr);
}

TEST(DeckObject, OutputSwitchesAreInhibitedOnRequestOnly)
{
    TurbojetDeck t;
    t.model.setTraceProgramme(true);
    t.model.setLogProgramme(true);
    t.model.setPprProgramme(true);
    t.model.setWarnProgramme(true);
    ASSERT_TRUE(t.deck.opSetInhibitExpOutputs(false));
    EXPECT_TRUE(t.model.traceFlag && t.model.logFlag && t.model.pprFlag);
    ASSERT_TRUE(t.deck.opSetInhibitExpOutputs(true));
    EXPECT_FALSE(t.model.traceFlag || t.model.logFlag || t.model.pprFlag);
    EXPECT_TRUE(t.model.warnFlag);
}

TEST(DeckObject, DestroyReleasesTheModelsContentsAndTheCustomerFile)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    processDeck = &t.deck;
    t.deck.customerFile = new TKI_deckInputFile();
    ASSERT_NE(t.model.dyn, nullptr);
    ASSERT_TRUE(t.deck.destroy());
    EXPECT_EQ(processDeck, nullptr);
    EXPECT_EQ(t.deck.model(), nullptr);
    EXPECT_EQ(t.deck.customerFile, nullptr);
    EXPECT_EQ(t.model.dyn, nullptr);
    EXPECT_TRUE(t.deck.destroy());

    // Without a model every operation refuses and changes nothing.
    double value = 3.0;
    std::vector<double> values;
    std::string text;
    int first = 5, second = 6;
    EXPECT_FALSE(t.deck.opSetTIME(1.0));
    EXPECT_FALSE(t.deck.opGetTIME(value));
    EXPECT_FALSE(t.deck.opGetTSTOP(value));
    EXPECT_EQ(value, 3.0);
    EXPECT_FALSE(t.deck.getDynVarValues(values));
    EXPECT_FALSE(t.deck.setObjComm(&value));
    EXPECT_EQ(t.deck.STEADY(), 0);
    EXPECT_EQ(t.deck.INTEG(), 0);
    EXPECT_EQ(t.deck.INTEG_STEP(), 0);
    EXPECT_EQ(t.deck.INTEG_CINT(), 0);
    EXPECT_FALSE(t.deck.checkErrors(first, second, &text, &text));
    EXPECT_EQ(first, 5);
    EXPECT_TRUE(t.deck.opSetInhibitExpOutputs(false));
    EXPECT_FALSE(t.deck.opSetInhibitExpOutputs(true));
    EXPECT_FALSE(t.deck.init());
}

TEST(DeckObject, DestroyOfAnotherDeckKeepsTheProcessDeck)
{
    TurbojetDeck t;
    INTEG_deck other(nullptr);
    processDeck = &other;
    EXPECT_TRUE(t.deck.destroy());
    EXPECT_EQ(processDeck, &other);
    processDeck = nullptr;
}

TEST(DeckObject, CopiesShareTheirAliasEntries)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    auto* copy = new INTEG_deck(t.deck);
    EXPECT_EQ(copy->model(), &t.model);
    EXPECT_EQ(copy->deckVarMap, t.deck.deckVarMap);
    EXPECT_EQ(copy->derivativeAliases, t.deck.derivativeAliases);
    EXPECT_EQ(copy->outputNameWidth, t.deck.outputNameWidth);
    EXPECT_EQ(copy->spareWidth1, 3);
    EXPECT_EQ(copy->spareWidth2, 5);
    EXPECT_TRUE(copy->initialised);

    // The original builds its cache again: the copy's entries stay valid.
    const void* derivative = &t.model.der[0];
    std::string error;
    ASSERT_TRUE(t.deck.deck_createVarCache(t.model.getSolver()->deckConfigAddress(), error));
    EXPECT_EQ(copy->derivativeAliases.at("N'.")->deckVarValueAddress(), derivative);
    // The copy's output list still hands out its own alias of N'., on the model's derivative slot.
    INTEG_deck::t_vars outputs;
    ASSERT_TRUE(copy->getVarsOutput(outputs));
    const std::vector<std::string> outputNames = namesOf(outputs);
    const auto n = std::find(outputNames.begin(), outputNames.end(), "N'.");
    ASSERT_NE(n, outputNames.end());
    INTEG_deck_intf_var* handle = outputs[static_cast<std::size_t>(n - outputNames.begin())];
    EXPECT_EQ(handle, static_cast<INTEG_deck_intf_var*>(copy->derivativeAliases.at("N'.")));
    EXPECT_EQ(handle->deckVarValueAddress(), derivative);

    // Assignment, then the copy's destruction, leave the original's entries valid.
    INTEG_deck assigned(nullptr);
    assigned = *copy;
    delete copy;
    EXPECT_EQ(assigned.derivativeAliases.at("N'.")->deckVarValueAddress(), derivative);
    EXPECT_EQ(t.deck.derivativeAliases.at("N'.")->deckVarValueAddress(), derivative);
}

TEST(DeckObject, FullPathOfADeckFile)
{
    struct Case {
        const char* destination;
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"out/", "config.customerdeck.xml", "out/config.customerdeck.xml"},
        // No separator is inserted.
        {"out", "config.customerdeck.xml", "outconfig.customerdeck.xml"},
        {"", "config.customerdeck.xml", "config.customerdeck.xml"},
        {"out/", "C:cases.xml", "C:cases.xml"},
        {"out/", "\\\\server\\cases.xml", "\\\\server\\cases.xml"},
        {"out/", "/data/cases.xml", "/data/cases.xml"},
        {"out/", "", "out/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " + " + c.name);
        TurbojetDeck t;
        t.model.manager()->errors_setDestinationPath(c.destination);
        EXPECT_EQ(t.deck.deckCalculateFullPathForFile(c.name), c.expected);
    }
    EXPECT_EQ(INTEG_deck(nullptr).deckCalculateFullPathForFile("cases.xml"), "cases.xml");
}

TEST(DeckObject, ErrorsOfTheRunAreCheckedThroughTheModel)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    t.model.runErrReport(202, "XYZ");
    int first = -1, second = -1;
    std::string firstText, secondText = "old";
    ASSERT_TRUE(t.deck.checkErrors(first, second, &firstText, &secondText));
    int expectedFirst = 0, expectedSecond = 0;
    std::string expectedText;
    t.model.checkErrors(expectedFirst, expectedSecond, &expectedText, nullptr);
    EXPECT_EQ(first, expectedFirst);
    EXPECT_NE(first, 0);
    EXPECT_EQ(firstText, expectedText);
    EXPECT_NE(firstText.find("XYZ"), std::string::npos) << firstText;
}

TEST(DeckObject, StatementsEmptyBothErrorListsFirst)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    t.model.runErrReport(202, "XYZ");
    INTEG_solver* solver = t.model.getSolver();
    ASSERT_GT(solver->numberOfErrors(false), 0);
    // The model has no residues of its own here: the steady solve is what it is; the old
    // report is gone from both lists either way.
    testing::internal::CaptureStdout();
    t.deck.STEADY();
    testing::internal::GetCapturedStdout();
    for (bool current : {true, false})
        for (int i = 1; i <= solver->numberOfErrors(current); ++i)
            EXPECT_EQ(solver->getErrorInfo(i, current).msg().find("XYZ"), std::string::npos);
}

// The public-variable question of model code and the deck-mode visibility selections.
TEST(DeckObject, PublicVariablesAndDeckModeSelections)
{
    TurbojetDeck t;
    EXPECT_FALSE(t.model.deckIsPublicVar("WFCMD"));
    ASSERT_TRUE(t.start());
    // Asked through the function library's main model.
    EXPECT_FALSE(t.model.deckIsPublicVar("WFCMD"));
    t.model.setMainModelPtr(&t.model);
    EXPECT_TRUE(t.model.deckIsPublicVar("WFCMD"));
    EXPECT_TRUE(t.model.deckIsPublicVar("FN"));
    EXPECT_FALSE(t.model.deckIsPublicVar("NO_SUCH_VAR"));

    INTEG_solver* solver = t.model.getSolver();
    TKI_deckConfig* config = solver->deckConfigAddress();
    // A configured variable made private for the deck, and a symbol the deck does not list.
    config->vars.at("ALT").setDeckIn("PRIVATE");
    config->vars.at("ALT").setDeckOut("PRIVATE");
    std::string unlisted;
    for (const auto& entry : solver->symbolMap)
        if (config->vars.count(entry.first) == 0 && entry.second->type() == REAL) {
            unlisted = entry.first;
            break;
        }
    ASSERT_FALSE(unlisted.empty());
    EXPECT_FALSE(t.model.deckIsPublicVar(unlisted));
    struct Case {
        int code;
        int wanted;
        bool input;
    };
    for (const Case c : {Case{21, 1, true}, Case{22, 2, true}, Case{23, 1, false}, Case{24, 2, false}}) {
        SCOPED_TRACE(c.code);
        std::set<std::string> expected;
        for (const auto& entry : solver->symbolMap) {
            const auto record = config->vars.find(entry.first);
            // Enumeration types and the built-in experiment settings (no category, or internal)
            // are never selected by visibility.
            const int category = entry.second->category();
            if (record == config->vars.end() || entry.second->type() == ENUM_DECL || category == 0 ||
                category == 14)
                continue;
            if ((c.input ? record->second.deckInCode : record->second.deckOutCode) == c.wanted)
                expected.insert(entry.first);
        }
        const auto listed = solver->getVariablesWithCategory(c.code, false, true).elements;
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
        EXPECT_EQ(listed.size(), expected.size());
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "ALT"), c.wanted == 2 ? 1 : 0);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), unlisted), 0);
    }
    EXPECT_GT(solver->getVariablesWithCategory(21, false, true).elements.size(), 5u);
}

void anchorOfThisProgram() {}

TEST(DeckObject, ThinModelModesAndTheCardpackBesideTheProgram)
{
    const std::string besideProgram =
        pathDirectory(getModuleFilePath(reinterpret_cast<const void*>(&anchorOfThisProgram))) + "deck.dat";
    std::remove(besideProgram.c_str());

    // No cardpack loaded yet: the model's own one is read.
    TKI_deckFileStore::clear();
    {
        gentest::DeckModel model(&tesk_tj1::setUpModel, gentest::tj1Deck());
        model.setMainModel(nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(model.createThinModel(true, 0, &anchorOfThisProgram), &model);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(INTEG_simula::s_current, &model);
        EXPECT_EQ(model.mainModel(), &model);
        EXPECT_EQ(model.mainModelPtr(), &model);
        EXPECT_TRUE(isCardpackLoaded());
        std::string text, errors;
        ASSERT_TRUE(readCardpackFile("tmp_deck_configuration", text, errors)) << errors;
        EXPECT_NE(text.find("id=\"WFCMD\""), std::string::npos);
        wipeDecryptedText(text);

        // A second start-up leaves the loaded cardpack alone, even with a deck.dat beside it.
        ASSERT_TRUE(copyFile(gentest::sqrtDeck().generatedDir + "/deck.dat", besideProgram));
        const std::size_t files = TKI_deckFileStore::size();
        EXPECT_EQ(model.createThinModel(true, 0, &anchorOfThisProgram), &model);
        EXPECT_EQ(TKI_deckFileStore::size(), files);
        ASSERT_TRUE(readCardpackFile("tmp_deck_configuration", text, errors)) << errors;
        EXPECT_NE(text.find("id=\"WFCMD\""), std::string::npos);
        wipeDecryptedText(text);

        // Mode 2 gives a deck over the model.
        auto* deck = static_cast<INTEG_deck*>(model.createThinModel(false, 2, &anchorOfThisProgram));
        ASSERT_NE(deck, nullptr);
        EXPECT_EQ(deck->model(), &model);
        EXPECT_EQ(deck->deckVarMap, nullptr);
        EXPECT_NE(processDeck, deck);
        delete deck;
        // Mode 1 gives a thin model over a model that is no deck: no deck is made, and the thin
        // model owns the model (deleting it deletes the model).
        auto* owned = new gentest::DeckModel(&tesk_tj1::setUpModel, gentest::tj1Deck());
        INTEG_deck* const before = processDeck;
        auto* thin = static_cast<INTEG_SlimSimula*>(owned->createThinModel(false, 1, &anchorOfThisProgram));
        ASSERT_NE(thin, nullptr);
        EXPECT_EQ(INTEG_simula::s_current, owned);
        EXPECT_FALSE(thin->isDeck());
        EXPECT_EQ(processDeck, before);
        EXPECT_EQ(thin->getVarIndex("N"), owned->getVarIndex("N"));
        delete thin;
        EXPECT_NE(INTEG_simula::s_current, owned);
    }

    // With the store empty, a deck.dat beside the program replaces the model's own cardpack.
    TKI_deckFileStore::clear();
    {
        gentest::DeckModel model(&tesk_tj1::setUpModel, gentest::tj1Deck());
        testing::internal::CaptureStdout();
        EXPECT_EQ(model.createThinModel(true, 0, &anchorOfThisProgram), &model);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string text, errors;
        ASSERT_TRUE(readCardpackFile("tmp_deck_configuration", text, errors)) << errors;
        EXPECT_EQ(text.find("id=\"WFCMD\""), std::string::npos);
        EXPECT_NE(text.find("id=\"XIN\""), std::string::npos);
        wipeDecryptedText(text);
    }
    std::remove(besideProgram.c_str());

    // A model without a cardpack of its own and nothing beside it: both messages, the model all
    // the same.
    TKI_deckFileStore::clear();
    {
        testsupport::TestSimula model;
        testing::internal::CaptureStdout();
        EXPECT_EQ(model.createThinModel(true, 3, &anchorOfThisProgram), &model);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Warning: deck built-in cardpack not available.\nError: reading deck cardpack.\n");
        EXPECT_FALSE(isCardpackLoaded());
    }
}

TEST(DeckObject, ReloadingTheCardpackPutsTheConfiguredValuesBack)
{
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    EXPECT_FALSE(t.model.deckReloadCardpack());
    processDeck = &t.deck;
    TKI_deckConfig* config = t.model.getSolver()->deckConfigAddress();
    config->vars.at("ALT").value = "1234.5";
    t.model.setValueReal("ALT", 7.0);
    // A boundary with a law and no value follows its law again.
    ASSERT_TRUE(config->vars.at("T0").value.empty());
    t.model.useEquationForBoundaryStr("T0", false);
    EXPECT_TRUE(t.model.deckReloadCardpack());
    EXPECT_EQ(t.model.getValueReal("ALT"), 1234.5);
    const int t0 = t.model.getSolver()->findSymbol("T0")->boundaryINumber();
    ASSERT_GE(t0, 0);
    EXPECT_EQ(t.model.boundLawSelections[t0], 0);
    processDeck = nullptr;
}

}  // namespace

namespace {

// The turbojet configuration packed with a supplier input of the test's own.
void packTurbojetWithInput(const testsupport::TempDir& temp, const std::string& input)
{
    testsupport::writeFile(temp.file("config.xml"), gentest::generatedFile(gentest::tj1Deck(), "_supplier_config.xml"));
    testsupport::writeFile(temp.file("input.xml"), input);
    const testsupport::CommandResult run = gentest::runGenerator(
        "--pack-only --out " + testsupport::shellQuote(temp.file("out")) +
        " tmp_deck_configuration=" + testsupport::shellQuote(temp.file("config.xml")) +
        " tmp_deck_input_supplier=" + testsupport::shellQuote(temp.file("input.xml")));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    TKI_deckFileStore::clear();
    std::string errors;
    ASSERT_TRUE(loadCardpack(true, "", cardpackKeyText(), temp.file("out/deck.dat"), errors)) << errors;
}

TEST(DeckObject, SupplierInputIsAppliedEntryByEntry)
{
    TurbojetDeck t;
    testsupport::TempDir temp;
    packTurbojetWithInput(temp, R"(<?xml version="1.0" encoding="UTF-8"?>
<DeckSupplierInput version="1.0">
   <vars>
      <var id="WFCMD" deckin="PUBLIC" value=""/>
      <var id="T0" deckin="PUBLIC" value=""/>
      <var id="P0" deckin="PUBLIC" value="95.5"/>
      <var id="N'." deckin="PUBLIC" value="3"/>
      <var id="NO_SUCH_VAR" deckin="PUBLIC" value="1"/>
      <var id="A8" deckin="PRIVATE" value=""/>
      <var id="XJ" deckin="PUBLIC" value="4.5"/>
   </vars>
</DeckSupplierInput>
)");
    t.model.useEquationForBoundaryStr("T0", false);
    t.model.der[0] = -1.0;
    std::string output;
    ASSERT_TRUE(t.start(&output));
    // In name order; every boundary without a value follows its equation.
    EXPECT_EQ(output,
              std::string(kStartUpLines) +
                  "Deck: warning, var A8: empty value. It will be set with zero.\n"
                  "Deck: warning, boundary T0 will follow its default definition.\n"
                  "Deck: warning, boundary WFCMD will follow its default definition.\n"
                  "Deck: [INITIAL] end of reading cardpack - phase2.\n");
    EXPECT_EQ(t.model.getValueReal("P0"), 95.5);
    EXPECT_EQ(t.model.getValueReal("XJ"), 4.5);
    EXPECT_EQ(t.model.der[0], -1.0);
    const int t0 = t.model.getSolver()->findSymbol("T0")->boundaryINumber();
    ASSERT_GE(t0, 0);
    EXPECT_EQ(t.model.boundLawSelections[t0], 0);
}

// A supplier input that does not read to its end refuses the start-up and says why on the error
// stream (standard output may be silenced); records read before the failure are applied.
TEST(DeckObject, SupplierInputThatDoesNotReadRefusesTheStartUp)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string entryLine = "The supplier input (cardpack entry tmp_deck_input_supplier) cannot be read.\n";
    struct Case {
        const char* label;
        std::string input;
        std::string reason;  // after "Deck: start-up failed. Reason:\n", up to the entry line
        bool xjSet;          // the record before the failure was applied
    };
    const Case cases[] = {
        {"another version", head + "<DeckSupplierInput version=\"9.9\"><vars/></DeckSupplierInput>\n", "", false},
        {"a var without its value",
         head + "<DeckSupplierInput version=\"1.0\"><vars>\n<var id=\"XJ\" deckin=\"PUBLIC\" value=\"4.5\"/>\n"
                "<var id=\"P0\" deckin=\"PUBLIC\"/>\n</vars></DeckSupplierInput>\n",
         " Attribute \"value\" not found. (line 4)\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TurbojetDeck t;
        testsupport::TempDir temp;
        packTurbojetWithInput(temp, c.input);
        const double xj = t.model.getValueReal("XJ");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(t.start());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Deck: start-up failed. Reason:\n" + c.reason + entryLine);
        EXPECT_EQ(t.model.getValueReal("XJ"), c.xjSet ? 4.5 : xj);
        EXPECT_FALSE(t.deck.initialised);
    }
}

// A cardpack without a supplier input has no supplier values to apply: the start-up goes on.
TEST(DeckObject, CardpackWithoutSupplierInputStarts)
{
    TurbojetDeck t;
    testsupport::TempDir temp;
    packTurbojetWithInput(temp, "not read");
    const TKI_deckFileEntry configuration = *TKI_deckFileStore::find("tmp_deck_configuration");
    TKI_deckFileStore::clear();
    TKI_deckFileStore::add(configuration);
    std::string output;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(t.start(&output));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(output, std::string(kStartUpLines) + "Deck: [INITIAL] end of reading cardpack - phase2.\n");
    EXPECT_TRUE(t.deck.initialised);
}

// What the run mode shows of the deck's variables after the start-up.
TEST(DeckObject, RunModesSelectTheDecksVariables)
{
    struct Case {
        int runMode;
        int runModeAfter;
        bool cacheBuilt;
        std::function<bool(const TKI_deckVar&)> listed;
        bool selectionActive;
    };
    const std::vector<Case> cases = {
        {-1, 0, true, [](const TKI_deckVar&) { return true; }, false},
        {4, 4, false, [](const TKI_deckVar& v) { return v.deckInCode == 1 || v.deckOutCode == 1; }, true},
        {5, 5, false, [](const TKI_deckVar& v) { return v.idFmi > 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runMode);
        TurbojetDeck t;
        t.model.runMode = c.runMode;
        ASSERT_TRUE(t.start());
        EXPECT_EQ(t.model.runMode, c.runModeAfter);
        EXPECT_EQ(t.deck.inputVars.empty(), !c.cacheBuilt);
        INTEG_solver* solver = t.model.getSolver();
        TKI_deckConfig* config = solver->deckConfigAddress();
        std::vector<const TKI_deckVar*> expected;
        for (const auto& entry : config->vars)
            if (c.listed(entry.second)) expected.push_back(&entry.second);
        EXPECT_EQ(std::vector<const TKI_deckVar*>(config->varsByIndex.begin(), config->varsByIndex.end()), expected);
        EXPECT_EQ(solver->selectionActive, c.selectionActive);
        if (c.selectionActive) {
            EXPECT_EQ(solver->selection.size(), expected.size());
        }
        if (c.runMode == 5) {
            EXPECT_EQ(expected.size(), 16u);
            EXPECT_FALSE(t.model.traceFlag || t.model.logFlag);
        }
    }
}

TEST(DeckObject, ModelStartUpWithoutADeck)
{
    testsupport::TestSimula model;
    model.setMainModel(nullptr);
    model.setTraceProgramme(true);
    model.setWarnProgramme(true);
    ASSERT_TRUE(initSimula(&model, nullptr, true, true, nullptr));
    EXPECT_EQ(model.mainModel(), &model);
    EXPECT_EQ(model.mainModelPtr(), &model);
    EXPECT_FALSE(model.deck);
    EXPECT_FALSE(model.traceFlag || model.warnFlag || model.logFlag || model.pprFlag);
    ASSERT_TRUE(model.solverExists());
    EXPECT_EQ(model.getSolver()->deck, nullptr);
    // Again on the started model: the destination is taken, nothing else changes.
    ASSERT_TRUE(initSimula(&model, "results/", false, true, nullptr));
    EXPECT_EQ(model.manager()->destinationPath(), "results/");
}

}  // namespace

namespace {

// The working folder of the process for one scope (the deck's execution folder).
class ExecutionFolder {
public:
    explicit ExecutionFolder(const std::string& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ExecutionFolder() { std::filesystem::current_path(m_old); }
    ExecutionFolder(const ExecutionFolder&) = delete;
    ExecutionFolder& operator=(const ExecutionFolder&) = delete;

private:
    std::filesystem::path m_old;
};

// The bits of the values of the REAL variables of the names.
std::map<std::string, std::uint64_t> realBits(TurbojetDeck& t, const std::vector<std::string>& names)
{
    std::map<std::string, std::uint64_t> bits;
    for (const std::string& name : names) {
        MVC_symbol_info* symbol = t.model.getSolver()->findSymbol(name);
        if (symbol == nullptr || symbol->type() != REAL) continue;
        const double value = symbol->valueAsReal();
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        bits[name] = word;
    }
    return bits;
}

std::map<std::string, std::uint64_t> outputBits(TurbojetDeck& t)
{
    std::vector<std::string> outputs;
    for (const auto& entry : t.model.getSolver()->deckConfigAddress()->vars) {
        if (entry.second.deckOutCode == 1) outputs.push_back(entry.first);
    }
    return realBits(t, outputs);
}

std::map<std::string, std::uint64_t> stateBits(TurbojetDeck& t)
{
    return realBits(t, t.model.getSolver()->getVariablesMatching("*"));
}

TEST(DeckObject, ARestoredStateRunsBitForBitAsBefore)
{
    testsupport::TempDir folder;
    ExecutionFolder here(folder.path());
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    testing::internal::CaptureStdout();
    t.deck.STEADY();
    const auto saved = stateBits(t);
    ASSERT_TRUE(t.deck.SAVE_STATE("state"));
    ASSERT_TRUE(fileExists("state.txt"));
    const double wfcmd = t.model.getValueReal("WFCMD");
    t.model.setValueReal("WFCMD", wfcmd * 1.1);
    t.deck.STEADY();
    const auto first = outputBits(t);

    ASSERT_NE(stateBits(t), saved);
    ASSERT_TRUE(t.deck.RESTORE_STATE("state", true));
    EXPECT_EQ(stateBits(t), saved);
    EXPECT_EQ(t.model.getValueReal("WFCMD"), wfcmd);
    EXPECT_FALSE(t.model.deckDirectoryFiles) << "the permission lasts for the restore only";
    t.model.setValueReal("WFCMD", wfcmd * 1.1);
    t.deck.STEADY();
    testing::internal::GetCapturedStdout();
    EXPECT_GT(first.size(), 5u);
    EXPECT_EQ(outputBits(t), first);
}

// The value texts of every variable, as the state writers show them.
std::map<std::string, std::string> valueTexts(TurbojetDeck& t)
{
    std::map<std::string, std::string> texts;
    INTEG_solver* solver = t.model.getSolver();
    for (const std::string& name : solver->getVariablesMatching("*")) {
        MVC_symbol_info* symbol = solver->findSymbol(name);
        if (symbol == nullptr || symbol->type() == ENUM_DECL) continue;
        const TKI_value value = symbol->value();
        texts[name] = value.type() == REAL ? formatRealShortest(value.realValue()) : value.inStringFormat(0, true, true);
    }
    return texts;
}

// A state file of the turbojet restored into a deck, against a baseline: another value for every
// real, restored before each trial, so that every value tells whether the trial set it.
class StateFileTrials {
public:
    struct Outcome {
        int fatal = 0;
        std::vector<std::string> warnings;
        std::map<std::string, std::string> values;
    };

    StateFileTrials(TurbojetDeck& t, const char* file, int code) : m_t(t), m_file(file), m_code(code) {}

    // The whole file's restore (it must pass without a report) and the baseline.
    void begin(const std::string& whole)
    {
        const Outcome full = restore(whole);
        ASSERT_EQ(full.fatal, 0);
        ASSERT_EQ(full.warnings, std::vector<std::string>{});
        m_full = full.values;
        std::string baselineFile;
        for (const auto& entry : m_full) {
            if (m_t.model.getSolver()->findSymbol(entry.first)->type() != REAL) continue;
            baselineFile += entry.first + " = " + formatRealShortest(std::stod(entry.second) * 1.5 + 1) + "\n";
        }
        testsupport::writeFile("baseline.txt", baselineFile);
        reset();
        m_baseline = valueTexts(m_t);
        std::size_t differing = 0;
        for (const auto& entry : m_full) differing += m_baseline.at(entry.first) != entry.second ? 1 : 0;
        ASSERT_GT(differing, m_full.size() / 2) << "the values to restore differ from those before";
    }

    // The restore of the bytes as the file; the baseline comes back afterwards.
    Outcome restore(const std::string& bytes)
    {
        testsupport::writeFile(m_file, bytes);
        m_t.model.results.clear();
        Outcome outcome;
        {
            const t_deckDirectoryFiles permission(m_t.model, true);
            try {
                m_t.model.RESTORE_STATE(m_file, m_code, -1);
            } catch (const ERROR_INFO& error) {
                outcome.fatal = error.errorCode();
            }
        }
        for (const auto& result : m_t.model.results)
            if (result.code == 241) outcome.warnings.push_back(result.message);
        outcome.values = valueTexts(m_t);
        if (!m_baseline.empty() && outcome.values != m_baseline) reset();
        return outcome;
    }

    // The variables whose value is neither the baseline's nor the whole file's, and those that
    // are not the baseline's.
    std::vector<std::string> wrong(const Outcome& outcome) const
    {
        std::vector<std::string> names;
        for (const auto& entry : outcome.values)
            if (entry.second != m_baseline.at(entry.first) && entry.second != m_full.at(entry.first))
                names.push_back(entry.first + " = " + entry.second);
        return names;
    }
    bool isBaseline(const Outcome& outcome) const { return outcome.values == m_baseline; }
    bool isFull(const Outcome& outcome) const { return outcome.values == m_full; }
    // Whether a warning names the file (and, when `line` is not 0, that line of it).
    bool reported(const Outcome& outcome, std::size_t line) const
    {
        const std::string where = line == 0 ? std::string(m_file) : "ine " + std::to_string(line) + " of file";
        for (const std::string& warning : outcome.warnings)
            if (warning.find(where) != std::string::npos && warning.find(m_file) != std::string::npos) return true;
        return false;
    }

private:
    void reset()
    {
        const t_deckDirectoryFiles permission(m_t.model, true);
        m_t.model.RESTORE_STATE("baseline.txt", 1, -1);
        m_t.model.results.clear();
    }

    TurbojetDeck& m_t;
    const char* m_file;
    int m_code;
    std::map<std::string, std::string> m_full;
    std::map<std::string, std::string> m_baseline;
};

// A state file of the turbojet as a trial takes it: the committed one (saved after a steady point
// by an earlier build, without end line), or the same state saved anew (with its end line).
struct StateFixture {
    const char* file;
    int code;
    bool saveAnew;
};

const StateFixture kStateFixtures[] = {
    {"tj1_state.txt", 1, false}, {"tj1_state.csv", 5, false}, {"tj1_state.xml", 3, false},
    {"tj1_state.txt", 1, true},  {"tj1_state.csv", 5, true},
};

// The bytes of a fixture: the committed file, or the deck's save after the committed file's
// restore.
std::string stateFixtureBytes(TurbojetDeck& t, const StateFixture& fixture)
{
    const std::string committed = testsupport::readFile(std::string(TEST_DATA_DIR) + "/" + fixture.file);
    if (!fixture.saveAnew) return committed;
    testsupport::writeFile(fixture.file, committed);
    {
        const t_deckDirectoryFiles permission(t.model, true);
        t.model.RESTORE_STATE(fixture.file, fixture.code, -1);
    }
    t.model.SAVE_STATE(fixture.file, fixture.code, false);
    return testsupport::readFile(fixture.file);
}

// Every prefix of a state file restored into a deck at another operating point: a prefix that
// ends inside a line is a file cut off while it was written, and one without a line of values
// holds no state: both are refused (251 naming the file) without a value changed. A prefix that
// ends with a line end restores its lines, each with the whole file's value, and reports that it
// set fewer variables than the model saves (naming the file and the first it lacks). No prefix
// may set a value that is neither.
TEST(DeckObject, EveryPrefixOfAStateFileRestoresRightOrIsRefused)
{
    testsupport::TempDir folder;
    ExecutionFolder here(folder.path());
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    for (const StateFixture& fixture : kStateFixtures) {
        SCOPED_TRACE(std::string(fixture.file) + (fixture.saveAnew ? " saved anew" : " committed"));
        // The log lines of some 2,000 restores per file go out of sight; what goes wrong is told after.
        testing::internal::CaptureStdout();
        const std::string full = stateFixtureBytes(t, fixture);
        ASSERT_EQ(full.back(), '\n');
        StateFileTrials trials(t, fixture.file, fixture.code);
        trials.begin(full);
        // The first line of values: the lines before it are headers.
        const std::size_t header = fixture.code == 1 ? 2 : 1;
        std::size_t firstValues = 0;
        for (std::size_t i = 0; i < header; ++i) firstValues = full.find('\n', firstValues) + 1;

        std::vector<std::string> wrong;
        std::vector<std::string> misjudged;
        int refused = 0;
        for (std::size_t length = 0; length < full.size(); ++length) {
            const StateFileTrials::Outcome outcome = trials.restore(full.substr(0, length));
            const bool cut = length > 0 && full[length - 1] != '\n';
            // XML prefixes without the end tag are no document, and text and CSV ones without a line
            // of values hold nothing.
            const bool refuse = fixture.code == 3 ? length < full.rfind("</variables>") + std::strlen("</variables>")
                                                  : cut || length <= firstValues;
            const int expected = refuse ? (fixture.code == 3 ? 244 : 251) : 0;
            const bool right = outcome.fatal == expected &&
                               (refuse ? trials.isBaseline(outcome)
                                       : trials.isFull(outcome) || trials.reported(outcome, 0));
            if (!right) misjudged.push_back(std::to_string(length) + " bytes: " + std::to_string(outcome.fatal));
            refused += outcome.fatal != 0 ? 1 : 0;
            for (const std::string& name : trials.wrong(outcome))
                wrong.push_back(std::to_string(length) + " bytes set " + name);
        }
        // The refusal names the file and the line it was cut in.
        const std::size_t thirdLine = full.find('\n', full.find('\n') + 1) + 1;
        testsupport::writeFile(fixture.file, full.substr(0, thirdLine + 5));
        std::string cutInLine;
        try {
            const t_deckDirectoryFiles permission(t.model, true);
            t.model.RESTORE_STATE(fixture.file, fixture.code, -1);
        } catch (const ERROR_INFO& error) {
            cutInLine = error.msg();
        }
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(wrong.size(), 0u) << "values set that are neither the old nor the file's, first: "
                                    << (wrong.empty() ? "" : wrong.front());
        EXPECT_EQ(misjudged.size(), 0u) << "prefixes refused that are whole, taken that are cut, or taken "
                                           "without a report, first: "
                                        << (misjudged.empty() ? "" : misjudged.front());
        EXPECT_GT(refused, 0);
        EXPECT_NE(cutInLine.find(fixture.file), std::string::npos) << cutInLine;
        if (fixture.code != 3) {
            EXPECT_NE(cutInLine.find("line 3"), std::string::npos) << cutInLine;
        }
    }
}

// One damage of one line of a state file. `apply` changes the line (without its line end) of a
// file of the format code, whose value is a number or not, and answers false where the damage
// does not apply. A deleted line becomes "\x01", and a line to be joined with the next ends in
// "\x02".
struct LineDamage {
    const char* what;
    // The trial must name the damaged line in a warning (else the file, or refuse the whole).
    bool namesTheLine;
    std::function<bool(std::string& line, int code, bool number)> apply;
};

// Where the value of a line of a text (code 1), CSV (5) or XML (3) state file stands.
bool valueSpan(const std::string& line, int code, std::size_t& begin, std::size_t& end)
{
    if (code == 1) {
        begin = line.find(" = ");
        if (begin == std::string::npos) return false;
        begin += 3;
        end = line.find('\t', begin);
        if (end == std::string::npos) end = line.size();
    } else if (code == 5) {
        begin = line.find(',');
        if (begin == std::string::npos) return false;
        ++begin;
        end = line.find(',', begin);
        if (end == std::string::npos) end = line.size();
    } else {
        begin = line.find(" value=\"");
        if (begin == std::string::npos) return false;
        begin += 8;
        end = line.find('"', begin);
    }
    return end > begin;
}

bool isQuotedValue(const std::string& line, int code)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    return valueSpan(line, code, begin, end) && line[begin] == '"';
}

// The first decimal point of the line's value replaced by `by`; false where there is none.
bool decimalPointReplaced(std::string& line, int code, const char* by)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    if (!valueSpan(line, code, begin, end)) return false;
    const std::size_t dot = line.find('.', begin);
    if (dot >= end) return false;
    line.replace(dot, 1, by);
    return true;
}

// The letter at `offset` in the first `marker` of the line replaced; false without the marker.
bool renamedAt(std::string& line, const char* marker, std::size_t offset, char letter)
{
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) return false;
    line[at + offset] = letter;
    return true;
}

const std::vector<LineDamage>& lineDamages()
{
    static const std::vector<LineDamage> damages = {
        {"a blank inside the value", true,
         [](std::string& line, int code, bool number) {
             std::size_t begin = 0;
             std::size_t end = 0;
             if (!number || !valueSpan(line, code, begin, end) || end - begin < 2) return false;
             line.insert(begin + 1, " ");
             return true;
         }},
        {"a letter after the value", true,
         [](std::string& line, int code, bool number) {
             std::size_t begin = 0;
             std::size_t end = 0;
             if (!number || !valueSpan(line, code, begin, end)) return false;
             line.insert(end, "x");
             return true;
         }},
        {"the decimal point doubled", true,
         [](std::string& line, int code, bool number) { return number && decimalPointReplaced(line, code, ".."); }},
        {"a decimal comma", true,
         [](std::string& line, int code, bool number) { return number && decimalPointReplaced(line, code, ","); }},
        {"a mark after the name", true,
         [](std::string& line, int code, bool) {
             const std::size_t after = code == 1 ? line.find(" = ")
                                       : code == 5 ? line.find(',')
                                                   : line.find("\" value=");
             if (after == std::string::npos) return false;
             line.insert(after, "!");
             return true;
         }},
        {"a first byte above 127", true,
         [](std::string& line, int code, bool) {
             if (code == 3) return false;
             line[0] = '\xc1';
             return true;
         }},
        {"the closing quote of a text gone", true,
         [](std::string& line, int code, bool) {
             if (code == 3 || !isQuotedValue(line, code)) return false;
             std::size_t begin = 0;
             std::size_t end = 0;
             valueSpan(line, code, begin, end);
             const std::size_t close = line.rfind('"', end - 1);
             line.erase(close, 1);
             return true;
         }},
        {"the element renamed", true,
         [](std::string& line, int code, bool) { return code == 3 && renamedAt(line, "<variable", 1, 'w'); }},
        {"the value attribute renamed", true,
         [](std::string& line, int code, bool) { return code == 3 && renamedAt(line, " value=", 1, 'w'); }},
        {"the name attribute renamed", true,
         [](std::string& line, int code, bool) { return code == 3 && renamedAt(line, " name=", 2, 'b'); }},
        // (A text would take the attributes that follow into its value: the XML layer drops what
        // stands in a tag without '=' before its end.)
        {"the quote after the value gone", false,
         [](std::string& line, int code, bool number) {
             std::size_t begin = 0;
             std::size_t end = 0;
             if (code != 3 || !number || !valueSpan(line, code, begin, end)) return false;
             line.erase(end, 1);
             return true;
         }},
        {"the line doubled", false,
         [](std::string& line, int, bool) {
             line += "\n" + line;
             return true;
         }},
        {"the line deleted", false,
         [](std::string& line, int, bool) {
             line = "\x01";
             return true;
         }},
        // XML does not care where its lines end.
        {"the line joined with the next", true,
         [](std::string& line, int code, bool) {
             if (code == 3) return false;
             line += "\x02";
             return true;
         }},
    };
    return damages;
}

// Every line of values of every state file fixture, damaged in each way of the table: the trial
// is refused whole (nothing changed), or sets only values of the whole file and reports what it
// could not restore (the damaged line by its number where it is still a line of values), or,
// where the damage left the line as good as before, restores exactly what the whole file does.
TEST(DeckObject, EveryDamagedLineOfAStateFileIsReportedOrHarmless)
{
    testsupport::TempDir folder;
    ExecutionFolder here(folder.path());
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    std::map<std::string, int> tried;
    for (const StateFixture& fixture : kStateFixtures) {
        SCOPED_TRACE(std::string(fixture.file) + (fixture.saveAnew ? " saved anew" : " committed"));
        testing::internal::CaptureStdout();
        const std::string full = stateFixtureBytes(t, fixture);
        StateFileTrials trials(t, fixture.file, fixture.code);
        trials.begin(full);
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < full.size();) {
            const std::size_t end = full.find('\n', start);
            lines.push_back(full.substr(start, end - start));
            start = end + 1;
        }
        std::vector<std::string> failures;
        // Lines of values only: not the headers, comments, the end line or XML's root tags.
        const auto isValues = [&](std::size_t i) {
            const std::string& line = lines[i];
            return fixture.code == 3   ? line.find("<variable ") != std::string::npos
                   : fixture.code == 5 ? i > 0 && line.rfind("--", 0) != 0
                                       : line[0] != '\t';
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (!isValues(i)) continue;
            const std::size_t nameStart = fixture.code == 3 ? line.find("name=\"") + 6 : 0;
            const std::size_t nameEnd = fixture.code == 1   ? line.find(" = ")
                                        : fixture.code == 5 ? line.find(',')
                                                            : line.find('"', nameStart);
            MVC_symbol_info* symbol = t.model.getSolver()->findSymbol(line.substr(nameStart, nameEnd - nameStart));
            ASSERT_NE(symbol, nullptr) << line;
            const bool number = symbol->type() == REAL || symbol->type() == INTEGER;
            for (const LineDamage& damage : lineDamages()) {
                std::string damaged = line;
                if (!damage.apply(damaged, fixture.code, number)) continue;
                const bool joined = damaged.back() == '\x02';
                if (joined && (i + 1 >= lines.size() || !isValues(i + 1))) continue;
                ++tried[damage.what];
                std::string bytes;
                for (std::size_t k = 0; k < lines.size(); ++k) {
                    if (k != i) {
                        bytes += lines[k] + "\n";
                    } else if (joined) {
                        bytes += damaged.substr(0, damaged.size() - 1);
                    } else if (damaged != "\x01") {
                        bytes += damaged + "\n";
                    }
                }
                const StateFileTrials::Outcome outcome = trials.restore(bytes);
                const std::string label = std::string(damage.what) + " in line " + std::to_string(i + 1) + " (" +
                                          line + ")";
                const std::vector<std::string> wrong = trials.wrong(outcome);
                if (!wrong.empty()) {
                    failures.push_back(label + " set " + wrong.front());
                } else if (outcome.fatal != 0) {
                    if (!trials.isBaseline(outcome)) failures.push_back(label + ": refused after setting values");
                } else if (damage.namesTheLine ? !trials.reported(outcome, i + 1)
                                               : !trials.isFull(outcome) && !trials.reported(outcome, 0)) {
                    failures.push_back(label + ": " +
                                       (trials.isFull(outcome) ? "taken without a report" : "not restored, no report"));
                }
            }
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(failures, std::vector<std::string>{});
    }
    // Every kind of damage was tried.
    for (const LineDamage& damage : lineDamages()) EXPECT_GT(tried[damage.what], 0) << damage.what;
}

// A deck takes a state file from its execution folder, by the bare file name only, when the
// name is public (every name a restore asks for is registered as a used input file, which makes
// it public unless the deck's record marks it special) or while it may read files from disk;
// else from the cardpack, which holds none of these.
TEST(DeckObject, StateFilesFromDiskOnlyByTheirNameInTheExecutionFolder)
{
    testsupport::TempDir root;
    std::filesystem::create_directory(root.file("run"));
    for (const char* name : {"x.txt", "special.txt"}) {
        testsupport::writeFile(root.file(name), "WFCMD = 0.5\n");
        testsupport::writeFile(root.file("run/") + name, "WFCMD = 0.25\n");
    }
    ExecutionFolder here(root.file("run"));
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    TKI_deckFileEntry special;
    special.name = "../special";
    special.flag = true;
    usedInputFileRegistry()[special.name] = special;

    struct Case {
        const char* name;
        bool fromDisk;
        bool found;
    };
    const Case cases[] = {
        {"../x", true, true},          {"../x", false, true},           {"../missing", true, false},
        {"../special", false, false},  {"../special", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fromDisk ? " from disk" : ""));
        t.model.setValueReal("WFCMD", 0.125);
        bool threw = false;
        try {
            t.deck.RESTORE_STATE(c.name, c.fromDisk);
        } catch (const ERROR_INFO& error) {
            threw = true;
            EXPECT_EQ(error.errorCode(), 251);
        }
        EXPECT_EQ(threw, !c.found);
        EXPECT_EQ(t.model.getValueReal("WFCMD"), c.found ? 0.25 : 0.125);
        EXPECT_FALSE(t.model.deckDirectoryFiles);
    }
    usedInputFileRegistry().erase(special.name);
}

TEST(DeckObject, DeckEndInRunModeTwoWritesTheDeckOutputs)
{
    testsupport::TempDir folder;
    ExecutionFolder here(folder.path());
    TurbojetDeck t;
    ASSERT_TRUE(t.start());
    INTEG_solver* solver = t.model.getSolver();
    EXPECT_TRUE(solver->deckEnd());
    EXPECT_FALSE(fileExists("deck_outputs_blackbox.rpt")) << "run mode 0";

    t.model.runMode = 2;
    EXPECT_TRUE(solver->deckEnd());
    ASSERT_TRUE(fileExists("deck_outputs_blackbox.rpt"));
    std::set<std::string> written;
    std::istringstream lines(testsupport::readFile("deck_outputs_blackbox.rpt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != '\t') written.insert(line.substr(0, line.find(" = ")));
    }
    // Every output under the name its symbol is registered under (the derivative "N'." as N').
    std::set<std::string> outputs;
    for (const auto& entry : solver->deckConfigAddress()->vars) {
        if (entry.second.deckOutCode != 1) continue;
        MVC_symbol_info* symbol = solver->findSymbol(entry.first);
        ASSERT_NE(symbol, nullptr) << entry.first;
        outputs.insert(symbol->name());
    }
    EXPECT_EQ(outputs.count("N'"), 1u);
    EXPECT_GT(outputs.size(), 5u);
    EXPECT_EQ(written, outputs);
}

}  // namespace
