#include "GEN_pack.h"

#include <cstdint>
#include <sstream>
#include <string>

#include "GEN_text.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_crypto_aes.h"
#include "core/TKI_sha2.h"
#include "deckfiles/TKI_deckCardpack.h"

namespace {

std::string sha256Of(const std::string& first, const std::string& second)
{
    TKI_sha256Context context;
    sha256Init(&context);
    sha256Update(reinterpret_cast<const unsigned char*>(first.data()), static_cast<std::uint32_t>(first.size()),
                 &context);
    sha256Update(reinterpret_cast<const unsigned char*>(second.data()), static_cast<std::uint32_t>(second.size()),
                 &context);
    unsigned char digest[32];
    sha256Final(digest, &context);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// HMAC-SHA-256 (RFC 2104) of the text under the key's bytes (the hexadecimal key text decoded).
std::string hmacSha256(const std::string& keyText, const std::string& text)
{
    std::string key;
    for (std::size_t at = 0; at + 1 < keyText.size(); at += 2)
        key.push_back(static_cast<char>(std::stoi(keyText.substr(at, 2), nullptr, 16)));
    if (key.size() > 64) key = sha256Of(key, "");
    key.resize(64, '\0');
    std::string inner = key;
    std::string outer = key;
    for (std::size_t k = 0; k < 64; ++k) {
        inner[k] = static_cast<char>(inner[k] ^ 0x36);
        outer[k] = static_cast<char>(outer[k] ^ 0x5c);
    }
    const std::string mac = sha256Of(outer, sha256Of(inner, text));
    wipeDecryptedText(key);
    wipeDecryptedText(inner);
    wipeDecryptedText(outer);
    return mac;
}

// The key with every hexadecimal digit changed (its lowest bit flipped).
std::string wrongKey(std::string key)
{
    for (char& c : key) {
        const int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        c = "0123456789ABCDEF"[value ^ 1];
    }
    return key;
}

std::string damaged(std::string cipher, GEN_damage damage)
{
    if (damage == GEN_damage::TRUNCATE) {
        std::size_t keep = cipher.size() / 2;
        cipher.resize(keep - keep % 4);
    }
    return cipher;
}

}  // namespace

GEN_keys::GEN_keys() : file_(builtinAesKeyText()), container_(cardpackKeyText())
{
    if (!isValidAesKeyText(file_))
        throw GEN_error(std::string("the setting ") + kAesKeyVariable + " is not a key of 32, 48 or 64 hexadecimal digits");
    if (!isValidAesKeyText(container_))
        throw GEN_error(std::string("the setting ") + kCardpackKeyVariable +
                        " is not a key of 32, 48 or 64 hexadecimal digits");
}

GEN_keys::~GEN_keys()
{
    wipeDecryptedText(file_);
    wipeDecryptedText(container_);
}

std::string encryptText(const std::string& plain, const std::string& key, GEN_damage damage)
{
    TKI_crypto_aes aes;
    std::string used = damage == GEN_damage::WRONG_KEY ? wrongKey(key) : key;
    const bool refused = aes.setKey(used);
    // The IV is derived from the key and the text: the same text gives the same bytes, and
    // distinct texts get unrelated IVs, as drawn ones would be.
    const std::string iv = hmacSha256(used, plain).substr(0, 16);
    wipeDecryptedText(used);
    std::string cipher;
    if (refused || !aes.encrypt(plain, reinterpret_cast<const unsigned char*>(iv.data()), cipher))
        throw GEN_error("a text could not be encrypted");
    return damaged(cipher, damage);
}

std::string cardpackText(const std::string& title, const std::vector<GEN_cardpackFile>& files, const GEN_keys& keys,
                         GEN_damage damage)
{
    std::string container = "DECK=\"" + title + "\"\n";
    for (const GEN_cardpackFile& file : files) {
        container += "<<<FILE flag=\"false\" name=\"" + file.name + "\" path=\"cardpack\\" + file.fileName + "\"\n";
        container += encryptText(file.text, keys.fileKey(), GEN_damage::NONE) + "\n<<</FILE>>>\n";
    }
    container += "<<</DECK>>>\n";
    std::string cipher = encryptText(container, keys.containerKey(), damage);
    wipeDecryptedText(container);
    return cipher;
}

GEN_chunking GEN_chunking::parse(const std::string& text)
{
    GEN_chunking chunking;
    const bool divided = text.compare(0, 6, "total/") == 0;
    int value = 0;
    const GEN_field field{divided ? text.substr(6) : text, false};
    try {
        value = fieldInt(field, "--chunk: ", "the chunk length");
    } catch (const GEN_error&) {
        throw GEN_error("--chunk takes a number of bytes or total/K, not " + text);
    }
    if (value < 1) throw GEN_error("--chunk takes a positive number, not " + text);
    if (divided) chunking.divisor = static_cast<unsigned>(value);
    else chunking.bytes = static_cast<unsigned>(value);
    return chunking;
}

unsigned GEN_chunking::lengthFor(std::size_t total) const
{
    if (divisor == 0) return bytes;
    const std::size_t length = (total + divisor - 1) / divisor;
    return length == 0 ? 1u : static_cast<unsigned>(length);
}

std::string embeddedSourceText(const std::string& deckName, const std::string& specName,
                               const std::vector<GEN_embeddedText>& texts)
{
    std::ostringstream out;
    out << "// Generated by tesk_gen from " << specName << " for the deck " << deckName << "; do not edit.\n"
        << "// The embedded data of the deck (see " << deckName << "_ids.h); the same inputs give the\n"
        << "// same bytes.\n"
        << "#include \"" << deckName << "_ids.h\"\n\n"
        << "namespace " << deckName << " {\nnamespace {\n\n";
    for (const GEN_embeddedText& t : texts) {
        out << "const char* " << t.field << "Chunks[] = {\n";
        for (std::size_t at = 0; at < t.text.size(); at += t.chunkLength)
            out << "    \"" << t.text.substr(at, t.chunkLength) << "\",\n";
        if (t.text.empty()) out << "    \"\",\n";
        out << "};\n\n";
    }
    out << "}  // namespace\n\n";
    for (const GEN_embeddedText& t : texts)
        out << "const t_embeddedData " << t.field << " = {" << t.text.size() << "u, " << t.chunkLength << "u, "
            << t.field << "Chunks};\n";
    out << "\n}  // namespace " << deckName << "\n";
    return out.str();
}
