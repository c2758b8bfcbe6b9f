// The brace-list reader behind the array setters: one pass over the text with a size and an
// increment per nesting level (a level counts its groups only until its first group closes).
// Every later group of a level must hold as many items as the first: the product of the sizes
// alone would take {{1,2},{3},{4,5,6}} for a 3 x 2 array.
#include "solver/INTEG_arrayValueText.h"

#include <cstddef>

#include "core/TKI_utf8.h"

namespace {

bool isBlank(char c) { return isSpaceChar(static_cast<unsigned char>(c)); }

struct t_level {
    int size = 0;
    int increment = 1;
    // Items (elements or groups) of the group open at this level so far.
    int items = 0;
};

class BraceListReader {
public:
    explicit BraceListReader(const std::string& text) : m_text(text) {}

    bool read(std::vector<std::string>& elements, std::vector<int>& sizes)
    {
        std::size_t at = 0;
        // The leading braces open one level each.
        for (; at < m_text.size(); ++at) {
            if (isBlank(m_text[at])) continue;
            if (m_text[at] != '{') break;
            m_levels.emplace_back();
            m_current = static_cast<long>(m_levels.size()) - 1;
            m_lastMark = '{';
        }
        for (; at < m_text.size(); ++at) {
            if (!step(at)) return false;
        }
        // Every level closed: a list that stops early ("{1,2") is not a list of what it holds.
        if (m_current != -1 || m_elementOpen || m_inQuote) return false;
        long product = m_levels.empty() ? 0 : 1;
        for (const t_level& level : m_levels) product *= level.size;
        if (product == 0 || product != static_cast<long>(m_elements.size())) return false;
        elements = std::move(m_elements);
        for (const t_level& level : m_levels) sizes.push_back(level.size);
        return true;
    }

private:
    bool step(std::size_t at)
    {
        const char c = m_text[at];
        if (m_inQuote) {
            if (c == '"' && m_text[at - 1] != '\\') m_inQuote = false;
            return true;
        }
        switch (c) {
        case '{':
            endElement(at);
            if (!currentLevel()) return false;
            m_levels[static_cast<std::size_t>(m_current)].size +=
                m_levels[static_cast<std::size_t>(m_current)].increment;
            ++m_current;
            if (currentLevel()) m_levels[static_cast<std::size_t>(m_current)].items = 0;
            m_lastMark = '{';
            return true;
        case '}':
        case ',': {
            const bool open = m_elementOpen;
            if (!open && (m_lastMark == '{' || m_lastMark == ',')) return false;
            endElement(at);
            if (!currentLevel()) return false;
            t_level& level = m_levels[static_cast<std::size_t>(m_current)];
            if (c == '}') {
                // A later group of the level holds as many items as its first one.
                if (level.increment == 0 && level.items != level.size) return false;
                level.size += level.increment;
                level.increment = 0;
                --m_current;
                if (currentLevel()) ++m_levels[static_cast<std::size_t>(m_current)].items;
            } else if (open) {
                level.size += level.increment;
            }
            m_lastMark = c;
            return true;
        }
        default:
            if (m_elementOpen) {
                if (c == '"') m_inQuote = true;
                return true;
            }
            if (isBlank(c)) return true;
            if (m_lastMark == '}') return false;
            m_elementOpen = true;
            m_elementStart = at;
            if (c == '"') m_inQuote = true;
            return true;
        }
    }

    bool currentLevel() const
    {
        return m_current >= 0 && m_current < static_cast<long>(m_levels.size());
    }

    // Ends the open element just before `at`.
    void endElement(std::size_t at)
    {
        if (!m_elementOpen) return;
        m_elementOpen = false;
        std::size_t end = at;
        while (end > m_elementStart && isBlank(m_text[end - 1])) --end;
        std::string element = m_text.substr(m_elementStart, end - m_elementStart);
        if (!element.empty() && element[0] == '"')
            element = element.size() >= 2 ? element.substr(1, element.size() - 2) : std::string();
        m_elements.push_back(std::move(element));
        if (currentLevel()) ++m_levels[static_cast<std::size_t>(m_current)].items;
    }

    const std::string& m_text;
    std::vector<t_level> m_levels;
    long m_current = -1;
    char m_lastMark = '\0';
    bool m_elementOpen = false;
    bool m_inQuote = false;
    std::size_t m_elementStart = 0;
    std::vector<std::string> m_elements;
};

}  // namespace

bool splitArrayValueText(const std::string& text, std::vector<std::string>& elements,
                         std::vector<int>& levelSizes)
{
    elements.clear();
    levelSizes.clear();
    return BraceListReader(text).read(elements, levelSizes);
}
