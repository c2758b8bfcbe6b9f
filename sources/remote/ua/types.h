#pragma once
// The OPC UA built-in types as values: NodeId in its four forms, ExpandedNodeId, QualifiedName,
// LocalizedText, ExtensionObject (body kept encoded), DataValue and Variant with arrays and
// dimensions. Every type owns its contents, so a copy is a deep copy and nothing is released by
// hand. Texts are UTF-8 in std::string; a ByteString is a std::string of raw bytes. The null and
// the empty text are not told apart: both travel as the empty text where it matters and as null
// in optional header fields.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "remote/ua/statusCodes.h"

namespace ua {

using DateTime = std::int64_t;  // 100 ns ticks since 1601-01-01 UTC
using ByteString = std::string;

// The built-in type numbers of the binary encoding (also the Variant type ids).
enum class TypeId : std::uint8_t {
    Null = 0, Boolean = 1, SByte = 2, Byte = 3, Int16 = 4, UInt16 = 5, Int32 = 6, UInt32 = 7,
    Int64 = 8, UInt64 = 9, Float = 10, Double = 11, String = 12, DateTime = 13, Guid = 14,
    ByteString = 15, XmlElement = 16, NodeId = 17, ExpandedNodeId = 18, StatusCode = 19,
    QualifiedName = 20, LocalizedText = 21, ExtensionObject = 22, DataValue = 23, Variant = 24,
    DiagnosticInfo = 25
};

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    bool operator==(const Guid& o) const
    {
        return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && data4 == o.data4;
    }
};

struct NodeId {
    enum class Kind : std::uint8_t { Numeric, String, Guid, Opaque };
    std::uint16_t ns = 0;
    Kind kind = Kind::Numeric;
    std::uint32_t number = 0;  // Numeric
    std::string text;          // String, or the bytes of Opaque
    Guid guid;                 // Guid

    NodeId() = default;
    static NodeId numeric(std::uint16_t ns, std::uint32_t id);
    static NodeId string(std::uint16_t ns, const std::string& id);
    static NodeId opaque(std::uint16_t ns, const std::string& bytes);
    static NodeId fromGuid(std::uint16_t ns, const Guid& id);
    bool isNull() const { return ns == 0 && kind == Kind::Numeric && number == 0; }
    bool operator==(const NodeId& o) const;
    bool operator!=(const NodeId& o) const { return !(*this == o); }
    // "ns=2;s=name", "i=85", "g=...", "b=<base64>" (for logs and messages).
    std::string toString() const;
};

struct NodeIdHash {
    std::size_t operator()(const NodeId& id) const;
};

struct ExpandedNodeId {
    NodeId nodeId;
    std::string namespaceUri;  // empty: none
    std::uint32_t serverIndex = 0;
    bool operator==(const ExpandedNodeId& o) const
    {
        return nodeId == o.nodeId && namespaceUri == o.namespaceUri && serverIndex == o.serverIndex;
    }
};

struct QualifiedName {
    std::uint16_t ns = 0;
    std::string name;
    bool operator==(const QualifiedName& o) const { return ns == o.ns && name == o.name; }
};

struct LocalizedText {
    std::string locale;  // empty: none
    std::string text;    // empty: none
    bool operator==(const LocalizedText& o) const { return locale == o.locale && text == o.text; }
};

struct ExtensionObject {
    enum class Encoding : std::uint8_t { None = 0, Binary = 1, Xml = 2 };
    NodeId typeId;  // the binary encoding id of the body's structure
    Encoding encoding = Encoding::None;
    std::string body;  // the encoded structure
    bool operator==(const ExtensionObject& o) const
    {
        return typeId == o.typeId && encoding == o.encoding && body == o.body;
    }
};

struct DataValue;
class Variant;

// Scalars and arrays of one built-in type. A scalar is one element with isArray() false; an array
// may have any length (0 included) and optional dimensions whose product is its length.
class Variant {
public:
    using Storage = std::variant<std::monostate, std::vector<std::uint8_t>, std::vector<std::int8_t>,
                                 std::vector<std::int16_t>, std::vector<std::uint16_t>,
                                 std::vector<std::int32_t>, std::vector<std::uint32_t>,
                                 std::vector<std::int64_t>, std::vector<std::uint64_t>,
                                 std::vector<float>, std::vector<double>, std::vector<std::string>,
                                 std::vector<Guid>, std::vector<NodeId>, std::vector<ExpandedNodeId>,
                                 std::vector<QualifiedName>, std::vector<LocalizedText>,
                                 std::vector<ExtensionObject>, std::vector<DataValue>,
                                 std::vector<Variant>>;

    Variant() = default;

    // The C++ element type of each built-in type (Boolean and Byte are bytes, StatusCode a
    // UInt32, DateTime an Int64, String, ByteString and XmlElement a std::string).
    template <TypeId T> struct Element;

