// Filing a report into the equation solver's error lists. A report may come once per residue
// evaluation, and most are repeats of a record filed before: their cost must not grow with the
// number of distinct records. Beside the solver's filing, a plain search from the front of a
// vector of records shows what a repeat costs without the index.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// The secondary id of record i: a variable name as the range and bad-operation reports give.
std::string variableName(int i)
{
    return "ENGINE.COMPRESSOR.STAGE_" + std::to_string(i) + ".PRESSURE_RATIO";
}

// The last record is the one repeated: the farthest from the front.
void BM_SolverRepeatedReport(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    INTEG_simula model;
    INTEG_solver* solver = model.getSolver();
    for (int i = 0; i < records; ++i)
        solver->setValidityResult(7, 257, 51, 98, variableName(i), "Range of variable violated");
    const std::string repeated = variableName(records - 1);
    for (auto _ : state)
        solver->setValidityResult(7, 257, 51, 98, repeated, "Range of variable violated");
    benchmark::DoNotOptimize(solver->getErrorInfo(records, false).count());
}
BENCHMARK(BM_SolverRepeatedReport)->Arg(10)->Arg(10000);

// A thousand distinct reports into emptied lists, per record: the append path.
void BM_SolverNewReports(benchmark::State& state)
{
    INTEG_simula model;
    INTEG_solver* solver = model.getSolver();
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) names.push_back(variableName(i));
    for (auto _ : state) {
        solver->clearErrorsLog(false);
        for (const std::string& name : names)
            solver->setValidityResult(7, 257, 51, 98, name, "Range of variable violated");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_SolverNewReports);

// The same repeat found by comparing code and id from the front of two plain lists.
void BM_LinearSearchRepeatedReport(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    std::vector<ERROR_INFO> all;
    std::vector<ERROR_INFO> run;
    for (int i = 0; i < records; ++i) {
        all.emplace_back(7, 257, 51, 98, variableName(i), "Range of variable violated", DBL_MIN);
        run.push_back(all.back());
    }
    const ERROR_INFO key(7, 257, 51, 98, variableName(records - 1), "", DBL_MIN);
    for (auto _ : state) {
        for (std::vector<ERROR_INFO>* list : {&all, &run}) {
            for (ERROR_INFO& record : *list) {
                if (record == key) {
                    ++record.m_count;
                    break;
                }
            }
        }
    }
    benchmark::DoNotOptimize(all.back().count());
}
BENCHMARK(BM_LinearSearchRepeatedReport)->Arg(10)->Arg(10000);

}  // namespace
