// Expression evaluation: a text evaluated again from its cached postfix form, against the same
// text parsed first (a parser with an empty cache each time).
#include "solver/GFUN_parserExpressions.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

const std::string kExpression = "Fan.T * 2.5 + sin(Hpc.P / 3) ** 2 - sqrt(abs(Fan.T - 1.0e-3)) % 7";

bool lookup(void*, const std::string& name, double* value)
{
    *value = name == "Fan.T" ? 288.15 : 101325.0;
    return true;
}

void bindLookup(GFUN::ParserExpressions& parser)
{
    static int context = 0;
    parser.lookupData = &context;
    parser.lookupFunction = &lookup;
}

void BM_EvaluateCached(benchmark::State& state)
{
    GFUN::ParserExpressions parser;
    bindLookup(parser);
    double value = 0.0;
    std::string message;
    parser.evaluate(kExpression, value, message);
    for (auto _ : state) {
        parser.evaluate(kExpression, value, message);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_EvaluateCached);

void BM_EvaluateFirstParse(benchmark::State& state)
{
    GFUN::ParserExpressions parser;
    bindLookup(parser);
    double value = 0.0;
    std::string message;
    for (auto _ : state) {
        parser.expressionCache.clear();
        parser.evaluate(kExpression, value, message);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_EvaluateFirstParse);

}  // namespace
