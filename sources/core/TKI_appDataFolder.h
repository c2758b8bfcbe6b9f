#pragma once
// The user's application-data folder, under which every installation keeps its per-user files.
#include <string>

// The first non-empty of the environment variables "APPDATA" and "XDG_CONFIG_HOME", else
// "$HOME/.config" when "HOME" is not empty; true when one of them gave a folder, otherwise false
// and `folder` empty. The folder is returned as the variable holds it.
bool getAppDataFolder(std::string& folder);
