#pragma once
// The index range of a Read: "i" or "i:j" (decimal, i < j, no sign or space) selects elements i to
// j of a one-dimensional array, or bytes i to j of a String or ByteString value. A range that
// runs past the end is cut at the end; one that starts past it gives BadIndexRangeNoData (so does
// a value that is absent). A malformed text, a range of several dimensions ("0:1,2"), and a range
// on any other scalar or on an array of more than one dimension give BadIndexRangeInvalid. The
// value changes only when the result is Good.
#include <string>

#include "remote/ua/types.h"

namespace ua {

StatusCode applyIndexRange(const std::string& range, Variant& value);

}  // namespace ua
