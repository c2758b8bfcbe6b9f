// Throughput of the runtime's SHA-256, SHA-384 and SHA-512 digests beside libcrypto's, at 1 KiB,
// 64 KiB and 1 MiB, with libcrypto in both of its modes in this one program:
//   OpenSSL            the library as the program links it, free to use the processor's SHA
//                      instructions;
//   OpenSSL software   a second copy of the library, loaded into a namespace of its own with
//                      OPENSSL_ia32cap masking the SHA (and AES) instructions, so that it runs its
//                      software path.
// Below them, the compression alone in each form this processor runs (1 MiB of whole blocks).
// On a shared machine, compare figures of one run taken with
//   --benchmark_repetitions=30 --benchmark_enable_random_interleaving=true
// so that every benchmark sees the same disturbances.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/TKI_sha2.h"
#include "core/TKI_sha2Blocks.h"

#include "bench_libcrypto.h"

#ifdef HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

std::vector<unsigned char> payload(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    return bytes;
}

enum class Digest { sha256, sha384, sha512 };

void ours(benchmark::State& state, Digest digest)
{
    const auto bytes = payload(static_cast<std::size_t>(state.range(0)));
    const auto count = static_cast<std::uint32_t>(bytes.size());
    unsigned char out[64];
    for (auto _ : state) {
        if (digest == Digest::sha256) {
            sha256Digest(bytes.data(), bytes.size(), out);
        } else {
            TKI_sha512Context context;
            if (digest == Digest::sha384) {
                sha384Init(&context);
                sha512Update(bytes.data(), count, &context);
                sha384Final(out, &context);
            } else {
                sha512Init(&context);
                sha512Update(bytes.data(), count, &context);
                sha512Final(out, &context);
            }
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Sha256(benchmark::State& state) { ours(state, Digest::sha256); }
void BM_Sha384(benchmark::State& state) { ours(state, Digest::sha384); }
void BM_Sha512(benchmark::State& state) { ours(state, Digest::sha512); }
BENCHMARK(BM_Sha256)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_Sha384)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_Sha512)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

#ifdef HAVE_OPENSSL

// The entry points of one copy of libcrypto.
struct Libcrypto {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_sha384) sha384 = nullptr;
    decltype(&EVP_sha512) sha512 = nullptr;
    std::string problem;
};

const Libcrypto& linkedLibcrypto()
{
    static const Libcrypto library = [] {
        Libcrypto l;
        l.digest = &EVP_Digest;
        l.sha256 = &EVP_sha256;
        l.sha384 = &EVP_sha384;
        l.sha512 = &EVP_sha512;
        return l;
    }();
    return library;
}

// The copy whose AES, VAES and SHA instructions are masked (bench_libcrypto.h).
const Libcrypto& softwareLibcrypto()
{
    static const Libcrypto library = [] {
        Libcrypto l;
        l.digest = softwareLibcryptoSymbol<decltype(&EVP_Digest)>("EVP_Digest", l.problem);
        l.sha256 = softwareLibcryptoSymbol<decltype(&EVP_sha256)>("EVP_sha256", l.problem);
        l.sha384 = softwareLibcryptoSymbol<decltype(&EVP_sha384)>("EVP_sha384", l.problem);
        l.sha512 = softwareLibcryptoSymbol<decltype(&EVP_sha512)>("EVP_sha512", l.problem);
        if (l.sha256 == nullptr || l.sha384 == nullptr || l.sha512 == nullptr) l.digest = nullptr;
        return l;
    }();
    return library;
}

void openssl(benchmark::State& state, const Libcrypto& library, Digest digest)
{
    if (library.digest == nullptr) {
        state.SkipWithError(library.problem.c_str());
        return;
    }
    const EVP_MD* md = digest == Digest::sha256   ? library.sha256()
                       : digest == Digest::sha384 ? library.sha384()
                                                  : library.sha512();
    const auto bytes = payload(static_cast<std::size_t>(state.range(0)));
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        library.digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OpensslSha256(benchmark::State& state) { openssl(state, linkedLibcrypto(), Digest::sha256); }
void BM_OpensslSha384(benchmark::State& state) { openssl(state, linkedLibcrypto(), Digest::sha384); }
void BM_OpensslSha512(benchmark::State& state) { openssl(state, linkedLibcrypto(), Digest::sha512); }
void BM_OpensslSoftwareSha256(benchmark::State& state)
{
    openssl(state, softwareLibcrypto(), Digest::sha256);
}
void BM_OpensslSoftwareSha384(benchmark::State& state)
{
    openssl(state, softwareLibcrypto(), Digest::sha384);
}
void BM_OpensslSoftwareSha512(benchmark::State& state)
{
    openssl(state, softwareLibcrypto(), Digest::sha512);
}
BENCHMARK(BM_OpensslSha256)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_OpensslSoftwareSha256)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_OpensslSha384)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_OpensslSoftwareSha384)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_OpensslSha512)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_OpensslSoftwareSha512)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

#endif

// The compression alone, in one form.
void compression(benchmark::State& state, TKI_sha2Engine engine, bool sha512)
{
    const TKI_sha256BlockFunction f256 = sha256BlockFunction(engine);
    const TKI_sha512BlockFunction f512 = sha512BlockFunction(engine);
    if (sha512 ? f512 == nullptr : f256 == nullptr) {
        state.SkipWithError("not on this processor");
        return;
    }
    const auto bytes = payload(1024 * 1024);
    std::uint32_t hash256[8] = {};
    std::uint64_t hash512[8] = {};
    for (auto _ : state) {
        if (sha512)
            f512(hash512, bytes.data(), bytes.size() / 128);
        else
            f256(hash256, bytes.data(), bytes.size() / 64);
        benchmark::DoNotOptimize(hash256);
        benchmark::DoNotOptimize(hash512);
    }
    state.SetLabel(sha2EngineName(engine));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024);
}

void BM_Sha256Compression(benchmark::State& state)
{
    compression(state, static_cast<TKI_sha2Engine>(state.range(0)), false);
}
void BM_Sha512Compression(benchmark::State& state)
{
    compression(state, static_cast<TKI_sha2Engine>(state.range(0)), true);
}
BENCHMARK(BM_Sha256Compression)->DenseRange(0, 3);
BENCHMARK(BM_Sha512Compression)->DenseRange(0, 2);

}  // namespace
