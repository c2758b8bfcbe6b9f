// The tiny sample decks' model (see tiny_model.h).
#include "tiny_model.h"

#include <string>

#include "tesk_box.h"
#include "tesk_experiment.h"
#include "tesk_model.h"

// Each variant has its generated header.

#if TINY_VARIANT == TINY_VARIANT_SQRT
#include "tesk_sqrt_ids.h"
namespace deck = tesk_sqrt;
#elif TINY_VARIANT == TINY_VARIANT_ROBER
#include "tesk_rober_ids.h"
namespace deck = tesk_rober;
#elif TINY_VARIANT == TINY_VARIANT_ROBER_DAE
#include "tesk_rober_dae_ids.h"
namespace deck = tesk_rober_dae;
#elif TINY_VARIANT == TINY_VARIANT_BALL
#include "tesk_ball_ids.h"
namespace deck = tesk_ball;
#else
#error "TESK_TINY_VARIANT names no tiny deck"
#endif

TINY_model::TINY_model(bool ownManager, bool deckModel, const char* name, const char* installDir)
    : INTEG_simula(ownManager, deckModel, name, installDir)
{
    deck::setUpModel(*this);
    initDefaults();
}

void TINY_model::runExperiment()
{
    int code = 0;
    std::string message;
#if TINY_VARIANT == TINY_VARIANT_SQRT
    STEADY(&code, &message);
#else
#if TINY_VARIANT == TINY_VARIANT_BALL
    if (unkR[deck::UNKR_TK2] > TIME)
        addUniqueTimedAssignR(TIME, &unkR[deck::UNKR_K], unkR[deck::UNKR_K2], unkR[deck::UNKR_TK2],
                              "kstep");
#endif
    // SPACOLLECT: the run's iteration matrices add their pattern to the sparsity store.
    if (unkI[deck::UNKI_SPACOLLECT] != 0) eCollectSparsityInfo();
    if (teskRunsAsCoSimulation(*this))
        INTEG_CINT(&code, &message);
    else
        INTEG(&code, &message);
#endif
}

void TINY_model::initDefaultsExp()
{
#if TINY_VARIANT == TINY_VARIANT_BALL
    IMETHOD = 20;  // RK45
    if (REL_ERROR < 0.0) REL_ERROR = 1e-10;
    if (ABS_ERROR < 0.0) ABS_ERROR = 1e-10;
#elif TINY_VARIANT != TINY_VARIANT_SQRT
    IMETHOD = 1;  // DASSL
#endif
}

#if TINY_VARIANT == TINY_VARIANT_BALL
namespace {

INTEG_simula::t_initEvent s_events[2] = {
    {7, 23, 0.0, 0, nullptr},  // H <= 0: the impact
    {6, 22, 0.0, 0, nullptr},  // V > 0: rising
};
const char* s_whenTexts[] = {"H <= 0"};
const char* s_zoneTexts[] = {"RISING", "FALLING"};
int s_zoneOffsets[] = {0};

}  // namespace

void TINY_model::constraints(double*, double* values, double* x, double*)
{
    values[0] = x[deck::DYN_H];
    values[1] = x[deck::DYN_V];
}

void TINY_model::evalWhen(double*, bool* whenTrue, bool* conditionState)
{
    whenTrue[0] = conditionState[0];
}

void TINY_model::executeWhen(double* time, int when)
{
    ++counters.executeWhen;
    // A ball at rest has no more impacts, whenever the WHEN runs.
    if (when != 0 || unkI[deck::UNKI_REST] != 0) return;
    // A ball on the floor going up (a start there) leaves it: no impact.
    if (dyn[deck::DYN_V] > 0.0) return;
    // Slower than VMIN the ball stays on the floor: the impacts would follow ever faster and pile
    // up at one time, where it would fall through.
    if (-dyn[deck::DYN_V] < unkR[deck::UNKR_VMIN]) {
        unkI[deck::UNKI_REST] = 1;
        dyn[deck::DYN_V] = 0.0;
    } else {
        dyn[deck::DYN_V] = -unkR[deck::UNKR_E] * dyn[deck::DYN_V];
    }
    dyn[deck::DYN_H] = 0.0;
    unkI[deck::UNKI_NBOUNCE] += 1;
    unkR[deck::UNKR_TLAST] = *time;
}

void TINY_model::evalZones(double*, int* branches, bool* conditionState)
{
    branches[0] = conditionState[1] ? 0 : 1;
}

