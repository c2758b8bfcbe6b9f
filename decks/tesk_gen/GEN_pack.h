#pragma once
// Encryption and packing of a deck's embedded data with the runtime's own AES and Base64:
// - the symbol table and every file of the cardpack are encrypted with the runtime's AES key
//   (builtinAesKeyText, the ZELINT_AES_KEY setting), the cardpack container as a whole with the
//   cardpack key (cardpackKeyText, the ZELINT_CARDPACK_KEY setting); both key texts must have 32,
//   48 or 64 hexadecimal digits. The IV of each encryption is the first 16 bytes of the
//   HMAC-SHA-256 of the plain text under the key, so that the same inputs always give the same
//   bytes while distinct texts under one key never share an IV.
// - a cipher text is one unbroken Base64 line (a line break would end its decoding);
// - the container, with LF line ends:
//       DECK="<title>"
//       <<<FILE flag="false" name="<name>" path="cardpack\<file name>"
//       <Base64 of the encrypted file>
//       <<</FILE>>>
//       ...
//       <<</DECK>>>
// - NAME_embedded.cpp serves each text in chunks of a fixed length (the last chunk holds the
//   rest) for the model's gst, gsi and gcs hooks.
// Broken data for negative tests: WRONG_KEY encrypts the symbol table and the container with a
// key that differs from the right one in every digit; TRUNCATE keeps the first half of their
// Base64 texts (a whole number of Base64 groups).
#include <string>
#include <vector>

enum class GEN_damage { NONE, WRONG_KEY, TRUNCATE };

// The two key texts, read from the runtime's settings and wiped when released.
class GEN_keys {
public:
    // Throws GEN_error naming the setting whose value is not a key (never the value itself).
    GEN_keys();
    ~GEN_keys();
    GEN_keys(const GEN_keys&) = delete;
    GEN_keys& operator=(const GEN_keys&) = delete;
    const std::string& fileKey() const { return file_; }
    const std::string& containerKey() const { return container_; }

private:
    std::string file_;
    std::string container_;
};

// The Base64 cipher text of `plain` under the key, damaged as asked.
std::string encryptText(const std::string& plain, const std::string& key, GEN_damage damage);

struct GEN_cardpackFile {
    std::string name;      // the name readers ask for ("tmp_deck_configuration")
    std::string fileName;  // shown in the section's path, "cardpack\<fileName>"
    std::string text;      // plain
};

// The Base64 cipher text of the whole cardpack, the container damaged as asked.
std::string cardpackText(const std::string& title, const std::vector<GEN_cardpackFile>& files, const GEN_keys& keys,
                         GEN_damage damage);

// The chunk length: a fixed number of bytes, or the total divided by a number of chunks
// ("total/4", rounded up). Throws GEN_error for a text that is neither.
struct GEN_chunking {
    unsigned bytes = 4096;
    unsigned divisor = 0;
    static GEN_chunking parse(const std::string& text);
    unsigned lengthFor(std::size_t total) const;
};

struct GEN_embeddedText {
    const char* field;  // symbolTable, sparsityRecord or cardpack
    std::string text;
    unsigned chunkLength;
};

// The source of NAME_embedded.cpp.
std::string embeddedSourceText(const std::string& deckName, const std::string& specName,
                               const std::vector<GEN_embeddedText>& texts);
