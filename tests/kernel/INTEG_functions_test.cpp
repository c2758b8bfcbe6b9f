/*
 * Checks how the function library holds its main-model pointer and how it rewrites file names when
 * that pointer is null. The pointer must survive construction, copying and assignment, and a
 * setter call through the base class must reach an override.
 */
#include "kernel/INTEG_functions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns the address of a local into a distinct non-null model pointer. No INTEG_topClass exists
// behind it, so it may be stored and compared but not dereferenced.
INTEG_topClass* fakeModel(int& marker)
{
    return reinterpret_cast<INTEG_topClass*>(&marker);
}

// A model-facing class overriding the pointer operations, to show they are virtual.
class Recording : public INTEG_functions {
public:
    Recording() : INTEG_functions(nullptr) {}
    void setMainModelPtr(INTEG_topClass* model) override
    {
        ++calls;
        INTEG_functions::setMainModelPtr(model);
    }
    int calls = 0;
};

}  // namespace

TEST(IntegFunctionsMainModel, ConstructorCopyAndVirtualAccess)
{
    int marker = 0;
    INTEG_functions none(nullptr);
    EXPECT_EQ(none.mainModelPtr(), nullptr);

    INTEG_functions linked(fakeModel(marker));
    EXPECT_EQ(linked.mainModelPtr(), fakeModel(marker));
    INTEG_functions copy(linked);
    EXPECT_EQ(copy.mainModelPtr(), fakeModel(marker));
    none = linked;
    EXPECT_EQ(none.mainModelPtr(), fakeModel(marker));

    Recording recording;
    INTEG_functions& base = recording;
    base.setMainModelPtr(fakeModel(marker));
    EXPECT_EQ(recording.calls, 1);
    EXPECT_EQ(base.mainModelPtr(), fakeModel(marker));
}

TEST(IntegFunctionsPaths, WithoutMainModelTheNameGetsForwardSlashes)
{
    INTEG_functions library(nullptr);
    struct Case {
        const char* name;
        const char* path;
    };
    // A run of separators, even of mixed kinds, shrinks to a single forward slash.
    const Case cases[] = {
        {"data.txt", "data.txt"},
        {"dir\\sub\\data.txt", "dir/sub/data.txt"},
        {"dir//sub/\\data.txt", "dir/sub/data.txt"},
        {"%HOME%/x", "%HOME%/x"},  // nothing is resolved without a main model
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(library.expandFilePath(c.name), c.path) << c.name;
}
