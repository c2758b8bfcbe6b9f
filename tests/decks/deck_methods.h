#pragma once
// Every integration method of the IMETHOD table on the sample decks as a host runs them: one
// table over the Robertson decks (ODE and DAE form) and the bouncing-ball deck, each row the
// settings a user gives the method for the deck and what must come of them, either the deck's
// values at the end within a bound of the reference computation (decks/reference/results/:
// scipy at rtol 1e-12 and the closed form of the impacts), or a refusal with the method's
// message. A fixed-step row also runs at half the step, and its error must shrink by 2^order
// (order 1: at least halve). Each deck's test program runs the rows of its deck (one deck
// library per process).
//
// Also the implicit-Euler methods at fixed steps against a plain Newton iteration of the same
// steps (tests/decks/data/rober_implicit_euler.py and its output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ERROR_INFO.h"
#include "deck/INTEG_deck.h"
#include "deck/ZELINT_deckAPI.h"
#include "kernel/INTEG_simula.h"
#include "tesk_fixture.h"
#include "test_support.h"

namespace deckmethods {

enum class Deck { roberOde, roberDae, ball };

// The folder the run names in ZELINT_MODULE_DIR.
enum class Module { none, daspk, plugin };

struct Row {
    Deck deck = Deck::roberOde;
    int imethod = 0;
    // One run from TIME 0 with TSTOP = CINT = end; a fixed-step method takes nsteps steps.
    double end = 40.0;
    int nsteps = 0;
    // REL_ERROR, ABS_ERROR and TOLERANCE; 0 keeps the deck's.
    double rtol = 0.0;
    double atol = 0.0;
    double tolerance = 0.0;
    Module module = Module::none;
    // IDAS_FIX_INIT_VAL: the solver makes the start consistent (the ball deck's derivatives
    // start at 0).
    bool consistentStart = false;
    // Above 0: every value within bound of the reference (relative, see floorOf).
    double bound = 0.0;
    // A fixed-step row: the error at 2 nsteps is at most 1.25 / 2^order of the one at nsteps.
    int order = 0;
    // Otherwise: the run ends before `end` with an error (severity 8 or more) holding this text.
    const char* refusal = nullptr;
    // The codes of the warnings the run may record (none: no error at all).
    std::vector<int> warnings;

