/*
 * Each replaced allocation function reaches count(), which raises a global total while a global
 * flag is set, and the memory still comes from the C library. Counting's constructor and
 * destructor switch the flag. Both are shared by all threads, so Counting objects must not
 * overlap: a second one zeroes the total, and its end stops the count for both.
 */
#include "DAE_allocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void count()
{
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}
}  // namespace

// The replacements pair operator new with malloc and operator delete with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    // Outside sanitizer builds the malloc below counts again, so one new int adds 2; only zero is
    // an exact answer.
    count();
    // malloc(0) may return null, which would be taken for failure here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#ifndef DASSL_TEST_SANITIZED
extern "C" {
// glibc's own entry points: calling malloc inside its replacement would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
    count();
    return __libc_realloc(p, size);
}
}
#endif

namespace daetest {

Counting::Counting()
{
    // Zeroed before the flag is set, so no counted allocation is wiped.
    g_allocations = 0;
    g_counting = true;
}

Counting::~Counting() { g_counting = false; }

long Counting::allocations() const { return g_allocations.load(); }

}  // namespace daetest
