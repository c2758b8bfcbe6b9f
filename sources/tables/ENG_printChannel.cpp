/*
 * Sends text to standard output or to a connected file. The pointer m_file is the only state:
 * redirect and close change it, write tests it on each call, and the two free functions reach the
 * same object through instance().
 */
#include "tables/ENG_printChannel.h"

#include <iostream>

#include "core/TKI_fstream.h"

ENG_printChannel& ENG_printChannel::instance()
{
    static ENG_printChannel channel;
    return channel;
}

ENG_printChannel::~ENG_printChannel()
{
    if (m_file != nullptr) std::fclose(m_file);
}

void ENG_printChannel::redirect(const std::string& path)
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // "w" both replaces an existing file and creates a missing one.
    m_file = path.empty() ? nullptr : fopenUtf8(path, "w");
    // m_file is null here, so write takes its standard output branch and the failure message still
    // reaches the user.
    if (m_file == nullptr) {
        write(" Cannot open fortran routines output file: " + path + "\n");
        return;
    }
    write(" Fortran routines output: \n");
}

void ENG_printChannel::close()
{
    // This must precede fclose: once m_file is null, write would send the closing line to standard
    // output.
    write(" Close fortran routines output.\n");
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void ENG_printChannel::write(const std::string& text)
{
    if (m_file == nullptr) {
        std::cout << text << std::flush;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
}

void printChannelWriteLine(const std::string& line)
{
    ENG_printChannel::instance().write(line + "\n");
}

void printChannelWriteBlock(const std::string& text)
{
    ENG_printChannel::instance().write(text);
}
