#include "remote/INTEG_deckOpcua.h"

#include <iostream>

int deck_opcua_mainLoop(deckModelFactory, int, char**)
{
    std::cerr << "Deck: the OPC UA server mode is not built in this runtime." << std::endl;
    return 998410298;
}
