// The regrowth of a model's unknowns' vectors on the partition table fixture "engine" (X and Z
// states with their derivatives X' and Z', K an experiment constant elsewhere): the values kept,
// every symbol entry into the vectors moved with them (the names, the entries an entry
// replaced, the look-up by address; Z' too, whose value this regrowth does not keep), a pending
// time event of a state landing in the new vector, and nothing else touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "partition_table_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::PartitionTableModel;

namespace {

// Where an address lies: the vector ("dyn", "der", "ldr", "res") and the position, or "" when
// it lies in none of them.
std::pair<std::string, long> placeOf(const INTEG_simula& model, const void* address, int length)
{
    const std::pair<const char*, const double*> vectors[4] = {
        {"dyn", model.dyn}, {"der", model.der}, {"ldr", model.ldr}, {"res", model.res}};
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const auto& v : vectors) {
        const auto begin = reinterpret_cast<std::uintptr_t>(v.second);
        if (v.second != nullptr && at >= begin && at < begin + length * sizeof(double))
            return {v.first, static_cast<long>((at - begin) / sizeof(double))};
    }
    return {"", -1};
}

}  // namespace

TEST(UnknownVectors, RegrowthMovesEveryHolderOfAnAddressIntoTheVectors)
{
    PartitionTableModel model(testsupport::encryptedTable("engine"), 512);
    model.partitionName = "engine";
    model.nStates = 2;
    INTEG_solver* solver = model.getSolver();
    solver->buildSymbols();
    for (int i = 0; i < 4; ++i) {
        model.dyn[i] = 1.5 + i;
        model.res[i] = -1.0 - i;
    }
    model.der[0] = 0.25;
    model.der[1] = 0.75;
    model.ldr[0] = 0.5;

    // Every entry (and every entry it replaced) whose value lies in the four vectors.
    std::map<std::string, std::vector<std::pair<std::string, long>>> places;
    for (const auto& item : solver->symbolMap) {
        for (MVC_symbol_info* e = item.second; e != nullptr; e = e->previousEntry()) {
            const auto place = placeOf(model, e->valueAddress(), 4);
            if (!place.first.empty()) places[item.first].push_back(place);
        }
    }
    for (const char* name : {"X", "X'", "Z", "Z'"}) EXPECT_EQ(places.count(name), 1u) << name;
    MVC_symbol_info* constant = solver->findSymbol("K");
    ASSERT_NE(constant, nullptr);
    void* constantAddress = constant->deckVarValueAddress();
    ASSERT_TRUE(solver->addTimeEvent(0.0, 1.0, "X", "7.5", 1, "event", ""));
    EXPECT_EQ(solver->findSymbolByAddress(model.dyn), solver->findSymbol("X"));

    const double* oldDyn = model.dyn;
    ASSERT_TRUE(model.regrowUnknownVectors(12, 4, 1));
    EXPECT_NE(model.dyn, oldDyn);
    EXPECT_EQ(std::vector<double>(model.dyn, model.dyn + 12),
              (std::vector<double>{1.5, 2.5, 3.5, 4.5, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<double>(model.res, model.res + 5), (std::vector<double>{-1, -2, -3, -4, 0}));
    EXPECT_EQ(std::vector<double>(model.der, model.der + 3), (std::vector<double>{0.25, 0, 0}));
    EXPECT_EQ(std::vector<double>(model.ldr, model.ldr + 3), (std::vector<double>{0.5, 0, 0}));

    for (const auto& item : places) {
        SCOPED_TRACE(item.first);
        std::vector<std::pair<std::string, long>> now;
        for (MVC_symbol_info* e = solver->findSymbol(item.first); e != nullptr; e = e->previousEntry())
            now.push_back(placeOf(model, e->valueAddress(), 12));
        EXPECT_EQ(now, item.second);
    }
    EXPECT_EQ(model.getValueReal("X"), 1.5);
    EXPECT_EQ(model.getValueReal("X'"), 0.25);
    EXPECT_EQ(model.getValueReal("Z'"), 0.0);
    EXPECT_EQ(solver->findSymbolByAddress(model.dyn), solver->findSymbol("X"));
    EXPECT_EQ(solver->getDynamicVarName(0, -1), "X");
    EXPECT_EQ(constant->deckVarValueAddress(), constantAddress);

    // The time event writes the state where it now lives.
    EXPECT_TRUE(solver->timedAssigns->executeTimedAssign(solver, 1.0));
    EXPECT_EQ(model.dyn[0], 7.5);

    // Nothing moves for a length that cannot hold what is kept.
    const double* kept = model.dyn;
    EXPECT_FALSE(model.regrowUnknownVectors(3, 4, 1));
    EXPECT_FALSE(model.regrowUnknownVectors(0, 0, 0));
    EXPECT_EQ(model.dyn, kept);
}
