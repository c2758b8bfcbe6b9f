#include "core/TKI_aesKey.h"

#include <cstdint>

#include "platform/environment.h"

const char* const kAesKeyVariable = "ZELINT_AES_KEY";

namespace {

// The four parts of the built-in key. Each has eight hexadecimal digits, so the key text has 32.
// Every build that must read data written by another needs the same values.
const std::uint32_t kBuiltinKeyParts[4] = {0x7C3E91A5u, 0xB42D6F08u, 0x5E90C3D7u, 0x9A16E24Bu};

// Appends a value in upper-case hexadecimal without leading zeros, as "%X" writes it.
void appendHex(std::string& text, std::uint32_t value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    int shift = 28;
    while (shift > 0 && ((value >> shift) & 0xf) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) text.push_back(kDigits[(value >> shift) & 0xf]);
}

}  // namespace

std::string makeBuiltinAesKey()
{
    std::string key;
    key.reserve(32);
    for (const std::uint32_t part : kBuiltinKeyParts) appendHex(key, part);
    return key;
}

std::string builtinAesKeyText()
{
    std::string value;
    if (platform::getEnvironmentVariable(kAesKeyVariable, value) && !value.empty()) return value;
    return makeBuiltinAesKey();
}
