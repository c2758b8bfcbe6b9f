// The small members that the exported classes define with their declarations: every one is
// called here on its class, so that this file stops compiling when one goes missing, with the
// defaults and the answers they are documented to give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC/MVC_view.h"
#include "core/INTEG_ompProtector.h"
#include "deck/INTEG_SlimSimulaHelper.h"
#include "integrators/INTEG_ddaspk.h"
#include "integrators/INTEG_euler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/EResiduesLogInfo.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_inequalities.h"
#include "nonlinear/INTEG_svd.h"
#include "reports/MVC_postProcessH5.h"
#include "reports/MVC_postProcessPpr.h"
#include "simula_fixture.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "tables/INTEG_table.h"
#include "tables/MAP.h"

namespace {

// x - 2 = 0 and y + 1 = 0, for the hybrid solver.
void shiftedResidues(int*, double* x, double* r, int*)
{
    // Both equations are linear and independent of each other, so the root is exactly (2, -1).
    // From the start (0, 0) the residues are (-2, 1). The two int pointers are not read, so the
    // solver gets no stop request from here.
    r[0] = x[0] - 2.0;
    r[1] = x[1] + 1.0;
}

// Gives the functor a class with a method of the right signature. The body is empty because the
// tests ask whether a method is set and never run it; with shiftedResidues the class serves just
// as the template argument.
struct Bound {
    void residues(int*, double*, double*, int*) {}
};

// Counts its destructions, to show who destroys it.
class CountedModel : public testsupport::TestSimula {
public:
    // The counter belongs to the test and is held by reference, so that it can still be read once
    // the model is gone. It has to outlive the model.
    explicit CountedModel(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedModel() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

class QuietView : public MVC_view {
public:
    explicit QuietView(MVC_model* model) : MVC_view(model, "#QUIET", nullptr, false, false, false) {}
    // Counts instead of drawing, so that a test can tell whether another call led to an update.
    void update(double, INTEG_calculation_stamp*) override { ++updates; }
    int updates = 0;
};

}  // namespace

TEST(InlineMembers, InterpolationTable)
{
    // The values are the squares of the five nodes. The second and third axes are passed with
    // length 0 and a null pointer, which makes the table one-dimensional, and ny and nz then
    // answer 0.
    const double x[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
    const double v[5] = {1.0, 4.0, 9.0, 16.0, 25.0};
    INTEG_table table(5, x, 0, nullptr, 0, nullptr, v, "T1");
    EXPECT_EQ(table.nx(), 5);
    EXPECT_EQ(table.ny(), 0);
    EXPECT_EQ(table.nz(), 0);
    // The switch is read first and then inverted, so the check holds whichever default the table
    // starts with.
    const bool ordered = table.orderedAxesRead();
    table.setOrderedAxesRead(!ordered);
    EXPECT_EQ(table.orderedAxesRead(), !ordered);
    const int methods[] = {3, 1, 2};
    const int extrapolations[] = {2, 1};
    // Each array goes in with its own length, 3 methods and 2 extrapolations, which ntin and ntex
    // give back. A refused fill ends the test here, since the getters below would then say nothing
    // about these arrays.
    ASSERT_TRUE(table.fillInterpMethods(3, methods, 2, extrapolations));
    EXPECT_EQ(table.tind(), 3);
    EXPECT_EQ(table.texd(), 2);
    EXPECT_EQ(table.ntin(), 3);
    EXPECT_EQ(table.ntex(), 2);
    // Without an owner a table or a map stands for itself; with one, for the owner.
    EXPECT_EQ(table.topClass(), &table);
    MAP map;
    EXPECT_EQ(map.topClass(), &map);
    // Declared before the table and the map that point to it, so it is destroyed after them.
    testsupport::TestSimula owner;
    INTEG_table owned(&owner);
    MAP ownedMap(&owner);
    EXPECT_EQ(owned.topClass(), &owner);
    EXPECT_EQ(ownedMap.topClass(), &owner);
}

TEST(InlineMembers, ResidueLogSettings)
{
    EResiduesLogInfo settings;
    // Threshold and digits start at -1 until they are set, while the numbering flag starts at 0.
    EXPECT_EQ(settings.threshold(), -1.0);
    EXPECT_EQ(settings.digits(), -1);
    EXPECT_EQ(settings.removeNumbering(), 0.0);
    settings.setThreshold(1e-3);
    settings.setDigits(12);
    EXPECT_EQ(settings.threshold(), 1e-3);
    EXPECT_EQ(settings.digits(), 12);
    // The setter stores a truth value and not the number it gets: whatever differs from zero
    // becomes 1. So 0.5 and -2.0 give 1, NaN gives 1 because it compares unequal to zero, and -0.0
    // gives 0 because it compares equal to it.
    const struct {
        double flag;
        double stored;
    } flags[] = {{0.5, 1.0}, {0.0, 0.0}, {-2.0, 1.0}, {std::nan(""), 1.0}, {-0.0, 0.0}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.flag);
        settings.setRemoveNumbering(f.flag);
        EXPECT_EQ(settings.removeNumbering(), f.stored);
    }
}

TEST(InlineMembers, ModelObject)
{
    testsupport::TestSimula model;
    // Puts the counters at a known start, without which the sum below could not be predicted.
    model.resetCounters();
    // Iterations accumulate: two calls with 3 give 6. The Jacobian count below is replaced
    // instead, so the same two calls leave 3.
    model.setIterations(3);
    model.setIterations(3);
    EXPECT_EQ(model.getIterations(), 6);
    model.setJacobianEvals(3);
    model.setJacobianEvals(3);
    EXPECT_EQ(model.getJacobianEvals(), 3);
    model.setResiduesEvals(5);
    EXPECT_EQ(model.getResiduesEvals(), 5);
    EXPECT_EQ(model.isMathModel(), 1.0);

    int n = 2;
    double norm[2] = {3.0, 4.0};
    // The Euclidean norm: the square root of 9 + 16 is exactly 5, so no tolerance is needed.
    EXPECT_EQ(model.wENORM(&n, norm), 5.0);
    // 2x + y = 5, x + 3y = 10 (column-major).
    double a[4] = {2.0, 1.0, 1.0, 3.0}, b[2] = {5.0, 10.0};
    // info starts at -1 so that a 0 afterwards must have been written by the solver. ipiv needs
    // one entry per equation. The solver overwrites its input: a receives the LU factors and b the
    // solution (1, 3), which fits since 2 + 3 = 5 and 1 + 9 = 10.
    int nrhs = 1, lda = 2, ldb = 2, info = -1, ipiv[2];
    model.wDGESV(&n, &nrhs, a, &lda, ipiv, b, &ldb, &info);
    EXPECT_EQ(info, 0);
    EXPECT_NEAR(b[0], 1.0, 1e-15);
    EXPECT_NEAR(b[1], 3.0, 1e-15);
    INTEG_functorFresAlg<Bound> system(&shiftedResidues);
    // The work array of HYBRD1 needs at least n(3n + 13)/2 entries; for n = 2 that is 2 * 19 / 2 =
    // 19, so lwa and the length of wa must grow together with n.
    int lwa = 19, nprint = 0, iterations = 0;
    double x[2] = {0.0, 0.0}, fvec[2], tol = 1e-12, wa[19];
    // Reset because the linear solver left 0 here. The 1 expected below is HYBRD1's code for an
    // estimate within the tolerance.
    info = -1;
    model.wHYBRD1(&system, &n, x, fvec, &tol, &info, wa, &lwa, &nprint, nullptr, &iterations);
    EXPECT_EQ(info, 1);
    EXPECT_NEAR(x[0], 2.0, 1e-12);
    EXPECT_NEAR(x[1], -1.0, 1e-12);

    // Only the fourth argument reaches the branch.
    int branch = 7;
    model.reportIfChangesBranch(1.5, 3, branch, 42, "ignored");
    EXPECT_EQ(branch, 42);
    model.reportIfChangesBranch(0.0, 0, branch, -1, nullptr);
    EXPECT_EQ(branch, -1);

    // Elements of 32 bytes, copied as bytes; a count of 0 copies nothing.
    std::vector<unsigned char> source(96), target(96, 0xEE);
    // The pattern makes misplaced bytes visible: none of the 96 source bytes equals the filler
    // 0xEE, so an overrun into the target would show.
    for (std::size_t k = 0; k < source.size(); ++k) source[k] = static_cast<unsigned char>(k * 7 + 1);
    // Two elements are 64 bytes. Bytes 64 and 95 are the first and last of the third element, and
    // they must keep the filler.
    model.etypecopy(2, target.data(), source.data());
    EXPECT_EQ(std::memcmp(target.data(), source.data(), 64), 0);
    EXPECT_EQ(target[64], 0xEE);
    EXPECT_EQ(target[95], 0xEE);
    // The first source byte is 1, so copying even one byte here would change target[64].
    model.etypecopy(0, target.data() + 64, source.data());
    EXPECT_EQ(target[64], 0xEE);
}

TEST(InlineMembers, InequalityGroups)
{
    INTEG_inequalities groups;
    // The parameters can be set before a group exists, and setting them creates none.
    groups.setNCPparams(1e-8, 0.5, 3.0);
    groups.setNCPfunction(2);
    EXPECT_EQ(groups.getNumberOfGroups(), 0);
}

TEST(InlineMembers, DefaultsOfTheModelBase)
{
    MVC_model model;
    // Start values that the defaults must leave alone: the calls report INTEG_END without writing
    // an error code or a message, so a caller cannot expect its own variables to be cleared.
    int code = -1;
    std::string message = "kept";
    EXPECT_EQ(model.integrate(&code, &message), INTEG_END);
    EXPECT_EQ(model.integrateStep(&code, &message), INTEG_END);
    EXPECT_EQ(model.integrateFromTo(0.0, 1.0, &code, &message), INTEG_END);
    EXPECT_EQ(model.integrateContinue(&code, &message), INTEG_END);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(message, "kept");
    model.saveVars("file", "list", {}, {}, 0, false, false);
    EXPECT_EQ(model.getMemoryBuffer("buffer"), "");
    EXPECT_EQ(model.getMemoryBufferFMI("buffer"), "");

    // The post-process models keep the defaults.
    MVC_postProcessPpr ppr("audit");
    MVC_postProcessH5 h5("audit");
    // The casts give both pointers one common type, which the braced list needs, and make the
    // calls go through the base class as a holder of an MVC_model pointer would make them.
    for (MVC_model* store : {static_cast<MVC_model*>(&ppr), static_cast<MVC_model*>(&h5)}) {
        EXPECT_EQ(store->integrate(&code, &message), INTEG_END);
        EXPECT_EQ(store->integrateStep(&code, &message), INTEG_END);
        EXPECT_EQ(store->integrateFromTo(0.0, 1.0, &code, &message), INTEG_END);
        EXPECT_EQ(store->integrateContinue(&code, &message), INTEG_END);
        EXPECT_EQ(store->getMemoryBuffer("buffer"), "");
    }
    // The view's period hook does nothing by default.
    auto* view = new QuietView(&model);
    INTEG_calculation_stamp stamp;
    // An update triggered by this call would raise the view's counter from 0.
    view->beginPeriod(&stamp, 0.0, 1.0, 0.1, "label");
    EXPECT_EQ(view->updates, 0);
    // The constructor is the one place where the view meets the model, so passing the model there
    // is enough for a lookup by name to succeed.
    EXPECT_EQ(model.findView("#QUIET"), view);
}

TEST(InlineMembers, HdfStoreLookUps)
{
    MVC_postProcessH5 store("audit");
    EXPECT_EQ(store.findSymbol("A"), nullptr);
    // Both flags start true so that the failed lookup has to write false into them; left untouched
    // they would fail the test.
    bool found = true, byPrefix = true;
    EXPECT_EQ(store.findSymbolProp("A", found, byPrefix), nullptr);
    EXPECT_FALSE(found);
    EXPECT_FALSE(byPrefix);
}

TEST(InlineMembers, ResidueFunctorIsEmpty)
{
    INTEG_functorFresAlg<Bound> nothing;
    EXPECT_TRUE(nothing.isEmpty());
    Bound bound;
    INTEG_functorFresAlg<Bound> member(&bound, &Bound::residues);
    EXPECT_FALSE(member.isEmpty());
    // An object without a method is still empty: there is nothing to call. The reverse case
    // follows, where a plain function without an object counts as filled.
    INTEG_functorFresAlg<Bound> objectOnly;
    objectOnly.object = &bound;
    EXPECT_TRUE(objectOnly.isEmpty());
    INTEG_functorFresAlg<Bound> plain(&shiftedResidues);
    EXPECT_FALSE(plain.isEmpty());
}

TEST(InlineMembers, TimedEventExpression)
{
    t_timedAssign event;
    event.expression = "A + 2 * B";
    EXPECT_EQ(event.expressionText(), "A + 2 * B");
    // A copy, never a reference into the event: what the caller does with it leaves the event's.
    static_assert(std::is_same<decltype(event.expressionText()), std::string>::value,
                  "the expression text is handed out as a copy");
    std::string copy = event.expressionText();
    copy += "!";
    EXPECT_EQ(event.expression, "A + 2 * B");
}

TEST(InlineMembers, DestructorsReleaseTheirWork)
{
    static_assert(std::has_virtual_destructor<INTEG_euler>::value, "Euler is destroyed through its base");
    static_assert(std::has_virtual_destructor<INTEG_svd>::value, "the decomposition has a virtual destructor");
    // The unload guard: one virtual operation, its destructor, and no fields.
    static_assert(std::is_polymorphic<INTEG_ompProtector>::value &&
                      std::has_virtual_destructor<INTEG_ompProtector>::value &&
                      sizeof(INTEG_ompProtector) == sizeof(void*),
                  "the unload guard holds nothing but its destructor");
    // Deleted through the base pointer, which is defined behaviour only because the destructor is
    // virtual.
    INTEG_method* euler = new INTEG_euler(INTEG_method::PrototypeTag{});
    delete euler;
    auto* svd = new INTEG_svd();
    // A diagonal matrix with singular values 4 and 1. The inverse condition is the smallest over
    // the largest, 1 / 4 = 0.25, which a double holds exactly.
    const double a[4] = {4.0, 0.0, 0.0, 1.0};
    ASSERT_TRUE(svd->decompose(2, a));
    double inverse = 0.0;
    ASSERT_TRUE(svd->inverseCondition(inverse));
    EXPECT_EQ(inverse, 0.25);
    delete svd;

    // A DASPK driver that never bound the module has nothing to release and says nothing.
    static_assert(std::has_virtual_destructor<INTEG_ddaspk>::value, "DASPK is destroyed through its base");
    // Capturing starts before construction and ends after the deletion, so output from either
    // would be noticed.
    testing::internal::CaptureStderr();
    INTEG_method* daspk = new INTEG_ddaspk(INTEG_method::PrototypeTag{});
    delete daspk;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The thin model owns its model and destroys it through the model's virtual destructor.
    int destroyed = 0;
    // The helper receives the sole pointer to the model, so the test does not delete it itself.
    // The count must still be 0 after construction and exactly 1 after the deletion.
    INTEG_SlimSimula* thin = new INTEG_SlimSimulaHelper(new CountedModel(destroyed));
    EXPECT_EQ(destroyed, 0);
    delete thin;
    EXPECT_EQ(destroyed, 1);
}
