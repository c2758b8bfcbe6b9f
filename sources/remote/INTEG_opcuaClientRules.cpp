/*
 * Two independent text readers for the OPC UA client: one splits a node text into namespace and
 * identifier, the other decides from the text alone, without resolving any name, whether a host is
 * this machine.
 */
#include "remote/INTEG_opcuaClientRules.h"

#include <cctype>

namespace {

// The decimal number at the start of the text, modulo 2^16 (as its low 16 bits).
std::uint16_t leadingNumberLow16(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::uint32_t value = 0;
    // Masking at every digit keeps the value below 65536, so a number of any length cannot
    // overflow: 70000 runs through 7, 70, 700 and 7000 and ends as 4464.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = (value * 10 + static_cast<std::uint32_t>(text[at] - '0')) & 0xFFFFu;
    // A negative number wraps around: "-1" gives 65535, and "-0" stays 0 thanks to the mask.
    if (negative) value = (0x10000u - value) & 0xFFFFu;
    return static_cast<std::uint16_t>(value);
}

// A decimal part of a numeric IPv4 address: 1 to 3 digits, no leading zero, at most 255.
bool readAddressPart(const std::string& part, unsigned& value)
{
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 255;
}

}  // namespace

bool parseOpcuaNodeText(const std::string& text, std::uint16_t& ns, std::string& identifier)
{
    bool haveNs = false;
    bool haveS = false;
    std::string nsValue;
    std::string sValue;
    // The added ';' ends the last pair, so the loop needs no special case for it.
    const std::string pieces = text + ";";
    std::size_t start = 0;
    for (std::size_t end = pieces.find(';'); end != std::string::npos; start = end + 1, end = pieces.find(';', start)) {
        const std::string piece = pieces.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = piece.substr(0, eq);
        if (key == "ns" && !haveNs) {
            haveNs = true;
            nsValue = piece.substr(eq + 1);
        } else if (key == "s" && !haveS) {
            haveS = true;
            sValue = piece.substr(eq + 1);
        }
    }
    // The outputs are written only after this test, so a failure leaves the caller's variables
    // untouched.
    if (!haveNs || !haveS) return false;
    ns = leadingNumberLow16(nsValue);
    identifier = sValue;
    return true;
}

bool isLoopbackHost(const std::string& host)
{
    static const std::string localhost = "localhost";
    if (host.size() == localhost.size()) {
        bool same = true;
        for (std::size_t i = 0; i < host.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(host[i])) == localhost[i];
        if (same) return true;
    }
    unsigned parts[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth part takes the whole rest of the text. For "127.0.0.1.5" that is "1.5", which
        // readAddressPart refuses because of the dot; "127.1" fails earlier for want of a second
        // dot.
        const std::size_t end = i < 3 ? host.find('.', start) : host.size();
        if (end == std::string::npos || !readAddressPart(host.substr(start, end - start), parts[i])) return false;
        start = end + 1;
    }
    return parts[0] == 127;
}
