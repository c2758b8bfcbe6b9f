// Throughput of the runtime's AES beside OpenSSL's, and the cost of decrypting one small value
// through the front end (what a map does for every value it reads). The SHA-2 digests: sha2.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/TKI_aesContext.h"
#include "core/TKI_crypto_aes.h"

#ifdef HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

const char* const kKeyText = "000102030405060708090a0b0c0d0e0f";
const unsigned char kKeyBytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::vector<unsigned char> payload(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    return bytes;
}

void BM_AesEncrypt(benchmark::State& state)
{
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    TKI_aesContext context;
    context.setKey(kKeyText);
    std::unique_ptr<unsigned char[]> cipher;
    std::uint32_t length = 0;
    for (auto _ : state) {
        context.encrypt(plain.data(), static_cast<std::uint32_t>(plain.size()), cipher, length);
        benchmark::DoNotOptimize(cipher.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AesEncrypt)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

void BM_AesDecrypt(benchmark::State& state)
{
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    TKI_aesContext context;
    context.setKey(kKeyText);
    std::unique_ptr<unsigned char[]> cipher;
    std::uint32_t cipherLength = 0;
    context.encrypt(plain.data(), static_cast<std::uint32_t>(plain.size()), cipher, cipherLength);
    std::unique_ptr<unsigned char[]> back;
    std::uint32_t length = 0;
    for (auto _ : state) {
        context.decrypt(cipher.get(), cipherLength, back, length);
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AesDecrypt)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

// One 16-byte value through the front end: Base64 decoding, key schedule and decryption.
void BM_FrontEndDecrypt16(benchmark::State& state)
{
    TKI_crypto_aes aes;
    aes.setKey(kKeyText);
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
        aes.setKey(kKeyText);
        aes.encrypt("0123456789abcdef", cipher);
    }
    std::string plain;
    for (auto _ : state) {
        TKI_crypto_aes aes;
        aes.setKey(kKeyText);
        aes.decrypt(cipher, plain);
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_FrontEndKeyAndDecrypt16);

#ifdef HAVE_OPENSSL

void opensslCbc(benchmark::State& state, bool encrypt)
{
    const auto input = payload(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> output(input.size() + 32);
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0;
        int tail = 0;
        EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKeyBytes, iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_CipherUpdate(ctx, output.data(), &n, input.data(), static_cast<int>(input.size()));
        EVP_CipherFinal_ex(ctx, output.data() + n, &tail);
        benchmark::DoNotOptimize(output.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OpensslAesCbcEncrypt(benchmark::State& state) { opensslCbc(state, true); }
BENCHMARK(BM_OpensslAesCbcEncrypt)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

void BM_OpensslAesCbcDecrypt(benchmark::State& state) { opensslCbc(state, false); }
BENCHMARK(BM_OpensslAesCbcDecrypt)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

#endif

}  // namespace
