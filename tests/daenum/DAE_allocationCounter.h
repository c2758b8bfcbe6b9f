#pragma once
// Counting replacements of the allocation functions for the tests of the numerical routines:
// operator new (every form used) and, outside the sanitizer builds (whose allocator must stay in
// charge), malloc, calloc and realloc. They count only while a Counting object exists, so a test
// brackets exactly the calls it claims to allocate nothing. Linked once into the test program.
#if defined(__SANITIZE_ADDRESS__)
#define DASSL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DASSL_TEST_SANITIZED 1
#endif
#endif

namespace daetest {

class Counting {
public:
    Counting();
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
    long allocations() const;
};

}  // namespace daetest
