// The generator refuses a manifest, supplier input or configuration template that does not hold
// together, with a message naming the file and line, and leaves its output folder as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "core/TKI_files.h"
#include "test_support.h"

namespace {

// Each test runs the generator through gentest::runGenerator and judges it by its exit code, its
// printed text and the files in its output folder. GeneratorRun holds the three inputs of a sample
// deck as strings: apply() edits one of them in memory, and run() writes all three to a temporary
// folder and starts the generator on them. Edits must therefore come before run(). Each case
// builds its own GeneratorRun, so neither edits nor output carry over to the next. Exit code 0 is
// expected for sound decks, 1 for refused input files and 2 for refused options.
enum class Base { Sqrt, Tj1 };
enum class File { Spec, Input, Config };

// The match is on exact text, so the spaces in `from` must be those of the sample file. The edits
// of a case run in order, and each one sees the result of those before it.
struct Edit {
    File file;
    std::string from;
    std::string to;  // replaces the first occurrence of `from`
};

// A deck's three input files copied into a folder of the test's own (TJ1's data file named by
// its absolute path), edited, and the generator run on them.
class GeneratorRun {
public:
    // The sample files are only read here. Later edits change the strings, so the decks in the
    // source tree stay as they are.
    explicit GeneratorRun(Base base)
    {
        const std::string folder = std::string(DECKS_SOURCE_DIR) + (base == Base::Sqrt ? "/tiny/" : "/tj1/");
        spec_ = testsupport::readFile(folder + (base == Base::Sqrt ? "sqrt.deckspec" : "tj1.deckspec"));
        // The manifest is later written to a temporary folder, where the relative path would no
        // longer lead to the data file. The result is ignored, so a manifest without this path
        // passes through unchanged.
        replace(spec_, "../reference/tj1_data.txt", DECKS_SOURCE_DIR "/reference/tj1_data.txt");
        input_ = testsupport::readFile(folder + "supplier_input.xml");
        config_ = testsupport::readFile(folder + "supplier_config.xml.in");
    }

    // False means that the text was not found and nothing changed. Callers must assert the result,
    // or a case would run on an unedited deck.
    bool apply(const Edit& edit)
    {
        // The conditional yields the chosen member itself, not a copy, because all three operands
        // are std::string lvalues. That is how replace() changes the stored text.
        return replace(edit.file == File::Spec ? spec_ : edit.file == File::Input ? input_ : config_, edit.from, edit.to);
    }

