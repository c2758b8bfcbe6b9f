// Inequality groups on a dominating-group problem of 8 groups of 4 inequalities (65,536 leaves
// in the tree of tried combinations): the cost of one getResidueOfGroup, of a whole solve from
// the start point and of the tree (its memory as counters), beside cminpack's hybrd solving the
// same problem in its Fischer-Burmeister form in the same binary.
//
// Group g asks min_k f_k(x_g) = c_g with f_k(x) = (k + 1)·x - k² + 0.05·x² and c_g = 1 + g/2:
// below x = 3 the steepest line dominates, above it the flattest, so the groups with a larger
// target switch their enforced inequality on the way from x = 0.
#include <benchmark/benchmark.h>
#include <cminpack.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_interfaceFresAlg.h"

namespace {

const int kGroups = 8;
const int kInequalities = 4;

double line(int k, double x)
{
    return (k + 1.0) * x - k * k + 0.05 * x * x;
}

double target(int g)
{
    return 1.0 + 0.5 * g;
}

std::string groupName(int g)
{
    return "g" + std::to_string(g);
}

// The unknowns of the evaluation in progress.
struct Point {
    std::vector<double> x = std::vector<double>(kGroups, 0.0);
};

class GroupEvaluator : public INTEG_interfaceEvalIneqGroup {
public:
    GroupEvaluator(const Point& point, int group) : m_point(point), m_group(group) {}
    void evalGroup(double* values, double* limits, double) override
    {
        const double x = m_point.x[static_cast<std::size_t>(m_group)];
        for (int k = 0; k < kInequalities; ++k) {
            values[k] = target(m_group);
            limits[k] = line(k, x);
        }
    }
    INTEG_interfaceEvalIneqGroup* clone() override { return new GroupEvaluator(m_point, m_group); }
    void release() override { delete this; }

private:
    const Point& m_point;
    int m_group;
};

// The model, its inequality object and the residue routine of generated code.
class Problem : public INTEG_interfaceFresAlg {
public:
    Problem()
    {
        model.m_debugLevel = 0;
        model.setTraceProgramme(false);
        model.getSolver();
        object.setDebugLevel(0);
        object.setModel(&model);
        for (int g = 0; g < kGroups; ++g) {
            GroupEvaluator evaluator(point, g);
            object.addGroup(groupName(g), 1, &evaluator, false);
            for (int k = 0; k < kInequalities; ++k)
                object.addInequality(groupName(g), "f" + std::to_string(k), 2, 1, 0.0);
        }
    }
    bool isEmpty() override { return false; }
    void callResidues(int* n, double* x, double* r, int*) override
    {
        point.x.assign(x, x + *n);
        for (int g = 0; g < kGroups; ++g) r[g] = object.getResidueOfGroup(names[static_cast<std::size_t>(g)], 0.0, nullptr);
    }

    INTEG_simula model;
    INTEG_inequalities object;
    Point point;
    std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int g = 0; g < kGroups; ++g) all.push_back(groupName(g));
        return all;
    }();
};

// The tree's nodes and the bytes they take (the nodes and their children's storage).
void treeSize(const INTEG_inequalities::INTEG_ineUse& node, long& nodes, long& bytes, long& leaves)
{
    ++nodes;
    bytes += static_cast<long>(node.children.capacity() * sizeof(INTEG_inequalities::INTEG_ineUse));
    if (node.children.empty()) ++leaves;
    for (const auto& child : node.children) treeSize(child, nodes, bytes, leaves);
}

void BM_GroupResidue(benchmark::State& state)
{
    Problem problem;
    // At the solution every group holds: the call evaluates and tests, and selects nothing.
    std::vector<double> x(kGroups, 0.0), r(kGroups, 0.0);
    int info = 0;
    if (!problem.object.nlsolver(&problem, kGroups, x.data(), r.data(), &info, nullptr))
        throw std::runtime_error("the inequality problem was not solved");
    problem.point.x = x;
    for (auto _ : state) benchmark::DoNotOptimize(problem.object.getResidueOfGroup(problem.names[3], 0.0, nullptr));
}
BENCHMARK(BM_GroupResidue);

void BM_InequalitySolve(benchmark::State& state)
{
    Problem problem;
    long evaluations = 0;
    for (auto _ : state) {
        for (auto& entry : problem.object.m_groups) entry.second.current = 0;
        std::vector<double> x(kGroups, 0.0), r(kGroups, 0.0);
        int info = 0;
        const int before = problem.object.m_countGroupResidueCalls;
        if (!problem.object.nlsolver(&problem, kGroups, x.data(), r.data(), &info, nullptr))
            throw std::runtime_error("the inequality problem was not solved");
        evaluations = (problem.object.m_countGroupResidueCalls - before) / kGroups;
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["residue_calls"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_InequalitySolve)->Unit(benchmark::kMillisecond);

void BM_DeclarationsAndTree(benchmark::State& state)
{
    long nodes = 0, bytes = 0, leaves = 0;
    for (auto _ : state) {
        auto problem = std::make_unique<Problem>();
        nodes = bytes = leaves = 0;
        treeSize(problem->object.m_used, nodes, bytes, leaves);
        benchmark::DoNotOptimize(problem.get());
    }
    state.counters["tree_nodes"] = static_cast<double>(nodes);
    state.counters["tree_leaves"] = static_cast<double>(leaves);
    state.counters["tree_bytes"] = static_cast<double>(bytes + static_cast<long>(sizeof(INTEG_inequalities::INTEG_ineUse)));
}
BENCHMARK(BM_DeclarationsAndTree)->Unit(benchmark::kMillisecond);

// --- the same problem for hybrd -----------------------------------------------------------------

double fischerBurmeister(double a, double b)
{
    return a + b - std::sqrt(a * a + b * b);
}

int fischerBurmeisterResidues(void*, int n, const double* x, double* f, int)
{
    for (int g = 0; g < n; ++g) {
        double r = line(0, x[g]) - target(g);
        for (int k = 1; k < kInequalities; ++k) r = fischerBurmeister(r, line(k, x[g]) - target(g));
        f[g] = r;
    }
    return 0;
}

void BM_CminpackHybrdFischerBurmeister(benchmark::State& state)
{
    const int n = kGroups;
    const auto nn = static_cast<std::size_t>(n);
    const int lr = n * (n + 1) / 2;
    int evaluations = 0;
    for (auto _ : state) {
        std::vector<double> x(nn, 0.0), fvec(nn), diag(nn, 1.0), fjac(nn * nn), r(static_cast<std::size_t>(lr)),
            qtf(nn), w1(nn), w2(nn), w3(nn), w4(nn);
        int nfev = 0;
        const int info = hybrd(fischerBurmeisterResidues, nullptr, n, x.data(), fvec.data(), 1e-10, 200 * (n + 1),
                               n - 1, n - 1, 0.0, diag.data(), 2, 100.0, 0, &nfev, fjac.data(), n, r.data(), lr,
                               qtf.data(), w1.data(), w2.data(), w3.data(), w4.data());
        if (info != 1) throw std::runtime_error("hybrd did not converge");
        evaluations = nfev;
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["residue_calls"] = evaluations;
}
BENCHMARK(BM_CminpackHybrdFischerBurmeister)->Unit(benchmark::kMillisecond);

}  // namespace
