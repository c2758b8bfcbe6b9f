/*
 * Builds the message strings for reading, copying, deleting and dumping named memory buffers. Each
 * function joins its arguments with fixed words and returns a new string; logging or reporting it
 * is left to the caller. Format codes go through docuModeWord, which decides the word shown.
 */
#include "MVC/MVC_bufferTexts.h"

#include "MVC/MVC_stateFiles.h"

namespace {

// Encloses the text as it stands; quotes inside it are not escaped.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

}  // namespace

std::string bufferReadingText(const std::string& name)
{
    return "Reading variables from memory buffer " + quoted(name);
}

std::string binaryBufferReadingText(const std::string& name)
{
    return "Reading variables from binary memory buffer " + quoted(name);
}

// The name stands bare here, while the reading and deleting texts quote it.
std::string bufferNotFoundText(const std::string& name)
{
    return "Memory buffer " + name + " not found";
}

std::string binaryBufferNotFoundText(const std::string& name)
{
    return "Binary memory buffer " + name + " not found";
}

std::string binaryBufferDeletingText(const std::string& name)
{
    return "Deleting state from binary memory buffer " + quoted(name);
}

std::string binaryBytesRefusedText(const std::string& name, const std::string& reason)
{
    return "The bytes given for the binary memory buffer " + name + " are not a state of this model (" +
           reason + "), nothing is stored";
}

std::string copyInputFormatText(int format)
{
    return "Error: COPY_VARS function is not implemented for this kind of input format (" +
           docuModeWord(format) + ")";
}

std::string copyOutputFormatText(int format)
{
    return "Error: COPY_VARS function is not implemented for this kind of output format (" +
           docuModeWord(format) + ")";
}

std::string copyStartText(const std::string& source, const std::string& target)
{
    return "Copying variables from memory buffer " + quoted(source) + " to memory buffer " + quoted(target);
}

std::string copyFailedText(const std::string& target)
{
    return "Error copying memory buffer " + target + ".";
}

// The format word is fixed to that of T_TEXT; only the name and the count vary.
std::string dumpSavedText(const std::string& name, int count)
{
    return "Saved variables to file " + quoted(name) + " (" + std::to_string(count) + " variables, format: " +
           docuModeWord(T_TEXT) + ")";
}
