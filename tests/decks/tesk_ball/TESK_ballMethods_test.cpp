// The bouncing-ball deck under every integration method (the table of
// tests/decks/deck_methods.h): an impact and the apex's ZONE change within the run.
#include "../deck_methods.h"

TEST(BallMethods, EveryMethodMeetsItsBoundOrIsRefusedWithItsMessage)
{
    deckmethods::checkDeck(deckmethods::Deck::ball);
}
