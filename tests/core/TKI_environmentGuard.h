/*
 * The constructor records the named variables and the destructor writes them back, so a test must
 * name beforehand what it will change.
 */
#pragma once
// Sets or removes environment variables for one test and puts the old values back afterwards.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class TestEnvironmentGuard {
public:
    explicit TestEnvironmentGuard(std::vector<std::string> names) : names_(std::move(names))
    {
        for (const std::string& name : names_) {
            const char* value = std::getenv(name.c_str());
            // The flag tells an unset variable from an empty one, and the text is copied because
            // later changes may invalidate getenv's pointer.
            saved_.emplace_back(value != nullptr, value ? value : "");
        }
    }
    ~TestEnvironmentGuard()
    {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i].first) ::setenv(names_[i].c_str(), saved_[i].second.c_str(), 1);
            else ::unsetenv(names_[i].c_str());
        }
    }
    // Null removes the variable.
    void set(const std::string& name, const char* value)
    {
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }

private:
    std::vector<std::string> names_;
    std::vector<std::pair<bool, std::string>> saved_;
};
