// The tests' FMI 2.0 master (see FMU_master.h).
#include "FMU_master.h"

#include <cvodes/cvodes.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace fmutest {

namespace {

// --- the description's tags ------------------------------------------------------------------

struct Tag {
    std::string name;
    // Set for "</x>" alone. A self-closing "<x/>" is reported as an ordinary opening tag, with no
    // closing tag after it.
    bool closing = false;
    std::map<std::string, std::string> attributes;
};

// Works in one pass from left to right and does not rescan what it has written, so "&amp;lt;"
// becomes "&lt;" and not "<". Text that matches none of the entities, such as "&#10;", is copied
// unchanged.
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
            // Leaves the position on the end marker, from where the loop looks for the next '<'.
            // With no end marker the position is npos, the next search finds nothing and the scan
            // ends.
            at = text.find("-->", at);
            continue;
        }
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) throw std::runtime_error("unterminated tag");
        const std::string body = text.substr(at + 1, end - at - 1);
        // Moved past the tag before the body is looked at, so the `continue` below resumes after
        // this tag.
        at = end + 1;
        if (body.empty() || body[0] == '?') continue;
        Tag tag;
        std::size_t k = 0;
        if (body[0] == '/') {
            tag.closing = true;
            k = 1;
        }
        // The slash is among the separators so that "<Real/>" is named "Real".
        const std::size_t nameEnd = body.find_first_of(" \t\r\n/", k);
        tag.name = body.substr(k, nameEnd == std::string::npos ? std::string::npos : nameEnd - k);
        // For the body `Real start="1"/`: p starts at 4, the '=' is at 10, the name is "start",
        // the quotes are at 11 and 13 and the value is "1". p then becomes 14, no further '=' is
        // found, and the trailing slash is thereby ignored.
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

// A missing attribute and an empty one both give an empty string; a caller that must tell them
// apart looks in `attributes` itself, as readDescription does for "start".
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
    // Longer messages are cut to 4095 characters and the terminating zero.
    char text[4096];
    std::vsnprintf(text, sizeof text, message, arguments);
    va_end(arguments);
    // The null checks are needed because a std::string must not be built from a null pointer.
    messages().push_back({instanceName != nullptr ? instanceName : "(null)", status,
                          category != nullptr ? category : "(null)", text});
}

// --- model exchange ---------------------------------------------------------------------------

const int kMaxDiscretePasses = 100;

// Wraps the model-exchange calls of one instance. It keeps the raw component handle, which the
// Instance frees in its destructor, so it must not outlive that Instance. Each evaluation moves
// the instance to the point asked for and leaves it there.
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
        // Gives x + factor * k in a copy, since each of the later stages starts again from the
        // unshifted x.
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
        // The weights 1, 2, 2, 1 add up to 6. With a constant derivative of 3 and dt = 0.1, the
        // state grows by 0.1 / 6 * 18 = 0.3.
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
        // Trial points of the event search are recorded too, so the record follows the order of
        // the calls and not that of time.
        run.indicators.insert(run.indicators.end(), z.begin(), z.end());
        return z;
    }

    // The input steps due at t set in event mode (entered here), from `next` on; the position of
    // the first one still ahead.
    void setDueInputs(const Description& description, const std::vector<InputStep>& inputs, std::size_t& next,
                      double t)
    {
        // The instance stays in event mode on return; the caller goes on with settleEvents(false),
        // which must not enter the mode a second time.
        EXPECT_EQ(m_fmi.fmi2EnterEventMode(m_c), fmi2OK);
        // Takes several steps that share a time in one go. The scan stops at the first later one,
        // so the inputs must be sorted by ascending time.
        for (; next < inputs.size() && inputs[next].time <= t; ++next) {
            const fmi2ValueReference vr = description.reference(inputs[next].name);
            EXPECT_EQ(m_fmi.fmi2SetReal(m_c, &vr, 1, &inputs[next].value), fmi2OK) << inputs[next].name;
        }
    }

    // Event mode until the discrete states settle; back in continuous-time mode.
    fmi2EventInfo settleEvents(bool enter)
    {
        // `enter` is false when the instance is in event mode already: right after initialization,
        // or after setDueInputs.
        if (enter) {
            EXPECT_EQ(m_fmi.fmi2EnterEventMode(m_c), fmi2OK);
        }
        fmi2EventInfo info{};
        bool statesChanged = false;
        // Seeded so that the loop makes at least one pass.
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
            // A later pass overwrites the flag in `info`, so it is gathered here: if pass one
            // changes the states and pass two does not, the caller must still read them again.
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

// Zero counts with the negative values: going from 0 to 1 is a change, going from 0 to -1 is not.
// Without indicators there is never a change. `after` must be at least as long as `before`.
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
    // An unknown name fails the test but does not stop it; the 0 returned below merely lets the
    // caller carry on.
    ADD_FAILURE() << "the description has no variable " << name;
    return 0;
}

