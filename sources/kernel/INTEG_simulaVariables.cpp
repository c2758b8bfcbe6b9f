// The model object's access to its variables: value addresses by vector tag.
#include "kernel/INTEG_simula.h"

#include <cstddef>

#include "tables/INTEG_table.h"

namespace {

// "RUV:99:244:01:98 %s\n"
const int kFatalError = 244;

// One value vector of the model: its tag, first element, element width and count.
struct t_valueVector {
    const char* tag;
    void* start;
    std::size_t width;
    std::int32_t count;
};

}  // namespace

void* INTEG_simula::getVarAddr(std::string tag, int position)
{
    // In the order the tags are compared.
    const t_valueVector vectors[] = {
        {"unkR", unkR, sizeof(double), nUnkR},
        {"der", der, sizeof(double), nUnknowns},
        {"ldr", ldr, sizeof(double), nUnknowns},
        {"dyn", dyn, sizeof(double), nUnknowns},
        {"unkI", unkI, sizeof(std::int32_t), nUnkI},
        {"cteR", cteR, sizeof(double), nCteR},
        {"cteI", cteI, sizeof(std::int32_t), nCteI},
        {"typ", typ, sizeof(INTEG_enumType), nTyp},
        {"unkS", unkS, sizeof(std::string), nUnkS},
        {"cteS", cteS, sizeof(std::string), nCteS},
        {"unkT", unkT, sizeof(INTEG_table), nUnkT},
        {"cteT", cteT, sizeof(INTEG_table), nCteT},
    };
    for (const t_valueVector& vector : vectors) {
        if (tag != vector.tag) continue;
        if (position < 0 || position >= vector.count) {
            const std::string text = "Position " + std::to_string(position) +
                                     " lies outside the model vector " + tag + " of " +
                                     std::to_string(vector.count) + " elements";
            runErrReport(kFatalError, text.c_str());
            return nullptr;
        }
        if (vector.start == nullptr) return nullptr;
        return static_cast<char*>(vector.start) +
               static_cast<std::size_t>(position) * vector.width;
    }
    return nullptr;
}
