// The entries of the solver wrapper. This build carries no AVX build and no integrators yet:
// SDL_getVectorizedSize answers 0 and the four solver entries answer null.
#include <new>

#include "core/SDL_interface.h"
#include "zelsdl_kluSolver.h"

SDL_ENTRY SDL_idasSolver* SDL_CreateIDAS()
{
    return nullptr;
}

SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEA()
{
    return nullptr;
}

SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEB()
{
    return nullptr;
}

SDL_ENTRY SDL_sparseJacobian* SDL_CreateSJC()
{
    return nullptr;
}

SDL_ENTRY std::int64_t SDL_getVectorizedSize()
{
    return 0;
}

SDL_ENTRY SDL_lsSparse* SDL_CreatelsSparse()
{
    return new (std::nothrow) zelsdl_kluSolver();
}
