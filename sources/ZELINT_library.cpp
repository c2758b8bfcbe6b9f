// The shared runtime library. Everything it contains comes from zelint_static, linked whole;
// this file only gives the library a translation unit of its own.
#include "core/ZELINT_export.h"

extern "C" ZELINT_API const char* zelintToolset()
{
    return ZELINT_TOOLSET;
}
