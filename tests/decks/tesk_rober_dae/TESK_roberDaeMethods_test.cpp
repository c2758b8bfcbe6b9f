// The Robertson deck in DAE form (Y3 the algebraic unknown of its box) under every integration
// method (the table of tests/decks/deck_methods.h), and the implicit-Euler methods step by step
// against a plain Newton iteration of the same steps of the ODE form: the conservation law the
// box solves is one that implicit Euler keeps.
#include "../deck_methods.h"

TEST(RobertsonDaeMethods, EveryMethodMeetsItsBoundOrIsRefusedWithItsMessage)
{
    deckmethods::checkDeck(deckmethods::Deck::roberDae);
}

TEST(RobertsonDaeMethods, TheImplicitEulerStepsAreThoseOfAPlainNewtonIteration)
{
    deckmethods::checkImplicitEuler(deckmethods::Deck::roberDae);
}
