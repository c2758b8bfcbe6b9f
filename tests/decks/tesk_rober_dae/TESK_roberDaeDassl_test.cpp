// The Robertson deck in DAE form with the DASSL and DASPK methods from its consistent start: its
// default method, its states against the published values and the reference computation, the
// sparse method beside the dense one, and the conservation the algebraic equation keeps.
#include <cstdlib>

#include "../rober_host.h"
#include "DAE_radau.h"

namespace {

// scipy's Radau at rtol 1e-12 on Robertson's ODE form.
roberhost::Solution radau(const std::vector<double>& times)
{
    return daeproblems::radauReference(std::string(TEST_SOURCE_ROOT) + "/tests/daenum/data/radau_reference.py",
                                       "robertson", 1e-12, 1e-20, times);
}

}  // namespace

TEST(RobertsonDaeDassl, TheDefaultMethodIsDassl)
{
    ASSERT_EQ(deckInitARP4868(), 0);
    EXPECT_EQ(processDeck->model()->IMETHOD, 1);
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
}

TEST(RobertsonDaeDassl, DasslDasslSparseAndDaspkFollowTheReference)
{
    ::setenv("ZELINT_MODULE_DIR", ZELTEST_DASPK_DIR, 1);
    const std::vector<double> times = {40.0, 4e5};
    const roberhost::Solution reference = radau(times);
    ASSERT_EQ(reference.size(), times.size());
    const std::vector<double> published = {0.7158271, 9.185535e-6, 0.2841637};
    for (int imethod : {1, 2, 6}) {
        SCOPED_TRACE(imethod);
        const roberhost::Solution ours = roberhost::run(imethod, times, 1e-6, 1e-10);
        roberhost::expectNear(ours, reference, 1e-4, 1e-6);
        roberhost::expectNear({ours.at(0)}, {published}, 1e-4, 0.0);
        for (const std::vector<double>& y : ours) EXPECT_NEAR((y[0] - 1.0) + y[1] + y[2], 0.0, 1e-12);
    }
    ::unsetenv("ZELINT_MODULE_DIR");
}

TEST(RobertsonDaeDassl, TheSparseMethodEqualsTheDenseOne)
{
    // At tolerances where the two iteration matrices' differences no longer show in the steps.
    const std::vector<double> times = {40.0, 4e5};
    const roberhost::Solution dense = roberhost::run(1, times, 1e-10, 1e-14);
    const roberhost::Solution sparse = roberhost::run(2, times, 1e-10, 1e-14);
    roberhost::expectNear(sparse, dense, 1e-8, 1e-14);
}
