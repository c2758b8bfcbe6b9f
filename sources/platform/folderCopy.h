#pragma once
// The recursive copy of everything inside one folder into another, and the removal of a folder
// with its contents.
//
// Rules a caller must know:
// - Regular files are copied byte for byte with their permission bits, folders are made with
//   theirs, and symbolic links are copied as links (the same target text, never followed, so a
//   link that points nowhere is copied too). Any other kind of entry (a device, a FIFO, a
//   socket) fails the copy.
// - An entry of the destination with the name of a copied file or link is replaced; a folder of
//   the destination is filled, keeping what it holds besides.
// - The destination is made when it is missing (its parent must exist). When it lies inside the
//   source it is not copied into itself; when it is the source (by any path) nothing is done.
// - The copy stops at the first failure; what was copied before it stays.
#include <string>

namespace platform {

// True on success; false with the failing path and the system's text in `error`.
bool copyFolderContents(const std::string& from, const std::string& to, std::string& error);

// Removes a folder with everything inside it (links removed, never followed); true when nothing
// of it is left.
bool removeFolderTree(const std::string& path);

}  // namespace platform
