#pragma once
// The runtime's AES key. Every reader and writer of encrypted runtime data (XML values, maps,
// symbol tables, deck files, matrix texts) keys its TKI_crypto_aes with builtinAesKeyText().
// The key text is never logged, printed or stored; callers build it when they need it.
#include <string>

// Name of the environment variable that replaces the built-in key: 32, 48 or 64 hexadecimal
// digits (AES-128, -192 or -256).
extern const char* const kAesKeyVariable;

// The built-in default key: four fixed 32-bit values written "%X%X%X%X" (32 hexadecimal
// digits). Assembled anew on every call; never stored whole.
std::string makeBuiltinAesKey();

// The key text every user hands to TKI_crypto_aes::setKey: the value of the environment
// variable kAesKeyVariable when it is set and not empty, otherwise makeBuiltinAesKey().
// A value that is not a valid key is passed on as it is, so that setKey rejects it (with its
// message) rather than silently falling back to the default key.
std::string builtinAesKeyText();