    Row& steps(int n, int o)
    {
        nsteps = n;
        order = o;
        return *this;
    }
    Row& tolerances(double r, double a)
    {
        rtol = r;
        atol = a;
        return *this;
    }
    Row& newtonTolerance(double t)
    {
        tolerance = t;
        return *this;
    }
    Row& from(Module m)
    {
        module = m;
        return *this;
    }
    Row& consistent()
    {
        consistentStart = true;
        return *this;
    }
    Row& warns(std::vector<int> codes)
    {
        warnings = std::move(codes);
        return *this;
    }
};

inline Row meets(Deck deck, int imethod, double end, double bound)
{
    Row r;
    r.deck = deck;
    r.imethod = imethod;
    r.end = end;
    r.bound = bound;
    return r;
}

inline Row refused(Deck deck, int imethod, const char* text, double end = 40.0)
{
    Row r;
    r.deck = deck;
    r.imethod = imethod;
    r.end = end;
    r.refusal = text;
    return r;
}

const Deck ode = Deck::roberOde;
const Deck dae = Deck::roberDae;
const Deck ball = Deck::ball;
const char* const kNotAvailable = ") is not available";
const char* const kOdeSolver = "You're trying to solve a DAE system with an ODE solver.";
const char* const kAm4 = "AM4 (Adams-Moulton-order-4) solver cannot converge on the integration step";
// The warning that a user plug-in runs.
const std::vector<int> kPluginWarning = {242};
// The box of the DAE form solved at RK45's trial stages of the stiff start: from Y3 near 0 the
// relative test of the model's solver is not met (288), and at a stage far off its Jacobian is
// found singular (267).
const std::vector<int> kBoxWarnings = {288, 267};

// Robertson: the variable-step methods at REL_ERROR 1e-6, ABS_ERROR 1e-10 to t = 40, 100 times
// their tolerance; implicit Euler at h = 0.4 (5.8e-3 on Y2); the explicit methods where they
// are stable, up to t = 0.4 at h = 4e-4; AM2 (trapezoidal, not L-stable) at h = 0.04, where the
// stiff components no longer ring. AM4 is not A-stable: its Newton solve fails once the stiff
// components have grown. AM1 below h = 0.02 and AM2 below h = 0.04 fail at t = 0: the model's
// trust-region Newton cannot take the first step from (1, 0, 0), whose Jacobian misses the fast
// reactions. The unpreconditioned Krylov forms keep the 2-3e-3 of direct SUNDIALS at 4e5
// (README, limits). The ball: the variable-step methods at the deck's 1e-10 up to t = 3 (one
// impact, the apex's ZONE change), the fixed-step ones at h = 0.01; IDAS made consistent first.
// AM4's located events lose its order (the step's relation re-solved over part of a step).
inline std::vector<Row> table()
{
    std::vector<Row> rows;
    const auto add = [&rows](const Row& r) { rows.push_back(r); };
    for (Deck d : {ode, dae}) {
        const bool ofDae = d == dae;
        const auto robertson = [d](int imethod, double bound) {
            return meets(d, imethod, 40.0, bound).tolerances(1e-6, 1e-10);
        };
        add(refused(d, 0, kNotAvailable));
        add(robertson(1, 1e-4));
        add(robertson(2, 1e-4));
        add(meets(d, 3, 0.4, 1e-8).steps(1000, 4));
        add(refused(d, 4, kNotAvailable));
        add(refused(d, 5, kNotAvailable));
        add(robertson(6, 1e-4).from(Module::daspk));
        add(robertson(7, 1e-4).from(Module::daspk));
        add(meets(d, 8, 40.0, 1e-2).steps(100, 1).newtonTolerance(1e-10));
        add(meets(d, 9, 40.0, 3e-4).steps(1000, 0).newtonTolerance(1e-10));
        add(refused(d, 10, kAm4).steps(100, 0));
        add(robertson(11, 1e-4));
        add(robertson(12, 1e-4));
        add(meets(d, 13, 0.4, 2e-4).steps(1000, 1));
        add(robertson(14, 1e-4));
        add(robertson(15, 1e-4));
        for (int cvode : {16, 17, 19})
            add(ofDae ? refused(d, cvode, kOdeSolver) : robertson(cvode, 1e-4));
        add(robertson(18, 1e-4));
        add(ofDae ? robertson(20, 1e-4).warns(kBoxWarnings) : robertson(20, 1e-4));
        for (int be : {21, 22, 23})
            add(meets(d, be, 40.0, 1e-2).steps(100, 1).tolerances(1e-6, 1e-10));
        // The sample plug-in lies beside the runtime, where it is found without the folder
        // setting, and again through the setting.
        for (Module offered : {Module::none, Module::plugin}) {
            for (int be : {24, 25}) {
                add(meets(d, be, 40.0, 1e-2).steps(100, 1).tolerances(1e-6, 1e-10).from(offered)
                        .warns(kPluginWarning));
            }
        }
        add(refused(d, 26, kNotAvailable));
    }
    // The unpreconditioned Krylov forms at 4e5 (the ODE form's inconsistent start makes IDAS
    // fail its first step over so long an interval).
    for (int krylov : {12, 14, 15}) add(meets(dae, krylov, 4e5, 5e-3).tolerances(1e-6, 1e-10));
    for (int direct : {11, 18}) add(meets(dae, direct, 4e5, 2e-5).tolerances(1e-6, 1e-10));

    const auto bouncing = [](int imethod) { return meets(ball, imethod, 3.0, 1e-6); };
    add(refused(ball, 0, kNotAvailable, 3.0));
    add(bouncing(1));
    add(bouncing(2));
    add(meets(ball, 3, 3.0, 1e-8).steps(300, 4));
    add(refused(ball, 4, kNotAvailable, 3.0));
    add(refused(ball, 5, kNotAvailable, 3.0));
    add(bouncing(6).from(Module::daspk));
    add(bouncing(7).from(Module::daspk));
    add(meets(ball, 8, 3.0, 5e-2).steps(300, 1));
    add(meets(ball, 9, 3.0, 1e-4).steps(300, 2));
    add(meets(ball, 10, 3.0, 1e-5).steps(300, 1));
    for (int idas : {11, 12, 14, 15, 18}) add(bouncing(idas).consistent());
    add(meets(ball, 13, 3.0, 5e-2).steps(300, 1));
    for (int cvode : {16, 17, 19, 20}) add(bouncing(cvode));
    for (int be : {21, 22, 23}) add(meets(ball, be, 3.0, 5e-2).steps(300, 1));
    for (Module offered : {Module::none, Module::plugin}) {
        for (int be : {24, 25})
            add(meets(ball, be, 3.0, 5e-2).steps(300, 1).from(offered).warns(kPluginWarning));
    }
    add(refused(ball, 26, kNotAvailable, 3.0));
    return rows;
}

// --- the runs -----------------------------------------------------------------------------

inline std::vector<const char*> valueNames(Deck deck)
{
    if (deck == Deck::ball) return {"H", "V", "X"};
    return {"Y1", "Y2", "Y3"};
}

// Values below the floor count their error against it (the ball's velocity near its apex).
inline double floorOf(Deck deck)
{
    return deck == Deck::ball ? 1e-2 : 0.0;
}

struct Recorded {
    int code;
    int severity;
    std::string message;
};

struct Outcome {
    double time = 0.0;
    std::vector<double> values;
    std::vector<Recorded> errors;
};

inline std::string moduleFolder(Module module)
{
    switch (module) {
    case Module::daspk: return ZELTEST_DASPK_DIR;
    case Module::plugin: return ZELTEST_PLUGIN_DIR;
    default: return "";
    }
}

// One host run of the row with nsteps steps (fixed-step methods).
inline Outcome run(const Row& row, int nsteps)
{
    Outcome out;
    const std::string folder = moduleFolder(row.module);
    if (folder.empty())
        ::unsetenv("ZELINT_MODULE_DIR");
    else
        ::setenv("ZELINT_MODULE_DIR", folder.c_str(), 1);
    EXPECT_EQ(deckInitARP4868(), 0);
    INTEG_simula& model = *processDeck->model();
    model.IMETHOD = row.imethod;
    if (row.rtol > 0.0) model.REL_ERROR = row.rtol;
    if (row.atol > 0.0) model.ABS_ERROR = row.atol;
    if (row.tolerance > 0.0) model.TOLERANCE = row.tolerance;
    if (nsteps > 0) model.NSTEPS = nsteps;
    model.IDAS_FIX_INIT_VAL = row.consistentStart;
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", row.end), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", row.end), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    deck_API_SAEARP4868_c4868run();
    out.time = model.TIME;
    for (const char* name : valueNames(row.deck)) {
        double v = 0.0;
        EXPECT_EQ(deck_API_SAEARP4868_c4868getD(name, &v), 0) << name;
        out.values.push_back(v);
    }
    for (int i = 1; i <= model.numberOfErrors(true); ++i) {
        const ERROR_INFO e = model.getErrorInfo(i, true);
        out.errors.push_back({e.errorCode(), e.severity(), e.msg()});
    }
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ::unsetenv("ZELINT_MODULE_DIR");
    return out;
}

