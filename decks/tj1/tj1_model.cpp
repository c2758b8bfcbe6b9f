// The TJ1 turbojet model: its equations, events and hooks (see tj1_model.h).
#include "tj1_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tesk_box.h"
#include "tesk_experiment.h"
#include "tesk_model.h"
#if defined(TESK_DECK_OPCUA) && TESK_DECK_OPCUA
#include "tesk_tj1_opcua_ids.h"
using namespace tesk_tj1_opcua;
#else
#include "tesk_tj1_ids.h"
using namespace tesk_tj1;
#endif

namespace {

// Sea-level standard day, the reference of the corrected speeds and flows.
const double kStdTemperature = 288.15;
const double kStdPressure = 101.325;
// Slow-spool guard of the corrected speeds and of the spool acceleration.
const double kMinSpeed = 1.0;
const double kPi = 3.14159265358979323846;

// The event conditions, their WHEN and ZONE texts (the event handler keeps the pointers).
INTEG_simula::t_initEvent s_events[3] = {
    {7, 24, 0.0, 0, nullptr},   // TIME >= TSTEP: the fuel step
    {7, 24, 0.0, 1, nullptr},   // N >= NLIM: the overspeed limiter
    {6, 24, 1e-4, 0, nullptr},  // PR8 >= PRCRIT: the nozzle is choked
};
const char* s_whenTexts[] = {"TIME >= TSTEP", "N >= NLIM"};
const char* s_zoneTexts[] = {"CHOKED", "UNCHOKED"};
int s_zoneOffsets[] = {0};

}  // namespace

TJ1_model::TJ1_model(bool ownManager, bool deck, const char* name, const char* installDir)
    : INTEG_simula(ownManager, deck, name, installDir)
{
    setUpModel(*this);
    // After an event the turbine-nozzle box is solved again in the branches now active, so that
    // the next solve starts from matched flows: a ZONE change of the nozzle moves BETA and PRT
    // far from the previous branch's match.
    boxMode = true;
    initDefaults();
}

std::string TJ1_model::versionReport()
{
    return std::string("TJ1 sample deck ") + programmeVersionText + " (" + partitionNameFull + ")";
}

void TJ1_model::runExperiment()
{
    switch (unkI[UNKI_XFAIL]) {
    case 1:
        runErrReport(244, "TJ1 fixture: injected fatal error");
        break;
    case 2:
        throw std::runtime_error("TJ1 fixture: injected exception");
    default:
        break;
    }
    int mode = unkI[UNKI_XMODE];
    if (mode < 0) mode = teskRunsAsCoSimulation(*this) ? 2 : 0;
    int code = 0;
    std::string message;
    switch (mode) {
    case 0:
        STEADY(&code, &message);
        break;
    case 1:
        STEADY(&code, &message);
        INTEG(&code, &message);
        break;
    case 2:
        if (unkI[UNKI_CSDONE] == 0) {
            STEADY(&code, &message);
            unkI[UNKI_CSDONE] = 1;
        }
        INTEG_CINT(&code, &message);
        break;
    case 3:
        INTEG(&code, &message);
        break;
    default:
        break;
    }
    // Every statement starts the run's error list afresh, so the refused write comes after them:
    // the host then finds its severity-8 report among the run's errors.
    if (unkI[UNKI_XFAIL] == 3) setValueReal("NDES", 1.0);
}

void TJ1_model::initDefaultsExp()
{
    IMETHOD = 3;  // RK4
    NSTEPS = 10;
    if (REL_ERROR < 0.0) REL_ERROR = 1e-8;
    if (ABS_ERROR < 0.0) ABS_ERROR = 1e-8;
    TOLERANCE = std::min(TOLERANCE, 1e-8);
    // The steady system mixes the spool speed (about 1e4 rpm) with unknowns near 1, and the Newton
    // trust region is not scaled: without a step limit a start far from the point can stall on a
    // grid line of the compressor map (the fuel flow 0.1875 kg/s from the design values stops at
    // NCR 0.9). Steps of at most 20 % of each unknown keep such starts converging.
    if (NL_STEP_REL > 1e10) NL_STEP_REL = 0.2;
}

void TJ1_model::evalBoundsExp(double time)
{
    INTEG_simula::evalBoundsExp(time);
    applyBoundLaws();
}

void TJ1_model::applyBoundLaws()
{
    const double alt = unkR[UNKR_ALT];
    if (boundLawSelections[3] == 0) unkR[UNKR_T0] = kStdTemperature - 0.0065 * alt;
    if (boundLawSelections[4] == 0)
        unkR[UNKR_P0] = kStdPressure * std::pow(1.0 - 0.0065 * alt / kStdTemperature, 5.25588);
}

void TJ1_model::initBlocks(double* x, double*, double*)
{
    ++counters.initBlocks;
    if (x[DYN_BETA] < -0.5 || x[DYN_BETA] > 1.5) x[DYN_BETA] = 0.5;
    if (x[DYN_PRT] < 1.05 || x[DYN_PRT] > 6.0) x[DYN_PRT] = 2.33;
}

