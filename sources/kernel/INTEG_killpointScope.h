#pragma once
// The kill point of one calculation: a fresh point id, claimed in the root main model when no
// kill point is claimed there, and released when the scope ends (however it ends) if it is
// still this one. An error whose kill point is this id stops here (needsPropagateException).
#include "kernel/INTEG_simula.h"

class INTEG_killpointScope {
public:
    explicit INTEG_killpointScope(INTEG_simula& model) : m_model(model), m_id(model.eCreatePointId())
    {
        m_model.eSetKillpointId(m_id, true, false);
    }
    ~INTEG_killpointScope() { m_model.eSetKillpointId(m_id, false, false); }
    INTEG_killpointScope(const INTEG_killpointScope&) = delete;
    INTEG_killpointScope& operator=(const INTEG_killpointScope&) = delete;

    double id() const { return m_id; }

private:
    INTEG_simula& m_model;
    double m_id;
};
