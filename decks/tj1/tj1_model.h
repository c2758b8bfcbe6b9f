#pragma once
// The model of the TJ1 single-spool turbojet deck, written as generated model code is: storage,
// defaults and identity from the generated tesk_tj1_ids.h, the equations in the residue hook,
// the fuel-step and overspeed WHENs, the nozzle ZONE, the bound laws of T0 and P0, and the
// turbine/nozzle matching box (BETA, PRT) as a residue function of its own. The compressor and
// turbine maps are the constant tables cteT (filled by the generated set-up), interpolated
// linearly with linear extrapolation by the runtime's table functions.
//
// Unknowns: N, WFA (states), BETA, PRT (box 1). Residues: r0 = N'd - N', r1 = WFA'd - WFA' (the
// computed derivatives go into ldr, the given ones are never written), r2 = RFP, r3 = RW8.
#include <string>

#include "kernel/INTEG_simula.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "tesk_fixture.h"

class TJ1_model : public INTEG_simula {
public:

    // Storage and defaults from the generated header, then initDefaults(); the solver is not
    // created here.
    TJ1_model(bool ownManager = false, bool deck = false, const char* name = nullptr,
              const char* installDir = nullptr);

    std::string versionReport() override;
    // The experiment body. First the failure injection XFAIL 1 (the fatal report 244) or 2 (a
    // thrown std::runtime_error); then by XMODE (-1: 2 when the main model runs as a
    // co-simulation instance, else 0): 0 STEADY; 1 STEADY, then INTEG; 2 STEADY once (while
    // CSDONE is 0, which it then becomes 1), then INTEG_CINT; 3 INTEG from the current state.
    // Last, XFAIL 3: a write to the constant NDES, refused with a severity-8 report that stays
    // in the run's error list.
    void runExperiment() override;
    // IMETHOD RK4, NSTEPS 10, REL_ERROR and ABS_ERROR 1e-8 while they are negative, TOLERANCE
    // at most 1e-8, NL_STEP_REL 0.2 while it is off. TIME, TSTOP and CINT are left alone.
    void initDefaultsExp() override;
    // The base behaviour, then the bound laws of T0 and P0.
    void evalBoundsExp(double time) override;
    // BETA back to 0.5 outside [-0.5, 1.5], PRT back to 2.33 outside [1.05, 6].
    void initBlocks(double* x, double* d, double* time) override;
    // c0 = TIME - TSTEP, c1 = N - NLIM, c2 = PR8 - PRCRIT (PR8 of the last evaluation).
    void constraints(double* time, double* values, double* x, double* v) override;
    void evalWhen(double* time, bool* whenTrue, bool* conditionState) override;
    // WHEN 0: DWF := DWFSTEP. WHEN 1: LIMACT := TRUE, NLIMHIT += 1, ENGSTATE := "LIMITED".
    void executeWhen(double* time, int when) override;
    // Branch 0 (CHOKED) while the nozzle condition holds, else 1 (UNCHOKED).
    void evalZones(double* time, int* branches, bool* conditionState) override;
    t_initEvent* initEvents(int& nConditions, int& nWhen, int& nZones, int& nRoots,
                            const char**& whenTexts, const char**& zoneTexts,
                            int*& zoneOffsets) override;
    // Box 1 is solved first (from x[2], x[3], the solution written back there) when its force
    // flag is set, the integration method asked for the boxes to be solved, or the solver uses
    // the boxes; a box that does not converge is reported through endReportNoConvergence and
    // the point is evaluated at the unknowns as given.
    void fres(double* time, double* x, double* d, double* r) override;
    int sparseGetEquiv(int, int*) override { return -1; }
    bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
    bool gcs(unsigned* length, unsigned* chunkLength, const char*** chunks) override;

    // The residues {RFP, RW8} of box 1 with BETA = xb[0], PRT = xb[1] at the spool speed and
    // fuel flow captured by the last residue evaluation; the explicit variables belong to that
    // point afterwards.
    void box1(int* n, double* xb, double* rb, int* flag);

    // White-box counts for the deck's tests.
    tesk_fixture_counts counters{};

protected:
    // box1 as the residue function a steady solve of the box is given.
    INTEG_functorFresAlg<TJ1_model> m_box1{this, &TJ1_model::box1};

private:
    // T0 and P0 from the altitude, each while its boundary-use entry is 0.
    void applyBoundLaws();
    // The explicit variables of the point (the equations from T2 to SFC) with its nozzle
    // branch; the box residues are left in RFP and RW8.
    void evaluatePoint(double n, double wfa, double beta, double prt);

    // The spool speed and fuel flow the box is solved at.
    double m_boxN = 0.0;
    double m_boxWFA = 0.0;
};
