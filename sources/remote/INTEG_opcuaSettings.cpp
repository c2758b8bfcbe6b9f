/*
 * Turns environment variables into the OPC UA server and client settings, checking each text
 * before it is used. The readers share one pattern: an absent variable gives the default and
 * success, a valid one is stored, and a bad one gives false with a refusal text. The server reader
 * stops at the first refusal, so fields read before it may already have changed. It reads the
 * logins before the address, because the check that joins the two needs to know where the logins
 * came from.
 */
#include "remote/INTEG_opcuaSettings.h"

#include <limits>

#include "core/TKI_settingRefusal.h"
#include "core/TKI_stringUtils.h"
#include "platform/environment.h"
#include "remote/INTEG_opcuaClientRules.h"

namespace {

const char* const kLogins = "ZELINT_OPCUA_LOGINS";
const char* const kAnonymous = "ZELINT_OPCUA_ANONYMOUS";
const char* const kBind = "ZELINT_OPCUA_BIND";
const char* const kMaxMessage = "ZELINT_OPCUA_MAX_MESSAGE";
const char* const kMaxConnections = "ZELINT_OPCUA_MAX_CONNECTIONS";
const char* const kBusMax = "ZELINT_OPCUA_BUS_MAX";
const char* const kClientLogin = "ZELINT_OPCUA_LOGIN";
const char* const kRemoteLogin = "ZELINT_OPCUA_REMOTE_LOGIN";

// The login of the deck's own OPC UA client, so that a deployed deck accepts it unchanged.
const char* const kDefaultLogins = "user1:quimbelt";
const char* const kLoginsRule = "Each login is user:password, neither of them empty, the logins separated by blanks";
// The default login is published: it is served to this machine only.
const char* const kLoginsRequired =
    "Error: setting ZELINT_OPCUA_LOGINS is not set. A server that listens beyond this machine (ZELINT_OPCUA_BIND) "
    "needs a login of the user's choice, not the published default one.";
const char* const kDefaultClientLogin = kDefaultLogins;

// The value when the variable is set (and, unless emptyCounts, not empty).
bool settingValue(const char* variable, std::string& value, bool emptyCounts = false)
{
    if (!platform::getEnvironmentVariable(variable, value)) return false;
    return emptyCounts || !value.empty();
}

// Decimal digits only, within [low, high].
bool readCount(const std::string& text, std::uint64_t low, std::uint64_t high, std::uint64_t& out)
{
    // Nineteen digits reach at most 9999999999999999999, below the 64-bit limit of
    // 18446744073709551615, so the sum cannot wrap. Longer texts are refused even when the extra
    // digits are leading zeros.
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// True means accepted or absent; when absent, out keeps what the caller put there, which is how
// the defaults survive.
bool readCountSetting(const char* variable, std::uint64_t low, std::uint64_t high, std::uint64_t& out,
                      std::string& error)
{
    std::string text;
    if (!settingValue(variable, text)) return true;
    if (readCount(text, low, high, out)) return true;
    error = settingRefusal(variable, "Range is [" + std::to_string(low) + ", " + std::to_string(high) + "]");
    return false;
}

// Four decimal numbers 0 to 255 separated by '.'.
bool isIpv4Address(const std::string& text)
{
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        // The last part runs to the end of the text, so a surplus part lands in it: 1.2.3.4.5
        // leaves "4.5", which the digit check refuses.
        const std::size_t end = part < 3 ? text.find('.', start) : text.size();
        // Refuses a missing '.', an empty part as in 1..2.3, and more than three digits; 001
        // passes and 0001 does not.
        if (end == std::string::npos || end == start || end - start > 3) return false;
        std::uint64_t value = 0;
        if (!readCount(text.substr(start, end - start), 0, 255, value)) return false;
        start = end + 1;
    }
    return true;
}

// One "user:password" pair: a user name of at least one character, then the first ':'.
bool splitLogin(const std::string& pair, std::string& user, std::string& password)
{
    // "a:b:c" gives user "a" and password "b:c". An empty password passes here, so a caller that
    // forbids one must test for it.
    const std::size_t colon = pair.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    user = pair.substr(0, colon);
    password = pair.substr(colon + 1);
    return true;
}

bool readLogins(std::vector<ua::UserLogin>& logins, bool& chosen, std::string& error)
{
    std::string text;
    // chosen records that the text came from the environment, which the address check needs later.
    chosen = settingValue(kLogins, text);
    if (!chosen) text = kDefaultLogins;
    logins.clear();
    const std::vector<std::string> pairs = splitAtWhitespace(text);
    // A text of blanks alone counts as set, so it is refused here and does not fall back to the
    // default.
    if (pairs.empty()) {
        error = settingRefusal(kLogins, kLoginsRule);
        return false;
    }
    for (const std::string& pair : pairs) {
        ua::UserLogin login;
        // An empty password would let anyone in who knows the user name.
        if (!splitLogin(pair, login.userName, login.password) || login.password.empty()) {
            // One bad pair drops the pairs already read, so a refusal never leaves a partial list.
            logins.clear();
            error = settingRefusal(kLogins, kLoginsRule);
            return false;
        }
        logins.push_back(login);
    }
    return true;
}

}  // namespace

