// The sparse LU package beside KLU, UMFPACK and SuperLU on the same matrices: factor time, solve
// time and fill. Counters: "fill" is the number of entries the factors keep (for the package
// the off-diagonal blocks plus L and U with one pivot per row, FACTPOS(2); for the others
// nnz(L + U), KLU's off-diagonal blocks included), "needicn" the package's NEEDICN and "nnz" the
// entries of the matrix. Reported, not gated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <klu.h>
#include <slu_ddefs.h>
#include <umfpack.h>

#include "MA28_matrixFiles.h"
#include "daenum/MA28_analyse.h"
#include "daenum/MA28_records.h"
#include "daenum/MA28_solve.h"

namespace {

using ma28test::Triplets;

// A matrix in the forms the solvers take: triples for the package, compressed columns
// (0-based, duplicates summed) for the others, and a right-hand side.
struct Problem {
    // Triples with 1-based indices and duplicates left in, as MA28AD receives them; load()
    // subtracts 1 for the other packages.
    Triplets t;
    // Column j holds entries ap[j] to ap[j + 1] - 1, so ap has n + 1 elements and ap[n] is the
    // number of entries.
    std::vector<int> ap, ai;
    std::vector<double> ax, b;
    int n = 0;
};

// Picks the reader by name: a name containing ".rua" is read as Harwell-Boeing, the rest as Matrix
// Market. Returns null when the file cannot be opened, which the benchmarks turn into a skip.
std::unique_ptr<Problem> load(const std::string& name)
{
    std::string path;
    Triplets t;
    if (name.find(".rua") != std::string::npos) {
        path = ma28test::harwellBoeingSample(name);
        if (!std::ifstream(path)) return nullptr;
        t = ma28test::toTriplets(ma28test::readHarwellBoeing(path));
    } else {
        path = ma28test::generatedMatrix(name);
        if (!std::ifstream(path)) return nullptr;
        t = ma28test::readMatrixMarket(path);
    }
    auto p = std::make_unique<Problem>();
    p->n = t.n;
    const int nz = t.nz();
    std::vector<int> ti(static_cast<std::size_t>(nz)), tj(ti.size());
    for (int k = 0; k < nz; ++k) {
        ti[k] = t.row[k] - 1;
        tj[k] = t.col[k] - 1;
    }
    p->ap.resize(static_cast<std::size_t>(t.n + 1));
    p->ai.resize(ti.size());
    p->ax.resize(ti.size());
    // Duplicates are summed here, so the result can be shorter than nz; the outputs must still
    // have room for all nz triples on entry.
    umfpack_di_triplet_to_col(t.n, t.n, nz, ti.data(), tj.data(), t.val.data(), p->ap.data(), p->ai.data(),
                              p->ax.data(), nullptr);
    // Trim to the entries that remain: 5 triples of which two share a position give ap[n] = 4. The
    // size of ax then serves as the "nnz" of KLU, UMFPACK and SuperLU.
    p->ai.resize(static_cast<std::size_t>(p->ap[t.n]));
    p->ax.resize(p->ai.size());
    p->b.assign(static_cast<std::size_t>(t.n), 1.0);
    p->t = std::move(t);
    return p;
}

// Reads each matrix once per process, since the library may call a benchmark function several
// times to settle its iteration count. A null result is cached too, so a file that was absent is
// not looked for again. The pointers stay valid until the static map is destroyed at exit.
const Problem* problem(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<Problem>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, load(name)).first;
    return it->second.get();
}

// The package's arrays with the integrator's lengths (10 nz, more where the fill needs it).
struct Ma28Arrays {
    int n = 0, nz = 0, licn = 0, lirn = 0, iflag = 0;
    // Threshold for pivoting in MA28: values near 1 favour numerical stability, values near 0
    // favour sparsity.
    double u = 0.25;
    std::vector<double> a, work;
    std::vector<int> irn, icn, keep, iwork;