// Reads the tags as a flat sequence. Two pieces of state stand in for the nesting: the variable
// being described, and whether the tags lie inside the Derivatives list. Throws if the file cannot
// be opened.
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
            // With both kinds of element present, the identifier of the later one is kept.
            d.modelIdentifier = attributeOf(tag, "modelIdentifier");
        } else if (tag.name == "ScalarVariable") {
            if (tag.closing) {
                // Keeps type tags found outside a variable from being written into the last one.
                current = nullptr;
                continue;
            }
            Variable v;
            v.name = attributeOf(tag, "name");
            // A missing or non-numeric reference makes std::stoul throw, unlike the std::atoi used
            // for the other numbers, which gives 0.
            v.reference = static_cast<fmi2ValueReference>(std::stoul(attributeOf(tag, "valueReference")));
            v.causality = attributeOf(tag, "causality");
            v.variability = attributeOf(tag, "variability");
            v.initial = attributeOf(tag, "initial");
            d.variables.push_back(v);
            // Taken after the push_back, which may move the elements; the pointer is set anew for
            // each variable, so it is not used across a later push_back.
            current = &d.variables.back();
        } else if (current != nullptr && !tag.closing &&
                   (tag.name == "Real" || tag.name == "Integer" || tag.name == "Boolean" || tag.name == "String")) {
            current->type = tag.name;
            current->start = attributeOf(tag, "start");
            // Kept apart from `start`, because start="" would otherwise look like no start value
            // at all.
            current->hasStart = tag.attributes.count("start") != 0;
            const std::string derivative = attributeOf(tag, "derivative");
            // 0 stands for "not a derivative"; the indices in an FMI 2.0 description count from 1.
            current->derivative = derivative.empty() ? 0 : std::atoi(derivative.c_str());
        } else if (tag.name == "Derivatives") {
            // Other lists in the description also hold Unknown elements; this flag restricts the
            // collection to those of Derivatives. The size of that collection later serves as the
            // number of continuous states.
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

// Loads the library on the first call for a folder and returns the same one afterwards. The folder
// alone is the key, so the identifier matters only while the folder has no library yet.
const Library& library(const std::string& folder, const std::string& modelIdentifier)
{
    static std::map<std::string, std::unique_ptr<Library>> loaded;
    // The lookup creates an empty slot. If loading throws, the slot stays empty and the next call
    // tries again, since it is filled only after the last function is bound.
    std::unique_ptr<Library>& slot = loaded[folder];
    if (slot) return *slot;
    auto made = std::make_unique<Library>();
    const std::string path = folder + "/binaries/linux64/" + modelIdentifier + ".so";
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a test. RTLD_LOCAL
    // keeps the fmi2 functions, which have the same names in each FMU, from being used to resolve
    // those of another.
    made->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (made->handle == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    // Takes the function pointer type from the member itself, so the cast follows the declaration.
    // A missing function throws, which means an FMU must export the model-exchange and the
    // co-simulation functions alike.
    const auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(made->handle, name));
        if (function == nullptr) throw std::runtime_error(std::string("the FMU lacks ") + name);
    };
// Uses one name for both the member and the exported symbol, so the two cannot drift apart.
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

// A path that cannot be resolved, for instance because it does not exist, is returned as given.
// The buffer comes from realpath's own malloc, hence the copy and the std::free.
std::string realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    const std::string full(resolved);
    std::free(resolved);
    return full;
}

const std::string& buildTree()
{
    static const std::string tree = realPath(FMU_BUILD_TREE);
    return tree;
}

// The added slash keeps "/a/bc" from counting as under "/a/b"; the folder itself does not count
// either. The comparison is purely textual, so both paths must be written alike and `folder` must
// have no trailing slash.
bool under(const std::string& path, const std::string& folder)
{
    return path.compare(0, folder.size() + 1, folder + "/") == 0;
}

