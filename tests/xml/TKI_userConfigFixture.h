#pragma once
// A test fixture for the user configuration files: a temporary application-data folder and
// installation, a fixed user name, a manager of that installation and fresh settings stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../core/TKI_environmentGuard.h"
#include "core/TKI_manager.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

class UserConfigFixture : public ::testing::Test {
protected:
    explicit UserConfigFixture(const char* user) : environment_({"APPDATA", "USERNAME"})
    {
        environment_.set("APPDATA", temp_.file("appdata").c_str());
        environment_.set("USERNAME", user);
        testsupport::runCommand("mkdir -p " + testsupport::shellQuote(temp_.file("appdata")) +
                                " " + testsupport::shellQuote(temp_.file("install/config")));
        manager_ = makeManager(false);
        std::unique_ptr<TKI_settings> store = makeStore();
        EXPECT_TRUE(store->getConfigFolder(configFolder_));
    }

    std::unique_ptr<TKI_manager> makeManager(bool deck)
    {
        return std::unique_ptr<TKI_manager>(
            new TKI_manager(deck, "userConfigTest", temp_.file("install").c_str(), nullptr));
    }
    // A store of the current manager.
    std::unique_ptr<TKI_settings> makeStore()
    {
        return std::unique_ptr<TKI_settings>(new TKI_settings(manager_.get()));
    }

    testsupport::TempDir temp_;
    TestEnvironmentGuard environment_;
    std::unique_ptr<TKI_manager> manager_;
    // The user's configuration folder, ending in '/'.
    std::string configFolder_;
};
