#pragma once
// The dense n x n iteration matrices of doubles that the integration methods allocate: whether
// one can be had, and the text of a refusal, which names its size. A matrix is refused before it
// is allocated when its bytes do not fit 64 bits or exceed the machine's physical memory: the
// system's overcommitment could grant a larger one and then fail, or thrash, when it is filled.
// A method whose allocation fails anyway refuses with the same text.
#include <cstdint>
#include <string>

namespace densestorage {

// The bytes of n x n doubles; 0 when they do not fit 64 bits (or n < 1).
std::uint64_t matrixBytes(std::int64_t n);
// Whether the matrix fits the machine's physical memory (any size when the system does not
// tell it).
bool fits(std::int64_t n);
// "The dense iteration matrix of n x n = e entries (b bytes) cannot be allocated", followed by
// ": the machine has m bytes of memory." when it is larger than that, else by ".".
std::string refusal(std::int64_t n);
// The refusal text when the matrix does not fit, else the empty text.
std::string refusalIfTooLarge(std::int64_t n);

}  // namespace densestorage
