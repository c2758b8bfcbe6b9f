#pragma once
// The bound on the work of a variable-step method: the steps it may take toward one output time
// (the target of its calls) without reaching it, as the DASPK module counts its one-step calls.
// The method counts every step it takes with the target it aims at; the count starts again when
// the target changes or is reached, and when the method restarts. A method past the bound
// reports 201 with its own text and the run ends as failed.
#include <cmath>

class INTEG_workBound {
public:
    static constexpr long kStepsPerOutput = 100000;

    // One step toward target that ended at reached; false once more than kStepsPerOutput steps
    // went toward the same target without reaching it.
    bool step(double target, double reached)
    {
        if (!(target == m_target)) {
            m_target = target;
            m_steps = 0;
        }
        if (reached >= target) {
            m_steps = 0;
            return true;
        }
        return ++m_steps <= kStepsPerOutput;
    }
    void restart()
    {
        m_target = NAN;
        m_steps = 0;
    }

private:
    double m_target = NAN;
    long m_steps = 0;
};
