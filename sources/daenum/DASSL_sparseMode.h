#pragma once
// Process-wide saved state shared by the DASSL routines: whether the current integration runs in
// sparse mode (-1 not yet known, 0 dense or banded, 1 sparse) and whether the sparse work layout
// has been prepared. Both start unknown/unprepared and go back there with DDARESET, which the
// integrator calls whenever another integrator takes the routines over.

namespace daenum {

// The sparse-mode flag; asks dasslUseSparse the first time it is needed after a reset and keeps
// the answer (0 or 1).
int dasslSparseMode();

// The flag as it stands, without asking (-1, 0 or 1).
int dasslSparseModeFlag();

// Layout-ready flag of the sparse path (0 or 1).
int dasslSparseLayoutReady();
void setDasslSparseLayoutReady(int ready);

// The iflag of the sparse path's last factorisation (0 until one ran; not reset by DDARESET),
// for the integrator's account of a failed step.
int dasslSparseFactorFlag();
void setDasslSparseFactorFlag(int flag);

// The column groups of the last sparse set-up: pass 1 those of the iteration matrix (NG1), any
// other pass those of dF/dY' (NG2, 0 for an empty pattern). A matrix costs NG1 + NG2 residual
// evaluations.
int dasslSparseGroupCount(int pass);

}  // namespace daenum
