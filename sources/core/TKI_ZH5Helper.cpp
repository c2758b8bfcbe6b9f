/*
 * Binds the HDF5 store module's entries to typed calls and lends that module the runtime's own
 * strings. Control starts in load, which picks a module, constructs the helper around it and
 * passes that same object back to the module as its string helper. From then on calls run both
 * ways: the runtime calls module entries by name, and the module calls back with opaque string
 * handles. The single shared state is the helper pointer in zh5Loader, set once the handover has
 * succeeded and cleared by release.
 */
#include "core/TKI_ZH5Helper.h"

#include <exception>
#include <new>
#include <vector>

namespace {

const char* const kModuleBase = "zelhdf";

// These strings are looked up at run time, so the compiler can't catch a misspelling; it shows
// when the entry is bound.
const char* const kCreateSymbolInformation2 = "ZH5_createSymbolInformation2";
const char* const kCreateEnum = "ZH5_createEnum";
const char* const kCreateManager = "ZH5_createManager";
const char* const kSetStringHelper = "ZH5_setStringHelper";
const char* const kRunParallelTask = "ZH5_runParallelTask";
const char* const kCreateMutex = "ZH5_createMutex";
const char* const kCreateTempBucket = "ZH5_createTempBucket";
const char* const kCreateRegisterCounter = "ZH5_createRegisterCounter";

// An array of createStringArray: the strings keep their count.
struct t_stringArray {
    std::vector<std::string> strings;
};

TKI_ZH5Helper::TKI_ZH5Loader zh5Loader;

// Passed to loadFirstCandidate as the factory; since it builds a TKI_ZH5Helper, load may cast the
// base pointer back.
TKI_dllHelper* newZH5Helper(const std::string& path)
{
    return new TKI_ZH5Helper(path);
}

}  // namespace

TKI_ZH5Helper::TKI_ZH5Helper(const std::string& path) : TKI_dllHelper(path, true) {}

TKI_ZH5Helper::~TKI_ZH5Helper() = default;

ZH5::ZH5_symbolInformation* TKI_ZH5Helper::createSymbolInformation2(int* typeCode,
                                                                   ZH5::ZH5_IAddressGetter* getter)
{
    // decltype takes just the signature from the declaration and doesn't evaluate it, so no
    // link-time reference to the module arises.
    return entryFunction<decltype(&ZH5_createSymbolInformation2)>(m_createSymbolInformation2,
                                                                  kCreateSymbolInformation2)(typeCode, getter);
}

ZH5::ZH5_enum* TKI_ZH5Helper::createEnum()
{
    return entryFunction<decltype(&ZH5_createEnum)>(m_createEnum, kCreateEnum)();
}

ZH5::ZH5_manager* TKI_ZH5Helper::createManager(const char* path, bool* first, bool* second)
{
    return entryFunction<decltype(&ZH5_createManager)>(m_createManager, kCreateManager)(path, first, second);
}

void TKI_ZH5Helper::setStringHelper(ZH5::ZH5_AbstractStringHelper* helper)
{
    entryFunction<decltype(&ZH5_setStringHelper)>(m_setStringHelper, kSetStringHelper)(helper);
}

void TKI_ZH5Helper::runParallelTask(ZH5::ZH5_IParallelTasker* tasker)
{
    entryFunction<decltype(&ZH5_runParallelTask)>(m_runParallelTask, kRunParallelTask)(tasker);
}

ZH5::ZH5_mutex* TKI_ZH5Helper::createMutex(bool* flag)
{
    return entryFunction<decltype(&ZH5_createMutex)>(m_createMutex, kCreateMutex)(flag);
}

void* TKI_ZH5Helper::createTempBucket(void* pointer)
{
    return entryFunction<decltype(&ZH5_createTempBucket)>(m_createTempBucket, kCreateTempBucket)(pointer);
}

void* TKI_ZH5Helper::createRegisterCounter(void* pointer)
{
    return entryFunction<decltype(&ZH5_createRegisterCounter)>(m_createRegisterCounter,
                                                               kCreateRegisterCounter)(pointer);
}

void TKI_ZH5Helper::bindTaskEntries()
{
    entryAddress(m_createSymbolInformation2, kCreateSymbolInformation2);
}

const char* TKI_ZH5Helper::text(void* string)
{
    // The characters belong to the string: the pointer holds until that string is changed or
    // deleted.
    return string != nullptr ? static_cast<std::string*>(string)->c_str() : nullptr;
}

void TKI_ZH5Helper::assign(void* string, const char* text)
{
    // A null text leaves the old contents in place; it doesn't empty the string.
    if (string == nullptr || text == nullptr) return;
    // A failed allocation is swallowed here, so the string keeps its former value and the caller
    // isn't told.
    try {
        static_cast<std::string*>(string)->assign(text);
    } catch (...) {
    }
}

void* TKI_ZH5Helper::createString()
{
    return new (std::nothrow) std::string();
}

void TKI_ZH5Helper::deleteString(void* string)
{
    delete static_cast<std::string*>(string);
}

void* TKI_ZH5Helper::createStringArray(const std::uint32_t* count)
{
    // A zero count gives null, just as a failed allocation does, so null alone doesn't mean an
    // error.
    if (count == nullptr || *count == 0) return nullptr;
    try {
        t_stringArray* array = new t_stringArray;
        try {
            array->strings.resize(*count);
        } catch (...) {
            delete array;
            return nullptr;
        }
        return array;
    } catch (...) {
        return nullptr;
    }
}

void TKI_ZH5Helper::deleteStringArray(void* array)
{
    delete static_cast<t_stringArray*>(array);
}

void* TKI_ZH5Helper::stringAt(void* array, const std::uint32_t* index)
{
    if (array == nullptr || index == nullptr) return nullptr;
    std::vector<std::string>& strings = static_cast<t_stringArray*>(array)->strings;
    // With a count of 3, indices 0 to 2 give a string and 3 gives null. The array owns its
    // elements, so a handle from here must not go to deleteString, and it dies with the array.
    return *index < strings.size() ? &strings[*index] : nullptr;
}

TKI_ZH5Helper::TKI_ZH5Loader::~TKI_ZH5Loader()
{
    delete m_helper;
    m_helper = nullptr;
}

TKI_ZH5Helper* TKI_ZH5Helper::TKI_ZH5Loader::load(std::string& message, INTEG_topClass* reporter)
{
    if (zh5Loader.m_helper != nullptr) return zh5Loader.m_helper;
    TKI_ZH5Helper* helper = static_cast<TKI_ZH5Helper*>(
        loadFirstCandidate(outsideModuleCandidates(kModuleBase, true), message, &newZH5Helper));
    if (helper == nullptr) return nullptr;
    const std::string loadedPath = helper->libraryPath();
    // An empty message is the success test below, so text left from before must go first.
    message.clear();
    try {
        helper->setStringHelper(helper);
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = unexpectedLoadError(loadedPath);
    }
    if (!message.empty()) {
        delete helper;
        return nullptr;
    }
    // Stored after the handover, so a refused module leaves the pointer null and a later load
    // tries again.
    zh5Loader.m_helper = helper;
    logLoadedModule(reporter, loadedPath);
    return helper;
}

void TKI_ZH5Helper::TKI_ZH5Loader::release()
{
    // Pointers that load returned earlier dangle after this.
    delete zh5Loader.m_helper;
    zh5Loader.m_helper = nullptr;
}
