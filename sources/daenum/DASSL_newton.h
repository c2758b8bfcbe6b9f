#pragma once
// The convergence test of the modified Newton iterations of DDASSL (the step's corrector and the
// initial derivatives), applied after correction m (0-based) of weighted norm delnrm:
// converged when the correction is at roundoff level of the iterate (delnrm <= 100 uround
// norm), or when the rate estimate s says the remaining error is small (s delnrm <= 0.33);
// diverging when the observed rate (delnrm / first norm)^(1/m) exceeds 0.9, and at once when
// delnrm is not finite (NaN or infinite). The first norm and s are kept by the caller between
// corrections (s also between steps).
#include <cmath>

namespace daenum {

enum class NewtonTest { Converged, Diverging, Continue };

inline NewtonTest newtonConvergence(double delnrm, double roundoffLevel, int m, double& oldnrm,
                                    double& s)
{
    // A NaN correction would pass no test and an infinite one could look converged one
    // correction later (its rate to a finite successor is 0).
    if (!std::isfinite(delnrm)) {
        return NewtonTest::Diverging;
    }
    if (delnrm <= roundoffLevel) {
        return NewtonTest::Converged;
    }
    if (m == 0) {
        oldnrm = delnrm;
    } else {
        const double rate = std::pow(delnrm / oldnrm, 1.0 / m);
        if (rate > 0.9) {
            return NewtonTest::Diverging;
        }
        s = rate / (1.0 - rate);
    }
    return s * delnrm <= 0.33 ? NewtonTest::Converged : NewtonTest::Continue;
}

}  // namespace daenum
