#pragma once
// A file's new content put in place whole, or not at all. begin chooses how and checks that the
// file can be written; finish puts the bytes in; abandon (also the destructor) leaves everything
// as it was. Paths are the system's (bytes, '/' separators).
//
// Rules a caller must know:
// - Symbolic links are followed: the file they lead to gets the content, the links stay links.
// - A regular file, or a missing one, is replaced by a new file made beside it, written whole and
//   then renamed over it: a failure leaves the old file as it was and nothing new behind. The
//   new file keeps the old one's permission bits (and its owner and group where the process may
//   set them); a file that did not exist gets what any new file gets (0666 less the umask).
// - A file whose folder refuses a new file beside it while the file itself can be written, and a
//   file with other names (hard links, which a rename would part from it), get the bytes in
//   place, once room for all of them is reserved: a full disk or a file size limit still leaves
//   the old file as it was; only an error of the device in the middle of writing, or a file
//   system that cannot reserve room, can leave it cut.
// - Anything else that can be written (a device, a pipe) is written to as it stands.
// - Nothing is synced to the disk: a finished file is as safe as any file the system wrote.
// Failures come back as the system's text ("No space left on device", ...).
#include <string>

namespace platform {

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement() { abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False with the reason when the file cannot be written (a missing folder, no permission, a
    // folder named); nothing has changed then.
    bool begin(const std::string& path, std::string& error);
    // Writes all the bytes and puts the file in place; false with the reason, everything left as
    // it was (see above). Ends the replacement either way.
    bool finish(const std::string& bytes, std::string& error);
    // For a writer that opens the file by its name itself: as begin, but `writePath` gets the path
    // to write, a new empty file beside the target (permission bits as above), or for a device or
    // a pipe the target itself. False with the reason when no new file can be made beside the
    // target (such a file is never written in place this way).
    bool beginByName(const std::string& path, std::string& writePath, std::string& error);
    // Once that writer has closed the file: puts it in place (renames it over the target); false
    // with the reason, the new file removed. Ends the replacement either way.
    bool putInPlace(std::string& error);
    // Ends an unfinished replacement: the new file beside the old one is removed.
    void abandon();
    bool active() const { return m_way != Way::none; }

private:
    enum class Way { none, rename, inPlace, stream };
    bool start(const std::string& path, bool byName, std::string& error);
    bool finishByRename(const std::string& bytes, std::string& error);
    bool finishInPlace(const std::string& bytes, std::string& error);
    void closeDescriptor();

    Way m_way = Way::none;
    int m_descriptor = -1;
    std::string m_target;
    std::string m_temporary;
};

}  // namespace platform