namespace {

// The archive unzipped into a new temporary folder.
std::unique_ptr<testsupport::TempDir> unzipped(const std::string& archive)
{
    auto folder = std::make_unique<testsupport::TempDir>();
    // Standard error is joined to the output so that the exception below can say why the
    // extraction failed.
    const testsupport::CommandResult result =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " -m zipfile -e " +
                                testsupport::shellQuote(archive) + " " + testsupport::shellQuote(folder->path()) +
                                " 2>&1");
    if (result.exitCode != 0) throw std::runtime_error("cannot unzip " + archive + ": " + result.output);
    return folder;
}

std::unique_ptr<Unit> unitIn(const std::string& folder, const std::string& modelIdentifier)
{
    auto made = std::make_unique<Unit>();
    made->folder = folder;
    made->description = readDescription(folder + "/modelDescription.xml");
    // The pointer stays valid because library() keeps what it loaded in a static map.
    made->library = &library(folder, modelIdentifier);
    return made;
}

}  // namespace

const std::string& unpacked(const std::string& archive)
{
    // The folders live until the process ends; the libraries loaded from them are never unloaded.
    static std::map<std::string, std::unique_ptr<testsupport::TempDir>> folders;
    // A failed extraction throws before the slot is filled, so a later call starts over.
    std::unique_ptr<testsupport::TempDir>& slot = folders[archive];
    if (!slot) slot = unzipped(archive);
    return slot->path();
}

// Extracts the archive again on each call. The new folder is a new key for library() and a new
// file for dlopen, so the unit gets its own copy of the library's static data, apart from the one
// unit() shares.
const Unit& freshUnit(const std::string& archive, const std::string& modelIdentifier)
{
    static std::vector<std::unique_ptr<testsupport::TempDir>> folders;
    // Held through pointers so that references returned earlier stay valid while the vector grows.
    static std::vector<std::unique_ptr<Unit>> units;
    folders.push_back(unzipped(archive));
    units.push_back(unitIn(folders.back()->path(), modelIdentifier));
    return *units.back();
}

// Shared by all callers that name the same archive; the identifier is used only when the unit is
// first made.
const Unit& unit(const std::string& archive, const std::string& modelIdentifier)
{
    static std::map<std::string, std::unique_ptr<Unit>> units;
    std::unique_ptr<Unit>& slot = units[archive];
    if (!slot) slot = unitIn(unpacked(archive), modelIdentifier);
    return *slot;
}

#ifdef FMU_FILE
// This and the two functions below go through the same cached unit, so the library, description
// and folder belong together.
const Library& fmu()
{
    return *unit(FMU_FILE, FMU_IDENTIFIER).library;
}

const Description& description()
{
    return unit(FMU_FILE, FMU_IDENTIFIER).description;
}

const std::string& fmuFolder()
{
    return unit(FMU_FILE, FMU_IDENTIFIER).folder;
}
#endif

// One list for the whole process: messages of earlier instances stay in it until someone clears it
// through the returned reference.
std::vector<Message>& messages()
{
    static std::vector<Message> collected;
    return collected;
}

const fmi2CallbackFunctions* callbacks()
{
    // Static, so that the pointer passed to fmi2Instantiate stays valid while an instance uses it.
    // The two null entries are the step-finished callback and the environment, which
    // collectingLogger ignores.
    static const fmi2CallbackFunctions functions = {&collectingLogger, &std::calloc, &std::free, nullptr, nullptr};
    return &functions;
}

Instance::Instance(const Library& library, const Description& description, fmi2Type type, const std::string& name)
    : m_library(library), m_description(description)
{
    m_component = m_library.fmi2Instantiate(name.c_str(), type, description.guid.c_str(), "file:///nowhere",
                                            callbacks(), fmi2False, fmi2False);
    // A throwing constructor does not run the destructor, so fmi2FreeInstance is not called with
    // this null component.
    if (m_component == nullptr) throw std::runtime_error("fmi2Instantiate gave no instance");
}

Instance::~Instance()
{
    m_library.fmi2FreeInstance(m_component);
}

// A refused read is recorded as a test failure and 0.0 is returned, so the caller goes on.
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
    // Copied, because the string belongs to the FMU, which may reuse it at a later call.
    return value != nullptr ? value : "";
}

