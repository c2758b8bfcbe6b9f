// DDASSL: checks the inputs, lays out the work arrays, chooses the initial step, takes steps
// with DDASTP and stops at TOUT, at TSTOP or after one step as INFO says. Every problem is
// reported through IDID and one XERMSG message; no message stops the process.
#include "daenum/DAE_array.h"
#include "daenum/DAE_text.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_sparseMode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

using daenum::Vec1;

namespace {

// Positions in IWORK.
const int LML = 1;
const int LMU = 2;
const int LMXORD = 3;
const int LMTYPE = 4;
const int LJCALC = 5;
const int LPHASE = 6;
const int LK = 7;
const int LKOLD = 8;
const int LNS = 9;
// IWORK(11) as it stood when the current call began; the difference between the two slots is the
// number of steps taken in this call.
const int LNSTL = 10;
const int LNST = 11;
const int LNPD = 16;

// Positions in RWORK.
const int LTSTOP = 1;
const int LHMAX = 2;
const int LH = 3;
const int LTN = 4;
const int LCJ = 5;
const int LCJOLD = 6;
const int LHOLD = 7;
const int LS = 8;
const int LROUND = 9;
// From here to position 40 lie five coefficient arrays of six entries each (11-16, 17-22, 23-28,
// 29-34, 35-40), enough for orders up to 5. A larger MAXORD would make them overlap.
const int LALPHA = 11;
const int LBETA = 17;
const int LGAMMA = 23;
const int LPSI = 29;
const int LSIGMA = 35;
// The parts whose size depends on NEQ begin here, right after the 40 fixed entries that the length
// formulas count.
const int LDELTA = 41;

// The text for IDID -1 in failureReturn spells out 500, so the two must change together.
const int kMaxStepsPerCall = 500;

// INFO(5) = 1 asks for the caller's JAC, which must then be given.
const char* const kNoJacobianRoutine = "INFO(5)=1 AND NO JAC ROUTINE GIVEN";
const int kNoJacobianRoutineNerr = 16;

using Message = daenum::FixedLine<200>;

void issue(const Message& text, int nerr, int level)
{
    static const char kLibrary[] = "SLATEC";
    static const char kRoutine[] = "DDASSL";
    // Both names have six characters, so one length serves for both. XERMSG goes by lengths and
    // not by terminators, which is why the text of a Message can be passed as it is.
    const int six = 6;
    const int length = text.length();
    XERMSG(kLibrary, &six, kRoutine, &six, text.data(), &length, &nerr, &level);
}

void issue(const char* text, int nerr)
{
    Message m;
    m.append(text);
    issue(m, nerr, 1);
}

// What a call of DDASSL works on, so the phases below can be named functions.
struct Call {
    DASSL_res res;
    DASSL_jac jac;
    int neq;
    // The caller's T, the point of the last output. It may lie behind tn, since the integrator
    // steps past TOUT and interpolates back.
    double* t;
    double* y;
    double* yprime;
    double tout;
    Vec1<int> info;
    double* rtol;
    double* atol;
    int* idid;
    Vec1<double> rwork;
    Vec1<int> iwork;
    double* rpar;
    int* ipar;

    // Positions fixed by the tolerance check.
    int lwt = 0;
    int lphi = 0;
    int lwm = 0;
    // Offset within WM, counted from 1, of the first entry after the matrix.
    int ntemp = 0;

    // How far the integrator itself has come; kept in RWORK(4) between calls, separately from the
    // caller's T.
    double tn = 0.0;
    // Signed step: negative when integrating toward smaller t. The direction tests multiply by it,
    // so that one comparison serves both directions.
    double h = 0.0;
    // Loaded from RWORK(1) during start-up, and meaningful only when INFO(4) is not 0.
    double tstop = 0.0;
    double uround = 0.0;