// --- the references -------------------------------------------------------------------------

using testsupport::readCsv;

// The reference values of the deck at `time` (a row of its results file); empty when the file
// has no such row.
inline std::vector<double> referenceAt(Deck deck, double time)
{
    const std::string file = deck == Deck::ball ? "ball.csv" : "rober_decades.csv";
    std::vector<std::string> header;
    const auto rows = readCsv(std::string(DECKS_SOURCE_DIR) + "/reference/results/" + file, header);
    for (const auto& fields : rows) {
        if (fields.empty() || std::stod(fields[0]) != time) continue;
        std::vector<double> values;
        for (const char* name : valueNames(deck)) {
            const auto at = std::find(header.begin(), header.end(), name);
            if (at == header.end()) return {};
            values.push_back(std::stod(fields[static_cast<std::size_t>(at - header.begin())]));
        }
        return values;
    }
    return {};
}

// The largest error of the values against the reference (relative, at least against the floor).
inline double errorOf(Deck deck, const std::vector<double>& values, const std::vector<double>& reference)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < values.size() && i < reference.size(); ++i) {
        const double scale = std::max(std::fabs(reference[i]), floorOf(deck));
        const double e = std::fabs(values[i] - reference[i]) / scale;
        worst = std::isnan(e) ? HUGE_VAL : std::max(worst, e);
    }
    return worst;
}

inline std::string describe(const Outcome& o)
{
    std::ostringstream text;
    text.precision(17);
    text << "reached " << o.time << ", values";
    for (double v : o.values) text << " " << v;
    for (const Recorded& e : o.errors)
        text << "\n  " << e.code << " (severity " << e.severity << "): " << e.message;
    return text.str();
}

// The row's run against what the row says must come of it.
inline void checkRow(const Row& row)
{
    const Outcome o = run(row, row.nsteps);
    if (row.refusal != nullptr) {
        EXPECT_LT(o.time, row.end) << describe(o);
        const bool found = std::any_of(o.errors.begin(), o.errors.end(), [&row](const Recorded& e) {
            return e.severity >= 8 && e.message.find(row.refusal) != std::string::npos;
        });
        EXPECT_TRUE(found) << "no error holding \"" << row.refusal << "\"\n" << describe(o);
        return;
    }
    const std::vector<double> reference = referenceAt(row.deck, row.end);
    ASSERT_EQ(reference.size(), 3u) << "no reference row at " << row.end;
    EXPECT_EQ(o.time, row.end) << describe(o);
    for (const Recorded& e : o.errors) {
        EXPECT_LT(e.severity, 8) << describe(o);
        EXPECT_NE(std::find(row.warnings.begin(), row.warnings.end(), e.code), row.warnings.end()) << describe(o);
    }
    const double error = errorOf(row.deck, o.values, reference);
    EXPECT_LE(error, row.bound) << describe(o);
    if (row.order > 0) {
        const Outcome half = run(row, 2 * row.nsteps);
        const double halfError = errorOf(row.deck, half.values, reference);
        EXPECT_LE(halfError, error * 1.25 / std::pow(2.0, row.order))
            << "error " << error << " at " << row.nsteps << " steps, " << halfError << " at "
            << 2 * row.nsteps << "\n" << describe(half);
    }
}

