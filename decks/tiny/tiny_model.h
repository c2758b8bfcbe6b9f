#pragma once
// The model of the tiny sample decks, one source for every variant, chosen when the deck is
// built by TESK_TINY_VARIANT. Storage, defaults and identity come from the variant's generated
// header.
// - SQRT, the smallest steady deck: the algebraic unknown Y with r0 = Y*Y - XIN.
// - ROBER, Robertson's kinetics: the states Y1, Y2, Y3 with rk = Yk'd - Yk' (the computed
//   derivatives in ldr).
// - ROBER_DAE, its DAE form: the states Y1, Y2 as in ROBER (Y3 taken from the unknowns) and
//   Y3, the algebraic unknown of box 1, with r2 = (Y1 - 1) + Y2 + Y3. Box 1 is solved in the
//   residue hook when the evaluation asks for it, as the turbojet deck solves its box.
// - BALL, a bouncing ball: the states H, V, X with H' = V, V' = -G, X' = -K*X; the WHEN
//   "H <= 0" (V := -E*V, H := 0, NBOUNCE += 1, TLAST := TIME; an impact slower than VMIN sets
//   V := 0 and REST := 1 instead, and from then on H' = V' = 0 and the WHEN does nothing), the
//   ZONE "V > 0" whose branch (RISING, FALLING) is DIR, and K set to K2 at TK2 by a timed
//   assignment when TK2 lies ahead.
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "tesk_fixture.h"

// TINY_VARIANT is the variant TESK_TINY_VARIANT names, for #if against the values below.
#define TINY_VARIANT_SQRT 1
#define TINY_VARIANT_ROBER 2
#define TINY_VARIANT_ROBER_DAE 3
#define TINY_VARIANT_BALL 4
#define TINY_JOIN_(a, b) a##b
#define TINY_JOIN(a, b) TINY_JOIN_(a, b)
#define TINY_VARIANT TINY_JOIN(TINY_VARIANT_, TESK_TINY_VARIANT)

class TINY_model : public INTEG_simula {
public:
    // Storage and defaults from the generated header, then initDefaults().
    TINY_model(bool ownManager = false, bool deck = false, const char* name = nullptr,
               const char* installDir = nullptr);

    // The experiment body: SQRT solves its steady point; the others integrate from the current
    // state, one communication interval per call when the run is a co-simulation instance.
    void runExperiment() override;
    // ROBER and ROBER_DAE integrate with DASSL, BALL with RK45 (tolerances 1e-10 unless set),
    // unless the experiment says otherwise.
    void initDefaultsExp() override;
    // The unknowns are read from x; d is never written.
    void fres(double* time, double* x, double* d, double* r) override;
    bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
    bool gcs(unsigned* length, unsigned* chunkLength, const char*** chunks) override;

    // White-box counts for the deck's tests.
    tesk_fixture_counts counters{};

#if TINY_VARIANT == TINY_VARIANT_BALL
    // The ball's event conditions: c[0] = H (WHEN 1, "H <= 0"), c[1] = V (ZONE 1, "V > 0").
    void constraints(double* time, double* values, double* x, double* v) override;
    void evalWhen(double* time, bool* whenTrue, bool* conditionState) override;
    void executeWhen(double* time, int when) override;
    void evalZones(double* time, int* branches, bool* conditionState) override;
    t_initEvent* initEvents(int& nConditions, int& nWhen, int& nZones, int& nRoots,
                            const char**& whenTexts, const char**& zoneTexts,
                            int*& zoneOffsets) override;
#endif

#if TINY_VARIANT == TINY_VARIANT_ROBER_DAE
    // The conservation residue of box 1 with Y3 = xb[0] at the Y1 and Y2 of the last residue
    // evaluation.
    void box1(int* n, double* xb, double* rb, int* flag);

protected:
    INTEG_functorFresAlg<TINY_model> m_box1{this, &TINY_model::box1};

private:
    // The species the box is solved at.
    double m_boxY1 = 0.0;
    double m_boxY2 = 0.0;
#endif
};
