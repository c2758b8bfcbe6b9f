/*
 * Exercises the registry of method prototypes and the default behaviour of INTEG_method, using
 * small models and a method class that counts its own instances. The registry is process-wide and
 * use-counted: the explicit creation and each solver hold one use, and the prototypes live until
 * the last use is given back. A model's IMETHOD is set before its first getSolver() call, because
 * the tests expect the matching method to be there as soon as the solver is. The MethodBase tests
 * construct INTEG_method directly on a model and check what it reads from that model, writes back
 * to it and returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "integrators/INTEG_method.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

using testsupport::SolverModel;

namespace {

// A method class of the tests: it owns IMETHOD 13 when it has a solver, and counts its objects
// and prototypes.
class TestMethod : public INTEG_method {
public:
    // The tag constructor passes neither model nor solver, and the destructor relies on that to
    // tell a prototype from a working method.
    explicit TestMethod(PrototypeTag tag) : INTEG_method(tag) { ++prototypesAlive; }
    TestMethod(INTEG_simula* model, int index, INTEG_solver* solver)
        : INTEG_method(model, index, solver, "TEST", true)
    {
        ++methodsAlive;
    }
    ~TestMethod() override
    {
        // Both pointers null means a prototype. create() refuses a null solver, so an object made
        // there lands in the other branch and the two counts stay separate.
        if (solver == nullptr && model == nullptr)
            --prototypesAlive;
        else
            --methodsAlive;
    }
    INTEG_method* create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel) override
    {
        // Returning null means "not mine"; it covers both a foreign index and a request without a
        // solver.
        if (index != 13 || owningSolver == nullptr) return nullptr;
        return new TestMethod(ownerModel, index, owningSolver);
    }

    static int prototypesAlive;
    static int methodsAlive;
};

int TestMethod::prototypesAlive = 0;
int TestMethod::methodsAlive = 0;

// Matches the maker type that createMethodExemplarsFrom takes. The registry owns the result: the
// last release destroys it, which brings prototypesAlive back to 0.
INTEG_method* makeTestPrototype()
{
    return new TestMethod(Exemplar::PrototypeTag{});
}

// A model that records the residue-call mode its residues are evaluated under.
class ModeRecordingModel : public SolverModel {
public:
    void fres(double* time, double* x, double* d, double* r) override
    {
        // Recorded before the base call, so an evaluation that throws still leaves its entry; -1
        // stands for a model without a solver.
        modes.push_back(m_solver != nullptr ? m_solver->getResidueCallMode() : -1);
        SolverModel::fres(time, x, d, r);
    }
    // One entry per evaluation, so the length gives the number of calls as well as their modes.
    std::vector<int> modes;
};

}  // namespace

TEST(MethodRegistry, TheUseCountAcrossTwoSolversAndTheLastReleaseDestroysThePrototypes)
{
    // The use counts below are absolute numbers, so the test can only start when nobody holds the
    // registry.
    ASSERT_EQ(methodExemplarUsers(), 0);
    // The null maker is skipped: two entries go in, one prototype comes out.
    const t_methodPrototypeMaker makers[] = {nullptr, &makeTestPrototype};
    EXPECT_EQ(createMethodExemplarsFrom(makers, 2), 1);
    EXPECT_EQ(TestMethod::prototypesAlive, 1);
    ASSERT_NE(dynamic_cast<TestMethod*>(methodPrototypeList()), nullptr);
    // New prototypes go in front of the base exemplar, which stays at the end of the list.
    EXPECT_EQ(methodPrototypeList()->nextPrototype, &baseMethodExemplar());

    // The factory: the test class answers 13, nothing answers 4 or an index without a class.
    SolverModel owner;
    INTEG_solver& ownerSolver = *owner.getSolver();
    for (int index : {0, 4, 18, 26}) EXPECT_EQ(baseMethodExemplar().create(index, &ownerSolver, &owner), nullptr);
    // Index 13 is known here, but the missing solver makes the test class decline.
    EXPECT_EQ(baseMethodExemplar().create(13, nullptr, &owner), nullptr);

    auto* first = new SolverModel;
    first->IMETHOD = 13;
    INTEG_solver* firstSolver = first->getSolver();
    auto* method = dynamic_cast<TestMethod*>(firstSolver->currentMethod);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->solver, firstSolver);
    EXPECT_EQ(method->model, first);
    EXPECT_EQ(method->methodIndex, 13);
    EXPECT_EQ(firstSolver->methodsByIndex->at(13), method);
    EXPECT_EQ(firstSolver->lastImethod, 13);

    // An IMETHOD without a prototype gives no method, and the solver keeps that.
    auto* second = new SolverModel;
    second->IMETHOD = 18;
    second->JMETHOD = 3;
    second->LMETHOD = 1;
    INTEG_solver* secondSolver = second->getSolver();
    EXPECT_EQ(secondSolver->currentMethod, nullptr);
    // The failed lookup is stored too: the map holds one entry, 18, whose value is null. Code
    // reading methodsByIndex must therefore check the pointer and not just the key.
    ASSERT_EQ(secondSolver->methodsByIndex->size(), 1u);
    EXPECT_EQ(secondSolver->methodsByIndex->at(18), nullptr);
    EXPECT_EQ(secondSolver->lastJmethod, 3);
    EXPECT_EQ(secondSolver->lastLmethod, 1);
    // One use from createMethodExemplarsFrom plus one for each of the three solvers: owner, first
    // and second.
    EXPECT_EQ(methodExemplarUsers(), 4);

    // Gives back the explicit use, 4 to 3; from here the solvers alone keep the prototypes alive.
    EXPECT_EQ(releaseMethodExemplars(), 3);
    EXPECT_TRUE(first->destroy());
    EXPECT_EQ(TestMethod::methodsAlive, 0);
    EXPECT_EQ(methodExemplarUsers(), 2);
    // A repeated destroy() succeeds but must not give back a second use, or the prototypes would
    // vanish under the two remaining solvers.
    EXPECT_TRUE(first->destroy());
    EXPECT_EQ(methodExemplarUsers(), 2);
    delete first;
    EXPECT_EQ(TestMethod::prototypesAlive, 1);
    EXPECT_TRUE(second->destroy());
    // Last of the three solvers: the count goes from 1 to 0 and the test prototype is destroyed
    // with it.
    EXPECT_TRUE(owner.destroy());
    EXPECT_EQ(methodExemplarUsers(), 0);
    EXPECT_EQ(TestMethod::prototypesAlive, 0);
    EXPECT_EQ(methodPrototypeList(), &baseMethodExemplar());
    EXPECT_EQ(baseMethodExemplar().nextPrototype, nullptr);
    delete second;

    // The next creation fills the empty list again, from the runtime's own method classes.
    SolverModel later;
    later.IMETHOD = 13;
    INTEG_method* euler = later.getSolver()->currentMethod;
    ASSERT_NE(euler, nullptr);
    EXPECT_EQ(euler->name, "EULER");
    EXPECT_EQ(euler->methodIndex, 13);
    EXPECT_EQ(methodExemplarUsers(), 1);
}

TEST(MethodBase, TolerancesComeFromTheModelAndNegativeOnesBecomeTheDefault)
{
    struct Case {
        double relError, absError;
        double relTolerance, absTolerance;
    };
    // Zero is a valid tolerance and is kept; only negative values are replaced by 1e-6. Each
    // tolerance is judged alone, so {1e-4, -0.5} becomes {1e-4, 1e-6}.
    const Case cases[] = {{-1.0, -1.0, 1e-6, 1e-6}, {0.0, 1e-9, 0.0, 1e-9}, {1e-4, -0.5, 1e-4, 1e-6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relError);
        SolverModel model;
        model.REL_ERROR = c.relError;
        model.ABS_ERROR = c.absError;
        model.nStates = 3;
        model.nTransientAlgebraics = 2;
        INTEG_method method(&model, 20, model.getSolver(), "RK45", false);
        EXPECT_EQ(method.relTolerance, c.relTolerance);
        EXPECT_EQ(method.absTolerance, c.absTolerance);
        // The corrected values are written back, so the model and the method agree.
        EXPECT_EQ(model.REL_ERROR, c.relTolerance);
        EXPECT_EQ(model.ABS_ERROR, c.absTolerance);
        // Transient algebraics count as states but have no derivatives: 3 + 2 = 5 states against 3
        // derivatives.
        EXPECT_EQ(method.nStates, 5);
        EXPECT_EQ(method.nDerivatives, 3);
        EXPECT_TRUE(method.hasStatesToIntegrate());
        EXPECT_EQ(method.maxOrder, 5);
        EXPECT_EQ(method.name, "RK45");
        method.init();
        // init() puts both tolerances at the default whatever the model supplied; in the second
        // case 0.0 and 1e-9 both turn into 1e-6.
        EXPECT_EQ(method.relTolerance, 1e-6);
        EXPECT_EQ(method.absTolerance, 1e-6);
        model.nStates = 0;
        model.nTransientAlgebraics = 0;
    }
}

TEST(MethodBase, TheDefaultStepServesModelsWithoutStates)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    INTEG_method method(&model, 13, solver, "EULER", true);
    int status = 0;
    std::string reason;

    double t = 2.0;
    // The target equals the current time, so the step succeeds without evaluating residues.
    EXPECT_TRUE(method.integrateTo(&t, 2.0, &status, &reason));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(t, 2.0);
    EXPECT_EQ(model.residueEvaluations, 0);

    status = 0;
    EXPECT_TRUE(method.integrateTo(&t, 3.5, &status, &reason));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(t, 3.5);
    // The time jumps from 2.0 to 3.5 in one go, with a single evaluation at the end time.
    EXPECT_EQ(model.residueTimes, std::vector<double>{3.5});

    // With states the concrete class takes over: nothing changes.
    method.nStates = 2;
    // Cleared so that the check below shows the refused step leaves status untouched.
    status = 0;
    EXPECT_FALSE(method.integrateTo(&t, 4.0, &status, &reason));
    EXPECT_EQ(t, 3.5);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(model.residueEvaluations, 1);
}

TEST(MethodBase, AlgebraicFailuresAreReportedAs242OrAs201WhenTheModelStops)
{
    struct Case {
        bool stops;
        bool result;
        int code;
    };
    for (const Case& c : {Case{false, true, 242}, Case{true, false, 201}}) {
        SCOPED_TRACE(c.code);
        SolverModel model;
        INTEG_solver* solver = model.getSolver();
        INTEG_method method(&model, 21, solver, "BACKEULER", true);
        model.setStopWhenAlgebraicFails(c.stops);
        // Without a pending failure the check passes and reports nothing, whichever way the stop
        // switch is set.
        EXPECT_TRUE(method.checkAlgebraicsFailure(1.0));
        EXPECT_TRUE(model.results.empty());
        model.algebraicsNotSolved = true;
        // The return value tells whether to go on: true with code 242, false with code 201 when
        // the model stops.
        EXPECT_EQ(method.checkAlgebraicsFailure(0.25), c.result);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, c.code);
        EXPECT_NE(model.results[0].message.find(
                      "BACKEULER transient solver  cannot solve some internal algebraics during "
                      "the integration step at time 0.25"),
                  std::string::npos)
            << model.results[0].message;
        method.clearAlgebraicsFailure();
        EXPECT_FALSE(model.algebraicsNotSolved);
    }
}

TEST(MethodBase, SwitchesOfTheModel)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    INTEG_method method(&model, 13, solver, "EULER", true);
    EXPECT_EQ(method.topClass(), &model);
    EXPECT_EQ(method.manager(), model.manager());
    EXPECT_FALSE(method.hasStatesToIntegrate());
    model.nExtraEquations = 1;
    // The extra equation was added after construction, so the answer is taken from the model at
    // call time.
    EXPECT_TRUE(method.hasStatesToIntegrate());
    model.nExtraEquations = 0;

    method.setSolveAlgebraicBoxes(true);
    EXPECT_TRUE(model.solveAlgebraicBoxesRequest);
    // The return value is the previous setting, which lets a caller put it back afterwards.
    EXPECT_FALSE(method.setStopOnBadOperation(true));
    EXPECT_TRUE(model.allBadOper);
    EXPECT_TRUE(method.setStopOnBadOperation(false));
    EXPECT_FALSE(model.allBadOper);

    double t = 0.0, h = 0.1;
    EXPECT_FALSE(method.fixedStep(&t, h, nullptr, nullptr));
    EXPECT_FALSE(method.getSensitivityGradients(0, nullptr, nullptr, nullptr));

    // The ODE form takes its size as an argument, 4 for both counts, and has no solver. manager()
    // and topClass() are then null although a model was passed.
    INTEG_method ode(&model, 3, nullptr, 4, "RK4");
    EXPECT_EQ(ode.solver, nullptr);
    EXPECT_EQ(ode.nStates, 4);
    EXPECT_EQ(ode.nDerivatives, 4);
    EXPECT_EQ(ode.manager(), nullptr);
    EXPECT_EQ(ode.topClass(), nullptr);
}

TEST(MethodBase, TheExtraEvaluationAfterAStepRunsUnderStateFourAndRestoresIt)
{
    struct Case {
        const char* what;
        bool extraCall;
        bool debugSwitch;
        bool throws;
        std::vector<int> modes;
    };
    // The debug switch wins over the request: with both set, no evaluation takes place.
    const Case cases[] = {
        {"asked for", true, false, false, {4}},
        {"not asked for", false, false, false, {}},
        {"switched off by setDebugLevel(9998)", true, true, false, {}},
        {"a failing evaluation", true, false, true, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeRecordingModel model;
        INTEG_solver* solver = model.getSolver();
        // Any mode other than 4 works as a start; 2 makes a missing restore visible.
        solver->setResidueCallMode(2);
        model.eSetActivateExtraResCall(c.extraCall);
        model.debugSwitch = c.debugSwitch;
        if (c.throws) model.insideFres = [] { throw ERROR_INFO(true, "stop"); };
        INTEG_method method(&model, 13, solver, "EULER", true);
        double t = 1.0;
        if (c.throws)
            EXPECT_THROW(method.evaluateAtReachedTime(&t, nullptr, nullptr, nullptr), ERROR_INFO);
        else
            EXPECT_TRUE(method.evaluateAtReachedTime(&t, nullptr, nullptr, nullptr));
        EXPECT_EQ(model.modes, c.modes);
        // Holds after the throwing case as well, so the mode is restored on the exception path
        // too.
        EXPECT_EQ(solver->getResidueCallMode(), 2);
    }
}
