/*
 * Keeps one shared layout alive from a googletest environment's set-up to its tear-down.
 */
#include "wrapper_layout.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/TKI_sdlLoader.h"

namespace testsupport {
namespace {

std::unique_ptr<TestModuleLayout> g_layout;

class WrapperEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        g_layout = std::make_unique<TestModuleLayout>();
        g_layout->place(ZELTEST_SDL_MODULE, "../linux64_gcc/zelsdl_linux64_gcc.so");
    }
    void TearDown() override
    {
        releaseSdlLoaders();
        g_layout.reset();
    }
};

// googletest owns and deletes the registered environment.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new WrapperEnvironment);

}  // namespace

TestModuleLayout& wrapperLayout()
{
    // Null before SetUp and after TearDown, so call it only while tests run.
    return *g_layout;
}

WithoutWrapper::WithoutWrapper()
{
    // Members are constructed first, so m_empty already exists here; the destructor releases
    // before m_empty goes.
    releaseSdlLoaders();
}

WithoutWrapper::~WithoutWrapper()
{
    releaseSdlLoaders();
}

}  // namespace testsupport
