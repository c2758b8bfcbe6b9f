#pragma once
// A folder layout for one loader test: <root>/work is the current folder while the layout
// lives, and files are placed by paths relative to it, so the loaders' candidates relative to
// the current folder ("../linux64_gcc/...", "../platform/linux64_gcc/...") can be given or
// withheld. Module and program files of the test build are named by ZELTEST_* paths.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "test_support.h"

inline std::string testModuleFile(const std::string& name)
{
    return std::string(ZELTEST_MODULE_DIR) + "/" + name + ".so";
}

// True when the module file is loaded in this process (its load count is left as it was).
inline bool isModuleLoaded(const std::string& file)
{
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    ::dlclose(module);
    return true;
}

class TestModuleLayout {
public:
    TestModuleLayout() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(m_root.file("work"));
        std::filesystem::current_path(m_root.file("work"));
    }
    ~TestModuleLayout() { std::filesystem::current_path(m_previous); }
    TestModuleLayout(const TestModuleLayout&) = delete;
    TestModuleLayout& operator=(const TestModuleLayout&) = delete;

    // The path relative to the current folder <root>/work, made absolute and normal.
    std::string path(const std::string& relative) const
    {
        return (std::filesystem::path(m_root.path()) / "work" / relative).lexically_normal().string();
    }

    // Writes the bytes to path(relative) (folders created); the full path.
    std::string write(const std::string& relative, const std::string& bytes) const
    {
        const std::string target = path(relative);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        testsupport::writeFile(target, bytes);
        return target;
    }

    // Copies a file to path(relative), keeping its permissions; the full path.
    std::string place(const std::string& file, const std::string& relative) const
    {
        const std::string target = path(relative);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }

private:
    testsupport::TempDir m_root;
    std::filesystem::path m_previous;
};
