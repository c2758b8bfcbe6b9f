/*
 * Each solve builds a fresh Newton object from settings the main model's solver fills in, and
 * passes the caller's arrays straight to it.
 */
#include "nonlinear/ESolverNR.h"

#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "nonlinear/INTEG_newtonRecords.h"
#include "solver/INTEG_solver.h"

namespace {
const int kGlobalSystem = -1;
}

ESolverNR::ESolverNR(void*) : INTEG_topClass(false, false, nullptr, nullptr), INTEG_functions(nullptr)
{
    setMainModelPtr(mainModel());
}

ESolverNR::~ESolverNR()
{
    reset();
    setMainModelPtr(nullptr);
}

void ESolverNR::reset()
{
    delete m_newton;
    m_newton = nullptr;
}

bool ESolverNR::solve(INTEG_interfaceFresAlg* fcn, int n, double* x, double* f, int* status)
{
    // Runs before the model check, so a failed check leaves m_newton null.
    reset();
    // Null for a missing main model and for one of another type.
    auto* model = dynamic_cast<INTEG_simula*>(mainModel());
    if (model == nullptr) return false;
    INTEG_solver* solver = model->getSolver();
    INTEG_solver_info info;
    info.saveModelState = true;
    solver->fillSolverInfo(info, kGlobalSystem, n, true);
    m_newton = new INTEG_NewtonRaphson(info, solver);
    m_newton->m_functor = fcn;
    return m_newton->solve(x, f, status, kGlobalSystem);
}
