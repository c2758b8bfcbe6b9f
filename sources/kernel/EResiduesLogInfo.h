#pragma once
// The settings of the residue log, filled by model code and handed to the solver
// (INTEG_simula::eResiduesLogSetup), which then writes one block per residue call into the text
// log. What they select:
// - calls: a call is logged when its number (counted from 1 over the run) is not below a first
//   call >= 1 and not above a last call >= 1; time: when TIME is not before a start time >= 0
//   nor after an end time >= 0. Negative values set no bound.
// - the three input flags: Jacobian variables, boundaries, data; the two output flags: explicit
//   variables in calculation order, residues; the Jacobian flag: also the calls made while a
//   Jacobian is evaluated.
// - values are written with `digits` significant digits (the model's RDIGITS below 1), with the
//   threshold when it is positive, and without entry numbers when removeNumbering is set.
// A plain value: copies carry every setting and the main-model pointer.
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

class ZELINT_API EResiduesLogInfo : public INTEG_functions {
public:
    // The main model is passed untyped, as model code holds it; every setting at its default.
    explicit EResiduesLogInfo(void* mainModel = nullptr);

    // Restores every default (the main model stays).
    void reset();

    void setRangeCalls(int first, int last);
    void setRangeTime(double start, double end);
    void setInputsFlags(bool jacobianVariables, bool boundaries, bool data);
    void setOutputFlags(bool explicitVariables, bool residues);
    void setJacobianFlag(bool on) { m_jacobianFlag = on; }
    void setThreshold(double value) { m_threshold = value; }
    double threshold() const { return m_threshold; }
    void setDigits(int digits) { m_digits = digits; }
    int digits() const { return m_digits; }
    // Any value other than 0.0 sets the flag (NaN too); read back as 1.0 or 0.0.
    void setRemoveNumbering(double on) { m_removeNumbering = !(on == 0.0); }
    double removeNumbering() const { return m_removeNumbering ? 1.0 : 0.0; }

    int firstCall() const { return m_firstCall; }
    int lastCall() const { return m_lastCall; }
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    // 0, 1, 2: Jacobian variables, boundaries, data; false for any other number.
    bool inputFlag(int which) const;
    // 0, 1: explicit variables, residues; false for any other number.
    bool outputFlag(int which) const;
    bool jacobianFlag() const { return m_jacobianFlag; }

private:
    int m_firstCall = -1;
    int m_lastCall = -1;
    double m_startTime = -1.0;
    double m_endTime = -1.0;
    bool m_inputFlags[3] = {true, true, true};
    bool m_outputFlags[2] = {true, true};
    bool m_jacobianFlag = false;
    double m_threshold = -1.0;
    int m_digits = -1;
    bool m_removeNumbering = false;
};
