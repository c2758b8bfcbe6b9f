// A test AVX build of the solver wrapper: its SDL_getVectorizedSize answers 777, which tells it
// apart from the default build that carries it.
#include "core/SDL_interface.h"

SDL_ENTRY std::int64_t SDL_getVectorizedSize()
{
    return 777;
}
