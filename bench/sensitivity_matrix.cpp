// The sensitivity matrix report on a 500 x 500 matrix: the analysis with both renderings
// (HTML log and trace), and the HTML alone, for a model whose log goes to a scratch folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"

namespace {

// A model that logs into a scratch folder and shows nothing on a screen.
class ReportModel : public INTEG_simula {
public:
    explicit ReportModel(const std::string& folder) : m_manager(new TKI_manager(false, "bench", nullptr, nullptr))
    {
        setManager(m_manager.get());
        setMainModel(this);
        setMainModelPtr(this);
        m_manager->outputs_setFunction([](const char*, bool) { return true; });
        m_manager->errors_setLogIsActive(true, folder);
        m_manager->errors_setDestinationPath(folder.c_str());
        setLogProgramme(true);
    }

private:
    std::unique_ptr<TKI_manager> m_manager;
};

struct Matrix {
    int n;
    std::vector<double> values;
    std::vector<std::string> rows, columns;
    std::vector<double> residueReferences, variableReferences;

    explicit Matrix(int size) : n(size)
    {
        std::mt19937 engine(3);
        std::uniform_real_distribution<double> draw(-1.0, 1.0);
        values.resize(static_cast<std::size_t>(n) * n);
        // A sparse Jacobian with a few zeros per row, as a real model gives.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = i % 7 == 0 ? 0.0 : draw(engine);
        for (int i = 0; i < n; ++i) {
            rows.push_back("R" + std::to_string(i) + " = A" + std::to_string(i) + " - B;part");
            columns.push_back("V" + std::to_string(i));
        }
        residueReferences.assign(static_cast<std::size_t>(n), 1.0);
        variableReferences.assign(static_cast<std::size_t>(n), 2.0);
    }
};

std::string scratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bench_sensitivity";
    std::filesystem::create_directories(folder);
    return folder;
}

void report(benchmark::State& state, bool trace)
{
    const std::string folder = scratchFolder();
    {
        ReportModel model(folder);
        model.setTraceProgramme(trace);
        Matrix m(static_cast<int>(state.range(0)));
        for (auto _ : state) {
            const bool done = model.matPrintSensitivity(m.n, m.n, m.values.data(), false, nullptr, m.rows.data(),
                                                        m.columns.data(), m.residueReferences.data(),
                                                        m.variableReferences.data(), "Jacobian", "", "res/var", true);
            benchmark::DoNotOptimize(done);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BM_sensitivityReport(benchmark::State& state) { report(state, true); }
void BM_sensitivityHtmlOnly(benchmark::State& state) { report(state, false); }

BENCHMARK(BM_sensitivityReport)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sensitivityHtmlOnly)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
