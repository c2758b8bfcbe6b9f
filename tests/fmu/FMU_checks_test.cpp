// The checks the sample FMUs make of what a master asks, as two tables: the state-machine calls
// (value references and their types, the writes the standard allows in each state, what the
// initialisation computes, serialised FMU states and when a state may be set), each with its
// status and message, and each refusal leaving the instance as it was; and hostile steps (results
// that are no numbers, communication points a master sums up, stop times, the ball's end at rest
// and a step too long to take). Every row unzips its FMU into a fresh temporary folder and loads
// its own copy of the library from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "FMU_master.h"
#include "test_support.h"

namespace {

// Both tables work by index: a parameterised test receives a row number, looks the row up in
// callRows() or stepRows(), and runs it against a library loaded for that row. For a state-machine
// row, advance() brings a control instance and then the tested one to the row's stage, the row's
// call is made on the second alone, and finalValues() takes both to the same end for comparison.
// The hostile steps carry their whole scenario in a function and share the helpers for outputs and
// messages. Logged messages collect in one shared list, so it has to be cleared just before the
// call whose messages are counted.
enum class Fmu { ball, tj1 };

// A row may call this a second time while it still holds the first result: the rows that give one
// model's state to the other do so from their prepare function. Earlier references therefore have
// to stay valid after a later call.
const fmutest::Unit& fresh(Fmu which)
{
    return which == Fmu::ball ? fmutest::freshUnit(FMU_BALL_FILE, "tesk_ball")
                              : fmutest::freshUnit(FMU_TJ1_FILE, "tesk_tj1");
}

// --- Base64, for the textual form of serialised states (written here from the standard
// alphabet: the master shares no code with the FMU) --------------------------------------------

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character adds six bits to the buffer, and a byte is taken off the top as soon as eight are
// there. "QUI=" gives 16, 20 and 8: after two characters 12 bits are held and 1044 >> 4 is 65,
// 'A'; after the third, 10 bits are held and the next byte is 66, 'B'. The two bits left over are
// padding and are dropped.
std::string decoded(const std::string& text)
{
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const char* at = std::strchr(kAlphabet, c);
        // strchr also finds the terminating zero of the alphabet, so a zero character would come
        // back as index 64 instead of a null pointer; it needs its own test. Decoding ends quietly
        // at the first character outside the alphabet and returns what was read up to there.
        if (c == '=' || at == nullptr || c == '\0') break;
        // At most 12 bits are still wanted at any time, so the older ones may run out of the top:
        // shifting an unsigned value is well defined there.
        buffer = (buffer << 6) | static_cast<unsigned>(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return bytes;
}

// The inverse of decoded(): three bytes make a 24-bit word, which is cut into four characters from
// the top. An empty input gives an empty text.
std::string encoded(const std::string& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned word = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        // A group short of three bytes is filled with zero bits, so the shifts below are the same
        // for each group.
        for (std::size_t k = 0; k < 3; ++k)
            word = (word << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes need n + 1 characters, hence k <= n; the rest is '='. For "AB" n is 2 and the
        // word is 0x414200, which gives the indices 16, 20 and 8, and so "QUI=".
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(word >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

// --- where an instance stands ------------------------------------------------------------------

// Instantiated; in the initialization mode (set up with the stop time 20); initialised (co-
// simulation: after three steps of 0.1; model exchange: in event mode); model exchange in
// continuous-time mode.
enum class Stage { instantiated, initializationMode, initialized, continuous };

// Shared by advance(), finalValues() and expectDiscardedAfter(): the step after advance() has to
// start exactly where its three steps ended, so all of them must use the same length.
const double kStep = 0.1;

// From `from` to `to`, the calls a master makes on the way; false when one fails.
bool advance(const fmutest::Instance& instance, fmi2Type type, Stage from, Stage to)
{
    const fmutest::Library& f = instance.fmi();
    const fmi2Component c = instance.component();
    bool ok = true;
    // Each block moves `from` one stage on, so the next block takes over where it ended: from
    // instantiated to continuous all three run, and with `from` equal to `to` none does. The
    // stages are passed forwards only; a `to` that lies before `from` is not a valid request. The
    // continuous stage belongs to model exchange, as its calls do not exist for co-simulation.
    if (from == Stage::instantiated && to != Stage::instantiated) {
        ok = ok && f.fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2True, 20.0) == fmi2OK;
        ok = ok && f.fmi2EnterInitializationMode(c) == fmi2OK;
        from = Stage::initializationMode;
    }
    if (from == Stage::initializationMode && to != Stage::initializationMode) {
        ok = ok && f.fmi2ExitInitializationMode(c) == fmi2OK;
        // The loop stops at the first step that fails, and `ok` then holds that failure. Model
        // exchange skips it, since leaving the initialization mode already puts such an instance
        // in event mode.
        for (int k = 0; ok && type == fmi2CoSimulation && k < 3; ++k)
            ok = f.fmi2DoStep(c, fmutest::communicationPoint(k, kStep), kStep, fmi2True) == fmi2OK;
        from = Stage::initialized;
    }
    if (from == Stage::initialized && to == Stage::continuous) {
        fmi2EventInfo info{};
        // The standard leads from event mode to continuous-time mode through
        // fmi2NewDiscreteStates, so the order of the two calls matters; the short circuit keeps
        // the second from being made after a failed first.
        ok = ok && f.fmi2NewDiscreteStates(c, &info) == fmi2OK && f.fmi2EnterContinuousTimeMode(c) == fmi2OK;
    }
    return ok;
}

// The end every row is compared at: co-simulation one step further (to 0.4 s), model exchange in
// continuous-time mode; every variable then.
std::vector<std::string> finalValues(const fmutest::Unit& unit, const fmutest::Instance& instance, fmi2Type type,
                                     Stage from)
{
    // The row's remaining way is made here, after its call: a row at the instantiated stage still
    // goes through the whole initialisation. The control and the tested instance come through with
    // the same `from`, so a difference in the values can only stem from the call. A failure is
    // recorded, and the values are still read.
    EXPECT_TRUE(advance(instance, type, from, type == fmi2CoSimulation ? Stage::initialized : Stage::continuous));
    if (type == fmi2CoSimulation) {
        // Point 3 is where advance() stopped, 0.3 s. This step also shows that the row's call left
        // the instance's time alone, because a point other than the current time is refused.
        EXPECT_EQ(unit.library->fmi2DoStep(instance.component(), fmutest::communicationPoint(3, kStep), kStep, fmi2True),
                  fmi2OK);
    }
    return fmutest::valuesOf(*unit.library, unit.description, instance.component());
}

// A serialised state of the FMU: its bytes after a start and two steps of 0.1 (model exchange:
// taken in event mode after the initialisation).
std::vector<fmi2Byte> serializedState(const fmutest::Unit& unit, fmi2Type type)
{
    fmutest::Instance instance(*unit.library, unit.description, type, "earlier");
    // Co-simulation stands at 0.3 s here, the same point a row at the initialized stage stands at.
    // The row that sets such a state successfully depends on it: the closing step in finalValues()
    // starts at 0.3 s and would not fit a state taken at another time.
    EXPECT_TRUE(advance(instance, type, Stage::instantiated, Stage::initialized));
    const fmutest::Library& f = *unit.library;
    fmi2FMUstate state = nullptr;
    size_t size = 0;
    EXPECT_EQ(f.fmi2GetFMUstate(instance.component(), &state), fmi2OK);
    // The size has to be asked first, because the caller owns the buffer that
    // fmi2SerializeFMUstate fills. The vector is a plain copy, so it stays usable after the state
    // is freed and the instance is gone.
    EXPECT_EQ(f.fmi2SerializedFMUstateSize(instance.component(), state, &size), fmi2OK);
    std::vector<fmi2Byte> bytes(size);
    EXPECT_EQ(f.fmi2SerializeFMUstate(instance.component(), state, bytes.data(), size), fmi2OK);
    EXPECT_EQ(f.fmi2FreeFMUstate(instance.component(), &state), fmi2OK);
    return bytes;
}

std::vector<fmi2Byte> asBytes(const std::string& text)
{
    // The terminating zero is counted as part of the bytes, and the readers of serialised text in
    // this table rely on it to find the end. It shows in the messages: the 20 characters of "this
    // is no state!!!!" are reported as 21 bytes.
    return std::vector<fmi2Byte>(text.c_str(), text.c_str() + text.size() + 1);
}

// What a row's call is given: its instance and bytes prepared for it.
struct Context {
    // Held by reference, so a Context must not outlive its unit; the test body makes both and
    // keeps the unit longer. The bytes are the Context's own copy.
    const fmutest::Unit& unit;
    fmi2Component c;
    std::vector<fmi2Byte> bytes;
    // Rows name their variables and look the reference up in the model description. Numbers are
    // written out just where a row needs a reference on its own or where the expected message
    // quotes one.
    fmi2ValueReference vr(const char* name) const { return unit.description.reference(name); }
    const fmutest::Library& f() const { return *unit.library; }
};

// The bytes deserialised; fmi2OK only when the state is also set. A refused state gives no
// handle.
fmi2Status deserializeAndSet(const Context& x)
{
    fmi2FMUstate state = nullptr;
    const fmi2Byte none = 0;
    // data() of an empty vector may be a null pointer. Pointing at one real byte with the size 0
    // makes the row ask about the length and not about the pointer.
    const fmi2Byte* bytes = x.bytes.empty() ? &none : x.bytes.data();
    const fmi2Status read = x.f().fmi2DeSerializeFMUstate(x.c, bytes, x.bytes.size(), &state);
    // A refusal here ends the call before fmi2SetFMUstate, so one message is logged and not two.
    // The rows that set a state too early pass this point, since their bytes are whole, and get
    // their error from the set call below.
    if (read != fmi2OK) {
        EXPECT_EQ(state, nullptr);
        return read;
    }
    return x.f().fmi2SetFMUstate(x.c, state);
}

// Makes a read into a variable that already holds a sentinel, and for any status but fmi2OK checks
// that the sentinel is still there. After a successful read the value is not looked at; a row that
// cares about it does its own reading. The sentinel should be a value the model would not give, or
// a forbidden write could go unseen.
template <typename Value, typename Call>
fmi2Status readInto(Value sentinel, Call call)
{
    Value value = sentinel;
    const fmi2Status status = call(&value);
    if (status != fmi2OK) {
        EXPECT_EQ(value, sentinel);  // nothing read
    }
    return status;
}

}  // namespace

// One call of a master in a state of the instance: the status and message it gets, and what the
// instance then does compared with one that was not asked.
struct CallRow {
    // The text also becomes the test's name through rowName(), which keeps letters and digits
    // only. Two rows whose texts differ just in punctuation or spacing would end up with the same
    // name, and GoogleTest requires the names of a suite to differ.
    const char* what;
    Fmu fmu;
    fmi2Type type;
    Stage stage;
    std::function<fmi2Status(const Context&)> call;
    // With fmi2OK the test requires that nothing was logged and does not use the message below;
    // with any other status it requires exactly one message that carries this same status.
    fmi2Status status;
    // The logger's text for the call; empty: nothing said (or, for a refused deserialisation,
    // any of its messages).
    std::string message;
    // The bytes the call is given, prepared (with the row's own copy of its FMU) before the row's
    // instance exists.
    std::function<std::vector<fmi2Byte>(const fmutest::Unit&)> prepare = nullptr;
    // How the values at the end compare with the run without the call: equal, equal to the
    // solver's accuracy (the same point solved from another start), or not at all (a call the
    // standard allows, whose effect is not compared).
    enum { equal, near, changed } after = equal;
};

// The table is a local static, built at the first call and then shared by the parameter range, the
// name generator and the tests. Building it runs none of the rows' functions, so listing the tests
// unzips no FMU; `call` and `prepare` run only inside a test.
const std::vector<CallRow>& callRows()
{
    using Row = CallRow;
    const std::string ballGuid = "{c2e8a4f6-7d1b-4e3a-8f5c-6b9d0e2a4c17}";
    const std::string tj1Guid = "{5a3c7e1d-2b4f-4c8a-9e6d-1f0b3a7c9d21}";
    const fmi2Type cs = fmi2CoSimulation, me = fmi2ModelExchange;
    const auto setReal = [](const char* name, double value) {
        // The inner function copies name and value: it lives on in the static table after setReal
        // has returned, when references to its parameters would dangle. The name is copied as a
        // pointer, so rows have to pass string literals.
        return [name, value](const Context& x) {
            const fmi2ValueReference vr = x.vr(name);
            return x.f().fmi2SetReal(x.c, &vr, 1, &value);
        };
    };
    // Also used on WFCMD, a Real, to ask for the refusal of a write through the wrong type.
    const auto setInteger = [](const char* name, int value) {
        return [name, value](const Context& x) {
            const fmi2ValueReference vr = x.vr(name);
            return x.f().fmi2SetInteger(x.c, &vr, 1, &value);
        };
    };
    // Takes a number instead of a name, so that a row can ask for a reference no variable has, or
    // for a variable of another type. The sentinel is -7.
    const auto getReal = [](fmi2ValueReference vr) {
        return [vr](const Context& x) {
            return readInto(-7.0, [&](double* v) { return x.f().fmi2GetReal(x.c, &vr, 1, v); });
        };
    };
    const auto notSettable = [](const char* function, const char* name, int vr, const char* when,
                                const char* declaration) {
        // Gives for example "fmi2SetReal: K2 (value reference 7) cannot be set after the
        // initialization (causality parameter, variability fixed, initial exact)." The rows
        // thereby pin the value references and declarations in the model descriptions: renumbering
        // the variables changes the expected texts.
        return std::string(function) + ": " + name + " (value reference " + std::to_string(vr) + ") cannot be set " +
               when + " (" + declaration + ").";
    };
    const char* const afterInit = "after the initialization";
    // The opening shared by the messages about bytes that cannot be read as a state at all; the
    // rows append the count, as in "0 bytes given are no serialized FMU state."
    const std::string notAState = "Impossible to deserialize FMU state: the ";
    // The ball's state with a byte of its model part changed (its first "H" value written "abc"),
    // the check left as it was.
    const auto withChangedValue = [](const fmutest::Unit& own) {
        const std::vector<fmi2Byte> bytes = serializedState(own, fmi2CoSimulation);
        std::string inner = decoded(std::string(bytes.data()));
        // The line break in front ties the match to a name at the start of a line, so an H inside
        // another word is passed over. The search for the number then begins behind these two
        // characters.
        const std::size_t at = inner.find("\nH");
        EXPECT_NE(at, std::string::npos);
        const std::size_t value = inner.find_first_of("0123456789-", at + 2);
        // Three characters replace three, so the text keeps its length when the number has that
        // many. The change then has to be found by the check and cannot be noticed from the size.
        if (at != std::string::npos && value != std::string::npos) inner.replace(value, 3, "abc");
        // Encoded again after the change, so the text is valid Base64 once more and the refusal
        // comes from the check, not from the decoding.
        return asBytes(encoded(inner));
    };
    const auto cut = [](double fraction) {
        return [fraction](const fmutest::Unit& own) {
            const std::vector<fmi2Byte> bytes = serializedState(own, fmi2CoSimulation);
            std::string text(bytes.data());
            // Dividing and multiplying by 4 rounds down to whole groups of Base64 characters: half
            // of 1010 is 505, which becomes 504. The shortened text thus still decodes, and what
            // is wrong with it is the missing content. Which of the messages that brings depends
            // on the place of the cut, so these rows leave the message empty and just its opening
            // is checked.
            text.resize(static_cast<std::size_t>(text.size() * fraction) / 4 * 4);
            return asBytes(text);
        };
    };
    static const std::vector<Row> rows = {
        // Value references that are none of the model's, or of another type.
        {"a Real read of reference 0", Fmu::ball, cs, Stage::initialized, getReal(0), fmi2Error,
         "fmi2GetReal: 0 is not a value reference of this model."},
        {"a Real read of reference 17", Fmu::tj1, cs, Stage::initialized, getReal(17), fmi2Error,
         "fmi2GetReal: 17 is not a value reference of this model."},
        {"an Integer read of reference 1000", Fmu::tj1, cs, Stage::initialized,
         [](const Context& x) {
             const fmi2ValueReference vr = 1000;
             return readInto(-7, [&](fmi2Integer* v) { return x.f().fmi2GetInteger(x.c, &vr, 1, v); });
         },
         fmi2Error, "fmi2GetInteger: 1000 is not a value reference of this model."},
        {"a Boolean read of reference 2^32 - 1", Fmu::tj1, cs, Stage::initialized,
         [](const Context& x) {
             // The largest value a reference can hold. The expected text prints it unsigned, not
             // as -1, and an index computed as reference + 1 would wrap round to 0 here.
             const fmi2ValueReference vr = 4294967295u;
             return readInto(-7, [&](fmi2Boolean* v) { return x.f().fmi2GetBoolean(x.c, &vr, 1, v); });
         },
         fmi2Error, "fmi2GetBoolean: 4294967295 is not a value reference of this model."},
        {"a String read of reference 0", Fmu::tj1, me, Stage::continuous,
         [](const Context& x) {
             const fmi2ValueReference vr = 0;
             // Strings are compared by pointer in readInto(), so the sentinel is this very
             // literal's address: the check is that the pointer was not replaced, not what it
             // points at.
             fmi2String none = "none";
             return readInto(none, [&](fmi2String* v) { return x.f().fmi2GetString(x.c, &vr, 1, v); });
         },
         fmi2Error, "fmi2GetString: 0 is not a value reference of this model."},
        {"a Real write of reference 17", Fmu::tj1, cs, Stage::initialized,
         [](const Context& x) {
             const fmi2ValueReference vr = 17;
             const double value = 1.0;
             return x.f().fmi2SetReal(x.c, &vr, 1, &value);
         },
         fmi2Error, "fmi2SetReal: 17 is not a value reference of this model."},
        {"a Real write of WFCMD beside reference 17", Fmu::tj1, cs, Stage::initialized,
         [](const Context& x) {
             // The valid reference stands first on purpose. The row expects an unchanged run, so
             // WFCMD must not have taken 0.3 before reference 17 was refused: the references have
             // to be checked as a whole before the first value is written.
             const fmi2ValueReference vr[] = {x.vr("WFCMD"), 17};
             const double values[] = {0.3, 1.0};
             return x.f().fmi2SetReal(x.c, vr, 2, values);
         },
         fmi2Error, "fmi2SetReal: 17 is not a value reference of this model."},
        {"an Integer write of the Real WFCMD", Fmu::tj1, cs, Stage::initialized, setInteger("WFCMD", 3), fmi2Error,
         "fmi2SetInteger: the value reference 15 is WFCMD, a variable of type Real, not Integer."},
        {"a Boolean read of the Real N", Fmu::tj1, cs, Stage::initialized,
         [](const Context& x) {
             // fmi2Boolean is an integer type, so -7 can serve as the sentinel and is neither
             // fmi2True nor fmi2False.
             const fmi2ValueReference vr = x.vr("N");
             return readInto(-7, [&](fmi2Boolean* v) { return x.f().fmi2GetBoolean(x.c, &vr, 1, v); });
         },
         fmi2Error, "fmi2GetBoolean: the value reference 7 is N, a variable of type Real, not Boolean."},
        {"a Real read of the String ENGSTATE", Fmu::tj1, cs, Stage::initialized, getReal(3), fmi2Error,
         "fmi2GetReal: the value reference 3 is ENGSTATE, a variable of type String, not Real."},
        {"a Boolean read of LIMACT", Fmu::tj1, cs, Stage::initialized,
         [](const Context& x) {
             const fmi2ValueReference vr = x.vr("LIMACT");
             // 77 is neither of the two Boolean values, so finding fmi2False afterwards proves
             // that the call wrote it.
             fmi2Boolean value = 77;
             const fmi2Status status = x.f().fmi2GetBoolean(x.c, &vr, 1, &value);
             EXPECT_EQ(value, fmi2False);
             return status;
         },
         fmi2OK, ""},

        // Writes the standard forbids after the initialisation, and those it allows.
        {"the fixed parameter K2", Fmu::ball, cs, Stage::initialized, setReal("K2", 3.0), fmi2Error,
         notSettable("fmi2SetReal", "K2", 7, afterInit, "causality parameter, variability fixed, initial exact")},
        {"the fixed parameter TK2", Fmu::ball, cs, Stage::initialized, setReal("TK2", 0.35), fmi2Error,
         notSettable("fmi2SetReal", "TK2", 10, afterInit, "causality parameter, variability fixed, initial exact")},
        {"the fixed parameter SPACOLLECT", Fmu::ball, cs, Stage::initialized, setInteger("SPACOLLECT", 1),
         fmi2Error,
         notSettable("fmi2SetInteger", "SPACOLLECT", 9, afterInit,
                     "causality parameter, variability fixed, initial exact")},
        {"the state H", Fmu::ball, cs, Stage::initialized, setReal("H", 20.0), fmi2Error,
         notSettable("fmi2SetReal", "H", 4, afterInit, "causality output, variability continuous, initial exact")},
        {"the output K", Fmu::ball, cs, Stage::initialized, setReal("K", 5.0), fmi2Error,
         notSettable("fmi2SetReal", "K", 6, afterInit, "causality output, variability discrete, initial exact")},
        {"the output NBOUNCE", Fmu::ball, cs, Stage::initialized, setInteger("NBOUNCE", 5), fmi2Error,
         notSettable("fmi2SetInteger", "NBOUNCE", 8, afterInit,
                     "causality output, variability discrete, initial exact")},
        {"the output TLAST", Fmu::ball, cs, Stage::initialized, setReal("TLAST", 5.0), fmi2Error,
         notSettable("fmi2SetReal", "TLAST", 11, afterInit, "causality output, variability discrete, initial exact")},
        {"the output DIR", Fmu::ball, cs, Stage::initialized,
         [](const Context& x) {
             const fmi2ValueReference vr = x.vr("DIR");
             const fmi2String value = "RISING";
             return x.f().fmi2SetString(x.c, &vr, 1, &value);
         },
         fmi2Error,
         notSettable("fmi2SetString", "DIR", 1, afterInit, "causality output, variability discrete, initial exact")},
        {"TJ1's state N", Fmu::tj1, cs, Stage::initialized, setReal("N", 13000.0), fmi2Error,
         notSettable("fmi2SetReal", "N", 7, afterInit, "causality output, variability continuous, initial approx")},
        {"TJ1's state WFA", Fmu::tj1, cs, Stage::initialized, setReal("WFA", 0.4), fmi2Error,
         notSettable("fmi2SetReal", "WFA", 13, afterInit, "causality output, variability continuous, initial approx")},
        {"the tunable G in continuous-time mode", Fmu::ball, me, Stage::continuous, setReal("G", 5.0), fmi2Error,
         notSettable("fmi2SetReal", "G", 3, "in the continuous-time mode",
                     "causality parameter, variability tunable, initial exact")},
        {"the tunable G in event mode", Fmu::ball, me, Stage::initialized, setReal("G", 5.0), fmi2OK, "", nullptr,
         Row::changed},
        {"the tunable E between steps", Fmu::ball, cs, Stage::initialized, setReal("E", 0.5), fmi2OK, "", nullptr,
         Row::changed},
        {"the continuous input ALT in continuous-time mode", Fmu::tj1, me, Stage::continuous, setReal("ALT", 100.0),
         fmi2OK, "", nullptr, Row::changed},

        // What the initialisation decides: N is the design point's, whatever start it is given.
        {"N in the initialization mode", Fmu::tj1, cs, Stage::initializationMode, setReal("N", 13000.0), fmi2Error,
         notSettable("fmi2SetReal", "N", 7, "in the initialization mode",
                     "causality output, variability continuous, initial approx")},
        {"N as a guess before the initialization", Fmu::tj1, cs, Stage::instantiated, setReal("N", 13000.0), fmi2OK,
         "", nullptr, Row::near},
        {"N read in the initialization mode", Fmu::tj1, cs, Stage::initializationMode, getReal(7), fmi2Error,
         "fmi2GetReal: N (value reference 7) is computed by the initialization; read it once the initialization "
         "mode is left."},
        {"the ball's H set in the initialization mode", Fmu::ball, cs, Stage::initializationMode, setReal("H", 12.0),
         fmi2OK, "", nullptr, Row::changed},
        {"WFCMD read in the initialization mode", Fmu::tj1, me, Stage::initializationMode,
         [](const Context& x) {
             const fmi2ValueReference vr = x.vr("WFCMD");
             double value = -7.0;
             const fmi2Status status = x.f().fmi2GetReal(x.c, &vr, 1, &value);
             // An input has its start value before the initialisation is finished and may be read
             // in this mode, in contrast to N, which is still to be computed. The comparison is
             // exact because the value is only handed back, not calculated.
             EXPECT_EQ(value, 0.5);
             return status;
         },
         fmi2OK, ""},

        // Serialised states: only a whole, unchanged state of this model is taken.
        {"an empty buffer", Fmu::ball, cs, Stage::initialized, deserializeAndSet, fmi2Error,
         notAState + "0 bytes given are no serialized FMU state.", [](const fmutest::Unit&) { return std::vector<fmi2Byte>(); }},
        {"one byte", Fmu::ball, cs, Stage::initialized, deserializeAndSet, fmi2Error,
         notAState + "1 bytes given are no serialized FMU state.", [](const fmutest::Unit&) { return std::vector<fmi2Byte>{'A'}; }},
        {"random bytes", Fmu::tj1, cs, Stage::initialized, deserializeAndSet, fmi2Error,
         notAState + "1000 bytes given are no serialized FMU state.",
         [](const fmutest::Unit&) {
             // The standard fixes the sequence of mt19937 for a given seed, so a failure can be
             // repeated with the same 1000 bytes on any platform.
             std::mt19937 random(2024);
             std::vector<fmi2Byte> bytes(1000);
             for (fmi2Byte& b : bytes) b = static_cast<fmi2Byte>(random() & 0xFF);
             return bytes;
         }},
        {"text that is no Base64", Fmu::ball, me, Stage::continuous, deserializeAndSet, fmi2Error,
         notAState + "21 bytes given are no serialized FMU state.",
         [](const fmutest::Unit&) { return asBytes("this is no state!!!!"); }},
        {"the ball's state cut to half", Fmu::ball, cs, Stage::initialized, deserializeAndSet, fmi2Error, "",
         cut(0.5)},
        {"the ball's state cut to 90 %", Fmu::ball, cs, Stage::initialized, deserializeAndSet, fmi2Error, "",
         cut(0.9)},
        {"the ball's state with a value changed", Fmu::ball, cs, Stage::initialized, deserializeAndSet, fmi2Error,
         "Impossible to deserialize FMU state: its bytes do not match their check; the state was changed.",
         withChangedValue},
        {"TJ1's state given to the ball", Fmu::ball, cs, Stage::initialized, deserializeAndSet, fmi2Error,
         "Impossible to deserialize FMU state: it is a state of the model " + tj1Guid + ", not of this model " +
             ballGuid + ".",
         [](const fmutest::Unit&) { return serializedState(fresh(Fmu::tj1), fmi2CoSimulation); }},
        {"the ball's state given to TJ1", Fmu::tj1, me, Stage::continuous, deserializeAndSet, fmi2Error,
         "Impossible to deserialize FMU state: it is a state of the model " + ballGuid + ", not of this model " +
             tj1Guid + ".",
         [](const fmutest::Unit&) { return serializedState(fresh(Fmu::ball), fmi2ModelExchange); }},
        {"a state set before the initialization", Fmu::tj1, cs, Stage::instantiated, deserializeAndSet, fmi2Error,
         "[fmi2SetFMUState] Impossible to set state: the instance has not left the initialization mode.",
         [](const fmutest::Unit& own) { return serializedState(own, fmi2CoSimulation); }},
        {"a state set in the initialization mode", Fmu::ball, cs, Stage::initializationMode, deserializeAndSet,
         fmi2Error, "[fmi2SetFMUState] Impossible to set state: the instance has not left the initialization mode.",
         [](const fmutest::Unit& own) { return serializedState(own, fmi2CoSimulation); }},
        {"the ball's state set where it belongs", Fmu::ball, cs, Stage::initialized, deserializeAndSet, fmi2OK, "",
         [](const fmutest::Unit& own) { return serializedState(own, fmi2CoSimulation); }, Row::changed},
    };
    return rows;
}

// The parameter is an index into callRows(), so the test and the name generator look up the same
// row.
class FmuStateMachineCalls : public testing::TestWithParam<std::size_t> {};

TEST_P(FmuStateMachineCalls, AsOneTable)
{
    const CallRow& row = callRows()[GetParam()];
    SCOPED_TRACE(row.what);
    const fmutest::QuietOutput quiet;
    const fmutest::Unit& unit = fresh(row.fmu);
    // Has to come before the messages are cleared, since it may run instances of its own. A row
    // without a prepare function gives its call an empty vector.
    const std::vector<fmi2Byte> bytes = row.prepare ? row.prepare(unit) : std::vector<fmi2Byte>();
    // The same run without the call, to compare with.
    std::vector<std::string> untouched;
    {
        // The block ends the control before the tested instance is made, so the two do not exist
        // at the same time; only the control's values, copied as text, are kept.
        fmutest::Instance control(*unit.library, unit.description, row.type, "control");
        ASSERT_TRUE(advance(control, row.type, Stage::instantiated, row.stage));
        untouched = finalValues(unit, control, row.type, row.stage);
    }
    fmutest::Instance instance(*unit.library, unit.description, row.type);
    ASSERT_TRUE(advance(instance, row.type, Stage::instantiated, row.stage));
    // Getting to the stage can itself log: TJ1's deck warning arrives even with logging off.
    // Without clearing here those messages would be counted as the call's.
    fmutest::messages().clear();
    const Context context{unit, instance.component(), bytes};
    EXPECT_EQ(row.call(context), row.status);
    if (row.status == fmi2OK) {
        // GoogleTest evaluates the streamed part only when the expectation fails, that is when
        // there is at least one message, so front() is not reached on an empty list.
        EXPECT_TRUE(fmutest::messages().empty()) << fmutest::messages().front().text;
    } else {
        // Fatal, because the lines below read the first message and would index an empty list.
        ASSERT_EQ(fmutest::messages().size(), 1u);
        EXPECT_EQ(fmutest::messages()[0].status, row.status);
        EXPECT_EQ(fmutest::messages()[0].category, "error");
        if (row.message.empty()) {
            // rfind with the position 0 can only match at the very start, which makes this a test
            // for the prefix.
            EXPECT_EQ(fmutest::messages()[0].text.rfind("Impossible to deserialize FMU state: ", 0), 0u)
                << fmutest::messages()[0].text;
        } else {
            EXPECT_EQ(fmutest::messages()[0].text, row.message);
        }
    }
    // Nothing changed: the instance goes on as the one that was not asked.
    const std::vector<std::string> values = finalValues(unit, instance, row.type, row.stage);
    // For a refused call this is the proof that it had no effect: the values are compared as
    // texts, for each variable. Rows marked `changed` skip the comparison, but finalValues() has
    // already checked that their run still reaches its end.
    if (row.after == CallRow::equal) {
        EXPECT_EQ(values, untouched);
    }
    if (row.after == CallRow::near) {
        ASSERT_EQ(values.size(), untouched.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::size_t at = values[k].find('=');
            const double a = std::strtod(values[k].c_str() + at + 1, nullptr);
            const double b = std::strtod(untouched[k].c_str() + at + 1, nullptr);
            // The absolute part carries values near zero, the relative part large ones: around
            // 13000 the two give 1e-6 + 1.3e-5, that is 1.4e-5.
            EXPECT_NEAR(a, b, 1e-6 + 1e-9 * std::fabs(b)) << values[k] << " " << untouched[k];
        }
    }
}

// Each row its own test (and, under ctest, its own process), named after what it asks.
std::string rowName(const std::string& what)
{
    // Drops everything but letters and digits, as GoogleTest wants no spaces or punctuation in a
    // name, and starts a new capital after each gap. "steps of 3 s, too long for the fuel lag"
    // becomes "StepsOf3STooLongForTheFuelLag", and "2^32 - 1" becomes "2321".
    std::string name;
    bool upper = true;
    for (const char c : what) {
        // The cast is needed because isalnum and toupper are undefined for negative values, which
        // a plain char can have.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

// The upper end of the range is exclusive, so each row becomes one test and a row added to the
// table needs no further registration.
INSTANTIATE_TEST_SUITE_P(Rows, FmuStateMachineCalls, testing::Range<std::size_t>(0, callRows().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return rowName(callRows()[info.param].what);
                         });

namespace {

// --- hostile steps ----------------------------------------------------------------------------

// TJ1's ACCEL inputs (the fuel step at 0.5 s, the limiter at 12300 rpm).
const std::map<std::string, double> kAccel = {{"WFCMD", 0.5}, {"ALT", 0.0},      {"MN", 0.0},
                                              {"DWFSTEP", 0.1}, {"TSTEP", 0.5}, {"NLIM", 12300.0}};

// Every Real output of the instance, read by name.
std::vector<double> realOutputs(const fmutest::Unit& unit, const fmutest::Instance& instance)
{
    // The values stand in the order of the model description, so two results of the same unit can
    // be compared element by element. Outputs of the types Integer and String are left out.
    std::vector<double> values;
    for (const fmutest::Variable& v : unit.description.variables)
        if (v.type == "Real" && v.causality == "output") values.push_back(instance.real(v.name));
    return values;
}

bool allFinite(const std::vector<double>& values)
{
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The one message of the last call: its status and text.
void expectMessage(fmi2Status status, const std::string& prefix, const std::string& suffix = std::string())
{
    // The text is checked at its two ends only, which leaves the part between them, such as the
    // variable and the value that went wrong, free to vary.
    ASSERT_EQ(fmutest::messages().size(), 1u);
    const fmutest::Message& m = fmutest::messages()[0];
    EXPECT_EQ(m.status, status);
    EXPECT_EQ(m.category, status == fmi2Discard ? "discard" : "error");
    EXPECT_EQ(m.text.rfind(prefix, 0), 0u) << m.text;
    if (!suffix.empty()) {
        // A text shorter than the suffix is compared as a whole and fails the test; without that
        // case the subtraction would wrap round and substr would throw.
        EXPECT_EQ(m.text.size() >= suffix.size() ? m.text.substr(m.text.size() - suffix.size()) : m.text, suffix);
    }
}

// A co-simulation step of TJ1 after an input that gives no number: the step is discarded, the
// instance stands where the step started (its outputs as they were, the time too), and once the
// input is a number again the run goes on.
void expectDiscardedAfter(const char* input, double value, const char* named)
{
    const fmutest::Unit& unit = fresh(Fmu::tj1);
    fmutest::Instance engine(*unit.library, unit.description, fmi2CoSimulation);
    ASSERT_TRUE(engine.start(0.0, 10.0, kAccel));
    const fmutest::Library& f = *unit.library;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(f.fmi2DoStep(engine.component(), fmutest::communicationPoint(k, kStep), kStep, fmi2True), fmi2OK);
    // Taken before the bad input is set, so it holds the outputs the discarded step has to come
    // back to.
    const std::vector<double> before = realOutputs(unit, engine);
    const double previous = engine.real(input);
    // The write itself is accepted, even for a value that is not a number. The trouble appears in
    // the step that uses it, which is what the messages below are about.
    ASSERT_EQ(engine.setReal(input, value), fmi2OK);
    const double t = fmutest::communicationPoint(3, kStep);
    fmutest::messages().clear();
    EXPECT_EQ(f.fmi2DoStep(engine.component(), t, kStep, fmi2True), fmi2Discard);
    char start[64];
    // Seventeen significant digits identify a double uniquely, and the messages print times the
    // same way, as in 0.50000000099999997 further down. With fewer digits the expected text would
    // not match.
    std::snprintf(start, sizeof start, "%.17g", t);
    expectMessage(fmi2Discard, std::string("fmi2DoStep: the step from ") + start + " to ",
                  std::string("; the instance is back at ") + start + ".");
    // Given only where it is known which variable is the first to lose its value; the other rows
    // pass a null pointer and leave the name open.
    if (named != nullptr) {
        EXPECT_NE(fmutest::messages()[0].text.find(std::string(" gives ") + named + " = "), std::string::npos)
            << fmutest::messages()[0].text;
    }
    // Starts at a time the run cannot have, so a call that wrote nothing would be noticed.
    double last = -1.0;
    EXPECT_EQ(f.fmi2GetRealStatus(engine.component(), fmi2LastSuccessfulTime, &last), fmi2OK);
    EXPECT_EQ(last, t);
    // The comparison is exact, and as NaN equals nothing, not even itself, it also fails if a
    // result without a value is left in the outputs.
    EXPECT_EQ(realOutputs(unit, engine), before);
    ASSERT_EQ(engine.setReal(input, previous), fmi2OK);
    // The same step from the same point, now with the former input. It can only succeed if the
    // discarded step really gave the time back, since a step has to start at the instance's
    // current time.
    EXPECT_EQ(f.fmi2DoStep(engine.component(), t, kStep, fmi2True), fmi2OK);
    EXPECT_TRUE(allFinite(realOutputs(unit, engine)));
}

// The reference computation's rows of the ball that comes to rest, by column name.
std::vector<std::map<std::string, double>> restingBallRows()
{
    std::vector<std::string> names;
    const std::vector<std::vector<std::string>> rows =
        testsupport::readCsv(std::string(DECKS_SOURCE_DIR) + "/reference/results/ball_rest.csv", names);
    std::vector<std::map<std::string, double>> read;
    for (const std::vector<std::string>& row : rows) {
        std::map<std::string, double> values;
        // The shorter of the two lengths limits the loop, so a short line just lacks its last
        // columns; reading one of those with at() later throws instead of giving a zero.
        for (std::size_t i = 0; i < names.size() && i < row.size(); ++i)
            values[names[i]] = std::strtod(row[i].c_str(), nullptr);
        read.push_back(values);
    }
    return read;
}

struct StepRow {
    const char* what;
    // Holds the whole scenario with its own checks. A fatal assertion in it leaves only this
    // function, which is enough, because the test does nothing after calling it.
    std::function<void()> run;
};

const std::vector<StepRow>& stepRows()
{
    // Built once, like callRows(), and the FMUs are not touched until a row is run.
    static const std::vector<StepRow> rows = {
        // Results that are no numbers.
        {"steps of 3 s, too long for the fuel lag",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::tj1);
             fmutest::Instance engine(*unit.library, unit.description, fmi2CoSimulation);
             ASSERT_TRUE(engine.start(0.0, 100.0, kAccel));
             const fmutest::Library& f = *unit.library;
             double t = 0.0;
             fmi2Status status = fmi2OK;
             std::vector<double> before;
             while (t < 100.0 && status == fmi2OK) {
                 // Renewed before each step, so when the loop ends on a discarded step it holds
                 // the outputs at the time that step started from. The messages are cleared in the
                 // same rhythm and then contain that step's alone.
                 before = realOutputs(unit, engine);
                 fmutest::messages().clear();
                 status = f.fmi2DoStep(engine.component(), t, 3.0, fmi2True);
                 if (status == fmi2OK) t += 3.0;
                 // Checked after the discarded step too: the numbers that went wrong must not be
                 // visible from outside.
                 EXPECT_TRUE(allFinite(realOutputs(unit, engine))) << t;
             }
             // The step from 6 s gives no number; the instance is back there and takes it in
             // shorter steps.
             EXPECT_EQ(status, fmi2Discard);
             // The steps from 0 and 3 are taken and the one from 6 is not, so t stays there. Whole
             // numbers of this size are exact in a double, so the equality is not at the mercy of
             // rounding.
             EXPECT_EQ(t, 6.0);
             expectMessage(fmi2Discard, "fmi2DoStep: the step from 6 to 9 gives ", "; the instance is back at 6.");
             EXPECT_EQ(realOutputs(unit, engine), before);
             // Thirty steps of 0.1 cover the same three seconds that were refused in one piece.
             for (int k = 0; k < 30; ++k) {
                 EXPECT_EQ(f.fmi2DoStep(engine.component(), t, 0.1, fmi2True), fmi2OK) << k;
                 t += 0.1;
             }
             EXPECT_TRUE(allFinite(realOutputs(unit, engine)));
         }},
        {"a fuel command that is no number", [] { expectDiscardedAfter("WFCMD", std::nan(""), nullptr); }},
        {"an infinite fuel command",
         [] { expectDiscardedAfter("WFCMD", std::numeric_limits<double>::infinity(), nullptr); }},
        {"an altitude of 1000 km", [] { expectDiscardedAfter("ALT", 1e6, nullptr); }},
        {"a spool without inertia", [] { expectDiscardedAfter("XJ", 0.0, "N"); }},
        {"model exchange with a fuel command that is no number",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::tj1);
             fmutest::Instance engine(*unit.library, unit.description, fmi2ModelExchange);
             ASSERT_TRUE(engine.start(0.0, 10.0, kAccel));
             const fmutest::Library& f = *unit.library;
             fmi2EventInfo info{};
             ASSERT_EQ(f.fmi2NewDiscreteStates(engine.component(), &info), fmi2OK);
             ASSERT_EQ(f.fmi2EnterContinuousTimeMode(engine.component()), fmi2OK);
             ASSERT_EQ(engine.setReal("WFCMD", std::nan("")), fmi2OK);
             // One place for each of TJ1's two continuous states, filled with a sentinel: a
             // discarded call must leave both untouched, which is checked below.
             std::vector<double> derivatives(2, -7.0);
             fmutest::messages().clear();
             EXPECT_EQ(f.fmi2GetDerivatives(engine.component(), derivatives.data(), 2), fmi2Discard);
             expectMessage(fmi2Discard, "fmi2GetDerivatives: at time 0 the model gives ");
             EXPECT_EQ(derivatives, std::vector<double>(2, -7.0));
             ASSERT_EQ(engine.setReal("WFCMD", 0.5), fmi2OK);
             // Succeeds without an event or a return to another mode in between: the failed
             // evaluation has left nothing behind that would block the next.
             EXPECT_EQ(f.fmi2GetDerivatives(engine.component(), derivatives.data(), 2), fmi2OK);
             // The run starts from the design point at this fuel command and the fuel step comes
             // only at 0.5 s, so at time 0 the first state stands still.
             EXPECT_NEAR(derivatives[0], 0.0, 1e-6);
         }},

        // Communication points as masters sum them.
        {"20 s in hundredths with the tolerance 1e-12",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::tj1);
             fmutest::Instance engine(*unit.library, unit.description, fmi2CoSimulation);
             ASSERT_TRUE(engine.start(0.0, 20.0, kAccel, 1e-12));
             const fmutest::Library& f = *unit.library;
             double t = 0.0;
             for (int k = 0; k < 2000; ++k) {
                 ASSERT_EQ(f.fmi2DoStep(engine.component(), t, 0.01, fmi2True), fmi2OK) << k << " " << t;
                 // Each addition rounds, so t wanders away from the multiples of 0.01, and the end
                 // of the last step need not be exactly the stop time 20. Neither may lead to a
                 // refusal, however tight the tolerance is.
                 t += 0.01;
             }
             // The instance's time is the master's point, to the last bit.
             double last = -1.0;
             EXPECT_EQ(f.fmi2GetRealStatus(engine.component(), fmi2LastSuccessfulTime, &last), fmi2OK);
             // Exact, because the sum the master makes is the same double as the communication
             // point plus the step size it passed in.
             EXPECT_EQ(last, t);
         }},
        {"20 s in hundredths at k times the step",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::tj1);
             fmutest::Instance engine(*unit.library, unit.description, fmi2CoSimulation);
             ASSERT_TRUE(engine.start(0.0, 20.0, kAccel));
             const fmutest::Library& f = *unit.library;
             // A product and a sum can differ in the last bit: the step from 0.05 ends at 0.05 +
             // 0.01 = 0.060000000000000005, while the next point is 6 * 0.01 = 0.06. The instance
             // has to accept such a point as its current time.
             for (int k = 0; k < 2000; ++k)
                 ASSERT_EQ(f.fmi2DoStep(engine.component(), k * 0.01, 0.01, fmi2True), fmi2OK) << k;
         }},
        {"a point a nanosecond away",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::tj1);
             fmutest::Instance engine(*unit.library, unit.description, fmi2CoSimulation);
             ASSERT_TRUE(engine.start(0.0, 20.0, kAccel));
             const fmutest::Library& f = *unit.library;
             ASSERT_EQ(f.fmi2DoStep(engine.component(), 0.0, 0.5, fmi2True), fmi2OK);
             fmutest::messages().clear();
             // The other side of that leniency: 1e-9 is far more than rounding and is refused as
             // an error. The step after it, from 0.5, shows that the refusal did not move the
             // instance.
             EXPECT_EQ(f.fmi2DoStep(engine.component(), 0.5 + 1e-9, 0.5, fmi2True), fmi2Error);
             expectMessage(fmi2Error, "fmi2DoStep: the communication point 0.50000000099999997 is not the current "
                                      "time 0.5.");
             EXPECT_EQ(f.fmi2DoStep(engine.component(), 0.5, 0.5, fmi2True), fmi2OK);
         }},
        {"a loose tolerance leaves the design point as it is",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::tj1);
             const std::map<std::string, double> partPower = {{"WFCMD", 0.3}};
             std::vector<std::vector<double>> points;
             // The loose run comes first, so points[0] belongs to the tolerance 0.1 and points[1]
             // to 0.0. Each point holds N and then WFA.
             for (const double tolerance : {0.1, 0.0}) {
                 fmutest::Instance engine(*unit.library, unit.description, fmi2CoSimulation);
                 ASSERT_TRUE(engine.start(0.0, 3.0, partPower, tolerance));
                 points.push_back({engine.real("N"), engine.real("WFA")});
             }
             EXPECT_NEAR(points[0][1], 0.3, 1e-9);
             // Equal to the last bit, so the master's tolerance must not reach the solution of the
             // design point. The line before checks, on the loose run, that the fuel flow has
             // settled at the commanded 0.3.
             EXPECT_EQ(points[0], points[1]);
         }},

        // The ball: at rest past the accumulation of its impacts, and steps too long to take.
        {"the ball in hundredths to 15 s",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::ball);
             fmutest::Instance ball(*unit.library, unit.description, fmi2CoSimulation);
             ASSERT_TRUE(ball.start(0.0, 15.0));
             const fmutest::Library& f = *unit.library;
             const std::vector<std::map<std::string, double>> reference = restingBallRows();
             // One row for each tenth of a second from 0 to 15, both ends included. It is fatal
             // because the rows are indexed below.
             ASSERT_EQ(reference.size(), 151u);
             for (int k = 0; k < 1500; ++k) {
                 ASSERT_EQ(f.fmi2DoStep(ball.component(), fmutest::communicationPoint(k, 0.01), 0.01, fmi2True),
                           fmi2OK)
                     << k;
                 // Checked after each hundredth, not just at the reference times, so a ball that
                 // dips below the ground between two of them is caught.
                 ASSERT_GE(ball.real("H"), 0.0) << k;
                 if ((k + 1) % 10 != 0) continue;
                 // After step k the time is (k + 1) hundredths: k = 9 is 0.1 s and takes row 1, k
                 // = 1499 is 15 s and takes row 150, the last. Row 0 is the start and is not
                 // compared.
                 const std::map<std::string, double>& row = reference[static_cast<std::size_t>((k + 1) / 10)];
                 SCOPED_TRACE(row.at("TIME"));
                 EXPECT_NEAR(ball.real("H"), row.at("H"), 1e-5);
                 EXPECT_NEAR(ball.real("V"), row.at("V"), 1e-4);
                 EXPECT_EQ(ball.integer("NBOUNCE"), static_cast<int>(row.at("NBOUNCE")));
             }
             // Exactly zero, not merely small: at rest the ball is put on the ground and stays
             // there, so no remainder of the last tiny bounces may be left.
             EXPECT_EQ(ball.real("H"), 0.0);
             EXPECT_EQ(ball.real("V"), 0.0);
             EXPECT_EQ(ball.integer("NBOUNCE"), 16);
             EXPECT_NEAR(ball.real("TLAST"), reference.back().at("TLAST"), 1e-6);
         }},
        {"the ball by model exchange to 15 s",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::ball);
             fmutest::Instance ball(*unit.library, unit.description, fmi2ModelExchange);
             ASSERT_TRUE(ball.start(0.0, 15.0));
             // Here the master integrates and handles the events itself, and the end has to agree
             // with co-simulation: the same 16 impacts, the same rest and the same time of the
             // last one.
             fmutest::runModelExchange(ball, unit.description, 0.0, 0.01, 15.0);
             EXPECT_EQ(ball.real("H"), 0.0);
             EXPECT_EQ(ball.real("V"), 0.0);
             EXPECT_EQ(ball.integer("NBOUNCE"), 16);
             EXPECT_NEAR(ball.real("TLAST"), restingBallRows().back().at("TLAST"), 1e-6);
         }},
        {"the ball in one step of 1e300 without a stop time",
         [] {
             const fmutest::Unit& unit = fresh(Fmu::ball);
             fmutest::Instance ball(*unit.library, unit.description, fmi2CoSimulation);
             const fmutest::Library& f = *unit.library;
             const fmi2Component c = ball.component();
             // Set up by hand to declare that there is no stop time; with one, the step could be
             // refused for passing it, and the limit on the work of a single step would not be
             // reached.
             ASSERT_EQ(f.fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
             ASSERT_EQ(f.fmi2EnterInitializationMode(c), fmi2OK);
             ASSERT_EQ(f.fmi2ExitInitializationMode(c), fmi2OK);
             fmutest::messages().clear();
             EXPECT_EQ(f.fmi2DoStep(c, 0.0, 1e300, fmi2True), fmi2Discard);
             // The number of steps named in the middle of the message is left open. 1e300 appears
             // with 17 digits, hence the 1 at the end of the mantissa.
             expectMessage(fmi2Discard, "fmi2DoStep: the step from 0 to 1.0000000000000001e+300 needs more than ",
                           " the instance is back at 0.");
             // The starting height: nothing of the part that was computed before giving up may
             // remain.
             EXPECT_EQ(ball.real("H"), 10.0);
             // A step it can take, from where it stands.
             EXPECT_EQ(f.fmi2DoStep(c, 0.0, 20.0, fmi2True), fmi2OK);
             EXPECT_EQ(ball.real("H"), 0.0);
             EXPECT_EQ(ball.integer("NBOUNCE"), 16);
         }},
    };
    return rows;
}

}  // namespace

