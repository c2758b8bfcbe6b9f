// The scopes and the extra-equation evaluation of the integration methods.
#include "integrators/INTEG_methodEvaluation.h"

#include <cfloat>

#include "core/TKI_manager.h"
#include "core/TKI_utf8.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {
// Prepares the solver or the model for a method's own evaluations: each scope saves the settings
// it changes in its constructor and writes them back in its destructor, so an exception cannot
// leave them altered.
const char* const kStepReductionSetting = "WARN_STEP_REDUCT";
}  // namespace

INTEG_methodEvaluationScope::INTEG_methodEvaluationScope(INTEG_solver* solver) : m_solver(solver)
{
    // The destructor repeats this null test, so m_saved is never written to a solver it was not
    // read from.
    if (m_solver == nullptr) return;
    m_saved = m_solver->getResidueCallMode();
    m_solver->setResidueCallMode(INTEG_solver::extraEvaluationMode);
}

INTEG_methodEvaluationScope::~INTEG_methodEvaluationScope()
{
    if (m_solver != nullptr) m_solver->setResidueCallMode(m_saved);
}

INTEG_stepSystemScope::INTEG_stepSystemScope(INTEG_simula& model)
    : m_model(model), m_stepRel(model.NL_STEP_REL), m_broyden(model.MAXBROYDEN)
{
    // DBL_MAX is the unset value: no relative limit.
    m_model.NL_STEP_REL = DBL_MAX;
    m_model.MAXBROYDEN = 0;
}

INTEG_stepSystemScope::~INTEG_stepSystemScope()
{
    m_model.NL_STEP_REL = m_stepRel;
    m_model.MAXBROYDEN = m_broyden;
}

bool evaluateWithExtraEquations(INTEG_simula& model, double t)
{
    // The initialiser reads both values before the assignments below change them; the destructor
    // then runs on either return and on an exception from FRES_ALG.
    struct Restore {
        INTEG_simula& model;
        std::int32_t boxes;
        double time;
        ~Restore()
        {
            model.useAlgebraicBoxes = boxes;
            model.TIME = time;
        }
    } restore{model, model.useAlgebraicBoxes, model.TIME};
    model.useAlgebraicBoxes = 0;
    model.TIME = t;
    if (model.FRES_ALG(-1, nullptr, false)) return true;
    model.algebraicsNotSolved = true;
    return false;
}

bool stepReductionReportsWanted(INTEG_simula& model)
{
    // The debug level is tested first, so at level 2 or below the setting is not looked up. A
    // model without a manager reports.
    if (model.debugLevel() <= 2) return false;
    TKI_manager* manager = model.manager();
    if (manager == nullptr) return true;
    return utf8ToUpper(manager->settings_getSetting(kStepReductionSetting)) != "FALSE";
}
