// The model layer's deck start-up.
#include "MVC/MVC_modelDyn.h"

bool MVC_modelDyn::deckBegin() { return true; }
