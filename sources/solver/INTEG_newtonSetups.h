#pragma once
// The Newton set-ups the equation solver keeps between the solves of its algebraic systems: per
// system (box number and box flag) the Newton solver built from the record fillSolverInfo fills,
// made ready again (INTEG_NewtonRaphson::restart) for the next solve of that system, and built
// afresh as soon as anything fillSolverInfo reads differs from what it read then.
//
// Rules a caller must know:
// - What the record depends on is compared on every use: the number of unknowns, the model's
//   experiment settings (DEBUG_LEVEL, TOLTYPE, TOLERANCE, MAXITER, MAXFEVAL, MAXJACEVAL,
//   MAXBROYDEN, NL_DX_ABS, NL_DX_REL, NL_STEP_ABS, NL_STEP_REL), the solver's residue and Jacobian
//   settings (through INTEG_solver::settingsVersion), the names of the unknowns and residues
//   (the frozen states, the extra-equation names, the residue boxes, the model's vectors and
//   the number of symbols, which are fixed once the model is loaded).
// - A set-up in use is never handed out twice: a solve of the same system inside its own solve
//   gets a Newton solver of its own, made for it and dropped after it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MVC/MVC_symbolEntry.h"

class INTEG_NewtonRaphson;
class INTEG_solver;

class INTEG_newtonSetups {
public:
    INTEG_newtonSetups();
    INTEG_newtonSetups(const INTEG_newtonSetups&) = delete;
    INTEG_newtonSetups& operator=(const INTEG_newtonSetups&) = delete;
    ~INTEG_newtonSetups();

    // A Newton solver for the system while the lease lives, as freshly built from
    // fillSolverInfo(box, n, boxFlag) with the solver; its functor and debug face still to set.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        INTEG_NewtonRaphson& newton() const { return *m_newton; }
        // Whether the solver was built for this solve (false: kept from an earlier one).
        bool built() const { return m_built; }

    private:
        friend class INTEG_newtonSetups;
        Lease(INTEG_NewtonRaphson* newton, bool* inUse, std::unique_ptr<INTEG_NewtonRaphson> own, bool built);
        INTEG_NewtonRaphson* m_newton;
        bool* m_inUse;
        std::unique_ptr<INTEG_NewtonRaphson> m_own;
        bool m_built;
    };

    Lease acquire(INTEG_solver& solver, int box, int n, bool boxFlag);
    // Every kept set-up dropped.
    void clear();
    // How many systems have a kept set-up.
    std::size_t size() const { return m_setups.size(); }

private:
    // What fillSolverInfo read when the set-up was built.
    struct t_key {
        int box = 0;
        bool boxFlag = false;
        int n = 0;
        int ints[6] = {};
        double reals[5] = {};
        std::uint64_t settingsVersion = 0;
        const void* settingMaps[2] = {nullptr, nullptr};
        const double* values = nullptr;
        int counts[3] = {};
        std::size_t symbols = 0;
        std::vector<t_residueBox> boxes;
        std::vector<std::int32_t> frozen;
        std::vector<std::string> extraUnknowns;
        std::vector<std::string> extraResidues;
    };
    struct t_setup {
        t_key key;
        std::unique_ptr<INTEG_NewtonRaphson> newton;
        bool inUse = false;
    };
    static void fillKey(t_key& key, INTEG_solver& solver, int box, int n, bool boxFlag);
    static bool sameKey(const t_key& key, INTEG_solver& solver, int box, int n, bool boxFlag);
    static std::unique_ptr<INTEG_NewtonRaphson> build(INTEG_solver& solver, int box, int n, bool boxFlag);

    std::vector<std::unique_ptr<t_setup>> m_setups;
};
