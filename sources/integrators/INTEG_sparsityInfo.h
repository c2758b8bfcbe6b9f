#pragma once
// The Jacobian sparsity record and the process-wide pattern store.
//
// The record (the decoded Base64 text that INTEG_simula::gsi hands out, and the file
// "sparsityInfo.spa") is a run of little-endian 32-bit integers: neq, nelg, neld, then NCOLSG
// (neq entry counts per row of the full matrix G), ICOLSG (nelg 1-based columns, row after
// row), NCOLSD (neq counts of the derivative part D) and ICOLSD (neld columns). D holds only
// diagonal entries of the dynamic rows.
//
// Rules a caller must know:
// - The readers answer 1 and fill the arrays only when the record's header equals (n, nelg,
//   neld) with n not 0 and the record holds every array its header announces; otherwise -1 and
//   nothing is written. The caller's arrays must hold n, nelg, n and neld values.
// - The store only grows: collectSparsityPattern adds the entries above 1e-20 in magnitude of
//   every dense Jacobian it is given; writeSparsityInfo writes the store and marks it empty
//   again (dimension -1), the entries staying. One thread, no locks.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class INTEG_simula;

// The decoded record of the model's gsi (empty when the model has none).
std::string modelSparsityRecord(INTEG_simula& model);

// The reader of the record of `model` as the DAE routines' sparse set-up calls it (through the
// current DASSL driver's model).
int readModelSparsityPattern(INTEG_simula& model, int n, int nelg, int neld, int* ncolsg,
                             int* icolsg, int* ncolsd, int* icolsd);

// The reader handed to the solver wrapper (SDL_sparsityReaderFcn): -1 when n, nelg, neld,
// context or model is null, or when ncolsg or icolsg is; nelg and neld arriving as 0 are first
// replaced by the model's two sparsity counts (the caller sees them); ncolsd and icolsd are
// filled only when both are given and the record's neld is positive. `model` is the
// INTEG_simula.
int readSparsityPattern(int* n, int* nelg, int* neld, int* ncolsg, int* icolsg, int* ncolsd,
                        int* icolsd, void* context, void* model);

// The process-wide store: the dimension of the last collection (below 1: nothing collected)
// and the rows (1-based) with the columns (1-based) recorded in them.
struct INTEG_sparsityStore {
    int dimension = -1;
    std::map<int, std::map<int, double>> entries;
};
INTEG_sparsityStore& sparsityStore();

// Records the pattern of the dense n x n matrix pd (column after column).
void collectSparsityPattern(int n, const double* pd);

// The texts and record that the store gives with `dynamicStates` dynamic states.
struct INTEG_sparsityReport {
    int neq = 0;
    std::vector<std::int32_t> ncolsg, icolsg, ncolsd, icolsd;
    std::string fullMatrix;
    std::string derivativeMatrix;
};
INTEG_sparsityReport buildSparsityReport(const INTEG_sparsityStore& store, int dynamicStates);

// When the store holds a collection: writes folder + "sparsityInfo.txt" and folder +
// "sparsityInfo.spa" (folder used as a prefix; "" the current folder), files that cannot be
// opened being skipped, and marks the store empty. `dynamicStates` is the number of dynamic
// states of the model whose driver writes (the one being destroyed).
void writeSparsityInfo(const std::string& folder, int dynamicStates);
