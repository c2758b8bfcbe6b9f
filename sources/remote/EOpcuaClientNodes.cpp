// Reads and writes of one node's Value attribute: the deck members by kind and node name, the
// node members by node text.
#include <cstring>
#include <new>

#include "remote/EOpcuaClient.h"
#include "remote/INTEG_opcuaClientRules.h"
#include "remote/INTEG_opcuaClientTexts.h"
#include "remote/ua/client.h"

namespace {

// Longest text a String read hands back (its output room holds one byte more).
constexpr std::size_t kStringRoom = 99;

// The members return int, so status codes are compared and handed on as int.
constexpr int kGood = static_cast<int>(ua::status::Good);
// Besides a status from the server, this is the local answer for an id without a record, a node
// text that does not parse, a null text argument and a String too long to hand back.
constexpr int kBadNotFound = static_cast<int>(ua::status::BadNotFound);

}  // namespace

// What readNode fills for its caller. The caller sets type before the call, and the rest starts
// empty or zero, so a field that readNode leaves alone reads as "" or 0.
struct EOpcuaClient::NodeRead {
    WireType type;
    std::string text;                // String
    unsigned char bytes[8] = {0};    // the others: the wire value, little-endian
};

// One value to write, with its wire type. The type decides which field goes out: text for String,
// real for Double, sent for the others; integer serves the trace only.
struct EOpcuaClient::NodeWrite {
    WireType type;
    std::string text;        // String
    double real = 0.0;       // Double
    int integer = 0;         // the argument of the integer and boolean writes, as traced
    std::uint32_t sent = 0;  // what goes out for them: the int's bits, cut to the wire type

    static NodeWrite ofText(const std::string& value) { return NodeWrite{WireType::String, value, 0.0, 0, 0}; }
    static NodeWrite ofReal(double value) { return NodeWrite{WireType::Double, {}, value, 0, 0}; }
    // The conversion to unsigned keeps the int's bits: -1 becomes 4294967295, which writeNode
    // turns back into -1 for an Int32. The narrower types are cut down later, in writeUnsignedNode
    // and again in writeNode.
    static NodeWrite ofInt(int value, WireType type = WireType::Int32)
    {
        return NodeWrite{type, {}, 0.0, value, static_cast<std::uint32_t>(value)};
    }
};

