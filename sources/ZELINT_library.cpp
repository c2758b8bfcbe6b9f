// The shared runtime library. Everything it contains comes from zelint_static, linked whole;
// this file gives the library a translation unit of its own and the objects that belong to the
// library alone.
#include "core/INTEG_ompProtector.h"
#include "core/ZELINT_export.h"

namespace {

// Destroyed when the library is unloaded, which therefore takes at least one second.
INTEG_ompProtector unloadGuard;

}  // namespace

extern "C" ZELINT_API const char* zelintToolset()
{
    return ZELINT_TOOLSET;
}
