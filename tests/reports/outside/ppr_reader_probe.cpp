// An outside program of the post-process reader: it loads the shared runtime by path, takes a
// reader from frdpprc, works it through its virtual operations only and frees it with frdpprd.
//     ppr_reader_probe RUNTIME FILE VARIABLE
// prints the point count, the variable's value at a row past the end, what set answers and the
// value after it, then "freed".
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/RPT_readPostProcess.h"

int main(int argc, char** argv)
{
    if (argc != 4) return 64;
    void* runtime = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (runtime == nullptr) {
        std::printf("dlopen: %s\n", dlerror());
        return 1;
    }
    using Create = RPT_readPostProcess* (*)(const char*);
    using Destroy = void (*)(RPT_readPostProcess*);
    auto create = reinterpret_cast<Create>(dlsym(runtime, "frdpprc"));
    auto destroy = reinterpret_cast<Destroy>(dlsym(runtime, "frdpprd"));
    if (create == nullptr || destroy == nullptr) return 2;
    RPT_readPostProcess* reader = create("outside");
    if (reader == nullptr) return 3;
    if (!reader->open(argv[2])) return 4;
    if (!reader->readPeriod(-1, "*")) return 5;
    int count = 0;
    reader->getVariables(count);
    std::uint64_t column = 0;
    for (int index = 1; index <= count; ++index) {
        std::string name;
        if (reader->getVariableName(index, name) && name == argv[3]) column = static_cast<std::uint64_t>(index);
    }
    if (column == 0) return 6;
    double last = 0.0;
    const bool got = reader->get(1000000, column, last);
    const bool stored = reader->set(0, column, 12345.0);
    double first = 0.0;
    reader->get(0, column, first);
    std::printf("%llu %d %.17g %d %.17g\n", static_cast<unsigned long long>(reader->rowCount()), got ? 1 : 0,
                last, stored ? 1 : 0, first);
    destroy(reader);
    destroy(nullptr);
    std::printf("freed\n");
    dlclose(runtime);
    return 0;
}
