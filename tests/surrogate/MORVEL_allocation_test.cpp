// No allocation during an evaluation, counted by the allocation hooks of the numerical routines'
// tests (tests/daenum/DAE_allocationCounter.h: operator new always, malloc, calloc and realloc
// outside the sanitizer builds).
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

#include "DAE_allocationCounter.h"
#include "MORVEL_library.h"

namespace {

using namespace morveltest;

TEST(SurrogateAllocation, AnEvaluationAllocatesNothing)
{
    {
        // The counter sees an allocation.
        void* (*volatile allocate)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new);
        daetest::Counting counting;
        ::operator delete(allocate(16));
        EXPECT_GE(counting.allocations(), 1);
    }
    for (const LibraryForm& form : libraryForms) {
        SCOPED_TRACE(form.name);
        Library library(form.path);
        ASSERT_TRUE(library.loaded()) << library.error();
        std::vector<double> inputs(form.slots * inputCount, 0.5), first(form.slots), second(form.slots),
            output(form.slots), work(form.slots * inputCount);
        // The first call binds the symbols lazily; it is not counted.
        library.evaluate(1.0, inputs.data(), first.data(), second.data(), output.data(), work.data());
        long allocations = -1;
        {
            daetest::Counting counting;
            library.initialize();
            for (int n = 0; n < 10; ++n)
                library.evaluate(1.0 + n, inputs.data(), first.data(), second.data(), output.data(), work.data());
            library.terminate();
            allocations = counting.allocations();
        }
        EXPECT_EQ(allocations, 0);
    }
}

}  // namespace
