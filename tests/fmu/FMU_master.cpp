// The tests' FMI 2.0 master (see FMU_master.h).
#include "FMU_master.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace fmutest {

namespace {

// --- the description's tags ------------------------------------------------------------------

struct Tag {
    std::string name;
    bool closing = false;
    std::map<std::string, std::string> attributes;
};

std::string decodeEntities(const std::string& text)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& entity : kEntities) {
            const std::size_t length = std::char_traits<char>::length(entity.first);
            if (text.compare(at, length, entity.first) == 0) {
                out += entity.second;
                at += length;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

// The element tags of the document in order (declarations and comments skipped).
std::vector<Tag> tagsOf(const std::string& text)
{
    std::vector<Tag> tags;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        if (text.compare(at, 4, "<!--") == 0) {
            at = text.find("-->", at);
            continue;
        }
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) throw std::runtime_error("unterminated tag");
        const std::string body = text.substr(at + 1, end - at - 1);
        at = end + 1;
        if (body.empty() || body[0] == '?') continue;
        Tag tag;
        std::size_t k = 0;
        if (body[0] == '/') {
            tag.closing = true;
            k = 1;
        }
        const std::size_t nameEnd = body.find_first_of(" \t\r\n/", k);
        tag.name = body.substr(k, nameEnd == std::string::npos ? std::string::npos : nameEnd - k);
        for (std::size_t p = nameEnd; p != std::string::npos && p < body.size();) {
            const std::size_t eq = body.find('=', p);
            if (eq == std::string::npos) break;
            const std::size_t nameStart = body.find_first_not_of(" \t\r\n", p);
            const std::string name = body.substr(nameStart, body.find_last_not_of(" \t\r\n", eq - 1) - nameStart + 1);
            const std::size_t open = body.find('"', eq);
            const std::size_t close = body.find('"', open + 1);
            tag.attributes[name] = decodeEntities(body.substr(open + 1, close - open - 1));
            p = close + 1;
        }
        tags.push_back(tag);
    }
    return tags;
}

std::string attributeOf(const Tag& tag, const char* name)
{
    const auto found = tag.attributes.find(name);
    return found == tag.attributes.end() ? std::string() : found->second;
}

// --- the logger -------------------------------------------------------------------------------

void collectingLogger(fmi2ComponentEnvironment, fmi2String instanceName, fmi2Status status, fmi2String category,
                      fmi2String message, ...)
{
    va_list arguments;
    va_start(arguments, message);
    char text[4096];
    std::vsnprintf(text, sizeof text, message, arguments);
    va_end(arguments);
    messages().push_back({instanceName != nullptr ? instanceName : "(null)", status,
                          category != nullptr ? category : "(null)", text});
}

// --- model exchange ---------------------------------------------------------------------------

const int kMaxDiscretePasses = 100;

class Exchange {
public:
    Exchange(Instance& instance, std::size_t states) : m_fmi(instance.fmi()), m_c(instance.component()), m_n(states) {}

    std::vector<double> derivatives(double t, const std::vector<double>& x)
    {
        EXPECT_EQ(m_fmi.fmi2SetTime(m_c, t), fmi2OK);
        EXPECT_EQ(m_fmi.fmi2SetContinuousStates(m_c, x.data(), m_n), fmi2OK);
        std::vector<double> dx(m_n);
        EXPECT_EQ(m_fmi.fmi2GetDerivatives(m_c, dx.data(), m_n), fmi2OK);
        return dx;
    }

    // One classical Runge-Kutta step from (t, x) over dt.
    std::vector<double> rk4(double t, const std::vector<double>& x, double dt)
    {
        const auto shifted = [&](const std::vector<double>& k, double factor) {
            std::vector<double> y(x);
            for (std::size_t i = 0; i < m_n; ++i) y[i] += factor * k[i];
            return y;
        };
        const std::vector<double> k1 = derivatives(t, x);
        const std::vector<double> k2 = derivatives(t + dt / 2, shifted(k1, dt / 2));
        const std::vector<double> k3 = derivatives(t + dt / 2, shifted(k2, dt / 2));
        const std::vector<double> k4 = derivatives(t + dt, shifted(k3, dt));
        std::vector<double> y(x);
        for (std::size_t i = 0; i < m_n; ++i) y[i] += dt / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        return y;
    }

