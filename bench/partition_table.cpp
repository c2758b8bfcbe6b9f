// Building a model from a partition symbol table of 100,000 variables, with its parts apart:
// - Decrypt: the Base64 text to the plain table (TKI_crypto_aes), beside `openssl enc -d` on
//   the same cipher bytes (a whole process, start-up included);
// - Parse: the plain table into a node tree (TKI_xmlWrapper::loadString);
// - Construct: the whole dynamic model (decrypt, parse, read and register every entry, the
//   built-ins); what it takes beyond Decrypt and Parse is the reading and registration;
// - Index: the variable index of the built model (buildSymbols).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "core/TKI_base64.h"
#include "core/TKI_crypto_aes.h"
#include "core/TKI_files.h"
#include "kernel/INTEG_simula.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const int kVariables = 100000;
const char* const kKey = "2B7E151628AED2A6ABF7158809CF4F3C";

// The table: every tenth variable a state with its derivative, the others explicit; one alias
// per hundred variables; a box of ten members per thousand.
std::string generateTable()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    text += "<partitionStab version=\"6.0\">\n  <vars n=\"" + std::to_string(kVariables * 2) +
            "\">\n";
    int id = 0;
    int states = 0;
    for (int i = 0; i < kVariables; ++i) {
        const std::string name = "C" + std::to_string(i % 97) + ".V" + std::to_string(i);
        const bool state = i % 10 == 0;
        const int flags = state ? (0 | 2 << 5) : (3 | 6 << 5);
        const int index = state ? states : i;
        const std::string ids = std::to_string(++id);
        text += "    <v id=\"" + ids + "\" n=\"" + name + "\" u=\"m\" et=\"" + ids + "\" eg=\"" +
                ids + "\" t=\"REAL\" i=\"0\" ci=\"" + std::to_string(index) +
                "\" ll=\"0\" rl=\"0\" s=\"-\" a=\"-\" p=\"" +
                std::to_string(flags | 1 << 11 | 1 << 16) + "\"/>\n";
        if (state) {
            const std::string derivative = std::to_string(++id);
            text += "    <v id=\"" + derivative + "\" n=\"" + name + "'\" u=\"m/s\" et=\"" +
                    derivative + "\" eg=\"" + derivative + "\" t=\"REAL\" i=\"0\" ci=\"" +
                    std::to_string(states) +
                    "\" ll=\"0\" rl=\"0\" s=\"-\" a=\"-\" p=\"" + std::to_string(2 | 3 << 5) +
                    "\"/>\n";
            ++states;
        }
        if (i % 100 == 1) {
            const std::string alias = std::to_string(++id);
            text += "    <v id=\"" + alias + "\" n=\"A" + std::to_string(i) + "\" u=\"m\" et=\"" +
                    ids + "\" eg=\"" + alias +
                    "\" t=\"REAL\" i=\"0\" ci=\"0\" ll=\"0\" rl=\"0\" s=\"-\" a=\"-\" p=\"2048\"/>\n";
        }
    }
    text += "  </vars>\n  <eqts total=\"" + std::to_string(kVariables) + "\" dbg=\"" +
            std::to_string(kVariables / 1000) + "\">\n";
    for (int box = 0; box < kVariables / 1000; ++box) {
        std::string members;
        for (int k = 0; k < 10; ++k) {
            const int i = box * 1000 + k * 10 + 3;
            members += (k > 0 ? "," : "") + ("C" + std::to_string(i % 97) + ".V" + std::to_string(i));
        }
        text += "    <e id=\"" + std::to_string(box + 1) + "\" e=\"box\" t=\"I\" v=\"" + members +
                "\" z=\"\" b=\"" + std::to_string(box + 1) + "\"/>\n";
    }
    text += "  </eqts>\n</partitionStab>\n";
    // Whole blocks, so that the cipher text is plain CBC that openssl reads without padding.
    text.append((16 - text.size() % 16) % 16, ' ');
    return text;
}

// A model that hands the table over in pieces of 4096 bytes, with vectors for every variable.
class TableModel : public INTEG_simula {
public:
    explicit TableModel(const std::string& cipherText) : m_cipher(cipherText)
    {
        partNameEscaped = "bench";
        nUnknowns = kVariables / 10;
        dyn = allocReals(nUnknowns);
        der = allocReals(nUnknowns);
        ldr = allocReals(nUnknowns);
        nUnkR = kVariables;
        unkR = allocReals(nUnkR);
        for (std::size_t at = 0; at < m_cipher.size(); at += kPiece)
            m_pieces.push_back(m_cipher.data() + at);
    }
    bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        *length = static_cast<unsigned>(m_cipher.size());
        *chunkLength = kPiece;
        *chunks = m_pieces.data();
        return true;
    }

private:
    static constexpr unsigned kPiece = 4096;
    const std::string& m_cipher;
    std::vector<const char*> m_pieces;
};

struct Fixture {
    Fixture()
    {
        setenv("ZELINT_AES_KEY", kKey, 1);
        plain = generateTable();
        TKI_crypto_aes aes;
        aes.setKey(kKey);
        aes.encrypt(plain, cipherText);
        // openssl takes the IV apart and the cipher blocks from a file.
        const std::string bytes = base64Decode(cipherText);
        for (int i = 0; i < 16; ++i) {
            static const char digits[] = "0123456789ABCDEF";
            iv += digits[static_cast<unsigned char>(bytes[i]) >> 4];
            iv += digits[static_cast<unsigned char>(bytes[i]) & 15];
        }
        cipherFile = getTempFolder() + "/bench_partition_table.bin";
        writeStringToFile(cipherFile, bytes.substr(16));
    }
    ~Fixture() { removeFile(cipherFile); }
    std::string plain;
    std::string cipherText;
    std::string iv;
    std::string cipherFile;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Decrypt(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        TKI_crypto_aes aes;
        aes.setKey(kKey);
        std::string plain;
        aes.decrypt(f.cipherText, plain);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.plain.size()));
}

void BM_OpensslDecrypt(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string command = "openssl enc -d -aes-128-cbc -nopad -K " + std::string(kKey) +
                                " -iv " + f.iv + " -in " + f.cipherFile + " -out /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("openssl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.plain.size()));
}

void BM_Parse(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        TKI_xmlWrapper document;
        std::string errors;
        if (!document.loadString(f.plain, "partitionStab", "1.0", errors))
            state.SkipWithError(errors.c_str());
    }
}

void BM_Construct(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<TableModel>(f.cipherText);
        state.ResumeTiming();
        auto dyn = std::make_unique<MVC_modelDyn>(model.get());
        state.PauseTiming();
        benchmark::DoNotOptimize(dyn->symbolMap.size());
        dyn.reset();
        model.reset();
        state.ResumeTiming();
    }
}

void BM_Index(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<TableModel>(f.cipherText);
        auto dyn = std::make_unique<MVC_modelDyn>(model.get());
        state.ResumeTiming();
        dyn->buildSymbols();
        state.PauseTiming();
        dyn.reset();
        model.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpensslDecrypt)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Construct)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Index)->Unit(benchmark::kMillisecond)->MinTime(2.0);
