#pragma once
// The settings of a deck's OPC UA server, read from the environment at start-up:
//   ZELINT_OPCUA_LOGINS           "user:password" pairs separated by blanks (the password is
//                                 everything after the first ':', never empty; at least one
//                                 pair); default "user1:quimbelt", which is published and so
//                                 served only on loopback: a ZELINT_OPCUA_BIND beyond
//                                 127.0.0.0/8 without this setting is refused
//   ZELINT_OPCUA_ANONYMOUS        1 accepts anonymous sessions, 0 refuses them (default)
//   ZELINT_OPCUA_BIND             the IPv4 address listened on (default 127.0.0.1); set but
//                                 empty listens on every interface
//   ZELINT_OPCUA_MAX_MESSAGE      the largest message in bytes, 8192 to 4294967295 (64 MiB)
//   ZELINT_OPCUA_MAX_CONNECTIONS  the connections served at once, 1 to 65535 (16)
//   ZELINT_OPCUA_BUS_MAX          the longest bus text in bytes, at least 1 (16 MiB)
// and the two settings of the deck's own OPC UA client:
//   ZELINT_OPCUA_LOGIN            the "user:password" the client logs in with (the password is
//                                 everything after the first ':'); default "user1:quimbelt"
//   ZELINT_OPCUA_REMOTE_LOGIN     1 lets the client send its login to hosts other than this
//                                 machine, 0 keeps it to loopback hosts (default)
//
// Rules a caller must know:
// - A variable that is unset (or, but for ZELINT_OPCUA_BIND, empty) takes its default. Any other
//   value that does not follow the rule above is refused with a message naming the variable;
//   it is never replaced by the default.
// - Passwords are never part of a message; the values of ZELINT_OPCUA_LOGINS and
//   ZELINT_OPCUA_LOGIN are never shown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/ua/server.h"

struct OpcuaServerSettings {
    std::vector<ua::UserLogin> logins;
    bool allowAnonymous = false;
    std::string bindAddress = "127.0.0.1";
    std::uint32_t maxMessageSize = 64u << 20;
    std::size_t maxConnections = 16;
    std::size_t busTextMax = 16u << 20;
};

// All six settings; false with the refusal's text in error (nothing else is meaningful then).
bool readOpcuaServerSettings(OpcuaServerSettings& settings, std::string& error);

// ZELINT_OPCUA_BUS_MAX alone (the remote-command client caps the bus texts it takes with it).
bool readOpcuaBusTextMax(std::size_t& busTextMax, std::string& error);

// The client's login from ZELINT_OPCUA_LOGIN; false (both texts empty) with the refusal's text.
bool readOpcuaClientLogin(std::string& user, std::string& password, std::string& error);

// ZELINT_OPCUA_REMOTE_LOGIN; false (and `allowed` false) with the refusal's text.
bool readOpcuaRemoteLogin(bool& allowed, std::string& error);
