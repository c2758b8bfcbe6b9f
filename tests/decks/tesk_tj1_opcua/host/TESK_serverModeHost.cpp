// A host that runs its deck library's OPC UA server mode with its own arguments and reports how it
// ended on the error stream: "result=N deck=gone" (or "deck=kept" when a process deck outlived
// the server mode). "--no-program-name" as the only argument calls the server mode with no
// arguments at all.
#include <cstdio>
#include <cstring>

#include "deck/INTEG_deck.h"
#include "remote/INTEG_deckOpcua.h"
#include "tesk_fixture.h"

int main(int argc, char** argv)
{
    const bool noProgramName = argc == 2 && std::strcmp(argv[1], "--no-program-name") == 0;
    const int result = noProgramName ? deck_opcua_mainLoop(&tesk_model_factory, 0, nullptr)
                                     : deck_opcua_mainLoop(&tesk_model_factory, argc, argv);
    std::fprintf(stderr, "\nresult=%d deck=%s\n", result, processDeck == nullptr ? "gone" : "kept");
    tesk_fixture_release_models();
    return 0;
}
