#pragma once
// A surrogate library loaded by path, as an outside caller loads it, with its three entry
// points. The single-point and batch forms share the signature; only the array sizes differ.
#include <dlfcn.h>

#include <ostream>
#include <string>

namespace morveltest {

using Evaluate = void (*)(double factor, const double* inputs, double* first, double* second,
                          double* output, double* work);
using Hook = void (*)();

constexpr int inputCount = 12;
constexpr int slotCount = 100;

struct LibraryForm {
    const char* name;
    const char* path;
    int slots;  // 1 for the single-point form
};

inline void PrintTo(const LibraryForm& form, std::ostream* out) { *out << form.name; }

inline const LibraryForm libraryForms[] = {
    {"morvel", MORVEL_SINGLE_LIBRARY, 1},
    {"morvel_distr_1", MORVEL_DISTR_1_LIBRARY, 1},
    {"batch morvel", MORVEL_BATCH_LIBRARY, slotCount},
};

class Library {
public:
    explicit Library(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_) {
            error_ = ::dlerror();
            return;
        }
        evaluate = reinterpret_cast<Evaluate>(::dlsym(handle_, "morvel"));
        initialize = reinterpret_cast<Hook>(::dlsym(handle_, "morvel_initialize"));
        terminate = reinterpret_cast<Hook>(::dlsym(handle_, "morvel_terminate"));
    }
    ~Library()
    {
        if (handle_) ::dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return evaluate && initialize && terminate; }
    const std::string& error() const { return error_; }

    Evaluate evaluate = nullptr;
    Hook initialize = nullptr;
    Hook terminate = nullptr;

private:
    void* handle_;
    std::string error_;
};

}  // namespace morveltest
