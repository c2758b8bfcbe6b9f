// The Robertson deck in DAE form (Y3 the algebraic unknown of its box) run by a host with the
// IDAS methods from its consistent start: its states at three decades against the reference
// computation, and the conservation that the algebraic equation keeps.
#include "../rober_host.h"

TEST(RobertsonDaeHost, IdasFollowsTheReferenceOverTheDecades)
{
    const std::vector<double> times = {40.0, 4e5, 4e9};
    const roberhost::Solution reference = roberhost::reference(times);
    for (int imethod : {11, 18}) {
        SCOPED_TRACE(imethod);
        const roberhost::Solution ours = roberhost::run(imethod, times, 1e-6, 1e-10);
        roberhost::expectNear(ours, reference, 1e-4, 1e-6);
        for (const std::vector<double>& y : ours) EXPECT_NEAR((y[0] - 1.0) + y[1] + y[2], 0.0, 1e-12);
    }
}
