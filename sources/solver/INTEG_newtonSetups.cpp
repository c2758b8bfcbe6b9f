/*
 * Keeps up to one Newton solver per pair of box number and box flag and lends it out through a
 * lease. acquire looks the pair up, compares the stored key with the solver's present state, and
 * then either restarts the kept object or refreshes the key and builds a new one. The lease points
 * at the set-up's inUse flag and clears it on destruction, which makes the set-up available again.
 * fillKey and sameKey must cover the same fields, so a new input of fillSolverInfo has to be added
 * to both.
 */
#include "solver/INTEG_newtonSetups.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "nonlinear/INTEG_newtonRecords.h"
#include "solver/INTEG_solver.h"

namespace {

// The experiment settings fillSolverInfo reads, integers and reals.
void readSettings(const INTEG_simula& m, int ints[6], double reals[5])
{
    ints[0] = m.m_debugLevel;
    ints[1] = m.TOLTYPE;
    ints[2] = m.MAXITER;
    ints[3] = m.MAXFEVAL;
    ints[4] = m.MAXJACEVAL;
    ints[5] = m.MAXBROYDEN;
    reals[0] = m.TOLERANCE;
    reals[1] = m.NL_DX_ABS;
    reals[2] = m.NL_DX_REL;
    reals[3] = m.NL_STEP_ABS;
    reals[4] = m.NL_STEP_REL;
}

// Gives 0 for a null array or a negative nStates, so the pointer range in fillKey and the cast to
// size_t in sameKey stay valid.
int frozenCount(const INTEG_simula& m)
{
    return m.frozenStates != nullptr ? std::max(m.nStates, 0) : 0;
}

}  // namespace

INTEG_newtonSetups::INTEG_newtonSetups() = default;
INTEG_newtonSetups::~INTEG_newtonSetups() = default;

INTEG_newtonSetups::Lease::Lease(INTEG_NewtonRaphson* newton, bool* inUse, std::unique_ptr<INTEG_NewtonRaphson> own,
                                 bool built)
    : m_newton(newton), m_inUse(inUse), m_own(std::move(own)), m_built(built)
{
}

INTEG_newtonSetups::Lease::Lease(Lease&& other) noexcept
    : m_newton(other.m_newton), m_inUse(other.m_inUse), m_own(std::move(other.m_own)), m_built(other.m_built)
{
    // The moved-from lease must not clear the flag when it dies, or the set-up would look free
    // while the new lease still uses it.
    other.m_inUse = nullptr;
}

INTEG_newtonSetups::Lease::~Lease()
{
    if (m_inUse != nullptr) *m_inUse = false;
}

void INTEG_newtonSetups::clear()
{
    // Leases of kept set-ups must have ended, because they point into the objects destroyed here.
    m_setups.clear();
}

void INTEG_newtonSetups::fillKey(t_key& key, INTEG_solver& solver, int box, int n, bool boxFlag)
{
    const INTEG_simula& m = *solver.owner;
    key.box = box;
    key.boxFlag = boxFlag;
    key.n = n;
    readSettings(m, key.ints, key.reals);
    key.settingsVersion = solver.settingsVersion;
    // Only the map addresses are stored; a change of their contents shows through settingsVersion.
    key.settingMaps[0] = solver.residueSettings.get();
    key.settingMaps[1] = solver.jacobianSettings.get();
    key.values = m.dyn;
    key.counts[0] = m.nUnknowns;
    key.counts[1] = m.nStates;
    key.counts[2] = m.nExtraEquations;
    key.symbols = solver.symbolMap.size();
    key.boxes = solver.residueBoxes;
    key.frozen.assign(m.frozenStates, m.frozenStates + frozenCount(m));
    key.extraUnknowns = solver.extraUnknownNames;
    key.extraResidues = solver.extraResidueNames;
}

