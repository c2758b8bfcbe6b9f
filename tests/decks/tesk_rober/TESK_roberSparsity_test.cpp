// The Robertson deck in ODE form with SPACOLLECT: the experiment's request to collect the
// sparsity pattern reaches its DASSL method, which then hands every iteration matrix to the
// pattern store (what the store writes is tested with the method, tests/integrators/).
#include "../rober_host.h"
#include "integrators/INTEG_ddassl.h"
#include "solver/INTEG_solver.h"

namespace {

// The deck run to the times with SPACOLLECT set as given; whether the solver's DASSL method
// collects afterwards.
bool collectsAfterRuns(int spacollect)
{
    EXPECT_EQ(deckInitARP4868(), 0);
    INTEG_simula& model = *processDeck->model();
    EXPECT_EQ(model.IMETHOD, 1);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setI("SPACOLLECT", spacollect), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
    testing::internal::CaptureStdout();
    double previous = 0.0;
    // The first run makes DASSL the solver's method; the request of every later run reaches it.
    for (double t : {40.0, 4e5}) {
        EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", t), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", t - previous), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
        previous = t;
    }
    testing::internal::GetCapturedStdout();
    const auto* dassl = dynamic_cast<INTEG_ddassl*>(model.getSolver()->currentMethod);
    EXPECT_NE(dassl, nullptr);
    const bool collects = dassl != nullptr && dassl->intParams[5] == 1;
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
    return collects;
}

}  // namespace

TEST(RobertsonSparsity, SpacollectMakesTheDasslMethodCollect)
{
    EXPECT_TRUE(collectsAfterRuns(1));
    EXPECT_FALSE(collectsAfterRuns(0));
}
