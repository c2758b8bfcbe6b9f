#pragma once
// The serialised form of an FMU state: an envelope around what the model's state holds (the
// model layer's binary state or its state text, whatever their inner layout), which says what
// the bytes are, whose they are and that they are whole and unchanged. All numbers are
// little-endian, without padding:
//
//   offset  size  content
//   0       8     "ZLFMUST" and a zero byte
//   8       4     envelope version, 1
//   12      4     form: 1 binary, 2 textual (what the model's part below is)
//   16      4     g, the length of the GUID
//   20      g     the FMU's GUID
//   20+g    4     L, the number of layout words
//   24+g    8L    the layout words (the model's counts, see INTEG_SlimSimulaHelper::stateLayout)
//   ...     8     c, the length of the instance's part
//   ...     c     the instance's part (where the running integration stood)
//   ...     8     p, the length of the model's part
//   ...     p     the model's part
//   ...     32    SHA-256 of every byte before it
//
// A binary state is handed out as these bytes; a textual one as their Base64 text followed by
// one zero byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fmustate {

constexpr std::uint32_t kBinaryForm = 1;
constexpr std::uint32_t kTextualForm = 2;

struct t_envelope {
    std::uint32_t form = kBinaryForm;
    std::string guid;
    std::vector<std::uint64_t> layout;
    std::string instancePart;
    std::string modelPart;
};

// Why bytes are no envelope.
enum class t_refusal {
    none,
    // Not an envelope at all (no magic, another version or form, lengths that cannot hold).
    notAState,
    // An envelope whose lengths add up to more or fewer bytes than were given.
    notWhole,
    // Whole, but the check does not match the bytes.
    changed
};

// The envelope's bytes.
std::string toBytes(const t_envelope& envelope);

// What the bytes of a refused envelope hold and what its lengths ask for (when they are read).
struct t_sizes {
    std::uint64_t held = 0;
    std::uint64_t expected = 0;
};

// The envelope of `size` bytes; anything else is refused (`envelope` unchanged), with the sizes
// (notWhole). Nothing is read beyond `size`.
t_refusal fromBytes(const char* bytes, std::size_t size, t_envelope& envelope, t_sizes& sizes);

// The textual form: the Base64 text of the bytes (without its zero byte), and back from the text
// up to its zero byte (within `size`): anything but a zero-terminated Base64 text of an envelope
// is refused (the sizes are those of the decoded bytes).
std::string toText(const t_envelope& envelope);
t_refusal fromText(const char* bytes, std::size_t size, t_envelope& envelope, t_sizes& sizes);

// Whether the bytes begin as an envelope does (its magic), whatever follows.
bool looksLikeBytes(const char* bytes, std::size_t size);

// Little-endian numbers appended to a byte string, and read back from a position; the readers
// answer false, moving nothing, when the bytes end first.
void appendU32(std::string& bytes, std::uint32_t value);
void appendU64(std::string& bytes, std::uint64_t value);
void appendDouble(std::string& bytes, double value);
bool readU32(const std::string& bytes, std::size_t& at, std::uint32_t& value);
bool readU64(const std::string& bytes, std::size_t& at, std::uint64_t& value);
bool readDouble(const std::string& bytes, std::size_t& at, double& value);

}  // namespace fmustate
