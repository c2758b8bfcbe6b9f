#include "MVC/MVC_addressMove.h"

#include <cstdint>

void* movedAddress(const MVC_addressMoves& moves, void* address)
{
    // Compared as integers: the old block may be unrelated to every other object.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    for (const MVC_addressMove& move : moves) {
        const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(move.from);
        if (address == nullptr || at < begin || at - begin >= move.bytes) continue;
        return static_cast<char*>(move.to) + (at - begin);
    }
    return address;
}
