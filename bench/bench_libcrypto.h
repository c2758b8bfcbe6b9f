#pragma once
// libcrypto's software path for the benchmarks that set the runtime beside OpenSSL: a second
// copy of the library, loaded into a link namespace of its own while OPENSSL_ia32cap masks the
// processor's AES, VAES and SHA instructions. The library reads the variable once, when it is
// loaded, so the copy the program links keeps its hardware path in the same run. The copy is
// never unloaded; its own clean-up at exit would run in the wrong namespace.
#ifdef HAVE_OPENSSL

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/opensslv.h>

#include <cstdlib>
#include <string>

// The handle of the copy, loaded and initialised on first use; null when it cannot be, with the
// reason in `problem`.
inline void* softwareLibcryptoHandle(std::string& problem)
{
    static std::string reason;
    static void* const handle = []() -> void* {
        const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
        const char* previous = std::getenv("OPENSSL_ia32cap");
        const std::string saved = previous != nullptr ? previous : "";
        // First word: AES-NI (bit 57); second: SHA (bit 29) and VAES (bit 41).
        setenv("OPENSSL_ia32cap", "~0x200000000000000:~0x20020000000", 1);
        void* h = dlmopen(LM_ID_NEWLM, name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (previous != nullptr)
            setenv("OPENSSL_ia32cap", saved.c_str(), 1);
        else
            unsetenv("OPENSSL_ia32cap");
        if (h == nullptr) {
            reason = std::string("cannot load a second ") + name + ": " + dlerror();
            return nullptr;
        }
        using Init = decltype(&OPENSSL_init_crypto);
        const auto init = reinterpret_cast<Init>(dlsym(h, "OPENSSL_init_crypto"));
        if (init == nullptr || init(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
            reason = "the second " + name + " does not initialise";
            return nullptr;
        }
        return h;
    }();
    problem = reason;
    return handle;
}

// An entry point of the copy, typed as the linked one (`decltype(&EVP_Digest)` and the like);
// null when the copy or the name is missing.
template <typename Function>
Function softwareLibcryptoSymbol(const char* name, std::string& problem)
{
    void* handle = softwareLibcryptoHandle(problem);
    if (handle == nullptr) return nullptr;
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) problem = std::string("the second libcrypto lacks ") + name;
    return reinterpret_cast<Function>(symbol);
}

#endif
