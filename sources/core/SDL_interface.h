#pragma once
// Exported header: the contract between the runtime and the solver wrapper module
// ("zelsdl_<toolset>.so", or a copy of its AVX build). The module exports the six entries
// below by these names with C linkage; the runtime never links against it but binds the entries
// at run time (TKI_sdlLoader). Both sides are built by the same compiler, so the objects the
// entries return are C++ interfaces.
//
// The objects belong to the module: the runtime hands each one back through its own release
// operation, never through delete.
#include <cstdint>

#define SDL_ENTRY extern "C" __attribute__((visibility("default")))

// The solver objects of the integrators (their operations come with the methods that drive
// them).
class SDL_idasSolver;
class SDL_cvodeSolver;
class SDL_sparseJacobian;

// A sparse linear system A x = b, A of order n in compressed-column form, solved in four steps
// in this order: setup, setMatrix, solve, complete. Each step answers false on failure, and
// lastError() then tells why. The arrays stay the caller's and must live until complete().
class SDL_lsSparse {
public:
    // n unknowns; nnz entries of A.
    virtual bool setup(int n, int nnz) = 0;
    // A: values[k] at row rowIndex[k] (0-based) of column colIndex[k]; the entries of column j
    // are k = colStart[j] .. colStart[j + 1] - 1, and colStart[n] is the number of entries.
    // rhs holds b; after solve() it holds x.
    virtual bool setMatrix(const double* values, double* rhs, const int* colIndex,
                           const int* colStart, const int* rowIndex) = 0;
    virtual bool solve() = 0;
    // Frees what the steps before kept (factors, work space).
    virtual bool complete() = 0;
    // The text of the last failure; "" when none. Valid until the next call on the object.
    virtual const char* lastError() const = 0;
    // Destroys the object.
    virtual void release() = 0;

protected:
    virtual ~SDL_lsSparse() = default;
};

SDL_ENTRY SDL_idasSolver* SDL_CreateIDAS();
SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEA();
SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEB();
SDL_ENTRY SDL_sparseJacobian* SDL_CreateSJC();
// The size in bytes of the AVX build stored at the end of this module's file; 0 when there is
// none, negative when the processor lacks AVX.
SDL_ENTRY std::int64_t SDL_getVectorizedSize();
SDL_ENTRY SDL_lsSparse* SDL_CreatelsSparse();
