#pragma once
// The operating system's source of cryptographically strong random bytes.
#include <cstddef>

namespace platform {

// Fills `count` bytes. False when the system source could not deliver them all (the buffer may
// then hold some random bytes but must not be used).
bool fillRandomBytes(void* buffer, std::size_t count);

}  // namespace platform
