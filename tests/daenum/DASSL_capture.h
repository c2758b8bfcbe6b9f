#pragma once
// Test helpers: a host that only collects the composed message lines, and a capture of what a
// routine writes to standard output.
#include "daenum/DASSL_host.h"

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace dasslcapture {

class MessageSink : public DASSL_host {
public:
    MessageSink() { setCurrentDasslHost(this); }
    ~MessageSink() override
    {
        if (currentDasslHost() == this) {
            setCurrentDasslHost(nullptr);
        }
    }
    void residual(double, const double*, const double*, double*, int&, double*, int*) override {}
    void printMessage(const char* text, int length) override
    {
        lines.emplace_back(text, static_cast<std::size_t>(length));
    }
    std::vector<std::string> lines;
};

// Everything `action` writes to standard output.
inline std::string captureStdout(const std::function<void()>& action)
{
    std::fflush(stdout);
    std::FILE* tmp = std::tmpfile();
    const int saved = dup(fileno(stdout));
    dup2(fileno(tmp), fileno(stdout));
    action();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    std::rewind(tmp);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) {
        text.append(buf, n);
    }
    std::fclose(tmp);
    return text;
}

}  // namespace dasslcapture
