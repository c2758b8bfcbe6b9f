/*
 * Keeps two process-wide maps, one of input file entries by normalized name and one of parsed
 * matrices by text or digest. A matrix text becomes a key, is looked up, and is parsed only on a
 * miss. Callers receive pointers into the cached vectors; these stay valid because map nodes do
 * not move and nothing here erases them.
 */
#include "core/TKI_usedInputFiles.h"

#include <iterator>

#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_sha2.h"
#include "deckfiles/TKI_deckFileStore.h"

namespace {

struct ParsedMatrix {
    int rows = 0;
    int columns = 0;
    std::vector<double> values;
};

std::map<std::string, ParsedMatrix>& parsedMatrixCache()
{
    static std::map<std::string, ParsedMatrix> cache;
    return cache;
}

// Texts up to this length are their own cache key; longer ones are keyed by their digest.
const std::size_t kLongestLiteralKey = 250;

std::string matrixKey(const std::string& text)
{
    return text.size() <= kLongestLiteralKey ? text : sha256HexText(text.c_str());
}

// The number rule of parseReal, without its decimal-separator message.
bool parseElement(const std::string& element, double& value)
{
    return parseReal(element.c_str(), value, false);
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// `columns` is the count every row must have, or 0 when the first row sets it.
bool parseMatrix(const std::string& text, int columns, ParsedMatrix& matrix)
{
    if (text.size() < 2) return false;
    std::size_t last = text.size();
    while (last > 0 && isBlankOrTab(text[last - 1])) --last;
    if (last <= 1) return false;  // nothing, or the last character stands at the very start
    const char lastChar = text[last - 1];
    if (lastChar == ',' || lastChar == ';') return false;

    int rows = 0;
    int inRow = 0;
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the text closes the last element
    // and row. "1,2;3,4" gives the values 1, 2, 3, 4 with 2 rows and 2 columns.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text[i] != ',' && text[i] != ';') continue;
        std::size_t b = start;
        std::size_t e = i;
        while (b < e && text[b] == ' ') ++b;
        while (e > b && text[e - 1] == ' ') --e;
        // An element with nothing but spaces, as in "1,,2", fails the whole text. Tabs are not
        // trimmed here and reach parseElement.
        if (b == e) return false;
        double value = 0.0;
        if (!parseElement(text.substr(b, e - b), value)) return false;
        matrix.values.push_back(value);
        ++inRow;
        if (atEnd || text[i] == ';') {
            // With 0 passed in, the first row sets the count: "1,2;3" fails at the end, where
            // inRow is 1 and columns is 2.
            if (columns != 0 && inRow != columns) return false;
            columns = inRow;
            ++rows;
            inRow = 0;
        }
        start = i + 1;
    }
    matrix.rows = rows;
    matrix.columns = columns;
    return true;
}

}  // namespace

TKI_usedInputFileMap& usedInputFileRegistry()
{
    static TKI_usedInputFileMap registry;
    return registry;
}

bool registerUsedInputFile(const std::string& name, const std::string& path)
{
    TKI_deckFileEntry entry;
    entry.name = name;
    entry.path = path;
    normalizePathSeparators(entry.name);
    normalizePathSeparators(entry.path);
    // Copied after the separators are normalized, so names differing only in them share one entry,
    // and before the move below, which may empty entry.name.
    const std::string key = entry.name;
    usedInputFileRegistry().emplace(key, std::move(entry));
    return true;
}

std::string usedInputFileName(int position)
{
    const TKI_usedInputFileMap& registry = usedInputFileRegistry();
    if (position < 0 || static_cast<std::size_t>(position) >= registry.size()) return std::string();
    // Map iterators step one by one, so the cost grows with the position.
    return std::next(registry.begin(), position)->first;
}

bool parseMatrixText(const std::string& text, int& rows, int& columns, std::vector<double>*& values)
{
    values = nullptr;
    // A zero byte cannot stand in a matrix text (and would cut the digest short).
    if (text.find('\0') != std::string::npos) return false;
    const std::string key = matrixKey(text);
    auto& cache = parsedMatrixCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        ParsedMatrix matrix;
        // Parsing fills a local matrix and takes columns by value, so a failure leaves no partial
        // entry and does not touch the caller's counts.
        if (!parseMatrix(text, columns, matrix)) return false;
        it = cache.emplace(key, std::move(matrix)).first;
    }
    rows = it->second.rows;
    columns = it->second.columns;
    // Points at the cached vector itself: a write through it is seen by later lookups of the same
    // key.
    values = &it->second.values;
    return true;
}

bool findParsedMatrix(const std::string& key, int& rows, int& columns, std::vector<double>*& values)
{
    values = nullptr;
    auto& cache = parsedMatrixCache();
    const auto it = cache.find(key);
    if (it == cache.end()) return false;
    rows = it->second.rows;
    columns = it->second.columns;
    values = &it->second.values;
    return true;
}

bool isCardpackLoaded() { return TKI_deckFileStore::size() > 0; }
