// The deck's host interface on the square-root sample deck (y*y = XIN): a host's whole session
// through the exported functions with a factory of the test's own, the setters' and the metadata
// queries' rules as tables, the bounded text outputs, run failures, and the deck operations that
// go through the interface.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_value.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/ZELINT_deckAPI.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "solver/INTEG_solver.h"
#include "tesk_sqrt_ids.h"
#include "test_support.h"
#include "tiny_model.h"

// C linkage lets a function compiled as C be called from here under its plain name. The caller
// supplies both text buffers; the one test that uses it passes arrays of DECK_API_TEXT_SIZE and
// takes 0 as success.
extern "C" int hostSession(deckModelFactory factory, double xin, double* y, char* units, char* type);

namespace {

// The deck's model with its experiment: one steady solve. A test may make the experiment throw.
class SquareRootDeck : public TINY_model {
public:
    using TINY_model::TINY_model;
    // The steady solve's code and message are dropped here, so a solve that finds no root still
    // ends the experiment normally. Only a throw makes it end early. SeverityOfAFailedSteadyPoint
    // relies on this: its run returns 0 and the failure shows only in the severity.
    void runExperiment() override
    {
        // Counted before the possible throws, so a run that fails is counted too.
        ++runs;
        if (throwError) throw ERROR_INFO(8, 841, 2, 98, "", "the experiment stops here", ERROR_INFO::noKillpoint);
        // A plain character pointer, not an exception class: a handler for ERROR_INFO or
        // std::exception does not catch it. If both flags are set, the error record above is
        // thrown first.
        if (throwText) throw "a text thrown by the experiment";
        int code = 0;
        std::string message;
        STEADY(&code, &message);
    }
    // Lets a test prove that a refused call never reached the model: the count must stay as it
    // was.
    int runs = 0;
    bool throwError = false;
    bool throwText = false;
};

// The model deletes neither itself nor the manager it created: its owner does both.
struct ModelDeleter {
    void operator()(SquareRootDeck* model) const
    {
        // The manager's address is a member of the model, so it has to be read before the model is
        // deleted. The manager goes last, after the model that points to it.
        TKI_manager* manager = model->m_manager;
        delete model;
        delete manager;
    }
};
using OwnedModel = std::unique_ptr<SquareRootDeck, ModelDeleter>;

// The models the factory made; the test owns them, as a deck library's caller would.
std::vector<OwnedModel>& models()
{
    // The vector holds pointers, so when it grows the models stay where they are. The raw pointer
    // kept by the fixture therefore survives the making of a second model. Clearing the vector
    // destroys the models, which is why tests end the deck first.
    static std::vector<OwnedModel> made;
    return made;
}

// Where "deck.dat" would be looked for: beside this test program (there is none there).
void anchor() {}

// As a deck library's factory: the model prepared for the caller, its cardpack loaded once.
void* factory(bool ownManager, bool deck, const char* name, const char* installDir, bool, int mode)
{
    // The model is recorded before createThinModel is called, so models() owns it whatever mode is
    // asked for. The size of models() also tells the tests how often the factory ran.
    models().emplace_back(new SquareRootDeck(ownManager, deck, name, installDir));
    return models().back()->createThinModel(true, mode, &anchor);
}

// A deck object over the model, as the factory's mode 2 gives it, that counts its destruction.
class CountedDeck : public INTEG_deck {
public:
    using INTEG_deck::INTEG_deck;
    // Counting in the destructor shows when the interface gives up a deck it received from the
    // factory, and that it does so exactly once.
    ~CountedDeck() override { ++destroyed(); }
    // Returned by reference so that a test can set it to 0 before it starts; the count would
    // otherwise carry over from earlier tests in the same process.
    static int& destroyed()
    {
        static int n = 0;
        return n;
    }
};

// The factory above, but its mode-2 decks are counted ones.
void* countedDeckFactory(bool ownManager, bool deck, const char* name, const char* installDir, bool load, int mode)
{
    // Every other mode passes through unchanged, so only a request for a deck object gets a
    // counted one.
    if (mode != 2) return factory(ownManager, deck, name, installDir, load, mode);
    // The model is asked for with mode 0 and wrapped here. The factory hands back a void pointer,
    // so this cast is right only as long as mode 0 yields an INTEG_simula pointer.
    auto* model = static_cast<INTEG_simula*>(factory(ownManager, deck, name, installDir, load, 0));
    // The new deck is handed to the caller and recorded nowhere in this test program, unlike its
    // model, which models() keeps.
    return model != nullptr ? new CountedDeck(model) : nullptr;
}

// A factory that fails: it returns null and adds nothing to models(), so an initialisation given
// this factory has no model to work with.
void* noModel(bool, bool, const char*, const char*, bool, int)
{
    return nullptr;
}

// Returns the interface's current error text, empty when there is none. The 'x' makes a buffer
// that was never written differ from an empty message, so a call that succeeds without storing its
// terminator does not pass as "no error".
std::string errorMessage()
{
    char text[DECK_API_TEXT_SIZE];
    text[0] = 'x';
    EXPECT_EQ(deck_API_SAEARP4868_c4868getErrorMsg(text, 0), 0);
    return text;
}

// A failed read is reported but does not stop the test, since the fatal ASSERT macros cannot be
// used in a function that returns a value. The -1.0 then comes back, a value that none of the
// callers expects.
double readD(const char* name)
{
    double value = -1.0;
    EXPECT_EQ(deck_API_SAEARP4868_c4868getD(name, &value), 0) << name << ": " << errorMessage();
    return value;
}

// A host's session: the managed initialisation (as the deck's own entries start it), ended in
// TearDown; the models are released after the deck.
class HostInterface : public testing::Test {
protected:
    // The managed flag is set before the initialisation that depends on it. If an ASSERT fails
    // here, GoogleTest skips the test body but still runs TearDown, so the global state is cleaned
    // up in either case.
    void SetUp() override
    {
        deckManagedFlag = true;
        ASSERT_EQ(deck_API_SAEARP4868_c4868initProg(&factory, 0, 0), 0) << errorMessage();
        ASSERT_NE(processDeck, nullptr);
        ASSERT_EQ(models().size(), 1u);
        // Borrowed from models(), which stays the owner. It keeps pointing to the first model even
        // when a test makes a second one.
        model = models().back().get();
    }
    // Terminate is expected to return 0 here even when the test body has already ended the
    // session. The deck goes before the models because it refers to one, and the global flag is
    // put back to false so that the next test does not inherit it.
    void TearDown() override
    {
        EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
        EXPECT_EQ(processDeck, nullptr);
        models().clear();
        deckManagedFlag = false;
    }
    SquareRootDeck* model = nullptr;
};

TEST_F(HostInterface, SquareRootOfTwoThenTheSessionEnds)
{
    EXPECT_TRUE(processDeck->initialised);
    EXPECT_EQ(processDeck->model(), model);
    EXPECT_EQ(model->mainModel(), model);

    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("XIN", 2.0), 0) << errorMessage();
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0) << errorMessage();
    EXPECT_EQ(model->runs, 1);
    // The bound is relative: the solver's own tolerance times the exact root, about 1.41421.
    EXPECT_NEAR(readD("Y"), std::sqrt(2.0), model->TOLERANCE * std::sqrt(2.0));
    // No error in a clean run: 999 and 1.
    int severity = 0;
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 1);
    EXPECT_EQ(severity, 999);

    // A second managed initialisation of a ready deck is refused and marks no case; the model
    // may read no state file from disk afterwards.
    processDeck->currentCase = 4;
    // The case number above and this flag are first set to values the refused call has to change:
    // 4 must become -1 and true must become false. Starting from the expected values would prove
    // nothing.
    model->deckDirectoryFiles = true;
    EXPECT_EQ(deck_API_SAEARP4868_c4868initProg(&factory, 0, 0), 1);
    EXPECT_EQ(processDeck->currentCase, -1);
    EXPECT_FALSE(model->deckDirectoryFiles);
    // Still one model, so the refused initialisation did not call the factory again.
    EXPECT_EQ(models().size(), 1u);

    // After terminate every call fails, the model object itself is left to its owner.
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    EXPECT_EQ(processDeck, nullptr);
    char text[DECK_API_TEXT_SIZE];
    // The 5.0 and 5 are marks: a call that fails for want of a deck should not have stored a
    // result over them, which is checked for d below.
    double d = 5.0;
    float f = 5.0f;
    int i = 5;
    // Each call is wrapped in a lambda so that it runs in the loop, with its name at hand for the
    // failure message. The outputs are captured by reference and shared by several rows.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"setS", [] { return deck_API_SAEARP4868_c4868setS("XIN", "3"); }},
        {"setD", [] { return deck_API_SAEARP4868_c4868setD("XIN", 3.0); }},
        {"setF", [] { return deck_API_SAEARP4868_c4868setF("XIN", 3.0f); }},
        {"setI", [] { return deck_API_SAEARP4868_c4868setI("XIN", 3); }},
        {"getS", [&] { return deck_API_SAEARP4868_c4868getS("Y", text, sizeof text); }},
        {"getD", [&] { return deck_API_SAEARP4868_c4868getD("Y", &d); }},
        {"getF", [&] { return deck_API_SAEARP4868_c4868getF("Y", &f); }},
        {"getI", [&] { return deck_API_SAEARP4868_c4868getI("SPACOLLECT", &i); }},
        {"run", [] { return deck_API_SAEARP4868_c4868run(); }},
        {"reset", [] { return deck_API_SAEARP4868_cResetEngProgram(0, 0, 0); }},
        {"isValidParamName", [] { return deck_API_SAEARP4868_c4868isValidParamName("Y"); }},
        {"getDescription", [&] { return deck_API_SAEARP4868_c4868getDescription("Y", text); }},
        {"getDataType", [&] { return deck_API_SAEARP4868_c4868getDataType("Y", text); }},
        {"getUnits", [&] { return deck_API_SAEARP4868_c4868getUnits("Y", text); }},
        {"getSeverityMax", [&] { return deck_API_SAEARP4868_c4868getSeverityMax(0, &i); }},
        {"getErrorMsg", [&] { return deck_API_SAEARP4868_c4868getErrorMsg(text, 0); }},
        {"evalExpressionS", [&] { return deck_API_SAEARP4868_c4868evalExpressionS("1", text); }},
        {"evalExpressionD", [&] { return deck_API_SAEARP4868_c4868evalExpressionD("1", &d); }},
        {"evalExpressionF", [&] { return deck_API_SAEARP4868_c4868evalExpressionF("1", &f); }},
        {"evalExpressionI", [&] { return deck_API_SAEARP4868_c4868evalExpressionI("1", &i); }},
        {"getD1D (not offered)", [] { return deck_API_SAEARP4868_c4868getD1D(); }},
    };
    for (const auto& call : calls) EXPECT_EQ(call.second(), 1) << call.first;
    // Both getD and evalExpressionD were given d. Without a deck neither touches it, whereas a bad
    // expression on a live deck stores -999, as the table of setters and metadata shows.
    EXPECT_EQ(d, 5.0);
    // Called once more because later rows of the loop also received this buffer, so its content
    // after the loop need not come from getDataType.
    EXPECT_EQ(deck_API_SAEARP4868_c4868getDataType("Y", text), 1);
    EXPECT_STREQ(text, "UNDEF");
    // The model is still alive in models() although its deck is gone, so it can be asked: the run
    // refused after terminate did not reach it.
    EXPECT_EQ(model->runs, 1);
    // Ending a session that has already ended succeeds, which TearDown depends on when it
    // terminates again.
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
}

