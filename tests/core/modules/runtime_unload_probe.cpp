// Loads the shared runtime given as the argument, prints the steady clock (CLOCK_MONOTONIC,
// nanoseconds) and unloads it. The runtime goes at dlclose or, when the system keeps it loaded,
// when the program ends; the test compares the printed time with the moment the program is gone.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    void* runtime = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (runtime == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    dlclose(runtime);
    return 0;
}
