// The driver's checks, return codes and messages, the entries it shares with its caller (RPAR(1),
// the counters, the step size), and its stop rules in the runtime's call mode.
#include "DASSL_harness.h"
#include "daenum/DASSL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using dasslharness::Harness;
using dasslharness::Options;

// y1' = -y1, y2' = -2 y2.
void decay(double, const double* y, const double* yp, double* f, int&)
{
    // The residual is zero where YPRIME equals the right-hand side, so each equation is written as
    // y' minus its rate: yp + y for rate -1 and yp + 2y for rate -2.
    f[0] = yp[0] + y[0];
    f[1] = yp[1] + 2.0 * y[1];
}

// The two vectors are consistent: with Y = (1, 1) the derivatives -1 and -2 make both residuals 0.
// INFO(11) can therefore stay 0, and no initial derivative has to be computed.
void startDecay(Harness& h)
{
    h.y = {1.0, 1.0};
    h.yp = {-1.0, -2.0};
}

// Builds a number as the messages print it: 15 characters wide, the exponent letter D in place of
// E, and one trailing blank. 0.5 becomes three blanks, 5.000000D-01 and a blank, 16 characters in
// all. The expected texts depend on that trailing blank.
std::string field(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%15.6E ", v);
    std::string s = buf;
    for (char& c : s) {
        if (c == 'E') {
            c = 'D';
        }
    }
    return s;
}

// Integers stand right-aligned in 8 characters, so 62 comes out as six blanks and 62. A wider
// value would not be cut, only lengthen the text.
std::string intField(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8d", v);
    return buf;
}

