// What an FMU's binary holds beside the runtime it carries (zelint_static, linked into the binary
// with the deck): the objects that the shared runtime library holds for itself, and LAPACK's
// argument-error handler. The binary links LAPACK and BLAS from their static archives, and the
// archives' own handler is written in Fortran: it would bring in the Fortran run-time (not part of
// a standard system, and not linkable into a shared object) and it stops the importer's process.
// This one reports the argument and returns, so that the routine answers with its INFO < 0.
#include <cstddef>
#include <iostream>
#include <string>

#include "core/INTEG_ompProtector.h"

namespace {

// As in the shared runtime: unloading the binary takes at least one second.
INTEG_ompProtector unloadGuard;

}  // namespace

// LAPACK's XERBLA (SRNAME, INFO) with the hidden length of SRNAME that gfortran passes.
extern "C" void xerbla_(const char* routine, const int* argument, std::size_t routineLength)
{
    std::string name(routine != nullptr ? routine : "", routine != nullptr ? routineLength : 0);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::cerr << " ** On entry to " << name << " parameter number " << (argument != nullptr ? *argument : 0)
              << " had an illegal value" << std::endl;
}
