#pragma once
// A binary file read for the ".ppr" store: 32-bit integers and 64-bit reals in little-endian
// order, read one by one or as arrays, with the position and the size of the file known at
// every step, so that the store can check what a header promises before it believes it.
//
// Rules a caller must know:
// - Every read answers false on a short read; the position then stands after the bytes that
//   were read (readUpTo tells how many).
// - seek refuses offsets outside 0..size(); nothing else can move the position outside.
// - fits(count, width) is the test before any allocation a file value sizes: count elements of
//   width bytes fit into the file's size (a count of 0 or less always fits).
#include <cstdint>
#include <cstdio>
#include <string>

class MVC_pprFile {
public:
    MVC_pprFile() = default;
    MVC_pprFile(const MVC_pprFile&) = delete;
    MVC_pprFile& operator=(const MVC_pprFile&) = delete;
    ~MVC_pprFile();

    // Opens the UTF-8 path for binary reading and measures it; false when it cannot be opened.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    std::int64_t size() const { return m_size; }
    std::int64_t position() const { return m_position; }
    std::int64_t bytesLeft() const { return m_size - m_position; }
    bool fits(std::int64_t count, std::int64_t width) const;

    bool seek(std::int64_t offset);
    bool readInt32(std::int32_t& value);
    bool readReal64(double& value);
    // count values (none for count <= 0).
    bool readInt32s(std::int32_t* values, std::int64_t count);
    bool readReal64s(double* values, std::int64_t count);
    bool readBytes(void* bytes, std::size_t count);
    // Reads at most `count` bytes; the number read.
    std::size_t readUpTo(void* bytes, std::size_t count);

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};
