// A test build of the HDF5 store module that lacks ZH5_setStringHelper.
#include "core/ZH5_interface.h"

ZH5_ENTRY ZH5::ZH5_enum* ZH5_createEnum()
{
    return nullptr;
}
