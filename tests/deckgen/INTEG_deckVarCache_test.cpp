// The deck's supplier configuration phase and variable cache on the turbojet sample deck: its
// configuration read out of its own cardpack, the name tables built from it against the symbols
// the model built from its own table, and the queries of the deck-variable table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "MVC/MVC_symbol_info.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "deckfiles/TKI_deckVar.h"
#include "solver/INTEG_solver.h"

namespace {

// Reduces a table to its names, so that tables can be compared by which variables they hold,
// whatever symbol pointers stand behind the names; the set also prints readably when a comparison
// fails.
std::set<std::string> keys(const INTEG_deck::t_symbols& table)
{
    std::set<std::string> names;
    for (const auto& entry : table) names.insert(entry.first);
    return names;
}

// The turbojet model with its solver, the deck around it and the configuration read into the
// solver's record (the first start-up phase), the cache not built yet.
struct TurbojetDeck {
    // Runs the first start-up phase and stops short of the cache, so that a test can edit the
    // configuration before it builds. The checks here are EXPECT ones because gtest's ASSERT
    // macros return from the function and cannot be used in a constructor.
    TurbojetDeck() : model(&tesk_tj1::setUpModel, gentest::tj1Deck()), deck(&model)
    {
        // The file store is shared by the whole process; what an earlier test loaded has to go
        // before this cardpack comes in.
        TKI_deckFileStore::clear();
        std::string errors;
        EXPECT_TRUE(loadCardpack(true, gentest::joinChunks(gentest::tj1Deck().cardpack), cardpackKeyText(), "",
                                 errors))
            << errors;
        solver = model.getSolver();
        // A pointer into the solver's own record, not a copy: edits a test makes through config
        // are what the next build sees.
        config = solver->deckConfigAddress();
        // The phase's progress lines go to the model's screen.
        const std::size_t before = capturedScreen().size();
        // The screen text accumulates over the process, so the length taken before the call marks
        // where this phase's lines begin.
        loaded = deck.deck_loadSupplierConfig(config, errors);
        progress = capturedScreen().substr(before);
        EXPECT_TRUE(loaded) << errors;
        // The build works from the table the deck points at. With this pointer null it still
        // succeeds, but leaves the tables empty, as one of the edited cases shows.
        deck.deckVarMap = &config->vars;
    }
    // Builds the name tables from the current configuration and may be called repeatedly. The
    // error text is expected empty even when the build returns false: a configured name without a
    // symbol is reported by the result alone.
    bool buildCache()
    {
        std::string error;
        const bool built = deck.deck_createVarCache(config, error);
        EXPECT_EQ(error, "");
        return built;
    }