    // A copy of one value as a scalar of type T (replacing what the Variant held).
    template <TypeId T> void setScalar(const typename Element<T>::type& value)
    {
        type_ = T;
        isArray_ = false;
        dimensions_.clear();
        storage_ = std::vector<typename Element<T>::type>{value};
    }
    // A copy of the values as an array of type T.
    template <TypeId T> void setArray(std::vector<typename Element<T>::type> values,
                                      std::vector<std::int32_t> dimensions = {})
    {
        type_ = T;
        isArray_ = true;
        dimensions_ = std::move(dimensions);
        storage_ = std::move(values);
    }
    template <TypeId T> static Variant scalar(const typename Element<T>::type& value)
    {
        Variant v;
        v.setScalar<T>(value);
        return v;
    }
    template <TypeId T> static Variant array(std::vector<typename Element<T>::type> values,
                                             std::vector<std::int32_t> dimensions = {})
    {
        Variant v;
        v.setArray<T>(std::move(values), std::move(dimensions));
        return v;
    }

    TypeId type() const { return type_; }
    bool isEmpty() const { return type_ == TypeId::Null; }
    bool isArray() const { return type_ != TypeId::Null && isArray_; }
    bool isScalar() const { return type_ != TypeId::Null && !isArray_; }
    bool hasScalarOf(TypeId t) const { return isScalar() && type_ == t; }
    std::size_t arrayLength() const;  // element count (1 for a scalar, 0 when empty)
    const std::vector<std::int32_t>& dimensions() const { return dimensions_; }

    // The elements when the Variant holds type T (scalar or array), else null.
    template <TypeId T> const std::vector<typename Element<T>::type>* values() const
    {
        if (type_ != T) return nullptr;
        return std::get_if<std::vector<typename Element<T>::type>>(&storage_);
    }
    // The scalar when the Variant holds a scalar of type T, else null.
    template <TypeId T> const typename Element<T>::type* scalarValue() const
    {
        if (!isScalar()) return nullptr;
        const auto* v = values<T>();
        return v != nullptr && v->size() == 1 ? &(*v)[0] : nullptr;
    }
    // The bytes of a numeric scalar in memory (little-endian), for callers that reinterpret a
    // value; null (and size 0) for every other content.
    const void* scalarData(std::size_t& size) const;

    void clear() { *this = Variant(); }

    // Same type, form, dimensions and elements.
    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

    const Storage& storage() const { return storage_; }
    // Used by the decoder: takes a filled storage for type t.
    void assign(TypeId t, bool isArray, Storage storage, std::vector<std::int32_t> dimensions);

private:
    TypeId type_ = TypeId::Null;
    bool isArray_ = false;
    std::vector<std::int32_t> dimensions_;
    Storage storage_;
};

#define UA_VARIANT_ELEMENT(T, C) \
    template <> struct Variant::Element<TypeId::T> { using type = C; };
UA_VARIANT_ELEMENT(Boolean, std::uint8_t)
UA_VARIANT_ELEMENT(SByte, std::int8_t)
UA_VARIANT_ELEMENT(Byte, std::uint8_t)
UA_VARIANT_ELEMENT(Int16, std::int16_t)
UA_VARIANT_ELEMENT(UInt16, std::uint16_t)
UA_VARIANT_ELEMENT(Int32, std::int32_t)
UA_VARIANT_ELEMENT(UInt32, std::uint32_t)
UA_VARIANT_ELEMENT(Int64, std::int64_t)
UA_VARIANT_ELEMENT(UInt64, std::uint64_t)
UA_VARIANT_ELEMENT(Float, float)
UA_VARIANT_ELEMENT(Double, double)
UA_VARIANT_ELEMENT(String, std::string)
UA_VARIANT_ELEMENT(DateTime, std::int64_t)
UA_VARIANT_ELEMENT(Guid, Guid)
UA_VARIANT_ELEMENT(ByteString, std::string)
UA_VARIANT_ELEMENT(XmlElement, std::string)
UA_VARIANT_ELEMENT(NodeId, NodeId)
UA_VARIANT_ELEMENT(ExpandedNodeId, ExpandedNodeId)
UA_VARIANT_ELEMENT(StatusCode, std::uint32_t)
UA_VARIANT_ELEMENT(QualifiedName, QualifiedName)
UA_VARIANT_ELEMENT(LocalizedText, LocalizedText)
UA_VARIANT_ELEMENT(ExtensionObject, ExtensionObject)
UA_VARIANT_ELEMENT(DataValue, DataValue)
UA_VARIANT_ELEMENT(Variant, Variant)
#undef UA_VARIANT_ELEMENT

struct DataValue {
    Variant value;
    StatusCode status = status::Good;
    DateTime sourceTimestamp = 0;
    DateTime serverTimestamp = 0;
    std::uint16_t sourcePicoseconds = 0;
    std::uint16_t serverPicoseconds = 0;
    bool hasValue = false;
    bool hasStatus = false;
    bool hasSourceTimestamp = false;
    bool hasServerTimestamp = false;
    bool hasSourcePicoseconds = false;
    bool hasServerPicoseconds = false;
    bool operator==(const DataValue& o) const;
};

// The current time as a DateTime.
DateTime dateTimeNow();

}  // namespace ua