    // Members are initialised in the order of their declaration, so n, nz, licn and lirn must stay
    // declared ahead of the vectors sized from them. With 500 triples and a factor of 10, a, icn
    // and irn get 5,000 elements each.
    Ma28Arrays(const Triplets& t, int factor)
        : n(t.n), nz(t.nz()), licn(factor * t.nz()), lirn(factor * t.nz()), a(licn), work(n), irn(lirn), icn(licn),
          keep(5 * n), iwork(8 * n)
    {
    }
    // Fills the first nz places only; the rest is room for fill. MA28AD replaces the matrix with
    // its factors in the same arrays, so this must run before every factorise().
    void load(const Triplets& t)
    {
        std::copy(t.val.begin(), t.val.end(), a.begin());
        std::copy(t.row.begin(), t.row.end(), irn.begin());
        std::copy(t.col.begin(), t.col.end(), icn.begin());
    }
    void factorise()
    {
        MA28AD(&n, &nz, a.data(), &licn, irn.data(), &lirn, icn.data(), &u, keep.data(), iwork.data(), work.data(),
               &iflag);
    }
};

// The rfind call with position 0 tests for a prefix: "random_1000_a" gets 20 times nz,
// "laplace2d_50" gets 10.
int storageFactor(const std::string& name) { return name.rfind("random", 0) == 0 ? 20 : 10; }

void ma28Factor(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    Ma28Arrays m(p->t, storageFactor(name));
    // MA28CONTROL is global, so these settings outlast this benchmark.
    MA28CONTROL.ERRSW = 0;
    MA28CONTROL.WARNSW = 0;
    for (auto _ : state) {
        // The reload is needed on each pass but is not part of the factorisation, so it is kept
        // off the clock.
        state.PauseTiming();
        m.load(p->t);
        state.ResumeTiming();
        m.factorise();
    }
    if (m.iflag != 0) return state.SkipWithError("MA28AD failed");
    // Index 1 here is FACTPOS(2) in Fortran counting.
    state.counters["fill"] = MA28DISP.FACTPOS[1];
    state.counters["needicn"] = MA28INFO.NEEDICN;
    // Counts the triples before duplicates are summed, whereas the other packages report the
    // summed entries.
    state.counters["nnz"] = p->t.nz();
}

void ma28Solve(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    Ma28Arrays m(p->t, storageFactor(name));
    m.load(p->t);
    m.factorise();
    if (m.iflag != 0) return state.SkipWithError("MA28AD failed");
    std::vector<double> x(p->b), w(p->b.size());
    const int mode = 1;
    for (auto _ : state) {
        // The solve overwrites its right-hand side with the solution, so b is restored each time.
        // The copy is timed, here as in the KLU and SuperLU solves.
        std::copy(p->b.begin(), p->b.end(), x.begin());
        MA28SOLVE(&m.n, m.a.data(), &m.licn, m.icn.data(), m.keep.data(), x.data(), w.data(), &mode);
        benchmark::DoNotOptimize(x.data());
    }
}

// Owns KLU's two handles. klu_defaults must fill common before any other call, and the same common
// has to accompany the handles until they are freed.
struct KluFactors {
    klu_common common;
    klu_symbolic* symbolic = nullptr;
    klu_numeric* numeric = nullptr;
    KluFactors() { klu_defaults(&common); }
    void factorise(const Problem& p)
    {
        Problem& q = const_cast<Problem&>(p);  // KLU takes non-const pointers and reads only
        symbolic = klu_analyze(p.n, q.ap.data(), q.ai.data(), &common);
        numeric = klu_factor(q.ap.data(), q.ai.data(), q.ax.data(), symbolic, &common);
    }
    // KLU's free functions set the handle to null, so this can be called repeatedly and before the
    // first factorisation.
    void release()
    {
        if (numeric != nullptr) klu_free_numeric(&numeric, &common);
        if (symbolic != nullptr) klu_free_symbolic(&symbolic, &common);
    }
    ~KluFactors() { release(); }
};

