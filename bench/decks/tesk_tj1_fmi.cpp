// The TJ1 deck through its FMI functions beside its host interface, in one process linked to the
// deck library: fmi2GetReal on 1, 100 and 1,000 value references, a 10,000-step co-simulation,
// the host's getD and setD + run of one communication interval, a steady trial through the host
// (the fuel command stepped between two points, as bench/callgrind_tj1_trial counts it), and a
// model-exchange run by fixed-step RK4 that reports the model's residual evaluations per step.
//
// The FMI instance replaces the process deck while it lives and the host's initialisation makes
// its own, so every benchmark sets up what it uses and takes it down again. The model's trace
// lines go to /dev/null meanwhile.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/ZELINT_deckAPI.h"
#include "deck/ZELINT_fmi2.h"
#include "tesk_fixture.h"
#include "tesk_tj1_ids.h"

namespace {

constexpr double kStep = 0.01;
constexpr int kCoSimulationSteps = 10000;
constexpr int kExchangeSteps = 200;

void quietLogger(fmi2ComponentEnvironment, fmi2String, fmi2Status, fmi2String, fmi2String, ...) {}

const fmi2CallbackFunctions kCallbacks = {&quietLogger, nullptr, nullptr, nullptr, nullptr};

// The ACCEL case's inputs: the fuel steps at 0.5.
struct Input {
    const char* name;
    double value;
};
const Input kInputs[] = {{"WFCMD", 0.5}, {"DWFSTEP", 0.1}, {"TSTEP", 0.5}, {"NLIM", 12300.0}};

// Standard output sent to /dev/null while it lives.
class Silence {
public:
    Silence()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    ~Silence()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
        }
    }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    int m_saved = -1;
};

