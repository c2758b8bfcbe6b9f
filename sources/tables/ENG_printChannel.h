#pragma once
// The print channel of the numeric routines (engine tables, DAE integrator, sparse LU): output
// channel 6, one per process. It writes to standard output until `redirect` connects it to a
// file, and again after `close`. Lines are written whole and flushed at once, so nothing is
// lost when the process stops; lines end with a line feed only.
//
// FREDIRECT and FCLOSEREDIRECT (ENG_engineTables.h) are the exported face of `redirect` and
// `close`; the routines of the runtime write through printChannelWriteLine or
// printChannelWriteBlock.
#include <cstdio>
#include <string>

class ENG_printChannel {
public:
    // The process's one channel.
    static ENG_printChannel& instance();

    ENG_printChannel(const ENG_printChannel&) = delete;
    ENG_printChannel& operator=(const ENG_printChannel&) = delete;

    // Closes the file connected before (if any), then replaces or creates the file `path`
    // (UTF-8, '\' or '/' separators) and writes the header line " Fortran routines output: ".
    // When the file cannot be opened the channel stays on standard output and the line
    // " Cannot open fortran routines output file: <path>" is written there instead.
    void redirect(const std::string& path);

    // Writes " Close fortran routines output." and closes the connected file; later lines go to
    // standard output.
    void close();

    // True while a file is connected.
    bool isRedirected() const { return m_file != nullptr; }

    // Writes `text` as it is (one or more lines, each ending in '\n').
    void write(const std::string& text);

private:
    ENG_printChannel() = default;
    ~ENG_printChannel();

    std::FILE* m_file = nullptr;
};

// Writes the line and a line feed on the print channel.
void printChannelWriteLine(const std::string& line);

// Writes several lines in one write; `text` holds them with their line feeds.
void printChannelWriteBlock(const std::string& text);