INTEG_simula::t_initEvent* TINY_model::initEvents(int& nConditions, int& nWhen, int& nZones,
                                                  int& nRoots, const char**& whenTexts,
                                                  const char**& zoneTexts, int*& zoneOffsets)
{
    nConditions = 2;
    nWhen = 1;
    nZones = 1;
    nRoots = 4;  // two root functions for each "<=" and ">" condition
    whenTexts = s_whenTexts;
    zoneTexts = s_zoneTexts;
    zoneOffsets = s_zoneOffsets;
    return s_events;
}
#endif

#if TINY_VARIANT == TINY_VARIANT_ROBER_DAE
void TINY_model::box1(int*, double* xb, double* rb, int*)
{
    rb[0] = (m_boxY1 - 1.0) + m_boxY2 + xb[0];
}
#endif

void TINY_model::fres(double*, double* x, double* d, double* r)
{
    ++counters.fres;
#if TINY_VARIANT == TINY_VARIANT_SQRT
    (void)d;
    r[0] = x[deck::DYN_Y] * x[deck::DYN_Y] - unkR[deck::UNKR_XIN];
#elif TINY_VARIANT == TINY_VARIANT_BALL
    const bool resting = unkI[deck::UNKI_REST] != 0;
    ldr[deck::DER_H] = resting ? 0.0 : x[deck::DYN_V];
    ldr[deck::DER_V] = resting ? 0.0 : -unkR[deck::UNKR_G];
    ldr[deck::DER_X] = -unkR[deck::UNKR_K] * x[deck::DYN_X];
    for (int i = 0; i < 3; ++i) r[i] = d[i] - ldr[i];
    // The direction ZONE, or before the zones are initialised the sign of V.
    const bool rising = zoneBranches[0] >= 0 ? zoneBranches[0] == 0 : x[deck::DYN_V] > 0.0;
    unkS[deck::UNKS_DIR] = rising ? "RISING" : "FALLING";
#else
#if TINY_VARIANT == TINY_VARIANT_ROBER_DAE
    // Box 1 when the evaluation asks for it; Y3 is written back when it converged.
    if (teskBoxSolveRequested(*this, 1)) {
        ++counters.boxSolves;
        m_boxY1 = x[deck::DYN_Y1];
        m_boxY2 = x[deck::DYN_Y2];
        double xb[1] = {x[deck::DYN_Y3]};
        double rb[1] = {0.0};
        if (teskSolveBox(*this, m_box1, 1, 1, xb, rb)) x[deck::DYN_Y3] = xb[0];
    }
#endif
    // Robertson's rates, Y3 taken from the unknowns in both forms.
    const double k1 = unkR[deck::UNKR_K1], k2 = unkR[deck::UNKR_K2], k3 = unkR[deck::UNKR_K3];
    const double y1 = x[deck::DYN_Y1], y2 = x[deck::DYN_Y2], y3 = x[deck::DYN_Y3];
    ldr[deck::DER_Y1] = -k1 * y1 + k2 * y2 * y3;
    ldr[deck::DER_Y2] = k1 * y1 - k2 * y2 * y3 - k3 * y2 * y2;
#if TINY_VARIANT == TINY_VARIANT_ROBER
    ldr[deck::DER_Y3] = k3 * y2 * y2;
    for (int i = 0; i < 3; ++i) r[i] = d[i] - ldr[i];
#else
    for (int i = 0; i < 2; ++i) r[i] = d[i] - ldr[i];
    // (Y1 - 1) first: Y1 + Y2 + Y3 - 1 loses a difference quotient's increment of Y3 (about
    // 1e-22 near 0) against Y1 = 1.
    r[2] = (y1 - 1.0) + y2 + y3;
#endif
#endif
}

bool TINY_model::gst(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return deck::handOver(deck::symbolTable, length, chunkLength, chunks);
}

bool TINY_model::gsi(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return deck::handOver(deck::sparsityRecord, length, chunkLength, chunks);
}

bool TINY_model::gcs(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return deck::handOver(deck::cardpack, length, chunkLength, chunks);
}

INTEG_simula* teskNewModel(bool ownManager, bool deckModel, const char* name, const char* installDir)
{
    return new TINY_model(ownManager, deckModel, name, installDir);
}

tesk_fixture_counts* teskCountersOf(INTEG_simula* model)
{
    return &static_cast<TINY_model*>(model)->counters;
}