// Returns the status unchecked, so that a test can also expect a refusal.
fmi2Status Instance::setReal(const std::string& name, double value) const
{
    const fmi2ValueReference vr = m_description.reference(name);
    return m_library.fmi2SetReal(m_component, &vr, 1, &value);
}

// Follows the order FMI prescribes: set up the experiment, enter initialization mode, set the
// inputs, leave the mode. After a failure the remaining mode changes are skipped and the result is
// false. A tolerance of 0 or less is passed as undefined.
bool Instance::start(double startTime, double stopTime, const std::map<std::string, double>& inputs,
                     double tolerance)
{
    bool ok = m_library.fmi2SetupExperiment(m_component, tolerance > 0.0 ? fmi2True : fmi2False, tolerance,
                                            startTime, fmi2True, stopTime) == fmi2OK;
    ok = ok && m_library.fmi2EnterInitializationMode(m_component) == fmi2OK;
    for (const auto& input : inputs) {
        const fmi2Status status = setReal(input.first, input.second);
        EXPECT_EQ(status, fmi2OK) << input.first;
        ok = ok && status == fmi2OK;
    }
    return ok && m_library.fmi2ExitInitializationMode(m_component) == fmi2OK;
}

// Adds up the steps, as a master that advances its time by h does, instead of multiplying: for k =
// 10 and h = 0.1 the sum is 0.9999999999999999, the product 1.
double communicationPoint(int k, double h)
{
    double t = 0.0;
    for (int i = 0; i < k; ++i) t += h;
    return t;
}

// Renders each variable as "name=value" so that two runs can be compared as text. For reals, 17
// significant digits are enough to tell any two different finite doubles apart.
std::vector<std::string> valuesOf(const Library& f, const Description& description, fmi2Component c)
{
    std::vector<std::string> values;
    for (const Variable& v : description.variables) {
        char text[40] = "";
        fmi2Status status = fmi2Error;
        std::string value;
        if (v.type == "Real") {
            fmi2Real x = 0.0;
            status = f.fmi2GetReal(c, &v.reference, 1, &x);
            std::snprintf(text, sizeof text, "%.17g", x);
            value = text;
        } else if (v.type == "Integer") {
            fmi2Integer x = 0;
            status = f.fmi2GetInteger(c, &v.reference, 1, &x);
            value = std::to_string(x);
        } else if (v.type == "Boolean") {
            fmi2Boolean x = 0;
            status = f.fmi2GetBoolean(c, &v.reference, 1, &x);
            // Anything that is not Real, Integer or Boolean is read as a string from here on.
            value = x != 0 ? "1" : "0";
        } else {
            fmi2String x = nullptr;
            status = f.fmi2GetString(c, &v.reference, 1, &x);
            value = x != nullptr ? x : "(null)";
        }
        EXPECT_EQ(status, fmi2OK) << v.name;
        values.push_back(v.name + "=" + value);
    }
    return values;
}

// Compares, for each change, a run with the parameter set just before step `at` with a run without
// it. With steps = 10 and at = 4, rows 0 to 3 must be equal and at least one of rows 4 to 9 must
// differ. `at` must lie between 0 and steps - 1.
void expectTunablesTakeEffect(const Library& library, const Description& description,
                              const std::map<std::string, double>& inputs, const std::map<std::string, double>& changes,
                              int steps, double h, int at)
{
    std::set<std::string> tunable, changed;
    for (const Variable& v : description.variables)
        if (v.causality == "parameter" && v.variability == "tunable") tunable.insert(v.name);
    for (const auto& change : changes) changed.insert(change.first);
    // The changes must name exactly the tunable parameters, so a tunable added to the model fails
    // here until it gets an entry.
    EXPECT_EQ(changed, tunable);
    // The rows of a run, without the entry of the parameter changed.
    const auto run = [&](const std::string& name, bool set, double value) {
        std::vector<std::vector<std::string>> rows;
        // A new instance for each run, so that nothing carries over from the previous one.
        Instance instance(library, description, fmi2CoSimulation, "tuned");
        EXPECT_TRUE(instance.start(0.0, steps * h, inputs));
        for (int k = 0; k < steps; ++k) {
            if (k == at && set) {
                EXPECT_EQ(instance.setReal(name, value), fmi2OK) << name;
            }
            EXPECT_EQ(library.fmi2DoStep(instance.component(), communicationPoint(k, h), h, fmi2True), fmi2OK)
                << name << " " << k;
            std::vector<std::string> row = valuesOf(library, description, instance.component());
            // The parameter's own entry would differ trivially once it is set. The "=" in the
            // prefix keeps "k" from also removing "k2".
            row.erase(std::remove_if(row.begin(), row.end(),
                                     [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; }),
                      row.end());
            rows.push_back(row);
        }
        return rows;
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        const std::vector<std::vector<std::string>> unchanged = run(change.first, false, 0.0);
        const std::vector<std::vector<std::string>> tuned = run(change.first, true, change.second);
        ASSERT_EQ(tuned.size(), unchanged.size());
        for (int k = 0; k < at; ++k) EXPECT_EQ(tuned[k], unchanged[k]) << k;
        bool differs = false;
        for (std::size_t k = static_cast<std::size_t>(at); k < tuned.size(); ++k)
            differs = differs || tuned[k] != unchanged[k];
        EXPECT_TRUE(differs);
    }
}