namespace {

// Maps a WireType, passed as its number, to the type id a stored value is compared with. The index
// is not checked.
ua::TypeId wireTypeId(int wire)
{
    // The entries stand in the order of WireType's numbers, as do those of wireSize; a change to
    // that enumeration has to be made in both tables.
    static const ua::TypeId ids[] = {ua::TypeId::String, ua::TypeId::Int32,  ua::TypeId::UInt32,
                                     ua::TypeId::UInt16, ua::TypeId::Byte,   ua::TypeId::Double};
    return ids[wire];
}

std::size_t wireSize(int wire)
{
    // String has size 0 because text travels in its own field and never through the byte buffer.
    static const std::size_t sizes[] = {0, 4, 4, 2, 1, 8};
    return sizes[wire];
}

// Copies instead of casting the pointer, since the byte buffer has no alignment guarantee for T.
// The caller must provide at least sizeof(T) bytes; NodeRead's eight are enough for a double.
template <class T> T fromBytes(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

// Picks the namespace index the record holds for this kind of node; Status nodes live in the
// diagnosis namespace.
std::uint16_t EOpcuaClient::deckNamespace(const t_opcuaClient& record, DeckKind kind) const
{
    std::uint16_t ns = 0;
    switch (kind) {
    case DeckKind::Status: ns = record.nsDiagnosis; break;
    case DeckKind::Value: ns = record.nsVariable; break;
    case DeckKind::Parameter: ns = record.nsParameter; break;
    case DeckKind::Command: ns = record.nsCommand; break;
    }
    // An index of 0 counts as unset and falls back to namespace 1, as the command calls also do
    // for their methods and nodes.
    return ns != 0 ? ns : 1;
}

// The one read routine behind every getter. With nodeText the namespace and identifier are parsed
// out of node; otherwise node is the identifier itself and deckNs its namespace. It returns a
// status and leaves the value in read, which has to arrive with its type set.
int EOpcuaClient::readNode(const std::string& id, const std::string& node, bool nodeText, std::uint16_t deckNs,
                           NodeRead& read)
{
    t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    const bool tracing = verbosity != 0;
    if (tracing) opcuaClientPrint(opcuatext::kReading, id.c_str(), node.c_str());
    std::uint16_t ns = deckNs;
    std::string identifier = node;
    // The trace above has already shown the raw text, so a node text that does not parse still
    // appears in the output.
    if (nodeText && !parseOpcuaNodeText(node, ns, identifier)) return kBadNotFound;

    ua::Variant value;
    const ua::StatusCode rc = record->client->readValueAttribute(ua::NodeId::string(ns, identifier), value);
    // An array or an empty value leaves read untouched, yet the status handed back is the server's
    // own. When that is Good, the caller goes on with the initial 0 or "".
    if (rc != ua::status::Good || value.isArray() || value.isEmpty()) {
        if (tracing) opcuaClientPrint(opcuatext::kReadError);
        return static_cast<int>(rc);
    }
    const int wire = static_cast<int>(read.type);
    // A different stored type does not fail the read. It only adds this marker to the trace, and
    // the value is taken as far as it fits.
    const char* marker = value.type() == wireTypeId(wire) ? "" : opcuatext::kTypeError;
    if (read.type == WireType::String) {
        const std::string* text = value.scalarValue<ua::TypeId::String>();
        // The limit counts bytes: 99 pass, 100 are refused as a whole rather than cut.
        if (text != nullptr && text->size() > kStringRoom) {
            if (tracing) opcuaClientPrint(opcuatext::kReadError);
            return kBadNotFound;
        }
        // A scalar that is not a String gives "" with a Good status.
        read.text = text != nullptr ? *text : std::string();
        if (tracing) opcuaClientPrint(opcuatext::kReadString, read.text.c_str(), marker);
        return kGood;
    }
    // A narrower stored value gives only its own bytes; the rest stays 0.
    std::size_t size = 0;
    const void* data = value.scalarData(size);
    // The smaller of the two sizes is copied and nothing is converted: a two-byte -1 read as Int32
    // gives 65535, and a Double of 1.0 read as Int32 gives 0, because its low four bytes are zero.
    if (data != nullptr) std::memcpy(read.bytes, data, size < wireSize(wire) ? size : wireSize(wire));
    if (tracing) {
        // Integers are traced as int, so a UInt32 above 2147483647 shows as a negative number.
        if (read.type == WireType::Double)
            opcuaClientPrint(opcuatext::kReadDouble, fromBytes<double>(read.bytes), marker);
        else
            opcuaClientPrint(opcuatext::kReadInteger, read.type == WireType::UInt16 ? fromBytes<std::uint16_t>(read.bytes)
                                                      : read.type == WireType::Byte ? read.bytes[0]
                                                                                    : fromBytes<std::int32_t>(read.bytes),
                             marker);
    }
    return kGood;
}

// The one write routine behind every setter, with the same two ways of naming a node as readNode.
// It waits for the server's answer and returns that status.
int EOpcuaClient::writeNode(const std::string& id, const std::string& node, bool nodeText, std::uint16_t deckNs,
                            const NodeWrite& write)
{
    t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    if (verbosity != 0) {
        if (write.type == WireType::String)
            opcuaClientPrint(opcuatext::kWritingString, id.c_str(), node.c_str(), write.text.c_str());
        else if (write.type == WireType::Double)
            opcuaClientPrint(opcuatext::kWritingDouble, id.c_str(), node.c_str(), write.real);
        else
            opcuaClientPrint(opcuatext::kWritingInteger, id.c_str(), node.c_str(), write.integer);
    }
    std::uint16_t ns = deckNs;
    std::string identifier = node;
    if (nodeText && !parseOpcuaNodeText(node, ns, identifier)) return kBadNotFound;

    ua::Variant value;
    try {
        // The variant must carry exactly the wire type asked for, so each case sets its own. The
        // casts keep the low bits of sent: 300 as a Byte goes out as 44.
        switch (write.type) {
        case WireType::String: value.setScalar<ua::TypeId::String>(write.text); break;
        case WireType::Int32: value.setScalar<ua::TypeId::Int32>(static_cast<std::int32_t>(write.sent)); break;
        case WireType::UInt32: value.setScalar<ua::TypeId::UInt32>(write.sent); break;
        case WireType::UInt16: value.setScalar<ua::TypeId::UInt16>(static_cast<std::uint16_t>(write.sent)); break;
        case WireType::Byte: value.setScalar<ua::TypeId::Byte>(static_cast<std::uint8_t>(write.sent)); break;
        case WireType::Double: value.setScalar<ua::TypeId::Double>(write.real); break;
        }
    } catch (const std::bad_alloc&) {
        value.clear();  // sent empty: the server refuses it
    }
    return static_cast<int>(record->client->writeValueAttribute(ua::NodeId::string(ns, identifier), value));
}

// ---- the typed members over the two routines ----

template <class T> T EOpcuaClient::readDeckNumber(const std::string& id, const std::string& name, DeckKind kind, WireType type)
{
    // The record is needed here for its namespace; readNode then looks the id up again for itself.
    // Any failure gives 0, which a caller cannot tell from a stored 0.
    const t_opcuaClient* record = findClient(id);
    if (record == nullptr) return T();
    NodeRead read{type, {}, {0}};
    if (readNode(id, name, false, deckNamespace(*record, kind), read) != kGood) return T();
    if (type == WireType::Double) return static_cast<T>(fromBytes<double>(read.bytes));
    // Every type but Double is taken as four bytes of Int32, which suits the members below, as
    // they ask only for Double and Int32.
    return static_cast<T>(fromBytes<std::int32_t>(read.bytes));
}

// Like readDeckNumber, but the node text brings its own namespace, so the 0 passed for deckNs is a
// placeholder. Failure again gives 0.
template <class T> T EOpcuaClient::readNodeNumber(const std::string& id, const std::string& node, WireType type)
{
    NodeRead read{type, {}, {0}};
    if (readNode(id, node, true, 0, read) != kGood) return T();
    // The narrow unsigned types are widened from their own width, so a Byte of 200 comes back as
    // 200 and not as a negative number.
    switch (type) {
    case WireType::Double: return static_cast<T>(fromBytes<double>(read.bytes));
    case WireType::UInt16: return static_cast<T>(fromBytes<std::uint16_t>(read.bytes));
    case WireType::Byte: return static_cast<T>(read.bytes[0]);
    // UInt32 also ends here: its bits are read as Int32, so 4294967295 comes back as -1.
    default: return static_cast<T>(fromBytes<std::int32_t>(read.bytes));
    }
}

int EOpcuaClient::readDeckString(const std::string& id, const std::string& name, DeckKind kind, std::string* value)
{
    const t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    NodeRead read{WireType::String, {}, {0}};
    const int rc = readNode(id, name, false, deckNamespace(*record, kind), read);
    // The caller's string changes only on Good. A null pointer is allowed and leaves just the
    // status of the read.
    if (rc == kGood && value != nullptr) *value = read.text;
    return rc;
}

int EOpcuaClient::writeDeck(const std::string& id, const std::string& name, DeckKind kind, const NodeWrite& write)
{
    const t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    return writeNode(id, name, false, deckNamespace(*record, kind), write);
}

// Shared by the three unsigned setters. Its value, sent and refused lines are printed whatever the
// verbosity, unlike the traces of writeNode.
int EOpcuaClient::writeUnsignedNode(const std::string& id, const std::string& node, WireType type, int value)
{
    // Checked first so that an unknown id prints nothing.
    if (findClient(id) == nullptr) return kBadNotFound;
    NodeWrite write = NodeWrite::ofInt(value, type);
    const char* valueLine = opcuatext::kUI32Value;
    const char* sentLine = opcuatext::kUI32Sent;
    const char* refusedLine = opcuatext::kUI32Refused;
    if (type == WireType::UInt16) {
        // Cut here so that the sent line shows what really goes out: 65537 becomes 1, and -1
        // becomes 65535.
        write.sent &= 0xFFFFu;
        valueLine = opcuatext::kUI16Value;
        sentLine = opcuatext::kUI16Sent;
        refusedLine = opcuatext::kUI16Refused;
    } else if (type == WireType::Byte) {
        write.sent &= 0xFFu;
        valueLine = opcuatext::kUI8Value;
        sentLine = opcuatext::kUI8Sent;
        refusedLine = opcuatext::kUI8Refused;
    }
    opcuaClientPrint(valueLine, value);
    // For UInt32 the cast brings the sign back, so a value of -1 is printed as -1 although
    // 4294967295 is sent.
    opcuaClientPrint(sentLine, static_cast<int>(write.sent));
    std::uint16_t ns = 0;
    std::string identifier;
    // Parsed only to learn whether the text is well formed; writeNode parses it again for the
    // write itself. A malformed text thus returns its status without a refused line, which is kept
    // for writes that were really tried.
    const bool wellFormed = parseOpcuaNodeText(node, ns, identifier);
    const int rc = writeNode(id, node, true, 0, write);
    if (wellFormed && rc != kGood) opcuaClientPrint(refusedLine, rc);
    return rc;
}

int EOpcuaClient::opcuaSetNodeValue(const std::string& id, const std::string& node, double value)
{
    return writeNode(id, node, true, 0, NodeWrite::ofReal(value));
}

int EOpcuaClient::opcuaSetNodeValueI(const std::string& id, const std::string& node, int value)
{
    return writeNode(id, node, true, 0, NodeWrite::ofInt(value));
}

int EOpcuaClient::opcuaSetNodeValueUI8(const std::string& id, const std::string& node, int value)
{
    return writeUnsignedNode(id, node, WireType::Byte, value);
}

int EOpcuaClient::opcuaSetNodeValueUI16(const std::string& id, const std::string& node, int value)
{
    return writeUnsignedNode(id, node, WireType::UInt16, value);
}

int EOpcuaClient::opcuaSetNodeValueUI32(const std::string& id, const std::string& node, int value)
{
    return writeUnsignedNode(id, node, WireType::UInt32, value);
}

// Sent as an Int32 of 1 or 0, not as a Boolean; the matching getter reads an Int32 too.
int EOpcuaClient::opcuaSetNodeValueB(const std::string& id, const std::string& node, bool value)
{
    return writeNode(id, node, true, 0, NodeWrite::ofInt(value ? 1 : 0));
}

int EOpcuaClient::opcuaSetNodeValueS(const std::string& id, const std::string& node, const std::string& value)
{
    return writeNode(id, node, true, 0, NodeWrite::ofText(value));
}

double EOpcuaClient::opcuaGetNodeValue(const std::string& id, const std::string& node)
{
    return readNodeNumber<double>(id, node, WireType::Double);
}

int EOpcuaClient::opcuaGetNodeValueI(const std::string& id, const std::string& node)
{
    return readNodeNumber<int>(id, node, WireType::Int32);
}

int EOpcuaClient::opcuaGetNodeValueUI8(const std::string& id, const std::string& node)
{
    return readNodeNumber<int>(id, node, WireType::Byte);
}

int EOpcuaClient::opcuaGetNodeValueUI16(const std::string& id, const std::string& node)
{
    return readNodeNumber<int>(id, node, WireType::UInt16);
}

int EOpcuaClient::opcuaGetNodeValueUI32(const std::string& id, const std::string& node)
{
    return readNodeNumber<int>(id, node, WireType::UInt32);
}

// Any value other than 0 counts as true, and a failed read gives false.
bool EOpcuaClient::opcuaGetNodeValueB(const std::string& id, const std::string& node)
{
    return readNodeNumber<int>(id, node, WireType::Int32) != 0;
}

// On failure the caller's string keeps its old content, so the status has to be looked at first.
int EOpcuaClient::opcuaGetNodeValueS(const std::string& id, const std::string& node, std::string* value)
{
    NodeRead read{WireType::String, {}, {0}};
    const int rc = readNode(id, node, true, 0, read);
    if (rc == kGood && value != nullptr) *value = read.text;
    return rc;
}

// ---- deck values by kind ----

int EOpcuaClient::opcuaDeckSetValue(const std::string& id, const std::string& name, double value)
{
    // Looked up before the write, because the status alone does not tell an unknown id from a
    // write that failed.
    const bool connected = findClient(id) != nullptr;
    const int rc = writeDeck(id, name, DeckKind::Value, NodeWrite::ofReal(value));
    // The value is remembered even when the write fails. One lastCINT serves all connections:
    // integCint divides it by the seconds a call took, so 0.1 over a call of 50 ms gives a figure
    // of 2.
    if (connected && name == "CINT") lastCINT = value;
    return rc;
}

int EOpcuaClient::opcuaDeckSetValueI(const std::string& id, const std::string& name, int value)
{
    const bool connected = findClient(id) != nullptr;
    const int rc = writeDeck(id, name, DeckKind::Value, NodeWrite::ofInt(value));
    if (connected && name == "CINT") lastCINT = value;
    return rc;
}

int EOpcuaClient::opcuaDeckSetValueB(const std::string& id, const std::string& name, bool value)
{
    const bool connected = findClient(id) != nullptr;
    const int rc = writeDeck(id, name, DeckKind::Value, NodeWrite::ofInt(value ? 1 : 0));
    // Follows the 1 or 0 that was written, so the figure of the next INTEGCINT rests on the same
    // number.
    if (connected && name == "CINT") lastCINT = value ? 1.0 : 0.0;
    return rc;
}

int EOpcuaClient::opcuaDeckSetValueS(const std::string& id, const std::string& name, const char* value)
{
    // Tested before ofText, because building a std::string from a null pointer is undefined.
    if (value == nullptr) return kBadNotFound;
    return writeDeck(id, name, DeckKind::Value, NodeWrite::ofText(value));
}

// A synchronous write: it does not touch pendingAsyncCalls, so opcuaDeckWait has nothing to wait
// for after it.
int EOpcuaClient::opcuaDeckSetCmd(const std::string& id, const std::string& name, int value)
{
    return writeDeck(id, name, DeckKind::Command, NodeWrite::ofInt(value));
}

int EOpcuaClient::opcuaDeckSetParamI(const std::string& id, const std::string& name, int value)
{
    return writeDeck(id, name, DeckKind::Parameter, NodeWrite::ofInt(value));
}

int EOpcuaClient::opcuaDeckSetStatus(const std::string& id, const std::string& name, double value)
{
    return writeDeck(id, name, DeckKind::Status, NodeWrite::ofReal(value));
}

int EOpcuaClient::opcuaDeckSetStatusI(const std::string& id, const std::string& name, int value)
{
    return writeDeck(id, name, DeckKind::Status, NodeWrite::ofInt(value));
}

int EOpcuaClient::opcuaDeckSetStatusB(const std::string& id, const std::string& name, bool value)
{
    return writeDeck(id, name, DeckKind::Status, NodeWrite::ofInt(value ? 1 : 0));
}

int EOpcuaClient::opcuaDeckSetStatusS(const std::string& id, const std::string& name, const char* value)
{
    // The same null test as in opcuaDeckSetValueS, made before any look-up or trace.
    if (value == nullptr) return kBadNotFound;
    return writeDeck(id, name, DeckKind::Status, NodeWrite::ofText(value));
}

// Asks for a Double and converts nothing, so a node that stores an Int32 needs opcuaDeckGetValueI
// to give its number.
double EOpcuaClient::opcuaDeckGetValue(const std::string& id, const std::string& name)
{
    return readDeckNumber<double>(id, name, DeckKind::Value, WireType::Double);
}

int EOpcuaClient::opcuaDeckGetValueI(const std::string& id, const std::string& name)
{
    return readDeckNumber<int>(id, name, DeckKind::Value, WireType::Int32);
}

bool EOpcuaClient::opcuaDeckGetValueB(const std::string& id, const std::string& name)
{
    return readDeckNumber<int>(id, name, DeckKind::Value, WireType::Int32) != 0;
}

int EOpcuaClient::opcuaDeckGetValueS(const std::string& id, const std::string& name, std::string* value)
{
    return readDeckString(id, name, DeckKind::Value, value);
}

// Returns 0 both for a command node at 0 and for a read that failed.
int EOpcuaClient::opcuaDeckGetCmd(const std::string& id, const std::string& name)
{
    return readDeckNumber<int>(id, name, DeckKind::Command, WireType::Int32);
}

int EOpcuaClient::opcuaDeckGetParamI(const std::string& id, const std::string& name)
{
    return readDeckNumber<int>(id, name, DeckKind::Parameter, WireType::Int32);
}

double EOpcuaClient::opcuaDeckGetStatus(const std::string& id, const std::string& name)
{
    return readDeckNumber<double>(id, name, DeckKind::Status, WireType::Double);
}

int EOpcuaClient::opcuaDeckGetStatusI(const std::string& id, const std::string& name)
{
    return readDeckNumber<int>(id, name, DeckKind::Status, WireType::Int32);
}

bool EOpcuaClient::opcuaDeckGetStatusB(const std::string& id, const std::string& name)
{
    return readDeckNumber<int>(id, name, DeckKind::Status, WireType::Int32) != 0;
}

// Reads in the diagnosis namespace under the same rules as opcuaDeckGetValueS: at most 99 bytes,
// and the caller's string set only on Good.
int EOpcuaClient::opcuaDeckGetStatusS(const std::string& id, const std::string& name, std::string* value)
{
    return readDeckString(id, name, DeckKind::Status, value);
}
