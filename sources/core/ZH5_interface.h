#pragma once
// Exported header: the contract between the runtime and the HDF5 store module
// ("zelhdf_<toolset>.so"). The module exports the eight entries below by these names with C
// linkage; the runtime binds them at run time (TKI_ZH5Helper) and never links against the
// module. Both sides are built by the same compiler, so objects pass as C++ interfaces.
#include <cstdint>

#define ZH5_ENTRY extern "C" __attribute__((visibility("default")))

namespace ZH5 {

// Objects of the module (their operations come with the store's readers and writers).
class ZH5_manager;
class ZH5_mutex;
class ZH5_enum;
class ZH5_symbolInformation;
// Interfaces the runtime implements for the module.
class ZH5_IParallelTasker;
class ZH5_IAddressGetter;

// Lets the module create, fill, read and free the runtime's own strings without knowing their
// layout: a string is an opaque handle to it. No operation lets an exception out; failures give
// null or do nothing.
class ZH5_AbstractStringHelper {
public:
    // The string's characters, zero-terminated; null for a null string.
    virtual const char* text(void* string) = 0;
    // The string's content becomes the text; nothing when either is null.
    virtual void assign(void* string, const char* text) = 0;
    // A new empty string; null when it cannot be allocated.
    virtual void* createString() = 0;
    // Frees a string of createString; nothing for null.
    virtual void deleteString(void* string) = 0;
    // A new array of *count empty strings; null for a count of 0 or when it cannot be
    // allocated.
    virtual void* createStringArray(const std::uint32_t* count) = 0;
    // Frees an array of createStringArray with its strings; nothing for null.
    virtual void deleteStringArray(void* array) = 0;
    // The string at *index of the array; null for an index past its end.
    virtual void* stringAt(void* array, const std::uint32_t* index) = 0;

protected:
    ~ZH5_AbstractStringHelper() = default;
};

}  // namespace ZH5

ZH5_ENTRY ZH5::ZH5_symbolInformation* ZH5_createSymbolInformation2(int* typeCode,
                                                                   ZH5::ZH5_IAddressGetter* getter);
ZH5_ENTRY ZH5::ZH5_enum* ZH5_createEnum();
ZH5_ENTRY ZH5::ZH5_manager* ZH5_createManager(const char* path, bool* first, bool* second);
ZH5_ENTRY void ZH5_setStringHelper(ZH5::ZH5_AbstractStringHelper* helper);
ZH5_ENTRY void ZH5_runParallelTask(ZH5::ZH5_IParallelTasker* tasker);
ZH5_ENTRY ZH5::ZH5_mutex* ZH5_createMutex(bool* flag);
ZH5_ENTRY void* ZH5_createTempBucket(void* pointer);
ZH5_ENTRY void* ZH5_createRegisterCounter(void* pointer);