TEST_F(HostInterface, UnmanagedInitialisationReplacesTheDeckAndItsModel)
{
    // Moves XIN away from its default of 2.0, so that reading 2.0 later shows a fresh model and
    // not the old one.
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("XIN", 9.0), 0);
    EXPECT_EQ(deck_API_BINARY_init(&factory), 0) << errorMessage();
    EXPECT_FALSE(deckManagedFlag);
    ASSERT_EQ(models().size(), 2u);
    EXPECT_EQ(processDeck->model(), models().back().get());
    // The replaced model has not been destroyed, because models() owns it. Its address cannot have
    // been reused, so comparing the two pointers is meaningful.
    EXPECT_NE(processDeck->model(), model);
    // The new model starts from its defaults.
    EXPECT_EQ(readD("XIN"), 2.0);
    // Without a factory and without a deck there is nothing to initialise.
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    // Two ways to have no model: no factory at all, and a factory that returns null. Both must
    // give 1 and leave no process deck behind.
    EXPECT_EQ(deck_API_SAEARP4868_c4868initProg(nullptr, 0, 0), 1);
    EXPECT_EQ(deck_API_SAEARP4868_c4868initProg(&noModel, 0, 0), 1);
    EXPECT_EQ(processDeck, nullptr);
}

// Every function the two headers declare is exported by the shared runtime under its own,
// unmangled name; the runtime exports no other entry of the interface.
TEST(HostInterfaceExports, HeadersAndSharedRuntimeAgree)
{
    std::set<std::string> declared;
    // Captures the whole function name from a declaration. The match is textual, so a declaration
    // laid out differently, for instance with a line break after int, would not be found and the
    // count below would drop.
    const std::regex function("ZELINT_API int (deck_API_[A-Za-z0-9_]+)\\(");
    // Functions that are not offered are declared through a macro whose argument is only the last
    // part of the name; the common prefix is added when the name is collected.
    const std::regex unoffered("DECK_API_UNOFFERED\\(([A-Za-z0-9]+)\\);");
    for (const char* header : {"/sources/deck/ZELINT_deckAPI.h", "/sources/deck/INTEG_deckARP4868.h",
                               "/sources/deck/INTEG_deckAS4191Tables.h"}) {
        // The text has to live in a named variable, since the regex iterators below keep pointing
        // into it while they advance.
        const std::string text = testsupport::readFile(std::string(TEST_SOURCE_ROOT) + header);
        for (std::sregex_iterator it(text.begin(), text.end(), function), end; it != end; ++it)
            declared.insert((*it)[1]);
        for (std::sregex_iterator it(text.begin(), text.end(), unoffered), end; it != end; ++it)
            declared.insert("deck_API_SAEARP4868_c4868" + (*it)[1].str());
    }
    // 25 offered, 45 not offered, 10 on an explicit deck, the exchange-table initialisation
    EXPECT_EQ(declared.size(), 81u);
    // Lists the dynamic symbols the library defines itself, leaving out those it merely imports.
    const auto listed = testsupport::runCommand("nm -D --defined-only " + testsupport::shellQuote(ZELINT_RUNTIME_LIBRARY));
    ASSERT_EQ(listed.exitCode, 0);
    std::set<std::string> exported;
    std::istringstream lines(listed.output);
    // Each line holds an address, a type letter and a name. Only type T, a global function in the
    // code section, counts, so a mangled C++ name or a data symbol does not enter the set.
    for (std::string address, type, name; lines >> address >> type >> name;)
        if (name.rfind("deck_API_", 0) == 0 && type == "T") exported.insert(name);
    // Comparing whole sets catches both directions: a declared function that is not exported, and
    // an exported one that no header declares.
    EXPECT_EQ(exported, declared);
    // B marks global data that starts as zero, so the flag is exported as a variable under its
    // plain name and is false when the library loads.
    EXPECT_NE(listed.output.find(" B deckManagedFlag\n"), std::string::npos);
}

