#pragma once
// The loader of the HDF5 store module, kept once per process. TKI_ZH5Loader::load looks for
// "zelhdf_<tag>.so" in the order of outsideModuleCandidates (file name alone, beside the
// runtime, "../<tag>/" and "../platform/<tag>/" under the current folder), then hands the
// module the loader itself as its string helper ("ZH5_setStringHelper"); a module that refuses
// it is freed again. Failures come back as null with a text; nothing is printed or thrown. The
// helper stays until the runtime is unloaded. One thread, no locks.
//
// As a ZH5_AbstractStringHelper the loader lets the module work on the runtime's strings
// (std::string) through opaque handles.
#include <string>

#include "core/TKI_dllHelper.h"
#include "core/ZH5_interface.h"

class INTEG_topClass;

class TKI_ZH5Helper : public TKI_dllHelper, public ZH5::ZH5_AbstractStringHelper {
public:
    // Loads the module at `path` (the search-folder flag set); throws "Unable to load library
    // <path>".
    explicit TKI_ZH5Helper(const std::string& path);
    ~TKI_ZH5Helper() override;

    // The module's entries (see ZH5_interface.h); entry errors as TKI_dllHelper says.
    ZH5::ZH5_symbolInformation* createSymbolInformation2(int* typeCode, ZH5::ZH5_IAddressGetter* getter);
    ZH5::ZH5_enum* createEnum();
    ZH5::ZH5_manager* createManager(const char* path, bool* first, bool* second);
    void setStringHelper(ZH5::ZH5_AbstractStringHelper* helper);
    void runParallelTask(ZH5::ZH5_IParallelTasker* tasker);
    ZH5::ZH5_mutex* createMutex(bool* flag);
    void* createTempBucket(void* pointer);
    void* createRegisterCounter(void* pointer);
    // Binds now, in the calling thread, the entry that parallel tasks call
    // (createSymbolInformation2), so that the tasks only read the binding; throws as calling a
    // missing entry does.
    void bindTaskEntries();

    // The string helper handed to the module.
    const char* text(void* string) override;
    void assign(void* string, const char* text) override;
    void* createString() override;
    void deleteString(void* string) override;
    void* createStringArray(const std::uint32_t* count) override;
    void deleteStringArray(void* array) override;
    void* stringAt(void* array, const std::uint32_t* index) override;

    // The process-wide holder: its destruction at unload destroys the helper.
    class TKI_ZH5Loader {
    public:
        TKI_ZH5Loader() = default;
        TKI_ZH5Loader(const TKI_ZH5Loader&) = delete;
        TKI_ZH5Loader& operator=(const TKI_ZH5Loader&) = delete;
        virtual ~TKI_ZH5Loader();

        // The helper; when it exists already it is returned and `message` is not touched.
        // Otherwise the candidates are tried and the string helper handed over: on success
        // `message` is empty (and the path loaded is logged at "DBG1" through `reporter`), else
        // the result is null and `message` holds the failure.
        static TKI_ZH5Helper* load(std::string& message, INTEG_topClass* reporter = nullptr);
        // Destroys the helper (freeing the module); the next load starts again.
        static void release();

    private:
        TKI_ZH5Helper* m_helper = nullptr;
    };

private:
    TKI_dllEntry m_createSymbolInformation2;
    TKI_dllEntry m_createEnum;
    TKI_dllEntry m_createManager;
    TKI_dllEntry m_setStringHelper;
    TKI_dllEntry m_runParallelTask;
    TKI_dllEntry m_createMutex;
    TKI_dllEntry m_createTempBucket;
    TKI_dllEntry m_createRegisterCounter;
};
