#pragma once
// A fresh folder under the temporary folder (TEMP, TMP, TMPDIR, else /tmp) for the batch runs of
// a deck benchmark, removed with everything in it on destruction; path() is empty when it could
// not be made.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchRunFolder {
public:
    explicit BenchRunFolder(const char* prefix)
    {
        const char* base = nullptr;
        for (const char* name : {"TEMP", "TMP", "TMPDIR"})
            if ((base = std::getenv(name)) != nullptr && *base != '\0') break;
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + ".XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~BenchRunFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    BenchRunFolder(const BenchRunFolder&) = delete;
    BenchRunFolder& operator=(const BenchRunFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
