#pragma once
// The model of the tiny sample decks, one source for every variant, chosen when the deck is
// built by TESK_TINY_VARIANT: SQRT, the smallest steady deck, whose one algebraic unknown Y
// solves Y*Y = XIN. Storage, defaults and identity come from the variant's generated header.
#include "kernel/INTEG_simula.h"

class TINY_model : public INTEG_simula {
public:
    // Storage and defaults from the generated header, then initDefaults().
    TINY_model(bool ownManager = false, bool deck = false, const char* name = nullptr,
               const char* installDir = nullptr);

    // SQRT: r0 = Y*Y - XIN.
    void fres(double* time, double* x, double* d, double* r) override;
    bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
    bool gcs(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
};
