// The per-user folders of an installation and the user's copy of the map configuration.
#include <gtest/gtest.h>

#include <string>

#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "platform/environment.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

namespace {

// Sets or removes an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const std::string& name) : name_(name)
    {
        // The old value is taken before any test can change the variable, and the return value
        // records whether there was one.
        had_ = platform::getEnvironmentVariable(name_, old_);
    }
    ~ScopedVariable()
    {
        // A variable that did not exist is removed again instead of being set to empty text, so
        // later tests see the same environment as before.
        if (had_)
            platform::setEnvironmentVariable(name_, old_);
        else
            platform::unsetEnvironmentVariable(name_);
    }
    void set(const std::string& value) { platform::setEnvironmentVariable(name_, value); }
    void unset() { platform::unsetEnvironmentVariable(name_); }

private:
    std::string name_;
    std::string old_;
    // Kept apart from old_, because an empty old_ alone cannot tell a variable set to nothing from
    // one that was not set.
    bool had_ = false;
};

// The installation key of an absolute Linux folder: its separators written as '#'.
std::string keyOf(std::string folder)
{
    // For example "/tmp/t1/install" becomes "#tmp#t1#install", a single folder name that still
    // identifies the whole path.
    for (char& c : folder) {
        if (c == '/')
            c = '#';
    }
    return folder;
}

// The order of the members matters. The manager takes its path from install, so install is
// declared first. Destruction runs backwards: the store and the manager go before the folder
// names, and the three environment variables are restored last.
class UserDataFolders : public ::testing::Test {
protected:
    UserDataFolders()
        : appData(tmp.file("appdata")),
          install(tmp.file("install")),
          manager(false, "model", install.c_str(), nullptr),
          settings(&manager)
    {
        // The installation has to exist, or the store refuses to give a folder. The
        // application-data folder is deliberately not made here; creating it is the store's work.
        createDirectoryPath(install);
        appDataVar.set(appData);
        // XDG_CONFIG_HOME is removed so that a value from the machine running the test cannot take
        // part. HOME is left alone, since a set APPDATA comes before both.
        xdgVar.unset();
    }

    // The folder the store should choose for `install` under `base`.
    std::string expectedFolder(const std::string& base) const
    {
        // With an install folder "/tmp/t1/install" this gives "<base>/Quorvane/#tmp#t1#install/",
        // so two installations do not share a folder.
        return base + "/Quorvane/" + keyOf(install) + "/";
    }

    ScopedVariable appDataVar{"APPDATA"};
    ScopedVariable xdgVar{"XDG_CONFIG_HOME"};
    ScopedVariable homeVar{"HOME"};
    testsupport::TempDir tmp;
    std::string appData;
    std::string install;
    TKI_manager manager;
    TKI_settings settings;
};

TEST_F(UserDataFolders, CreatesTheUserDataConfigAndScriptsFolders)
{
    std::string folder;
    ASSERT_TRUE(settings.getUserAppDataFolder(folder));
    EXPECT_EQ(folder, expectedFolder(appData));
    EXPECT_TRUE(directoryExists(folder));
    // The folder is also remembered in the store; the caching test below depends on this field.
    EXPECT_EQ(settings.userDataFolder, folder);

    std::string config;
    ASSERT_TRUE(settings.getConfigFolder(config));
    EXPECT_EQ(config, folder + "config/");
    EXPECT_TRUE(directoryExists(config));
    // The user folder already ends with a separator, so adding another before "config/" would show
    // up here.
    EXPECT_EQ(config.find("//"), std::string::npos);

    std::string scripts;
    ASSERT_TRUE(settings.getScriptsFolder(scripts));
    EXPECT_EQ(scripts, folder + "scripts/");
    EXPECT_TRUE(directoryExists(scripts));
}

TEST_F(UserDataFolders, SeparatorsOfTheInputsDoNotChangeTheFolder)
{
    // A trailing separator on the installation directory or on the application-data folder,
    // and backslashes in the latter, give the same folder.
    TKI_manager trailing(false, "model", (install + "/").c_str(), nullptr);
    TKI_settings store(&trailing);
    // One backslash is appended; it must count as a trailing separator and not become part of a
    // folder name.
    std::string withBackslashes = appData + "\\";
    appDataVar.set(withBackslashes);
    std::string folder;
    ASSERT_TRUE(store.getUserAppDataFolder(folder));
    EXPECT_EQ(folder, expectedFolder(appData));
}

