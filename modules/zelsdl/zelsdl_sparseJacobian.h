#pragma once
// The wrapper's sparse iteration matrix c I - h J of y' = f(t, y) for the backward-Euler
// methods: J estimated by grouped forward differences over the model's sparsity pattern (the
// full matrix when there is none that fits), c I - h J factored and solved by KLU
// (zelsdl_kluSolver).
#include <memory>
#include <string>
#include <vector>

#include "core/SDL_interface.h"
#include "zelsdl_kluSolver.h"
#include "zelsdl_pattern.h"

class zelsdl_sparseJacobian final : public SDL_sparseJacobian {
public:
    zelsdl_sparseJacobian() = default;
    zelsdl_sparseJacobian(const zelsdl_sparseJacobian&) = delete;
    zelsdl_sparseJacobian& operator=(const zelsdl_sparseJacobian&) = delete;

    bool init(int n, int reserved1, int entries, SDL_sparsityReaderFcn reader, void* context,
              void* model, int jacobianThreshold, int luThreshold, SDL_derivativesFcn derivatives,
              void* user, const double* minPerturbation, const double* maxPerturbation,
              int reserved2, int reserved3, bool reserved4) override;
    bool prepare(double t, double* y, const double* f, const double* weights, int reserved,
                 double h, double c, bool jacobianOnly) override;
    bool solve(double* b) override;
    bool currentMatrix(void* handle, int* columnStarts, int* rowIndices, const double** values,
                       int* entries) override;
    const char* lastError() const override { return m_lastError.c_str(); }
    void release() override { delete this; }

private:
    ~zelsdl_sparseJacobian() override;
    bool fail(const std::string& text)
    {
        m_lastError = text;
        return false;
    }
    // Releases the factors of the last prepare.
    void dropFactors();

    int m_n = -1;
    zelsdl_pattern m_pattern;
    SDL_derivativesFcn m_derivatives = nullptr;
    void* m_user = nullptr;
    std::vector<double> m_minPerturbation;
    std::vector<double> m_maxPerturbation;
    // J, c I - h J (the solver keeps the address until it is dropped), a right-hand side, the
    // perturbed derivatives and the work of a group.
    std::vector<double> m_jacobian;
    std::vector<double> m_matrix;
    std::vector<double> m_rhs;
    std::vector<double> m_out;
    std::vector<double> m_saved;
    std::vector<double> m_increments;
    zelsdl_kluSolver* m_solver = nullptr;
    bool m_haveJacobian = false;
    bool m_factored = false;
    std::string m_lastError;
};
