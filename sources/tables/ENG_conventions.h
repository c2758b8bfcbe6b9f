#pragma once
// What the engine-table routines share inside the runtime: their logicals, the caller's
// fixed-length texts, the switches of CONVEDP and the message block they all print.
#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

// Logicals as the routines store them; any word whose lowest bit is 1 reads as true.
constexpr std::int32_t kTrue = -1;
constexpr std::int32_t kFalse = 0;
inline bool isTrue(std::int32_t word) { return (word & 1) != 0; }

// Widths of the routine name and of the message in a message block.
constexpr std::size_t kNameWidth = 6;
constexpr std::size_t kMessageWidth = 60;

// The switches of CONVEDP that the routines read (words 7, 8 and 10).
bool warnExtrapolationSwitch();
bool keepCellSwitch();
bool printSwitch();

// A caller's text of a fixed width: its first min(width, length) characters, padded with
// blanks to `width`. A null text or a length below 1 gives blanks only.
std::string fixedText(const char* text, std::int64_t length, std::size_t width);

// An integer right-aligned in a field of `width` characters; asterisks when it does not fit.
std::string fortranInteger(std::int32_t value, int width);

// The six lines of a message: three empty lines, the heading with the routine name (6
// characters) and the error number, the message (60 characters) and the status, each line
// ending in '\n'. Longer texts are cut, shorter ones padded with blanks.
std::string messageBlock(const std::string& name, std::int32_t errorNumber, const std::string& message,
                         std::int32_t status);

// Writes messageBlock(...) on the print channel in one write.
void printMessage(const std::string& name, std::int32_t errorNumber, const std::string& message,
                  std::int32_t status);

}  // namespace eng
