#pragma once
// The texts that the named memory buffers, the binary states, the copy between buffers, the
// description of the FMI binary state and the text dump of variables log and report. Reports are catalogue entries 241
// (warning) and 244 (fatal) with these texts as their argument.
#include <cstdint>
#include <string>

// "Reading variables from memory buffer \"<name>\"" and its binary twin.
std::string bufferReadingText(const std::string& name);
std::string binaryBufferReadingText(const std::string& name);
// "Memory buffer <name> not found" and "Binary memory buffer <name> not found".
std::string bufferNotFoundText(const std::string& name);
std::string binaryBufferNotFoundText(const std::string& name);
// "Deleting state from binary memory buffer \"<name>\"".
std::string binaryBufferDeletingText(const std::string& name);
// Warning 241 of bytes refused as a binary state; nothing is stored.
std::string binaryBytesRefusedText(const std::string& name, const std::string& reason);

// The two log lines around the description of the binary state.
constexpr const char* binaryStateInfoStartText =
    "Generating FMI binary state information since FMI_FORCE_BINARY_STATE=TRUE in this experiment...";
constexpr const char* binaryStateInfoEndText = "Generating FMI binary state information finished.";

// The copy between buffers: the two refusals naming a format's word, the log lines and the
// failure after the copy.
std::string copyInputFormatText(int format);
std::string copyOutputFormatText(int format);
std::string copyStartText(const std::string& source, const std::string& target);
constexpr const char* copyEndText = "End of copying variables from memory buffer.";
std::string copyFailedText(const std::string& target);
// The statement name in warning 241 of a format code outside 1..8.
constexpr const char* copyCaller = "COPY_VARS()";

// "Saved variables to file \"<name>\" (<n> variables, format: ASCII)": the dump's line, with a
// blank after the comma (the general writer's has none).
std::string dumpSavedText(const std::string& name, int count);
