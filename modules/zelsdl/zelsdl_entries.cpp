// The entries of the solver wrapper. This build carries no AVX build: SDL_getVectorizedSize
// answers 0.
#include <cvodes/cvodes.h>

#include <new>

#include "core/SDL_interface.h"
#include "zelsdl_cvode.h"
#include "zelsdl_idas.h"
#include "zelsdl_kluSolver.h"
#include "zelsdl_sparseJacobian.h"

// An allocation that fails gives a null pointer here, not std::bad_alloc, so the caller has to
// test the result; the other creating entries behave the same way.
SDL_ENTRY SDL_idasSolver* SDL_CreateIDAS()
{
    return new (std::nothrow) zelsdl_idas();
}

// Both CVODES entries build the same class and differ only in the formulas handed over.
SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEA()
{
    return new (std::nothrow) zelsdl_cvode(CV_ADAMS);
}

SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEB()
{
    return new (std::nothrow) zelsdl_cvode(CV_BDF);
}

SDL_ENTRY SDL_sparseJacobian* SDL_CreateSJC()
{
    return new (std::nothrow) zelsdl_sparseJacobian();
}

SDL_ENTRY std::int64_t SDL_getVectorizedSize()
{
    return 0;
}

SDL_ENTRY SDL_lsSparse* SDL_CreatelsSparse()
{
    return new (std::nothrow) zelsdl_kluSolver();
}
