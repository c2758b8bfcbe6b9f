/*
 * Collects the written text in m_text and hands it to m_replacement in one piece at commit. begin
 * must succeed before either commit, since both refuse while no replacement is active. A failed
 * begin or a failed finish also sets failbit, so code that knows just the stream can notice it.
 */
#include "core/TKI_replacingFile.h"

#include "core/TKI_systemPath.h"

namespace {

const char* const kInvalidPath = "The file name is not valid UTF-8";
const char* const kTextLost = "The text of the file could not be kept";
const char* const kNotBegun = "The file is not open";

}  // namespace

TKI_replacingFile::TKI_replacingFile()
{
    rdbuf(&m_text);
}

TKI_replacingFile::~TKI_replacingFile()
{
    abandon();
    // The base streams outlive the text buffer.
    rdbuf(nullptr);
}

bool TKI_replacingFile::begin(const std::string& path, std::string& error)
{
    std::string systemPath;
    const bool ready = toSystemPath(path, systemPath) ? m_replacement.begin(systemPath, error)
                                                      : (error = kInvalidPath, false);
    if (!ready) setstate(std::ios_base::failbit);
    return ready;
}

bool TKI_replacingFile::commit(std::string& error)
{
    if (!m_replacement.active()) {
        error = kNotBegun;
        return false;
    }
    flush();
    // A write that failed earlier leaves the stream failed, and its text may have gaps, so the
    // replacement is given up instead of finished.
    if (fail()) {
        m_replacement.abandon();
        error = kTextLost;
        return false;
    }
    const bool written = m_replacement.finish(m_text.str(), error);
    m_text.str(std::string());
    if (!written) setstate(std::ios_base::failbit);
    return written;
}

bool TKI_replacingFile::commit(const std::string& text, std::string& error)
{
    if (!m_replacement.active()) {
        error = kNotBegun;
        return false;
    }
    // What the stream collected is dropped, and its state is not tested because none of its text
    // is used.
    m_text.str(std::string());
    const bool written = m_replacement.finish(text, error);
    if (!written) setstate(std::ios_base::failbit);
    return written;
}

void TKI_replacingFile::abandon()
{
    m_replacement.abandon();
    m_text.str(std::string());
}