// A first call with one input made illegal: its NERR, its text, IDID = -33, INFO(1) = -1, and
// T, Y and YPRIME as they were.
TEST(DasslDriver, IllegalInputOfAFirstCall)
{
    // The setup function spoils one input of an otherwise legal call. TOUT, NEQ, LRW and LIW come
    // as references to the test's locals, since DDASSL takes them as separate arguments; the rest
    // is changed in the harness itself.
    struct Case {
        const char* what;
        std::function<void(Harness&, double& tout, int& neq, int& lrw, int& liw)> setup;
        int nerr;
        std::string text;
    };
    const Case cases[] = {
        {"INFO(1) = 2", [](Harness& h, double&, int&, int&, int&) { h.info[0] = 2; }, 1,
         "SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE"},
        {"INFO(5) = 2", [](Harness& h, double&, int&, int&, int&) { h.info[4] = 2; }, 1,
         "SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE"},
        {"NEQ = 0", [](Harness&, double&, int& neq, int&, int&) { neq = 0; }, 2,
         "NEQ = " + intField(0) + " .LE. 0"},
        {"MAXORD = 6",
         [](Harness& h, double&, int&, int&, int&) {
             // INFO(9) = 1 makes the routine read the maximum order from IWORK(3). The method's
             // highest order is 5, so 6 is the first value too large.
             h.info[8] = 1;
             h.iwork[2] = 6;
         },
         3, "MAXORD = " + intField(6) + " NOT IN RANGE"},
        {"LRW too small", [](Harness&, double&, int&, int& lrw, int&) { lrw = 10; }, 4,
         "RWORK LENGTH NEEDED, LENRW = " + intField(62) + ", EXCEEDS LRW = " + intField(10)},
        {"LIW too small", [](Harness&, double&, int&, int&, int& liw) { liw = 5; }, 5,
         "IWORK LENGTH NEEDED, LENIW = " + intField(22) + ", EXCEEDS LIW = " + intField(5)},
        {"RTOL < 0", [](Harness& h, double&, int&, int&, int&) { h.rtol = -1e-6; }, 6,
         "SOME ELEMENT OF RTOL IS .LT. 0"},
        {"ATOL < 0", [](Harness& h, double&, int&, int&, int&) { h.atol = -1e-6; }, 7,
         "SOME ELEMENT OF ATOL IS .LT. 0"},
        // Tolerances that are not finite are refused under the same numbers.
        {"RTOL NaN", [](Harness& h, double&, int&, int&, int&) { h.rtol = std::nan(""); }, 6,
         "SOME ELEMENT OF RTOL IS .LT. 0"},
        {"RTOL infinite", [](Harness& h, double&, int&, int&, int&) { h.rtol = HUGE_VAL; }, 6,
         "SOME ELEMENT OF RTOL IS .LT. 0"},
        {"ATOL NaN", [](Harness& h, double&, int&, int&, int&) { h.atol = std::nan(""); }, 7,
         "SOME ELEMENT OF ATOL IS .LT. 0"},
        {"ATOL infinite", [](Harness& h, double&, int&, int&, int&) { h.atol = HUGE_VAL; }, 7,
         "SOME ELEMENT OF ATOL IS .LT. 0"},
        {"INFO(5) = 1 without JAC", [](Harness& h, double&, int&, int&, int&) { h.info[4] = 1; },
         16, "INFO(5)=1 AND NO JAC ROUTINE GIVEN"},
        {"RTOL = ATOL = 0",
         [](Harness& h, double&, int&, int&, int&) {
             // Each zero passes the sign checks 6 and 7 by itself; the two together are what error
             // 8 refuses.
             h.rtol = 0.0;
             h.atol = 0.0;
         },
         8, "ALL ELEMENTS OF RTOL AND ATOL ARE ZERO"},
        {"TSTOP behind TOUT", [](Harness& h, double&, int&, int&, int&) { h.rwork[0] = 0.5; }, 9,
         "INFO(4) = 1 AND TSTOP = " + field(0.5) + " BEHIND TOUT = " + field(1.0)},
        {"HMAX = 0",
         [](Harness& h, double&, int&, int&, int&) {
             h.info[6] = 1;
             h.rwork[1] = 0.0;
         },
         10, "HMAX = " + field(0.0) + " .LT. 0.0"},
        {"H0 behind",
         [](Harness& h, double&, int&, int&, int&) {
             // With INFO(8) = 1 the first step comes from RWORK(3). Here T = 0 and TOUT = 1, so a
             // step of -0.1 points away from TOUT.
             h.info[7] = 1;
             h.rwork[2] = -0.1;
         },
         11, "TOUT = " + field(1.0) + " BEHIND T = " + field(0.0)},
        {"H0 = 0",
         [](Harness& h, double&, int&, int&, int&) {
             h.info[7] = 1;
             h.rwork[2] = 0.0;
         },
         12, "INFO(8)=1 AND H0=0.0"},
        {"a zero weight",
         [](Harness& h, double&, int&, int&, int&) {
             // The error weight is RTOL * |Y| + ATOL, which for the second unknown is 1e-6 * 0 + 0
             // = 0. ATOL = 0 alone is legal while RTOL is positive, so the call gets past check 8
             // and stops only at the weights.
             h.atol = 0.0;
             h.y[1] = 0.0;
         },
         13, "SOME ELEMENT OF WT IS .LE. 0.0"},
        {"TOUT too close",
         [](Harness& h, double& tout, int&, int&, int&) {
             // TOUT lies 2^-52 from T, below the smallest step of 4 * 2^-52 * max(|T|, |TOUT|).
             // TSTOP in RWORK(1) has to move along with it: left at 1.0 it would be behind TOUT
             // and error 9 would come first.
             h.t = 1.0;
             tout = std::nextafter(1.0, 2.0);
             h.rwork[0] = tout;
         },
         14,
         "TOUT = " + field(std::nextafter(1.0, 2.0)) + " TOO CLOSE TO T = " + field(1.0) +
             " TO START INTEGRATION"},
        {"TSTOP behind T", [](Harness& h, double&, int&, int&, int&) { h.rwork[0] = -1.0; }, 15,
         "INFO(4)=1 AND TSTOP = " + field(-1.0) + " BEHIND T = " + field(0.0)},
        {"TOUT = T", [](Harness&, double& tout, int&, int&, int&) { tout = 0.0; }, 19,
         "TOUT = T = " + field(0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own harness, so INFO(1) = 0 marks a first call and the message list
        // starts empty.
        Harness h({2}, decay);
        startDecay(h);
        double tout = 1.0;
        int neq = 2;
        int lrw = h.lrw;
        int liw = h.liw;
        // The legal defaults, TSTOP = TOUT with INFO(4) = 1, are set before the setup runs so that
        // a case can overwrite them. DDASSL is then called directly, because Harness::call would
        // write RWORK(1) again and pass its own NEQ, LRW and LIW.
        h.rwork[0] = tout;
        h.info[3] = 1;
        c.setup(h, tout, neq, lrw, liw);
        // The copies are taken after the setup, as some cases change T or Y themselves; what must
        // stay untouched is the state handed to DDASSL.
        const double t0 = h.t;
        const std::vector<double> y0 = h.y;
        const std::vector<double> yp0 = h.yp;
        DDASSL(dasslResidual, &neq, &h.t, h.y.data(), h.yp.data(), &tout, h.info.data(), &h.rtol,
               &h.atol, &h.idid, h.rwork.data(), &lrw, h.iwork.data(), &liw, h.rpar.data(),
               h.ipar.data(), nullptr);
        EXPECT_EQ(h.idid, -33);
        EXPECT_EQ(h.info[0], -1);
        EXPECT_EQ(h.t, t0);
        EXPECT_EQ(h.y, y0);
        EXPECT_EQ(h.yp, yp0);
        // A recoverable error prints eight lines, with the text at index 2 and the number at index
        // 4. The ASSERT ends the test before a shorter list could be indexed out of range.
        ASSERT_EQ(h.messages.size(), 8u);
        EXPECT_EQ(h.messages[2], c.text);
        EXPECT_EQ(h.messages[4], "ERROR NUMBER = " + std::to_string(c.nerr));
        EXPECT_EQ(h.residualCalls, 0);
    }
}

// The widths are refused from NEQ itself on, although the text says .GT. NEQ: ML = 2 with NEQ = 2
// already gives error 17, and MU = 2 gives error 18.
TEST(DasslDriver, BandwidthsAreCheckedAgainstNeq)
{
    struct Case {
        int ml, mu, nerr;
        std::string text;
    };
    const Case cases[] = {
        {2, 0, 17, "ML = " + intField(2) + " ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ"},
        {-1, 0, 17, "ML = " + intField(-1) + " ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ"},
        {0, 2, 18, "MU = " + intField(2) + " ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Options o;
        o.neq = 2;
        o.banded = true;
        Harness h(o, decay);
        startDecay(h);
        // The bad widths are stored after construction. Given through the options, -1 and 0 would
        // make the constructor's ML + MU + 1 zero, and it divides NEQ by that.
        h.iwork[0] = c.ml;
        h.iwork[1] = c.mu;
        EXPECT_EQ(h.call(1.0), -33);
        ASSERT_EQ(h.messages.size(), 8u);
        EXPECT_EQ(h.messages[2], c.text);
        EXPECT_EQ(h.messages[4], "ERROR NUMBER = " + std::to_string(c.nerr));
    }
}

TEST(DasslDriver, UnansweredFailureIsReportedAndChangesNothing)
{
    Harness h({2}, decay);
    startDecay(h);
    // TOUT = T = 0 fails with error 19 and leaves INFO(1) = -1, the mark of a failure that the
    // caller has not yet answered.
    EXPECT_EQ(h.call(0.0), -33);
    const std::vector<std::string> first = {"MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC.",
                                            "POTENTIALLY RECOVERABLE ERROR, PROGRAM CONTINUES.",
                                            "TOUT = T =    0.000000D+00 ",
                                            "ERROR NUMBER =       19" + std::string(49, ' '),
                                            "ERROR NUMBER = 19",
                                            " ",
                                            "END OF MESSAGE",
                                            " "};
    EXPECT_EQ(h.messages, first);
    // The line is padded to 72 characters: 15 for the label and its blank, 8 for the number and 49
    // blanks.
    EXPECT_EQ(h.messages[3].size(), 72u);

    h.messages.clear();
    const std::vector<double> rwork = h.rwork;
    const std::vector<int> iwork = h.iwork;
    const std::vector<int> info = h.info;
    const std::vector<double> y = h.y;
    // Nothing has reset INFO(1), so this legal TOUT is not even tried. The copies above show that
    // the arrays survive, and the message is now the fatal form with ten lines instead of eight.
    EXPECT_EQ(h.call(1.0), -33) << "IDID stays as it was";
    ASSERT_EQ(h.messages.size(), 10u);
    EXPECT_EQ(h.messages[1], "FATAL ERROR, PROGRAM ABORTED.");
    EXPECT_EQ(h.messages[2],
              "THE LAST STEP TERMINATED WITH A NEGATIVE VALUE OF IDID =      -33 AND NO "
              "APPROPRIATE ACTION WAS TAKEN.  RUN TERMINATED");
    EXPECT_EQ(h.messages[2].size(), 118u);
    EXPECT_EQ(h.messages[4], "ERROR NUMBER = -998");
    EXPECT_EQ(h.messages[8], "JOB ABORT DUE TO FATAL ERROR.");
    // RWORK(1) is the caller's own write of TSTOP before the call.
    std::vector<double> expectedRwork = rwork;
    expectedRwork[0] = 1.0;
    EXPECT_EQ(h.rwork, expectedRwork);
    EXPECT_EQ(h.iwork, iwork);
    EXPECT_EQ(h.info, info);
    EXPECT_EQ(h.y, y);
    EXPECT_EQ(h.t, 0.0);

    // The caller acts on it: a new start works.
    h.messages.clear();
    // INFO(1) = 0 makes the next call a first call. T, Y and YPRIME still hold the start values,
    // so the run begins again at 0 and can be compared with exp(-1).
    h.info[0] = 0;
    EXPECT_EQ(h.integrateTo(1.0), 3);
    EXPECT_NEAR(h.y[0], std::exp(-1.0), 1e-5);
    EXPECT_TRUE(h.messages.empty());
}

// A failing run: IDID, its message, and T = TN with Y at the last accepted point.
TEST(DasslDriver, FailureReturns)
{
    struct Case {
        const char* what;
        Options options;
        dasslharness::Residual residual;
        std::vector<double> y0, yp0;
        int idid;
        std::string tail;  // end of the message text
    };
    const Case cases[] = {
        {"a singular iteration matrix", {2},
         [](double, const double* y, const double* yp, double* f, int&) {
             // Both equations are the same, so the two rows of the matrix are both (CJ, -1) and
             // its determinant is 0 for any step size. The start values satisfy the residual, so
             // only the matrix can fail.
             f[0] = yp[0] - y[1];
             f[1] = yp[0] - y[1];
         },
         {1.0, 1.0}, {1.0, 1.0}, -8, " THE ITERATION MATRIX IS SINGULAR"},
        {"IRES = -2 after t = 0.3", {1},
         [](double t, const double* y, const double* yp, double* f, int& ires) {
             f[0] = yp[0] + y[0];
             if (t > 0.3) {
                 ires = -2;
             }
         },
         {1.0}, {-1.0}, -11, " IRES WAS EQUAL TO MINUS TWO"},
        {"an algebraic unknown that jumps at t = 0.5", {1},
         [](double t, const double* y, const double*, double* f, int&) {
             // YPRIME does not appear, so the corrector solves for Y directly and converges. The
             // jump of 1 stays the same however short the step, and against tolerances of 1e-6 it
             // fails the error test: IDID -6, not -7.
             f[0] = y[0] - (t < 0.5 ? 0.0 : 1.0);
         },
         {0.0}, {0.0}, -6, " THE ERROR TEST FAILED REPEATEDLY OR WITH ABS(H)=HMIN"},
        {"a coupled residual that turns NaN after t = 0.5", {2},
         [](double t, const double* y, const double* yp, double* f, int&) {
             // The off-diagonal terms make the matrix full, so a NaN in the second residual
             // reaches both unknowns when the system is solved. The start derivatives agree: -1 +
             // 0.5 = -0.5 and -2 + 0.5 = -1.5.
             f[0] = yp[0] + y[0] - 0.5 * y[1];
             f[1] = yp[1] + 2.0 * y[1] - 0.5 * y[0];
             if (t > 0.5) {
                 f[1] = std::nan("");
             }
         },
         {1.0, 1.0}, {-0.5, -1.5}, -7,
         " THE CORRECTOR FAILED TO CONVERGE REPEATEDLY OR WITH ABS(H)=HMIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.options, c.residual);
        h.y = c.y0;
        h.yp = c.yp0;
        h.rtol = 1e-6;
        h.atol = 1e-6;
        EXPECT_EQ(h.integrateTo(1.0), c.idid);
        EXPECT_EQ(h.info[0], -1);
        EXPECT_EQ(h.t, h.rwork[3]) << "T = TN";
        ASSERT_EQ(h.messages.size(), 8u);
        const std::string& text = h.messages[2];
        // Without this check a text shorter than the tail would make the unsigned difference below
        // wrap around.
        ASSERT_GE(text.size(), c.tail.size());
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail);
        // The label "AT T = " takes 7 characters and the number field 16, hence 23.
        EXPECT_EQ(text.substr(0, 23), "AT T = " + field(h.t));
        EXPECT_EQ(h.messages[4], "ERROR NUMBER = " + std::to_string(c.idid));
        // With no accepted step there is no history to interpolate from, as when the matrix is
        // singular at the start.
        if (h.nst() > 0) {
            // Y and YPRIME are the solution at TN, interpolated from the accepted steps.
            double tn = h.rwork[3];
            int neq = h.neq();
            std::vector<double> y(static_cast<std::size_t>(neq)), yp(y.size());
            // The 1-based start of the difference table in RWORK, behind three vectors of length
            // NEQ that begin at 41. For NEQ = 2 it is 47, that is rwork[46]. Equal input to the
            // same routine lets the results be compared exactly.
            const int lphi = 41 + 3 * neq;
            // The failure rule's order K (IWORK(7)), which the step routine interpolates with.
            DDATRP(&tn, &tn, y.data(), yp.data(), &neq, &h.iwork[6], &h.rwork[lphi - 1],
                   &h.rwork[28]);
            EXPECT_EQ(h.y, y);
            EXPECT_EQ(h.yp, yp);
        }
    }
}

// dF/dY + CJ dF/dY' of decay().
int decayJacobian(const double*, const double*, const double*, double* pd, const double* cj,
                  double*, int*)
{
    // PD is stored by columns, so indices 0 and 3 are the diagonal of the 2 by 2 matrix. Each
    // entry adds the derivative by Y, 1 or 2, to CJ times the derivative by YPRIME, which is 1.
    // The off-diagonal entries are left as they come in.
    pd[0] = 1.0 + *cj;
    pd[3] = 2.0 + *cj;
    return 0;
}

TEST(DasslDriver, MatrixFromTheCallersRoutineNeedsTheRoutineOnEveryCall)
{
    Harness h({2}, decay);
    startDecay(h);
    h.info[4] = 1;  // INFO(5): the iteration matrix from JAC
    const int neq = 2;
    // Harness::call always passes a null JAC, so this lambda repeats its call with a chosen
    // routine.
    auto call = [&](DASSL_jac jac) {
        double tout = 1.0;
        h.rwork[0] = tout;
        DDASSL(dasslResidual, &neq, &h.t, h.y.data(), h.yp.data(), &tout, h.info.data(), &h.rtol,
               &h.atol, &h.idid, h.rwork.data(), &h.lrw, h.iwork.data(), &h.liw, h.rpar.data(),
               h.ipar.data(), jac);
        return h.idid;
    };
    ASSERT_EQ(call(decayJacobian), 1);
    EXPECT_EQ(h.iwork[3], 1) << "MTYPE 1: dense from JAC";
    const double t = h.t;
    const std::vector<double> y = h.y;
    h.messages.clear();
    // The first call succeeded, so this one is a continuation. INFO(5) still asks for JAC, and its
    // absence is reported before T or Y moves.
    EXPECT_EQ(call(nullptr), -33);
    EXPECT_EQ(h.info[0], -1);
    EXPECT_EQ(h.t, t);
    EXPECT_EQ(h.y, y);
    ASSERT_EQ(h.messages.size(), 8u);
    EXPECT_EQ(h.messages[2], "INFO(5)=1 AND NO JAC ROUTINE GIVEN");
    EXPECT_EQ(h.messages[4], "ERROR NUMBER = 16");
}

TEST(DasslDriver, SparseModeWithoutSparseMatrixEndsWithIresMinusTwo)
{
    Options o;
    o.neq = 2;
    o.sparse = true;
    Harness h(o, decay);
    startDecay(h);
    // The harness's pattern was never filled, so it reports zero nonzeros, and readSparsePattern
    // would answer -1 because its row count 0 differs from NEQ = 2. The run ends like a residual
    // that refuses, with the start values intact.
    EXPECT_EQ(h.call(1.0), -11);
    EXPECT_EQ(h.useSparseCalls, 1);
    ASSERT_EQ(h.messages.size(), 8u);
    EXPECT_NE(h.messages[2].find("IRES WAS EQUAL TO MINUS TWO"), std::string::npos);
    EXPECT_EQ(h.t, 0.0);
    EXPECT_EQ(h.y, (std::vector<double>{1.0, 1.0}));
}

TEST(DasslDriver, FiveHundredStepsPerCallWithoutIntermediateOutput)
{
    // The solution is sin(50 t) / 50. Up to TOUT = 1000 it swings about 8000 times, so with
    // tolerances of 1e-10 the limit of 500 steps is reached long before TOUT.
    Harness h({1}, [](double t, const double* /*y*/, const double* yp, double* f, int&) {
        f[0] = yp[0] - std::cos(50.0 * t);
    });
    h.y = {0.0};
    h.yp = {1.0};
    h.rtol = 1e-10;
    h.atol = 1e-10;
    // The harness starts with INFO(3) = 1, which returns after each step and would never reach the
    // limit. Harness::call would also set INFO(4) back to 1, so DDASSL is called directly here.
    h.info[2] = 0;  // INFO(3): return only at TOUT
    h.info[3] = 0;  // INFO(4): no stop time
    const int neq = 1;
    double tout = 1000.0;
    DDASSL(dasslResidual, &neq, &h.t, h.y.data(), h.yp.data(), &tout, h.info.data(), &h.rtol,
           &h.atol, &h.idid, h.rwork.data(), &h.lrw, h.iwork.data(), &h.liw, h.rpar.data(),
           h.ipar.data(), nullptr);
    EXPECT_EQ(h.idid, -1);
    EXPECT_EQ(h.nst(), 500);
    EXPECT_EQ(h.t, h.rwork[3]);
    EXPECT_GT(h.t, 0.0);
    EXPECT_NEAR(h.y[0], std::sin(50.0 * h.t) / 50.0, 1e-7);
    ASSERT_EQ(h.messages.size(), 8u);
    EXPECT_EQ(h.messages[2], "AT CURRENT T = " + field(h.t) +
                                 " 500 STEPS TAKEN ON THIS CALL BEFORE REACHING TOUT");

    // Continuing counts 500 more from there.
    const double t1 = h.t;
    // INFO(1) = 1 is the caller's answer to IDID = -1 and goes on from the current point; 0 would
    // start a new problem. The step counter runs on over both calls, hence 1000 below.
    h.info[0] = 1;
    DDASSL(dasslResidual, &neq, &h.t, h.y.data(), h.yp.data(), &tout, h.info.data(), &h.rtol,
           &h.atol, &h.idid, h.rwork.data(), &h.lrw, h.iwork.data(), &h.liw, h.rpar.data(),
           h.ipar.data(), nullptr);
    EXPECT_EQ(h.idid, -1);
    EXPECT_EQ(h.nst(), 1000);
    EXPECT_GT(h.t, t1);
}

TEST(DasslDriver, TooMuchAccuracyScalesTheScalarTolerances)
{
    Harness h({2}, decay);
    startDecay(h);
    h.rtol = 1e-20;
    h.atol = 1e-20;
    EXPECT_EQ(h.call(1.0), -2);
    EXPECT_EQ(h.info[0], -1);
    EXPECT_GT(h.rtol, 1e-20);
    EXPECT_DOUBLE_EQ(h.rtol / 1e-20, h.atol / 1e-20) << "both multiplied by the same R";
    // R = norm(Y) * 100 * uround with the old weights.
    const double wt = 1e-20 * 1.0 + 1e-20;
    EXPECT_DOUBLE_EQ(h.rtol, 1e-20 * (1.0 / wt) * 100.0 * std::ldexp(1.0, -52));
    // The caller goes on with the enlarged tolerances (which may need one more enlargement, as
    // they sit right at the limit).
    int idid = -2;
    // The limit of three tries ends the test with a failure if the routine keeps answering -2.
    for (int tries = 0; tries < 3 && idid == -2; ++tries) {
        h.info[0] = 1;
        idid = h.integrateTo(1.0);
    }
    EXPECT_EQ(idid, 3);
    EXPECT_NEAR(h.y[0], std::exp(-1.0), 1e-10);
}

TEST(DasslDriver, InitialDerivativeFailure)
{
    Harness h({1}, [](double, const double* y, const double* yp, double* f, int& ires) {
        f[0] = yp[0] + y[0];
        // The residual refuses at each evaluation, so the derivative computation that INFO(11) = 1
        // asks for cannot finish. That gives IDID -12, where a refusal during a step gives -11.
        ires = -2;
    });
    h.y = {1.0};
    h.yp = {0.0};
    h.info[10] = 1;
    EXPECT_EQ(h.call(1.0), -12);
    EXPECT_EQ(h.t, 0.0);
    EXPECT_EQ(h.y[0], 1.0);
    ASSERT_EQ(h.messages.size(), 8u);
    EXPECT_NE(h.messages[2].find(" THE INITIAL YPRIME COULD NOT BE COMPUTED"), std::string::npos);
    // The value is 0.001 * |1.0 - 0.0|; the zero YPRIME does not shorten it.
    EXPECT_EQ(h.rwork[2], 1e-3) << "RWORK(3) = the step the computation tried";
}

TEST(DasslDriver, SharedEntriesOfTheFirstAndLaterCalls)
{
    Harness h({2}, decay);
    startDecay(h);
    h.t = -3.0;
    // The value 7 marks IWORK(10) to IWORK(15), so entries that the call resets can be told from
    // those it leaves alone.
    for (int i = 9; i < 15; ++i) {
        h.iwork[static_cast<std::size_t>(i)] = 7;
    }
    // Passes the first-call checks, then stops at a zero weight: IWORK(10..13) reset, 14 and 15
    // as they were.
    h.atol = 0.0;
    h.y[1] = 0.0;
    EXPECT_EQ(h.call(5.0), -33);
    EXPECT_EQ(std::vector<int>(h.iwork.begin() + 9, h.iwork.begin() + 15),
              (std::vector<int>{0, 0, 0, 0, 7, 7}));

    Harness g({2}, decay);
    startDecay(g);
    g.t = -3.0;
    ASSERT_EQ(g.call(5.0), 1);
    // HMIN uses the larger of |T| = 3 and |TOUT| = 5. The distance between them is 8, so the
    // expected factor 5 tells the rules apart.
    EXPECT_EQ(g.rpar[0], 4.0 * std::ldexp(1.0, -52) * 5.0) << "HMIN of the first call";
    g.rpar[0] = 123.0;
    ASSERT_EQ(g.call(5.0), 1);
    EXPECT_EQ(g.rpar[0], 123.0) << "later calls leave RPAR(1) alone";
}

TEST(DasslDriver, InitialStepSize)
{
    // y' = 0 from a zero derivative: H0 = 0.001 * |TOUT - T|, taken as it is (the first step
    // is exact, so HOLD = H0).
    Harness flat({1}, [](double, const double*, const double* yp, double* f, int&) { f[0] = yp[0]; });
    flat.y = {1.0};
    flat.yp = {0.0};
    ASSERT_EQ(flat.call(2.0), 1);
    EXPECT_EQ(flat.rwork[6], 0.001 * 2.0);

    // A large derivative limits H0 to 0.5 / norm(YPRIME).
    Harness steep({1}, [](double, const double*, const double* yp, double* f, int&) {
        // YPRIME is constant at 1e6 and Y starts at 0, so the weight is 1e-6 and the norm 1e12.
        // That limits H0 to 5e-13, far below the 0.002 that the distance to TOUT would give.
        f[0] = yp[0] - 1e6;
    });
    steep.y = {0.0};
    steep.yp = {1e6};
    ASSERT_EQ(steep.call(2.0), 1);
    EXPECT_DOUBLE_EQ(steep.rwork[6], 0.5 / (1e6 / 1e-6));
    // A maximum step bounds it.
    Harness bounded({1}, [](double, const double*, const double* yp, double* f, int&) {
        f[0] = yp[0];
    });
    bounded.y = {1.0};
    bounded.yp = {0.0};
    // INFO(7) = 1 has the maximum step read from RWORK(2). Without it H0 would be 0.002 as in the
    // flat case; here it is cut to 1e-4.
    bounded.info[6] = 1;
    bounded.rwork[1] = 1e-4;
    ASSERT_EQ(bounded.call(2.0), 1);
    EXPECT_DOUBLE_EQ(bounded.rwork[6], 1e-4);
}

TEST(DasslDriver, CallModeTakesOneStepPerCallAndEndsOnTout)
{
    Harness h({2}, decay);
    startDecay(h);
    h.rtol = 1e-8;
    h.atol = 1e-10;
    int lastSteps = 0;
    int idid = 1;
    int calls = 0;
    while (idid == 1) {
        idid = h.call(0.7);
        ++calls;
        EXPECT_LE(h.nst() - lastSteps, 1) << "at most one step per call";
        lastSteps = h.nst();
        if (idid == 1) {
            EXPECT_EQ(h.t, h.rwork[3]) << "IDID 1 returns at TN";
            EXPECT_LT(h.t, 0.7);
        }
    }
    // Either code counts as arrival: 2 when the run stops at TSTOP, 3 when it reaches TOUT, and in
    // this call mode the two times are the same.
    EXPECT_TRUE(idid == 2 || idid == 3);
    EXPECT_EQ(h.t, 0.7);
    // The equality shows that the last call took a step as well, and did not just interpolate back
    // from a point already passed.
    EXPECT_EQ(calls, h.nst());
    EXPECT_NEAR(h.y[0], std::exp(-0.7), 1e-7);
    EXPECT_NEAR(h.y[1], std::exp(-1.4), 1e-7);
    EXPECT_NEAR(h.yp[1], -2.0 * std::exp(-1.4), 1e-6);
    // Onwards from there.
    EXPECT_EQ(h.integrateTo(1.5), 3);
    EXPECT_EQ(h.t, 1.5);
    EXPECT_NEAR(h.y[0], std::exp(-1.5), 1e-7);
}

}  // namespace