// An instance of the deck with the ACCEL inputs, initialised, to stop far beyond any run here.
class Engine {
public:
    explicit Engine(fmi2Type type)
    {
        m_c = fmi2Instantiate("bench", type, tesk_tj1::kFmiGuid, "", &kCallbacks, fmi2False, fmi2False);
        if (m_c == nullptr) return;
        m_ready = fmi2SetupExperiment(m_c, fmi2False, 0.0, 0.0, fmi2True, 1e6) == fmi2OK &&
                  fmi2EnterInitializationMode(m_c) == fmi2OK;
        for (const Input& input : kInputs) {
            const fmi2ValueReference vr = reference(input.name);
            m_ready = m_ready && fmi2SetReal(m_c, &vr, 1, &input.value) == fmi2OK;
        }
        m_ready = m_ready && fmi2ExitInitializationMode(m_c) == fmi2OK;
    }
    ~Engine()
    {
        if (m_c != nullptr) fmi2FreeInstance(m_c);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool ready() const { return m_ready; }
    fmi2Component component() const { return m_c; }
    // A value reference is the variable's position in the instance's list.
    fmi2ValueReference reference(const char* name) const
    {
        return static_cast<fmi2ValueReference>(static_cast<INTEG_SlimSimula*>(m_c)->getVarIndex(name));
    }

private:
    Silence m_silence;
    fmi2Component m_c = nullptr;
    bool m_ready = false;
};

void BM_fmiGetReal(benchmark::State& state)
{
    Engine engine(fmi2CoSimulation);
    if (!engine.ready()) {
        state.SkipWithError("the instance did not initialise");
        return;
    }
    // The readable reals, repeated up to the count asked for.
    std::vector<fmi2ValueReference> readable;
    for (const char* name : {"N", "WFA", "FN", "T4", "WFCMD", "DWFSTEP", "TSTEP", "NLIM"})
        readable.push_back(engine.reference(name));
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<fmi2ValueReference> references(count);
    for (std::size_t i = 0; i < count; ++i) references[i] = readable[i % readable.size()];
    std::vector<double> values(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fmi2GetReal(engine.component(), references.data(), count, values.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_fmiGetReal)->Arg(1)->Arg(100)->Arg(1000);

// 10,000 co-simulation steps of 0.01 from a fresh instance (its set-up not timed).
void BM_fmiCoSimulation(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            Engine engine(fmi2CoSimulation);
            if (!engine.ready()) {
                state.ResumeTiming();
                state.SkipWithError("the instance did not initialise");
                break;
            }
            state.ResumeTiming();
            double t = 0.0;
            for (int k = 0; k < kCoSimulationSteps; ++k) {
                if (fmi2DoStep(engine.component(), t, kStep, fmi2True) != fmi2OK) {
                    state.SkipWithError("a step failed");
                    break;
                }
                t += kStep;
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCoSimulationSteps);
}
BENCHMARK(BM_fmiCoSimulation)->Unit(benchmark::kMillisecond)->Iterations(3);

// The host interface over the same deck, initialised with the ACCEL inputs and one interval of
// CINT per run (XMODE 2: the design point solved by the first run).
class Host {
public:
    Host()
    {
        m_ready = deckInitARP4868() == 0;
        for (const Input& input : kInputs)
            m_ready = m_ready && deck_API_SAEARP4868_c4868setD(input.name, input.value) == 0;
        m_ready = m_ready && deck_API_SAEARP4868_c4868setI("XMODE", 2) == 0 &&
                  deck_API_SAEARP4868_c4868setD("TIME", 0.0) == 0 &&
                  deck_API_SAEARP4868_c4868setD("TSTOP", 1e6) == 0 &&
                  deck_API_SAEARP4868_c4868setD("CINT", kStep) == 0 && deck_API_SAEARP4868_c4868run() == 0;
    }
    ~Host()
    {
        deck_API_SAEARP4868_c4868terminate();
        tesk_fixture_release_models();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool ready() const { return m_ready; }

private:
    Silence m_silence;
    bool m_ready = false;
};

void BM_hostGetD(benchmark::State& state)
{
    Host host;
    if (!host.ready()) {
        state.SkipWithError("the deck did not initialise");
        return;
    }
    double value = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(deck_API_SAEARP4868_c4868getD("N", &value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_hostGetD);

// One communication interval as a host drives it: an input written, the deck run.
void BM_hostSetDAndRun(benchmark::State& state)
{
    Host host;
    if (!host.ready()) {
        state.SkipWithError("the deck did not initialise");
        return;
    }
    double fuel = 0.5;
    for (auto _ : state) {
        if (deck_API_SAEARP4868_c4868setD("WFCMD", fuel) != 0 || deck_API_SAEARP4868_c4868run() != 0) {
            state.SkipWithError("the run failed");
            break;
        }
        fuel += 1e-9;
    }
}
BENCHMARK(BM_hostSetDAndRun);

// A steady trial as a host runs a sweep: the fuel command written, the deck run in steady mode
// (XMODE 0), each trial starting from the other point's solution.
void BM_hostSteadyTrial(benchmark::State& state)
{
    Silence silence;
    const bool ready = deckInitARP4868() == 0 && deck_API_SAEARP4868_c4868setI("XMODE", 0) == 0 &&
                       deck_API_SAEARP4868_c4868run() == 0;
    if (!ready) {
        state.SkipWithError("the deck did not initialise");
    } else {
        long k = 0;
        for (auto _ : state) {
            if (deck_API_SAEARP4868_c4868setD("WFCMD", k++ % 2 == 0 ? 0.52 : 0.5) != 0 ||
                deck_API_SAEARP4868_c4868run() != 0) {
                state.SkipWithError("the run failed");
                break;
            }
        }
    }
    deck_API_SAEARP4868_c4868terminate();
    tesk_fixture_release_models();
}
BENCHMARK(BM_hostSteadyTrial);

// Model exchange by the classical RK4 in steps of 0.01: four derivative evaluations and the
// indicators per step. The residual evaluations of the model per step are the counter.
void BM_fmiModelExchange(benchmark::State& state)
{
    long evaluations = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Engine engine(fmi2ModelExchange);
            const fmi2Component c = engine.component();
            fmi2EventInfo info{};
            const bool ready = engine.ready() && fmi2NewDiscreteStates(c, &info) == fmi2OK &&
                               fmi2EnterContinuousTimeMode(c) == fmi2OK;
            const tesk_fixture_counts* counts = tesk_fixture_counters();
            if (!ready || counts == nullptr) {
                state.ResumeTiming();
                state.SkipWithError("the instance did not initialise");
                break;
            }
            const auto* helper = static_cast<const INTEG_SlimSimulaHelper*>(c);
            const auto n = static_cast<std::size_t>(helper->model->nStates);
            const auto ni = static_cast<std::size_t>(helper->constraintCount);
            std::vector<double> x(n), y(n), k1(n), k2(n), k3(n), k4(n), z(ni);
            fmi2GetContinuousStates(c, x.data(), n);
            const int before = counts->fres;
            const auto derivatives = [&](double t, const std::vector<double>& at, std::vector<double>& dx) {
                fmi2SetTime(c, t);
                fmi2SetContinuousStates(c, at.data(), n);
                fmi2GetDerivatives(c, dx.data(), n);
            };
            state.ResumeTiming();
            double t = 0.0;
            for (int k = 0; k < kExchangeSteps; ++k) {
                derivatives(t, x, k1);
                for (std::size_t i = 0; i < n; ++i) y[i] = x[i] + kStep / 2 * k1[i];
                derivatives(t + kStep / 2, y, k2);
                for (std::size_t i = 0; i < n; ++i) y[i] = x[i] + kStep / 2 * k2[i];
                derivatives(t + kStep / 2, y, k3);
                for (std::size_t i = 0; i < n; ++i) y[i] = x[i] + kStep * k3[i];
                derivatives(t + kStep, y, k4);
                for (std::size_t i = 0; i < n; ++i) x[i] += kStep / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
                t += kStep;
                fmi2SetTime(c, t);
                fmi2SetContinuousStates(c, x.data(), n);
                fmi2GetEventIndicators(c, z.data(), ni);
                fmi2Boolean enterEventMode = fmi2False, terminate = fmi2False;
                fmi2CompletedIntegratorStep(c, fmi2True, &enterEventMode, &terminate);
            }
            state.PauseTiming();
            evaluations += counts->fres - before;
            steps += kExchangeSteps;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(steps);
    state.counters["evaluations_per_step"] = steps > 0 ? static_cast<double>(evaluations) / steps : 0.0;
}
BENCHMARK(BM_fmiModelExchange)->Unit(benchmark::kMillisecond);

}  // namespace
