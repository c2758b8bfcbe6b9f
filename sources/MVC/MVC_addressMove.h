#pragma once
// A block of values that went to a new allocation: an address inside [from, from + bytes) now
// lives at the same offset from `to`. Whatever holds addresses into a model's value vectors
// (symbol entries and the entries they replaced, the deck's derivative aliases, the targets of
// time events) follows a list of such moves, so that no holder keeps the freed block; an
// address that no block holds stays as it is.
#include <cstddef>
#include <vector>

struct MVC_addressMove {
    const void* from = nullptr;
    std::size_t bytes = 0;
    void* to = nullptr;
};
using MVC_addressMoves = std::vector<MVC_addressMove>;

// The address after the moves.
void* movedAddress(const MVC_addressMoves& moves, void* address);