    // The order of these two members matters: the deck is constructed with the model's address,
    // and on destruction it goes before the model it refers to.
    gentest::DeckModel model;
    INTEG_deck deck;
    INTEG_solver* solver = nullptr;
    TKI_deckConfig* config = nullptr;
    bool loaded = false;
    std::string progress;
};

TEST(DeckVarCache, TurbojetConfigurationGivesItsPublicInputsAndOutputs)
{
    TurbojetDeck t;
    EXPECT_EQ(t.progress,
              "Deck: [INITIAL] begin reading cardpack - phase1...\n"
              "Deck: [INITIAL] end of reading cardpack - phase1.\n");
    EXPECT_EQ(t.config->vars.size(), 45u);
    ASSERT_TRUE(t.buildCache());

    // Derivatives are configured with a closing dot ("N'."): the deck makes their entries, which
    // share the derivative's storage.
    EXPECT_EQ(keys(t.deck.derivativeAliases), (std::set<std::string>{"N'.", "WFA'."}));
    // The solver finds the model's derivative under the dotted name too. The deck's entry must be
    // a different object with the same value address, so that a value written through one is seen
    // through the other.
    for (const auto& alias : t.deck.derivativeAliases) {
        MVC_symbol_info* derivative = t.solver->findSymbol(alias.first);
        ASSERT_NE(derivative, nullptr) << alias.first;
        EXPECT_NE(alias.second, derivative);
        EXPECT_EQ(alias.second->deckVarValueAddress(), derivative->deckVarValueAddress()) << alias.first;
    }

    // Every configured variable is linked to its record (a symbol that two configured names reach,
    // an alias and its variable, keeps the record of the later name); the tables hold the model's
    // own entries, or the deck's for the derivatives.
    std::map<MVC_symbol_info*, const TKI_deckVar*> linked;
    // Picks the symbol the tables should hold for a configured name: the deck's own entry when the
    // name ends in a dot, otherwise the model's. A dotted name without an entry yields null, which
    // the assertion in the first loop catches.
    auto symbolOf = [&t](const std::string& name) {
        return name.back() == '.' ? t.deck.derivativeAliases[name] : t.solver->findSymbol(name);
    };
    // A first pass over all names is needed because the record a symbol ends up with is known only
    // after the last name that reaches it. The map runs in name order and later assignments
    // overwrite earlier ones: FN and THRUST reach the same symbol, THRUST sorts after FN, so the
    // symbol keeps THRUST's record.
    for (auto& entry : t.config->vars) {
        MVC_symbol_info* symbol = symbolOf(entry.first);
        ASSERT_NE(symbol, nullptr) << entry.first;
        linked[symbol] = &entry.second;
    }
    EXPECT_EQ(&t.solver->findSymbol("FN")->deckVarRecord(), &t.config->vars.at("THRUST"));
    for (auto& entry : t.config->vars) {
        MVC_symbol_info* symbol = symbolOf(entry.first);
        EXPECT_EQ(&symbol->deckVarRecord(), linked[symbol]) << entry.first;
        const bool in = entry.second.deckIn == "PUBLIC", out = entry.second.deckOut == "PUBLIC";
        // One public direction is enough to enter the public table, while the input and output
        // tables follow their own direction.
        EXPECT_EQ(t.deck.publicVars.count(entry.first), in || out ? 1u : 0u) << entry.first;
        EXPECT_EQ(t.deck.inputVars.count(entry.first), in ? 1u : 0u) << entry.first;
        EXPECT_EQ(t.deck.outputVars.count(entry.first), out ? 1u : 0u) << entry.first;
        // Indexing a map inserts a missing name, so the lookup is made only for names that belong
        // in the table; otherwise the check itself would add private variables to it.
        if (in || out) {
            EXPECT_EQ(t.deck.publicVars[entry.first], symbol) << entry.first;
        }
    }
    // The loop above would also pass if nothing were public; these two names pin down one real
    // input and one real output.
    EXPECT_TRUE(t.deck.inputVars.count("WFCMD") && t.deck.outputVars.count("FN"));
    // The two boundaries with a bound law and no value of their own.
    EXPECT_EQ(keys(t.deck.boundaryLawInputs), (std::set<std::string>{"P0", "T0"}));

    // A second build gives the same tables.
    const auto inputs = keys(t.deck.inputVars);
    ASSERT_TRUE(t.buildCache());
    EXPECT_EQ(keys(t.deck.inputVars), inputs);
}

// Edited configurations: what each change does to the tables.
TEST(DeckVarCache, ConfigurationCasesAsOneTable)
{
    // One edited configuration: edit changes a deck whose cache has already been built once,
    // result is what the second build must return, and check looks at the tables afterwards.
    struct Case {
        const char* label;
        std::function<void(TurbojetDeck&)> edit;
        bool result;
        std::function<void(TurbojetDeck&)> check;
    };
    const std::vector<Case> cases = {
        {"an OPC UA deck gets the time variables as public inputs and outputs",
         [](TurbojetDeck& t) { t.config->type = "deck_opcua"; }, true,
         [](TurbojetDeck& t) {
             for (const char* name : {"TIME", "TSTOP", "CINT"}) {
                 // An ASSERT inside a lambda leaves just the lambda; here it keeps the indexing
                 // below from creating the record it is meant to find.
                 ASSERT_EQ(t.config->vars.count(name), 1u) << name;
                 EXPECT_EQ(t.config->vars[name].type, "REAL");
                 EXPECT_TRUE(t.deck.inputVars.count(name) && t.deck.outputVars.count(name)) << name;
                 EXPECT_EQ(t.deck.inputVars[name], t.solver->findSymbol(name)) << name;
             }
         }},
        {"an OPC UA deck keeps a configured TIME record",
         [](TurbojetDeck& t) {
             t.config->type = "deck_opcua";
             TKI_deckVar time;
             // The key in the map and the name in the record are separate, so both are set. The
             // unusual type and the private visibility would be lost if the build overwrote the
             // record with its own.
             time.name = "TIME";
             time.type = "MINE";
             time.setDeckIn("PRIVATE");
             time.setDeckOut("PRIVATE");
             t.config->vars["TIME"] = time;
         },
         true,
         [](TurbojetDeck& t) {
             EXPECT_EQ(t.config->vars["TIME"].type, "MINE");
             EXPECT_EQ(t.deck.publicVars.count("TIME"), 0u);
             // The time variables are filled in name by name: a configured TIME does not keep
             // TSTOP from being added.
             EXPECT_EQ(t.deck.inputVars.count("TSTOP"), 1u);
         }},
        {"another deck type adds nothing", [](TurbojetDeck& t) { t.config->type = "deck_opcuax"; }, true,
         [](TurbojetDeck& t) { EXPECT_EQ(t.config->vars.count("TIME"), 0u); }},
        {"a private input that is a public output is an output only",
         [](TurbojetDeck& t) { t.config->vars["WFCMD"].setDeckIn("PRIVATE"), t.config->vars["WFCMD"].setDeckOut("PUBLIC"); },
         true,
         [](TurbojetDeck& t) {
             EXPECT_EQ(t.deck.publicVars.count("WFCMD"), 1u);
             EXPECT_EQ(t.deck.outputVars.count("WFCMD"), 1u);
             EXPECT_EQ(t.deck.inputVars.count("WFCMD"), 0u);
         }},
        {"the visibility words are compared exactly",
         [](TurbojetDeck& t) { t.config->vars["WFCMD"].deckIn = "public", t.config->vars["WFCMD"].deckOut = "NO"; }, true,
         [](TurbojetDeck& t) { EXPECT_EQ(t.deck.publicVars.count("WFCMD"), 0u); }},
        {"a boundary with a bound law and a value of its own is no bound-law input",
         [](TurbojetDeck& t) { t.config->vars["T0"].value = "288.15"; }, true,
         [](TurbojetDeck& t) {
             EXPECT_EQ(keys(t.deck.boundaryLawInputs), (std::set<std::string>{"P0"}));
             // The value takes T0 out of the bound-law inputs, but its visibility still makes it
             // an ordinary public input.
             EXPECT_EQ(t.deck.inputVars.count("T0"), 1u);
         }},
        {"a name ending in '.' gets an entry of the deck sharing the variable's storage",
         [](TurbojetDeck& t) {
             // Copying N's record gives the dotted name the same visibility, so both names are
             // expected among the inputs, N with the model's symbol and "N." with the deck's.
             TKI_deckVar record = t.config->vars["N"];
             record.name = "N.";
             t.config->vars["N."] = record;
         },
         true,
         [](TurbojetDeck& t) {
             ASSERT_EQ(t.deck.derivativeAliases.count("N."), 1u);
             MVC_symbol_info* alias = t.deck.derivativeAliases["N."];
             EXPECT_NE(alias, t.solver->findSymbol("N"));
             EXPECT_EQ(alias->deckVarValueAddress(), t.solver->findSymbol("N")->deckVarValueAddress());
             EXPECT_EQ(&alias->deckVarRecord(), &t.config->vars["N."]);
             EXPECT_EQ(t.deck.inputVars["N."], alias);
             EXPECT_EQ(t.deck.inputVars["N"], t.solver->findSymbol("N"));
         }},
        {"a configured name without a symbol stops the build, keeping what was entered",
         [](TurbojetDeck& t) { t.config->vars["NOSUCH"] = t.config->vars["N"]; }, false,
         [](TurbojetDeck& t) {
             EXPECT_EQ(t.deck.inputVars.count("N"), 1u);        // before it in name order
             // WFCMD was in the table after the first build, so its absence shows two things: the
             // tables are emptied before the build starts, and the build ends at NOSUCH, which
             // sorts between N and WFCMD.
             EXPECT_EQ(t.deck.inputVars.count("WFCMD"), 0u);    // after it
         }},
        {"a model run as an FMI instance keeps the tables empty", [](TurbojetDeck& t) { t.model.runMode = 5; }, true,
         [](TurbojetDeck& t) { EXPECT_TRUE(t.deck.publicVars.empty()); }},
        {"a thin model keeps the tables empty", [](TurbojetDeck& t) { t.model.runMode = 4; }, true,
         [](TurbojetDeck& t) { EXPECT_TRUE(t.deck.publicVars.empty()); }},
        {"without a deck-variable table the tables stay empty", [](TurbojetDeck& t) { t.deck.deckVarMap = nullptr; },
         true, [](TurbojetDeck& t) { EXPECT_TRUE(t.deck.publicVars.empty() && t.deck.inputVars.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new model and deck for each case, so that no edit reaches the next one.
        TurbojetDeck t;
        // The tables must be full before the edit; otherwise the cases that expect empty tables
        // would pass even if the second build cleared nothing.
        ASSERT_TRUE(t.buildCache());  // a cache built before is emptied by the next build
        c.edit(t);
        EXPECT_EQ(t.buildCache(), c.result);
        c.check(t);
    }
}

TEST(DeckVarCache, UnreadableConfigurationFailsThePhaseWithTheReadersMessage)
{
    TurbojetDeck t;
    // With the store emptied after the fixture has loaded it, the phase has no configuration to
    // read. The closing progress line is still expected on this failing path.
    TKI_deckFileStore::clear();
    TKI_deckConfig config;
    std::string errors = "earlier\n";
    const std::size_t before = capturedScreen().size();
    EXPECT_FALSE(t.deck.deck_loadSupplierConfig(&config, errors));
    EXPECT_NE(capturedScreen().substr(before).find("end of reading cardpack - phase1."), std::string::npos);
    EXPECT_EQ(errors.rfind("earlier\n", 0), 0u);
    // The earlier text is 8 characters long with its line end, so a longer result that still
    // begins with it means the reader's message was appended, not put in its place.
    EXPECT_GT(errors.size(), 8u);
}

TEST(DeckVarCache, QueriesOfTheDeckVariableTable)
{
    TurbojetDeck t;
    // The model layer fills varsByIndex; here in the order of three names.
    t.config->varsByIndex = {&t.config->vars["WFCMD"], &t.config->vars["ALT"], &t.config->vars["FN"]};
    const int size = static_cast<int>(t.config->vars.size());
    EXPECT_EQ(t.deck.deckGetVarsSize(), size);

    struct ByIndex {
        int index;
        bool found;
        const char* name;
    };
    // This overload counts from one through varsByIndex: with three entries, 1 gives WFCMD and 3
    // gives FN, while 0 and 4 are refused and leave the record's name empty.
    for (const ByIndex& c : std::vector<ByIndex>{{0, false, ""}, {-1, false, ""}, {1, true, "WFCMD"}, {3, true, "FN"},
                                                 {4, false, ""}}) {
        TKI_deckVar out;
        EXPECT_EQ(t.deck.deckGetVarsItemByIndex(c.index, out), c.found) << c.index;
        EXPECT_EQ(out.name, c.name) << c.index;
    }
    // The overload that also returns the name counts from zero through the table in name order: 0
    // is A8, size - 1 is the last name, and size itself is refused.
    for (const ByIndex& c : std::vector<ByIndex>{{0, true, "A8"}, {size - 1, true, t.config->vars.rbegin()->first.c_str()},
                                                 {size, false, ""}, {-1, false, ""}, {-2, false, ""}}) {
        std::string name;
        TKI_deckVar out;
        EXPECT_EQ(t.deck.deckGetVarsItemByIndex(c.index, name, out), c.found) << c.index;
        EXPECT_EQ(name, c.name) << c.index;
        EXPECT_EQ(out.name, c.name) << c.index;
    }

    TKI_deckVar out;
    EXPECT_TRUE(t.deck.deckGetVarsItemByName("WFCMD", out));
    EXPECT_EQ(out.deckIn, t.config->vars["WFCMD"].deckIn);
    EXPECT_FALSE(t.deck.deckGetVarsItemByName("wfcmd", out));

    // The stale entry shows that the answer replaces the caller's map and is not merged into it.
    std::map<std::string, TKI_deckVar> all = {{"stale", TKI_deckVar()}};
    ASSERT_TRUE(t.deck.deckGetVars(all));
    EXPECT_EQ(all.size(), t.config->vars.size());
    EXPECT_EQ(all.count("stale"), 0u);
    // The deck's own table passed as the target: clearing the target before copying would lose all
    // records, so the size is compared with the copy taken just before.
    EXPECT_TRUE(t.deck.deckGetVars(t.config->vars));
    EXPECT_EQ(t.config->vars.size(), all.size());

    // A deck without a model's solver answers nothing.
    INTEG_deck bare(nullptr);
    EXPECT_EQ(bare.deckGetVarsSize(), 0);
    EXPECT_FALSE(bare.deckGetVarsItemByName("WFCMD", out));
    EXPECT_FALSE(bare.deckGetVars(all));
}

TEST(DeckVarCache, BasicConfigurationTextsAreReadAfresh)
{
    TurbojetDeck t;
    // The call may drop the table of the process deck, so the global has to point at this deck for
    // the effect to be seen here.
    processDeck = &t.deck;
    // Six filled texts, in the order supplier, customer, subject, version, description, help; the
    // old content shows whether a call really rewrites them.
    std::vector<std::string> texts(6, "old");
    EXPECT_TRUE(t.deck.deckLoadConfigBasic(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]));
    EXPECT_EQ(texts, (std::vector<std::string>{t.config->supplier, t.config->customer, t.config->subject,
                                                t.config->version, t.config->description, t.config->help}));
    EXPECT_EQ(texts[3], "1.0.0");
    // Not a "deck_exegui" deck: the process deck keeps its table.
    EXPECT_EQ(processDeck->deckVarMap, &t.config->vars);

    // A "deck_exegui" configuration drops the process deck's table, so that a start-up reads it again.
    std::string configuration, errors;
    ASSERT_TRUE(readCardpackFile("tmp_deck_configuration", configuration, errors)) << errors;
    const std::size_t type = configuration.find("\"deck_exenogui\"");
    ASSERT_NE(type, std::string::npos);
    // The 15 characters replaced are the 13 of the old type and its two quotes. Searching with the
    // quotes matches the whole value, and the check before this keeps replace from throwing on a
    // position that was not found.
    configuration.replace(type, 15, "\"deck_exegui\"");
    testsupport::TempDir temp;
    testsupport::writeFile(temp.file("config.xml"), configuration);
    // The changed configuration goes through the generator's packing step, so that it is read back
    // from a real cardpack file like any other.
    const testsupport::CommandResult run =
        gentest::runGenerator("--pack-only --out " + testsupport::shellQuote(temp.file("out")) +
                              " tmp_deck_configuration=" + testsupport::shellQuote(temp.file("config.xml")));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The store still holds the first cardpack; it is emptied so that the configuration read next
    // can come from the new file alone.
    TKI_deckFileStore::clear();
    ASSERT_TRUE(loadCardpack(true, "", cardpackKeyText(), temp.file("out/deck.dat"), errors)) << errors;
    EXPECT_TRUE(t.deck.deckLoadConfigBasic(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]));
    EXPECT_EQ(texts[3], "1.0.0");
    EXPECT_EQ(processDeck->deckVarMap, nullptr);

    TKI_deckFileStore::clear();
    EXPECT_FALSE(t.deck.deckLoadConfigBasic(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]));
    // The texts held the values of the previous successful call, so empty ones show that a failed
    // read clears them and leaves no old data behind.
    EXPECT_EQ(texts, std::vector<std::string>(6, ""));
    // The deck is local to this test; the global must not go on pointing at it after it is
    // destroyed.
    processDeck = nullptr;
}

}  // namespace
