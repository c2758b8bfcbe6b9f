/*
 * Turns the built-in types into their OPC UA bytes and back, one pair of overloads per compound
 * type. The overloads call each other and the templates in the header, so a Variant can lead
 * through DataValue back to Variant. The two halves mirror each other: fields carry no tags, so
 * the order in which the Encoder writes them is the order in which the Decoder must read them. On
 * the read side the object's cursor, allocation budget, nesting depth and sticky status are shared
 * by the nested calls, and compound targets are reset before they are filled.
 */
#include "remote/ua/binary.h"

#include <limits>

namespace ua {

namespace {

// The two top bits of a Variant's leading byte; the low six bits hold the type id.
constexpr std::uint8_t variantArrayBit = 0x80;
constexpr std::uint8_t variantDimensionsBit = 0x40;

// The fewest bytes one element can take on the wire, a lower bound that lets arrayCount reject an
// impossible count before allocating. Raising a value above the true minimum would refuse valid
// arrays.
std::size_t encodedSizeOf(TypeId t)
{
    switch (t) {
    case TypeId::Boolean: case TypeId::SByte: case TypeId::Byte: return 1;
    case TypeId::Int16: case TypeId::UInt16: return 2;
    case TypeId::Int32: case TypeId::UInt32: case TypeId::Float: case TypeId::StatusCode:
    // An empty or null text is still four bytes of length.
    case TypeId::String: case TypeId::ByteString: case TypeId::XmlElement: return 4;
    case TypeId::Int64: case TypeId::UInt64: case TypeId::Double: case TypeId::DateTime: return 8;
    case TypeId::Guid: return 16;
    // The shortest NodeId is a form byte and a one-byte number.
    case TypeId::NodeId: case TypeId::ExpandedNodeId: return 2;
    // Two bytes of namespace index and four of text length.
    case TypeId::QualifiedName: return 6;
    // The shortest NodeId (2) and the encoding byte (1).
    case TypeId::ExtensionObject: return 3;
    // LocalizedText, DataValue and Variant can consist of their mask byte alone.
    default: return 1;
    }
}

// The memory one decoded element takes in the Variant's storage, charged to the budget. It differs
// from the wire size: an element of one byte on the wire, such as an empty Variant, still costs
// sizeof(Variant), so a short message could otherwise claim far more memory than its length
// suggests.
std::size_t objectSizeOf(TypeId t)
{
    switch (t) {
    case TypeId::Boolean: case TypeId::SByte: case TypeId::Byte: return 1;
    case TypeId::Int16: case TypeId::UInt16: return 2;
    case TypeId::Int32: case TypeId::UInt32: case TypeId::Float: case TypeId::StatusCode: return 4;
    case TypeId::Int64: case TypeId::UInt64: case TypeId::Double: case TypeId::DateTime: return 8;
    case TypeId::String: case TypeId::ByteString: case TypeId::XmlElement: return sizeof(std::string);
    case TypeId::Guid: return sizeof(Guid);
    case TypeId::NodeId: return sizeof(NodeId);
    case TypeId::ExpandedNodeId: return sizeof(ExpandedNodeId);
    case TypeId::QualifiedName: return sizeof(QualifiedName);
    case TypeId::LocalizedText: return sizeof(LocalizedText);
    case TypeId::ExtensionObject: return sizeof(ExtensionObject);
    case TypeId::DataValue: return sizeof(DataValue);
    default: return sizeof(Variant);
    }
}

}  // namespace

// ---- Encoder ----

void Encoder::operator()(const std::string& v)
{
    if (v.empty()) (*this)(std::int32_t(-1));
    else text(v);
}

void Encoder::text(const std::string& v)
{
    (*this)(static_cast<std::int32_t>(v.size()));
    out_.append(v);
}

void Encoder::operator()(const Guid& v)
{
    (*this)(v.data1);
    (*this)(v.data2);
    (*this)(v.data3);
    // The last eight bytes are a plain byte sequence, not a number, so they are copied in order.
    raw(v.data4.data(), v.data4.size());
}

void Encoder::operator()(const NodeId& v)
{
    // Numeric ids take the shortest form that fits. Namespace 0, number 85 becomes 00 55;
    // namespace 2, number 5 becomes 01 02 05 00; number 70000 exceeds 0xFFFF and takes form 02
    // with a two-byte namespace and a four-byte number.
    switch (v.kind) {
    case NodeId::Kind::Numeric:
        if (v.ns == 0 && v.number <= 0xFF) {
            out_.push_back(0x00);
            (*this)(static_cast<std::uint8_t>(v.number));
        } else if (v.ns <= 0xFF && v.number <= 0xFFFF) {
            out_.push_back(0x01);
            (*this)(static_cast<std::uint8_t>(v.ns));
            (*this)(static_cast<std::uint16_t>(v.number));
        } else {
            out_.push_back(0x02);
            (*this)(v.ns);
            (*this)(v.number);
        }
        break;
    case NodeId::Kind::String:
        out_.push_back(0x03);
        (*this)(v.ns);
        (*this)(v.text);
        break;
    case NodeId::Kind::Guid:
        out_.push_back(0x04);
        (*this)(v.ns);
        (*this)(v.guid);
        break;
    case NodeId::Kind::Opaque:
        out_.push_back(0x05);
        (*this)(v.ns);
        (*this)(v.text);
        break;
    }
}

void Encoder::operator()(const ExpandedNodeId& v)
{
    // The flags belong in the NodeId's form byte, which is already written by the time they are
    // added, so its position is kept and the byte patched afterwards. A numeric id 85 in namespace
    // 0 with server index 1 starts 40 55, followed by the index.
    std::size_t at = out_.size();
    (*this)(v.nodeId);
    std::uint8_t flags = 0;
    if (!v.namespaceUri.empty()) flags |= 0x80;
    if (v.serverIndex != 0) flags |= 0x40;
    out_[at] = static_cast<char>(static_cast<std::uint8_t>(out_[at]) | flags);
    // The URI precedes the server index; the Decoder relies on this order.
    if (!v.namespaceUri.empty()) (*this)(v.namespaceUri);
    if (v.serverIndex != 0) (*this)(v.serverIndex);
}

void Encoder::operator()(const QualifiedName& v)
{
    (*this)(v.ns);
    (*this)(v.name);
}

void Encoder::operator()(const LocalizedText& v)
{
    // Empty parts are left out altogether, and the mask tells the reader which ones follow.
    std::uint8_t mask = (v.locale.empty() ? 0 : 0x01) | (v.text.empty() ? 0 : 0x02);
    (*this)(mask);
    if (!v.locale.empty()) (*this)(v.locale);
    if (!v.text.empty()) (*this)(v.text);
}

void Encoder::operator()(const ExtensionObject& v)
{
    (*this)(v.typeId);
    (*this)(static_cast<std::uint8_t>(v.encoding));
    if (v.encoding != ExtensionObject::Encoding::None) (*this)(v.body);
}

void Encoder::operator()(const DataValue& v)
{
    // The bit order is not the field order: the source picoseconds have a higher bit (0x10) than
    // the server timestamp (0x08) but are written before it, next to their own timestamp.
    std::uint8_t mask = 0;
    if (v.hasValue) mask |= 0x01;
    if (v.hasStatus) mask |= 0x02;
    if (v.hasSourceTimestamp) mask |= 0x04;
    if (v.hasServerTimestamp) mask |= 0x08;
    if (v.hasSourcePicoseconds) mask |= 0x10;
    if (v.hasServerPicoseconds) mask |= 0x20;
    (*this)(mask);
    if (v.hasValue) (*this)(v.value);
    if (v.hasStatus) (*this)(v.status);
    if (v.hasSourceTimestamp) (*this)(v.sourceTimestamp);
    if (v.hasSourcePicoseconds) (*this)(v.sourcePicoseconds);
    if (v.hasServerTimestamp) (*this)(v.serverTimestamp);
    if (v.hasServerPicoseconds) (*this)(v.serverPicoseconds);
}

void Encoder::operator()(const Variant& v)
{
    // An empty Variant is the single byte 0, type Null, with nothing after it.
    if (v.isEmpty()) {
        out_.push_back(0);
        return;
    }
    std::uint8_t mask = static_cast<std::uint8_t>(v.type());
    if (v.isArray()) mask |= variantArrayBit;
    // Dimensions are announced only when there are some, since the Decoder refuses an empty list.
    // A 2 by 3 Int32 array gets the mask 0xC6 (type 6, both bits), then the count 6, six values,
    // and the dimensions as count 2 followed by 2 and 3.
    if (v.isArray() && !v.dimensions().empty()) mask |= variantDimensionsBit;
    (*this)(mask);
    std::visit(
        [&](const auto& items) {
            using Items = std::decay_t<decltype(items)>;
            if constexpr (!std::is_same<Items, std::monostate>::value) {
                // A scalar is stored as a list of one item and differs on the wire only in having
                // no count.
                if (v.isArray()) (*this)(static_cast<std::int32_t>(items.size()));
                using Item = typename Items::value_type;
                for (const auto& item : items) {
                    // Boolean and Byte share the same storage, so the Variant's type decides; a
                    // Boolean is written as exactly 0 or 1.
                    if constexpr (std::is_same<Item, std::uint8_t>::value) {
                        if (v.type() == TypeId::Boolean) (*this)(item != 0);
                        else (*this)(item);
                    } else if constexpr (std::is_same<Item, std::string>::value) {
                        // Uses text rather than the string overload, so an empty element keeps
                        // length 0 instead of turning into null.
                        text(item);
                    } else {
                        (*this)(item);
                    }
                }
            }
        },
        v.storage());
    if (v.isArray() && !v.dimensions().empty()) (*this)(v.dimensions());
}

// ---- Decoder ----

void Decoder::raw(void* data, std::size_t size)
{
    if (left_ < size) {
        // The target is zeroed so that callers who go on after a failure work with 0 instead of
        // uninitialised memory. As fail also sets the bytes left to 0, later reads end up here
        // too.
        std::memset(data, 0, size);
        fail(status::BadDecodingError);
        return;
    }
    std::memcpy(data, p_, size);
    p_ += size;
    left_ -= size;
}

void Decoder::skip(std::size_t size)
{
    if (left_ < size) {
        fail(status::BadDecodingError);
        return;
    }
    p_ += size;
    left_ -= size;
}

// The budget covers the whole decode and is never refunded, so many moderate arrays use it up just
// as one large array does.
bool Decoder::charge(std::size_t bytes)
{
    if (bytes > budget_) {
        fail(status::BadEncodingLimitsExceeded);
        return false;
    }
    budget_ -= bytes;
    return true;
}

std::int32_t Decoder::arrayCount(std::size_t minEncodedSize, std::size_t objectSize)
{
    std::int32_t count = 0;
    (*this)(count);
    if (failed()) return -1;
    // A null array is treated as an empty one.
    if (count == -1) return 0;
    if (count < 0) {
        fail(status::BadDecodingError);
        return -1;
    }
    std::size_t n = static_cast<std::size_t>(count);
    // Dividing the bytes left avoids an overflow that multiplying the count could cause. With 12
    // bytes left, Doubles of 8 bytes allow 12 / 8 = 1 element, so a count of 2 fails.
    if (minEncodedSize > 0 && n > left_ / minEncodedSize) {
        fail(status::BadDecodingError);
        return -1;
    }
    if (!charge(n * objectSize)) return -1;
    return count;
}

void Decoder::operator()(bool& v)
{
    std::uint8_t b = 0;
    raw(&b, 1);
    v = b != 0;
}

void Decoder::operator()(std::string& v)
{
    v.clear();
    std::int32_t length = 0;
    (*this)(length);
    // Null (-1) and length 0 both end as an empty string, so the distinction is lost on reading.
    if (failed() || length == -1) return;
    // The sign is tested before the cast, which would turn a negative length into a huge one.
    if (length < 0 || static_cast<std::size_t>(length) > left_) {
        fail(status::BadDecodingError);
        return;
    }
    if (!charge(static_cast<std::size_t>(length))) return;
    v.assign(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(length));
    p_ += length;
    left_ -= static_cast<std::size_t>(length);
}

void Decoder::operator()(Guid& v)
{
    (*this)(v.data1);
    (*this)(v.data2);
    (*this)(v.data3);
    raw(v.data4.data(), v.data4.size());
}

void Decoder::operator()(NodeId& v)
{
    // The reset also sets the kind for the numeric forms below, which don't assign it themselves.
    v = NodeId();
    std::uint8_t form = 0;
    (*this)(form);
    // The low six bits select the form; the top two are the ExpandedNodeId flags, checked at the
    // end.
    switch (form & 0x3F) {
    case 0x00: {
        std::uint8_t id = 0;
        (*this)(id);
        v.number = id;
        break;
    }
    case 0x01: {
        std::uint8_t ns = 0;
        std::uint16_t id = 0;
        (*this)(ns);
        (*this)(id);
        v.ns = ns;
        v.number = id;
        break;
    }
    case 0x02:
        (*this)(v.ns);
        (*this)(v.number);
        break;
    case 0x03:
        v.kind = NodeId::Kind::String;
        (*this)(v.ns);
        (*this)(v.text);
        break;
    case 0x04:
        v.kind = NodeId::Kind::Guid;
        (*this)(v.ns);
        (*this)(v.guid);
        break;
    case 0x05:
        v.kind = NodeId::Kind::Opaque;
        (*this)(v.ns);
        (*this)(v.text);
        break;
    default:
        fail(status::BadDecodingError);
        break;
    }
    // A plain NodeId carries none of the ExpandedNodeId flags.
    if ((form & 0xC0) != 0 && !expanding_) fail(status::BadDecodingError);
}

void Decoder::operator()(ExpandedNodeId& v)
{
    v = ExpandedNodeId();
    // The next line reads the byte directly, without the bounds check in raw, so an empty input
    // has to be caught here.
    if (left_ == 0) {
        fail(status::BadDecodingError);
        return;
    }
    // Only a peek: the NodeId overload reads the same byte again as its form. expanding_ makes it
    // accept the flag bits during that one call and must be cleared afterwards, or later plain
    // NodeIds would accept them too.
    std::uint8_t flags = *p_;
    expanding_ = true;
    (*this)(v.nodeId);
    expanding_ = false;
    if (flags & 0x80) (*this)(v.namespaceUri);
    if (flags & 0x40) (*this)(v.serverIndex);
}

void Decoder::operator()(QualifiedName& v)
{
    (*this)(v.ns);
    (*this)(v.name);
}

void Decoder::operator()(LocalizedText& v)
{
    v = LocalizedText();
    std::uint8_t mask = 0;
    (*this)(mask);
    if (mask & 0x01) (*this)(v.locale);
    if (mask & 0x02) (*this)(v.text);
}

void Decoder::operator()(ExtensionObject& v)
{
    v = ExtensionObject();
    (*this)(v.typeId);
    std::uint8_t encoding = 0;
    (*this)(encoding);
    if (encoding > 2) {
        fail(status::BadDecodingError);
        return;
    }
    v.encoding = static_cast<ExtensionObject::Encoding>(encoding);
    if (encoding != 0) (*this)(v.body);
}

void Decoder::operator()(DataValue& v)
{
    v = DataValue();
    // A DataValue holds a Variant, which may hold an array of DataValues, so it counts as a
    // nesting level of its own.
    if (!enter()) return;
    std::uint8_t mask = 0;
    (*this)(mask);
    v.hasValue = (mask & 0x01) != 0;
    v.hasStatus = (mask & 0x02) != 0;
    v.hasSourceTimestamp = (mask & 0x04) != 0;
    v.hasServerTimestamp = (mask & 0x08) != 0;
    v.hasSourcePicoseconds = (mask & 0x10) != 0;
    v.hasServerPicoseconds = (mask & 0x20) != 0;
    // Same order as in the Encoder, with the source picoseconds ahead of the server timestamp.
    // Fields without a bit keep their defaults.
    if (v.hasValue) (*this)(v.value);
    if (v.hasStatus) (*this)(v.status);
    if (v.hasSourceTimestamp) (*this)(v.sourceTimestamp);
    if (v.hasSourcePicoseconds) (*this)(v.sourcePicoseconds);
    if (v.hasServerTimestamp) (*this)(v.serverTimestamp);
    if (v.hasServerPicoseconds) (*this)(v.serverPicoseconds);
    leave();
}

// Reads into a local list and hands it over only when complete; after a failure the storage stays
// as it was. The caller must have checked the count, because the list is allocated at full size
// first.
template <class T> void Decoder::readElements(std::size_t count, Variant::Storage& storage)
{
    std::vector<T> items(count);
    for (T& item : items) {
        (*this)(item);
        if (failed()) return;
    }
    storage = std::move(items);
}

// Types with the same representation share a storage type (DateTime and Int64, StatusCode and
// UInt32, the three text types), so storage alone does not identify the type; the caller passes it
// to assign separately.
void Decoder::variantElements(TypeId type, std::size_t count, Variant::Storage& storage)
{
    switch (type) {
    case TypeId::Boolean: {
        std::vector<std::uint8_t> items(count);
        for (auto& item : items) {
            bool b = false;
            (*this)(b);
            // Any non-zero byte on the wire is stored as 1.
            item = b ? 1 : 0;
        }
        storage = std::move(items);
        break;
    }
    case TypeId::SByte: readElements<std::int8_t>(count, storage); break;
    case TypeId::Byte: readElements<std::uint8_t>(count, storage); break;
    case TypeId::Int16: readElements<std::int16_t>(count, storage); break;
    case TypeId::UInt16: readElements<std::uint16_t>(count, storage); break;
    case TypeId::Int32: readElements<std::int32_t>(count, storage); break;
    case TypeId::UInt32: case TypeId::StatusCode: readElements<std::uint32_t>(count, storage); break;
    case TypeId::Int64: case TypeId::DateTime: readElements<std::int64_t>(count, storage); break;
    case TypeId::UInt64: readElements<std::uint64_t>(count, storage); break;
    case TypeId::Float: readElements<float>(count, storage); break;
    case TypeId::Double: readElements<double>(count, storage); break;
    case TypeId::String: case TypeId::ByteString: case TypeId::XmlElement:
        readElements<std::string>(count, storage);
        break;
    case TypeId::Guid: readElements<Guid>(count, storage); break;
    case TypeId::NodeId: readElements<NodeId>(count, storage); break;
    case TypeId::ExpandedNodeId: readElements<ExpandedNodeId>(count, storage); break;
    case TypeId::QualifiedName: readElements<QualifiedName>(count, storage); break;
    case TypeId::LocalizedText: readElements<LocalizedText>(count, storage); break;
    case TypeId::ExtensionObject: readElements<ExtensionObject>(count, storage); break;
    case TypeId::DataValue: readElements<DataValue>(count, storage); break;
    case TypeId::Variant: readElements<Variant>(count, storage); break;
    default: fail(status::BadDecodingError); break;
    }
}

void Decoder::operator()(Variant& v)
{
    v.clear();
    if (!enter()) return;
    std::uint8_t mask = 0;
    (*this)(mask);
    TypeId type = static_cast<TypeId>(mask & 0x3F);
    // A failed mask read leaves 0, which is also Null. This exit, like the others after enter,
    // must call leave, or the depth would grow with each Variant read.
    if (failed() || type == TypeId::Null) {
        leave();
        return;
    }
    if (static_cast<unsigned>(type) > static_cast<unsigned>(TypeId::Variant)) {
        fail(status::BadDecodingError);  // DiagnosticInfo and unknown types
        leave();
        return;
    }
    bool isArray = (mask & variantArrayBit) != 0;
    std::size_t count = 1;
    if (isArray) {
        std::int32_t n = arrayCount(encodedSizeOf(type), objectSizeOf(type));
        if (n < 0) {
            leave();
            return;
        }
        count = static_cast<std::size_t>(n);
    } else if (type == TypeId::Variant) {
        fail(status::BadDecodingError);  // a Variant holds another Variant only in an array
        leave();
        return;
    }
    Variant::Storage storage;
    variantElements(type, count, storage);
    std::vector<std::int32_t> dimensions;
    if (isArray && (mask & variantDimensionsBit)) {
        (*this)(dimensions);
        // The product must equal the element count: 2 and 3 match 6 elements. It is capped at the
        // Int32 maximum after each step, so the next multiplication fits in 64 bits. 65536 times
        // 65536 exceeds the cap and gives -1, which sticks and can't equal a count.
        std::int64_t product = 1;
        for (std::int32_t d : dimensions) {
            if (d < 0) product = -1;
            if (product >= 0) product *= d;
            if (product > std::numeric_limits<std::int32_t>::max()) product = -1;
        }
        // The test for an empty list is needed because its product stays 1 and would match a
        // one-element array.
        if (!failed() && (dimensions.empty() || product != static_cast<std::int64_t>(count)))
            fail(status::BadDecodingError);
    }
    // The Variant is filled only here, so a failure anywhere above leaves it empty.
    if (!failed()) v.assign(type, isArray, std::move(storage), std::move(dimensions));
    leave();
}

void Decoder::skipDiagnosticInfo()
{
    if (!enter()) return;
    std::uint8_t mask = 0;
    (*this)(mask);
    // Four optional Int32 fields come first; being equally long, they can be skipped without
    // telling them apart.
    for (std::uint8_t bit : {0x01, 0x02, 0x04, 0x08})
        if (mask & bit) skip(4);
    // The text has a variable length, so it is decoded and dropped to move the cursor past it.
    if (mask & 0x10) {
        std::string info;
        (*this)(info);
    }
    if (mask & 0x20) skip(4);
    // The inner DiagnosticInfo comes last and may contain another; enter limits the recursion.
    if (mask & 0x40) skipDiagnosticInfo();
    leave();
}

}  // namespace ua
