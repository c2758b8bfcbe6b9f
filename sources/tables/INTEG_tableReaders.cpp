/*
 * Checks the axes and counts that table readers obtain and converts stream tokens to reals. A
 * count can be tested with checkPointCount before storage is reserved for it, using
 * streamCharactersLeft to see whether the input could hold that many numbers. Order violations go
 * straight to the table's top class, while bad counts and bad numbers come back as an error text
 * for the caller to report.
 */
#include "tables/INTEG_tableReaders.h"

#include <climits>

#include "core/TKI_numberText.h"
#include "core/TKI_streamReaders.h"
#include "tables/INTEG_table.h"

namespace {

const int kAxisOrderCode = 663;
const char* const kNoLineText = "<not-available>";

}  // namespace

bool nodeKeepsOrder(int i, double node, double previous, bool& ascending)
{
    if (i < 2) return true;
    if (i == 2) {
        if (node == previous) return false;
        ascending = node > previous;
        return true;
    }
    // The negated form matters for NaN: both comparisons are then false and the node passes,
    // whereas testing node > previous would reject it. When rising, 2 after 2 fails because 2 >=
    // 2.
    return !(ascending ? previous >= node : node >= previous);
}

void reportAxisOrder(INTEG_table& table, int axis, const std::string& name, const std::string& line,
                     double node, double previous)
{
    table.topClass()->runErrReport(kAxisOrderCode, axis, name.c_str(), line.c_str(), node, previous);
}

bool checkAxisOrder(INTEG_table& table, const std::vector<double>& nodes,
                    const std::string& fileName, int axis, bool& ascending)
{
    if (!table.m_orderedAxesRead) return true;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        // The rule counts nodes from 1, so index 1 is passed as ordinal 2, the step that sets the
        // direction.
        if (!nodeKeepsOrder(static_cast<int>(i) + 1, nodes[i], nodes[i - 1], ascending)) {
            reportAxisOrder(table, axis, fileName, kNoLineText, nodes[i], nodes[i - 1]);
            return false;
        }
    }
    return true;
}

void setAxisDirection(const std::vector<double>& nodes, bool& ascending)
{
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        // Leading repeats are passed over: 5, 5, 7 is rising.
        if (nodes[i] != nodes[0]) {
            ascending = nodes[i] > nodes[0];
            return;
        }
    }
}

long long streamCharactersLeft(std::istream& stream)
{
    // At end of input nothing is left, which is a definite 0; another failure gives -1, meaning
    // unknown.
    if (!stream.good()) return stream.eof() ? 0 : -1;
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1)) return -1;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // The state is cleared before seeking back, since a failed seek to the end would otherwise
    // block the return to the old position.
    stream.clear();
    stream.seekg(here);
    if (end == std::istream::pos_type(-1)) return -1;
    return static_cast<long long>(end - here);
}

bool checkPointCount(std::istream& stream, long long count, double valuesPerNode,
                     double tokensPerNode, double tokensAfter, char axis, std::string& error)
{
    // In doubles: the products of three int counts do not fit into 64 bits.
    const double n = static_cast<double>(count);
    // For example, 50000 nodes with 50000 values each make 2.5e9, above INT_MAX, and are refused.
    bool valid = count >= 0 && n * valuesPerNode <= INT_MAX;
    if (valid) {
        // k numbers need at least 2k - 1 characters: one each and a separator between them.
        const long long left = streamCharactersLeft(stream);
        // Nine characters, as in "1 2 3 4 5", allow (9 + 1) / 2 = 5 numbers, so a sixth is
        // refused. An unknown length passes.
        valid = left < 0 || n * tokensPerNode + tokensAfter <= static_cast<double>((left + 1) / 2);
    }
    if (!valid)
        error = "Invalid number of points " + std::to_string(count) + " in axis " + std::string(1, axis);
    return valid;
}

bool readStreamRealLoud(std::istream* stream, double& value, std::string& error,
                        const std::string& context)
{
    if (stream == nullptr) return false;
    // A failed conversion therefore leaves 0, while a null stream leaves value and error
    // untouched.
    value = 0.0;
    std::string token;
    readStreamToken(stream, token, error, context);
    if (token.empty()) {
        error = "Cannot convert to double an empty string";
        return false;
    }
    double converted = 0.0;
    if (!parseReal(token.c_str(), converted)) {
        error = "Cannot convert to double " + token;
        return false;
    }
    value = converted;
    return true;
}
