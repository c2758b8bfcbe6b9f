#pragma once
// A settings store of its own manager, installed in a temporary folder, whose user data folder
// lies in that folder too (APPDATA and USERNAME are set for the test and put back afterwards).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../core/TKI_environmentGuard.h"
#include "core/TKI_manager.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

class SettingsStoreFixture : public ::testing::Test {
protected:
    SettingsStoreFixture() : environment_({"APPDATA", "USERNAME"})
    {
        environment_.set("APPDATA", temp_.file("appdata").c_str());
        environment_.set("USERNAME", "storetester");
        testsupport::runCommand("mkdir -p " + testsupport::shellQuote(temp_.file("appdata")) +
                                " " + testsupport::shellQuote(temp_.file("install")));
        manager_.reset(
            new TKI_manager(false, "settingsTest", temp_.file("install").c_str(), nullptr));
        store_.reset(new TKI_settings(manager_.get()));
    }

    testsupport::TempDir temp_;
    TestEnvironmentGuard environment_;
    std::unique_ptr<TKI_manager> manager_;
    std::unique_ptr<TKI_settings> store_;
};
