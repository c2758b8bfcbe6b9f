#pragma once
// The runtime's two AES keys. Every reader and writer of encrypted runtime data (XML values,
// maps, symbol tables, deck files, matrix texts) keys its TKI_crypto_aes with
// builtinAesKeyText(); the deck cardpack container as a whole is keyed with cardpackKeyText().
// Each key has a built-in default that a setting replaces. The key texts are never logged,
// printed or stored; callers build them when they need them and wipe them after use.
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

// Name of the environment variable that replaces the default cardpack container key: 32, 48 or
// 64 hexadecimal digits.
extern const char* const kCardpackKeyVariable;

// The default cardpack container key: four fixed 32-bit values written "%X%X%X%X" (32
// hexadecimal digits; no value has a leading zero digit). Assembled anew on every call.
std::string makeDefaultCardpackKey();

// The key text of the cardpack container, for the deck start-up that loads a cardpack and for
// the generator that writes one: the value of kCardpackKeyVariable when it is set and not
// empty, otherwise makeDefaultCardpackKey(). Validated like builtinAesKeyText(): an invalid
// value is passed on as it is, so that setKey rejects it and the load fails.
std::string cardpackKeyText();

// Whether a key text is 32, 48 or 64 hexadecimal digits (either case).
bool isValidAesKeyText(const std::string& text);

// Why the value of a key setting (kAesKeyVariable or kCardpackKeyVariable) cannot be used:
// "Error: setting <name> is not valid. " and what a valid value is; "" when the setting is
// unset, empty or valid. The value itself is never part of the text.
std::string keySettingRefusal(const char* variable);

// The refusal of the first of the two key settings that is not valid; "" when both can be used.
// Start-ups check it before they read anything encrypted.
std::string keySettingsRefusal();
