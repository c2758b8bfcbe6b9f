/*
 * Builds the message block of the engine tables from the caller's texts and numbers and hands it
 * to the print channel, and holds the CONVEDP words behind the switches. JTHERRP fits both texts
 * to their widths, then printMessage formats the whole block before writing it in one call. The
 * switches are read afresh at each call, so a change to CONVEDP takes effect at once. JTHERRP
 * prints whatever printSwitch says.
 */
#include "tables/ENG_conventions.h"

#include <algorithm>

#include "tables/ENG_engineTables.h"
#include "tables/ENG_printChannel.h"

extern "C" {
ZELINT_API std::int32_t CONVEDP[16] = {};
}

namespace eng {

namespace {

const std::string kIndent(15, ' ');

std::string padded(const std::string& text, std::size_t width)
{
    std::string result = text.substr(0, width);
    result.resize(width, ' ');
    return result;
}

}  // namespace

bool warnExtrapolationSwitch() { return isTrue(CONVEDP[6]); }
bool keepCellSwitch() { return isTrue(CONVEDP[7]); }
bool printSwitch() { return isTrue(CONVEDP[9]); }

std::string fixedText(const char* text, std::int64_t length, std::size_t width)
{
    std::string result;
    // The minimum is taken in 64 bits before the cast, so a long length is cut to the width and a
    // negative one never becomes a huge count.
    if (text != nullptr && length > 0)
        result.assign(text, static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(width))));
    result.resize(width, ' ');
    return result;
}

std::string fortranInteger(std::int32_t value, int width)
{
    std::string digits = std::to_string(value);
    // The sign takes a place too: in width 2, -5 fits, while 100 and -12 both give "**".
    if (static_cast<int>(digits.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

std::string messageBlock(const std::string& name, std::int32_t errorNumber, const std::string& message,
                         std::int32_t status)
{
    return "\n\n\n ***  JTHERRP : FONCTIONNEMENT INCORRECT DANS LE SOUS-PROGRAMME " + padded(name, kNameWidth) +
           "  (" + fortranInteger(errorNumber, 2) + ")  ***\n" + kIndent + padded(message, kMessageWidth) + "\n" +
           kIndent + "(IOK = " + fortranInteger(status, 2) + ")\n";
}

void printMessage(const std::string& name, std::int32_t errorNumber, const std::string& message,
                  std::int32_t status)
{
    printChannelWriteBlock(messageBlock(name, errorNumber, message, status));
}

}  // namespace eng

extern "C" {

ZELINT_API void FREDIRECT(const char* name, std::int64_t nameLength)
{
    std::string path;
    if (name != nullptr && nameLength > 0) {
        const char* end = name + nameLength;
        path.assign(name, std::find(name, end, '\0'));
    }
    // For an empty or all-blank name the search gives npos, and npos + 1 wraps to 0, so the whole
    // path is erased.
    path.erase(path.find_last_not_of(' ') + 1);
    ENG_printChannel::instance().redirect(path);
}

ZELINT_API void FCLOSEREDIRECT(void)
{
    ENG_printChannel::instance().close();
}

ZELINT_API void JTHERRP(const char* name, std::int64_t nameLength, const char* message, std::int64_t messageLength,
                        const std::int32_t* errorNumber, const std::int32_t* status)
{
    eng::printMessage(eng::fixedText(name, nameLength, eng::kNameWidth),
                      *errorNumber, eng::fixedText(message, messageLength, eng::kMessageWidth), *status);
}

}