    // The indicators at (t, x).
    std::vector<double> indicators(double t, const std::vector<double>& x, std::size_t count, ExchangeRun& run)
    {
        EXPECT_EQ(m_fmi.fmi2SetTime(m_c, t), fmi2OK);
        EXPECT_EQ(m_fmi.fmi2SetContinuousStates(m_c, x.data(), m_n), fmi2OK);
        std::vector<double> z(count);
        EXPECT_EQ(m_fmi.fmi2GetEventIndicators(m_c, z.data(), count), fmi2OK);
        run.indicators.insert(run.indicators.end(), z.begin(), z.end());
        return z;
    }

    // Event mode until the discrete states settle; back in continuous-time mode.
    fmi2EventInfo settleEvents(bool enter)
    {
        if (enter) {
            EXPECT_EQ(m_fmi.fmi2EnterEventMode(m_c), fmi2OK);
        }
        fmi2EventInfo info{};
        bool statesChanged = false;
        info.newDiscreteStatesNeeded = fmi2True;
        // A refusal leaves the event info as it was, still asking for another pass: only an OK
        // answer continues, and an FMU that never settles is given up on.
        for (int pass = 0; info.newDiscreteStatesNeeded && !info.terminateSimulation; ++pass) {
            if (pass == kMaxDiscretePasses) {
                ADD_FAILURE() << "the discrete states did not settle in " << kMaxDiscretePasses << " passes";
                break;
            }
            const fmi2Status status = m_fmi.fmi2NewDiscreteStates(m_c, &info);
            EXPECT_EQ(status, fmi2OK);
            if (status != fmi2OK) break;
            statesChanged = statesChanged || info.valuesOfContinuousStatesChanged;
        }
        info.valuesOfContinuousStatesChanged = statesChanged ? fmi2True : fmi2False;
        EXPECT_EQ(m_fmi.fmi2EnterContinuousTimeMode(m_c), fmi2OK);
        return info;
    }

private:
    const Library& m_fmi;
    fmi2Component m_c;
    std::size_t m_n;
};

bool signChanged(const std::vector<double>& before, const std::vector<double>& after)
{
    for (std::size_t i = 0; i < before.size(); ++i)
        if ((before[i] > 0.0) != (after[i] > 0.0)) return true;
    return false;
}

}  // namespace

fmi2ValueReference Description::reference(const std::string& name) const
{
    for (const Variable& v : variables)
        if (v.name == name) return v.reference;
    ADD_FAILURE() << "the description has no variable " << name;
    return 0;
}

Description readDescription(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + " cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    Description d;
    Variable* current = nullptr;
    bool inDerivatives = false;
    for (const Tag& tag : tagsOf(text.str())) {
        if (tag.name == "fmiModelDescription" && !tag.closing) {
            d.guid = attributeOf(tag, "guid");
            d.eventIndicators = std::atoi(attributeOf(tag, "numberOfEventIndicators").c_str());
        } else if ((tag.name == "ModelExchange" || tag.name == "CoSimulation") && !tag.closing) {
            d.modelIdentifier = attributeOf(tag, "modelIdentifier");
        } else if (tag.name == "ScalarVariable") {
            if (tag.closing) {
                current = nullptr;
                continue;
            }
            Variable v;
            v.name = attributeOf(tag, "name");
            v.reference = static_cast<fmi2ValueReference>(std::stoul(attributeOf(tag, "valueReference")));
            v.causality = attributeOf(tag, "causality");
            v.variability = attributeOf(tag, "variability");
            v.initial = attributeOf(tag, "initial");
            d.variables.push_back(v);
            current = &d.variables.back();
        } else if (current != nullptr && !tag.closing &&
                   (tag.name == "Real" || tag.name == "Integer" || tag.name == "Boolean" || tag.name == "String")) {
            current->type = tag.name;
            current->start = attributeOf(tag, "start");
            const std::string derivative = attributeOf(tag, "derivative");
            current->derivative = derivative.empty() ? 0 : std::atoi(derivative.c_str());
        } else if (tag.name == "Derivatives") {
            inDerivatives = !tag.closing;
        } else if (tag.name == "Unknown" && inDerivatives) {
            d.derivatives.push_back(std::atoi(attributeOf(tag, "index").c_str()));
        }
    }
    return d;
}

void* Library::symbol(const char* name) const
{
    return dlsym(handle, name);
}

const Library& library(const std::string& folder, const std::string& modelIdentifier)
{
    static std::map<std::string, std::unique_ptr<Library>> loaded;
    std::unique_ptr<Library>& slot = loaded[folder];
    if (slot) return *slot;
    auto made = std::make_unique<Library>();
    const std::string path = folder + "/binaries/linux64/" + modelIdentifier + ".so";
    made->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (made->handle == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    const auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(made->handle, name));
        if (function == nullptr) throw std::runtime_error(std::string("the FMU lacks ") + name);
    };
