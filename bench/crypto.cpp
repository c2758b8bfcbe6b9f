// Throughput of the runtime's AES beside OpenSSL's CBC, at 1 KiB, 64 KiB and 1 MiB with 128-,
// 192- and 256-bit keys, with libcrypto in both of its modes in this one program:
//   OpenSSL            the library as the program links it, on the processor's AES instructions
//                      where it has them;
//   OpenSSL software   a second copy with the AES instructions masked (bench_libcrypto.h).
// Each of ours is a whole TKI_aesContext operation (key schedule, IV, buffer and the chaining
// with its stolen last block), as every caller in the runtime makes it, on each block engine:
// 0 the table form, 1 the processor's AES instructions (the one the runtime chooses where the
// processor has them; the label says which it chose). OpenSSL's sets its key on every pass too.
// Below them, the cost of one small value through the front end (what a map does for every value
// it reads). The SHA-2 digests: sha2.cpp.
// On a shared machine, compare figures of one run taken with
//   --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// and read the "min" rows (the least disturbed repetition; of a rate counter, the lowest rate).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_libcrypto.h"
#include "core/TKI_aesBlock.h"
#include "core/TKI_aesContext.h"
#include "core/TKI_crypto_aes.h"

#ifdef HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

const char* const kKeyText256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const unsigned char kKeyBytes[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The key text of the first bits / 4 digits.
std::string keyText(int bits) { return std::string(kKeyText256, static_cast<std::size_t>(bits / 4)); }

std::vector<unsigned char> payload(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    return bytes;
}

double smallest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Arguments: bytes, key bits.
void sizesAndKeys(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bytes", "bits"})->ArgsProduct({{1024, 64 * 1024, 1024 * 1024}, {128, 192, 256}});
    b->ComputeStatistics("min", &smallest);
}

// Arguments: bytes, key bits, engine.
void sizesKeysAndEngines(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bytes", "bits", "engine"})->ArgsProduct({{1024, 64 * 1024, 1024 * 1024}, {128, 192, 256}, {0, 1}});
    b->ComputeStatistics("min", &smallest);
}

void ours(benchmark::State& state, bool encrypt)
{
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    TKI_aesContext context;
    const TKI_aesEngine engine = state.range(2) == 0 ? TKI_aesEngine::table : TKI_aesEngine::aesInstructions;
    if (!context.useEngine(engine)) {
        state.SkipWithError("not on this processor");
        return;
    }
    if (context.setKey(keyText(static_cast<int>(state.range(1))).c_str()) != kAesOk) {
        state.SkipWithError("key refused");
        return;
    }
    state.SetLabel(std::string(aesEngineName(engine)) + (engine == aesEngine() ? " (chosen)" : ""));
    std::unique_ptr<unsigned char[]> cipher;
    std::uint32_t cipherLength = 0;
    context.encrypt(plain.data(), static_cast<std::uint32_t>(plain.size()), cipher, cipherLength);
    std::unique_ptr<unsigned char[]> out;
    std::uint32_t length = 0;
    for (auto _ : state) {
        if (encrypt)
            context.encrypt(plain.data(), static_cast<std::uint32_t>(plain.size()), out, length);
        else
            context.decrypt(cipher.get(), cipherLength, out, length);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_AesEncrypt(benchmark::State& state) { ours(state, true); }
void BM_AesDecrypt(benchmark::State& state) { ours(state, false); }
BENCHMARK(BM_AesEncrypt)->Apply(sizesKeysAndEngines);
BENCHMARK(BM_AesDecrypt)->Apply(sizesKeysAndEngines);

#ifdef HAVE_OPENSSL

// The entry points of one copy of libcrypto.
struct Libcrypto {
    decltype(&EVP_CIPHER_CTX_new) newContext = nullptr;
    decltype(&EVP_CIPHER_CTX_free) freeContext = nullptr;
    decltype(&EVP_CipherInit_ex) init = nullptr;
    decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
    decltype(&EVP_CipherUpdate) update = nullptr;
    decltype(&EVP_CipherFinal_ex) final = nullptr;
    decltype(&EVP_aes_128_cbc) cbc128 = nullptr;
    decltype(&EVP_aes_192_cbc) cbc192 = nullptr;
    decltype(&EVP_aes_256_cbc) cbc256 = nullptr;
    std::string problem;
};

const Libcrypto& linkedLibcrypto()
{
    static const Libcrypto library = [] {
        Libcrypto l;
        l.newContext = &EVP_CIPHER_CTX_new;
        l.freeContext = &EVP_CIPHER_CTX_free;
        l.init = &EVP_CipherInit_ex;
        l.setPadding = &EVP_CIPHER_CTX_set_padding;
        l.update = &EVP_CipherUpdate;
        l.final = &EVP_CipherFinal_ex;
        l.cbc128 = &EVP_aes_128_cbc;
        l.cbc192 = &EVP_aes_192_cbc;
        l.cbc256 = &EVP_aes_256_cbc;
        return l;
    }();
    return library;
}

const Libcrypto& softwareLibcrypto()
{
    static const Libcrypto library = [] {
        Libcrypto l;
#define ZELINT_BENCH_SYMBOL(member, name) l.member = softwareLibcryptoSymbol<decltype(&name)>(#name, l.problem)
        ZELINT_BENCH_SYMBOL(newContext, EVP_CIPHER_CTX_new);
        ZELINT_BENCH_SYMBOL(freeContext, EVP_CIPHER_CTX_free);
        ZELINT_BENCH_SYMBOL(init, EVP_CipherInit_ex);
        ZELINT_BENCH_SYMBOL(setPadding, EVP_CIPHER_CTX_set_padding);
        ZELINT_BENCH_SYMBOL(update, EVP_CipherUpdate);
        ZELINT_BENCH_SYMBOL(final, EVP_CipherFinal_ex);
        ZELINT_BENCH_SYMBOL(cbc128, EVP_aes_128_cbc);
        ZELINT_BENCH_SYMBOL(cbc192, EVP_aes_192_cbc);
        ZELINT_BENCH_SYMBOL(cbc256, EVP_aes_256_cbc);
#undef ZELINT_BENCH_SYMBOL
        const bool complete = l.freeContext != nullptr && l.init != nullptr && l.setPadding != nullptr &&
                              l.update != nullptr && l.final != nullptr && l.cbc128 != nullptr &&
                              l.cbc192 != nullptr && l.cbc256 != nullptr;
        if (!complete) l.newContext = nullptr;
        return l;
    }();
    return library;
}

void opensslCbc(benchmark::State& state, const Libcrypto& library, bool encrypt)
{
    if (library.newContext == nullptr) {
        state.SkipWithError(library.problem.c_str());
        return;
    }
    const int bits = static_cast<int>(state.range(1));
    const EVP_CIPHER* cipher = bits == 128 ? library.cbc128() : bits == 192 ? library.cbc192() : library.cbc256();
    const auto input = payload(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> output(input.size() + 32);
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = library.newContext();
    for (auto _ : state) {
        int n = 0;
        int tail = 0;
        library.init(ctx, cipher, nullptr, kKeyBytes, iv, encrypt ? 1 : 0);
        library.setPadding(ctx, 0);
        library.update(ctx, output.data(), &n, input.data(), static_cast<int>(input.size()));
        library.final(ctx, output.data() + n, &tail);
        benchmark::DoNotOptimize(output.data());
    }
    library.freeContext(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OpensslAesCbcEncrypt(benchmark::State& state) { opensslCbc(state, linkedLibcrypto(), true); }
void BM_OpensslAesCbcDecrypt(benchmark::State& state) { opensslCbc(state, linkedLibcrypto(), false); }
void BM_OpensslSoftwareAesCbcEncrypt(benchmark::State& state) { opensslCbc(state, softwareLibcrypto(), true); }
void BM_OpensslSoftwareAesCbcDecrypt(benchmark::State& state) { opensslCbc(state, softwareLibcrypto(), false); }
BENCHMARK(BM_OpensslAesCbcEncrypt)->Apply(sizesAndKeys);
BENCHMARK(BM_OpensslAesCbcDecrypt)->Apply(sizesAndKeys);
BENCHMARK(BM_OpensslSoftwareAesCbcEncrypt)->Apply(sizesAndKeys);
BENCHMARK(BM_OpensslSoftwareAesCbcDecrypt)->Apply(sizesAndKeys);

#endif

// One 16-byte value through the front end: Base64 decoding, key schedule and decryption.
void BM_FrontEndDecrypt16(benchmark::State& state)
{
    TKI_crypto_aes aes;
    aes.setKey(keyText(128));
    std::string cipher;
    aes.encrypt("0123456789abcdef", cipher);
    std::string plain;
    for (auto _ : state) {
        aes.decrypt(cipher, plain);
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_FrontEndDecrypt16);

// The same with a new front end keyed for every value, as the map values are read.
void BM_FrontEndKeyAndDecrypt16(benchmark::State& state)
{
    std::string cipher;
    {
        TKI_crypto_aes aes;
        aes.setKey(keyText(128));
        aes.encrypt("0123456789abcdef", cipher);
    }
    std::string plain;
    for (auto _ : state) {
        TKI_crypto_aes aes;
        aes.setKey(keyText(128));
        aes.decrypt(cipher, plain);
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_FrontEndKeyAndDecrypt16);

}  // namespace
