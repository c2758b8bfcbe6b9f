#pragma once
// Message texts shared by the readers of the settings files.
#include <string>

// The version message of the workspace and user-configuration readers.
inline std::string settingsVersionMessage(const std::string& version, const std::string& expected)
{
    return "XML file version is " + version + " and it should be " + expected + "\n";
}
