#pragma once
// The instruction-set extensions of the processor that this process may use: present in the
// processor and, for the vector register states, enabled by the operating system. All false on
// processors other than x86-64.
namespace platform {

struct ProcessorFeatures {
    bool avx2 = false;      // AVX2 with its YMM state
    bool bmi2 = false;      // BMI1 and BMI2 (rorx, andn)
    bool avx512vl = false;  // AVX-512 F and VL with the ZMM and mask state
    bool sha = false;       // the SHA-1/SHA-256 instructions
    bool aes = false;       // the AES instructions (AES-NI) with SSSE3's byte shuffle
};

// Read once, on first use.
const ProcessorFeatures& processorFeatures();

}  // namespace platform
