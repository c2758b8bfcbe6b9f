#pragma once
// A table named "T" (or a map named "M") owned by a main model that records its reports without
// throwing and whose screen is captured; the table's model admits DBG2 lines.
#include <string>
#include <vector>

#include "../core/INTEG_testModel.h"
#include "tables/INTEG_table.h"
#include "tables/MAP.h"

// The codes of the reports a model recorded so far.
inline std::vector<int> recordedCodes(const TestMathModel& model)
{
    std::vector<int> list;
    for (const t_recordedResult& r : model.results) list.push_back(r.code);
    return list;
}

struct OwnedTable {
    OwnedTable()
    {
        model.math = false;
        model.m_debugLevel = 2;
        table.m_name = "T";
        capturedScreen().clear();
    }

    std::vector<int> codes() const { return recordedCodes(model); }

    TestMathModel model;
    INTEG_table table{&model};
};

struct OwnedMap {
    OwnedMap()
    {
        model.math = false;
        map.m_name = "M";
        capturedScreen().clear();
    }
    std::vector<int> codes() const { return recordedCodes(model); }

    TestMathModel model;
    MAP map{&model};
};
