#include "core/TKI_streamReaders.h"

#include "core/TKI_numberText.h"

namespace {

using Traits = std::istream::traits_type;

bool isReaderWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool endsKey(int c) { return c == '=' || c == '\t' || c == '\n' || c == '\r'; }

void skipWhiteSpace(std::istream& stream)
{
    while (isReaderWhiteSpace(stream.peek())) {
        stream.get();
    }
}

// Appends characters to `token` up to the end of the input or the first character for which
// `ends` is true; that character is consumed.
void collectUntil(std::istream& stream, std::string& token, bool (*ends)(int))
{
    for (int c = stream.get(); c != Traits::eof() && !ends(c); c = stream.get()) {
        token.push_back(Traits::to_char_type(c));
    }
}

// Reads the token of a number reader. An empty token replaces the message with the empty-text
// failure of `typeName` and gives false.
bool readNumberToken(std::istream* stream, std::string& token, std::string& message,
                     const std::string& context, const char* typeName)
{
    readStreamToken(stream, token, message, context);
    if (token.empty()) {
        message = std::string("Cannot convert to ") + typeName + " an empty string";
        return false;
    }
    return true;
}

}  // namespace

bool readStreamToken(std::istream* stream, std::string& token, std::string& message,
                     const std::string& context)
{
    if (stream == nullptr) {
        return false;
    }
    token.clear();
    skipWhiteSpace(*stream);
    collectUntil(*stream, token, isReaderWhiteSpace);
    if (!token.empty()) {
        return true;
    }
    message += "Cannot find a token in " + context;
    return false;
}

bool readStreamTokenUntil(std::istream* stream, std::string& token, std::string& message,
                          const std::string& context)
{
    if (stream == nullptr) {
        return false;
    }
    token.clear();
    skipWhiteSpace(*stream);
    if (stream->peek() == '=') {
        stream->get();
    } else {
        collectUntil(*stream, token, endsKey);
    }
    if (!token.empty()) {
        return true;
    }
    message += "Cannot find a token separated by = or \t in " + context;
    return false;
}

bool readStreamString(std::istream* stream, std::string& text, std::string& message,
                      const std::string& context)
{
    if (stream == nullptr) {
        return false;
    }
    text.clear();
    skipWhiteSpace(*stream);
    if (stream->get() != '"') {
        message += "Cannot find a string in " + context;
        return false;
    }
    for (int c = stream->get(); c != Traits::eof() && c != '\n' && c != '\r'; c = stream->get()) {
        if (c == '"') {
            return true;
        }
        text.push_back(Traits::to_char_type(c));
    }
    message += "Cannot find the end of a string in " + context;
    return false;
}

bool readStreamInt(std::istream* stream, int& value, std::string& message,
                   const std::string& context)
{
    if (stream == nullptr) {
        return false;
    }
    value = 0;
    std::string token;
    if (!readNumberToken(stream, token, message, context, "int")) {
        return false;
    }
    // parseInt stores the number read from the token's start even when it fails; a token out
    // of the int range fails too (its value is the nearest limit).
    if (parseInt(token.c_str(), value)) {
        return true;
    }
    message = "Cannot convert to int " + token;
    return false;
}

bool readStreamReal(std::istream* stream, double& value, std::string& message,
                    const std::string& context)
{
    if (stream == nullptr) {
        return false;
    }
    value = 0.0;
    std::string token;
    if (!readNumberToken(stream, token, message, context, "double")) {
        return false;
    }
    // The reader's own message tells what failed; the decimal-separator text of parseReal is
    // not printed (no reader prints).
    double converted = 0.0;
    if (parseReal(token.c_str(), converted, false)) {
        value = converted;
        return true;
    }
    message = "Cannot convert to double " + token;
    return false;
}
