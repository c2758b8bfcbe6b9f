#pragma once
// The screen of a test's manager: an output function that appends every text the manager's
// output channel sends to one process-wide buffer (cleared by the test).
#include <string>
#include <vector>

inline std::string& capturedScreen()
{
    static std::string text;
    return text;
}

inline bool captureScreen(const char* text, bool)
{
    capturedScreen() += text;
    return true;
}

// The captured screen text as lines (without their line ends).
inline std::vector<std::string> capturedScreenLines()
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : capturedScreen()) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}
