// A test build of the solver wrapper: SDL_getVectorizedSize answers the number in the
// environment variable ZELTEST_VECTORIZED_SIZE (0 without it); SDL_CreateIDAS is missing.
#include <cstdlib>

#include "core/SDL_interface.h"

SDL_ENTRY std::int64_t SDL_getVectorizedSize()
{
    const char* size = std::getenv("ZELTEST_VECTORIZED_SIZE");
    return size != nullptr ? std::strtoll(size, nullptr, 10) : 0;
}
