// The surrogate libraries as an outside caller sees them: their exports, the model's edge cases,
// and every result against an independent Python evaluation of the committed tables (bit for
// bit) and a BLAS evaluation of the collapsed linear form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MORVEL_library.h"
#include "test_support.h"

namespace {

using namespace morveltest;

// P[k] and Q[k], the coefficients of the first and second output, as the model gives them.
const double firstCoefficients[inputCount] = {
    191.55478093758458, 333.7089523173285, 0.10973350909622907, 219.19934232139983,
    -470.6515950597781, -5.500567753756256, 380.8058699165691, 571.412311089058,
    1.0017424830669268, 465.77438387697254, -463.63125668089566, -0.8021441642730671};
const double secondCoefficients[inputCount] = {
    192.593295962068, 239.51163707625295, 566.2297580122146, 655.209465629552,
    363.67453063544195, -137.57193864272426, 441.8745754549276, -442.1934175846132,
    1121.01087594169, 1149.6244165662056, 732.5586311597376, -282.28609011511776};

// One call's results, the output arrays filled with NaN before the call so that every element
// not written shows.
struct Results {
    // Slot p has one element in each of the three outputs and twelve hidden values in `work`,
    // starting at p * inputCount.
    std::vector<double> first, second, output, work;
};

// The library receives bare pointers and no sizes, so `slots` must be the slot count of the loaded
// form and `inputs` must hold slots * inputCount values. With a smaller count a batch library
// would run past the arrays.
Results evaluate(const Library& library, int slots, double factor, const std::vector<double>& inputs)
{
    // NaN compares unequal to every number, itself included, so an element the library leaves
    // alone fails the comparisons with expected numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Results r{std::vector<double>(slots, nan), std::vector<double>(slots, nan),
              std::vector<double>(slots, nan), std::vector<double>(slots * inputCount, nan)};
    library.evaluate(factor, inputs.data(), r.first.data(), r.second.data(), r.output.data(), r.work.data());
    return r;
}

// Inputs lie slot after slot, twelve to a slot: for k = 3 the 1.0 of slot 2 goes to index 2 * 12 +
// 3 = 27.
std::vector<double> unitInputs(int slots, int k)
{
    std::vector<double> inputs(slots * inputCount, 0.0);
    for (int p = 0; p < slots; ++p) inputs[p * inputCount + k] = 1.0;
    return inputs;
}

// The generator is taken by reference, so each call continues its sequence. Adding or moving a
// call changes the inputs drawn by the calls after it.
std::vector<double> randomInputs(int slots, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> spread(-2.0, 2.0);
    std::vector<double> inputs(slots * inputCount);
    for (double& v : inputs) v = spread(random);
    return inputs;
}

// Stricter than ==, since 0.0 and -0.0 differ here, while two NaNs with the same bits count as
// equal.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each TEST_P below runs once per entry of libraryForms, with the library loaded anew for each
// run.
class SurrogateLibrary : public ::testing::TestWithParam<LibraryForm> {
protected:
    void SetUp() override
    {
        library = std::make_unique<Library>(GetParam().path);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can call the
        // three function pointers without checking them.
        ASSERT_TRUE(library->loaded()) << GetParam().path << ": " << library->error();
    }
    int slots() const { return GetParam().slots; }
    // Held by pointer because a Library needs its path at construction and cannot be copied or
    // assigned. Its destruction closes the handle at the end of each test.
    std::unique_ptr<Library> library;
};

// Takes the last word of each line that nm prints. A defined symbol has an address, a type letter
// and a name, an undefined one has no address, so the last word is the name in both. The raw text
// goes to `listing` for checks that need the type letter.
std::set<std::string> dynamicSymbols(const std::string& path, const std::string& option, std::string* listing)
{
    const testsupport::CommandResult r = testsupport::runCommand("nm -D " + option + " " + testsupport::shellQuote(path));
    // A non-fatal check, because the ASSERT macros can be used only in functions that return void.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    *listing = r.output;
    std::set<std::string> names;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        if (!words.empty()) names.insert(words.back());
    }
    return names;
}

