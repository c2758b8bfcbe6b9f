#pragma once
// The variables of the benchmarks' large models: "C<i % 97>.V<i>", a REAL stored at position i
// of "unkR" (or of another vector), added to the model's symbols with its value at the address
// given.
#include <string>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbolEntry.h"

inline std::string benchVariableName(int i)
{
    return "C" + std::to_string(i % 97) + ".V" + std::to_string(i);
}

inline void addBenchVariable(MVC_modelDyn& model, int i, int category, double* value,
                             const char* storage = "unkR")
{
    const std::string name = benchVariableName(i);
    t_symbolEntry record;
    record.name = name.c_str();
    record.typeText = "REAL";
    record.storageArray = storage;
    record.storageIndex = i;
    record.category = category;
    model.addSymbolEntry(record, value);
}