struct ExchangeDriver::State {
    State(Instance& instance, const Description& description, double startTime, double h, double stopTime,
          void (*sample)(double, const std::vector<double>&, void*), void* data,
          const std::vector<InputStep>& inputSteps)
        : description(description),
          inputSteps(inputSteps),
          fmi(instance.fmi()),
          c(instance.component()),
          n(description.derivatives.size()),
          ni(static_cast<std::size_t>(description.eventIndicators)),
          exchange(instance, n),
          t(startTime),
          h(h),
          stopTime(stopTime),
          // Events may shorten steps, but an FMU that keeps its next event at the current time
          // would hold the run in place.
          maxSteps(10.0 * (stopTime - startTime) / h + 10000.0),
          sample(sample),
          data(data)
    {
    }

    // Puts the run at its starting point. With `settle` the instance must be in event mode, as
    // initialization leaves it; without it the instance must be in continuous-time mode already,
    // and no time event is known until an event reports one.
    void begin(bool settle)
    {
        info = settle ? exchange.settleEvents(false) : fmi2EventInfo{};
        x.assign(n, 0.0);
        EXPECT_EQ(fmi.fmi2GetContinuousStates(c, x.data(), n), fmi2OK);
        z = exchange.indicators(t, x, ni, run);
        timeEvent = info.nextEventTimeDefined ? info.nextEventTime : kNever;
        if (sample != nullptr) sample(t, x, data);
        started = true;
    }

    // One step of h (shortened by the stop time or a time event, ended early at a state event).
    void step()
    {
        // With t = 0.2, h = 0.1 and a time event at 0.25, the step ends at 0.25 as an event; an
        // event exactly at the end of the step counts as well.
        double next = std::min(t + h, stopTime);
        bool event = false;
        if (timeEvent <= next) {
            next = timeEvent;
            event = true;
        }
        bool inputDue = false;
        // Compared with the end already shortened by a time event, so an input lying beyond that
        // event waits, and one at the same time is handled together with it.
        if (nextInput < inputSteps.size() && inputSteps[nextInput].time <= next) {
            next = inputSteps[nextInput].time;
            event = inputDue = true;
        }
        std::vector<double> y = exchange.rk4(t, x, next - t);
        std::vector<double> zNext = exchange.indicators(next, y, ni, run);
        if (signChanged(z, zNext)) {
            // The first time the new sign holds, to 1e-10.
            double low = t, high = next;
            // Bisection: no sign change at `low`, a change at `high`. Each trial integrates afresh
            // from (t, x), not from `low`. A step of 0.1 takes 30 halvings, as 0.1 / 2^30 is about
            // 9.3e-11.
            while (high - low > 1e-10) {
                const double mid = 0.5 * (low + high);
                if (signChanged(z, exchange.indicators(mid, exchange.rk4(t, x, mid - t), ni, run))) high = mid;
                else low = mid;
            }
            // The upper end is taken because the new sign holds there; at `low` the instance would
            // not have crossed yet.
            next = high;
            y = exchange.rk4(t, x, next - t);
            zNext = exchange.indicators(next, y, ni, run);
            event = true;
        }
        EXPECT_EQ(fmi.fmi2SetTime(c, next), fmi2OK);
        EXPECT_EQ(fmi.fmi2SetContinuousStates(c, y.data(), n), fmi2OK);
        fmi2Boolean enterEventMode = fmi2False, terminate = fmi2False;
        // The first argument tells the FMU that the run will not return to a point before this
        // one.
        EXPECT_EQ(fmi.fmi2CompletedIntegratorStep(c, fmi2True, &enterEventMode, &terminate), fmi2OK);
        t = next;
        x = y;
        z = zNext;
        ++run.steps;
        if (event || enterEventMode) {
            // If a state event cut the step before the input's time, no input is set, but event
            // mode is still entered here, which is what settleEvents(false) expects.
            if (inputDue) exchange.setDueInputs(description, inputSteps, nextInput, t);
            info = exchange.settleEvents(!inputDue);
            if (info.valuesOfContinuousStatesChanged) {
                EXPECT_EQ(fmi.fmi2GetContinuousStates(c, x.data(), n), fmi2OK);
            }
            run.events.push_back({t, info.valuesOfContinuousStatesChanged != fmi2False});
            // The event may have changed states or indicators; the next step must compare signs
            // with the values after it.
            z = exchange.indicators(t, x, ni, run);
            timeEvent = info.nextEventTimeDefined ? info.nextEventTime : kNever;
        }
        // Called after the event is handled, so at an event the sample sees the new states and not
        // those before it.
        if (sample != nullptr) sample(t, x, data);
        if (terminate || info.terminateSimulation) done = true;
        // A failing FMU would repeat its failures at every step (or never advance past an event
        // time): the first step that failed ends the run.
        if (::testing::Test::HasFailure()) done = true;
    }