    // Interpolates at xout from the step that ended at TN and returns there with `code`.
    void interpolateAt(double xout, int code)
    {
        // Uses the order KOLD and the step sums of the last step and overwrites the caller's Y and
        // YPRIME. tn stays where it is, so a later call can interpolate again within the same
        // step.
        DDATRP(&tn, &xout, y, yprime, &neq, iwork.at(LKOLD), rwork.at(lphi), rwork.at(LPSI));
        *t = xout;
        *idid = code;
    }
    bool withinRoundoffOfTstop() const
    {
        // The tolerance scales with the position and the step: for tn = 1, h = 0.1 and a roundoff
        // of 2.2e-16 it is about 2.4e-14.
        return std::fabs(tn - tstop) <= 100.0 * uround * (std::fabs(tn) + std::fabs(h));
    }
    void boundByHmax()
    {
        if (info(7) != 0) {
            // Dividing by the ratio limits the size and keeps the sign: h = -0.5 with HMAX = 0.2
            // gives rh = 2.5 and h = -0.2. HMAX must be positive, which firstCallChecks
            // establishes.
            const double rh = std::fabs(h) / rwork(LHMAX);
            if (rh > 1.0) {
                h = h / rh;
            }
        }
    }
};

// A length in 8 columns, as wide as it needs beyond the int range.
void appendWide(Message& m, std::int64_t length)
{
    if (length <= INT_MAX) {
        m.appendInt(static_cast<int>(length), 8);
        return;
    }
    char wide[32];
    // The length argument is evaluated before append runs, so `wide` is already filled when its
    // characters are copied.
    m.append(wide, std::snprintf(wide, sizeof wide, "%8lld", static_cast<long long>(length)));
}

// Illegal input: the message has been issued; nothing else changes.
void illegalInput(Call& c)
{
    *c.idid = -33;
    // Until the caller resets INFO(1), the next call is turned away at the top of DDASSL with
    // message -998.
    c.info(1) = -1;
}

// The checks of a first call; false (message issued) at the first that fails.
bool firstCallChecks(Call& c, int lrw, int liw)
{
    // INFO(1) is left out because DDASSL has already branched on it.
    for (int i = 2; i <= 11; ++i) {
        if (c.info(i) != 0 && c.info(i) != 1) {
            issue("SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE", 1);
            return false;
        }
    }
    if (c.info(5) == 1 && c.jac == nullptr) {
        issue(kNoJacobianRoutine, kNoJacobianRoutineNerr);
        return false;
    }
    const int neq = c.neq;
    if (neq <= 0) {
        Message m;
        m.append("NEQ = ").appendInt(neq, 8).append(" .LE. 0");
        issue(m, 2, 1);
        return false;
    }
    int maxord = 5;
    if (c.info(9) != 0) {
        maxord = c.iwork(LMXORD);
        if (maxord < 1 || maxord > 5) {
            Message m;
            m.append("MAXORD = ").appendInt(maxord, 8).append(" NOT IN RANGE");
            issue(m, 3, 1);
            return false;
        }
    }
    // Stored also when the default 5 applies, because toleranceCheck reads it back on each call to
    // find where PHI ends and WM begins. Changing it between calls would move WM.
    c.iwork(LMXORD) = maxord;

    // Lengths in 64 bits: NEQ*NEQ overflows an int from NEQ = 46341 on.
    const std::int64_t n = neq;
    std::int64_t lenpd = n * n;
    std::int64_t lenrw = 0;
    int mtype = 0;
    if (c.info(6) == 0) {
        // Types 1 and 4 take the matrix from JAC, 2 and 5 build it by differences. The choice is
        // kept in IWORK(4), where continuation calls look it up.
        mtype = c.info(5) == 0 ? 2 : 1;
        lenrw = 40 + (maxord + 4) * n + lenpd;
    } else {
        const int ml = c.iwork(LML);
        if (ml < 0 || ml >= neq) {
            Message m;
            m.append("ML = ").appendInt(ml, 8).append(" ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ");
            issue(m, 17, 1);
            return false;
        }
        const int mu = c.iwork(LMU);
        if (mu < 0 || mu >= neq) {
            Message m;
            m.append("MU = ").appendInt(mu, 8).append(" ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ");
            issue(m, 18, 1);
            return false;
        }
        // The second ML in the row count is room for the fill-in that row exchanges cause during
        // banded elimination.
        lenpd = (2 * static_cast<std::int64_t>(ml) + mu + 1) * n;
        if (c.info(5) == 0) {
            mtype = 5;
            const std::int64_t mband = static_cast<std::int64_t>(ml) + mu + 1;
            const std::int64_t msave = n / mband + 1;
            // The extra 2*MSAVE entries sit behind the matrix, where ntemp points. For NEQ = 100,
            // ML = MU = 1 and MAXORD = 5: LENPD = 4*100 = 400, MBAND = 3, MSAVE = 34, so LENRW =
            // 40 + 900 + 400 + 68 = 1408.
            lenrw = 40 + (maxord + 4) * n + lenpd + 2 * msave;
        } else {
            mtype = 4;
            lenrw = 40 + (maxord + 4) * n + lenpd;
        }
    }
    // Twenty fixed entries, then NEQ pivots from IWORK(21) on.
    std::int64_t leniw = 20 + n;
    if (daenum::dasslSparseMode() == 1) {
        // The sparse path keeps the matrix and its factors in WM and its patterns, groups and
        // pivot records in IWM, whatever the matrix type (DASSL_sparsePath.cpp lays them out).
        const std::int64_t nnz = std::max(dasslSparseNonzeros(), 0);
        const std::int64_t aux = std::max(dasslSparseAuxSize(), 0);
        // These replace the dense or band lengths computed above. With NNZ = 300, AUX = 100, NEQ =
        // 100 and MAXORD = 5: LENPD = 3700, LENRW = 40 + 900 + 3700 = 4640 and LENIW = 7500 + 400
        // + 2800 + 22 = 10722.
        lenpd = 12 * nnz + n;
        lenrw = 40 + (maxord + 4) * n + lenpd;
        leniw = 25 * nnz + 4 * aux + 28 * n + 22;
    }
    c.iwork(LMTYPE) = mtype;
    // A length cut to INT_MAX is not used for the layout: LENRW is then larger than any int LRW,
    // so the test below refuses the call.
    c.iwork(LNPD) = static_cast<int>(std::min<std::int64_t>(lenpd, INT_MAX));
    if (lrw < lenrw) {
        Message m;
        m.append("RWORK LENGTH NEEDED, LENRW = ");
        appendWide(m, lenrw);
        m.append(", EXCEEDS LRW = ").appendInt(lrw, 8);
        issue(m, 4, 1);
        return false;
    }
    if (liw < leniw) {
        Message m;
        m.append("IWORK LENGTH NEEDED, LENIW = ");
        appendWide(m, leniw);
        m.append(", EXCEEDS LIW = ").appendInt(liw, 8);
        issue(m, 5, 1);
        return false;
    }
    if (c.tout == *c.t) {
        Message m;
        m.append("TOUT = T = ").appendReal16(c.tout);
        issue(m, 19, 1);
        return false;
    }
    // Written as a negated comparison so that a NaN is refused as well.
    if (c.info(7) != 0 && !(c.rwork(LHMAX) > 0.0)) {
        // HMAX = 0 is refused too, under the message that has always said ".LT. 0.0".
        Message m;
        m.append("HMAX = ").appendReal16(c.rwork(LHMAX)).append(" .LT. 0.0");
        issue(m, 10, 1);
        return false;
    }
    // Clears both step counters (10 and 11) and the two slots after them. The matrix length in
    // slot 16, stored above, must survive.
    for (int i = LNSTL; i <= 13; ++i) {
        c.iwork(i) = 0;
    }
    *c.idid = 1;
    return true;
}

// The tolerance check of every call; then the array positions.
bool toleranceCheck(Call& c)
{
    bool positive = false;
    double rtoli = c.rtol[0];
    double atoli = c.atol[0];
    for (int i = 0; i < c.neq; ++i) {
        // With INFO(2) = 0 the caller supplies just one RTOL and one ATOL, so no element past the
        // first may be read.
        if (c.info(2) == 1) {
            rtoli = c.rtol[i];
            atoli = c.atol[i];
        }
        if (rtoli > 0.0 || atoli > 0.0) {
            positive = true;
        }
        // NaN and infinite tolerances are refused with the negative ones: weights made of
        // them pass every later test.
        if (rtoli < 0.0 || !std::isfinite(rtoli)) {
            issue("SOME ELEMENT OF RTOL IS .LT. 0", 6);
            return false;
        }
        if (atoli < 0.0 || !std::isfinite(atoli)) {
            issue("SOME ELEMENT OF ATOL IS .LT. 0", 7);
            return false;
        }
    }
    // One positive tolerance anywhere is enough here. A single weight can still come out as zero,
    // and weightsPositive catches that once Y is known.
    if (!positive) {
        issue("ALL ELEMENTS OF RTOL AND ATOL ARE ZERO", 8);
        return false;
    }
    // Order in RWORK: DELTA, E, weights, PHI, WM. For NEQ = 2, MAXORD = 5 and a dense matrix:
    // DELTA at 41, E at 43, weights at 45, PHI at 47 (6 columns of 2) and WM at 59. Its 4 entries
    // end at 62, which equals LENRW = 40 + 9*2 + 4.
    const int le = LDELTA + c.neq;
    c.lwt = le + c.neq;
    c.lphi = c.lwt + c.neq;
    c.lwm = c.lphi + (c.iwork(LMXORD) + 1) * c.neq;
    c.ntemp = 1 + c.iwork(LNPD);
    return true;
}

// The weighted norm divides by these values. RTOL = 1e-6 with ATOL = 0 passes toleranceCheck, but
// a component that is exactly 0 then gets weight 0 and is refused here.
bool weightsPositive(const Call& c)
{
    for (int i = 0; i < c.neq; ++i) {
        if (c.rwork(c.lwt + i) <= 0.0) {
            return false;
        }
    }
    return true;
}

// Done: T and IDID are set for a normal return. Step: no output is ready, so stepLoop must run.
// IllegalInput: the message is issued and IDID becomes -33. Failure: IDID is already negative and
// failureReturn still has to compose the message.
enum class Outcome { Done, Step, IllegalInput, Failure };

// Prepares the first step: weights, roundoff, a signed starting step limited by HMAX and TSTOP,
// optionally consistent derivatives, and finally the first two columns of PHI. The weights must
// come first because both the step estimate and DDAINI use them.
Outcome firstCallStartUp(Call& c, double& h0)
{
    c.tn = *c.t;
    *c.idid = 1;
    DDAWTS(&c.neq, c.info.at(2), c.rtol, c.atol, c.y, c.rwork.at(c.lwt), c.rpar, c.ipar);
    if (!weightsPositive(c)) {
        issue("SOME ELEMENT OF WT IS .LE. 0.0", 13);
        return Outcome::IllegalInput;
    }
    const int selector = 4;
    c.uround = DUMACH(&selector);
    // Saved because continuation calls read the roundoff from here and do not determine it again.
    c.rwork(LROUND) = c.uround;
    const double t = *c.t;
    const double tout = c.tout;
    // Smallest step that still changes t noticeably: for T = 0 and TOUT = 1 it is about 8.9e-16.
    double hmin = 4.0 * c.uround * std::max(std::fabs(t), std::fabs(tout));
    c.rpar[0] = hmin;
    const double tdist = std::fabs(tout - t);
    if (tdist < hmin) {
        Message m;
        m.append("TOUT = ").appendReal16(tout).append(" TOO CLOSE TO T = ").appendReal16(t);
        m.append(" TO START INTEGRATION");
        issue(m, 14, 1);
        return Outcome::IllegalInput;
    }
    if (c.info(8) != 0) {
        h0 = c.rwork(LH);
        if ((tout - t) * h0 < 0.0) {
            Message m;
            m.append("TOUT = ").appendReal16(tout).append(" BEHIND T = ").appendReal16(t);
            issue(m, 11, 1);
            return Outcome::IllegalInput;
        }
        // A zero H0 gets past the direction test above, since its product is 0, and needs this
        // test of its own.
        if (h0 == 0.0) {
            issue("INFO(8)=1 AND H0=0.0", 12);
            return Outcome::IllegalInput;
        }
    } else {
        h0 = 0.001 * tdist;
        const double ypnorm = DDANRM(&c.neq, c.yprime, c.rwork.at(c.lwt), c.rpar, c.ipar);
        // Limits the first step so that H0 times the weighted norm of YPRIME is at most 0.5. With
        // TDIST = 1, H0 starts at 0.001; a norm of 1000 exceeds 0.5/H0 = 500, so H0 becomes
        // 0.0005.
        if (ypnorm > 0.5 / h0) {
            h0 = 0.5 / ypnorm;
        }
        // TDIST is an absolute value, so the direction of integration has to be put back.
        h0 = std::copysign(h0, tout - t);
    }
    if (c.info(7) != 0) {
        const double rh = std::fabs(h0) / c.rwork(LHMAX);
        if (rh > 1.0) {
            h0 = h0 / rh;
        }
    }
    if (c.info(4) != 0) {
        c.tstop = c.rwork(LTSTOP);
        // Must come before the shortening below: with TSTOP behind T, TSTOP - T would silently
        // reverse the step.
        if ((c.tstop - t) * h0 < 0.0) {
            Message m;
            m.append("INFO(4)=1 AND TSTOP = ").appendReal16(c.tstop).append(" BEHIND T = ");
            m.appendReal16(t);
            issue(m, 15, 1);
            return Outcome::IllegalInput;
        }
        // Lands the first step on TSTOP: T = 0, H0 = 0.5 and TSTOP = 0.3 give H0 = 0.3.
        if ((t + h0 - c.tstop) * h0 > 0.0) {
            h0 = c.tstop - t;
        }
        if ((c.tstop - tout) * h0 < 0.0) {
            Message m;
            m.append("INFO(4) = 1 AND TSTOP = ").appendReal16(c.tstop).append(" BEHIND TOUT = ");
            m.appendReal16(tout);
            issue(m, 9, 1);
            return Outcome::IllegalInput;
        }
    }
    if (c.info(11) != 0) {
        // Consistent initial derivatives: one backward Euler step that advances TN.
        const int le = LDELTA + c.neq;
        // Y, YPRIME, TN and H0 are updated in place, while the caller's T keeps the starting
        // point. DELTA, E, PHI and WM may be used here because PHI is not filled until afterwards.
        DDAINI(&c.tn, c.y, c.yprime, &c.neq, c.res, c.jac, &h0, c.rwork.at(c.lwt), c.idid, c.rpar,
               c.ipar, c.rwork.at(c.lphi), c.rwork.at(LDELTA), c.rwork.at(le), c.rwork.at(c.lwm),
               c.iwork.at(1), &hmin, &c.uround, c.info.at(10), &c.ntemp);
        if (*c.idid < 0) {
            // c.h has not been set on this path yet, and failureReturn both prints and saves it.
            c.h = h0;
            return Outcome::Failure;
        }
    }
    c.h = h0;
    c.rwork(LH) = c.h;
    // The history for a start at order 1: column 1 of PHI holds Y, column 2 holds H*YPRIME. H must
    // therefore be final before this loop.
    for (int i = 0; i < c.neq; ++i) {
        c.rwork(c.lphi + i) = c.y[i];
        c.rwork(c.lphi + c.neq + i) = c.h * c.yprime[i];
    }
    // No order yet: the step routine has not started this problem (it sets K = 1 when it does).
    c.iwork(LK) = 0;
    return Outcome::Step;
}

// Before any step of a continuation call: output that is already available.
Outcome continuationStart(Call& c)
{
    // Brings back what the previous return saved. HMAX is applied again because the caller may
    // have changed it between the calls.
    c.uround = c.rwork(LROUND);
    c.tn = c.rwork(LTN);
    c.h = c.rwork(LH);
    c.boundByHmax();
    const double t = *c.t;
    const double tout = c.tout;
    const double h = c.h;
    if (t == tout) {
        Message m;
        m.append("TOUT = T = ").appendReal16(tout);
        issue(m, 19, 1);
        return Outcome::IllegalInput;
    }
    // TOUT is compared with the caller's T and not with TN: a TOUT between the two is legal and is
    // answered by interpolation below.
    if ((t - tout) * h > 0.0) {
        Message m;
        m.append("TOUT = ").appendReal16(tout).append(" BEHIND T = ").appendReal16(t);
        issue(m, 11, 1);
        return Outcome::IllegalInput;
    }
    const double tn = c.tn;
    if (c.info(4) != 0) {
        c.tstop = c.rwork(LTSTOP);
        // Compared with TN, because the integrator must not already have passed TSTOP.
        if ((tn - c.tstop) * h > 0.0) {
            Message m;
            m.append("INFO(4)=1 AND TSTOP = ").appendReal16(c.tstop).append(" BEHIND T = ");
            m.appendReal16(t);
            issue(m, 15, 1);
            return Outcome::IllegalInput;
        }
        if ((c.tstop - tout) * h < 0.0) {
            Message m;
            m.append("INFO(4) = 1 AND TSTOP = ").appendReal16(c.tstop).append(" BEHIND TOUT = ");
            m.appendReal16(tout);
            issue(m, 9, 1);
            return Outcome::IllegalInput;
        }
    }
    if (c.info(3) == 0) {
        // The last step may already cover the new TOUT: with T = 1.0, TN = 1.3, H = 0.2 and TOUT =
        // 1.2, the answer is interpolated and no step is taken.
        if ((tn - tout) * h >= 0.0) {
            c.interpolateAt(tout, 3);
            return Outcome::Done;
        }
    } else if ((tn - t) * h > 0.0) {
        // One-step mode with TN ahead of T: part of the last step has not been handed out. It is
        // returned up to TOUT if TOUT lies inside it, otherwise up to TN.
        if ((tn - tout) * h > 0.0) {
            c.interpolateAt(tout, 3);
        } else {
            c.interpolateAt(tn, 1);
        }
        return Outcome::Done;
    }
    if (c.info(4) != 0) {
        if (c.withinRoundoffOfTstop()) {
            c.interpolateAt(c.tstop, 2);
            return Outcome::Done;
        }
        // Cuts a step that would overshoot, so that it ends on TSTOP: TN = 0.9, H = 0.2 and TSTOP
        // = 1.0 give H = 0.1.
        if ((tn + h - c.tstop) * h > 0.0) {
            c.h = c.tstop - tn;
            c.rwork(LH) = c.h;
        }
    }
    return Outcome::Step;
}

// Steps until a return: Done (IDID 1, 2 or 3) or Failure (IDID < 0).
Outcome stepLoop(Call& c)
{
    const int le = LDELTA + c.neq;
    for (;;) {
        // Tested before each step. The caller may set INFO(1) to 1 after IDID = -1 and gets
        // another 500 steps, because DDASSL then resets the starting count.
        if (c.iwork(LNST) - c.iwork(LNSTL) >= kMaxStepsPerCall) {
            *c.idid = -1;
            return Outcome::Failure;
        }
        // Weights come from the first column of PHI, the solution at TN. The caller's Y may hold
        // values interpolated at an earlier output point.
        DDAWTS(&c.neq, c.info.at(2), c.rtol, c.atol, c.rwork.at(c.lphi), c.rwork.at(c.lwt),
               c.rpar, c.ipar);
        if (!weightsPositive(c)) {
            *c.idid = -3;
            return Outcome::Failure;
        }
        // Too much accuracy requested for the machine precision.
        const double r =
            DDANRM(&c.neq, c.rwork.at(c.lphi), c.rwork.at(c.lwt), c.rpar, c.ipar) * 100.0 * c.uround;
        // A value above 1 means the tolerances ask for less than about 100 roundoffs. RTOL = 1e-15
        // with ATOL = 0 gives a norm of 1e15 and r of about 22, so RTOL is raised to about
        // 2.2e-14.
        if (r > 1.0) {
            // Scalar tolerances have one element each. The caller's own arrays are changed, so a
            // continuation after IDID = -2 runs with the larger values.
            const int count = c.info(2) == 1 ? c.neq : 1;
            for (int i = 0; i < count; ++i) {
                c.rtol[i] = r * c.rtol[i];
                c.atol[i] = r * c.atol[i];
            }
            *c.idid = -2;
            return Outcome::Failure;
        }
        // Recomputed for each step, since the spacing of representable times grows with |TN|.
        const double hmin = 4.0 * c.uround * std::max(std::fabs(c.tn), std::fabs(c.tout));
        c.boundByHmax();
        if (c.info(1) == 1 && c.iwork(LK) == 0) {
            // A continuation after a failure that came before the first step (IDID -2 or -3 on
            // the first call): the step routine must still start the problem, or it would step
            // with coefficients it never computed.
            c.info(1) = 0;
        }

        // INFO(1) itself is passed as JSTART, and the whole integration history lives in the
        // caller's RWORK and IWORK. These arrays must therefore stay unchanged between calls.
        DDASTP(&c.tn, c.y, c.yprime, &c.neq, c.res, c.jac, &c.h, c.rwork.at(c.lwt), c.info.at(1),
               c.idid, c.rpar, c.ipar, c.rwork.at(c.lphi), c.rwork.at(LDELTA), c.rwork.at(le),
               c.rwork.at(c.lwm), c.iwork.at(1), c.rwork.at(LALPHA), c.rwork.at(LBETA),
               c.rwork.at(LGAMMA), c.rwork.at(LPSI), c.rwork.at(LSIGMA), c.rwork.at(LCJ),
               c.rwork.at(LCJOLD), c.rwork.at(LHOLD), c.rwork.at(LS), &hmin, &c.uround,
               c.iwork.at(LPHASE), c.iwork.at(LJCALC), c.iwork.at(LK), c.iwork.at(LKOLD),
               c.iwork.at(LNS), c.info.at(10), &c.ntemp);
        if (*c.idid < 0) {
            return Outcome::Failure;
        }

        // Stop tests after an accepted step.
        const double tn = c.tn;
        const double h = c.h;
        if (c.info(4) == 0) {
            // Negative while TN is still short of TOUT, in either direction: TN = 0.4, TOUT = 1
            // and H = 0.1 give -0.06. Without one-step mode the loop then simply goes on.
            if ((tn - c.tout) * h < 0.0) {
                if (c.info(3) == 0) {
                    continue;
                }
                *c.t = tn;
                *c.idid = 1;
                return Outcome::Done;
            }
            c.interpolateAt(c.tout, 3);
            return Outcome::Done;
        }
        // TOUT is tested before TSTOP, so a step that reaches both returns IDID = 3.
        if ((tn - c.tout) * h >= 0.0) {
            c.interpolateAt(c.tout, 3);
            return Outcome::Done;
        }
        if (c.withinRoundoffOfTstop()) {
            c.interpolateAt(c.tstop, 2);
            return Outcome::Done;
        }
        if (c.info(3) != 0) {
            *c.t = tn;
            *c.idid = 1;
            return Outcome::Done;
        }
        // Shortens the next step to end on TSTOP. In one-step mode the return above comes first,
        // and continuationStart makes the same cut on the next call.
        if ((tn + h - c.tstop) * h > 0.0) {
            c.h = c.tstop - tn;
        }
    }
}

// Turns the negative IDID into a message and leaves the state so that the caller can go on: after
// setting INFO(1) back to 1, the next call resumes from the TN and H saved here.
void failureReturn(Call& c)
{
    Message m;
    const int idid = *c.idid;
    if (idid == -1) {
        m.append("AT CURRENT T = ").appendReal16(c.tn).append(" 500 STEPS TAKEN ON THIS ");
        m.append("CALL BEFORE REACHING TOUT");
    } else {
        m.append("AT T = ").appendReal16(c.tn);
        switch (idid) {
        case -2:
            m.append(" TOO MUCH ACCURACY REQUESTED FOR ");
            m.append("PRECISION OF MACHINE. RTOL AND ATOL WERE INCREASED TO ");
            m.append("APPROPRIATE VALUES");
            break;
        case -3:
            m.append(" A ELEMENT OF WT HAS BECOME .LE. ").append("0.0");
            break;
        default:
            // The codes handled from here on concern a step or the starting iteration, so their
            // messages also give the step size.
            m.append(" AND STEPSIZE H = ").appendReal16(c.h);
            switch (idid) {
            case -6:
                m.append(" THE ERROR TEST FAILED REPEATEDLY OR WITH ABS(H)=HMIN");
                break;
            case -7:
                m.append(" THE CORRECTOR FAILED TO CONVERGE REPEATEDLY OR WITH ");
                m.append("ABS(H)=HMIN");
                break;
            case -8:
                m.append(" THE ITERATION MATRIX IS SINGULAR");
                break;
            case -9:
                m.append(" THE CORRECTOR COULD NOT CONVERGE.  ALSO, THE ERROR TEST ");
                m.append("FAILED REPEATEDLY.");
                break;
            case -10:
                m.append(" THE CORRECTOR COULD NOT CONVERGE BECAUSE IRES WAS EQUAL ");
                m.append("TO MINUS ONE");
                break;
            case -11:
                m.append(" IRES WAS EQUAL TO MINUS TWO");
                break;
            default:  // -12
                m.append(" THE INITIAL YPRIME COULD NOT BE COMPUTED");
                break;
            }
            break;
        }
    }
    // The IDID itself serves as the message number, which meets XERMSG's rule that the number is
    // not 0.
    issue(m, idid, 1);
    c.info(1) = -1;
    *c.t = c.tn;
    c.rwork(LTN) = c.tn;
    c.rwork(LH) = c.h;
}

}  // namespace

