// The texts the deck client reads: which hosts are this machine, and its two settings.
#include <gtest/gtest.h>

#include <string>

#include "../core/TKI_environmentGuard.h"
#include "remote/INTEG_opcuaClientRules.h"
#include "remote/INTEG_opcuaSettings.h"

// Table-driven check of isLoopbackHost as a rule on the text of a host: each row is judged on its
// own, and the trace names the host that fails.
TEST(ClientRules, OnlyLoopbackHostsAreThisMachine)
{
    struct Case {
        const char* host;
        bool loopback;
    };
    // Accepted are four plain decimal parts, each 0 to 255, with 127 first, and "localhost" in
    // either letter case. Other spellings of the same machine are refused as well: 127.1, ::1, and
    // 0177.0.0.1, whose first part is 127 in octal.
    const Case cases[] = {
        {"127.0.0.1", true},     {"127.255.3.4", true},   {"127.0.0.0", true},    {"localhost", true},
        {"LocalHost", true},     {"128.0.0.1", false},    {"10.0.0.1", false},    {"0.0.0.0", false},
        {"127.0.0.01", false},   {"0177.0.0.1", false},   {"127.1", false},       {"127.0.0.1.", false},
        {"127.0.0.256", false},  {"127.0.0.-1", false},   {"127.0.0.1x", false},  {" 127.0.0.1", false},
        {"localhost.", false},   {"localhost6", false},   {"127.0.0.1@x", false}, {"deck.example", false},
        {"", false},             {"::1", false},          {"127..0.1", false},    {"1270.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(isLoopbackHost(c.host), c.loopback);
    }
}

TEST(ClientRules, TheLoginSettingsAreReadOrRefusedNeverReplaced)
{
    TestEnvironmentGuard env({"ZELINT_OPCUA_LOGIN", "ZELINT_OPCUA_REMOTE_LOGIN"});
    struct Case {
        const char* value;  // null: unset
        bool ok;
        const char* user;
        const char* password;
    };
    // Unset and empty both give the default login. Otherwise the text splits at its first colon,
    // so "deck:p:w d" is user "deck" with password "p:w d". The password may be empty, the user
    // may not.
    const Case logins[] = {
        {nullptr, true, "user1", "quimbelt"},
        {"", true, "user1", "quimbelt"},
        {"deck:pw", true, "deck", "pw"},
        {"deck:p:w d", true, "deck", "p:w d"},
        {"deck:", true, "deck", ""},
        {":pw", false, "", ""},
        {"deck", false, "", ""},
    };
    for (const Case& c : logins) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        env.set("ZELINT_OPCUA_LOGIN", c.value);
        // Both outputs start as "x", so a refused setting passes only when the call clears them.
        std::string user = "x";
        std::string password = "x";
        std::string error;
        EXPECT_EQ(readOpcuaClientLogin(user, password, error), c.ok);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
        // The whole message is compared: it names the setting and its form, and does not repeat
        // the value, which may hold a password.
        EXPECT_EQ(error, c.ok ? "" : "Error: setting ZELINT_OPCUA_LOGIN is not valid. It is user:password");
    }
    struct Remote {
        const char* value;
        bool ok;
        bool allowed;
    };
    // Only the exact text "1" allows a remote login. Unset, empty and "0" are valid ways to say
    // no, while " 1" is an error because blanks are not trimmed.
    const Remote remotes[] = {{nullptr, true, false}, {"", true, false}, {"0", true, false},
                              {"1", true, true},      {"yes", false, false}, {" 1", false, false}};
    for (const Remote& r : remotes) {
        SCOPED_TRACE(r.value != nullptr ? r.value : "(unset)");
        env.set("ZELINT_OPCUA_REMOTE_LOGIN", r.value);
        // Starting from the opposite of the expected answer proves that the call writes it, even
        // on an error: for "yes" it goes in true and must come back false.
        bool allowed = !r.allowed;
        std::string error;
        EXPECT_EQ(readOpcuaRemoteLogin(allowed, error), r.ok);
        EXPECT_EQ(allowed, r.allowed);
        EXPECT_EQ(error.empty(), r.ok);
    }
}
