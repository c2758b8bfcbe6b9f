/*
 * Builds, compares, hashes and prints node ids, and gives Variant and DataValue their
 * type-independent operations. A NodeId keeps a field for each form, and kind decides which one
 * counts, so equality, hash and text all branch on it. Variant reaches its elements by visiting
 * the stored vector, with type_ and isArray_ telling what that vector means. dateTimeNow() stands
 * apart and converts the system clock to the tick count used for timestamps.
 */
#include "remote/ua/types.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include "core/TKI_base64.h"

namespace ua {

NodeId NodeId::numeric(std::uint16_t ns, std::uint32_t id)
{
    NodeId n;
    n.ns = ns;
    n.number = id;
    return n;
}

NodeId NodeId::string(std::uint16_t ns, const std::string& id)
{
    NodeId n;
    n.ns = ns;
    n.kind = Kind::String;
    n.text = id;
    return n;
}

// Opaque bytes share the text field with string ids, so kind alone keeps the two apart.
NodeId NodeId::opaque(std::uint16_t ns, const std::string& bytes)
{
    NodeId n = string(ns, bytes);
    n.kind = Kind::Opaque;
    return n;
}

NodeId NodeId::fromGuid(std::uint16_t ns, const Guid& id)
{
    NodeId n;
    n.ns = ns;
    n.kind = Kind::Guid;
    n.guid = id;
    return n;
}

// Compares just the field that kind selects; the others may hold leftovers. A numeric 5 and a
// string "5" in the same namespace differ by kind.
bool NodeId::operator==(const NodeId& o) const
{
    if (ns != o.ns || kind != o.kind) return false;
    switch (kind) {
    case Kind::Numeric: return number == o.number;
    case Kind::Guid: return guid == o.guid;
    default: return text == o.text;
    }
}

// Uses no field that operator== ignores for the same kind, so equal ids hash alike, as unordered
// containers require. Namespace 2 with a string id starts from 2 * 31 + 1 = 63.
std::size_t NodeIdHash::operator()(const NodeId& id) const
{
    std::size_t h = std::hash<std::uint32_t>()(id.ns * 31u + static_cast<unsigned>(id.kind));
    switch (id.kind) {
    // The multiplier spreads neighbouring numbers, which are common among numeric ids.
    case NodeId::Kind::Numeric: return h ^ std::hash<std::uint32_t>()(id.number) * 2654435761u;
    // Guids that share data1 collide here and are told apart by operator==.
    case NodeId::Kind::Guid: return h ^ std::hash<std::uint32_t>()(id.guid.data1);
    default: return h ^ std::hash<std::string>()(id.text);
    }
}

std::string NodeId::toString() const
{
    // Namespace 0 is left out, which gives "i=85" rather than "ns=0;i=85".
    std::string out = ns != 0 ? "ns=" + std::to_string(ns) + ";" : std::string();
    switch (kind) {
    case Kind::Numeric: return out + "i=" + std::to_string(number);
    case Kind::String: return out + "s=" + text;
    case Kind::Opaque: {
        return out + "b=" + base64EncodeText(text);
    }
    case Kind::Guid: {
        // The text takes 36 characters and the terminator.
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                      guid.data1, guid.data2, guid.data3, guid.data4[0], guid.data4[1],
                      guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6],
                      guid.data4[7]);
        return out + "g=" + buffer;
    }
    }
    return out;
}

std::size_t Variant::arrayLength() const
{
    return std::visit(
        [](const auto& items) -> std::size_t {
            // An empty Variant holds no vector, so it has no size to ask for.
            if constexpr (std::is_same<std::decay_t<decltype(items)>, std::monostate>::value) return 0;
            else return items.size();
        },
        storage_);
}

// The pointer leads into this Variant's own storage and ends with its next change or its
// destruction. Whether a value counts as numeric follows from the stored element type, so Boolean,
// DateTime and StatusCode qualify too; a Double sets size to 8.
const void* Variant::scalarData(std::size_t& size) const
{
    size = 0;
    if (!isScalar()) return nullptr;
    return std::visit(
        [&size](const auto& items) -> const void* {
            using Items = std::decay_t<decltype(items)>;
            if constexpr (std::is_same<Items, std::monostate>::value) {
                return nullptr;
            } else {
                using Item = typename Items::value_type;
                if constexpr (std::is_arithmetic<Item>::value) {
                    // assign() does not check the element count, so a scalar may arrive here
                    // without exactly one element.
                    if (items.size() != 1) return nullptr;
                    size = sizeof(Item);
                    return items.data();
                } else {
                    return nullptr;
                }
            }
        },
        storage_);
}

// Takes the parts as they are: the caller must pass the vector type that Element names for t, or
// values() finds nothing.
void Variant::assign(TypeId t, bool isArray, Storage storage, std::vector<std::int32_t> dimensions)
{
    type_ = t;
    isArray_ = isArray;
    storage_ = std::move(storage);
    dimensions_ = std::move(dimensions);
}

bool Variant::operator==(const Variant& o) const
{
    // The type is compared as well as the storage because several types share one vector type,
    // such as Boolean and Byte. isArray() is used instead of the raw flag so that the flag of an
    // empty Variant does not matter. A floating-point NaN makes a Variant unequal to itself.
    return type_ == o.type_ && isArray() == o.isArray() && dimensions_ == o.dimensions_ && storage_ == o.storage_;
}

// A field counts only when its flag is set: two values without a status are equal even if their
// status members differ.
bool DataValue::operator==(const DataValue& o) const
{
    return hasValue == o.hasValue && (!hasValue || value == o.value) && hasStatus == o.hasStatus &&
           (!hasStatus || status == o.status) && hasSourceTimestamp == o.hasSourceTimestamp &&
           (!hasSourceTimestamp || sourceTimestamp == o.sourceTimestamp) &&
           hasServerTimestamp == o.hasServerTimestamp && (!hasServerTimestamp || serverTimestamp == o.serverTimestamp) &&
           hasSourcePicoseconds == o.hasSourcePicoseconds &&
           (!hasSourcePicoseconds || sourcePicoseconds == o.sourcePicoseconds) &&
           hasServerPicoseconds == o.hasServerPicoseconds &&
           (!hasServerPicoseconds || serverPicoseconds == o.serverPicoseconds);
}

DateTime dateTimeNow()
{
    // 11644473600 s lie between 1601-01-01 and 1970-01-01.
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // One tick is 100 ns, hence the division.
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
    // The offset is the gap in ticks, 11644473600 * 10000000, so one second after the start of
    // 1970 gives 116444736010000000.
    return static_cast<DateTime>(ticks) + 116444736000000000LL;
}

}  // namespace ua
