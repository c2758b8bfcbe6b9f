#pragma once
// The sparsity record of a deck: which unknowns each residue depends on, as the sparse
// integrators read it through the model's gsi hook. 32-bit little-endian integers, Base64-encoded:
//   neq, nelg, neld, NCOLSG[neq], ICOLSG[nelg], NCOLSD[neq], ICOLSD[neld]
// G is the manifest's [sparsity] (1-based columns ascending per row); D holds the diagonal
// entry (r, r) of every row r that belongs to a state and is an entry of G.
#include <cstdint>
#include <string>
#include <vector>

#include "GEN_manifest.h"

std::vector<std::int32_t> sparsityRecord(const GEN_manifest& manifest);

// Base64 of the record's little-endian bytes.
std::string sparsityRecordText(const std::vector<std::int32_t>& record);
