// The deck's members that move single values between the deck and the variable nodes of its OPC
// UA server, and the diagnosis values of a communication interval. A value the deck cannot give
// is written into no node: the node stands over the model's own storage.
#include <iostream>

#include "deck/INTEG_deck.h"
#include "remote/INTEG_opcuaServerSpace.h"

namespace {

// The identifier is the deck variable's own name, so "TIME" in the variable namespace is the node
// of TIME.
ua::NodeId variableNode(const char* name) { return ua::NodeId::string(opcuaNamespaces.variable, name); }

// False both without a server and for a status other than Good; the callers then leave the deck's
// value as it is.
bool readNode(const char* name, ua::Variant& value)
{
    return opcuaServer != nullptr && opcuaServer->readValue(variableNode(name), value) == ua::status::Good;
}

void writeNode(const char* name, const ua::Variant& value)
{
    if (opcuaServer != nullptr) opcuaServer->writeValue(variableNode(name), value);
}

template <class T> void logDeckValue(const char* name, const T& value)
{
    if (opcuaServerLogLevel >= kOpcuaNodeLogLevel) std::cout << "deck " << name << ": " << value << std::endl;
}

}  // namespace

// Compares the communication interval with the wall time it took. A CINT of 0.1 computed in 50 ms
// gives 0.1 / 0.05 = 2, so the real-time flag is 1; in 200 ms it gives 0.5 and the flag is 0.
bool INTEG_deck::deckOpcuaUpdateServerStatus()
{
    opcuaCintEndClock = opcuaElapsedMilliseconds();
    double interval = 0.0;
    if (!opGetCINT(interval)) interval = 0.0;
    double elapsed = static_cast<double>(opcuaCintEndClock - opcuaCintStartClock) / 1000.0;
    // The clock counts whole milliseconds, so a fast interval can measure 0. Taking 1 ms instead
    // avoids a division by zero.
    if (elapsed <= 0.0) elapsed = 0.001;
    const double factor = interval / elapsed;
    serverSetRtFactor(factor);
    serverSetRtOk(factor >= 1.0 ? 1 : 0);
    // Without statistics the error code and message set earlier stay in place.
    if (INTEG_deck_intf_statistics* statistics = opGetStatistics()) {
        const int code = statistics->errorCode();
        serverSetErrorCode(code);
        // Without an error the code text is "0": no message.
        const char* text = statistics->ruvText();
        serverSetErrorMsg(code != 0 && text != nullptr ? text : "");
    }
    return true;
}

bool INTEG_deck::deckOpcuaUpdateDeckSpace() { return true; }

bool INTEG_deck::deckOpcuaUpdateServerSpace(bool) { return true; }

// The result tells only whether a name was given. An unreadable node, or one whose value is not an
// Int32, leaves the deck's variable unchanged and still returns true.
bool INTEG_deck::deckOpcuaUpdateDeckVarI(const char* name)
{
    if (name == nullptr) return false;
    ua::Variant value;
    if (!readNode(name, value)) return true;
    if (const auto* v = value.scalarValue<ua::TypeId::Int32>()) opSetVarValueI(name, *v);
    return true;
}

bool INTEG_deck::deckOpcuaUpdateDeckVarD(const char* name, bool keep)
{
    if (name == nullptr) return false;
    // With keep the node is not even read, so the deck's own value stands.
    if (keep) return true;
    ua::Variant value;
    if (!readNode(name, value)) return true;
    if (const auto* v = value.scalarValue<ua::TypeId::Double>()) opSetVarValueD(name, *v);
    return true;
}

bool INTEG_deck::deckOpcuaUpdateServerVarS(const char* name, std::string* value)
{
    if (name == nullptr) return false;
    std::string text;
    const bool read = opGetVarValueC(name, text);
    // A failed read may have left something in the text. The caller and the log get an empty
    // string, and the node is not written.
    if (!read) text.clear();
    if (value != nullptr) *value = text;
    logDeckValue(name, text);
    if (read) writeNode(name, ua::Variant::scalar<ua::TypeId::String>(text));
    return true;
}

// Follows the text version, with 0 standing for a value that could not be read.
bool INTEG_deck::deckOpcuaUpdateServerVarI(const char* name, int* value)
{
    if (name == nullptr) return false;
    int number = 0;
    const bool read = opGetVarValueI(name, number);
    if (!read) number = 0;
    if (value != nullptr) *value = number;
    logDeckValue(name, number);
    if (read) writeNode(name, ua::Variant::scalar<ua::TypeId::Int32>(number));
    return true;
}

bool INTEG_deck::deckOpcuaUpdateServerVarD(const char* name, double* value)
{
    if (name == nullptr) return false;
    const std::string text = name;
    double number = 0.0;
    bool read = false;
    // These three names have getters of their own; any other name is looked up among the deck's
    // variables. The comparison is case-sensitive.
    if (text == "TIME") read = opGetTIME(number);
    else if (text == "TSTOP") read = opGetTSTOP(number);
    else if (text == "CINT") read = opGetCINT(number);
    else read = opGetVarValueD(text, number);
    if (!read) number = 0.0;
    if (value != nullptr) *value = number;
    logDeckValue(name, number);
    if (read) writeNode(name, ua::Variant::scalar<ua::TypeId::Double>(number));
    return true;
}
