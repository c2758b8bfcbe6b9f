#pragma once
// The wrapper's sparse linear solver over KLU: setMatrix orders and factors A (klu_analyze,
// klu_factor), solve overwrites b with x (klu_solve), complete frees the factors. A failed step
// keeps KLU's reason in lastError().
#include <string>

#include <klu.h>

#include "core/SDL_interface.h"

class zelsdl_kluSolver final : public SDL_lsSparse {
public:
    zelsdl_kluSolver();
    zelsdl_kluSolver(const zelsdl_kluSolver&) = delete;
    zelsdl_kluSolver& operator=(const zelsdl_kluSolver&) = delete;

    bool setup(int n, int nnz) override;
    bool setMatrix(const double* values, double* rhs, const int* colIndex, const int* colStart,
                   const int* rowIndex) override;
    bool solve() override;
    bool complete() override;
    const char* lastError() const override { return m_lastError.c_str(); }
    void release() override { delete this; }

private:
    ~zelsdl_kluSolver() override;
    // False, with "<step>: <KLU's reason> (KLU status <status>)" as the last error.
    bool fail(const char* step, int status);
    void freeFactors();

    klu_common m_common;
    klu_symbolic* m_symbolic = nullptr;
    klu_numeric* m_numeric = nullptr;
    int m_n = -1;
    double* m_rhs = nullptr;
    std::string m_lastError;
};
