/*
 * Keeps a saved state as text in one multimap and renders it either as a readable listing or as
 * the lines of a state file. Variables and state lines share the map, and only the form of the key
 * tells them apart when fmiText decides between "key= value" and plain joining.
 */
#include "MVC/MVC_memoryBuffer.h"

#include <iterator>

#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_variableLines.h"
#include "core/TKI_value.h"

namespace {

// Whole keys are compared, so a component variable such as "PUMP.TIME" stays in the text.
bool isLeftOutOfFmiText(const std::string& key)
{
    return key == "TIME" || key == "TSTOP" || key == "CINT";
}

}  // namespace

bool isStateLineKey(const std::string& key)
{
    return key == std::string(stateWhenKeyword) + " " || key == std::string(stateTimeEventKeyword) + " ";
}

void MVC_memoryBuffer::addVariable(const std::string& name, const std::string& value,
                                   const std::string& units, int type)
{
    // A multimap accepts every insertion: adding a name twice gives two entries and does not
    // replace the first value.
    m_entries.emplace(name, t_memoryBufferValue{value, units, type});
}

void MVC_memoryBuffer::addStateLines(const std::vector<std::string>& lines,
                                     const std::string& keyword)
{
    if (lines.empty() || lines.front() == stateNoLines) return;
    const std::size_t keyLength = keyword.size() + 1;
    for (const std::string& line : lines) {
        // With the keyword "@TIME_EVENT" (11 characters) the key is 12 long, so "@TIME_EVENT 2.5"
        // splits into "@TIME_EVENT " and "2.5".
        const std::string key = line.substr(0, keyLength);
        // The length test keeps substr from throwing on a line shorter than the key.
        const std::string rest = line.size() > keyLength ? line.substr(keyLength) : std::string();
        m_entries.emplace(key, t_memoryBufferValue{rest, std::string(), 0});
    }
}

std::string MVC_memoryBuffer::listing(const std::string& name) const
{
    std::string text =
        "Buffer " + name + " contains " + std::to_string(m_entries.size()) + " variables with values:\n";
    for (const auto& entry : m_entries) {
        const t_memoryBufferValue& held = entry.second;
        text += "  " + entry.first + "= " + held.value + " (" + (held.units.empty() ? "-" : held.units) +
                ")\n";
    }
    return text;
}

std::string MVC_memoryBuffer::fmiText() const
{
    std::string text;
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        const std::string& key = entry->first;
        const t_memoryBufferValue& held = entry->second;
        if (!isLeftOutOfFmiText(key)) {
            if (isStateLineKey(key)) {
                text += key + held.value;
            } else {
                const bool quoted = (held.type == STRING || held.type == FILEPATH) &&
                                    valueNeedsQuotes(held.value);
                text += key + "= " + (quoted ? quotedValueText(held.value) : held.value);
            }
            // The test looks at the buffer's last entry, even if that one is left out. With A = 1
            // and TSTOP = 10 the text is "A= 1", a line feed and the NUL.
            if (std::next(entry) != m_entries.end()) text += '\n';
        }
    }
    text += '\0';
    return text;
}
