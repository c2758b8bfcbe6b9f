#pragma once
// The text with which a start-up refuses a setting read from the environment: it names the
// setting and says what a valid value is, never the value itself.
#include <string>

// "Error: setting <variable> is not valid. <rule>"
std::string settingRefusal(const char* variable, const std::string& rule);
