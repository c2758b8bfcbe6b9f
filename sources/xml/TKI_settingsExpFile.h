#pragma once
// The table of experiment settings: named text values that decide how an experiment runs
// (active output programmes, the folder of local experiments, the report column separator, and
// the reaction to bad operations, NaN or infinite values and range violations), with the
// built-in default of every key. It stores texts only; it reads no file and interprets nothing.
#include <map>
#include <string>

class TKI_settingsExpFile {
public:
    TKI_settingsExpFile() = default;

    // Adds each built-in default whose key is not in the table yet; always true.
    bool init();
    // Adds an absent key; a present one gets the value only with overwrite. Always true.
    bool setSetting(const std::string& key, const std::string& value, bool overwrite);
    // A present key: value := its value, true. An absent key: false, value untouched.
    bool getSetting(const std::string& key, std::string& value) const;
    // Copies every entry into target in key order: absent keys are inserted, present ones are
    // replaced only with overwrite. False for a null target.
    bool copyTo(std::map<std::string, std::string>* target, bool overwrite) const;

    // key -> value, in plain byte order of the keys.
    std::map<std::string, std::string> settings;
};
