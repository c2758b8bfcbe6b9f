// The model's table vectors and the redirection of the numeric routines' print channel.
#include <cstring>

#include "kernel/INTEG_simula.h"
#include "tables/ENG_engineTables.h"
#include "tables/INTEG_table.h"

INTEG_table* INTEG_simula::allocTables(int n, void* owner)
{
    if (n < 1) return nullptr;
    auto* tables = new INTEG_table[static_cast<std::size_t>(n)];
    if (owner != nullptr) {
        const INTEG_table owned(owner);
        for (int i = 0; i < n; ++i) tables[i] = owned;
    }
    return tables;
}

void INTEG_simula::fredirect(const char* name)
{
    // The length counts the terminating zero, as the routines' callers pass it.
    FREDIRECT(name, name != nullptr ? static_cast<std::int64_t>(std::strlen(name)) + 1 : 0);
}

void INTEG_simula::fcloseRedirect()
{
    FCLOSEREDIRECT();
}
