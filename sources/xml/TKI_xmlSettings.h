#pragma once
// The "simulation_settings" file: a root element "simulation_settings" with version "1.0" and
// one child element "setting" (attributes "id" and "value") per experiment setting.
#include <map>
#include <string>

class TKI_settingsExpFile;
class TKI_xmlNode;

// Reads the file into the settings table; problems are appended to errors. False for an empty
// file name, a file that cannot be read or parsed, a wrong root or version, or a "setting"
// without "id" or "value".
bool readSimulationSettings(const std::string& fileName, TKI_settingsExpFile& settings,
                            std::string& errors);

// Stores the "id" and "value" of every "setting" child of node in table (a later id replaces an
// earlier one); other children are passed over. False at the first "setting" that lacks one
// of them (its message appended to messages; pairs stored before it stay).
bool readXmlSettings(TKI_xmlNode* node, std::map<std::string, std::string>& table,
                     std::string& messages);