#define FMU_BIND(name) bind(made->name, #name)
    FMU_BIND(fmi2GetTypesPlatform);
    FMU_BIND(fmi2GetVersion);
    FMU_BIND(fmi2SetDebugLogging);
    FMU_BIND(fmi2Instantiate);
    FMU_BIND(fmi2FreeInstance);
    FMU_BIND(fmi2SetupExperiment);
    FMU_BIND(fmi2EnterInitializationMode);
    FMU_BIND(fmi2ExitInitializationMode);
    FMU_BIND(fmi2Terminate);
    FMU_BIND(fmi2Reset);
    FMU_BIND(fmi2GetReal);
    FMU_BIND(fmi2GetInteger);
    FMU_BIND(fmi2GetBoolean);
    FMU_BIND(fmi2GetString);
    FMU_BIND(fmi2SetReal);
    FMU_BIND(fmi2SetInteger);
    FMU_BIND(fmi2SetBoolean);
    FMU_BIND(fmi2SetString);
    FMU_BIND(fmi2GetFMUstate);
    FMU_BIND(fmi2SetFMUstate);
    FMU_BIND(fmi2FreeFMUstate);
    FMU_BIND(fmi2SerializedFMUstateSize);
    FMU_BIND(fmi2SerializeFMUstate);
    FMU_BIND(fmi2DeSerializeFMUstate);
    FMU_BIND(fmi2GetDirectionalDerivative);
    FMU_BIND(fmi2EnterEventMode);
    FMU_BIND(fmi2NewDiscreteStates);
    FMU_BIND(fmi2EnterContinuousTimeMode);
    FMU_BIND(fmi2CompletedIntegratorStep);
    FMU_BIND(fmi2SetTime);
    FMU_BIND(fmi2SetContinuousStates);
    FMU_BIND(fmi2GetDerivatives);
    FMU_BIND(fmi2GetEventIndicators);
    FMU_BIND(fmi2GetContinuousStates);
    FMU_BIND(fmi2GetNominalsOfContinuousStates);
    FMU_BIND(fmi2SetRealInputDerivatives);
    FMU_BIND(fmi2GetRealOutputDerivatives);
    FMU_BIND(fmi2DoStep);
    FMU_BIND(fmi2CancelStep);
    FMU_BIND(fmi2GetStatus);
    FMU_BIND(fmi2GetRealStatus);
    FMU_BIND(fmi2GetIntegerStatus);
    FMU_BIND(fmi2GetBooleanStatus);
    FMU_BIND(fmi2GetStringStatus);
#undef FMU_BIND
    slot = std::move(made);
    return *slot;
}

const Library& fmu()
{
    return library(FMU_DIR, FMU_IDENTIFIER);
}

const Description& description()
{
    static const Description d = readDescription(std::string(FMU_DIR) + "/modelDescription.xml");
    return d;
}

std::vector<Message>& messages()
{
    static std::vector<Message> collected;
    return collected;
}

const fmi2CallbackFunctions* callbacks()
{
    static const fmi2CallbackFunctions functions = {&collectingLogger, &std::calloc, &std::free, nullptr, nullptr};
    return &functions;
}

Instance::Instance(const Library& library, const Description& description, fmi2Type type, const std::string& name)
    : m_library(library), m_description(description)
{
    m_component = m_library.fmi2Instantiate(name.c_str(), type, description.guid.c_str(), "file:///nowhere",
                                            callbacks(), fmi2False, fmi2False);
    if (m_component == nullptr) throw std::runtime_error("fmi2Instantiate gave no instance");
}

Instance::~Instance()
{
    m_library.fmi2FreeInstance(m_component);
}

double Instance::real(const std::string& name) const
{
    const fmi2ValueReference vr = m_description.reference(name);
    double value = 0.0;
    EXPECT_EQ(m_library.fmi2GetReal(m_component, &vr, 1, &value), fmi2OK) << name;
    return value;
}

int Instance::integer(const std::string& name) const
{
    const fmi2ValueReference vr = m_description.reference(name);
    fmi2Integer value = 0;
    EXPECT_EQ(m_library.fmi2GetInteger(m_component, &vr, 1, &value), fmi2OK) << name;
    return value;
}

std::string Instance::text(const std::string& name) const
{
    const fmi2ValueReference vr = m_description.reference(name);
    fmi2String value = nullptr;
    EXPECT_EQ(m_library.fmi2GetString(m_component, &vr, 1, &value), fmi2OK) << name;
    return value != nullptr ? value : "";
}

