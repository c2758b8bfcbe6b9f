#pragma once
// The deck's OPC UA server mode, entered from the deck main loop in mode 1.
#include "core/ZELINT_export.h"
#include "deck/ZELINT_deckAPI.h"

// STAND-IN until the server mode is built: prints that the mode is not available and returns
// 998410298 (the deck cannot be created), touching nothing else.
ZELINT_API int deck_opcua_mainLoop(deckModelFactory factory, int argc, char** argv);
