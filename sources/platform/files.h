#pragma once
// Files and folders as the operating system sees them. Paths are passed to the system exactly as
// given (bytes, '/' separators); turning the runtime's UTF-8 paths into this form is the caller's
// job (core/TKI_systemPath.h). No function throws.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Opens a file with a stdio mode text ("r", "wb", "a+" ...); null on failure, also for a folder.
// The caller closes the handle with fclose.
std::FILE* openFile(const std::string& path, const char* mode);

// Positions the file at `offset` bytes from its end (64-bit); 0 on success as fseek gives it.
int seekFromEnd(std::FILE* file, std::int64_t offset);

// A new file without a name in the folder, open for reading and writing by its owner only; it is
// gone once closed or once the process ends, so nothing is left behind and no other process can
// open it by name. The descriptor, or -1 on failure; closeFileDescriptor closes it.
int openUnnamedFile(const std::string& folder);
// Writes all the bytes at `offset` / reads exactly `size` bytes from `offset`; false on any
// failure and on a short read. Neither uses nor moves the descriptor's file position.
bool writeFileAt(int descriptor, std::int64_t offset, const void* data, std::size_t size);
bool readFileAt(int descriptor, std::int64_t offset, void* data, std::size_t size);
// Writes all the bytes at the descriptor's position (a pipe or a device too), resuming after
// partial writes and interruptions; false on any failure, with errno telling why.
bool writeFileBytes(int descriptor, const void* data, std::size_t size);
void closeFileDescriptor(int descriptor);

// Creates a file that did not exist, for binary writing, readable and writable by its owner
// only; a path that exists already (a symbolic link included) is never opened. Null on failure,
// with `exists` telling whether the path was taken. The caller fcloses the handle.
std::FILE* createPrivateFile(const std::string& path, bool& exists);

// What a path names (symbolic links followed).
enum class EntryKind { missing, directory, other };
EntryKind entryKind(const std::string& path);

// Deletes a file (never a folder); true on success.
bool removeFile(const std::string& path);

// Creates one folder whose parent exists; true on success.
bool createDirectory(const std::string& path);

// Creates a new folder, open to its owner only, named `prefix` followed by six characters chosen
// so that no entry of that name existed (two calls never give one folder). True and its path in
// `made`; false (and `made` empty) when the parent is missing or refuses.
bool createUniqueDirectory(const std::string& prefix, std::string& made);

// The current working directory; "" when it cannot be read.
std::string currentDirectory();

// True when both paths exist and name the same file (same device and inode).
bool isSameFile(const std::string& first, const std::string& second);

// True and the time of last modification (seconds since 1970) when the path names a regular
// file (symbolic links followed); otherwise false and `seconds` untouched.
bool regularFileModificationTime(const std::string& path, std::int64_t& seconds);

}  // namespace platform
