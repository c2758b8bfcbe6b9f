/*
 * Asks the processor through CPUID and XGETBV which instruction sets may be used. The static in
 * processorFeatures keeps the first answer, and threads that arrive during that first call wait
 * for it.
 */
#include "platform/processor.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace platform {

namespace {

#if defined(__x86_64__)
ProcessorFeatures readProcessorFeatures()
{
    ProcessorFeatures features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
        return features;
    const bool osSavesState = (c & (1u << 27)) != 0;  // OSXSAVE
    const bool avx = (c & (1u << 28)) != 0;
    features.aes = (c & (1u << 25)) != 0 && (c & (1u << 9)) != 0;  // AES-NI, SSSE3
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0)
        return features;
    const unsigned leaf7b = b;
    // The register states the operating system saves and restores (XCR0).
    unsigned low = 0;
    unsigned high = 0;
    // Without OSXSAVE the xgetbv instruction faults, so it is skipped; low then stays 0 and both
    // state tests below fail.
    if (osSavesState)
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    (void)high;
    // Bits 1 and 2 are the XMM and YMM state, bits 5 to 7 the mask and ZMM state: low = 0x07
    // permits AVX2 only, 0xE7 permits AVX-512 too.
    const bool ymmState = osSavesState && (low & 0x6u) == 0x6u;
    const bool zmmState = ymmState && (low & 0xE0u) == 0xE0u;
    features.avx2 = avx && ymmState && (leaf7b & (1u << 5)) != 0;
    features.bmi2 = (leaf7b & (1u << 3)) != 0 && (leaf7b & (1u << 8)) != 0;
    features.avx512vl = features.avx2 && zmmState && (leaf7b & (1u << 16)) != 0 &&
                        (leaf7b & (1u << 31)) != 0;
    features.sha = (leaf7b & (1u << 29)) != 0;
    return features;
}
#else
ProcessorFeatures readProcessorFeatures()
{
    return ProcessorFeatures();
}
#endif

}  // namespace

const ProcessorFeatures& processorFeatures()
{
    static const ProcessorFeatures features = readProcessorFeatures();
    return features;
}

}  // namespace platform
