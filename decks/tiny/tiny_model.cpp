// The tiny sample decks' model (see tiny_model.h).
#include "tiny_model.h"

// TESK_TINY_VARIANT names the variant; each variant has its generated header.
#define TINY_VARIANT_SQRT 1
#define TINY_JOIN_(a, b) a##b
#define TINY_JOIN(a, b) TINY_JOIN_(a, b)
#define TINY_VARIANT TINY_JOIN(TINY_VARIANT_, TESK_TINY_VARIANT)

#if TINY_VARIANT == TINY_VARIANT_SQRT
#include "tesk_sqrt_ids.h"
namespace deck = tesk_sqrt;
#else
#error "TESK_TINY_VARIANT names no tiny deck"
#endif

TINY_model::TINY_model(bool ownManager, bool deckModel, const char* name, const char* installDir)
    : INTEG_simula(ownManager, deckModel, name, installDir)
{
    deck::setUpModel(*this);
    initDefaults();
}

void TINY_model::fres(double*, double* x, double*, double* r)
{
#if TINY_VARIANT == TINY_VARIANT_SQRT
    r[0] = x[deck::DYN_Y] * x[deck::DYN_Y] - unkR[deck::UNKR_XIN];
#endif
}

bool TINY_model::gst(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return deck::handOver(deck::symbolTable, length, chunkLength, chunks);
}

bool TINY_model::gsi(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return deck::handOver(deck::sparsityRecord, length, chunkLength, chunks);
}

bool TINY_model::gcs(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    return deck::handOver(deck::cardpack, length, chunkLength, chunks);
}
