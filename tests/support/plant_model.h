#pragma once
// A small plant for the solver's queries and the model object's property records, built from
// the partition symbol table fixture "plant" (tests/MVC/data/partition_tables/plant.xml) as
// generated code hands it over:
// - states S2 (dyn 0) and S1 (dyn 1, traced, also known as SA) with derivatives S2' and S1',
//   algebraic unknowns A1 (dyn 2) and A0 (dyn 3); the residue boxes -1 (ordinals 1, 3, 5, 6 from
//   dyn 0) and 1 (ordinals 5 and 9 from dyn 2: the second names E, not A0);
// - B (BOUNDARY, kg, range [0, 10], station stB, alias bnd, deck input PUBLIC, bound equation),
//   D (DATA_VAR, stored, not editable), E (EXPLICIT, the ZONE 0 variable), K (CTE, 101325 Pa),
//   EV and EVA (EXPERIMENT_VAR; EV deck input PUBLIC and output PRIVATE, EVA aliased xa),
//   N (INTEGER), MODE (t_mode: OFF, ON), FLAG (BOOLEAN), LABEL (STRING, deck output PUBLIC),
//   V (REAL[3], alias P), PLANT.T (REAL, the library is PLANT);
// - equation texts "[1] A1 - A0 = 0" (A1, A0), "[2] S1' = -S1" (S1'), "[3] E = IF B > 0 THEN
//   2 ELSE 1" (E, ZONE 0).
// solver() creates the solver and builds its symbol lists.
#include "kernel/INTEG_simula.h"
#include "partition_table_model.h"
#include "solver/INTEG_solver.h"

namespace testsupport {

class PlantModel : public PartitionTableModel {
public:
    PlantModel() : PartitionTableModel(encryptedTable("plant"), 48)
    {
        libraryName = "PLANT";
        nStates = 2;
        frozenStates = allocInts(nStates);
        nZones = 1;
        zoneBranches = allocInts(nZones);
        setMainModelPtr(this);
    }

    double isMathModel() override { return math ? 1.0 : 0.0; }

    INTEG_solver& solver()
    {
        INTEG_solver* solver = getSolver();
        solver->buildSymbols();
        return *solver;
    }

    // Reports of fatal entries throw (false: they return to the caller).
    bool math = true;
};

}  // namespace testsupport
