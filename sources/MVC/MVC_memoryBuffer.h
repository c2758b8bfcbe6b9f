#pragma once
// A state saved in memory as text (format T_MEMORY, a named text buffer of the model): entries
// of a key, a value text and a units text, in the byte order of their keys, entries with equal
// keys in the order they were added. Also the two texts a buffer is shown as.
//
// Rules a caller must know:
// - A variable entry holds the variable's name, its value as text and its units. A state line
//   ("@WHEN_INACTIVE ..." or "@TIME_EVENT ...") is kept as its keyword with the blank behind it
//   as key and the rest of the line as value, so that key + value gives the line back; any
//   number of entries may share such a key.
// - The FMI text writes a STRING or FILEPATH value quoted (quotes inside doubled) when the text
//   reader would not take it back whole as it stands (valueNeedsQuotes); every other value stands
//   as stored.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct t_memoryBufferValue {
    std::string value;
    std::string units;
    // The variable's type code (MDL_e_type); 0 for a state line.
    int type = 0;
};

// The key of a state line: exactly "@WHEN_INACTIVE " or "@TIME_EVENT ".
bool isStateLineKey(const std::string& key);

class MVC_memoryBuffer {
public:
    using t_entries = std::multimap<std::string, t_memoryBufferValue>;

    void addVariable(const std::string& name, const std::string& value, const std::string& units,
                     int type);
    // One entry per line, keyed by the keyword and the blank behind it (the line's first
    // keyword.size() + 1 characters); nothing for an empty list or one whose first line is
    // "NULL".
    void addStateLines(const std::vector<std::string>& lines, const std::string& keyword);

    const t_entries& entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }

    // "Buffer <name> contains <n> variables with values:\n" (n counts every entry), then per
    // entry "  " key "= " value " (" units ")" ("(-)" without units) and a line feed.
    std::string listing(const std::string& name) const;
    // The state as the lines of a text state file: TIME, TSTOP and CINT left out, a state line
    // as key + value, a variable as key "= " value; a line feed after each line but the one of
    // the buffer's last entry, and a NUL at the end that the text's length counts.
    std::string fmiText() const;

private:
    t_entries m_entries;
};
