/*
 * Reads and writes at given offsets in an unnamed file in the temporary folder, held by descriptor
 * alone. open first closes what was held, and both transfers fail while no file is open.
 */
#include "core/TKI_scratchFile.h"

#include "core/TKI_files.h"
#include "core/TKI_systemPath.h"
#include "platform/files.h"

bool TKI_scratchFile::open()
{
    close();
    std::string folder;
    if (!toSystemPath(getTempFolder(), folder)) return false;
    m_descriptor = platform::openUnnamedFile(folder);
    return isOpen();
}

void TKI_scratchFile::close()
{
    platform::closeFileDescriptor(m_descriptor);
    m_descriptor = -1;
}

bool TKI_scratchFile::writeAt(std::int64_t offset, const std::string& bytes)
{
    return isOpen() && platform::writeFileAt(m_descriptor, offset, bytes.data(), bytes.size());
}

bool TKI_scratchFile::readAt(std::int64_t offset, std::size_t size, std::string& bytes) const
{
    // Sized first because the read fills the string in place; after a failure its content must not
    // be used.
    bytes.resize(size);
    return isOpen() && platform::readFileAt(m_descriptor, offset, &bytes[0], size);
}
