// The cost of the residue layer: fres_root around a trivial fres (r = x - 1) with n = 10, 100
// and 1,000 unknowns, beside the same fres called directly through the model's virtual hook.
// The difference is what every residue call of every solver and integrator pays for the
// kill-point scope, counters, timing and error filter.
#include <benchmark/benchmark.h>

#include <vector>

#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

class TrivialModel : public INTEG_simula {
public:
    explicit TrivialModel(int n)
    {
        nUnknowns = n;
        dyn = allocReals(n);
        der = allocReals(n);
        ldr = allocReals(n);
        res = allocReals(n);
    }
    void fres(double*, double* x, double*, double* r) override
    {
        for (int i = 0; i < nUnknowns; ++i) r[i] = x[i] - 1.0;
    }
};

void BM_DirectFres(benchmark::State& state)
{
    TrivialModel model(static_cast<int>(state.range(0)));
    INTEG_simula* hooks = &model;
    for (auto _ : state) {
        hooks->fres(&model.TIME, model.dyn, model.der, model.res);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectFres)->Arg(10)->Arg(100)->Arg(1000);

void BM_FresRoot(benchmark::State& state)
{
    TrivialModel model(static_cast<int>(state.range(0)));
    model.getSolver();
    // the first-evaluation timing is taken once; later calls read no clock
    model.fres_root(&model.TIME, model.dyn, model.der, model.res);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.fres_root(&model.TIME, model.dyn, model.der, model.res));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FresRoot)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
