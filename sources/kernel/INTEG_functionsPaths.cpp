// File names given by model code, turned into the paths to open.
#include "kernel/INTEG_functions.h"

#include "core/TKI_pathText.h"

std::string INTEG_functions::expandFilePath(const std::string& name)
{
    // For now every name is taken as it stands, with '/' separators: this is the whole answer
    // for an object without a main model. Resolution through the main model's manager
    // (variables between '%', library folders between '@', the destination folder for relative
    // names) is added together with the path resolution.
    std::string path = name;
    normalizePathSeparators(path);
    return path;
}
