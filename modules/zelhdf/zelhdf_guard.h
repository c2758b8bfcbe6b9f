#pragma once
// The file driver of the stores being written: HDF5's own POSIX driver (sec2) behind a guard.
// Once a write, flush or truncation of the file has failed, the guard keeps the system's code
// and lets nothing more reach the file: every later write, flush and truncation succeeds without
// touching it, and while the file is being closed even the first failure is taken so. Closing the
// file therefore always succeeds and frees what the library holds of it (a close that fails
// leaves the file in the library's table, whose shutdown then crashes the process); the store
// learns of the failure from the guard and leaves the file as incomplete.
#include <hdf5.h>

#include <string>

#include "zelhdf_h5.h"

namespace zelhdf {

struct WriteGuard {
    // The system's code of the first failure (errno); 0 while every write succeeded.
    int failure = 0;
    // Set just before the file is closed: failures no longer fail the library's calls.
    bool closing = false;
    // "No space left on device" and the like; empty while nothing failed.
    std::string reason() const;
};

// A file access property list for a file written through the guard, which must outlive the
// file; the file is closed whole by H5Fclose (no object of it stays open). Invalid when the
// driver cannot be set up.
Handle guardedFileAccess(WriteGuard* guard);

}  // namespace zelhdf
