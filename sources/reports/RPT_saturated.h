#pragma once
// A stored real read as an integer: truncated toward zero and held inside the integer type's
// range, NaN giving 0, so that no value of a results file makes the conversion undefined.
#include <cmath>
#include <limits>

template <typename T>
T saturatedInteger(double value)
{
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}
