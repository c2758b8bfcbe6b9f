#pragma once
// The form in which the runtime hands a UTF-8 path to the operating system: the bytes as they
// are, with '\' accepted as a separator and written as '/'.
#include <string>

// True when the text can be handed to the system: valid UTF-8 without a zero byte.
bool isSystemText(const std::string& text);

// False (and `systemPath` empty) when the path is not valid UTF-8 or holds a zero byte;
// otherwise `systemPath` is the path with every separator written as '/'.
bool toSystemPath(const std::string& path, std::string& systemPath);
