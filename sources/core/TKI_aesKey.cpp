#include "core/TKI_aesKey.h"

#include <cstdint>

#include "core/TKI_settingRefusal.h"
#include "platform/environment.h"

const char* const kAesKeyVariable = "ZELINT_AES_KEY";
const char* const kCardpackKeyVariable = "ZELINT_CARDPACK_KEY";

namespace {

// The four parts of the built-in key. Each has eight hexadecimal digits, so the key text has 32.
// Every build that must read data written by another needs the same values.
const std::uint32_t kBuiltinKeyParts[4] = {0x7C3E91A5u, 0xB42D6F08u, 0x5E90C3D7u, 0x9A16E24Bu};

// The four parts of the default cardpack key, likewise eight digits each. Every cardpack written
// under the default key (the sample decks' built-in ones among them) needs the same values.
const std::uint32_t kCardpackKeyParts[4] = {0xD35A7E91u, 0x6B0C4F28u, 0xA9E1573Cu, 0x4F86B2D5u};

// Appends a value in upper-case hexadecimal without leading zeros, as "%X" writes it.
void appendHex(std::string& text, std::uint32_t value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    int shift = 28;
    while (shift > 0 && ((value >> shift) & 0xf) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) text.push_back(kDigits[(value >> shift) & 0xf]);
}

std::string keyFromParts(const std::uint32_t (&parts)[4])
{
    std::string key;
    key.reserve(32);
    for (const std::uint32_t part : parts) appendHex(key, part);
    return key;
}

// What a valid value of each key setting is.
const char* const kAesKeyRule =
    "It is the runtime's AES key as 32, 48 or 64 hexadecimal digits (AES-128, -192 or -256), or "
    "unset for the built-in key";
const char* const kCardpackKeyRule =
    "It is the key of the deck cardpack as 32, 48 or 64 hexadecimal digits, or unset for the "
    "default cardpack key";

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The setting's value when it is set and not empty, else the default.
std::string keyFromSetting(const char* variable, const std::uint32_t (&defaultParts)[4])
{
    std::string value;
    if (platform::getEnvironmentVariable(variable, value) && !value.empty()) return value;
    return keyFromParts(defaultParts);
}

}  // namespace

std::string makeBuiltinAesKey()
{
    return keyFromParts(kBuiltinKeyParts);
}

std::string builtinAesKeyText()
{
    return keyFromSetting(kAesKeyVariable, kBuiltinKeyParts);
}

std::string makeDefaultCardpackKey()
{
    return keyFromParts(kCardpackKeyParts);
}

std::string cardpackKeyText()
{
    return keyFromSetting(kCardpackKeyVariable, kCardpackKeyParts);
}

bool isValidAesKeyText(const std::string& text)
{
    if (text.size() != 32 && text.size() != 48 && text.size() != 64) return false;
    for (const char c : text) {
        if (!isHexDigit(c)) return false;
    }
    return true;
}

std::string keySettingRefusal(const char* variable)
{
    std::string value;
    if (!platform::getEnvironmentVariable(variable, value) || value.empty()) return std::string();
    const bool valid = isValidAesKeyText(value);
    // The value is a key: it leaves no copy behind.
    value.assign(value.size(), '0');
    if (valid) return std::string();
    const bool aes = std::string(variable) == kAesKeyVariable;
    return settingRefusal(variable, aes ? kAesKeyRule : kCardpackKeyRule);
}

std::string keySettingsRefusal()
{
    std::string refusal = keySettingRefusal(kAesKeyVariable);
    if (refusal.empty()) refusal = keySettingRefusal(kCardpackKeyVariable);
    return refusal;
}