void kluFactor(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    KluFactors k;
    for (auto _ : state) {
        // factorise() overwrites both handles, so the previous pair is freed first, within the
        // timed loop. The last pair survives the loop for the counters below.
        k.release();
        k.factorise(*p);
    }
    // klu_factor returns null for a null symbolic handle as well, so this one test also covers a
    // failed analysis.
    if (k.numeric == nullptr) return state.SkipWithError("KLU failed");
    // L and U both count the diagonal, so n is taken off once: a full 3 x 3 block has 6 + 6 - 3 =
    // 9 entries.
    state.counters["fill"] = k.numeric->lnz + k.numeric->unz - p->n + k.numeric->nzoff;
    state.counters["nnz"] = static_cast<double>(p->ax.size());
}

void kluSolve(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    KluFactors k;
    k.factorise(*p);
    if (k.numeric == nullptr) return state.SkipWithError("KLU failed");
    std::vector<double> x(p->b);
    for (auto _ : state) {
        std::copy(p->b.begin(), p->b.end(), x.begin());
        klu_solve(k.symbolic, k.numeric, p->n, 1, x.data(), &k.common);
        benchmark::DoNotOptimize(x.data());
    }
}

struct UmfpackFactors {
    void* symbolic = nullptr;
    void* numeric = nullptr;
    void factorise(const Problem& p)
    {
        umfpack_di_symbolic(p.n, p.n, p.ap.data(), p.ai.data(), p.ax.data(), &symbolic, nullptr, nullptr);
        umfpack_di_numeric(p.ap.data(), p.ai.data(), p.ax.data(), symbolic, &numeric, nullptr, nullptr);
    }
    void release()
    {
        if (numeric != nullptr) umfpack_di_free_numeric(&numeric);
        if (symbolic != nullptr) umfpack_di_free_symbolic(&symbolic);
    }
    ~UmfpackFactors() { release(); }
};

void umfpackFactor(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    UmfpackFactors u;
    for (auto _ : state) {
        u.release();
        u.factorise(*p);
    }
    int lnz = 0, unz = 0, rows = 0, cols = 0, udiag = 0;
    umfpack_di_get_lunz(&lnz, &unz, &rows, &cols, &udiag, u.numeric);
    // Both counts include the diagonal, hence one n less, as for KLU.
    state.counters["fill"] = lnz + unz - p->n;
    state.counters["nnz"] = static_cast<double>(p->ax.size());
}

void umfpackSolve(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    UmfpackFactors u;
    u.factorise(*p);
    std::vector<double> x(p->b.size());
    double control[UMFPACK_CONTROL];
    // The array must be filled with the defaults before one entry is changed, because UMFPACK
    // reads its other settings from it too.
    umfpack_di_defaults(control);
    control[UMFPACK_IRSTEP] = 0;  // a plain solve, as the others do
    for (auto _ : state) {
        // UMFPACK keeps solution and right-hand side apart, so b stays intact and no copy is
        // needed in this loop.
        umfpack_di_solve(UMFPACK_A, p->ap.data(), p->ai.data(), p->ax.data(), x.data(), p->b.data(), u.numeric,
                         control, nullptr);
        benchmark::DoNotOptimize(x.data());
    }
}

// SuperLU with its column ordering (COLAMD) and partial pivoting, as its simple driver does.
struct SuperLuFactors {
    // The store of a points into values, rows and cols below rather than holding copies, so those
    // vectors must neither be resized nor die before it.
    SuperMatrix a{}, ac{}, l{}, u{};
    std::vector<int> permC, permR, etree;
    std::vector<double> values;
    std::vector<int> rows, cols;
    SuperLUStat_t stat{};
    superlu_options_t options{};
    bool factorised = false;

