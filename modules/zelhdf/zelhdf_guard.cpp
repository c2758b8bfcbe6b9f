/*
 * Implements an HDF5 file driver that passes its work to an inner POSIX (sec2) driver and keeps
 * the first failed write, flush, truncate or close in a WriteGuard. guardedFileAccess puts the
 * guard's address into a property list, openGuarded takes it from there into the open file, and
 * the writing callbacks report to it. After a failure, later writes, flushes and truncates claim
 * success without touching the file, so a caller has to look at the guard and not just at HDF5's
 * results. The guard is not owned here and must outlive the property lists and files that point to
 * it.
 */
#include "zelhdf_guard.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zelhdf {

namespace {

// What the property list carries to the driver's open.
struct GuardInfo {
    WriteGuard* guard;
};

// The driver's file: the library's part first, as every driver's file begins.
struct GuardedFile {
    H5FD_t base;
    // Owned by this file and closed in closeGuarded.
    H5FD_t* inner;
    WriteGuard* guard;
};

// The cast holds only for files made by openGuarded, and only while base stays the first member.
GuardedFile* guarded(H5FD_t* file)
{
    return reinterpret_cast<GuardedFile*>(file);
}

const GuardedFile* guarded(const H5FD_t* file)
{
    return reinterpret_cast<const GuardedFile*>(file);
}

// The result of the inner driver's call as the library gets it.
herr_t guardedResult(WriteGuard& guard, herr_t result)
{
    if (result >= 0) return result;
    // The first error wins, with EIO standing in when errno says nothing. A full disk leaves
    // ENOSPC here and returns -1, or 0 while closing is set, so that the library can finish its
    // close.
    if (guard.failure == 0) guard.failure = errno != 0 ? errno : EIO;
    return guard.closing ? 0 : -1;
}

// Copies share one guard, since just the pointer is copied. The malloc pairs with the free in
// freeInfo.
void* copyInfo(const void* info)
{
    auto* copy = static_cast<GuardInfo*>(std::malloc(sizeof(GuardInfo)));
    if (copy != nullptr) *copy = *static_cast<const GuardInfo*>(info);
    return copy;
}

herr_t freeInfo(void* info)
{
    std::free(info);
    return 0;
}

// The library frees what it gets here, so it is handed a fresh copy.
void* infoOf(H5FD_t* file)
{
    const GuardInfo info{guarded(file)->guard};
    return copyInfo(&info);
}

H5FD_t* openGuarded(const char* name, unsigned flags, hid_t access, haddr_t maxaddr)
{
    const auto* info = static_cast<const GuardInfo*>(H5Pget_driver_info(access));
    if (info == nullptr || info->guard == nullptr) return nullptr;
    Handle innerAccess(H5Pcreate(H5P_FILE_ACCESS));
    if (!innerAccess.valid() || H5Pset_fapl_sec2(innerAccess.get()) < 0) return nullptr;
    H5FD_t* inner = H5FDopen(name, flags, innerAccess.get(), maxaddr);
    if (inner == nullptr) return nullptr;
    // base starts zeroed, and the library fills it in after this function returns.
    auto* file = new (std::nothrow) GuardedFile{};
    if (file == nullptr) {
        // Nobody else holds the inner file yet, so it would stay open without this.
        H5FDclose(inner);
        return nullptr;
    }
    file->inner = inner;
    file->guard = info->guard;
    return &file->base;
}

herr_t closeGuarded(H5FD_t* file)
{
    GuardedFile* own = guarded(file);
    WriteGuard& guard = *own->guard;
    const bool closing = guard.closing;
    // While this is set, a failing close is recorded but not returned. The earlier value is put
    // back afterwards, because the guard outlives the file.
    guard.closing = true;
    guardedResult(guard, H5FDclose(own->inner));
    guard.closing = closing;
    delete own;
    return 0;
}

// Comparing the inner files lets the library recognise one file opened twice, which the wrappers'
// addresses would not show.
int compareGuarded(const H5FD_t* first, const H5FD_t* second)
{
    return H5FDcmp(guarded(first)->inner, guarded(second)->inner);
}

herr_t queryGuarded(const H5FD_t*, unsigned long* flags)
{
    // These features let the library gather small pieces into larger blocks, so a write error may
    // first appear at a later flush or close.
    if (flags != nullptr)
        *flags = H5FD_FEAT_AGGREGATE_METADATA | H5FD_FEAT_ACCUMULATE_METADATA | H5FD_FEAT_DATA_SIEVE |
                 H5FD_FEAT_AGGREGATE_SMALLDATA;
    return 0;
}

haddr_t endOfAddresses(const H5FD_t* file, H5FD_mem_t type)
{
    return H5FDget_eoa(guarded(file)->inner, type);
}

// The inner driver needs this limit itself: it refuses writes beyond it and truncates the file to
// it.
herr_t setEndOfAddresses(H5FD_t* file, H5FD_mem_t type, haddr_t address)
{
    return H5FDset_eoa(guarded(file)->inner, type, address);
}

haddr_t endOfFile(const H5FD_t* file, H5FD_mem_t type)
{
    return H5FDget_eof(guarded(file)->inner, type);
}

herr_t handleOf(H5FD_t* file, hid_t access, void** handle)
{
    return H5FDget_vfd_handle(guarded(file)->inner, access, handle);
}

// A failed read goes back to the library as it is and leaves the guard unchanged.
herr_t readGuarded(H5FD_t* file, H5FD_mem_t type, hid_t transfer, haddr_t address, size_t size, void* buffer)
{
    return H5FDread(guarded(file)->inner, type, transfer, address, size, buffer);
}

herr_t writeGuarded(H5FD_t* file, H5FD_mem_t type, hid_t transfer, haddr_t address, size_t size,
                    const void* buffer)
{
    GuardedFile* own = guarded(file);
    // Once a write has failed, say with ENOSPC, later ones return 0 here, so the library can empty
    // its caches while the file gets no more data.
    if (own->guard->failure != 0) return 0;
    // Cleared so that an errno left by some earlier call is not recorded as the reason.
    errno = 0;
    return guardedResult(*own->guard, H5FDwrite(own->inner, type, transfer, address, size, buffer));
}

herr_t flushGuarded(H5FD_t* file, hid_t transfer, hbool_t closing)
{
    // The closing argument is the library's own and is just passed on; guardedResult goes by
    // guard.closing.
    GuardedFile* own = guarded(file);
    if (own->guard->failure != 0) return 0;
    errno = 0;
    return guardedResult(*own->guard, H5FDflush(own->inner, transfer, closing));
}

herr_t truncateGuarded(H5FD_t* file, hid_t transfer, hbool_t closing)
{
    GuardedFile* own = guarded(file);
    if (own->guard->failure != 0) return 0;
    errno = 0;
    return guardedResult(*own->guard, H5FDtruncate(own->inner, transfer, closing));
}

herr_t lockGuarded(H5FD_t* file, hbool_t write)
{
    return H5FDlock(guarded(file)->inner, write);
}

herr_t unlockGuarded(H5FD_t* file)
{
    return H5FDunlock(guarded(file)->inner);
}

// The largest address of the POSIX driver.
constexpr haddr_t kMaxAddress = (static_cast<haddr_t>(1) << (8 * sizeof(off_t) - 1)) - 1;

// The entries are matched by position, so their order must be that of H5FD_class_t in the HDF5
// headers built against.
const H5FD_class_t kGuardedDriver = {
    "zelhdf_guarded", kMaxAddress, H5F_CLOSE_STRONG,
    nullptr, nullptr, nullptr, nullptr,
    sizeof(GuardInfo), infoOf, copyInfo, freeInfo,
    0, nullptr, nullptr,
    openGuarded, closeGuarded, compareGuarded, queryGuarded,
    nullptr, nullptr, nullptr,
    endOfAddresses, setEndOfAddresses, endOfFile, handleOf,
    readGuarded, writeGuarded, flushGuarded, truncateGuarded, lockGuarded, unlockGuarded,
    H5FD_FLMAP_DICHOTOMY};

}  // namespace

std::string WriteGuard::reason() const
{
    return failure != 0 ? std::strerror(failure) : std::string();
}

// On any failure the result is an invalid Handle, so callers must test valid() before opening a
// file with it.
Handle guardedFileAccess(WriteGuard* guard)
{
    Handle access(H5Pcreate(H5P_FILE_ACCESS));
    if (!access.valid() || guard == nullptr) return Handle();
    // The property list keeps the driver registered for as long as it, and the file, need it.
    const hid_t driver = H5FDregister(&kGuardedDriver);
    if (driver < 0) return Handle();
    // A local is enough, as H5Pset_driver stores its own copy through copyInfo.
    const GuardInfo info{guard};
    const bool set = H5Pset_driver(access.get(), driver, &info) >= 0 &&
                     H5Pset_fclose_degree(access.get(), H5F_CLOSE_STRONG) >= 0;
    H5FDunregister(driver);
    // Without std::move the conditional expression would copy the Handle.
    return set ? std::move(access) : Handle();
}

}  // namespace zelhdf