class FmuHostileSteps : public testing::TestWithParam<std::size_t> {};

TEST_P(FmuHostileSteps, AsOneTable)
{
    // The parameter is an index into stepRows(), as in the other suite, but here the row checks
    // everything itself.
    const StepRow& row = stepRows()[GetParam()];
    SCOPED_TRACE(row.what);
    const fmutest::QuietOutput quiet;
    row.run();
}

INSTANTIATE_TEST_SUITE_P(Rows, FmuHostileSteps, testing::Range<std::size_t>(0, stepRows().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return rowName(stepRows()[info.param].what);
                         });

// What the runtime prints elsewhere (the start-up's lines, the deck's progress, the event trace of
// model exchange) an FMU instance hands to its master's logger, one message per line under the
// standard's categories, and only while logging is on (the deck's warning always): the master's
// standard output stays the master's.
TEST(FmuOutput, TheInstancesLinesReachTheLoggerNotTheStandardOutput)
{
    // The same run twice, so that the two outcomes differ by the logging flag alone.
    for (const fmi2Boolean logging : {fmi2True, fmi2False}) {
        SCOPED_TRACE(logging ? "logging on" : "logging off");
        const fmutest::Unit& unit = fresh(Fmu::tj1);
        const fmutest::Library& f = *unit.library;
        fmutest::messages().clear();
        // Starts before the instance is made and ends after it is freed, so lines printed while it
        // is set up or torn down count as well.
        testing::internal::CaptureStdout();
        {
            fmi2Component c = f.fmi2Instantiate("engine", fmi2ModelExchange, unit.description.guid.c_str(), "",
                                                fmutest::callbacks(), fmi2False, logging);
            ASSERT_NE(c, nullptr);
            const fmi2ValueReference tstep = unit.description.reference("TSTEP");
            // Set before the initialisation and earlier than the time 0.5 that is set later.
            // Entering event mode at 0.5 then finds TIME >= TSTEP true, which gives the WHEN line
            // expected at the end.
            const double at = 0.25;
            // The calls are chained, so the first failure stops the rest, while the instance is
            // still freed below.
            bool ok = f.fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2True, 1.0) == fmi2OK &&
                      f.fmi2SetReal(c, &tstep, 1, &at) == fmi2OK && f.fmi2EnterInitializationMode(c) == fmi2OK &&
                      f.fmi2ExitInitializationMode(c) == fmi2OK;
            fmi2EventInfo info{};
            ok = ok && f.fmi2NewDiscreteStates(c, &info) == fmi2OK && f.fmi2EnterContinuousTimeMode(c) == fmi2OK &&
                 f.fmi2SetTime(c, 0.5) == fmi2OK && f.fmi2EnterEventMode(c) == fmi2OK;
            EXPECT_TRUE(ok);
            f.fmi2FreeInstance(c);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::map<std::string, std::vector<std::string>> byCategory;
        for (const fmutest::Message& m : fmutest::messages()) {
            EXPECT_EQ(m.instance, "engine");
            EXPECT_EQ(m.text.find('\n'), std::string::npos) << m.text;
            // Each message's status must fit its category: a warning under logStatusWarning,
            // fmi2OK under the others.
            EXPECT_EQ(m.status, m.category == "logStatusWarning" ? fmi2Warning : fmi2OK) << m.text;
            byCategory[m.category].push_back(m.text);
        }
        const std::vector<std::string> warnings = {"Deck: warning, boundary T0 will follow its default definition."};
        EXPECT_EQ(byCategory["logStatusWarning"], warnings);
        if (!logging) {
            // The lookup above creates the warning's entry if it was absent, so one entry means
            // that no other category was used while logging was off.
            EXPECT_EQ(byCategory.size(), 1u);
            continue;
        }
        const std::vector<std::string>& all = byCategory["logAll"];
        // Only a few known lines are looked for, each exactly once; others may stand beside them.
        // A line handed over twice would fail here.
        EXPECT_EQ(std::count(all.begin(), all.end(), "Begin reading symbols table..."), 1);
        EXPECT_EQ(std::count(all.begin(), all.end(), "Deck: [INITIAL] end of reading cardpack - phase2."), 1);
        EXPECT_EQ(std::count(all.begin(), all.end(), "v1.0 variable state: N"), 1);
        const std::vector<std::string> events = {"ZONE[1]: Initial branch is ' CHOKED '",
                                                 "[TIME: 0.5]  WHEN executed; condition: TIME >= TSTEP"};
        // Compared as a whole, so the order counts and a further event line would fail the test.
        EXPECT_EQ(byCategory["logEvents"], events);
        // Warnings, general lines and events: the three looked up above, and no fourth category
        // beside them.
        EXPECT_EQ(byCategory.size(), 3u);
    }
}
