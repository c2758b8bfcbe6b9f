// Setting and reading a deck variable by name through the host interface of the square-root deck
// library, beside a plain std::map store and look-up of the same name: the price of the
// interface's name resolution, refusal checks and refresh over a map's own cost.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "deck/ZELINT_deckAPI.h"
#include "tesk_fixture.h"

namespace {

// The deck is initialised once for the whole program (it is process-wide).
bool deckReady()
{
    static const bool ready = deckInitARP4868() == 0;
    return ready;
}

void BM_deckSetD(benchmark::State& state)
{
    if (!deckReady()) {
        state.SkipWithError("the deck did not initialise");
        return;
    }
    double value = 2.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(deck_API_SAEARP4868_c4868setD("XIN", value));
        value += 1e-9;
    }
}
BENCHMARK(BM_deckSetD);

void BM_deckGetD(benchmark::State& state)
{
    if (!deckReady()) {
        state.SkipWithError("the deck did not initialise");
        return;
    }
    double value = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(deck_API_SAEARP4868_c4868getD("Y", &value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_deckGetD);

// A map with as many names as the deck has variables and built-in entries a host could name.
std::map<std::string, double>& plainMap()
{
    static std::map<std::string, double> values = {
        {"Y", 1.0}, {"XIN", 2.0}, {"SPACOLLECT", 0.0}, {"TIME", 0.0}, {"TSTOP", 1.0}, {"CINT", 0.1}};
    return values;
}

void BM_mapStore(benchmark::State& state)
{
    std::map<std::string, double>& values = plainMap();
    const char* name = "XIN";
    double value = 2.0;
    for (auto _ : state) {
        values[name] = value;
        value += 1e-9;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_mapStore);

void BM_mapLookUp(benchmark::State& state)
{
    std::map<std::string, double>& values = plainMap();
    const char* name = "Y";
    for (auto _ : state) {
        auto found = values.find(name);
        benchmark::DoNotOptimize(found->second);
    }
}
BENCHMARK(BM_mapLookUp);

}  // namespace
