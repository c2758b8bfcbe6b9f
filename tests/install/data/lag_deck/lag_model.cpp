// The lag deck's model: T' = (TIN - T) / TAU. Its storage, defaults and embedded data come from
// the generated header that TESK_DECK_IDS names (namespace TESK_DECK_NAMESPACE).
#include <string>

#include TESK_DECK_IDS
#include "kernel/INTEG_simula.h"
#include "tesk_experiment.h"
#include "tesk_model.h"

namespace deck = TESK_DECK_NAMESPACE;

namespace {

class LagModel : public INTEG_simula {
public:
    LagModel(bool ownManager, bool deckModel, const char* name, const char* installDir)
        : INTEG_simula(ownManager, deckModel, name, installDir)
    {
        deck::setUpModel(*this);
        initDefaults();
    }

    // A custom case: the steady state at the case's inputs; an FMU's step: one communication
    // interval. (A transient case integrates without it.)
    void runExperiment() override
    {
        int code = 0;
        std::string message;
        if (teskRunsAsCoSimulation(*this))
            INTEG_CINT(&code, &message);
        else
            STEADY(&code, &message);
    }

    // The residue of the state: its derivative d against the one the model computes.
    void fres(double*, double* x, double* d, double* r) override
    {
        ldr[deck::DER_T] = (unkR[deck::UNKR_TIN] - x[deck::DYN_T]) / unkR[deck::UNKR_TAU];
        r[0] = d[0] - ldr[deck::DER_T];
    }

    bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        return deck::handOver(deck::symbolTable, length, chunkLength, chunks);
    }
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        return deck::handOver(deck::sparsityRecord, length, chunkLength, chunks);
    }
    bool gcs(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        return deck::handOver(deck::cardpack, length, chunkLength, chunks);
    }
};

}  // namespace

INTEG_simula* teskNewModel(bool ownManager, bool deckModel, const char* name, const char* installDir)
{
    return new LagModel(ownManager, deckModel, name, installDir);
}
