/*
 * Cuts a Variant down to the part that a textual range selects. The text is parsed into two
 * inclusive indices before the value is looked at, so a malformed text gives BadIndexRangeInvalid
 * even for an empty value. Strings and byte strings are cut by byte and arrays by element, in both
 * cases into new storage that is then assigned over the old; the failing paths return before that
 * assignment.
 */
#include "remote/ua/indexRange.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace ua {

namespace {

bool parseIndex(const std::string& text, std::uint32_t& index)
{
    // Ten digits are enough for 4294967295, and their sum cannot overflow 64 bits. Leading zeros
    // count towards the ten, so "00000000001" is refused.
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > std::numeric_limits<std::uint32_t>::max()) return false;
    index = static_cast<std::uint32_t>(v);
    return true;
}

// The first and last index of a one-dimensional range.
bool parseRange(const std::string& range, std::uint32_t& first, std::uint32_t& last)
{
    std::size_t colon = range.find(':');
    if (colon == std::string::npos) {
        if (!parseIndex(range, first)) return false;
        last = first;
        return true;
    }
    // The order is strict: "2:2" is refused although "2" selects that element, and an empty side
    // as in "2:" fails in parseIndex.
    return parseIndex(range.substr(0, colon), first) && parseIndex(range.substr(colon + 1), last) && first < last;
}

}  // namespace

StatusCode applyIndexRange(const std::string& range, Variant& value)
{
    std::uint32_t first = 0, last = 0;
    if (range.find(',') != std::string::npos || !parseRange(range, first, last)) return status::BadIndexRangeInvalid;
    if (value.isEmpty()) return status::BadIndexRangeNoData;
    if (value.isScalar()) {
        const std::string* text = value.type() == TypeId::String       ? value.scalarValue<TypeId::String>()
                                  : value.type() == TypeId::ByteString ? value.scalarValue<TypeId::ByteString>()
                                                                       : nullptr;
        if (text == nullptr) return status::BadIndexRangeInvalid;
        if (first >= text->size()) return status::BadIndexRangeNoData;
        // For "hello" and "1:9" the length is min(9, 4) - 1 + 1 = 4, which gives "ello".
        std::string part = text->substr(first, std::min<std::size_t>(last, text->size() - 1) - first + 1);
        Variant::Storage storage = std::vector<std::string>{std::move(part)};
        value.assign(value.type(), false, std::move(storage), {});
        return status::Good;
    }
    if (value.dimensions().size() > 1) return status::BadIndexRangeInvalid;
    std::size_t length = value.arrayLength();
    if (first >= length) return status::BadIndexRangeNoData;
    // The end is exclusive: "3:9" on five elements gives min(9, 4) + 1 = 5, so elements 3 and 4
    // are kept.
    std::size_t end = std::min<std::size_t>(last, length - 1) + 1;
    Variant::Storage storage;
    std::visit(
        [&](const auto& items) {
            using Items = std::decay_t<decltype(items)>;
            if constexpr (!std::is_same<Items, std::monostate>::value)
                storage = Items(items.begin() + static_cast<std::ptrdiff_t>(first),
                                items.begin() + static_cast<std::ptrdiff_t>(end));
        },
        value.storage());
    std::vector<std::int32_t> dimensions;
    // An array that came without a dimension list stays without one.
    if (!value.dimensions().empty()) dimensions.push_back(static_cast<std::int32_t>(end - first));
    value.assign(value.type(), true, std::move(storage), std::move(dimensions));
    return status::Good;
}

}  // namespace ua