TEST_P(SurrogateLibrary, ExportsTheThreeEntryPointsOnly)
{
    if (!testsupport::haveProgram("nm")) GTEST_SKIP() << "nm is not installed";
    std::string listing;
    // Comparing whole sets catches an extra export as well as a missing one.
    EXPECT_EQ(dynamicSymbols(GetParam().path, "--defined-only", &listing),
              (std::set<std::string>{"morvel", "morvel_initialize", "morvel_terminate"}))
        << listing;
    std::istringstream lines(listing);
    // The letter T marks a global symbol in the code section, so exported data, listed under
    // another letter such as D or B, fails here.
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line.find(" T "), std::string::npos) << line;

    // Nothing is allocated or called: the library takes no function from elsewhere but the
    // loader's and, in an instrumented build, the sanitizers' hooks.
    for (const std::string& name : dynamicSymbols(GetParam().path, "--undefined-only", &listing)) {
        // rfind(prefix, 0) == 0 means "starts with", as the search may match at position 0 only. A
        // prefix also accepts a name that nm prints with a version suffix after an @.
        const bool hook = name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 ||
                          name.rfind("__sanitizer", 0) == 0 || name.rfind("__cxa_finalize", 0) == 0 ||
                          name == "__gmon_start__" || name.rfind("_ITM_", 0) == 0;
        EXPECT_TRUE(hook) << "imports " << name;
    }
    // The set-up and the release are one empty function.
    EXPECT_EQ(reinterpret_cast<void*>(library->initialize), reinterpret_cast<void*>(library->terminate));
    library->initialize();
    library->terminate();
}