TEST(HostInterfaceFromC, SessionOfAPlainCHost)
{
    double y = 0.0;
    // The question marks differ from the expected "-" and "D", so texts that were never filled in
    // fail the comparison.
    char units[DECK_API_TEXT_SIZE] = "?", type[DECK_API_TEXT_SIZE] = "?";
    EXPECT_EQ(hostSession(&factory, 2.0, &y, units, type), 0);
    // The session runs inside the C function and the model is not at hand here, so a fixed
    // relative bound of 1e-6 replaces the model's own tolerance.
    EXPECT_NEAR(y, std::sqrt(2.0), 1e-6 * std::sqrt(2.0));
    EXPECT_STREQ(units, "-");
    EXPECT_STREQ(type, "D");
    models().clear();
}

// The server mode's initialisation: the factory's deck object (mode 2) becomes the process deck
// and is released with it.
TEST(HostInterfaceServerMode, FactoryDeckIsInitialisedOnce)
{
    // This test does not use the fixture, so it first removes any deck and models left by an
    // earlier one. The result is ignored, as there may be nothing to end.
    deck_API_SAEARP4868_c4868terminate();
    models().clear();
    CountedDeck::destroyed() = 0;
    EXPECT_EQ(deck_API_OPCUA_init(&countedDeckFactory, 0, 0), 0);
    ASSERT_NE(processDeck, nullptr);
    ASSERT_EQ(models().size(), 1u);
    EXPECT_EQ(processDeck->model(), models().back().get());
    EXPECT_TRUE(processDeck->initialised);
    EXPECT_TRUE(processDeck->model()->deck);
    EXPECT_TRUE(processDeck->model()->deckDirectoryFiles) << "the server deck reads state files from disk";
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("XIN", 25.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    EXPECT_NEAR(readD("Y"), 5.0, 1e-6);
    // A second initialisation is refused while the deck is ready. The factory is not asked for
    // another model, and the deck in use is not destroyed.
    EXPECT_EQ(deck_API_OPCUA_init(&countedDeckFactory, 0, 0), 1);
    EXPECT_EQ(models().size(), 1u);
    EXPECT_EQ(CountedDeck::destroyed(), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    EXPECT_EQ(processDeck, nullptr);
    // The process deck owned the factory's deck object, so terminate destroyed it. The model was
    // not part of that and is released separately below.
    EXPECT_EQ(CountedDeck::destroyed(), 1);
    models().clear();
}

// Setters and metadata as one table: each row one call and what it must leave behind.
TEST_F(HostInterface, SettersAndMetadataAsOneTable)
{
    INTEG_solver* solver = model->getSolver();
    // These references reach into the model's own storage, so a row can check what was written
    // without relying on one of the getters under test.
    double& xin = model->unkR[tesk_sqrt::UNKR_XIN];
    std::int32_t& spacollect = model->unkI[tesk_sqrt::UNKI_SPACOLLECT];
    // An enumeration made a deck input, to show that a numeric write never lands in it.
    processDeck->inputVars["IMETHOD"] = solver->findSymbol("IMETHOD");
    // Kept to compare with after the refused writes, so the test does not depend on which value is
    // the default.
    const int imethod = model->IMETHOD;

    // One row is run in three steps: the call and its result, then the check of what it left
    // behind, then the error text.
    struct Row {
        const char* what;
        std::function<int()> call;
        int result;
        std::function<bool()> after;
        const char* messagePart;  // in getErrorMsg afterwards; null: the message is empty
    };
    char text[DECK_API_TEXT_SIZE];
    // Shared by the rows, so a value stays until another row overwrites it. Rows that check for an
    // untouched or cleared output therefore put a mark there first, such as 8.0 or 'x'.
    double d = 0.0;
    float f = 0.0f;
    int i = 0;
    // The rows run in order and build on each other. XIN goes 3.0, 0.5, 4.25 and then stays, so
    // the expressions work on 4.25: minus 1.35 is 2.9, stored as 2, and the reverse is -2.9,
    // stored as -2 and not -3, which is truncation towards zero. A capacity of 3 leaves "4." plus
    // the terminator. The values compared with == are exact in binary, such as 4.25 / 4 = 1.0625.
    // A row inserted or moved can change what later rows expect.
    const std::vector<Row> rows = {
        {"setI stores an integer into a REAL input", [] { return deck_API_SAEARP4868_c4868setI("XIN", 3); }, 0,
         [&] { return xin == 3.0; }, nullptr},
        {"setD truncates for an INTEGER input", [] { return deck_API_SAEARP4868_c4868setD("SPACOLLECT", 2.9); }, 0,
         [&] { return spacollect == 2; }, nullptr},
        {"setD of NaN is refused by an INTEGER input",
         [] { return deck_API_SAEARP4868_c4868setD("SPACOLLECT", std::nan("")); }, 1,
         [&] { return spacollect == 2; }, "SPACOLLECT"},
        {"setF widens", [] { return deck_API_SAEARP4868_c4868setF("XIN", 0.5f); }, 0, [&] { return xin == 0.5; },
         nullptr},
        {"setS converts the text", [] { return deck_API_SAEARP4868_c4868setS("XIN", "4.25"); }, 0,
         [&] { return xin == 4.25; }, nullptr},
        {"setS refuses a text that is no number", [] { return deck_API_SAEARP4868_c4868setS("XIN", "abc"); }, 1,
         [&] { return xin == 4.25; }, "abc"},
        {"unknown name", [] { return deck_API_SAEARP4868_c4868setD("NOPE", 1.0); }, 1, [] { return true; },
         "NOPE"},
        {"a model variable outside the deck's configuration",
         [] { return deck_API_SAEARP4868_c4868setD("TOLERANCE", 1.0); }, 1, [&] { return model->TOLERANCE != 1.0; },
         "TOLERANCE"},
        {"a name ending in '.' changes nothing", [] { return deck_API_SAEARP4868_c4868setD("XIN.", 7.0); }, 0,
         [&] { return xin == 4.25; }, nullptr},
        {"... even without such a variable", [] { return deck_API_SAEARP4868_c4868setS("NOPE.", "1"); }, 0,
         [] { return true; }, nullptr},
        {"setD refuses an enumeration input", [] { return deck_API_SAEARP4868_c4868setD("IMETHOD", 2.0); }, 1,
         [&] { return model->IMETHOD == imethod; }, "IMETHOD"},
        {"setI refuses it too", [] { return deck_API_SAEARP4868_c4868setI("IMETHOD", 2); }, 1,
         [&] { return model->IMETHOD == imethod; }, "IMETHOD"},
        {"TIME is writable without being a deck input", [] { return deck_API_SAEARP4868_c4868setD("TIME", 1.5); },
         0, [&] { return model->TIME == 1.5; }, nullptr},
        {"and readable", [&] { return deck_API_SAEARP4868_c4868getD("TIME", &d); }, 0, [&] { return d == 1.5; },
         nullptr},
        {"getI of a REAL output", [&] { return deck_API_SAEARP4868_c4868getI("Y", &i); }, 1, [&] { return i == 0; },
         "Y"},
        {"getI of an INTEGER output", [&] { return deck_API_SAEARP4868_c4868getI("SPACOLLECT", &i); }, 0,
         [&] { return i == 2; }, nullptr},
        {"getF of an unknown name stores 0", [&] { f = 8.0f; return deck_API_SAEARP4868_c4868getF("NOPE", &f); }, 1,
         [&] { return f == 0.0f; }, "NOPE"},
        {"getD of an unknown name leaves the output", [&] { d = 8.0; return deck_API_SAEARP4868_c4868getD("NOPE", &d); },
         1, [&] { return d == 8.0; }, "NOPE"},
        {"getS truncates to its capacity", [&] { return deck_API_SAEARP4868_c4868getS("XIN", text, 3); }, 0,
         [&] { return std::string(text) == "4."; }, nullptr},
        {"getS with no room", [&] { return deck_API_SAEARP4868_c4868getS("XIN", text, 0); }, 1, [] { return true; },
         "capacity"},
        {"getDataType of a REAL", [&] { return deck_API_SAEARP4868_c4868getDataType("Y", text); }, 0,
         [&] { return std::string(text) == "D"; }, nullptr},
        {"getDataType of an INTEGER", [&] { return deck_API_SAEARP4868_c4868getDataType("SPACOLLECT", text); }, 0,
         [&] { return std::string(text) == "I"; }, nullptr},
        {"getDataType of an unknown name", [&] { return deck_API_SAEARP4868_c4868getDataType("NOPE", text); }, 1,
         [&] { return std::string(text) == "UNDEF"; }, "NOPE"},
        {"getDescription is empty", [&] { text[0] = 'x'; return deck_API_SAEARP4868_c4868getDescription("Y", text); },
         0, [&] { return text[0] == '\0'; }, nullptr},
        {"getDescription of an unknown name",
         [&] { text[0] = 'x'; return deck_API_SAEARP4868_c4868getDescription("NOPE", text); }, 1,
         [&] { return text[0] == '\0'; }, "NOPE"},
        {"getUnits of an unknown name leaves the buffer",
         [&] { text[0] = 'x'; return deck_API_SAEARP4868_c4868getUnits("NOPE", text); }, 1,
         [&] { return text[0] == 'x'; }, "NOPE"},
        {"isValidParamName of an input", [] { return deck_API_SAEARP4868_c4868isValidParamName("XIN"); }, 0,
         [] { return true; }, nullptr},
        {"TIME is no parameter of this deck", [] { return deck_API_SAEARP4868_c4868isValidParamName("TIME"); }, 1,
         [] { return true; }, "TIME"},
        {"evalExpressionI of 2.9", [&] { return deck_API_SAEARP4868_c4868evalExpressionI("XIN - 1.35", &i); }, 0,
         [&] { return i == 2; }, nullptr},
        {"evalExpressionI of -2.9", [&] { return deck_API_SAEARP4868_c4868evalExpressionI("1.35 - XIN", &i); }, 0,
         [&] { return i == -2; }, nullptr},
        {"evalExpressionD", [&] { return deck_API_SAEARP4868_c4868evalExpressionD("XIN * 2", &d); }, 0,
         [&] { return d == 8.5; }, nullptr},
        {"evalExpressionS", [&] { return deck_API_SAEARP4868_c4868evalExpressionS("XIN / 4", text); }, 0,
         [&] { return std::string(text) == "1.0625"; }, nullptr},
        {"a bad expression: I", [&] { return deck_API_SAEARP4868_c4868evalExpressionI("XIN +* 2", &i); }, 1,
         [&] { return i == -999; }, "XIN +* 2"},
        {"a bad expression: D", [&] { return deck_API_SAEARP4868_c4868evalExpressionD("NOPE + 1", &d); }, 1,
         [&] { return d == -999.0; }, "NOPE + 1"},
        {"a bad expression: F", [&] { return deck_API_SAEARP4868_c4868evalExpressionF("(", &f); }, 1,
         [&] { return f == -999.0f; }, "("},
        {"a bad expression: S", [&] { text[0] = 'x'; return deck_API_SAEARP4868_c4868evalExpressionS("(", text); },
         1, [&] { return text[0] == '\0'; }, "("},
        {"a null name", [] { return deck_API_SAEARP4868_c4868setD(nullptr, 1.0); }, 1, [] { return true; }, "null"},
        {"a null output", [] { return deck_API_SAEARP4868_c4868getD("Y", nullptr); }, 1, [] { return true; }, "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(), row.result);
        EXPECT_TRUE(row.after());
        // Read after every row, also the successful ones. A success that follows a refusal must
        // show an empty text, so each call has to clear the message of the one before.
        const std::string message = errorMessage();
        if (row.messagePart == nullptr)
            EXPECT_EQ(message, "");
        else
            EXPECT_NE(message.find(row.messagePart), std::string::npos) << message;
    }
    // Takes out the entry added above, so the deck ends the test with its own set of inputs.
    processDeck->inputVars.erase("IMETHOD");
}

TEST_F(HostInterface, BooleanInputsTakeAnyNonZeroAsTrue)
{
    // The sample deck has no BOOLEAN input: a built-in one is made an input and an output.
    const std::string name = "FOLLOW_RT";
    MVC_symbol_info* symbol = model->getSolver()->findSymbol(name);
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->type(), BOOLEAN);
    // Entered in both maps because the test writes the variable as an input and reads it back as
    // an output.
    processDeck->inputVars[name] = symbol;
    processDeck->outputVars[name] = symbol;
    // Neither 0 nor 1, so a getter that stores nothing cannot look like a right answer.
    int value = -1;
    double real = -1.0;
    // 0.25 would become 0 if it were truncated as for an INTEGER input. Reading back 1 shows that
    // the value is compared with zero instead.
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD(name.c_str(), 0.25), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getI(name.c_str(), &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setI(name.c_str(), 0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getD(name.c_str(), &real), 0);
    EXPECT_EQ(real, 0.0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setI(name.c_str(), -7), 0);
    // Asks the symbol directly, so a negative number is shown to be stored as true and not merely
    // reported so by a getter.
    EXPECT_TRUE(symbol->valueAsBoolean());
    processDeck->inputVars.erase(name);
    processDeck->outputVars.erase(name);
}

TEST_F(HostInterface, LongTextsStayInsideTheBuffers)
{
    // Supplier texts of 500 characters through buffers of exactly 208 bytes (ASan watches them).
    TKI_deckConfig& config = *model->getSolver()->deckConfigAddress();
    config.supplier = std::string(500, 's');
    config.customer = std::string(500, 'c');
    config.subject = std::string(500, 'j');
    config.version = std::string(500, 'v');
    // Allocated on the heap with exactly the documented size, so a write of even one byte too many
    // lands outside the block, where the address sanitizer reports it.
    std::unique_ptr<char[]> name(new char[DECK_API_PROGRAM_INFO_SIZE]);
    std::unique_ptr<char[]> information(new char[DECK_API_PROGRAM_INFO_SIZE]);
    std::unique_ptr<char[]> version(new char[DECK_API_PROGRAM_INFO_SIZE]);
    ASSERT_EQ(deck_API_SAEARP4868_cProgramInfo(&factory, name.get(), information.get(), version.get(), 0), 0);
    EXPECT_EQ(models().size(), 1u);  // the loaded deck is used
    EXPECT_TRUE(processDeck->programInfoDone);
    // 207 characters and the terminator fill the 208 bytes. "Supplier: " takes 10 of them, which
    // leaves 197 of the 500 letters; the customer and subject lines are cut off entirely.
    EXPECT_EQ(std::string(information.get()), ("Supplier: " + std::string(500, 's')).substr(0, 207));
    EXPECT_EQ(std::string(version.get()), std::string(207, 'v'));
    EXPECT_NE(std::string(name.get()).find(" 7.0.8 DECK."), std::string::npos);

    // A message of over 2,000 characters through a buffer of 1,024.
    const std::string longName(2000, 'n');
    // The refusal quotes the unknown name, and that is what makes the message this long.
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD(longName.c_str(), 1.0), 1);
    std::unique_ptr<char[]> message(new char[DECK_API_TEXT_SIZE]);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getErrorMsg(message.get(), 0), 0);
    EXPECT_EQ(std::string(message.get()).size(), 1023u);
    // Only the copy handed to the host is cut. The deck keeps the full message, and the copy must
    // be its beginning.
    EXPECT_EQ(processDeck->lastMessage.substr(0, 1023), message.get());
}

TEST_F(HostInterface, ProgramInformationTextsOfTheSampleDeck)
{
    char name[DECK_API_PROGRAM_INFO_SIZE], information[DECK_API_PROGRAM_INFO_SIZE],
        version[DECK_API_PROGRAM_INFO_SIZE];
    TKI_deckConfig& config = *model->getSolver()->deckConfigAddress();
    // An empty customer must come out as "not available." and not as a blank after the label.
    config.customer.clear();
    ASSERT_EQ(deck_API_SAEARP4868_cProgramInfo(&factory, name, information, version, 0), 0);
    EXPECT_STREQ(information, ("Supplier: " + config.supplier + "\nCustomer: not available.\nSubject: " + config.subject)
                                  .c_str());
    EXPECT_STREQ(version, config.version.c_str());
}

// The deck's batch sequence: the program information creates the deck when no deck is loaded,
// and the initialisation that follows attaches to it instead of making a second model.
TEST(HostInterfaceSequence, ProgramInformationThenInitialisationMakeOneModel)
{
    // Puts the process into the state before any deck: no deck, no models, nothing in the file
    // store and the managed flag off. Whatever an earlier test left would otherwise be attached
    // to.
    deck_API_SAEARP4868_c4868terminate();
    models().clear();
    TKI_deckFileStore::clear();
    deckManagedFlag = false;
    char name[DECK_API_PROGRAM_INFO_SIZE], information[DECK_API_PROGRAM_INFO_SIZE],
        version[DECK_API_PROGRAM_INFO_SIZE];
    // The deck made here is verbose, so its output is captured and dropped to keep it out of the
    // test log.
    testing::internal::CaptureStdout();
    const int informed = deck_API_SAEARP4868_cProgramInfo(&factory, name, information, version, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(informed, 0);
    // The program information call itself switches to managed mode. The initialisation below runs
    // with that setting and finds the deck already there.
    EXPECT_TRUE(deckManagedFlag);
    ASSERT_NE(processDeck, nullptr);
    EXPECT_TRUE(processDeck->verbose);
    EXPECT_TRUE(processDeck->programInfoDone);
    EXPECT_STREQ(version, "1.0.0");
    ASSERT_EQ(models().size(), 1u);

    processDeck->initialised = false;  // as the batch loop finds it before its initialisation
    EXPECT_EQ(deck_API_SAEARP4868_c4868initProg(&factory, 0, 0), 0);
    EXPECT_EQ(models().size(), 1u);
    EXPECT_EQ(processDeck->model(), models().front().get());
    EXPECT_TRUE(processDeck->initialised);
    // The same call as above gives 1 this time, because the deck is now marked as initialised.
    // That mark decides between attaching and refusing.
    EXPECT_EQ(deck_API_SAEARP4868_c4868initProg(&factory, 0, 0), 1);

    // With the deck loaded the program information creates nothing; without a deck it fails.
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    // At the start of this test the same call also found no deck and made one. After a session has
    // run and ended it must return 1 and leave the factory uncalled.
    EXPECT_EQ(deck_API_SAEARP4868_cProgramInfo(&factory, name, information, version, 0), 1);
    EXPECT_EQ(models().size(), 1u);
    models().clear();
    deckManagedFlag = false;
}

TEST_F(HostInterface, RunFailuresAreReportedAndTheRunCanBeRepeated)
{
    // Each case selects one kind of throw and the part of its text that has to reach the host.
    struct Case {
        const char* what;
        bool error, text;
        const char* stderrPart;
    };
    const Case cases[] = {
        {"an error record", true, false, "the experiment stops here"},
        {"a text", false, true, "a text thrown by the experiment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags are assigned in every round, so the one from the previous case is switched
        // off again.
        model->throwError = c.error;
        model->throwText = c.text;
        testing::internal::CaptureStderr();
        // The exception must be caught inside the interface and turned into the result 1, since a
        // host written in C cannot catch it.
        EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.stderrPart), std::string::npos) << err;
        // The same text must be available through getErrorMsg, for a host that does not watch the
        // error stream.
        EXPECT_NE(errorMessage().find(c.stderrPart), std::string::npos);
    }
    // The session is not restarted here. The successful run below shows that a failed one leaves
    // the deck usable.
    model->throwError = model->throwText = false;

    // The verbose run: the begin line, then the end line with its processor time.
    processDeck->verbose = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so nothing may be
    // printed before the begin line.
    EXPECT_EQ(out.rfind("Deck: begin running model...\n", 0), 0u) << out;
    const std::string end = "Deck: end of running model (processor time: ";
    const auto at = out.find(end);
    ASSERT_NE(at, std::string::npos) << out;
    // The conversion reads the number and stops at " seconds)". The solve is tiny, yet at least
    // 0.001 is expected.
    EXPECT_GE(std::stod(out.substr(at + end.size())), 0.001);
    EXPECT_NE(out.find(" seconds)\n", at), std::string::npos);
}

TEST_F(HostInterface, SeverityOfAFailedSteadyPoint)
{
    // No real root: the steady solve fails and records why.
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("XIN", -1.0), 0);
    // Result 0 although there is no root: the experiment did not throw, and the run reports only
    // that. A host has to ask for the severity to learn that the point failed.
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    int severity = 0;
    // With an error recorded the call returns 0 and gives its severity, here above 0 and below
    // 999. The pair 1 and 999 stands for an empty list.
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 0);
    EXPECT_GT(severity, 0);
    EXPECT_LT(severity, 999);
    // The next run starts with empty error lists.
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("XIN", 4.0), 0);
    // The failed solve promises nothing about the value it left in Y, so Y goes back to its
    // default of 1.0 before the next solve.
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("Y", 1.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    EXPECT_NEAR(readD("Y"), 2.0, 1e-6);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 1);
    EXPECT_EQ(severity, 999);
}

