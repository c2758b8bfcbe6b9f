// Reports that only record: a bad numerical operation under the default action (SEV_NONE) and a
// catalogued note of a model at debug level 0. Both may fire once per residue evaluation of a
// steady solve, so their cost is that of building the message and recording it.
#include <benchmark/benchmark.h>

#include <string>

#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"

namespace {

// The root of a tree with its own manager (logs off) that counts what it records.
class CountingModel : public INTEG_topClass {
public:
    CountingModel() : m_own(false, "bench", nullptr, nullptr)
    {
        setManager(&m_own);
        setMainModel(this);
    }
    double isMathModel() override { return 1.0; }
    void setValidityResult(int, int code, int, int, const std::string& secondaryId,
                           const char* message) override
    {
        recorded += code + static_cast<long>(secondaryId.size()) + (message != nullptr);
    }
    long recorded = 0;

private:
    TKI_manager m_own;
};

void BM_BadOperationNote(benchmark::State& state)
{
    CountingModel model;
    for (auto _ : state)
        model.issueFloatReport("sqrt", 941, "PRES_IN-PRES_OUT", "sqrt(-4.0000000000000000)", false);
    benchmark::DoNotOptimize(model.recorded);
}
BENCHMARK(BM_BadOperationNote);

void BM_CatalogueNoteAtDebugLevelZero(benchmark::State& state)
{
    CountingModel model;
    model.setDebugLevel(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.runErrReport(781, "Integration period computed."));
    benchmark::DoNotOptimize(model.recorded);
}
BENCHMARK(BM_CatalogueNoteAtDebugLevelZero);

}  // namespace
