#pragma once
// The generated data of the sample decks, built into the test (their NAME_ids.h and
// NAME_embedded.cpp), with the helpers the tests share: the joined and decrypted texts that the
// gst, gsi and gcs hooks hand over, and a run of the generator on files of a test's own.
#include <gtest/gtest.h>

#include <string>

#include "GEN_managedModel.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_crypto_aes.h"
#include "simula_fixture.h"
#include "tesk_sqrt_badkey_ids.h"
#include "tesk_sqrt_badversion_ids.h"
#include "tesk_sqrt_ids.h"
#include "tesk_sqrt_truncated_ids.h"
#include "tesk_tj1_ids.h"
#include "test_support.h"

namespace gentest {

// One text a hook hands over (each deck's header has a type of its own for it).
struct Embedded {
    unsigned length;
    unsigned chunkLength;
    const char* const* chunks;
};

template <typename Data>
Embedded embedded(const Data& data)
{
    return {data.length, data.chunkLength, data.chunks};
}

// What a deck's hooks hand over and where its generated files and sources are.
struct Deck {
    const char* name;
    Embedded symbolTable;
    Embedded sparsityRecord;
    Embedded cardpack;
    std::string generatedDir;
    std::string manifest;
    std::string input;  // the supplier input the cardpack holds
};

inline Deck sqrtDeck()
{
    return {"tesk_sqrt",
            embedded(tesk_sqrt::symbolTable),
            embedded(tesk_sqrt::sparsityRecord),
            embedded(tesk_sqrt::cardpack),
            TESK_SQRT_DIR,
            DECKS_SOURCE_DIR "/tiny/sqrt.deckspec",
            DECKS_SOURCE_DIR "/tiny/supplier_input.xml"};
}

inline Deck tj1Deck()
{
    return {"tesk_tj1",
            embedded(tesk_tj1::symbolTable),
            embedded(tesk_tj1::sparsityRecord),
            embedded(tesk_tj1::cardpack),
            TESK_TJ1_DIR,
            DECKS_SOURCE_DIR "/tj1/tj1.deckspec",
            DECKS_SOURCE_DIR "/tj1/supplier_input.xml"};
}

// The text a hook's chunks make: each chunk gives the chunk length, the last one the rest.
inline std::string joinChunks(const Embedded& data)
{
    std::string text;
    for (unsigned at = 0, k = 0; at < data.length; at += data.chunkLength, ++k) {
        const unsigned take = data.length - at < data.chunkLength ? data.length - at : data.chunkLength;
        text.append(data.chunks[k], take);
    }
    return text;
}

// A model as a deck's code builds it: its storage from the deck's generated header (setUpModel,
// then initDefaults), the embedded data through its gst, gsi and gcs hooks.
class DeckModel : public testsupport::TestSimula {
public:
    DeckModel(void (*setUp)(INTEG_simula&), const Deck& deck) : deck_(deck)
    {
        setUp(*this);
        initDefaults();
    }
    bool gst(unsigned* length, unsigned* chunk, const char*** chunks) override
    {
        ++gstCalls;
        return hand(deck_.symbolTable, length, chunk, chunks);
    }
    bool gsi(unsigned* length, unsigned* chunk, const char*** chunks) override
    {
        return hand(deck_.sparsityRecord, length, chunk, chunks);
    }
    bool gcs(unsigned* length, unsigned* chunk, const char*** chunks) override
    {
        return hand(deck_.cardpack, length, chunk, chunks);
    }

private:
    static bool hand(const Embedded& data, unsigned* length, unsigned* chunk, const char*** chunks)
    {
        *length = data.length;
        *chunk = data.chunkLength;
        *chunks = const_cast<const char**>(data.chunks);
        return true;
    }
    Deck deck_;
};

inline bool decryptWith(const std::string& key, const std::string& cipher, std::string& plain)
{
    TKI_crypto_aes aes;
    return !aes.setKey(key) && aes.decrypt(cipher, plain);
}

inline std::string generatedFile(const Deck& deck, const std::string& suffix)
{
    return testsupport::readFile(deck.generatedDir + "/" + deck.name + suffix);
}

// A run of the generator: exit code and everything it printed.
inline testsupport::CommandResult runGenerator(const std::string& arguments, const std::string& environment = "")
{
    return testsupport::runCommand(environment + (environment.empty() ? "" : " ") +
                                   testsupport::shellQuote(TESK_GEN) + " " + arguments + " 2>&1");
}

}  // namespace gentest
