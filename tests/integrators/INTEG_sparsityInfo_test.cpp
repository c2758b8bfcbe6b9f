// The Jacobian sparsity record: collected from the dense Jacobians the DAE routines hand over,
// written as "sparsityInfo.txt" and "sparsityInfo.spa" (the record read back by od), and read
// from a model's record by the readers of the sparse methods.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "daenum/DASSL.h"
#include "daenum/DASSL_host.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "problem_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

namespace {

// A DAE host that records the dense Jacobians it is handed in the process-wide store, as the
// DASSL driver does while collection is on.
class CollectingHost : public DASSL_host {
public:
    // dasslCollectSparsity takes no host argument, so the host has to be registered before the
    // call. The destructor clears the registration, as the pointer would otherwise outlive the
    // object.
    CollectingHost() { setCurrentDasslHost(this); }
    ~CollectingHost() override { setCurrentDasslHost(nullptr); }
    void residual(double, const double*, const double*, double*, int&, double*, int*) override {}
    void collectSparsity(int n, const double* pd) override { collectSparsityPattern(n, pd); }
};

// A fresh store for each test: the dimension marks it empty, the entries are forgotten.
struct EmptyStore {
    // The store is shared by the whole process, so entries left by an earlier test would show up
    // in the next pattern. The constructor resets the dimension as well, which the destructor
    // leaves alone.
    EmptyStore()
    {
        sparsityStore().dimension = -1;
        sparsityStore().entries.clear();
    }
    ~EmptyStore() { sparsityStore().entries.clear(); }
};

// The integers od prints for a file of 32-bit words.
std::string wordsOf(const std::string& file)
{
    // The options drop the offset column and print signed 4-byte integers in the machine's byte
    // order.
    const testsupport::CommandResult r = testsupport::runCommand("od -An -t d4 " + testsupport::shellQuote(file));
    EXPECT_EQ(r.exitCode, 0);
    std::string words;
    std::string word;
    // The added blank ends the last word, which would otherwise be lost if the output stopped
    // right after it. Runs of blanks and line ends shrink to single spaces.
    for (char c : r.output + " ") {
        if (c == ' ' || c == '\n') {
            if (!word.empty()) words += (words.empty() ? "" : " ") + word;
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

}  // namespace

TEST(SparsityRecord, ADiagonalJacobianIsWrittenAsTextAndRecord)
{
    EmptyStore empty;
    testsupport::TempDir dir;
    CollectingHost host;
    const int n = 3;
    const double diagonal[9] = {2.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 5.0};
    dasslCollectSparsity(&n, diagonal);
    writeSparsityInfo(dir.path() + "/", 2);

    // The record is a header n, nelg, neld (3 3 2), then ncolsg (1 1 1), icolsg (1 2 3), ncolsd (1
    // 1 0) and icolsd (1 2). With two dynamics, the third unknown has no derivative entry, hence
    // the 0.
    EXPECT_EQ(wordsOf(dir.file("sparsityInfo.spa")), "3 3 2 1 1 1 1 2 3 1 1 0 1 2");
    // The sparsity is the share of zeros: 6 of 9 elements give 66.6667%. The derivative part is
    // measured against the 2 * 2 block of the dynamics, where 2 of 4 are zero, giving 50%.
    EXPECT_EQ(testsupport::readFile(dir.file("sparsityInfo.txt")),
              "Size of Jacobian: 3 * 3 = 9 elements\n"
              "Number of dynamics: 2\n"
              "Number of algebraics: 1\n"
              "Elements different from 0= 3\n"
              "Matrix sparsity= 66.6667%\n"
              "Elements different from 0 related to derivatives= 2\n"
              "Matrix sparsity related to derivatives= 50%\n"
              "Final matrix:\n1 0 0 \n0 1 0 \n0 0 1 \n\n"
              "Final matrix related to derivatives:\n1 0 0 \n0 1 0 \n0 0 0 \n\n"
              "neq= 3\nnelg= 3\nneld= 2\n"
              "NCOLSG[3] = { 1, 1, 1 }\n"
              "ICOLSG[3] = { 1, 2, 3 }\n"
              "NCOLSD[3] = { 1, 1, 0 }\n"
              "ICOLSD[2] = { 1, 2 }\n");
    // Written once: the store is empty again and the next destructor writes nothing.
    EXPECT_EQ(sparsityStore().dimension, -1);
    testsupport::TempDir other;
    writeSparsityInfo(other.path() + "/", 2);
    EXPECT_FALSE(std::filesystem::exists(other.file("sparsityInfo.spa")));
}

TEST(SparsityRecord, EntriesCountAbove1eMinus20AndTheStoreOnlyGrows)
{
    EmptyStore empty;
    CollectingHost host;
    const int n = 2;
    // Column after column: (1, 1) = 1e-20 is left out, (2, 1) = 2e-20 and (1, 2) = -3e-20 count.
    const double first[4] = {1e-20, 2e-20, -3e-20, 0.0};
    dasslCollectSparsity(&n, first);
    const INTEG_sparsityReport a = buildSparsityReport(sparsityStore(), 2);
    EXPECT_EQ(a.ncolsg, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(a.icolsg, (std::vector<std::int32_t>{2, 1}));
    // A later Jacobian adds its entries; those of the first stay.
    const double second[4] = {0.0, 0.0, 0.0, 4.0};
    dasslCollectSparsity(&n, second);
    const INTEG_sparsityReport b = buildSparsityReport(sparsityStore(), 2);
    EXPECT_EQ(b.ncolsg, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(b.icolsg, (std::vector<std::int32_t>{2, 1, 2}));
    // Off-diagonal entries do not count as derivative entries: both unknowns are dynamic, yet (2,
    // 1) and (1, 2) stay out and the new (2, 2) alone gives the 2.
    EXPECT_EQ(b.icolsd, (std::vector<std::int32_t>{2}));
}

TEST(SparsityRecord, MatricesAbove100UnknownsAreNotPrintedButRecordedInFull)
{
    EmptyStore empty;
    testsupport::TempDir dir;
    const int n = 101;
    std::vector<double> identity(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) identity[static_cast<std::size_t>(i * n + i)] = 1.0;
    collectSparsityPattern(n, identity.data());
    writeSparsityInfo(dir.path() + "/", 101);
    const std::string text = testsupport::readFile(dir.file("sparsityInfo.txt"));
    EXPECT_NE(text.find("Final matrix:\nToo big matrix(>100*100)\nFinal matrix related to "
                        "derivatives:\nToo big matrix(>100*100)\nneq= 101\n"),
              std::string::npos);
    const std::string record = testsupport::readFile(dir.file("sparsityInfo.spa"));
    // Four bytes for each of the 3 header words and the four arrays of n words, since every
    // unknown is dynamic and has one entry in both patterns: 4 * (3 + 404) = 1628 bytes.
    EXPECT_EQ(record.size(), static_cast<std::size_t>(4 * (3 + 4 * n)));
}

TEST(SparsityRecord, TheReadersTakeOnlyARecordThatMatches)
{
    // Robertson's ODE form: rows {1,2,3}, {1,2,3}, {2,3}; nelg 8, neld 3.
    testsupport::PatternModel model(3);
    // The pattern is given by rows with column numbers from 0, while the arrays read back count
    // from 1: row {1, 2} becomes 2, 3. The row lengths 3 + 3 + 2 make the 8 non-zeros.
    model.setPattern({{0, 1, 2}, {0, 1, 2}, {1, 2}}, 3);
    ASSERT_EQ(model.sparseNonZeros, 8);
    ASSERT_EQ(model.sparseAuxSize, 3);
    const std::vector<int> ncolsg = {3, 3, 2}, icolsg = {1, 2, 3, 1, 2, 3, 2, 3};
    const std::vector<int> ncolsd = {1, 1, 1}, icolsd = {1, 2, 3};
    struct Case {
        const char* what;
        int n, nelg, neld;
        bool derivativeArrays;
        int answer;
        int nelgSeen;
    };
    // An answer of 1 means the record was taken, -1 that it was refused. Counts of 0 are filled in
    // from the model, so nelg comes back as 8; a wrong nelg of 7 is refused and left as it was.
    const Case cases[] = {
        {"the header", 3, 8, 3, true, 1, 8},
        {"counts of 0 taken from the model", 3, 0, 0, true, 1, 8},
        {"without the derivative arrays", 3, 8, 3, false, 1, 8},
        {"another size", 4, 8, 3, true, -1, 8},
        {"another nelg", 3, 7, 3, true, -1, 7},
        {"another neld", 3, 8, 2, true, -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int n = c.n, nelg = c.nelg, neld = c.neld;
        // No count or column number can be -7, so an entry that still holds it was not written.
        // This covers refused reads and the derivative arrays that were not passed.
        std::vector<int> g(3, -7), ig(8, -7), d(3, -7), id(3, -7);
        const int answer = readSparsityPattern(&n, &nelg, &neld, g.data(), ig.data(),
                                               c.derivativeArrays ? d.data() : nullptr,
                                               c.derivativeArrays ? id.data() : nullptr, &model, &model);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(nelg, c.nelgSeen);
        if (answer == 1) {
            EXPECT_EQ(g, ncolsg);
            EXPECT_EQ(ig, icolsg);
            EXPECT_EQ(d, c.derivativeArrays ? ncolsd : std::vector<int>(3, -7));
            EXPECT_EQ(id, c.derivativeArrays ? icolsd : std::vector<int>(3, -7));
        } else {
            EXPECT_EQ(g, std::vector<int>(3, -7));
        }
    }
    // Missing arguments.
    int n = 3, nelg = 8, neld = 3;
    std::vector<int> g(3), ig(8);
    // Null derivative arrays are allowed, as the third case above shows, so each refusal here
    // comes from the one other argument that is null.
    EXPECT_EQ(readSparsityPattern(nullptr, &nelg, &neld, g.data(), ig.data(), nullptr, nullptr, &model, &model), -1);
    EXPECT_EQ(readSparsityPattern(&n, &nelg, &neld, g.data(), ig.data(), nullptr, nullptr, nullptr, &model), -1);
    EXPECT_EQ(readSparsityPattern(&n, &nelg, &neld, g.data(), ig.data(), nullptr, nullptr, &model, nullptr), -1);
    EXPECT_EQ(readSparsityPattern(&n, &nelg, &neld, nullptr, ig.data(), nullptr, nullptr, &model, &model), -1);
}

TEST(SparsityRecord, ARecordOfNoUnknownsOrCutShortIsRefused)
{
    testsupport::PatternModel empty(1);
    empty.setPattern({}, 0);
    int g = 0, ig = 0;
    EXPECT_EQ(readModelSparsityPattern(empty, 0, 0, 0, &g, &ig, nullptr, nullptr), -1);

    // The header of a 3-unknown record whose arrays stop early.
    struct ShortModel : testsupport::OdeModel {
        ShortModel() : OdeModel(3) {}
        bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override
        {
            // The array is static because the caller reads it through the returned pointer after
            // this function has ended. Equal total and chunk lengths mean a single piece.
            static const char* pieces[] = {"AwAAAAgAAAADAAAAAwAAAA=="};  // 3 8 3 3
            *length = 24;
            *chunkLength = 24;
            *chunks = pieces;
            return true;
        }
    } cut;
    std::vector<int> ncolsg(3, -7), icolsg(8, -7);
    // The sizes asked for match the header, so the refusal comes from the arrays that end too
    // soon. The counts stay untouched: nothing is handed over from a partial record.
    EXPECT_EQ(readModelSparsityPattern(cut, 3, 8, 3, ncolsg.data(), icolsg.data(), nullptr, nullptr), -1);
    EXPECT_EQ(ncolsg, std::vector<int>(3, -7));
}

TEST(SparsityRecord, ModelCodeAsksTheCurrentMethodToCollect)
{
    testsupport::OdeModel model(1);
    INTEG_solver& solver = *model.getSolver();
    struct Collecting : INTEG_method {
        explicit Collecting(INTEG_simula* m) : INTEG_method(m, 1, nullptr, 1, "COLLECTING") {}
        void collectSparsityInfo() override { ++calls; }
        int calls = 0;
    } method(&model);
    // The solver belongs to the model, which outlives the local method, so the earlier pointer is
    // put back before the method is destroyed.
    INTEG_method* const previous = solver.currentMethod;
    solver.currentMethod = nullptr;
    // Without a current method the request does nothing, so the count below is 2 and not 3.
    model.eCollectSparsityInfo();
    solver.currentMethod = &method;
    model.eCollectSparsityInfo();
    model.eCollectSparsityInfo();
    solver.currentMethod = previous;
    EXPECT_EQ(method.calls, 2);
}
