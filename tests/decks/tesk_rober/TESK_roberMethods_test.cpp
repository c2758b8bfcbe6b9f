// The Robertson deck in ODE form with the implicit-Euler methods, step by step against a plain
// Newton iteration of the same steps (tests/decks/deck_methods.h).
#include "../deck_methods.h"

TEST(RobertsonMethods, TheImplicitEulerStepsAreThoseOfAPlainNewtonIteration)
{
    deckmethods::checkImplicitEuler(deckmethods::Deck::roberOde);
}
