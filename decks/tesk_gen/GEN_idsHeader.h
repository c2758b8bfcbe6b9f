#pragma once
// The storage-index header NAME_ids.h of a deck, written from its manifest for the deck's model
// code. In namespace NAME it holds:
// - one enumeration per model vector with the position of every variable in it: DYN_N, DER_N
//   (also the position in ldr and res), UNKR_<name>, UNKI_, UNKS_, CTER_, CTEI_, CTES_, TYP_, CTET_
//   (a name's characters outside [A-Za-z0-9_] become '_', a derivative's quotes are dropped);
// - one C++ enumeration per enumeration type of the model, with its literals and values;
// - the sizes and counts (kUnknowns, kStates, kTransientAlgebraics, kSize<Vector>, kBoxes,
//   kZones, kBoundLawSelections, kSparseNonZeros, kSparseAuxSize);
// - the default arrays, the constant vectors, the tables of the shared data file and the
//   identity texts, and kFmiGuid (the [fmi] GUID, null for a deck that is no FMU); for an FMU
//   also kFmiVariables, the table of its FMI-visible variables (kernel/INTEG_fmiVariable.h);
// - setUpModel(INTEG_simula&), which gives a newly constructed model all of these, its vectors
//   allocated with INTEG_simula's allocation functions (what destroy releases);
// - the declarations of the embedded data (NAME_embedded.cpp) and handOver for the gst, gsi
//   and gcs hooks.
#include <string>

#include "GEN_manifest.h"

// The header text; specName is the manifest's file name for the opening comment, fmiTable the
// entries of kFmiVariables (fmiVariableTableText; empty for a deck that is no FMU). Throws
// GEN_error when two names of one vector give the same identifier.
std::string idsHeaderText(const GEN_manifest& manifest, const std::string& deckName, const std::string& specName,
                          const std::string& fmiTable = std::string());

// True for a C++ identifier that NAME_ids.h can use as its namespace.
bool isIdentifier(const std::string& text);