void TJ1_model::constraints(double* time, double* values, double* x, double*)
{
    values[0] = *time - unkR[UNKR_TSTEP];
    values[1] = x[DYN_N] - unkR[UNKR_NLIM];
    values[2] = unkR[UNKR_PR8] - cteR[CTER_PRCRIT];
}

void TJ1_model::evalWhen(double*, bool* whenTrue, bool* conditionState)
{
    whenTrue[0] = conditionState[0];
    whenTrue[1] = conditionState[1];
}

void TJ1_model::executeWhen(double*, int when)
{
    ++counters.executeWhen;
    if (when == 0) {
        unkR[UNKR_DWF] = unkR[UNKR_DWFSTEP];
    } else if (when == 1) {
        unkI[UNKI_LIMACT] = 1;
        unkI[UNKI_NLIMHIT] += 1;
        unkS[UNKS_ENGSTATE] = "LIMITED";
    }
}

void TJ1_model::evalZones(double*, int* branches, bool* conditionState)
{
    branches[0] = conditionState[2] ? 0 : 1;
}

INTEG_simula::t_initEvent* TJ1_model::initEvents(int& nConditions, int& nWhen, int& nZones,
                                                 int& nRoots, const char**& whenTexts,
                                                 const char**& zoneTexts, int*& zoneOffsets)
{
    nConditions = 3;
    nWhen = 2;
    nZones = 1;
    nRoots = 6;  // two root functions for each ">=" condition
    whenTexts = s_whenTexts;
    zoneTexts = s_zoneTexts;
    zoneOffsets = s_zoneOffsets;
    return s_events;
}

void TJ1_model::evaluatePoint(double n, double wfa, double beta, double prt)
{
    double* u = unkR;
    const double* c = cteR;
    const double R = c[CTER_RGAS];
    const double gc = c[CTER_GAMC];
    const double gh = c[CTER_GAMH];
    const double cpc = c[CTER_CPC];
    const double cph = c[CTER_CPH];
    const double prcrit = c[CTER_PRCRIT];
    const double speed = std::max(n, kMinSpeed) / c[CTER_NDES];

    const double ram = 1.0 + 0.2 * u[UNKR_MN] * u[UNKR_MN];
    u[UNKR_T2] = u[UNKR_T0] * ram;
    u[UNKR_P2] = c[CTER_RECOV] * u[UNKR_P0] * std::pow(ram, 3.5);
    const double theta2 = std::sqrt(u[UNKR_T2] / kStdTemperature);
    u[UNKR_NCR] = speed / theta2;
    u[UNKR_WC2] = linearInterp2D(&cteT[CTET_TC_WC], u[UNKR_NCR], beta);
    u[UNKR_PRC] = linearInterp2D(&cteT[CTET_TC_PR], u[UNKR_NCR], beta);
    u[UNKR_EFFC] = linearInterp2D(&cteT[CTET_TC_EFF], u[UNKR_NCR], beta);
    u[UNKR_W2] = u[UNKR_WC2] * (u[UNKR_P2] / kStdPressure) / theta2;
    u[UNKR_P3] = u[UNKR_P2] * u[UNKR_PRC];
    u[UNKR_T3] = u[UNKR_T2] * (1.0 + (std::pow(u[UNKR_PRC], (gc - 1.0) / gc) - 1.0) / u[UNKR_EFFC]);
    u[UNKR_PWC] = u[UNKR_W2] * cpc * (u[UNKR_T3] - u[UNKR_T2]) / 1000.0;

    u[UNKR_WFDEM] = u[UNKR_WFCMD] + u[UNKR_DWF];
    if (unkI[UNKI_LIMACT] != 0) u[UNKR_WFDEM] = std::min(u[UNKR_WFDEM], u[UNKR_WFLIMCUT]);

    u[UNKR_W4] = u[UNKR_W2] + wfa;
    u[UNKR_P4] = (1.0 - c[CTER_DPB]) * u[UNKR_P3];
    u[UNKR_T4] = (u[UNKR_W2] * cpc * u[UNKR_T3] + wfa * c[CTER_ETAB] * c[CTER_LHV]) / (u[UNKR_W4] * cph);
    u[UNKR_FP4] = u[UNKR_W4] * std::sqrt(u[UNKR_T4]) / u[UNKR_P4];
    u[UNKR_FP4M] = c[CTER_FP4MAX] * linearInterp1D(&cteT[CTET_TT_FP], prt);
    u[UNKR_RFP] = (u[UNKR_FP4] - u[UNKR_FP4M]) / c[CTER_FP4MAX];

    u[UNKR_NTR] = speed / std::sqrt(u[UNKR_T4] / c[CTER_T4REF]);
    u[UNKR_EFFT] = linearInterp2D(&cteT[CTET_TT_EFF], prt, u[UNKR_NTR]);
    const double hotExponent = (gh - 1.0) / gh;
    u[UNKR_T5] = u[UNKR_T4] * (1.0 - u[UNKR_EFFT] * (1.0 - std::pow(prt, -hotExponent)));
    u[UNKR_P5] = u[UNKR_P4] / prt;
    u[UNKR_PWT] = u[UNKR_W4] * cph * (u[UNKR_T4] - u[UNKR_T5]) / 1000.0;
    u[UNKR_PR8] = u[UNKR_P5] / u[UNKR_P0];

    // The nozzle ZONE: the active branch, or before the zones are initialised the pressure ratio.
    const int branch = zoneBranches[0] >= 0 ? zoneBranches[0] : (u[UNKR_PR8] >= prcrit ? 0 : 1);
    const double flowScale = u[UNKR_A8] * u[UNKR_P5] * 1000.0 / std::sqrt(R * u[UNKR_T5]);
    double p8 = 0.0;
    if (branch == 0) {
        const double mffCritical =
            std::sqrt(gh) * std::pow(2.0 / (gh + 1.0), (gh + 1.0) / (2.0 * (gh - 1.0)));
        u[UNKR_W8] = flowScale * mffCritical;
        u[UNKR_V8] = std::sqrt(gh * R * u[UNKR_T5] * 2.0 / (gh + 1.0));
        p8 = u[UNKR_P5] / prcrit;
    } else {
        const double pre = std::min(u[UNKR_PR8], prcrit);
        const double mff = std::sqrt(2.0 * gh / (gh - 1.0) *
                                     (std::pow(pre, -2.0 / gh) - std::pow(pre, -(gh + 1.0) / gh)));
        u[UNKR_W8] = flowScale * mff;
        u[UNKR_V8] = std::sqrt(2.0 * cph * u[UNKR_T5] * (1.0 - std::pow(pre, -hotExponent)));
        p8 = u[UNKR_P5] / pre;
    }
    unkI[UNKI_NOZZLE] = branch == 0 ? CHOKED : UNCHOKED;
    u[UNKR_RW8] = (u[UNKR_W8] - u[UNKR_W4]) / c[CTER_W2DES];

    u[UNKR_FG] = (u[UNKR_W8] * u[UNKR_V8] + u[UNKR_A8] * (p8 - u[UNKR_P0]) * 1000.0) / 1000.0;
    u[UNKR_V0] = u[UNKR_MN] * std::sqrt(gc * R * u[UNKR_T0]);
    u[UNKR_FN] = u[UNKR_FG] - u[UNKR_W2] * u[UNKR_V0] / 1000.0;
    u[UNKR_SFC] = wfa * 1000.0 / u[UNKR_FN];
}