inline void checkDeck(Deck deck)
{
    for (const Row& row : table()) {
        if (row.deck != deck) continue;
        std::ostringstream trace;
        trace << "IMETHOD " << row.imethod << " to " << row.end;
        if (row.nsteps > 0) trace << " in " << row.nsteps << " steps";
        if (row.module == Module::daspk) trace << ", DASPK module offered";
        if (row.module == Module::plugin) trace << ", plug-in offered";
        SCOPED_TRACE(trace.str());
        checkRow(row);
    }
}

// REL_ERROR and ABS_ERROR of the comparison with the plain Newton iteration.
const double kImplicitEulerRtol = 1e-10;
const double kImplicitEulerAtol = 1e-14;

// --- implicit Euler against a plain Newton ---------------------------------------------------

// The methods whose step is implicit Euler (AM1's relation, backward Euler, its Powell form and
// the sample plug-in) in one run over [0, 40] with CINT 4, at the step counts of
// tests/decks/data/rober_implicit_euler.csv: every row of the file within 1e-8 relative, at
// tolerances that leave their Newton iterations well below that.
inline void checkImplicitEuler(Deck deck)
{
    std::vector<std::string> header;
    const auto rows = readCsv(std::string(TEST_SOURCE_ROOT) + "/tests/decks/data/rober_implicit_euler.csv", header);
    ASSERT_FALSE(rows.empty());
    std::vector<int> counts;
    for (const auto& fields : rows)
        if (std::find(counts.begin(), counts.end(), std::stoi(fields[0])) == counts.end())
            counts.push_back(std::stoi(fields[0]));
    for (int imethod : {8, 21, 22, 23, 24, 25}) {
        for (int steps : counts) {
            SCOPED_TRACE("IMETHOD " + std::to_string(imethod) + " in " + std::to_string(steps) + " steps");
            if (imethod >= 24) ::setenv("ZELINT_MODULE_DIR", ZELTEST_PLUGIN_DIR, 1);
            ASSERT_EQ(deckInitARP4868(), 0);
            INTEG_simula& model = *processDeck->model();
            model.IMETHOD = imethod;
            model.REL_ERROR = kImplicitEulerRtol;
            model.ABS_ERROR = kImplicitEulerAtol;
            model.TOLERANCE = 1e-12;
            model.NSTEPS = steps / 10;
            // A run without a step first (TSTOP = TIME), then the steps interval by interval.
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", 0.0), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", 4.0), 0);
            testing::internal::CaptureStdout();
            EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
            model.TSTOP = 40.0;
            int code = 0;
            std::string message;
            std::vector<std::vector<double>> reached;
            for (int guard = 0; guard < 100000; ++guard) {
                const t_statusIntegration status = model.INTEG_STEP(&code, &message);
                if (status == IS_CINT || status == INTEG_END) {
                    std::vector<double> at = {model.TIME};
                    for (const char* name : valueNames(deck)) at.push_back(model.getValueReal(name));
                    reached.push_back(at);
                }
                if (status == INTEG_END || status == INTEG_NOK) break;
            }
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(code, 1) << message;
            std::size_t k = 0;
            for (const auto& fields : rows) {
                if (std::stoi(fields[0]) != steps) continue;
                if (k >= reached.size()) {
                    ADD_FAILURE() << "the run ended at " << model.TIME;
                    break;
                }
                const std::vector<double>& at = reached[k++];
                SCOPED_TRACE(at[0]);
                EXPECT_NEAR(at[0], std::stod(fields[1]), 1e-9);
                for (std::size_t i = 0; i < 3; ++i) {
                    const double expected = std::stod(fields[2 + i]);
                    EXPECT_LE(std::fabs(at[1 + i] - expected), 1e-8 * std::fabs(expected))
                        << "Y" << i + 1 << ": " << at[1 + i] << " against " << expected;
                }
            }
            EXPECT_EQ(k, reached.size());
            EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
            tesk_fixture_release_models();
            ::unsetenv("ZELINT_MODULE_DIR");
        }
    }
}

}  // namespace deckmethods
