#pragma once
// A table named "T" owned by a main model that records its reports without throwing and whose
// screen is captured; the debug level admits DBG2 lines.
#include <string>
#include <vector>

#include "../core/INTEG_testModel.h"
#include "tables/INTEG_table.h"

struct OwnedTable {
    OwnedTable()
    {
        model.math = false;
        model.m_debugLevel = 2;
        table.m_name = "T";
        capturedScreen().clear();
    }

    // The codes of the reports recorded so far.
    std::vector<int> codes() const
    {
        std::vector<int> list;
        for (const t_recordedResult& r : model.results) list.push_back(r.code);
        return list;
    }

    TestMathModel model;
    INTEG_table table{&model};
};
