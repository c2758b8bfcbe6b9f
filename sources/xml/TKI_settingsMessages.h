#pragma once
// Texts shared by the readers and the writer of the settings files: the XML names that more than
// one of them uses, and the messages.
#include <string>

// Roots and versions of the two XML forms of the user configuration (the older root also stands
// at the top of the older workspace files).
constexpr const char* settingsUserConfigRoot = "userconfig";
constexpr const char* settingsUserConfigVersion = "1.1";
constexpr const char* settingsOlderRoot = "simuConfig";
constexpr const char* settingsOlderVersion = "1.0";

// The root of the workspace files, and the element that holds a whole workspace in the older
// forms.
constexpr const char* settingsWorkspaceElement = "workspace";

// Elements and attributes of the user configuration, read and written.
constexpr const char* settingsWorkspaceActiveElement = "workspace_active";
constexpr const char* settingsSetVariableElement = "setVariable";
constexpr const char* settingsPathAttribute = "path";
constexpr const char* settingsWorkingLibAttribute = "workingLib";
constexpr const char* settingsNameAttribute = "name";
constexpr const char* settingsValueAttribute = "value";
constexpr const char* settingsVersionAttribute = "version";

// The version message of the workspace and user-configuration readers.
inline std::string settingsVersionMessage(const std::string& version, const std::string& expected)
{
    return "XML file version is " + version + " and it should be " + expected + "\n";
}
