// What a map pays for its encrypted constants: MAP::getReal (a new cipher keyed for every read,
// Base64 decoding, AES decryption and the number conversion, by design) beside OpenSSL's EVP
// decryption of the same 32 bytes with a fresh context and key schedule; and the reading of a
// 3-D table file of 10^6 values in MB/s beside `xmllint --noout --huge` on the same file (its
// one "return" value is longer than xmllint takes without --huge).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/TKI_aesKey.h"
#include "core/TKI_base64.h"
#include "core/TKI_files.h"
#include "tables/INTEG_table.h"
#include "tables/MAP.h"

#ifdef HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// A 32-character value, so that both sides decrypt two whole blocks.
const char* const kValue = "3.141592653589793238462643383279";

void BM_MapGetReal(benchmark::State& state)
{
    MAP map;
    map.m_constants.emplace("pi", mapvars("REAL", "pi", "", kValue));
    for (auto _ : state) benchmark::DoNotOptimize(map.getReal("pi"));
}
BENCHMARK(BM_MapGetReal);

#ifdef HAVE_OPENSSL

std::vector<unsigned char> keyBytes()
{
    const std::string hex = builtinAesKeyText();
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void BM_OpensslEvpDecrypt32(benchmark::State& state)
{
    // The map's own cipher text of the value: the IV, then two CBC blocks.
    std::string plain = kValue;
    const std::string cipherText = MAP::encryptStr(plain);
    const std::string rawText = base64Decode(cipherText);
    const std::vector<unsigned char> raw(rawText.begin(), rawText.end());
    if (raw.size() != 48) {
        state.SkipWithError("unexpected cipher length");
        return;
    }
    const std::vector<unsigned char> key = keyBytes();
    unsigned char out[64];
    for (auto _ : state) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0;
        int tail = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), raw.data());
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, out, &n, raw.data() + 16, 32);
        EVP_DecryptFinal_ex(ctx, out + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_OpensslEvpDecrypt32);

#endif

// A 100 x 100 x 100 table saved once by the runtime's writer.
struct t_tableFile {
    t_tableFile()
    {
        path = getTempFolder() + "/zelint-bench-table3d-" + std::to_string(std::random_device()()) + ".xml";
        std::vector<double> axis(100);
        for (int i = 0; i < 100; ++i) axis[i] = i * 0.37;
        std::vector<double> values(1000000);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.0 / (1.0 + static_cast<double>(i));
        INTEG_table table;
        table.fillData("bench", 100, axis.data(), 100, axis.data(), 100, axis.data(), 1000000, values.data());
        table.save(path);
        path = table.m_fileName;
        std::vector<unsigned char> bytes;
        readFileBytes(path, bytes);
        size = bytes.size();
    }
    ~t_tableFile() { removeFile(path); }
    std::string path;
    std::size_t size = 0;
};

t_tableFile& tableFile()
{
    static t_tableFile file;
    return file;
}

void BM_ReadTableFile3D(benchmark::State& state)
{
    const t_tableFile& file = tableFile();
    for (auto _ : state) {
        INTEG_table table;
        if (!table.readTableXML(file.path, "bench.xml", "", 3, true) || table.nv() != 1000000) {
            state.SkipWithError("the table did not read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_ReadTableFile3D)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XmllintTableFile3D(benchmark::State& state)
{
    const t_tableFile& file = tableFile();
    const std::string command = "xmllint --noout --huge '" + file.path + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xmllint failed or is not installed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_XmllintTableFile3D)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