void TJ1_model::box1(int*, double* xb, double* rb, int*)
{
    evaluatePoint(m_boxN, m_boxWFA, xb[0], xb[1]);
    rb[0] = unkR[UNKR_RFP];
    rb[1] = unkR[UNKR_RW8];
}

void TJ1_model::fres(double*, double* x, double* d, double* r)
{
    ++counters.fres;
    applyBoundLaws();
    m_boxN = x[DYN_N];
    m_boxWFA = x[DYN_WFA];
    if (teskBoxSolveRequested(*this, 1)) {
        ++counters.boxSolves;
        double xb[2] = {x[DYN_BETA], x[DYN_PRT]};
        double rb[2] = {0.0, 0.0};
        if (teskSolveBox(*this, m_box1, 1, 2, xb, rb)) {
            x[DYN_BETA] = xb[0];
            x[DYN_PRT] = xb[1];
        }
    }
    // Once more at the final point, so that the explicit variables belong to it.
    evaluatePoint(x[DYN_N], x[DYN_WFA], x[DYN_BETA], x[DYN_PRT]);

    const double omega = kPi / 30.0;
    ldr[DER_N] = (unkR[UNKR_PWT] * cteR[CTER_ETAM] - unkR[UNKR_PWC]) * 1000.0 /
                 (unkR[UNKR_XJ] * omega * omega * std::max(x[DYN_N], kMinSpeed));
    ldr[DER_WFA] = (unkR[UNKR_WFDEM] - x[DYN_WFA]) / unkR[UNKR_TAUWF];
    r[0] = d[DER_N] - ldr[DER_N];
    r[1] = d[DER_WFA] - ldr[DER_WFA];
    r[2] = unkR[UNKR_RFP];
    r[3] = unkR[UNKR_RW8];
}

bool TJ1_model::gst(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return handOver(symbolTable, length, chunkLength, chunks);
}

bool TJ1_model::gsi(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return handOver(sparsityRecord, length, chunkLength, chunks);
}

bool TJ1_model::gcs(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return handOver(cardpack, length, chunkLength, chunks);
}

INTEG_simula* teskNewModel(bool ownManager, bool deck, const char* name, const char* installDir)
{
    return new TJ1_model(ownManager, deck, name, installDir);
}

tesk_fixture_counts* teskCountersOf(INTEG_simula* model)
{
    return &static_cast<TJ1_model*>(model)->counters;
}
