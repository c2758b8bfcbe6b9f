#pragma once
// Whole files, folders, the current directory, the runtime library's own file, environment
// variables, the temporary folder and the installation marker. Paths and values are UTF-8 ('\' or
// '/' separators on input); a path or name that is not valid UTF-8 behaves as a missing one.
// Nothing here throws; failures are the results.
#include <ios>
#include <string>
#include <vector>

// True when the path names an existing entry that is not a folder.
bool fileExists(const std::string& path);
// Deletes a file; true on success.
bool removeFile(const std::string& path);
// Empties `bytes`, then reads the whole file into it; true when it was opened and read without
// error.
bool readFileBytes(const std::string& path, std::vector<unsigned char>& bytes);
// Empties `text`; on a successful readFileBytes it receives the bytes and the result is true.
bool readFileToString(const std::string& path, std::string& text);
// Why the file cannot be read, for a message after a failed read: "the file does not exist",
// "it is a folder", or the system's reason for refusing to open it ("it cannot be read" when the
// system gives none).
std::string fileReadFailure(const std::string& path);
// False for an empty path; otherwise true when the file can be opened for writing. An existing
// file keeps its content; a missing one is created empty.
bool canWriteFile(const std::string& path);
// Replaces the file's content with the text (text mode "w"); true when everything was written.
bool writeStringToFile(const std::string& path, const std::string& text);
// Copies the source byte for byte to the target (replacing it); prints
// "ERROR, cannot open file <path> for reading\n" or "... for writing\n" to standard output when
// one cannot be opened. The target is not touched when the source cannot be read.
bool copyFile(const std::string& source, const std::string& target);
// Appends every byte of the stream's buffer, from its start to its end, to `text`; false when
// the buffer fails. A stream without a buffer gives true and appends nothing.
bool readStreamContents(std::ios& stream, std::string& text);
// With `wipe` set and a stream given: overwrites the stream's whole length with '0' from its
// start; false when the buffer fails. Otherwise nothing happens and the result is true.
bool wipeStreamContents(bool wipe, std::ios* stream);

// False for an empty path; otherwise true when the path (taken with a trailing '/') names a
// folder.
bool directoryExists(const std::string& path);
// True when the folder exists or was created, with every missing parent folder.
bool createDirectoryPath(const std::string& path);
// The current working directory; "" when it cannot be read.
std::string getCurrentDir();
// The full file name, '/' separators, of the loaded module that holds the address; "" when none.
std::string getModuleFilePath(const void* address);
// The folder of the runtime's own module file (the shared runtime library, or the program the
// runtime is linked into): the text before the file name's last '/'. False and `folder` empty
// when the file name has no '/'.
bool getRuntimeModuleFolder(std::string& folder);

// Empties `value`; true and the variable's value when it exists.
bool getEnvVar(const std::string& name, std::string& value);
// The first non-empty of "TEMP", "TMP", "TMPDIR", else "/tmp".
std::string getTempFolder();
// Reads the installation folder from the marker file "./KVT_installdir.txt" (its first line,
// '\' turned into '/', one trailing '/' removed); true when a non-empty folder was read. When
// the marker cannot be opened `folder` is left unchanged.
bool readInstallationMarker(std::string& folder);