// With nothing fed in, any constant term in the model would show up as a nonzero result. EXPECT_EQ
// compares by value, so -0.0 passes too.
TEST_P(SurrogateLibrary, ZeroInputsAndFactorGiveZeros)
{
    const Results r = evaluate(*library, slots(), 0.0, std::vector<double>(slots() * inputCount, 0.0));
    for (int p = 0; p < slots(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(r.first[p], 0.0);
        EXPECT_EQ(r.second[p], 0.0);
        EXPECT_EQ(r.output[p], 0.0);
    }
    for (double h : r.work) EXPECT_EQ(h, 0.0);
}

// With one input at 1 and the rest at 0, the linear sum is a single coefficient times 1.0 plus
// zeros. That involves no rounding, which is why exact equality can be asked for.
TEST_P(SurrogateLibrary, UnitInputsGiveTheLinearCoefficientsExactly)
{
    for (int k = 0; k < inputCount; ++k) {
        SCOPED_TRACE(k);
        const Results r = evaluate(*library, slots(), 0.0, unitInputs(slots(), k));
        for (int p = 0; p < slots(); ++p) {
            EXPECT_EQ(r.first[p], firstCoefficients[k]) << "slot " << p;
            EXPECT_EQ(r.second[p], secondCoefficients[k]) << "slot " << p;
        }
    }
}

TEST_P(SurrogateLibrary, HiddenValuesShowTheFirstLayer)
{
    // Input 0 alone gives row 0 of the weights; the factor alone gives the factor amounts.
    const Results unit = evaluate(*library, slots(), 0.0, unitInputs(slots(), 0));
    const Results factor = evaluate(*library, slots(), 1.0, std::vector<double>(slots() * inputCount, 0.0));
    // The two single-point libraries are held to the same numbers. The batch library has other
    // first-layer weights, and its slot 0 is the one checked here.
    if (slots() == 1) {
        EXPECT_EQ(unit.work[0], -0.06048129905742387);
        EXPECT_EQ(unit.work[1], 0.08975531071867328);
        EXPECT_EQ(factor.work[0], 0.0003055142315546154);
        EXPECT_EQ(factor.work[1], -0.0004518168546574847);
    } else {
        EXPECT_EQ(unit.work[0], -0.0707666386906037);
        EXPECT_EQ(factor.work[0], 0.00035737681333887375);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SurrogateLibrary, ::testing::ValuesIn(libraryForms),
                         [](const ::testing::TestParamInfo<LibraryForm>& info) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, so "batch morvel" with its blank cannot be used as it
                             // is. Index 1 tells the two single-point forms apart, which ties this
                             // to the order of libraryForms: single_morvel, single_distr_1,
                             // batch_morvel.
                             return std::string(info.param.slots == 1 ? "single_" : "batch_") +
                                    (info.index == 1 ? "distr_1" : "morvel");
                         });

// What the Python evaluation gives for one slot: first, second, output, the 12 hidden values and
// the collapsed form's output.
struct Reference {
    // The first four members are compared bit for bit. `collapsed` is compared within a tolerance,
    // because it sums the terms in another way and rounds differently.
    double first, second, output, hidden[inputCount], collapsed;
};

struct Case {
    const char* form;  // "single" or "batch"
    double factor;
    // Twelve values for a "single" case, slotCount * 12 = 1200 for a "batch" case.
    std::vector<double> inputs;
};

// Hexadecimal floating-point text carries a double without loss, for example 0.5 as 0x1p-1. The
// bitwise comparison needs Python to start from exactly the same inputs.
std::string hexText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// Runs the Python evaluation over the cases; one Reference per slot, in order.
std::vector<Reference> referenceResults(const std::vector<Case>& cases)
{
    testsupport::TempDir dir;
    std::string text;
    for (const Case& c : cases) {
        // One line per case: the form, the factor, then the inputs, which makes 14 words for a
        // single-point case.
        text += std::string(c.form) + " " + hexText(c.factor);
        for (double v : c.inputs) text += " " + hexText(v);
        text += "\n";
    }
    testsupport::writeFile(dir.file("cases.txt"), text);
    const testsupport::CommandResult r = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + testsupport::shellQuote(TEST_DATA_DIR "/morvel_reference.py") +
        " " + testsupport::shellQuote(TEST_SOURCE_ROOT "/sources/surrogate") + " " +
        testsupport::shellQuote(dir.file("cases.txt")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<Reference> references;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<double> values;
        // Read as words and converted by strtod, which accepts hexadecimal floating-point text;
        // extracting a double from a stream does not do so reliably.
        for (std::string v; fields >> v;) values.push_back(std::strtod(v.c_str(), nullptr));
        // A good line has 3 + 12 + 1 = 16 values. A bad one is reported and left out, so the
        // caller's check of the count fails as well.
        if (values.size() != 3 + inputCount + 1) {
            ADD_FAILURE() << "unexpected line: " << line;
            continue;
        }
        Reference ref;
        ref.first = values[0];
        ref.second = values[1];
        ref.output = values[2];
        for (int j = 0; j < inputCount; ++j) ref.hidden[j] = values[3 + j];
        ref.collapsed = values[3 + inputCount];
        references.push_back(ref);
    }
    return references;
}

// `refs` points at the reference of slot 0, and the references of the other slots must follow it
// in order.
void expectMatches(const Results& r, const Reference* refs, int slots)
{
    for (int p = 0; p < slots; ++p) {
        SCOPED_TRACE("slot " + std::to_string(p));
        const Reference& ref = refs[p];
        EXPECT_TRUE(sameBits(r.first[p], ref.first)) << hexText(r.first[p]) << " vs " << hexText(ref.first);
        EXPECT_TRUE(sameBits(r.second[p], ref.second)) << hexText(r.second[p]) << " vs " << hexText(ref.second);
        EXPECT_TRUE(sameBits(r.output[p], ref.output)) << hexText(r.output[p]) << " vs " << hexText(ref.output);
        for (int j = 0; j < inputCount; ++j)
            EXPECT_TRUE(sameBits(r.work[p * inputCount + j], ref.hidden[j])) << "hidden " << j;
        // The tolerance is purely relative, so a collapsed value of 0 would demand an output of
        // exactly 0.
        EXPECT_LE(std::abs(r.output[p] - ref.collapsed), 1e-12 * std::abs(ref.collapsed))
            << r.output[p] << " vs " << ref.collapsed;
    }
}

TEST(SurrogateReference, EveryResultMatchesPythonBitForBitAndBlasToRounding)
{
    if (!testsupport::haveProgram(testsupport::debianPython())) GTEST_SKIP() << "no Debian python3";
    // A fixed seed gives the same cases on each run, so a failure can be repeated.
    std::mt19937_64 random(8675309);
    std::vector<Case> cases;
    cases.push_back({"single", 1.0, std::vector<double>(inputCount, 0.0)});
    // The factor moves with k from -1.0 to 1.75, passing through 0 at k = 4.
    for (int k = 0; k < inputCount; ++k) cases.push_back({"single", 0.25 * k - 1.0, unitInputs(1, k)});
    for (double factor : {0.0, 1.0, -0.5, 3.75, 250.0, -1e3})
        for (int n = 0; n < 3; ++n) cases.push_back({"single", factor, randomInputs(1, random)});
    // Inputs a thousand times larger, up to 2000 in magnitude.
    std::vector<double> wide = randomInputs(1, random);
    for (double& v : wide) v *= 1e3;
    cases.push_back({"single", 17.0, wide});
    // Taken before the batch cases are added: 1 + 12 + 18 + 1 = 32 cases with one reference each.
    const std::size_t singleCases = cases.size();
    cases.push_back({"batch", 0.75, randomInputs(slotCount, random)});
    // Every slot with the same inputs: the slots differ by their first layers only.
    std::vector<double> repeated;
    const std::vector<double> one = randomInputs(1, random);
    for (int p = 0; p < slotCount; ++p) repeated.insert(repeated.end(), one.begin(), one.end());
    cases.push_back({"batch", 1.0, repeated});

    const std::vector<Reference> refs = referenceResults(cases);
    // 32 + 2 * 100 = 232 references. This must be fatal, because the loop below indexes `refs`
    // without a further check.
    ASSERT_EQ(refs.size(), singleCases + 2 * slotCount);

    for (const LibraryForm& form : libraryForms) {
        SCOPED_TRACE(form.name);
        Library library(form.path);
        ASSERT_TRUE(library.loaded()) << library.error();
        // Index of the current case's first reference. The batch cases start at 32 and 132.
        std::size_t at = 0;
        for (const Case& c : cases) {
            const int slots = std::string(c.form) == "batch" ? slotCount : 1;
            if (slots == form.slots) {
                SCOPED_TRACE("case at slot " + std::to_string(at) + ", factor " + std::to_string(c.factor));
                expectMatches(evaluate(library, slots, c.factor, c.inputs), &refs[at], slots);
            }
            // Advances for skipped cases too, since `refs` covers both forms whichever library is
            // under test.
            at += static_cast<std::size_t>(slots);
        }
    }
}

TEST(SurrogateBatch, SlotsAreIndependentAndHaveTheirOwnFirstLayer)
{
    Library library(MORVEL_BATCH_LIBRARY);
    ASSERT_TRUE(library.loaded()) << library.error();
    std::mt19937_64 random(42);
    std::vector<double> inputs = randomInputs(slotCount, random);
    const Results before = evaluate(library, slotCount, 2.5, inputs);

    // Slot 99 does not see the other slots' inputs.
    std::vector<double> others = randomInputs(slotCount, random);
    // Slot 99 keeps its twelve inputs, at indices 1188 to 1199, while the other slots get new
    // ones.
    std::copy(inputs.end() - inputCount, inputs.end(), others.end() - inputCount);
    const Results after = evaluate(library, slotCount, 2.5, others);
    const int last = slotCount - 1;
    EXPECT_TRUE(sameBits(after.output[last], before.output[last]));
    EXPECT_TRUE(sameBits(after.first[last], before.first[last]));
    EXPECT_TRUE(sameBits(after.second[last], before.second[last]));
    for (int j = 0; j < inputCount; ++j)
        EXPECT_TRUE(sameBits(after.work[last * inputCount + j], before.work[last * inputCount + j]));
    // Slot 0 did get new inputs, so its output must move. Without this check, a library that
    // ignores its inputs would pass the comparisons above.
    EXPECT_NE(after.output[0], before.output[0]);

    // Equal inputs in two slots: the linear outputs agree, the model outputs do not.
    std::copy(inputs.begin(), inputs.begin() + inputCount, inputs.begin() + 7 * inputCount);
    // Slot 7 starts at index 84 and now repeats slot 0. The linear coefficients are shared by the
    // slots, but the first layers differ.
    const Results equal = evaluate(library, slotCount, 2.5, inputs);
    EXPECT_EQ(equal.first[0], equal.first[7]);
    EXPECT_EQ(equal.second[0], equal.second[7]);
    EXPECT_NE(equal.output[0], equal.output[7]);
}

}  // namespace