    explicit SuperLuFactors(const Problem& p)
        : permC(p.n), permR(p.n), etree(p.n), values(p.ax), rows(p.ai), cols(p.ap)
    {
        set_default_options(&options);
        options.ColPerm = COLAMD;
        dCreate_CompCol_Matrix(&a, p.n, p.n, static_cast<int>(values.size()), values.data(), rows.data(), cols.data(),
                               SLU_NC, SLU_D, SLU_GE);
        StatInit(&stat);
    }
    // The order is fixed: get_perm_c chooses the column order, sp_preorder applies it to form ac
    // and the elimination tree, adjusting permC as it does, and dgstrf factors ac. Returns
    // dgstrf's info, 0 on success.
    int factorise()
    {
        release();
        get_perm_c(options.ColPerm, &a, permC.data());
        sp_preorder(&options, &a, permC.data(), etree.data(), &ac);
        GlobalLU_t glu;
        int info = 0;
        // The null work array with length 0 makes SuperLU allocate the factors itself; release()
        // gives them back.
        dgstrf(&options, &ac, sp_ienv(2), sp_ienv(1), etree.data(), nullptr, 0, permC.data(), permR.data(), &l, &u,
               &glu, &stat, &info);
        factorised = true;
        return info;
    }
    void release()
    {
        // The matrices are plain structs, not handles that become null, so the flag is what
        // prevents a second free.
        if (!factorised) return;
        Destroy_SuperNode_Matrix(&l);
        Destroy_CompCol_Matrix(&u);
        Destroy_CompCol_Permuted(&ac);
        factorised = false;
    }
    ~SuperLuFactors()
    {
        release();
        // Frees only the small store header; the arrays behind it belong to the vectors, so
        // Destroy_CompCol_Matrix would be wrong here.
        Destroy_SuperMatrix_Store(&a);
        StatFree(&stat);
    }
};

void superluFactor(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    SuperLuFactors s(*p);
    int info = 0;
    for (auto _ : state) info = s.factorise();
    if (info != 0) return state.SkipWithError("dgstrf failed");
    // dgstrf leaves L in supernodal form and U in compressed columns, hence the two different
    // casts.
    const int lnz = static_cast<SCformat*>(s.l.Store)->nnz;
    const int unz = static_cast<NCformat*>(s.u.Store)->nnz;
    state.counters["fill"] = lnz + unz - p->n;
    state.counters["nnz"] = static_cast<double>(p->ax.size());
}

void superluSolve(benchmark::State& state, const std::string& name)
{
    const Problem* p = problem(name);
    if (p == nullptr) return state.SkipWithError("matrix file missing");
    SuperLuFactors s(*p);
    if (s.factorise() != 0) return state.SkipWithError("dgstrf failed");
    std::vector<double> x(p->b);
    SuperMatrix b;
    // b wraps the memory of x without copying it, so refilling x renews the right-hand side and
    // dgstrs leaves the solution there. x must keep its buffer while b is in use.
    dCreate_Dense_Matrix(&b, p->n, 1, x.data(), p->n, SLU_DN, SLU_D, SLU_GE);
    int info = 0;
    for (auto _ : state) {
        std::copy(p->b.begin(), p->b.end(), x.begin());
        dgstrs(NOTRANS, &s.l, &s.u, s.permC.data(), s.permR.data(), &b, &s.stat, &info);
        benchmark::DoNotOptimize(x.data());
    }
    Destroy_SuperMatrix_Store(&b);
}

// One benchmark per package, step and matrix: "<package>_<step>/<matrix>".
const bool registered = [] {
    const char* matrices[] = {"g20.rua", "big.rua", "laplace2d_50", "laplace2d_100", "random_1000_a",
                              "block_triangular"};
    using Step = void (*)(benchmark::State&, const std::string&);
    const std::pair<const char*, Step> steps[] = {
        {"MA28_factor", ma28Factor},     {"KLU_factor", kluFactor},     {"UMFPACK_factor", umfpackFactor},
        {"SuperLU_factor", superluFactor}, {"MA28_solve", ma28Solve},     {"KLU_solve", kluSolve},
        {"UMFPACK_solve", umfpackSolve}, {"SuperLU_solve", superluSolve},
    };
    // The matrix is the outer loop, so all packages appear together for each one: 6 matrices by 8
    // steps give 48 benchmarks.
    for (const char* m : matrices) {
        for (const auto& [label, step] : steps) {
            const std::string matrix = m;
            // The lambda runs long after this initialiser has returned, so it captures the step
            // and the name by value.
            benchmark::RegisterBenchmark((std::string(label) + "/" + m).c_str(),
                                         [step, matrix](benchmark::State& s) { step(s, matrix); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    // The value carries nothing; the constant exists so that the registration runs during static
    // initialisation.
    return true;
}();

}  // namespace