    // Infinity compares later than any finite time, so an absent time event needs no flag of its
    // own.
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    // Held by reference: the description must outlive the driver. The input steps below are
    // copied.
    const Description& description;
    const std::vector<InputStep> inputSteps;
    std::size_t nextInput = 0;
    const Library& fmi;
    const fmi2Component c;
    const std::size_t n, ni;
    // Built from `n`, and members are initialized in the order of declaration, so it must stay
    // below it.
    Exchange exchange;
    ExchangeRun run;
    fmi2EventInfo info{};
    std::vector<double> x, z;
    // The limit on steps is a double, so a tiny h cannot overflow it. From 0 to 1 with h = 0.01 it
    // is 1000 + 10000 = 11000.
    double t, h, stopTime, maxSteps;
    double timeEvent = kNever;
    void (*sample)(double, const std::vector<double>&, void*);
    void* data;
    bool started = false, done = false;
};

ExchangeDriver::ExchangeDriver(Instance& instance, const Description& description, double startTime, double h,
                               double stopTime, void (*sample)(double, const std::vector<double>&, void*),
                               void* data, const std::vector<InputStep>& inputSteps)
    : m_state(std::make_unique<State>(instance, description, startTime, h, stopTime, sample, data, inputSteps))
{
}

// Defined here because destroying the unique_ptr needs the complete State.
ExchangeDriver::~ExchangeDriver() = default;

void ExchangeDriver::advance(double until)
{
    // The run may end beyond `until`: with h = 0.1 and until = 0.25 it goes on from 0.2 to 0.3.
    State& s = *m_state;
    if (!s.started) s.begin(true);
    // The FMU may ask to end the simulation while the initial events are settled, before any step.
    if (s.info.terminateSimulation) s.done = true;
    // Steps are never cut at `until`: a run in pieces is the run in one piece.
    while (!s.done && s.t < std::min(until, s.stopTime) - 1e-12) {
        if (s.run.steps > s.maxSteps) {
            ADD_FAILURE() << "the run is stuck at t = " << s.t;
            s.done = true;
            break;
        }
        s.step();
    }
}

// For an instance already in continuous-time mode. It must come before the first advance, which
// would otherwise settle events in event mode; once the run has started it does nothing.
void ExchangeDriver::resume()
{
    if (!m_state->started) m_state->begin(false);
}

bool ExchangeDriver::finished() const
{
    // The slack absorbs rounding: ten steps of 0.1 end at 0.9999999999999999, which counts as
    // having reached 1.
    return m_state->done || m_state->t >= m_state->stopTime - 1e-12;
}

double ExchangeDriver::time() const
{
    return m_state->t;
}

// Refers into the driver's state, so it grows with later calls of advance and ends with the
// driver.
const ExchangeRun& ExchangeDriver::run() const
{
    return m_state->run;
}

