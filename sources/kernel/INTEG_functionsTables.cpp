// The table members of the function library.
#include <cstdint>

#include "kernel/INTEG_functions.h"
#include "tables/INTEG_table.h"

void INTEG_functions::tablecopy(unsigned long long count, INTEG_table* to, INTEG_table* from)
{
    if (to == nullptr || from == nullptr) return;
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(count));
    for (std::int32_t i = 0; i < n; ++i) to[i] = from[i];
}
