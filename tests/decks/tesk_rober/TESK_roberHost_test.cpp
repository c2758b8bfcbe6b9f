// The Robertson deck in ODE form run by a host with the CVODE methods: its states at three
// decades against the reference computation.
#include "../rober_host.h"

TEST(RobertsonHost, CvodeFollowsTheReferenceOverTheDecades)
{
    const std::vector<double> times = {40.0, 4e5, 4e9};
    const roberhost::Solution reference = roberhost::reference(times);
    for (int imethod : {17, 19}) {
        SCOPED_TRACE(imethod);
        // Components below 1e4 ABS_ERROR (Y1 near 5e-7 at 4e9) carry the absolute tolerance.
        roberhost::expectNear(roberhost::run(imethod, times, 1e-6, 1e-10), reference, 1e-4, 1e-6);
    }
}
