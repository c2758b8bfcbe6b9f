#pragma once
// The sample decks' algebraic boxes, solved inside the residue hook as generated model code
// solves them.
#include <string>

#include "kernel/INTEG_simula.h"
#include "solver/INTEG_interfaceFresAlg.h"

// Whether this residue evaluation solves box `box`: its force flag is set, the integration
// method asked for the boxes to be solved, or the solver uses the boxes. Every other evaluation
// (the global steady system, DAE residuals) takes the box unknowns as given.
inline bool teskBoxSolveRequested(const INTEG_simula& model, int box)
{
    return (model.forcedBox != nullptr && box >= 1 && box <= model.nBoxes && model.forcedBox[box] != 0) ||
           model.solveAlgebraicBoxesRequest || model.useAlgebraicBoxes == 1;
}

// Solves box `box` of n unknowns from xb by the model's solve of its own systems, leaving the
// solution in xb and its residues in rb; a box that does not converge is reported through
// endReportNoConvergence (which throws while the model asks for it) and gives false.
inline bool teskSolveBox(INTEG_simula& model, INTEG_interfaceFresAlg& system, int box, int n,
                         double* xb, double* rb)
{
    int status = 0;
    std::string message;
    if (model.solveSteady(&system, n, xb, rb, &status, box, &message)) return true;
    model.endReportNoConvergence(status, 288, box);
    return false;
}
