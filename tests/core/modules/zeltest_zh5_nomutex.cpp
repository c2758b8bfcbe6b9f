// A test build of the HDF5 store module whose ZH5_createMutex gives none: every other entry is
// that of the real module (ZELTEST_HDF5_MODULE), which it loads on first use.
#include <dlfcn.h>

#include "core/ZH5_interface.h"

namespace {

template <typename Function>
Function real(const char* name)
{
    static void* module = ::dlopen(ZELTEST_HDF5_MODULE, RTLD_NOW | RTLD_LOCAL);
    return module != nullptr ? reinterpret_cast<Function>(::dlsym(module, name)) : nullptr;
}

}  // namespace

ZH5_ENTRY ZH5::ZH5_symbolInformation* ZH5_createSymbolInformation2(int* typeCode, ZH5::ZH5_IAddressGetter* getter)
{
    return real<decltype(&ZH5_createSymbolInformation2)>("ZH5_createSymbolInformation2")(typeCode, getter);
}

ZH5_ENTRY ZH5::ZH5_enum* ZH5_createEnum()
{
    return real<decltype(&ZH5_createEnum)>("ZH5_createEnum")();
}

ZH5_ENTRY ZH5::ZH5_manager* ZH5_createManager(const char* path, bool* first, bool* second)
{
    return real<decltype(&ZH5_createManager)>("ZH5_createManager")(path, first, second);
}

ZH5_ENTRY void ZH5_setStringHelper(ZH5::ZH5_AbstractStringHelper* helper)
{
    real<decltype(&ZH5_setStringHelper)>("ZH5_setStringHelper")(helper);
}

ZH5_ENTRY void ZH5_runParallelTask(ZH5::ZH5_IParallelTasker* tasker)
{
    real<decltype(&ZH5_runParallelTask)>("ZH5_runParallelTask")(tasker);
}

ZH5_ENTRY ZH5::ZH5_mutex* ZH5_createMutex(bool*)
{
    return nullptr;
}

ZH5_ENTRY void* ZH5_createTempBucket(void* pointer)
{
    return real<decltype(&ZH5_createTempBucket)>("ZH5_createTempBucket")(pointer);
}

ZH5_ENTRY void* ZH5_createRegisterCounter(void* pointer)
{
    return real<decltype(&ZH5_createRegisterCounter)>("ZH5_createRegisterCounter")(pointer);
}
