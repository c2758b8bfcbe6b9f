#pragma once
// What the .ppr store must give for any bytes: the fuzz target runs this check on generated
// files, and the report tests replay the kept corpus through it. It answers "" when every rule
// held, else the rule that broke. The store reads a file by path, so the bytes are written to
// `scratch` first.
#include <cstdio>
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "reports/MVC_postProcessPpr.h"

namespace fuzzchecks {

inline bool quietScreen(const char*, bool) { return true; }

inline std::string checkPprStore(const std::string& bytes, const std::string& scratch)
{
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (file == nullptr) return "the scratch file cannot be written";
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!written) return "the scratch file cannot be written";

    MVC_postProcessPpr store("fuzz");
    store.outputSetFunction(&quietScreen);
    if (!store.open(scratch)) {
        if (!store.symbolMap.empty() || !store.varNames.empty()) return "a failed open kept variables";
        if (!enumerationLabels.empty()) return "a failed open kept enumeration labels";
        return "";
    }
    store.periodLabels();
    const int status = store.readAllPeriods();
    if (status < 1 || status > 14) return "readAllPeriods gave a status outside 1..14";
    // Every value of the last row read, texts from the pool among them.
    for (auto& entry : store.symbolMap) entry.second->value();
    int unused = 0;
    const int row = store.readRow(unused);
    if (row < 1 || row > 14) return "readRow gave a status outside 1..14";
    return "";
}

}  // namespace fuzzchecks
