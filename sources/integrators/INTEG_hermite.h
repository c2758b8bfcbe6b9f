#pragma once
// The cubic Hermite interpolant of one step, through (t0, y0, y'0) and (t1, y1, y'1), as the
// one-step methods' dense output. It is written in θ = (t - t0) / h, whose basis keeps its
// terms of the order of the values: fitted in absolute time, the cubic's coefficients would
// cancel each other far from t = 0. The step must not have length 0.

// out[i] for i < count at t.
inline void hermiteInterpolate(double t, double t0, double t1, const double* y0, const double* yp0,
                               const double* y1, const double* yp1, int count, double* out)
{
    const double h = t1 - t0;
    const double theta = (t - t0) / h;
    const double theta2 = theta * theta;
    const double theta3 = theta2 * theta;
    const double h00 = 2.0 * theta3 - 3.0 * theta2 + 1.0;
    const double h10 = theta3 - 2.0 * theta2 + theta;
    const double h01 = -2.0 * theta3 + 3.0 * theta2;
    const double h11 = theta3 - theta2;
    for (int i = 0; i < count; ++i) out[i] = h00 * y0[i] + h10 * h * yp0[i] + h01 * y1[i] + h11 * h * yp1[i];
}