    // The generator repeats this path in its messages, so the test that compares whole messages
    // builds its expected text from it.
    std::string specPath() const { return temp_.file("deck.deckspec"); }
    // The 1-based line of the manifest on which a text stands.
    int specLine(const std::string& text) const
    {
        const std::size_t at = spec_.find(text);
        return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(spec_.begin(), spec_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    }
    // run() does not create this folder. A test that wants earlier content in it creates it first.
    std::string out() const { return temp_.file("out"); }

    testsupport::CommandResult run()
    {
        // The strings reach the disk only at this point, so an edit applied after run() has no
        // effect on that run.
        testsupport::writeFile(specPath(), spec_);
        testsupport::writeFile(temp_.file("input.xml"), input_);
        testsupport::writeFile(temp_.file("config.xml.in"), config_);
        using testsupport::shellQuote;
        // The command passes through a shell, hence the quoting of each path. The value of --name
        // becomes the start of the output file names, which is why the tests look for tesk_check
        // files.
        return gentest::runGenerator("--name tesk_check --spec " + shellQuote(specPath()) + " --config " +
                                     shellQuote(temp_.file("config.xml.in")) + " --input " +
                                     shellQuote(temp_.file("input.xml")) + " --type deck_exenogui --out " +
                                     shellQuote(out()));
    }

private:
    static bool replace(std::string& text, const std::string& from, const std::string& to)
    {
        // Only the first match is changed. Where a short text occurs on several lines, `from` has
        // to be long enough to reach the intended one.
        const std::size_t at = text.find(from);
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        return true;
    }

    // One folder for each object keeps the output of one case from being found by the checks of
    // another.
    testsupport::TempDir temp_;
    std::string spec_, input_, config_;
};

// This is the baseline for the refusals below: if an unedited deck failed, a refusal there would
// prove nothing about its edit.
TEST(ManifestChecks, SoundDecksGenerate)
{
    for (const Base base : {Base::Sqrt, Base::Tj1}) {
        GeneratorRun run(base);
        const testsupport::CommandResult result = run.run();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // A sound deck must generate silently, so even a warning with exit code 0 fails here.
        EXPECT_EQ(result.output, "");
        for (const char* file : {"tesk_check.stab.xml", "tesk_check_ids.h", "tesk_check_embedded.cpp",
                                 "tesk_check_supplier_config.xml"})
            EXPECT_TRUE(fileExists(run.out() + "/" + file)) << file;
        // With the deck type that run() passes, no deck.dat may appear beside the other files.
        EXPECT_FALSE(fileExists(run.out() + "/deck.dat"));
    }
}

// Every case starts from a sound deck and changes just enough to break one rule, so the message
// can be tied to that rule.
TEST(ManifestChecks, RefusalsNameTheProblem)
{
    struct Case {
        const char* label;
        Base base;
        // Some cases need a helper edit to isolate the fault. For a REAL in unkI, the vector is
        // first enlarged from 1 to 2, so that unkI[1] is a free slot inside it and only the type
        // is wrong.
        std::vector<Edit> edits;
        const char* message;  // a part of the generator's output
    };
    // Swaps take three edits through a placeholder X: cteR[0] becomes cteR[X], cteR[1] becomes
    // cteR[0], then cteR[X] becomes cteR[1]. With two direct edits, the second could match the
    // line just changed and undo the first. In "unkR[1] lies outside unkR[1]" the first number is
    // the index and the second the declared size, for which 0 is the only valid index.
    const Case cases[] = {
        {"duplicate name", Base::Sqrt, {{File::Spec, "SPACOLLECT   INTEGER", "Y            INTEGER"}},
         "duplicate name \"Y\" (first at line "},
        {"index outside its vector", Base::Sqrt, {{File::Spec, "unkR[0]", "unkR[1]"}}, "XIN: unkR[1] lies outside unkR[1]"},
        {"two variables in one slot", Base::Tj1, {{File::Spec, "unkI[5]", "unkI[4]"}}, "CSDONE: unkI[4] already holds XFAIL"},
        {"vector not declared", Base::Sqrt, {{File::Spec, "unkR[0]", "unkS[0]"}}, "XIN: vector unkS is not declared in [storage]"},
        {"type the vector cannot hold", Base::Sqrt,
         {{File::Spec, "unkI  1", "unkI  2"}, {File::Spec, "unkR[0]", "unkI[1]"}}, "XIN: a REAL cannot be stored in unkI"},
        {"unknown type", Base::Sqrt, {{File::Spec, "XIN          REAL", "XIN          DOUBLE"}}, "XIN: unknown type DOUBLE"},
        {"unknown category", Base::Sqrt, {{File::Spec, "DATA_VAR", "DATA"}}, "SPACOLLECT: unknown category DATA"},
        {"default of the wrong kind", Base::Sqrt, {{File::Spec, "unkI[0]  -      0", "unkI[0]  -      0.5"}},
         "SPACOLLECT: the default \"0.5\" is not an INTEGER"},
        {"default outside the range", Base::Tj1, {{File::Spec, "288.15   150", "400      150"}},
         "T0: the default 400 lies outside [150, 350]"},
        {"unknown enumeration literal", Base::Tj1, {{File::Spec, "CHOKED   -", "OPEN     -"}},
         "NOZZLE: the default \"OPEN\" is not a literal of t_nozzle"},
        {"boundary without its line", Base::Sqrt, {{File::Spec, "XIN     0          0", ""}},
         "XIN: a BOUNDARY variable needs its line in [boundaries]"},
        {"box member outside dyn", Base::Tj1, {{File::Spec, "BETA,PRT  \"Turbine", "BETA,T4   \"Turbine"}},
         "box member T4 is not an unknown in dyn"},
        {"no global residue box", Base::Sqrt, {{File::Spec, "-1     0       Y", "1      0       Y"}},
         "[residue-boxes] needs the global system's box -1 covering every unknown"},
        {"global residue box leaves out an unknown", Base::Tj1, {{File::Spec, "N,WFA,BETA,PRT", "N,WFA,BETA"}},
         "the global residue box -1 leaves out PRT"},
        {"derivative without its state", Base::Tj1, {{File::Spec, "N'         REAL", "NX'        REAL"}},
         "N: the DYNAMIC unknown has no derivative N'"},
        {"states after algebraic unknowns", Base::Tj1,
         {{File::Spec, "dyn[1]    kg/s", "dyn[3]    kg/s"}, {File::Spec, "dyn[3]    -         2.33", "dyn[1]    -         2.33"},
          {File::Spec, "der[1]", "der[3]"}},
         "WFA: the DYNAMIC unknowns come first in dyn"},
        {"alias of nothing", Base::Tj1, {{File::Spec, "THRUST   FN ", "THRUST   FNX"}},
         "THRUST: the alias's target FNX is not a variable"},
        {"FMI value references out of order", Base::Tj1,
         {{File::Spec, "P    2   E", "P    X   E"}, {File::Spec, "P    1   E", "P    2   E"},
          {File::Spec, "P    X   E", "P    1   E"}},
         "ALT: FMI value reference 2 should be 1"},
        {"not a built-in variable", Base::Tj1, {{File::Spec, "IMETHOD     RK4", "IMETHODS    RK4"}},
         "IMETHODS is not a built-in experiment variable"},
        {"not a value of a built-in type", Base::Tj1, {{File::Spec, "IMETHOD     RK4", "IMETHOD     RK5"}},
         "IMETHOD: \"RK5\" is not a value of SYSTEM_MDL_LIB.t_integMethods"},
        {"sparsity row missing", Base::Tj1, {{File::Spec, "1          WFA\n", ""}}, "[sparsity] has no row for residue 1"},
        {"sparsity row twice", Base::Sqrt, {{File::Spec, "0          Y\n", "0          Y\n0 Y\n"}},
         "sparsity row 0 given twice"},
        {"sparsity entry outside dyn", Base::Sqrt, {{File::Spec, "0          Y\n", "0          XIN\n"}},
         "sparsity entry XIN is not an unknown in dyn"},
        {"constants out of the data file's order", Base::Tj1,
         {{File::Spec, "cteR[0]", "cteR[X]"}, {File::Spec, "cteR[1]", "cteR[0]"}, {File::Spec, "cteR[X]", "cteR[1]"}},
         "NDES: the data file keeps its constants in cteR order; this one is cteR[0]"},
        {"tables out of the data file's order", Base::Tj1,
         {{File::Spec, "cteT[0]", "cteT[X]"}, {File::Spec, "cteT[1]", "cteT[0]"}, {File::Spec, "cteT[X]", "cteT[1]"}},
         "TC_WC: the data file keeps its tables in cteT order; this one is its table 0"},
        {"data file missing", Base::Tj1, {{File::Spec, "/reference/tj1_data.txt", "/reference/nowhere.txt"}},
         "nowhere.txt: cannot be read"},
        {"variable line too short", Base::Sqrt, {{File::Spec, "P   P    -   E\nXIN", "P   P    -\nXIN"}},
         "a variable line is NAME TYPE CATEGORY STORE"},
        {"unknown section", Base::Sqrt, {{File::Spec, "[sparsity]", "[fmu]"}}, "unknown section [fmu]"},
        {"FMU without a GUID", Base::Tj1, {{File::Spec, "\nguid  ", "\n#guid "}}, "[fmi] needs a guid"},
        {"FMU without its indicator count", Base::Tj1, {{File::Spec, "\nevent-indicators  3", "\n"}},
         "[fmi] needs event-indicators (0 or more)"},
        {"FMU key unknown", Base::Tj1, {{File::Spec, "\nevent-indicators  3", "\nindicators  3"}},
         "unknown fmi key indicators (guid, event-indicators)"},
        {"FMU key twice", Base::Tj1, {{File::Spec, "\nevent-indicators  3", "\nevent-indicators  3\nevent-indicators  4"}},
         "event-indicators given twice"},
        {"FMU state without its derivative", Base::Tj1, {{File::Spec, "P    8   E", "P    -   E"}},
         "N: an FMI-visible state needs its derivative FMI-visible too"},
        {"FMU derivative without its state", Base::Tj1, {{File::Spec, "P    13  E", "P    -   E"}},
         "WFA': an FMI-visible derivative needs its state FMI-visible too"},
        {"FMI word unknown", Base::Tj1, {{File::Spec, "fmi=tunable", "fmi=adjustable"}},
         "fmi= takes an FMI causality (parameter, input, output, local), a variability (constant, fixed, "
         "tunable, discrete, continuous) and an initial (exact, approx, calculated), not \"adjustable\""},
        {"FMI variability twice", Base::Tj1, {{File::Spec, "fmi=tunable", "fmi=tunable,fixed"}},
         "fmi= gives the causality, the variability or the initial twice"},
        {"FMI initial the standard refuses", Base::Tj1, {{File::Spec, "fmi=tunable", "fmi=tunable,approx"}},
         "XJ: initial approx is not allowed for causality parameter with variability tunable"},
        {"FMI words without a value reference", Base::Tj1,
         {{File::Spec, "0.1      -     -      P   P    -   E\n", "0.1      -     -      P   P    -   E   fmi=tunable\n"}},
         "TAUWF: fmi= belongs to an FMI-visible variable"},
        {"FMI combination the standard refuses", Base::Tj1, {{File::Spec, "fmi=tunable", "fmi=continuous"}},
         "XJ: causality parameter with variability continuous is not an FMI combination"},
        {"FMI Integer that changes continuously", Base::Tj1,
         {{File::Spec, "P    10  E\n", "P    10  E   fmi=continuous\n"}}, "NLIMHIT: only a REAL can be continuous"},
        {"FMI parameter the master cannot set", Base::Tj1,
         {{File::Spec, "2.5      -     -      P   P    16", "2.5      -     -      -   P    16"}},
         "XJ: an FMI parameter must be a PUBLIC deck input"},
        {"FMI input the master cannot set", Base::Tj1, {{File::Spec, "-500  15000  P   P    1   E", "-500  15000  R   P    1   E   fmi=input"}},
         "ALT: an FMI input must be a PUBLIC deck input"},
        {"quote not closed", Base::Tj1, {{File::Spec, "nozzle flow match\"", "nozzle flow match"}},
         "a quoted text is not closed"},
        {"supplier input of an explicit variable", Base::Tj1, {{File::Input, "id=\"A8\"", "id=\"FN\""}},
         "the supplier input names FN, which is not a deck input"},
        {"supplier input of an unknown name", Base::Sqrt, {{File::Input, "<vars>", "<vars><var id=\"Z\" deckin=\"PUBLIC\" value=\"1\"/>"}},
         "the supplier input names Z, which is not a variable of the manifest"},
        {"template without the variables", Base::Sqrt, {{File::Config, "@DECK_VARS@", ""}},
         "the template holds @DECK_VARS@ once, inside its data element"},
        {"template with an unknown placeholder", Base::Sqrt, {{File::Config, "@DECK_VERSION@", "@DECK_RELEASE@"}},
         "unknown placeholder in @DECK_RELEASE@"},
        {"mapping of an unknown variable", Base::Tj1, {{File::Config, "var=\"W2\"", "var=\"W22\""}},
         "the mapping names W22, which is not a variable of the configuration"},
    };
    for (const Case& c : cases) {
        // All cases share the same assertions, so the label is what tells a failing case apart.
        SCOPED_TRACE(c.label);
        GeneratorRun run(c.base);
        // A text missing from the sample file ends the whole test, not just this case. After a
        // change to a sample deck, look here first.
        for (const Edit& edit : c.edits) ASSERT_TRUE(run.apply(edit)) << "edit not applied: " << edit.from;
        // What the folder held before stays as it was.
        ASSERT_TRUE(createDirectoryPath(run.out()));
        // The marker stands under a name the generator itself would write, so a run that writes
        // before all its checks are done would overwrite it.
        testsupport::writeFile(run.out() + "/tesk_check_ids.h", "earlier output");
        const testsupport::CommandResult result = run.run();
        EXPECT_EQ(result.exitCode, 1);
        // Only a part is compared, since the full message can hold the temporary path and a line
        // number.
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // The prefix is 10 characters long and must open the output, so nothing may be printed
        // before the message.
        EXPECT_EQ(result.output.compare(0, 10, "tesk_gen: "), 0) << result.output;
        EXPECT_EQ(testsupport::readFile(run.out() + "/tesk_check_ids.h"), "earlier output");
        // The marker shows that no old file was replaced; this shows that no new one was added.
        EXPECT_FALSE(fileExists(run.out() + "/tesk_check_embedded.cpp"));
    }
}

// Every problem of a manifest is listed at once, each with its file and line.
TEST(ManifestChecks, EveryProblemIsListedWithItsLine)
{
    // Two unrelated faults in different sections show that the generator goes on after the first.
    GeneratorRun run(Base::Sqrt);
    ASSERT_TRUE(run.apply({File::Spec, "unkR[0]", "unkR[7]"}));
    // The added row names residue 3, while this deck has residue 0 alone, hence the range 0..0 in
    // the expected message.
    ASSERT_TRUE(run.apply({File::Spec, "0          Y\n", "0          Y\n3          Y\n"}));
    const std::string prefix = "tesk_gen: " + run.specPath() + ":";
    // Both line numbers come from the edited text, the same text run() writes. The search text for
    // XIN stops before the store column, so it still matches after the index was changed.
    const std::string expected = prefix + std::to_string(run.specLine("XIN          REAL")) +
                                 ": XIN: unkR[7] lies outside unkR[1]\n" + prefix +
                                 std::to_string(run.specLine("3          Y")) + ": sparsity row 3 is not a residue 0..0\n";
    const testsupport::CommandResult result = run.run();
    EXPECT_EQ(result.exitCode, 1);
    // The whole output is compared, so the order of the messages counts, and a follow-up message
    // caused by either fault would fail the test.
    EXPECT_EQ(result.output, expected);
}

// No input files are prepared: the names a, b, c and d merely fill the options, and the refusal
// has to come from the command line alone.
TEST(ManifestChecks, OptionsAreChecked)
{
    struct Case {
        const char* arguments;
        const char* message;
    };
    // Unlike the problems of a manifest, option errors are reported one at a time: the first case
    // also lacks --config and --input, yet only --spec is named. The version 6.0.0 is refused here
    // because of --pack-only, not because of its value.
    const Case cases[] = {
        {"--name tesk_x", "tesk_gen: --spec is required\n"},
        {"--frobnicate", "tesk_gen: unknown option --frobnicate\n"},
        {"--name 1deck --spec a --config b --input c --type deck_exenogui --out d",
         "tesk_gen: --name must be a C++ identifier, not 1deck\n"},
        {"--name x --spec a --config b --input c --type deck_gui --out d",
         "tesk_gen: --type is deck_exenogui, deck_exegui or deck_opcua, not deck_gui\n"},
        {"--bad wrong-keys", "tesk_gen: --bad takes stab-version=VERSION (not 6.0; not with --pack-only), wrong-key or truncate\n"},
        {"--pack-only --out d --bad stab-version=6.0.0 f",
         "tesk_gen: --bad takes stab-version=VERSION (not 6.0; not with --pack-only), wrong-key or truncate\n"},
        {"--name x --spec a --config b --input c --type deck_opcua --out d --chunk 0",
         "tesk_gen: --chunk takes a positive number, not 0\n"},
        {"--pack-only --out d", "tesk_gen: --pack-only needs the files to pack\n"},
        {"stray", "tesk_gen: unexpected argument stray (files are packed with --pack-only)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const testsupport::CommandResult result = gentest::runGenerator(c.arguments);
        // Code 2 sets a wrong command line apart from a refused input file, which gives 1.
        EXPECT_EQ(result.exitCode, 2);
        // No temporary path enters these messages, so they can be compared in full, including the
        // final line break.
        EXPECT_EQ(result.output, c.message);
    }
}

}  // namespace
