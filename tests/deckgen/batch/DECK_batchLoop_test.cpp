// The batch deck on the square-root sample deck (Y*Y = XIN): its options, the cases of customer
// input files written by the tests, the parametric sweeps seen through the trial log, the global
// RUV with injected failures, and the deck output file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <cmath>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TKI_manager.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_deckMainLoop.h"
#include "deck/ZELINT_deckAPI.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "test_support.h"
#include "tiny_model.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

// The disk of the output file is full from here on: a descriptor open on the file writes to
// /dev/full, and the name leads there for any later open.
void fillTheOutputFilesDisk()
{
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) return;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            char target[4096] = {0};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            const std::string path(target, n > 0 ? static_cast<std::size_t>(n) : 0);
            const std::string name = "/deck_output.txt";
            if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
                ::dup2(full, std::atoi(entry->d_name));
        }
        ::closedir(fds);
    }
    ::close(full);
    std::remove("deck_output.txt");
    if (::symlink("/dev/full", "deck_output.txt") != 0) ADD_FAILURE() << "no link to /dev/full";
}

// The deck's model: one steady solve per run. XIN -1 reports a fatal error, XIN 3 an error of
// severity 8, XIN 0.25 a warning, before the solve; XIN 7 fills the disk of the output file;
// XIN 11 keeps what the output file holds when its run begins; XIN 17.5 reports a fatal software
// error, whose default action aborts the process; XIN 0.5 leaves itself NaN after the solve (a
// public output that is no number, the states all finite); XIN 13 regrows the model's unknowns'
// vectors before the solve, so that every value in them moves.
class BatchDeck : public TINY_model {
public:
    using TINY_model::TINY_model;
    void runExperiment() override
    {
        ++runs();
        const double xin = getValueReal("XIN");
        if (xin == -1.0) runErrReport(244, "injected fatal error");
        if (xin == 3.0) runErrReport(214, "injected assertion");
        if (xin == 0.25) runErrReport(213, "injected warning");
        if (xin == 7.0) fillTheOutputFilesDisk();
        if (xin == 11.0) outputSeen() = readFile("deck_output.txt");
        if (xin == 17.5) manager()->handleSoftwareError(SW_FATAL, __FILE__, __LINE__, "injected", "runExperiment");
        if (xin == 13.0 && regrowUnknownVectors(nUnknowns + 7, nUnknowns, nStates)) ++regrowths();
        int code = 0;
        std::string message;
        const bool report = true;
        if (!calculation().empty()) CALC_BEGIN(calculation(), "ondesign", "", report);
        STEADY(&code, &message);
        if (xin == 0.5) setValueReal("XIN", std::nan(""));
    }
    static int& runs()
    {
        static int n = 0;
        return n;
    }
    static int& regrowths()
    {
        static int n = 0;
        return n;
    }
    static std::string& outputSeen()
    {
        static std::string text;
        return text;
    }
    // The user calculation the steady solve runs in; none when empty.
    static std::string& calculation()
    {
        static std::string name;
        return name;
    }
};

struct ModelDeleter {
    void operator()(BatchDeck* model) const
    {
        TKI_manager* manager = model->m_manager;
        delete model;
        delete manager;
    }
};

std::vector<std::unique_ptr<BatchDeck, ModelDeleter>>& models()
{
    static std::vector<std::unique_ptr<BatchDeck, ModelDeleter>> made;
    return made;
}

void anchor() {}

void* factory(bool ownManager, bool deck, const char* name, const char* installDir, bool, int mode)
{
    models().emplace_back(new BatchDeck(ownManager, deck, name, installDir));
    return models().back()->createThinModel(true, mode, &anchor);
}

void* throwingFactory(bool, bool, const char*, const char*, bool, int)
{
    throw std::runtime_error("not a deck");
}

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string customerFile(const std::string& cases, const std::string& outputs = "vars_and_ruv",
                         const std::string& frequency = "final")
{
    return kHeader + "<DeckCustomerInput version=\"1.2.0\" id=\"T\" description=\"test\">\n" +
           "  <outputs mode=\"" + outputs + "\" frecuency=\"" + frequency + "\" title=\"batch test\">\n" +
           "    <variable id=\"Y\"/>\n    <variable id=\"XIN\"/>\n  </outputs>\n" + cases + "</DeckCustomerInput>\n";
}