ExchangeRun runModelExchange(Instance& instance, const Description& description, double startTime, double h,
                             double stopTime, void (*sample)(double, const std::vector<double>&, void*), void* data,
                             bool resume, const std::vector<InputStep>& inputSteps)
{
    ExchangeDriver driver(instance, description, startTime, h, stopTime, sample, data, inputSteps);
    if (resume) driver.resume();
    driver.advance(stopTime);
    return driver.run();
}

namespace {

// The CVODE run's objects, released however the run ends.
struct CvodeRun {
    explicit CvodeRun(std::size_t n)
    {
        // If this throws, the destructor does not run, but nothing has been created yet.
        if (SUNContext_Create(nullptr, &context) != 0) throw std::runtime_error("SUNContext_Create failed");
        y = N_VNew_Serial(static_cast<sunindextype>(n), context);
        matrix = SUNDenseMatrix(static_cast<sunindextype>(n), static_cast<sunindextype>(n), context);
        solver = SUNLinSol_Dense(y, matrix, context);
        // BDF is CVODE's implicit method for stiff problems. It needs the linear solver above; no
        // Jacobian function is given, so CVODE approximates the dense matrix by differences.
        memory = CVodeCreate(CV_BDF, context);
    }
    ~CvodeRun()
    {
        // Frees the users before what they use: the integrator first and the context, on which the
        // others were created, last.
        CVodeFree(&memory);
        SUNLinSolFree(solver);
        SUNMatDestroy(matrix);
        N_VDestroy(y);
        SUNContext_Free(&context);
    }
    // A copy would free the same objects twice.
    CvodeRun(const CvodeRun&) = delete;
    CvodeRun& operator=(const CvodeRun&) = delete;

    SUNContext context = nullptr;
    N_Vector y = nullptr;
    SUNMatrix matrix = nullptr;
    SUNLinearSolver solver = nullptr;
    void* memory = nullptr;
};

// What CVODE's callbacks reach: the instance, the sizes and whether a call was refused.
struct CvodeUser {
    const Library* fmi;
    fmi2Component c;
    std::size_t n, ni;
    bool refused = false;
};

// Reports a refusal as a result instead of a test failure, so the callbacks can hand it to CVODE.
// The states are not set if the time was refused.
bool atPoint(const CvodeUser& user, double t, const double* y)
{
    return user.fmi->fmi2SetTime(user.c, t) == fmi2OK && user.fmi->fmi2SetContinuousStates(user.c, y, user.n) == fmi2OK;
}

int cvodeDerivatives(realtype t, N_Vector y, N_Vector dy, void* data)
{
    auto& user = *static_cast<CvodeUser*>(data);
    if (atPoint(user, t, NV_DATA_S(y)) && user.fmi->fmi2GetDerivatives(user.c, NV_DATA_S(dy), user.n) == fmi2OK)
        return 0;
    // A negative return is unrecoverable for CVODE: it stops at once, whereas a positive one would
    // make it retry with a smaller step.
    user.refused = true;
    return -1;
}

// Unlike Exchange::indicators it records nothing, so the indicator list of a variable-step run
// stays empty.
int cvodeIndicators(realtype t, N_Vector y, realtype* g, void* data)
{
    auto& user = *static_cast<CvodeUser*>(data);
    if (atPoint(user, t, NV_DATA_S(y)) && user.fmi->fmi2GetEventIndicators(user.c, g, user.ni) == fmi2OK) return 0;
    user.refused = true;
    return -1;
}

}  // namespace

