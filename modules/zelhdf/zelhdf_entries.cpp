// The eight entries of the HDF5 store module.
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "zelhdf_objects.h"
#include "zelhdf_store.h"

namespace {

// Runs the tasks of one index; the first exception of any task is kept for the caller.
void runTask(ZH5::ZH5_IParallelTasker* tasker, std::int32_t task, std::mutex& guard,
             std::exception_ptr& first)
{
    try {
        while (tasker->hasMoreEntries(&task)) {
            tasker->processEntry(&task);
            tasker->advanceEntry(&task);
        }
    } catch (...) {
        const std::lock_guard<std::mutex> lock(guard);
        if (!first) first = std::current_exception();
    }
}

}  // namespace

ZH5_ENTRY ZH5::ZH5_symbolInformation* ZH5_createSymbolInformation2(int* typeCode,
                                                                   ZH5::ZH5_IAddressGetter* getter)
{
    if (typeCode == nullptr) return nullptr;
    return new (std::nothrow) zelhdf::Symbol(*typeCode, getter);
}

ZH5_ENTRY ZH5::ZH5_manager* ZH5_createManager(const char* path, bool* first, bool*)
{
    const bool writing = first != nullptr && *first;
    try {
        return new zelhdf::Store(path, writing);
    } catch (...) {
        return nullptr;
    }
}

ZH5_ENTRY void ZH5_setStringHelper(ZH5::ZH5_AbstractStringHelper* helper)
{
    zelhdf::stringHelper.store(helper);
}

ZH5_ENTRY void ZH5_runParallelTask(ZH5::ZH5_IParallelTasker* tasker)
{
    if (tasker == nullptr) return;
    std::int32_t count = zelhdf::workerCount();
    tasker->prepareTasks(&count);
    std::mutex guard;
    std::exception_ptr first;
    std::vector<std::thread> workers;
    try {
        for (std::int32_t task = 1; task < count; ++task)
            workers.emplace_back(runTask, tasker, task, std::ref(guard), std::ref(first));
    } catch (...) {
        // Threads that could not be started: their tasks run here, after task 0.
    }
    runTask(tasker, 0, guard, first);
    for (auto task = static_cast<std::int32_t>(workers.size() + 1); task < count; ++task)
        runTask(tasker, task, guard, first);
    for (std::thread& worker : workers) worker.join();
    if (first) std::rethrow_exception(first);
}

ZH5_ENTRY ZH5::ZH5_mutex* ZH5_createMutex(bool*)
{
    return new (std::nothrow) zelhdf::Mutex();
}

// This store has no temporary buckets and no register counters: the readers that would use
// them get none.
ZH5_ENTRY void* ZH5_createTempBucket(void*)
{
    return nullptr;
}

ZH5_ENTRY void* ZH5_createRegisterCounter(void*)
{
    return nullptr;
}