std::string customCase(const std::string& id, const std::string& xin)
{
    return "  <CaseCustom id=\"" + id + "\" description=\"\" execute=\"true\" initialise=\"true\" reset=\"false\">\n" +
           "    <inputs><variable id=\"XIN\" value=\"" + xin + "\"/></inputs>\n  </CaseCustom>\n";
}

std::string feature(const std::string& id, const std::string& value)
{
    return "<feature id=\"" + id + "\" value=\"" + value + "\"/>";
}

std::string parameter(const std::string& id, const std::string& mode, const std::string& submode,
                      const std::string& features)
{
    return "      <parameter id=\"" + id + "\" mode=\"" + mode + "\" submode=\"" + submode + "\">" + features +
           "</parameter>\n";
}

std::string parametricCase(const std::string& id, const std::string& parameters)
{
    return "  <CaseParametric id=\"" + id + "\" description=\"\" execute=\"true\" initialise=\"true\" reset=\"false\">\n" +
           "    <inputs/>\n    <parameters>\n" + parameters + "    </parameters>\n  </CaseParametric>\n";
}

struct LoopRun {
    int result = -1;
    std::string out;
    std::string err;
};

// One batch run in a fresh folder holding the customer file; the process deck is released after.
class BatchLoop : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = platformCurrentDirectory();
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        BatchDeck::runs() = 0;
        BatchDeck::calculation().clear();
    }
    void TearDown() override
    {
        deck_API_SAEARP4868_c4868terminate();
        models().clear();
        deckManagedFlag = false;
        ASSERT_EQ(::chdir(previous_.c_str()), 0);
    }

    LoopRun run(const std::string& customer, std::vector<const char*> args = {"tesk_sqrt"},
                deckModelFactory f = &factory)
    {
        if (!customer.empty()) writeFile(dir_.file("config.customerdeck.xml"), customer);
        // Every run starts a new deck: the program information makes one only while no cardpack
        // is loaded.
        deck_API_SAEARP4868_c4868terminate();
        TKI_deckFileStore::clear();
        LoopRun r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.result = deck_managed_mainLoop_internal(f, static_cast<int>(args.size()), const_cast<char**>(args.data()), 0);
        r.out = testing::internal::GetCapturedStdout();
        r.err = testing::internal::GetCapturedStderr();
        return r;
    }

    // A new process deck initialised through the host interface, for batch loops run on it
    // (argument count -1); the standard streams are captured from here on.
    void initialiseThroughTheHost()
    {
        deck_API_SAEARP4868_c4868terminate();
        TKI_deckFileStore::clear();
        deckManagedFlag = true;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(deck_API_SAEARP4868_c4868initProg(&factory, 0, 0), 0);
    }

    static std::string platformCurrentDirectory()
    {
        char buffer[4096];
        return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
    }

    TempDir dir_;
    std::string previous_;
};

