// The Robertson deck in ODE form under every integration method (the table of
// tests/decks/deck_methods.h), and the implicit-Euler methods step by step against a plain
// Newton iteration of the same steps.
#include "../deck_methods.h"

TEST(RobertsonMethods, EveryMethodMeetsItsBoundOrIsRefusedWithItsMessage)
{
    deckmethods::checkDeck(deckmethods::Deck::roberOde);
}

TEST(RobertsonMethods, TheImplicitEulerStepsAreThoseOfAPlainNewtonIteration)
{
    deckmethods::checkImplicitEuler(deckmethods::Deck::roberOde);
}