bool INTEG_newtonSetups::sameKey(const t_key& key, INTEG_solver& solver, int box, int n, bool boxFlag)
{
    const INTEG_simula& m = *solver.owner;
    if (key.box != box || key.boxFlag != boxFlag || key.n != n) return false;
    int ints[6];
    double reals[5];
    readSettings(m, ints, reals);
    // The reals bit for bit: a NaN setting is the same setting.
    if (std::memcmp(ints, key.ints, sizeof ints) != 0 || std::memcmp(reals, key.reals, sizeof reals) != 0)
        return false;
    if (key.settingsVersion != solver.settingsVersion || key.settingMaps[0] != solver.residueSettings.get() ||
        key.settingMaps[1] != solver.jacobianSettings.get())
        return false;
    if (key.values != m.dyn || key.counts[0] != m.nUnknowns || key.counts[1] != m.nStates ||
        key.counts[2] != m.nExtraEquations || key.symbols != solver.symbolMap.size())
        return false;
    // Equal sizes are needed first, since the loop reads both vectors with the same index.
    if (key.boxes.size() != solver.residueBoxes.size()) return false;
    for (std::size_t b = 0; b < key.boxes.size(); ++b) {
        const t_residueBox &kept = key.boxes[b], &now = solver.residueBoxes[b];
        if (kept.boxNumber != now.boxNumber || kept.residueOffset != now.residueOffset ||
            kept.residueIds != now.residueIds)
            return false;
    }
    const std::size_t frozen = static_cast<std::size_t>(frozenCount(m));
    // The size test keeps memcmp inside both arrays, and the test for more than 0 keeps a null
    // frozenStates away from it. With 3 states, 12 bytes are compared.
    if (key.frozen.size() != frozen ||
        (frozen > 0 && std::memcmp(key.frozen.data(), m.frozenStates, frozen * sizeof(std::int32_t)) != 0))
        return false;
    return key.extraUnknowns == solver.extraUnknownNames && key.extraResidues == solver.extraResidueNames;
}

std::unique_ptr<INTEG_NewtonRaphson> INTEG_newtonSetups::build(INTEG_solver& solver, int box, int n, bool boxFlag)
{
    INTEG_solver_info info;
    solver.fillSolverInfo(info, box, n, boxFlag);
    return std::make_unique<INTEG_NewtonRaphson>(info, &solver);
}

INTEG_newtonSetups::Lease INTEG_newtonSetups::acquire(INTEG_solver& solver, int box, int n, bool boxFlag)
{
    t_setup* setup = nullptr;
    for (const auto& entry : m_setups) {
        if (entry->key.box == box && entry->key.boxFlag == boxFlag) {
            setup = entry.get();
            break;
        }
    }
    if (setup != nullptr && setup->inUse) {
        std::unique_ptr<INTEG_NewtonRaphson> own = build(solver, box, n, boxFlag);
        // Taken before the move below, after which own is empty.
        INTEG_NewtonRaphson* newton = own.get();
        // The null flag pointer keeps this lease's end from marking the outer solve's set-up as
        // free; the lease owns the solver and destroys it.
        return Lease(newton, nullptr, std::move(own), true);
    }
    if (setup == nullptr) {
        m_setups.push_back(std::make_unique<t_setup>());
        setup = m_setups.back().get();
        setup->key.box = box;
        setup->key.boxFlag = boxFlag;
    }
    bool built = false;
    if (setup->newton != nullptr && sameKey(setup->key, solver, box, n, boxFlag)) {
        setup->newton->restart();
    } else {
        // The key first: fillSolverInfo reads the state the key describes.
        fillKey(setup->key, solver, box, n, boxFlag);
        // Dropped before the build, because the key is already the new one: if build throws, the
        // null pointer makes the next acquire build again instead of restarting an outdated
        // solver.
        setup->newton.reset();
        setup->newton = build(solver, box, n, boxFlag);
        built = true;
    }
    // Set only once the restart or build has succeeded, so an exception leaves the set-up free.
    setup->inUse = true;
    // The flag's address survives growth of m_setups, because the vector holds pointers and the
    // t_setup objects themselves don't move.
    return Lease(setup->newton.get(), &setup->inUse, nullptr, built);
}