fmi2Status Instance::setReal(const std::string& name, double value) const
{
    const fmi2ValueReference vr = m_description.reference(name);
    return m_library.fmi2SetReal(m_component, &vr, 1, &value);
}

bool Instance::start(double startTime, double stopTime, const std::map<std::string, double>& inputs)
{
    bool ok = m_library.fmi2SetupExperiment(m_component, fmi2False, 0.0, startTime, fmi2True, stopTime) == fmi2OK;
    ok = ok && m_library.fmi2EnterInitializationMode(m_component) == fmi2OK;
    for (const auto& input : inputs) {
        const fmi2Status status = setReal(input.first, input.second);
        EXPECT_EQ(status, fmi2OK) << input.first;
        ok = ok && status == fmi2OK;
    }
    return ok && m_library.fmi2ExitInitializationMode(m_component) == fmi2OK;
}

ExchangeRun runModelExchange(Instance& instance, const Description& description, double startTime, double h,
                             double stopTime, void (*sample)(double, const std::vector<double>&, void*), void* data,
                             bool resume)
{
    const Library& fmi = instance.fmi();
    const fmi2Component c = instance.component();
    const std::size_t n = description.derivatives.size();
    const std::size_t ni = static_cast<std::size_t>(description.eventIndicators);
    const double kNever = std::numeric_limits<double>::infinity();
    Exchange exchange(instance, n);
    ExchangeRun run;

    fmi2EventInfo info = resume ? fmi2EventInfo{} : exchange.settleEvents(false);
    std::vector<double> x(n);
    EXPECT_EQ(fmi.fmi2GetContinuousStates(c, x.data(), n), fmi2OK);
    double t = startTime;
    std::vector<double> z = exchange.indicators(t, x, ni, run);
    double timeEvent = info.nextEventTimeDefined ? info.nextEventTime : kNever;
    if (sample != nullptr) sample(t, x, data);

    // Events may shorten steps, but an FMU that keeps its next event at the current time would
    // hold the run in place.
    const double maxSteps = 10.0 * (stopTime - startTime) / h + 10000.0;
    while (t < stopTime - 1e-12 && !info.terminateSimulation) {
        if (run.steps > maxSteps) {
            ADD_FAILURE() << "the run is stuck at t = " << t;
            break;
        }
        double next = std::min(t + h, stopTime);
        bool event = false;
        if (timeEvent <= next) {
            next = timeEvent;
            event = true;
        }
        std::vector<double> y = exchange.rk4(t, x, next - t);
        std::vector<double> zNext = exchange.indicators(next, y, ni, run);
        if (signChanged(z, zNext)) {
            // The first time the new sign holds, to 1e-10.
            double low = t, high = next;
            while (high - low > 1e-10) {
                const double mid = 0.5 * (low + high);
                if (signChanged(z, exchange.indicators(mid, exchange.rk4(t, x, mid - t), ni, run))) high = mid;
                else low = mid;
            }
            next = high;
            y = exchange.rk4(t, x, next - t);
            zNext = exchange.indicators(next, y, ni, run);
            event = true;
        }
        EXPECT_EQ(fmi.fmi2SetTime(c, next), fmi2OK);
        EXPECT_EQ(fmi.fmi2SetContinuousStates(c, y.data(), n), fmi2OK);
        fmi2Boolean enterEventMode = fmi2False, terminate = fmi2False;
        EXPECT_EQ(fmi.fmi2CompletedIntegratorStep(c, fmi2True, &enterEventMode, &terminate), fmi2OK);
        t = next;
        x = y;
        z = zNext;
        ++run.steps;
        if (event || enterEventMode) {
            info = exchange.settleEvents(true);
            if (info.valuesOfContinuousStatesChanged) {
                EXPECT_EQ(fmi.fmi2GetContinuousStates(c, x.data(), n), fmi2OK);
            }
            run.events.push_back({t, info.valuesOfContinuousStatesChanged != fmi2False});
            z = exchange.indicators(t, x, ni, run);
            timeEvent = info.nextEventTimeDefined ? info.nextEventTime : kNever;
        }
        if (sample != nullptr) sample(t, x, data);
        if (terminate) break;
        // A failing FMU would repeat its failures at every step (or never advance past an event
        // time): the first step that failed ends the run.
        if (::testing::Test::HasFailure()) break;
    }
    return run;
}

}  // namespace fmutest
