#pragma once
// A model that hands over an encrypted partition symbol table through its gst hook, as
// generated code does, for the tests of the table reader. The tables are plain XML fixtures
// that the build encrypts with openssl under a test key (PARTITION_TABLE_DIR holds
// <name>.b64, PARTITION_TABLE_KEY the key); the model serves the Base64 text in pieces of a
// chosen length and owns value vectors large enough for every fixture. The test key is put in
// ZELINT_AES_KEY for the life of the object unless a test sets another value.
#include <memory>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "kernel/INTEG_simula.h"
#include "tables/INTEG_table.h"
#include "simula_fixture.h"
#include "test_support.h"

namespace testsupport {

// The Base64 text of an encrypted fixture.
inline std::string encryptedTable(const std::string& name)
{
    return readFile(std::string(PARTITION_TABLE_DIR) + "/" + name + ".b64");
}

class PartitionTableModel : public TestSimula {
public:
    // The table is served in pieces of `pieceLength` bytes (0 hands over a broken hook's answer:
    // the total without a piece length).
    PartitionTableModel(const std::string& cipherText, unsigned pieceLength)
        : m_key({"ZELINT_AES_KEY"}), m_cipher(cipherText), m_pieceLength(pieceLength)
    {
        m_key.set("ZELINT_AES_KEY", PARTITION_TABLE_KEY);
        partNameEscaped = "+engine";
        nUnknowns = 4;
        dyn = allocReals(nUnknowns);
        der = allocReals(nUnknowns);
        ldr = allocReals(nUnknowns);
        res = allocReals(nUnknowns);
        nUnkR = 16;
        unkR = allocReals(nUnkR);
        nUnkI = 4;
        unkI = allocInts(nUnkI);
        nUnkS = 2;
        unkS = allocTexts(nUnkS);
        nCteR = 2;
        cteR = m_cteR;
        nCteI = 2;
        cteI = m_cteI;
        nCteS = 1;
        cteS = m_cteS;
        nUnkT = 1;
        unkT = allocTables(nUnkT, this);
        nCteT = 1;
        cteT = m_cteT;
        nBoundLawSelections = 2;
        boundLawSelections = allocInts(nBoundLawSelections);
        nTyp = 1;
        typ = allocEnumTypes(nTyp);
        static const char* modes[] = {"OFF", "ON", nullptr};
        static int values[] = {1, 2};
        typ[0].insert(modes, 2, values);
        if (pieceLength > 0) {
            for (std::size_t at = 0; at < m_cipher.size(); at += pieceLength)
                m_pieces.push_back(m_cipher.data() + at);
        }
    }

    bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        ++gstCalls;
        *length = static_cast<unsigned>(m_cipher.size());
        *chunkLength = m_pieceLength;
        *chunks = m_pieces.empty() ? nullptr : m_pieces.data();
        return true;
    }

    // Another key for the rest of the object's life (null: none).
    void useKey(const char* key) { m_key.set("ZELINT_AES_KEY", key); }

private:
    TestEnvironmentGuard m_key;
    std::string m_cipher;
    unsigned m_pieceLength;
    std::vector<const char*> m_pieces;
    double m_cteR[2] = {101325.0, 0.0};
    std::int32_t m_cteI[2] = {0, 4};
    std::string m_cteS[1];
    INTEG_table m_cteT[1];
};

}  // namespace testsupport
