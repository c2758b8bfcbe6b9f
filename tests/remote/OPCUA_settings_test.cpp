// The deck server's settings from the environment: defaults, accepted values, and refusals that
// name the setting without ever showing a password.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/environment.h"
#include "remote/INTEG_opcuaSettings.h"

namespace {

// Setting clears exactly these names, so a new server setting has to be added here, or its value
// could carry over from one case to the next.
const char* const kVariables[] = {"ZELINT_OPCUA_LOGINS", "ZELINT_OPCUA_ANONYMOUS", "ZELINT_OPCUA_BIND",
                                  "ZELINT_OPCUA_MAX_MESSAGE", "ZELINT_OPCUA_MAX_CONNECTIONS",
                                  "ZELINT_OPCUA_BUS_MAX"};

// Sets one variable (and the logins, when given) for the life of the object; every other server
// setting is unset.
class Setting {
public:
    // All variables are cleared first, so a case does not depend on the environment the test was
    // started in. The named variable is written last and wins if it is the logins variable itself.
    // A null name sets nothing.
    Setting(const char* name, const char* value, const char* logins = nullptr)
    {
        for (const char* v : kVariables) platform::unsetEnvironmentVariable(v);
        if (logins != nullptr) platform::setEnvironmentVariable("ZELINT_OPCUA_LOGINS", logins);
        if (name != nullptr) platform::setEnvironmentVariable(name, value);
    }
    // The variables are left unset; values they had before the test are not put back.
    ~Setting()
    {
        for (const char* v : kVariables) platform::unsetEnvironmentVariable(v);
    }
};

// Writes each login as user=password followed by a blank, so the expected strings in the tables
// end in a blank too.
std::string logins(const OpcuaServerSettings& s)
{
    std::string out;
    for (const ua::UserLogin& l : s.logins) out += l.userName + "=" + l.password + " ";
    return out;
}

TEST(OpcuaSettings, DefaultsAndAcceptedValues)
{
    {
        // With a null name every setting is unset, so what is read below are the defaults. The
        // inner block ends this object's life before the table of cases begins.
        Setting none(nullptr, nullptr);
        OpcuaServerSettings s;
        std::string error;
        ASSERT_TRUE(readOpcuaServerSettings(s, error)) << error;
        EXPECT_EQ(logins(s), "user1=quimbelt ");
        EXPECT_FALSE(s.allowAnonymous);
        EXPECT_EQ(s.bindAddress, "127.0.0.1");
        // 64u << 20 is 67108864, which is 64 MiB.
        EXPECT_EQ(s.maxMessageSize, 64u << 20);
        EXPECT_EQ(s.maxConnections, 16u);
        // 16u << 20 is 16777216, which is 16 MiB.
        EXPECT_EQ(s.busTextMax, 16u << 20);
    }
    struct Case {
        const char* name;
        const char* value;
        const char* shown;  // the setting as read
        // When left out it is null and the logins variable stays unset, as in the loopback cases.
        const char* logins = nullptr;
    };
    // In the first case runs of blanks and a tab separate logins, and only the first colon splits
    // one: "c:d:e" is user c with password "d:e", and "f::" is user f with password ":". The two
    // 127.x addresses pass without a login because the whole 127 block counts as loopback, not
    // just 127.0.0.1. The message sizes 8192 and 4294967295 are the two ends of the accepted
    // range.
    const Case cases[] = {
        {"ZELINT_OPCUA_LOGINS", "a:b  c:d:e\tf::", "a=b c=d:e f=: "},
        {"ZELINT_OPCUA_LOGINS", "", "user1=quimbelt "},
        {"ZELINT_OPCUA_ANONYMOUS", "1", "anonymous"},
        {"ZELINT_OPCUA_ANONYMOUS", "0", "named"},
        // Beyond loopback only with a login of the user's choice.
        {"ZELINT_OPCUA_BIND", "", "bind=", "alice:pw"},
        {"ZELINT_OPCUA_BIND", "0.0.0.0", "bind=0.0.0.0", "alice:pw"},
        {"ZELINT_OPCUA_BIND", "127.0.0.2", "bind=127.0.0.2"},
        {"ZELINT_OPCUA_BIND", "127.255.0.9", "bind=127.255.0.9"},
        {"ZELINT_OPCUA_MAX_MESSAGE", "8192", "message=8192"},
        {"ZELINT_OPCUA_MAX_MESSAGE", "4294967295", "message=4294967295"},
        {"ZELINT_OPCUA_MAX_CONNECTIONS", "1", "connections=1"},
        {"ZELINT_OPCUA_BUS_MAX", "100", "bus=100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // The object must exist before the settings are read and last for the whole iteration, as
        // its destructor clears the environment again.
        Setting set(c.name, c.value, c.logins);
        OpcuaServerSettings s;
        std::string error;
        ASSERT_TRUE(readOpcuaServerSettings(s, error)) << error;
        const std::string name = c.name;
        // Only the field that the case sets is turned into text. The last branch takes whatever
        // name is left, so a case for a new variable needs a branch of its own above it.
        std::string shown;
        if (name == "ZELINT_OPCUA_LOGINS") shown = logins(s);
        else if (name == "ZELINT_OPCUA_ANONYMOUS") shown = s.allowAnonymous ? "anonymous" : "named";
        else if (name == "ZELINT_OPCUA_BIND") shown = "bind=" + s.bindAddress;
        else if (name == "ZELINT_OPCUA_MAX_MESSAGE") shown = "message=" + std::to_string(s.maxMessageSize);
        else if (name == "ZELINT_OPCUA_MAX_CONNECTIONS") shown = "connections=" + std::to_string(s.maxConnections);
        else shown = "bus=" + std::to_string(s.busTextMax);
        EXPECT_EQ(shown, c.shown);
    }
}

// Each case must fail with its exact message, so a change of wording in the reader has to be made
// here as well.
TEST(OpcuaSettings, InvalidValuesAreRefusedNeverDefaulted)
{
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    };
    const char* const loginRule =
        "Error: setting ZELINT_OPCUA_LOGINS is not valid. Each login is user:password, neither of them empty, the "
        "logins separated by blanks";
    // Expected when the address is well formed but reaches beyond loopback while no login is set.
    const char* const loginsRequired =
        "Error: setting ZELINT_OPCUA_LOGINS is not set. A server that listens beyond this machine (ZELINT_OPCUA_BIND) "
        "needs a login of the user's choice, not the published default one.";
    // The cases sit just past each limit or break the form of the value. 8191 is one below the
    // smallest message size, and 4294967296 is one above the largest and would wrap to 0 in 32
    // bits. "64M", "-1" and " 5" make sure the whole text must be digits; strtoul alone would take
    // all three. "localhost" is refused because a host name is not an IPv4 address.
    const Case cases[] = {
        {"ZELINT_OPCUA_LOGINS", "user1:s3cretpw nocolon", loginRule},
        {"ZELINT_OPCUA_LOGINS", ":s3cretpw", loginRule},
        {"ZELINT_OPCUA_LOGINS", "user1:s3cretpw guest:", loginRule},
        {"ZELINT_OPCUA_LOGINS", "guest:", loginRule},
        {"ZELINT_OPCUA_LOGINS", " \t ", loginRule},
        {"ZELINT_OPCUA_BIND", "", loginsRequired},
        {"ZELINT_OPCUA_BIND", "0.0.0.0", loginsRequired},
        {"ZELINT_OPCUA_BIND", "192.168.1.20", loginsRequired},
        {"ZELINT_OPCUA_ANONYMOUS", "yes", "Error: setting ZELINT_OPCUA_ANONYMOUS is not valid. It is 1 (anonymous sessions accepted) or 0"},
        {"ZELINT_OPCUA_BIND", "localhost", "Error: setting ZELINT_OPCUA_BIND is not valid. It is an IPv4 address such as 127.0.0.1, or empty for every interface"},
        {"ZELINT_OPCUA_BIND", "256.0.0.1", "Error: setting ZELINT_OPCUA_BIND is not valid. It is an IPv4 address such as 127.0.0.1, or empty for every interface"},
        {"ZELINT_OPCUA_BIND", "1.2.3", "Error: setting ZELINT_OPCUA_BIND is not valid. It is an IPv4 address such as 127.0.0.1, or empty for every interface"},
        {"ZELINT_OPCUA_MAX_MESSAGE", "8191", "Error: setting ZELINT_OPCUA_MAX_MESSAGE is not valid. Range is [8192, 4294967295]"},
        {"ZELINT_OPCUA_MAX_MESSAGE", "4294967296", "Error: setting ZELINT_OPCUA_MAX_MESSAGE is not valid. Range is [8192, 4294967295]"},
        {"ZELINT_OPCUA_MAX_MESSAGE", "64M", "Error: setting ZELINT_OPCUA_MAX_MESSAGE is not valid. Range is [8192, 4294967295]"},
        {"ZELINT_OPCUA_MAX_CONNECTIONS", "0", "Error: setting ZELINT_OPCUA_MAX_CONNECTIONS is not valid. Range is [1, 65535]"},
        {"ZELINT_OPCUA_MAX_CONNECTIONS", "-1", "Error: setting ZELINT_OPCUA_MAX_CONNECTIONS is not valid. Range is [1, 65535]"},
        {"ZELINT_OPCUA_BUS_MAX", "0", "Error: setting ZELINT_OPCUA_BUS_MAX is not valid. Range is [1, 4294967295]"},
        {"ZELINT_OPCUA_BUS_MAX", " 5", "Error: setting ZELINT_OPCUA_BUS_MAX is not valid. Range is [1, 4294967295]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        Setting set(c.name, c.value);
        OpcuaServerSettings s;
        std::string error;
        EXPECT_FALSE(readOpcuaServerSettings(s, error));
        EXPECT_EQ(error, c.message);
        // Several login cases carry this password, so a message that quoted the refused value
        // would be caught here.
        EXPECT_EQ(error.find("s3cretpw"), std::string::npos);
    }
    Setting set("ZELINT_OPCUA_BUS_MAX", "x");
    // A marker value: a refused setting must leave the caller's variable as it was, neither zeroed
    // nor set to the default.
    std::size_t bus = 123;
    std::string error;
    EXPECT_FALSE(readOpcuaBusTextMax(bus, error));
    EXPECT_EQ(bus, 123u);
}

}  // namespace