TEST_F(UserDataFolders, TheCachedFolderIsUsedWhileItExists)
{
    std::string first;
    ASSERT_TRUE(settings.getUserAppDataFolder(first));

    // Not consulted again while the cached folder exists.
    const std::string otherAppData = tmp.file("other");
    // From here on a newly computed folder would lie under "other", which makes it visible whether
    // the cache or the environment answered.
    appDataVar.set(otherAppData);
    std::string second;
    ASSERT_TRUE(settings.getUserAppDataFolder(second));
    EXPECT_EQ(second, first);

    // A cached folder written without its separator gets one.
    settings.userDataFolder = first.substr(0, first.size() - 1);
    ASSERT_TRUE(settings.getUserAppDataFolder(second));
    EXPECT_EQ(second, first);

    // A cached folder that is gone is computed again.
    settings.userDataFolder = tmp.file("gone/");
    ASSERT_TRUE(settings.getUserAppDataFolder(second));
    EXPECT_EQ(second, expectedFolder(otherAppData));
}

TEST_F(UserDataFolders, ApplicationDataFolderFallsBackToTheXdgFolders)
{
    struct Case {
        const char* appData;  // nullptr: unset
        const char* xdg;
        const char* home;
        const char* expectedBase;  // relative to the temporary folder; nullptr: no folder
    };
    // The rows follow the order of preference: APPDATA, then XDG_CONFIG_HOME, then HOME with
    // "/.config" added. In the fourth row just HOME is set to "h", so the base is "h/.config". The
    // last two rows leave nothing to choose from.
    const Case cases[] = {
        {"a", "x", "h", "a"},
        {"", "x", "h", "x"},  // an empty variable counts as unset
        {nullptr, "x", "h", "x"},
        {nullptr, nullptr, "h", "h/.config"},
        {nullptr, "", "h", "h/.config"},
        {nullptr, nullptr, nullptr, nullptr},
        {"", "", "", nullptr},
    };
    for (const Case& c : cases) {
        // Three states are needed: nullptr removes the variable, "" sets it to empty text, and
        // other text becomes a path in the temporary folder.
        auto apply = [&](ScopedVariable& var, const char* value) {
            if (value == nullptr)
                var.unset();
            else
                var.set(*value ? tmp.file(value) : std::string());
        };
        apply(appDataVar, c.appData);
        apply(xdgVar, c.xdg);
        apply(homeVar, c.home);
        // Names the row in the message of a failing check inside the loop.
        SCOPED_TRACE(c.expectedBase ? c.expectedBase : "none");

        // A new store for each row; a reused one would answer with the folder cached for the row
        // before.
        TKI_settings store(&manager);
        // The "stale" texts show that a failing call empties its output and does not just leave it
        // alone.
        std::string folder = "stale";
        std::string config = "stale";
        std::string scripts = "stale";
        if (c.expectedBase == nullptr) {
            EXPECT_FALSE(store.getUserAppDataFolder(folder));
            EXPECT_FALSE(store.getConfigFolder(config));
            EXPECT_FALSE(store.getScriptsFolder(scripts));
            EXPECT_EQ(folder, "");
            EXPECT_EQ(config, "");
            EXPECT_EQ(scripts, "");
            EXPECT_EQ(store.userDataFolder, "");
            EXPECT_FALSE(store.checkMapConfigFile());
        } else {
            EXPECT_TRUE(store.getUserAppDataFolder(folder));
            EXPECT_EQ(folder, expectedFolder(tmp.file(c.expectedBase)));
        }
    }
}

