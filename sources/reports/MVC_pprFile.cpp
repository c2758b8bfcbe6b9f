/*
 * Reads a binary file through a C file handle while keeping its own record of size and position.
 * open measures the file by seeking to its end and back, and the typed and array reads go through
 * readBytes to readUpTo, where fread is called and the position moves on. close puts the object
 * back to its empty state.
 */
#include "reports/MVC_pprFile.h"


#include "core/TKI_fstream.h"

// The values are copied as they lie in the file.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the .ppr reader needs a little-endian host");

MVC_pprFile::~MVC_pprFile()
{
    close();
}

bool MVC_pprFile::open(const std::string& path)
{
    close();
    m_file = fopenUtf8(path, "rb");
    if (m_file == nullptr) return false;
    if (seekToEnd(m_file, 0) != 0) {
        close();
        return false;
    }
    const long end = std::ftell(m_file);
    if (end < 0 || std::fseek(m_file, 0, SEEK_SET) != 0) {
        close();
        return false;
    }
    m_size = end;
    m_position = 0;
    return true;
}

void MVC_pprFile::close()
{
    // Harmless on an object that is already closed, so open, its failure paths and the destructor
    // can call it freely.
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    m_size = 0;
    m_position = 0;
}

bool MVC_pprFile::fits(std::int64_t count, std::int64_t width) const
{
    if (count <= 0) return true;
    // Dividing avoids the overflow that count * width could hit. With 100 bytes and width 8 the
    // limit is 12 elements, wherever the position stands.
    return count <= m_size / width;
}

bool MVC_pprFile::seek(std::int64_t offset)
{
    if (m_file == nullptr || offset < 0 || offset > m_size) return false;
    // The cast loses nothing: offset is at most m_size, which came from a long.
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    m_position = offset;
    return true;
}

std::size_t MVC_pprFile::readUpTo(void* bytes, std::size_t count)
{
    if (m_file == nullptr || count == 0) return 0;
    const std::size_t read = std::fread(bytes, 1, count, m_file);
    m_position += static_cast<std::int64_t>(read);
    return read;
}

bool MVC_pprFile::readBytes(void* bytes, std::size_t count)
{
    return readUpTo(bytes, count) == count;
}

bool MVC_pprFile::readInt32(std::int32_t& value)
{
    return readBytes(&value, sizeof value);
}

bool MVC_pprFile::readReal64(double& value)
{
    return readBytes(&value, sizeof value);
}

bool MVC_pprFile::readInt32s(std::int32_t* values, std::int64_t count)
{
    if (count <= 0) return true;
    if (!fits(count, 4)) return false;
    return readBytes(values, static_cast<std::size_t>(count) * 4);
}

bool MVC_pprFile::readReal64s(double* values, std::int64_t count)
{
    if (count <= 0) return true;
    if (!fits(count, 8)) return false;
    return readBytes(values, static_cast<std::size_t>(count) * 8);
}
