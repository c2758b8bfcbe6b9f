#pragma once
// The folder layout the integration-method tests run in: the current folder is a temporary
// <root>/work and the solver wrapper lies at "../linux64_gcc/", the loader's candidate relative
// to the current folder, for the whole test program. A test that needs the wrapper missing
// releases the loaders and works in a layout of its own (WithoutWrapper); the next load finds
// the program's layout again.
#include "TKI_moduleLayout.h"

namespace testsupport {

// The layout of the test program (set up before the first test).
TestModuleLayout& wrapperLayout();

// The current folder moved to a layout without the wrapper, the loaders released; both undone
// when it goes.
class WithoutWrapper {
public:
    WithoutWrapper();
    ~WithoutWrapper();
    WithoutWrapper(const WithoutWrapper&) = delete;
    WithoutWrapper& operator=(const WithoutWrapper&) = delete;

private:
    TestModuleLayout m_empty;
};

}  // namespace testsupport