TEST_F(HostInterface, ResetPutsTheModelBackToItsDefaults)
{
    // The run moves both variables away from their defaults, XIN to 9 and Y to about 3, so that
    // reading 2 and 1 afterwards can only come from the reset.
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("XIN", 9.0), 0);
    ASSERT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    EXPECT_NEAR(readD("Y"), 3.0, 1e-6);
    processDeck->verbose = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(deck_API_SAEARP4868_cResetEngProgram(0, 0, 0), 0) << errorMessage();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Deck: reset model.\n"), std::string::npos);
    EXPECT_EQ(readD("XIN"), 2.0);
    EXPECT_EQ(readD("Y"), 1.0);
}

// The deck operations that go through the interface.
TEST_F(HostInterface, DeckOperationsFollowTheHostRules)
{
    // These operations return true for success, the opposite of the exported functions, where 0 is
    // success.
    INTEG_deck& deck = *processDeck;
    double d = 0.0;
    // The 7 must be replaced by 0 when the name is unknown, so a caller never goes on with an old
    // integer.
    int i = 7;
    std::string text;
    EXPECT_TRUE(deck.opSetVarValueD("XIN", 16.0));
    EXPECT_FALSE(deck.opSetVarValueD("NOPE", 1.0));
    EXPECT_FALSE(deck.opSetVarValueC("XIN", "abc"));
    EXPECT_TRUE(deck.opSetVarValueI("SPACOLLECT", 3));
    EXPECT_FALSE(deck.opGetVarValueI("NOPE", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(deck.opGetVarValueI("SPACOLLECT", i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(deck.opRun());
    EXPECT_TRUE(deck.opGetVarValueD("Y", d));
    EXPECT_NEAR(d, 4.0, 1e-6);
    EXPECT_TRUE(deck.opGetVarValueC("XIN", text));
    // Compared as a number, because the exact form of the text is not what matters here.
    EXPECT_EQ(std::stod(text), 16.0);
    EXPECT_FALSE(deck.opGetVarValueC("NOPE", text));

    // Another deck runs the process deck; with no process deck, an uninitialised one runs nothing.
    INTEG_deck other(model);
    EXPECT_TRUE(other.opRun());
    // One run came from the deck above and one from the second deck. Both stand over the same
    // model, so its counter shows both.
    EXPECT_EQ(model->runs, 2);
    // The process deck is only hidden for a moment. The pointer has to be kept, since the reset
    // below and TearDown still need that deck, and the check in between is an EXPECT so that the
    // line restoring it is reached even on failure.
    INTEG_deck* saved = processDeck;
    processDeck = nullptr;
    EXPECT_FALSE(other.opRun());
    EXPECT_EQ(model->runs, 2);
    processDeck = saved;

    EXPECT_TRUE(deck.opReset());
    EXPECT_EQ(readD("XIN"), 2.0);
}

}  // namespace
