#pragma once
// The OPC UA binary encoding of the built-in types. An Encoder appends to a byte string; a
// Decoder reads from a byte range and never reads past it: every length or count is checked
// against the bytes left before anything is allocated, structures nest at most maxDepth deep,
// and the first failure sticks (status() says which: BadDecodingError for malformed input,
// BadEncodingLimitsExceeded for a length over a limit). After a failure every read yields a
// default value, so a caller checks once at the end.
//
// Structures are written once as a field list, `template <class V> void fields(V& v, T& s)`,
// that both the Encoder and the Decoder walk; enumerations travel as Int32, arrays as an Int32
// count (-1 for null) and their elements. DiagnosticInfo is never written (always absent) and is
// read and dropped.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "remote/ua/types.h"

namespace ua {

// Marks a DiagnosticInfo field: written as absent, read and dropped.
struct DiagnosticInfoSkipped {};

class Encoder {
public:
    explicit Encoder(std::string& out) : out_(out) {}

    void operator()(bool v) { out_.push_back(v ? 1 : 0); }
    void operator()(std::int8_t v) { raw(&v, 1); }
    void operator()(std::uint8_t v) { raw(&v, 1); }
    void operator()(std::int16_t v) { raw(&v, 2); }
    void operator()(std::uint16_t v) { raw(&v, 2); }
    void operator()(std::int32_t v) { raw(&v, 4); }
    void operator()(std::uint32_t v) { raw(&v, 4); }
    void operator()(std::int64_t v) { raw(&v, 8); }
    void operator()(std::uint64_t v) { raw(&v, 8); }
    void operator()(float v) { raw(&v, 4); }
    void operator()(double v) { raw(&v, 8); }
    // String and ByteString fields of structures: an empty text is written as null (length -1),
    // which peers read as "absent" (an empty index range, for instance, would select nothing).
    void operator()(const std::string& v);
    // A text written with its length, 0 for the empty text: the elements of a Variant.
    void text(const std::string& v);
    void operator()(const Guid& v);
    void operator()(const NodeId& v);
    void operator()(const ExpandedNodeId& v);
    void operator()(const QualifiedName& v);
    void operator()(const LocalizedText& v);
    void operator()(const ExtensionObject& v);
    void operator()(const DataValue& v);
    void operator()(const Variant& v);
    void operator()(const DiagnosticInfoSkipped&) { out_.push_back(0); }

    template <class T> void operator()(const std::vector<T>& items)
    {
        (*this)(static_cast<std::int32_t>(items.size()));
        for (const T& item : items) (*this)(item);
    }
    template <class T, std::enable_if_t<std::is_enum<T>::value, int> = 0> void operator()(T v)
    {
        (*this)(static_cast<std::int32_t>(v));
    }
    // Structures: every type with a fields(V&, T&) function.
    template <class T, std::enable_if_t<std::is_class<T>::value, int> = 0>
    void operator()(const T& v)
    {
        fields(*this, const_cast<T&>(v));
    }

    void raw(const void* data, std::size_t size)
    {
        out_.append(static_cast<const char*>(data), size);
    }
    std::string& out() { return out_; }

private:
    std::string& out_;
};

class Decoder {
public:
    Decoder(const void* data, std::size_t size)
        : p_(static_cast<const std::uint8_t*>(data)), left_(size), budget_(16 * size + (1u << 20))
    {
    }
    explicit Decoder(const std::string& bytes) : Decoder(bytes.data(), bytes.size()) {}

    static constexpr int maxDepth = 32;

    void operator()(bool& v);
    void operator()(std::int8_t& v) { raw(&v, 1); }
    void operator()(std::uint8_t& v) { raw(&v, 1); }
    void operator()(std::int16_t& v) { raw(&v, 2); }
    void operator()(std::uint16_t& v) { raw(&v, 2); }
    void operator()(std::int32_t& v) { raw(&v, 4); }
    void operator()(std::uint32_t& v) { raw(&v, 4); }
    void operator()(std::int64_t& v) { raw(&v, 8); }
    void operator()(std::uint64_t& v) { raw(&v, 8); }
    void operator()(float& v) { raw(&v, 4); }
    void operator()(double& v) { raw(&v, 8); }
    void operator()(std::string& v);
    void operator()(Guid& v);
    void operator()(NodeId& v);
    void operator()(ExpandedNodeId& v);
    void operator()(QualifiedName& v);
    void operator()(LocalizedText& v);
    void operator()(ExtensionObject& v);
    void operator()(DataValue& v);
    void operator()(Variant& v);
    void operator()(DiagnosticInfoSkipped&) { skipDiagnosticInfo(); }

    template <class T> void operator()(std::vector<T>& items)
    {
        items.clear();
        std::int32_t count = arrayCount(1, sizeof(T));
        if (count <= 0) return;
        items.resize(static_cast<std::size_t>(count));
        for (T& item : items) {
            (*this)(item);
            if (failed()) {
                items.clear();
                return;
            }
        }
    }
    template <class T, std::enable_if_t<std::is_enum<T>::value, int> = 0> void operator()(T& v)
    {
        std::int32_t raw = 0;
        (*this)(raw);
        v = static_cast<T>(raw);
    }
    template <class T, std::enable_if_t<std::is_class<T>::value, int> = 0> void operator()(T& v)
    {
        if (!enter()) return;
        fields(*this, v);
        leave();
    }

    // Reads an array count (-1 gives 0) and checks that count elements of at least
    // minEncodedSize bytes each can still follow and that count objects of objectSize bytes fit
    // the allocation budget (16 times the input plus 1 MiB); -1 on failure.
    std::int32_t arrayCount(std::size_t minEncodedSize, std::size_t objectSize);
    // Charges an allocation against the budget; false (and failed) when it is spent.
    bool charge(std::size_t bytes);

    void raw(void* data, std::size_t size);
    void skip(std::size_t size);
    void fail(StatusCode code)
    {
        if (status_ == status::Good) status_ = code;
        left_ = 0;
    }
    bool failed() const { return status_ != status::Good; }
    StatusCode status() const { return status_; }
    std::size_t left() const { return left_; }
    const std::uint8_t* position() const { return p_; }

    bool enter()
    {
        if (++depth_ > maxDepth) {
            fail(status::BadEncodingLimitsExceeded);
            return false;
        }
        return true;
    }
    void leave() { --depth_; }

private:
    void skipDiagnosticInfo();
    void variantElements(TypeId type, std::size_t count, Variant::Storage& storage);
    template <class T> void readElements(std::size_t count, Variant::Storage& storage);

    const std::uint8_t* p_;
    std::size_t left_;
    std::size_t budget_;
    bool expanding_ = false;  // the NodeId being read is the start of an ExpandedNodeId
    int depth_ = 0;
    StatusCode status_ = status::Good;
};

// A structure encoded on its own (an ExtensionObject body, a test fixture).
template <class T> std::string encodeToBytes(const T& value)
{
    std::string out;
    Encoder e(out);
    e(value);
    return out;
}

// Decodes a whole byte string into a structure; the decoder's status (BadDecodingError also when
// bytes are left over). On failure the value is reset.
template <class T> StatusCode decodeFromBytes(const std::string& bytes, T& value)
{
    Decoder d(bytes);
    d(value);
    if (!d.failed() && d.left() != 0) d.fail(status::BadDecodingError);
    if (d.failed()) value = T();
    return d.status();
}

}  // namespace ua