TEST_F(UserDataFolders, NothingIsMadeWithoutAnExistingInstallation)
{
    TKI_manager missingInstall(false, "model", tmp.file("no-such-install").c_str(), nullptr);
    TKI_manager noInstall(false, "model", nullptr, nullptr);
    // Covers an installation path that does not exist, no installation path, and no manager. The
    // cast is needed because a bare nullptr has another type, and the element type of the braced
    // list could not be deduced.
    for (TKI_manager* owner : {&missingInstall, &noInstall, static_cast<TKI_manager*>(nullptr)}) {
        TKI_settings store(owner);
        std::string folder = "stale";
        // Twice: a failure leaves nothing cached that a second call could take.
        EXPECT_FALSE(store.getUserAppDataFolder(folder));
        EXPECT_FALSE(store.getUserAppDataFolder(folder));
        EXPECT_EQ(folder, "");
        EXPECT_EQ(store.userDataFolder, "");
        EXPECT_FALSE(store.getConfigFolder(folder));
        EXPECT_EQ(folder, "");
        EXPECT_FALSE(store.checkMapConfigFile());
    }
    // With the application-data folder in place, its absence cannot be the reason for the refusal
    // that follows.
    createDirectoryPath(appData);
    TKI_settings noManager(nullptr);
    std::string folder;
    EXPECT_FALSE(noManager.getUserAppDataFolder(folder));
    EXPECT_FALSE(noManager.getUserAppDataFolder(folder));
    EXPECT_EQ(folder, "");
    // The stores in the loop used the same APPDATA, so this check also covers them: none of the
    // refused calls left a folder behind.
    EXPECT_FALSE(directoryExists(appData + "/Quorvane"));
}

TEST_F(UserDataFolders, MapConfigurationIsCopiedOnceAndNeverReplaced)
{
    // No installation copy: nothing to copy.
    EXPECT_FALSE(settings.checkMapConfigFile());

    createDirectoryPath(install + "/config");
    const std::string original = "<?xml version=\"1.0\"?>\n<map_config version=\"1.0\"/>\n";
    testsupport::writeFile(install + "/config/map_config.cnf.xml", original);

    EXPECT_TRUE(settings.checkMapConfigFile());
    const std::string userCopy = expectedFolder(appData) + "config/map_config.cnf.xml";
    EXPECT_EQ(testsupport::readFile(userCopy), original);

    const std::string edited = "<map_config version=\"1.0\" edited=\"yes\"/>\n";
    // The user's file now differs from the installed one, so an overwrite would be seen in the
    // content as well as in the return value.
    testsupport::writeFile(userCopy, edited);
    EXPECT_FALSE(settings.checkMapConfigFile());
    EXPECT_EQ(testsupport::readFile(userCopy), edited);

    // Another store of the same installation sees the user's copy too.
    TKI_settings other(&manager);
    EXPECT_FALSE(other.checkMapConfigFile());
    EXPECT_EQ(testsupport::readFile(userCopy), edited);
}

TEST_F(UserDataFolders, UserDataFolderSettingNamesAFolderOrNone)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    // "false" in any case means no folder, but just as the whole value: "FALSE/x" is a path.
    // Backslashes become slashes, while a trailing separator is neither added nor removed.
    const Case cases[] = {
        {"false", ""},
        {"FALSE", ""},
        {"False", ""},
        {"", ""},
        {"C:\\Users\\u\\data\\", "C:/Users/u/data/"},
        {"/home/u/data", "/home/u/data"},
        {"FALSE/x", "FALSE/x"},
    };
    for (const Case& c : cases) {
        settings.setUserConfigVariable(settings.userConfig, "USER_DATA_FOLDER", c.value);
        EXPECT_EQ(settings.chosenUserDataFolder(), c.expected) << c.value;
    }

    // After the loop the fixture's own store still holds "FALSE/x". The empty text therefore shows
    // that a null manager is answered without looking at that store.
    EXPECT_EQ(getUserDataFolder(nullptr), "");
    // Through the manager, its own store answers.
    TKI_settings* owned = manager.settings();
    // Both outcomes of manager.settings() are accepted: without a store the answer is empty, with
    // one it is that store's setting with its backslashes turned.
    if (owned == nullptr) {
        EXPECT_EQ(getUserDataFolder(&manager), "");
    } else {
        owned->setUserConfigVariable(owned->userConfig, "USER_DATA_FOLDER", "D:\\u\\");
        EXPECT_EQ(getUserDataFolder(&manager), "D:/u/");
    }
}

}  // namespace