extern "C" {

void DDASSL(DASSL_res RES, const int* NEQ, double* T, double* Y, double* YPRIME, const double* TOUT,
            int* INFO, double* RTOL, double* ATOL, int* IDID, double* RWORK, const int* LRW,
            int* IWORK, const int* LIW, double* RPAR, int* IPAR, DASSL_jac JAC)
{
    // The braces fill the members in declaration order from res to ipar; those after ipar keep
    // their zero defaults. Reordering the members of Call would break this line.
    Call c{RES,  JAC,  *NEQ,          T,     Y,           YPRIME,     *TOUT, Vec1<int>(INFO),
           RTOL, ATOL, IDID, Vec1<double>(RWORK), Vec1<int>(IWORK), RPAR, IPAR};

    // The entry value decides the branches below; INFO(1) itself may be rewritten during the call.
    const int start = c.info(1);
    if (start == -1) {
        // The previous call failed and the caller did not act on it.
        Message m;
        m.append("THE LAST STEP TERMINATED WITH A NEGATIVE VALUE OF IDID = ").appendInt(*IDID, 8);
        m.append(" AND NO APPROPRIATE ACTION WAS TAKEN.  ").append("RUN TERMINATED");
        // Level 2 marks the message as fatal, yet control comes back here and the caller's IDID
        // and INFO are left as they are.
        issue(m, -998, 2);
        return;
    }
    if (start == 0) {
        if (!firstCallChecks(c, *LRW, *LIW)) {
            illegalInput(c);
            return;
        }
    } else if (start == 1) {
        // The matrix type of the first call decides whether the steps call JAC.
        const int mtype = c.iwork(LMTYPE);
        // Goes by the stored type and not by INFO(5), which the caller may have changed since the
        // first call.
        if ((mtype == 1 || mtype == 4) && JAC == nullptr) {
            issue(kNoJacobianRoutine, kNoJacobianRoutineNerr);
            illegalInput(c);
            return;
        }
        c.iwork(LNSTL) = c.iwork(LNST);
    } else {
        issue("SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE", 1);
        illegalInput(c);
        return;
    }
    // Must follow firstCallChecks: it relies on a positive NEQ and on the MAXORD and matrix length
    // stored in IWORK.
    if (!toleranceCheck(c)) {
        illegalInput(c);
        return;
    }

    Outcome outcome;
    if (start == 0) {
        double h0 = 0.0;
        outcome = firstCallStartUp(c, h0);
    } else {
        outcome = continuationStart(c);
    }
    if (outcome == Outcome::Step) {
        outcome = stepLoop(c);
    }
    switch (outcome) {
    case Outcome::IllegalInput:
        illegalInput(c);
        return;
    case Outcome::Failure:
        failureReturn(c);
        return;
    default:
        // Saves the integrator's own position and next step. The caller's T was set at the point
        // of output and may differ from TN.
        c.rwork(LTN) = c.tn;
        c.rwork(LH) = c.h;
        return;
    }
}

}  // extern "C"