ExchangeRun runModelExchangeVariableStep(Instance& instance, const Description& description, double startTime,
                                         const std::vector<double>& outputTimes, double rtol, double atol,
                                         void (*sample)(double, const std::vector<double>&, void*), void* data,
                                         const std::vector<InputStep>& inputSteps)
{
    const Library& fmi = instance.fmi();
    const fmi2Component c = instance.component();
    const std::size_t n = description.derivatives.size();
    const std::size_t ni = static_cast<std::size_t>(description.eventIndicators);
    const double kNever = std::numeric_limits<double>::infinity();
    Exchange exchange(instance, n);
    ExchangeRun run;

    // Expects an instance fresh from initialization, still in event mode.
    fmi2EventInfo info = exchange.settleEvents(false);
    CvodeRun cvode(n);
    CvodeUser user{&fmi, c, n, ni};
    // Read before CVodeInit, which takes the vector as the initial state.
    EXPECT_EQ(fmi.fmi2GetContinuousStates(c, NV_DATA_S(cvode.y), n), fmi2OK);
    double t = startTime;
    double timeEvent = info.nextEventTimeDefined ? info.nextEventTime : kNever;
    // The chain stops at the first refusal, and the loop below then does not run. CVodeInit must
    // come before the other settings, and root finding is left out when there are no indicators.
    bool ready = CVodeInit(cvode.memory, &cvodeDerivatives, t, cvode.y) == CV_SUCCESS &&
                 CVodeSStolerances(cvode.memory, rtol, atol) == CV_SUCCESS &&
                 CVodeSetUserData(cvode.memory, &user) == CV_SUCCESS &&
                 CVodeSetMaxNumSteps(cvode.memory, 1000000) == CV_SUCCESS &&
                 CVodeSetLinearSolver(cvode.memory, cvode.solver, cvode.matrix) == CV_SUCCESS &&
                 (ni == 0 || CVodeRootInit(cvode.memory, static_cast<int>(ni), &cvodeIndicators) == CV_SUCCESS);
    EXPECT_TRUE(ready) << "CVODE set-up";

    std::size_t next = 0, nextInput = 0;
    while (ready && next < outputTimes.size() && !info.terminateSimulation) {
        if (run.steps > 100000) {
            ADD_FAILURE() << "the run is stuck at t = " << t;
            break;
        }
        // The output times must ascend and lie after the start, since CVODE refuses a first target
        // too close to its initial time.
        const double tout = outputTimes[next];
        const double inputTime = nextInput < inputSteps.size() ? inputSteps[nextInput].time : kNever;
        // Keeps CVODE from integrating across a discontinuity. With an output at 1.0, a time event
        // at 0.4 and an input at 0.7, it stops at 0.4, and the same output is aimed for again in
        // the next pass.
        EXPECT_EQ(CVodeSetStopTime(cvode.memory, std::min({tout, timeEvent, inputTime})), CV_SUCCESS);
        const int flag = CVode(cvode.memory, tout, cvode.y, &t, CV_NORMAL);
        // Counts returns from CVode, each of which may cover many internal steps.
        ++run.steps;
        if (flag < 0 || user.refused) {
            ADD_FAILURE() << "CVODE stopped at t = " << t << " (flag " << flag << ")";
            break;
        }
        // The instance at the point CVODE returned, the step completed there.
        fmi2Boolean enterEventMode = fmi2False, terminate = fmi2False;
        // CVODE's last callback may have been at a different point, such as a trial step beyond t,
        // so the instance is moved back first.
        EXPECT_TRUE(atPoint(user, t, NV_DATA_S(cvode.y)));
        EXPECT_EQ(fmi.fmi2CompletedIntegratorStep(c, fmi2True, &enterEventMode, &terminate), fmi2OK);
        const bool inputDue = t >= inputTime;
        if (flag == CV_ROOT_RETURN || t >= timeEvent || inputDue || enterEventMode) {
            if (inputDue) exchange.setDueInputs(description, inputSteps, nextInput, t);
            info = exchange.settleEvents(!inputDue);
            if (info.valuesOfContinuousStatesChanged) {
                EXPECT_EQ(fmi.fmi2GetContinuousStates(c, NV_DATA_S(cvode.y), n), fmi2OK);
            }
            run.events.push_back({t, info.valuesOfContinuousStatesChanged != fmi2False});
            timeEvent = info.nextEventTimeDefined ? info.nextEventTime : kNever;
            // The integrator's history does not hold across an event. It is restarted even when
            // the states are unchanged, since a new input or discrete value can make the
            // derivatives jump.
            EXPECT_EQ(CVodeReInit(cvode.memory, t, cvode.y), CV_SUCCESS);
        }
        // False when CVODE stopped early at an event or root; the output then stays pending. The
        // sample is taken after the event handling and sees the new states.
        if (t >= tout) {
            if (sample != nullptr) sample(t, std::vector<double>(NV_DATA_S(cvode.y), NV_DATA_S(cvode.y) + n), data);
            ++next;
        }
        if (terminate || ::testing::Test::HasFailure()) break;
    }
    return run;
}

}  // namespace fmutest
