// The regrowth of the unknowns' vectors, with every holder of an address into them moved along.
#include <algorithm>

#include "MVC/MVC_addressMove.h"
#include "deck/INTEG_deck.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

bool INTEG_simula::regrowUnknownVectors(int length, int keepUnknowns, int keepDerivatives)
{
    keepUnknowns = std::max(keepUnknowns, 0);
    keepDerivatives = std::max(keepDerivatives, 0);
    if (length < 1 || length < keepUnknowns || length < keepDerivatives) return false;
    double** vectors[4] = {&dyn, &res, &der, &ldr};
    const int kept[4] = {keepUnknowns, keepUnknowns, keepDerivatives, keepDerivatives};
    double* grown[4] = {};
    MVC_addressMoves moves;
    for (int v = 0; v < 4; ++v) {
        grown[v] = allocReals(length);
        double* old = *vectors[v];
        if (old == nullptr) continue;
        std::copy(old, old + kept[v], grown[v]);
        // Every vector holds at least the unknowns: an entry of a value that is not kept points
        // into the new vector all the same, never into the freed one.
        const int span = std::min(length, std::max(kept[v], nUnknowns));
        moves.push_back({old, static_cast<std::size_t>(span) * sizeof(double), grown[v]});
    }
    // The holders move while the old blocks still exist; then the blocks go.
    INTEG_solver* solver = getSolver();
    solver->moveValueAddresses(moves);
    if (solver->deck != nullptr) solver->deck->moveValueAddresses(moves);
    if (solver->timedAssigns != nullptr) solver->timedAssigns->moveTargets(moves);
    for (int v = 0; v < 4; ++v) {
        delete[] *vectors[v];
        *vectors[v] = grown[v];
    }
    return true;
}