bool readOpcuaBusTextMax(std::size_t& busTextMax, std::string& error)
{
    // The caller's value is the default and comes back unchanged when the variable is absent.
    std::uint64_t value = busTextMax;
    if (!readCountSetting(kBusMax, 1, std::numeric_limits<std::uint32_t>::max(), value, error)) return false;
    busTextMax = static_cast<std::size_t>(value);
    return true;
}

bool readOpcuaServerSettings(OpcuaServerSettings& settings, std::string& error)
{
    bool loginsChosen = false;
    if (!readLogins(settings.logins, loginsChosen, error)) return false;

    std::string text;
    if (settingValue(kAnonymous, text)) {
        if (text != "0" && text != "1") {
            error = settingRefusal(kAnonymous, "It is 1 (anonymous sessions accepted) or 0");
            return false;
        }
        settings.allowAnonymous = text == "1";
    }

    if (settingValue(kBind, text, true)) {
        if (!text.empty() && !isIpv4Address(text)) {
            error = settingRefusal(kBind, "It is an IPv4 address such as 127.0.0.1, or empty for every interface");
            return false;
        }
        settings.bindAddress = text;
    }
    // Must follow the address block, so that it tests the address finally in force. Logins set in
    // the environment skip the test.
    if (!loginsChosen && !isLoopbackHost(settings.bindAddress)) {
        error = kLoginsRequired;
        return false;
    }

    // The 64-bit copy lets fields of different widths share one reader; the upper bound makes the
    // cast back lossless.
    std::uint64_t value = settings.maxMessageSize;
    if (!readCountSetting(kMaxMessage, 8192, std::numeric_limits<std::uint32_t>::max(), value, error)) return false;
    settings.maxMessageSize = static_cast<std::uint32_t>(value);

    value = settings.maxConnections;
    if (!readCountSetting(kMaxConnections, 1, 65535, value, error)) return false;
    settings.maxConnections = static_cast<std::size_t>(value);

    return readOpcuaBusTextMax(settings.busTextMax, error);
}

bool readOpcuaClientLogin(std::string& user, std::string& password, std::string& error)
{
    std::string text;
    if (!settingValue(kClientLogin, text)) text = kDefaultClientLogin;
    if (splitLogin(text, user, password)) return true;
    // A failed split leaves both texts as the caller passed them, so they are emptied here.
    user.clear();
    password.clear();
    error = settingRefusal(kClientLogin, "It is user:password");
    return false;
}

bool readOpcuaRemoteLogin(bool& allowed, std::string& error)
{
    // Set first, so that unset, "0" and a refused text all leave the permission off.
    allowed = false;
    std::string text;
    if (!settingValue(kRemoteLogin, text) || text == "0") return true;
    if (text == "1") {
        allowed = true;
        return true;
    }
    error = settingRefusal(kRemoteLogin, "It is 1 (the login may go to other hosts) or 0");
    return false;
}
