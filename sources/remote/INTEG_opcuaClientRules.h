#pragma once
// How the deck's OPC UA client (EOpcuaClient) reads two texts model code gives it.
//
// Node text: key=value pairs separated by ';' (empty pairs and pairs without '=' are ignored; the
// key is what stands before the first '='). Only "ns" and "s" count, each at its first
// occurrence, and both must be there. The namespace is the decimal number at the start of the
// "ns" value (leading blanks and a sign allowed, no digits read as 0) kept to its low 16 bits;
// the identifier is the whole "s" value, '=' and blanks included. "ns=3;s=TIME" and
// "s=TIME;ns=3" name one node; "ns=70000;s=A" names namespace 4464.
//
// Loopback host: "localhost" in any case, or a dotted IPv4 address 127.a.b.c written as the
// protocol layer's resolver reads a numeric address (four decimal parts 0 to 255, no leading
// zero). Every other text names, or may resolve to, another machine.
#include <cstdint>
#include <string>

// True with the namespace and identifier; false when "ns" or "s" is missing.
bool parseOpcuaNodeText(const std::string& text, std::uint16_t& ns, std::string& identifier);

bool isLoopbackHost(const std::string& host);