// The values of one parameter in the trial log, in trial order.
std::vector<double> trialValues(const std::string& out, const std::string& id)
{
    std::vector<double> values;
    const std::regex line("> parameter: " + id + ", value: ([^\\n]+)\\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        values.push_back(std::stod((*it)[1].str()));
    return values;
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(BatchLoop, SweepsSeenThroughTheTrialLog)
{
    const std::string byFinal = parameter("XIN", "INTERVAL", "By Final Value",
                                          feature("initial", "1") + feature("final", "9") + feature("step", "2"));
    const std::string guesses = parameter("Y", "INTERVAL", "By Increment Value",
                                          feature("initial", "1") + feature("increment", "1") + feature("step", "1"));
    const LoopRun r = run(customerFile(parametricCase("GRID", byFinal + guesses)));
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(trialValues(r.out, "XIN"), (std::vector<double>{1, 1, 5, 5, 9, 9}));
    EXPECT_EQ(trialValues(r.out, "Y"), (std::vector<double>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(count(r.out, "> Parameters for this trial:\n"), 6);
    EXPECT_EQ(BatchDeck::runs(), 6);
}

TEST_F(BatchLoop, IncrementSweepAndRandomSamples)
{
    const LoopRun down = run(customerFile(parametricCase(
        "DOWN", parameter("XIN", "INTERVAL", "By Increment Value",
                          feature("initial", "10") + feature("increment", "-2") + feature("step", "3")))));
    EXPECT_EQ(trialValues(down.out, "XIN"), (std::vector<double>{10, 8, 6, 4}));

    const std::string outer = parameter("Y", "INTERVAL", "By Increment Value",
                                        feature("initial", "1") + feature("increment", "2") + feature("step", "1"));
    const std::string random = parameter("XIN", "RANDOM", "Uniform",
                                         feature("trialNumber", "5") + feature("seed", "7") + feature("min", "1") +
                                             feature("max", "4"));
    const LoopRun r = run(customerFile(parametricCase("RANDOM", outer + random)));
    const std::vector<double> xin = trialValues(r.out, "XIN");
    ASSERT_EQ(xin.size(), 10u);
    EXPECT_EQ(std::vector<double>(xin.begin(), xin.begin() + 5), std::vector<double>(xin.begin() + 5, xin.end()));
    for (double v : xin) {
        EXPECT_GE(v, 1.0);
        EXPECT_LT(v, 4.0);
    }
}

TEST_F(BatchLoop, StepsThatCannotEndStopTheCase)
{
    const std::string cases[] = {
        parameter("XIN", "INTERVAL", "By Final Value", feature("initial", "1") + feature("final", "2") + feature("step", "0")),
        parameter("XIN", "INTERVAL", "By Increment Value",
                  feature("initial", "1") + feature("increment", "0") + feature("step", "3")),
    };
    for (const std::string& p : cases) {
        BatchDeck::runs() = 0;
        const LoopRun r = run(customerFile(parametricCase("BAD", p) + customCase("AFTER", "4")));
        EXPECT_NE(r.err.find("> Error: in parameter XIN, step is not correct.\n"), std::string::npos) << r.err;
        EXPECT_EQ(count(r.out, "> Parameters for this trial:"), 0);
        EXPECT_EQ(BatchDeck::runs(), 1);  // only the case after it
        EXPECT_NE(r.out.find("Deck: execution finished (GLOBAL-RUV: "), std::string::npos);
        deck_API_SAEARP4868_c4868terminate();
    }
}

TEST_F(BatchLoop, FatalCaseStopsTheLoopButTheFinalBlockIsWritten)
{
    const LoopRun r = run(customerFile(customCase("A", "4") + customCase("FATAL", "-1") + customCase("C", "9")));
    EXPECT_EQ(r.result / 10000000, 99);
    EXPECT_EQ(BatchDeck::runs(), 2);
    EXPECT_NE(r.out.find("Deck: customer deck file processing interrupted due to a FATAL error.\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("Deck: execution finished (GLOBAL-RUV: " + std::to_string(r.result) + ")\n"),
              std::string::npos);
    // The final table holds the row of the one calculation that ran (the fatal case stopped
    // before its solve, the last case never ran).
    const std::string output = readFile(dir_.file("deck_output.txt"));
    EXPECT_EQ(count(output, "\n"), 6) << output;
    EXPECT_NE(output.find("\t4.00000\t2.00000\t\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("9.00000"), std::string::npos) << output;
}

// An output file that stops taking bytes during the run: the block or table that does not reach
// it is reported (250 with the system's reason, also on the error stream) and is a fatal error. Per case, the case whose
// block was lost ends the loop; with the final table, the run ends with it.
TEST_F(BatchLoop, OutputThatCannotBeWrittenIsAFatalError)
{
    const std::string noSpace =
        "RUV:99:250:01:98 Error in deck output file \"deck_output.txt\":\nNo space left on device \n";
    struct Case {
        const char* frequency;
        int runs;
        const char* lastCase;  // the verbose end line of the last case run
        std::string err;
    };
    const Case cases[] = {
        // The case whose block was lost says so too.
        {"case", 2, "(order: 2, RUV: 992500198, GLOBAL-RUV: 992500198)\n",
         "Deck: " + noSpace + "Deck: case FULL (order: 2) ended with " + noSpace},
        {"final", 3, "(order: 3, RUV: 0, GLOBAL-RUV: 0)\n", "Deck: " + noSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        BatchDeck::runs() = 0;
        std::remove(dir_.file("deck_output.txt").c_str());
        const LoopRun r = run(customerFile(customCase("A", "4") + customCase("FULL", "7") + customCase("C", "9"), "vars",
                                           c.frequency));
        EXPECT_EQ(r.result, 992500198);
        EXPECT_EQ(BatchDeck::runs(), c.runs);
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.out.find(c.lastCase), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Deck: execution finished (GLOBAL-RUV: 992500198)\n"), std::string::npos) << r.out;
        deck_API_SAEARP4868_c4868terminate();
    }
}

TEST_F(BatchLoop, SeverityEightGoesOnAndTheLargestRuvStays)
{
    const LoopRun r = run(customerFile(customCase("A", "4") + customCase("WARN", "3") + customCase("C", "9")));
    EXPECT_EQ(r.result, 82140198);  // 8:214:01:98
    EXPECT_EQ(BatchDeck::runs(), 3);
    EXPECT_EQ(r.out.find("interrupted due to a FATAL error"), std::string::npos);
    EXPECT_NE(r.out.find("(order: 2, RUV: 82140198, GLOBAL-RUV: 82140198)"), std::string::npos);
    EXPECT_NE(r.out.find("(order: 3, RUV: 0, GLOBAL-RUV: 82140198)\nDeck: execution finished (GLOBAL-RUV: 82140198)\n"),
              std::string::npos);
}

// A case's RUV is the worst of all its runs (a sweep's middle trial counts as much as its last),
// a run that leaves a public output that is no number has failed (an error of the bad-number
// report), and every case that did not end clean says why on the error stream. The run fails
// (deck_managed_mainLoop 1) from an error on; warnings leave it a success.
TEST_F(BatchLoop, ACaseTakesTheWorstOfItsRunsAndResultsThatAreNoNumbersFailIt)
{
    const auto sweep = [](const std::string& id, const char* initial, const char* final) {
        return parametricCase(id, parameter("XIN", "INTERVAL", "By Final Value",
                                            feature("initial", initial) + feature("final", final) +
                                                feature("step", "2")));
    };
    const std::string noNumber =
        "ended with RUV:8:979:23:98 Detected a bad number (eg NaN) (variable name: \"XIN\") at time 0\n";
    struct Case {
        const char* label;
        std::string cases;
        int result;
        std::string err;
        int runs;
    };
    const Case cases[] = {
        {"an output that is no number", customCase("A", "4") + customCase("NAN", "0.5") + customCase("C", "9"),
         89792398, "Deck: case NAN (order: 2) " + noNumber, 3},
        {"an error in a middle trial", sweep("P", "1", "5"), 82140198,
         "Deck: case P (order: 1) ended with RUV:8:214:01:98 ASSERT ERROR failed: injected assertion\n", 3},
        {"no number in a middle trial", sweep("Q", "0.375", "0.625"), 89792398, "Deck: case Q (order: 1) " + noNumber, 3},
        {"a warning", customCase("W", "0.25") + customCase("C", "9"), 72130198,
         "Deck: case W (order: 1) ended with RUV:7:213:01:98 ASSERT WARNING failed: injected warning\n", 2},
        {"clean", sweep("R", "1", "2") + customCase("C", "9"), 0, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BatchDeck::runs() = 0;
        const LoopRun r = run(customerFile(c.cases));
        EXPECT_EQ(r.result, c.result) << r.out;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(BatchDeck::runs(), c.runs);
        EXPECT_EQ(deckRunFailed(r.result), c.result / 10000000 >= 8);
    }
    // The entry's fold of the same runs: 1 after the error, 0 after the warning.
    for (const char* xin : {"3", "0.25"}) {
        SCOPED_TRACE(xin);
        writeFile(dir_.file("config.customerdeck.xml"), customerFile(customCase("ONE", xin)));
        deck_API_SAEARP4868_c4868terminate();
        TKI_deckFileStore::clear();
        const char* args[] = {"tesk_sqrt"};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = deck_managed_mainLoop(&factory, 1, const_cast<char**>(args), 0);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, std::string(xin) == "3" ? 1 : 0);
    }
}

// An input value the setter refuses fails its case with the setter's reason, without running it
// on the value the variable had before; the cases after it run.
TEST_F(BatchLoop, RefusedInputValueFailsItsCaseWithoutARun)
{
    const LoopRun r = run(customerFile(customCase("A", "4") + customCase("BAD", "abc") + customCase("C", "9")));
    EXPECT_EQ(BatchDeck::runs(), 2);
    EXPECT_NE(r.err.find("Deck: input: Variable XIN cannot be set with value abc.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Deck: input: XIN= abc"), std::string::npos) << r.out;
    EXPECT_EQ(r.result, 98420198);  // 9:842:01:98, the custom case that finished with errors
    EXPECT_NE(r.out.find("(order: 2, RUV: 98420198, GLOBAL-RUV: 98420198)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Deck: input: XIN= 9\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(order: 3, RUV: 0, GLOBAL-RUV: 98420198)"), std::string::npos) << r.out;
}

TEST_F(BatchLoop, NoCasesAndForeignExceptions)
{
    const LoopRun none = run(customerFile(""));
    EXPECT_EQ(none.result, 0);
    EXPECT_NE(none.out.find("Deck: execution finished (GLOBAL-RUV: 0)\n"), std::string::npos);

    const LoopRun foreign = run(customerFile(""), {"tesk_sqrt"}, &throwingFactory);
    EXPECT_EQ(foreign.result, 998400298);
    EXPECT_EQ(foreign.err, "Deck: execution finished with errors.\n");
}

TEST_F(BatchLoop, OptionsAndInvalidArguments)
{
    const LoopRun help = run("", {"tesk_sqrt", "-h"});
    EXPECT_EQ(help.result, 0);
    EXPECT_EQ(models().size(), 0u);  // no program information asked for
    EXPECT_NE(help.out.find("Syntax:\ntesk_sqrt [OPTION]\n"), std::string::npos);
    EXPECT_EQ(help.out.substr(0, 72), std::string(71, '*') + "\n");

    // Each refusal names what is wrong.
    const struct {
        std::vector<const char*> args;
        bool banner;
        const char* reason;
    } invalid[] = {
        {{"tesk_sqrt", "a", "b"}, true, "At most one option is taken; 2 arguments were given."},
        {{"tesk_sqrt", "-x"}, true, "Unknown option \"-x\" (the options are -h and -s)."},
        {{"tesk_sqrt", ""}, true, "Unknown option \"\" (the options are -h and -s)."},
    };
    for (const auto& c : invalid) {
        const LoopRun r = run("", c.args);
        EXPECT_EQ(r.result, 998390298);
        EXPECT_EQ(r.err, std::string("Deck: Invalid parameters for program. ") + c.reason + "\n");
        EXPECT_NE(r.out.find("-s Run silently, so no messages are shown\n"), std::string::npos);
        if (c.banner) {
            EXPECT_EQ(r.out.substr(0, 72), std::string(71, '*') + "\n") << r.out;
        }
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(deck_managed_mainLoop_internal(&factory, 0, nullptr, 0), 998390298);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Deck: Invalid parameters for program. The deck received no "
                                                      "program name (every argument must be UTF-8 text).\n");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const char* three[] = {"tesk_sqrt", "a", "b"};
    EXPECT_EQ(deck_managed_mainLoop(&factory, 3, const_cast<char**>(three), 0), 1);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

TEST_F(BatchLoop, CaseInputsAndSkippedCases)
{
    const std::string inputs =
        "  <CaseCustom id=\"EMPTY\" description=\"\" execute=\"true\" initialise=\"true\" reset=\"false\">\n"
        "    <inputs><variable id=\"XIN\" value=\"\"/><variable id=\"SPACOLLECT\" value=\"\"/>"
        "<variable id=\"NOPE\" value=\"1\"/></inputs>\n"
        "  </CaseCustom>\n"
        "  <CaseCustom id=\"OFF\" description=\"\" execute=\"false\" initialise=\"true\" reset=\"false\">\n"
        "    <inputs><variable id=\"XIN\" value=\"16\"/></inputs>\n"
        "  </CaseCustom>\n";
    const LoopRun r = run(customerFile(inputs));
    EXPECT_EQ(r.result, 0) << r.err;
    // An empty boundary follows its definition; any other empty value is set as the zero its
    // warning promises.
    EXPECT_NE(r.out.find("Deck: warning, boundary XIN will follow its default definition.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Deck: warning, var SPACOLLECT: empty value in config file. It will be set with zero.\n"
                         "Deck: input: SPACOLLECT= 0\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("Deck: input: NOPE does not exist or it is restricted.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Deck: current case (order: <<2) is skipped according to deck customer file.\n"),
              std::string::npos);
    EXPECT_EQ(BatchDeck::runs(), 1);
    const std::string output = readFile(dir_.file("deck_output.txt"));
    EXPECT_NE(output.find("\t2.00000\t1.41421\t\n"), std::string::npos) << output;
}

TEST_F(BatchLoop, OutputFileOfFrequencyCase)
{
    const LoopRun r = run(customerFile(parametricCase("P", parameter("XIN", "INTERVAL", "By Final Value",
                                                                      feature("initial", "4") + feature("final", "9") +
                                                                          feature("step", "1"))),
                                       "vars", "case"));
    EXPECT_EQ(r.result, 0) << r.err;
    const std::string output = readFile(dir_.file("deck_output.txt"));
    // The header's template, then one block per case: here the sweep's case block is written
    // after every trial's calculation report.
    auto field = [](const std::string& s, std::size_t w) { return s + std::string(s.size() < w ? w - s.size() : 0, ' '); };
    const std::size_t w1 = 12;  // "SPACOLLECT" + 2
    EXPECT_NE(output.find("INPUT:\n" + field("SPACOLLECT", w1) + field("(-)", 15) + field("XIN", w1) + field("(-)", 15) +
                          field("Y", w1) + field("(-)", 15) + "\n\nOUTPUT:\n" + field("Y", w1) + field("(-)", 15) +
                          field("XIN", w1) + field("(-)", 15) + "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("OUTPUT:\n" + field("XIN", w1) + field("4.00000", 15) + field("Y", w1) + field("2.00000", 15) +
                          "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(field("XIN", w1) + field("9.00000", 15) + field("Y", w1) + field("3.00000", 15) + "\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(count(output, "DeckCase"), 3);  // the header's template and two calculations
}

// A sweep whose final table spans many of its blocks: the columns of the values grow wider as the
// sweep goes on, and every row, the first ones included, is padded to the widest entry of the
// whole table. (XIN from 10: the model's injections sit below it.)
TEST_F(BatchLoop, ALongFinalTableIsPaddedOverAllItsRows)
{
    const int trials = 5000;
    const std::string sweep = parameter("XIN", "INTERVAL", "By Final Value",
                                        feature("initial", "10") + feature("final", std::to_string(trials + 9)) +
                                            feature("step", std::to_string(trials - 1)));
    const LoopRun r = run(customerFile(parametricCase("LONG", sweep), "vars", "final"));
    EXPECT_EQ(r.result, 0) << r.err;
    const std::string output = readFile(dir_.file("deck_output.txt"));
    ASSERT_GT(output.size(), 4 * 64 * 1024u);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(output.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u + 2u + trials);
    // Every line has its tabs where the names row has them.
    auto tabs = [](const std::string& line) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == '\t') at.push_back(i);
        return at;
    };
    const std::vector<std::size_t> columns = tabs(lines[3]);
    ASSERT_EQ(columns.size(), 6u) << lines[3];
    for (std::size_t k = 4; k < lines.size(); ++k) {
        if (tabs(lines[k]) != columns) {
            ADD_FAILURE() << "line " << k << ": " << lines[k] << "\nnames: " << lines[3];
            break;
        }
    }
    // Rows in trial order with their values: XIN = k + 9 and its root, each as printf's "%.5f".
    auto value = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", v);
        return std::string(text);
    };
    for (const int k : {1, 90, 91, 990, 991, 4999, trials}) {
        const std::string& row = lines[4 + static_cast<std::size_t>(k)];
        SCOPED_TRACE(row);
        std::vector<std::string> cells;
        for (std::size_t at = 0, end; (end = row.find('\t', at)) != std::string::npos; at = end + 1) {
            const std::string cell = row.substr(at, end - at);
            cells.push_back(cell.substr(0, cell.find_last_not_of(' ') + 1));
        }
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(cells[2], "\"steady-" + std::to_string(k) + "\"");
        EXPECT_EQ(cells[4], value(k + 9));
        EXPECT_EQ(cells[5], value(std::sqrt(static_cast<double>(k + 9))));
    }
}

// The blocks of a case reach the file by the end of the case: the next case sees them there.
TEST_F(BatchLoop, CaseBlocksAreInTheFileWhenTheNextCaseBegins)
{
    BatchDeck::outputSeen().clear();
    const LoopRun r = run(customerFile(customCase("A", "4") + customCase("SEES", "11"), "vars", "case"));
    EXPECT_EQ(r.result, 0) << r.err;
    const std::string seen = BatchDeck::outputSeen();
    EXPECT_EQ(seen.rfind("-- DECK OUTPUT FILE\n", 0), 0u) << seen;
    EXPECT_NE(seen.find("\"A\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("XIN         4.00000        Y           2.00000        \n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("\"SEES\""), std::string::npos) << seen;
    EXPECT_NE(readFile(dir_.file("deck_output.txt")).find("\"SEES\""), std::string::npos);
}

// A fatal software error that ends the process in the middle of a case leaves the case's earlier
// blocks in the file: the file's buffer is flushed before the process aborts.
TEST_F(BatchLoop, AFatalSoftwareErrorInACaseKeepsItsEarlierBlocks)
{
    const std::string sweep = parameter("XIN", "INTERVAL", "By Final Value",
                                        feature("initial", "16") + feature("final", "17.5") + feature("step", "1"));
    writeFile(dir_.file("config.customerdeck.xml"), customerFile(parametricCase("ENDS", sweep), "vars", "case"));
    TKI_deckFileStore::clear();
    // The death test captures the error stream itself: the loop runs uncaptured in the child.
    const auto loop = [] {
        std::vector<const char*> args = {"tesk_sqrt", "-s"};
        deck_managed_mainLoop_internal(&factory, static_cast<int>(args.size()), const_cast<char**>(args.data()), 0);
        std::exit(0);
    };
    EXPECT_EXIT(loop(), testing::KilledBySignal(SIGABRT), "");
    const std::string output = readFile(dir_.file("deck_output.txt"));
    EXPECT_NE(output.find("XIN         16.00000       Y           4.00000        \n"), std::string::npos) << output;
}

// The sweep of XIN from 10 in steps of 1.
std::string sweepFrom10(int trials)
{
    return parameter("XIN", "INTERVAL", "By Final Value",
                     feature("initial", "10") + feature("final", std::to_string(trials + 9)) +
                         feature("step", std::to_string(trials - 1)));
}

// A name and a value in the fields of the sample deck's case blocks.
std::string cell(const std::string& name, const std::string& value)
{
    auto pad = [](const std::string& s, std::size_t w) { return s + std::string(s.size() < w ? w - s.size() : 0, ' '); };
    return pad(name, 12) + pad(value, 15);
}

std::string fixed(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", v);
    return text;
}

// The blocks of a sweep per case, as written out by hand: Y and XIN of trial k (XIN = k + 9) as
// inputs, beside SPACOLLECT, and as outputs; the RUV when it is shown.
std::string sweepBlocks(const std::string& id, int trials, bool withRuv)
{
    std::string blocks;
    for (int k = 1; k <= trials; ++k) {
        const std::string xin = fixed(k + 9);
        const std::string y = fixed(std::sqrt(static_cast<double>(k + 9)));
        blocks += cell("DeckCase", "\"" + id + "\"") + cell("Case", "\"\"") + "\n" +
                  cell("Calc", "\"steady-" + std::to_string(k) + "\"") + "\n" + cell("Status", "STEADY_OK") +
                  (withRuv ? cell("RUV", "0") : "") + "\n" + "INPUT:\n" + cell("SPACOLLECT", "0.00000e+00") +
                  cell("XIN", xin) + cell("Y", y) + "\n\n" + "OUTPUT:\n" + cell("XIN", xin) + cell("Y", y) + "\n";
    }
    return blocks;
}

// Every block of a long sweep per case, as written out by hand: the same layout trial after
// trial, through many fillings of the file's buffer.
TEST_F(BatchLoop, TheBlocksOfALongSweepPerCase)
{
    const int trials = 300;
    const LoopRun r = run(customerFile(parametricCase("LONG", sweepFrom10(trials)), "vars_and_ruv", "case"));
    EXPECT_EQ(r.result, 0) << r.err;
    const std::string output = readFile(dir_.file("deck_output.txt"));
    const std::size_t first = output.find(cell("DeckCase", "\"LONG\""));
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.substr(first), sweepBlocks("LONG", trials, true));
}

// The rows of the same sweep in the final table, as tableRows gives them.
std::vector<std::string> sweepRows(const std::string& id, int trials)
{
    std::vector<std::string> rows;
    for (int k = 1; k <= trials; ++k) {
        char row[128];
        std::snprintf(row, sizeof row, "\"%s\"|\"\"|\"steady-%d\"|STEADY_OK|%.5f|%.5f", id.c_str(), k,
                      static_cast<double>(k + 9), std::sqrt(static_cast<double>(k + 9)));
        rows.push_back(row);
    }
    return rows;
}

// The final table's rows after its header lines, each row's entries without their padding and
// joined by '|'.
std::vector<std::string> tableRows(const std::string& output)
{
    std::vector<std::string> rows;
    std::size_t at = 0;
    for (int skip = 0; skip < 5 && at != std::string::npos; ++skip) at = output.find('\n', at) + 1;
    for (std::size_t end; at < output.size() && (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = output.substr(at, end - at);
        std::string row;
        for (std::size_t from = 0, tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
            const std::string entry = line.substr(from, tab - from);
            row += (row.empty() && from == 0 ? "" : "|") + entry.substr(0, entry.find_last_not_of(' ') + 1);
        }
        rows.push_back(row);
    }
    return rows;
}

// The model's unknowns' vectors regrow in the middle of a sweep (XIN 13): the entries the output
// reads move with them, and every block and row after it shows the values the model holds.
TEST_F(BatchLoop, BlocksAndRowsAfterTheUnknownsVectorsRegrowShowTheModelsValues)
{
    const int trials = 8;
    const std::string sweep = sweepFrom10(trials);
    BatchDeck::regrowths() = 0;
    const LoopRun perCase = run(customerFile(parametricCase("GROWS", sweep), "vars", "case"));
    EXPECT_EQ(perCase.result, 0) << perCase.err;
    const std::string blocks = readFile(dir_.file("deck_output.txt"));
    const std::size_t first = blocks.find(cell("DeckCase", "\"GROWS\""));
    ASSERT_NE(first, std::string::npos) << blocks;
    EXPECT_EQ(blocks.substr(first), sweepBlocks("GROWS", trials, false));

    const LoopRun final = run(customerFile(parametricCase("GROWS", sweep), "vars", "final"));
    EXPECT_EQ(final.result, 0) << final.err;
    EXPECT_EQ(tableRows(readFile(dir_.file("deck_output.txt"))), sweepRows("GROWS", trials));
    EXPECT_EQ(BatchDeck::regrowths(), 2);
}

// One deck runs a second customer file after a first: its blocks follow its own output list,
// which here lists as many items as the first one's, only one of them a public output.
TEST_F(BatchLoop, ASecondCustomerFileOnTheSameDeckWritesItsOwnOutputs)
{
    initialiseThroughTheHost();
    const auto file = [](const std::string& outputs, const std::string& xin) {
        return kHeader + "<DeckCustomerInput version=\"1.2.0\" id=\"T\" description=\"test\">\n" +
               "  <outputs mode=\"vars\" frecuency=\"case\" title=\"t\">\n" + outputs + "  </outputs>\n" +
               customCase("A", xin) + customCase("B", xin) + "</DeckCustomerInput>\n";
    };
    writeFile(dir_.file("config.customerdeck.xml"),
              file("    <variable id=\"Y\"/>\n    <variable id=\"XIN\"/>\n", "4"));
    const int firstResult = deck_managed_mainLoop_internal(nullptr, -1, nullptr, 0);
    writeFile(dir_.file("config.customerdeck.xml"),
              file("    <variable id=\"NOPE\"/>\n    <variable id=\"XIN\"/>\n", "9"));
    const int secondResult = deck_managed_mainLoop_internal(nullptr, -1, nullptr, 0);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(firstResult, 0) << err;
    EXPECT_EQ(secondResult, 0) << err;
    const std::string output = readFile(dir_.file("deck_output.txt"));
    EXPECT_EQ(count(output, "OUTPUT:\n" + cell("XIN", "4.00000") + cell("Y", "2.00000") + "\n"), 2) << output;
    EXPECT_EQ(count(output, "INPUT:\n" + cell("SPACOLLECT", "0.00000e+00") + cell("XIN", "9.00000") +
                                cell("Y", "3.00000") + "\n\n" + "OUTPUT:\n" + cell("XIN", "9.00000") + "\n"),
              2)
        << output;
}

TEST_F(BatchLoop, TheSuffixSwitchOfTheSupplierConfigurationLabelsUserCalculations)
{
    BatchDeck::calculation() = "DESIGN";
    const std::string customer = customerFile(customCase("A", "4"));
    // A batch run on its own keeps the switch the deck is created with: the full name.
    const LoopRun full = run(customer);
    EXPECT_EQ(full.result, 0) << full.err;
    EXPECT_NE(readFile(dir_.file("deck_output.txt")).find("\"DESIGN-steady-1\""), std::string::npos);

    // Initialised through the host interface first, the deck takes the sample configuration's
    // "showcalcsuffix" of "no": the bare calculation name.
    initialiseThroughTheHost();
    ASSERT_NE(processDeck, nullptr);
    EXPECT_FALSE(processDeck->showCalcSuffix);
    const int result = deck_managed_mainLoop_internal(nullptr, -1, nullptr, 0);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0) << err;
    const std::string output = readFile(dir_.file("deck_output.txt"));
    EXPECT_NE(output.find("\t\"DESIGN\"\t"), std::string::npos) << output;
    EXPECT_EQ(output.find("DESIGN-"), std::string::npos) << output;
}

}  // namespace
