/*
 * Parses the two text formats of sparse test matrices into plain vectors. The Harwell-Boeing path
 * reads the header first, because the line counts and edit descriptors found there decide how the
 * pointer, index, value and right-hand-side blocks are cut up; those blocks are then taken from
 * the stream in file order. The Matrix-Market path goes straight to triples. Indices stay 1-based
 * throughout, and a missing file or a block that ends early throws std::runtime_error.
 */
#include "MA28_matrixFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ma28test {

namespace {

// A Fortran edit descriptor of a Harwell-Boeing header: "(17I3)", "(5E15.8)", "(1P,3E26.18)".
struct FieldFormat {
    int perLine = 0;
    int width = 0;
};

// A scale factor before a comma is dropped and what remains is split at the edit letter:
// "(1P,3E26.18)" becomes "(3E26.18)", so perLine is 3 and stoi stops at the point to give width
// 26. Blanks and case don't matter.
FieldFormat parseFormat(std::string text)
{
    std::string t;
    for (char c : text) {
        if (c != ' ') t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::size_t comma = t.find(',');
    if (comma != std::string::npos) t = "(" + t.substr(comma + 1);
    const std::size_t letter = t.find_first_of("IEDFG");
    if (t.size() < 3 || t[0] != '(' || letter == std::string::npos) {
        throw std::runtime_error("unknown format " + text);
    }
    FieldFormat f;
    f.perLine = std::stoi(t.substr(1, letter - 1));
    f.width = std::stoi(t.substr(letter + 1));
    return f;
}

// Cuts by column position, not by blanks, since Fortran fields may touch. With 17 fields per line
// and count 20, the first line gives 17 fields and the second 3.
std::vector<std::string> readFields(std::istream& in, int lines, const FieldFormat& f, std::size_t count)
{
    std::vector<std::string> fields;
    std::string line;
    for (int k = 0; k < lines && fields.size() < count; ++k) {
        if (!std::getline(in, line)) throw std::runtime_error("Harwell-Boeing file ends early");
        for (int p = 0; p < f.perLine && fields.size() < count; ++p) {
            const std::size_t from = static_cast<std::size_t>(p * f.width);
            // A line may stop before perLine fields; the total is checked after the loop.
            if (from >= line.size()) break;
            fields.push_back(line.substr(from, static_cast<std::size_t>(f.width)));
        }
    }
    if (fields.size() != count) throw std::runtime_error("Harwell-Boeing block too short");
    return fields;
}

double fortranReal(std::string text)
{
    // strtod knows no D exponent, so 1.5D+02 has to become 1.5E+02 to be read as 150.
    std::replace(text.begin(), text.end(), 'D', 'E');
    std::replace(text.begin(), text.end(), 'd', 'E');
    return std::strtod(text.c_str(), nullptr);
}

// Fields count from 0, so field 1 starts at character 14. A field beyond the end of the line reads
// as 0, which lets a header leave out the right-hand-side count.
int headerInt(const std::string& line, int field, int width = 14)
{
    const std::size_t from = static_cast<std::size_t>(field * width);
    if (from >= line.size()) return 0;
    return std::atoi(line.substr(from, static_cast<std::size_t>(width)).c_str());
}

}  // namespace

HarwellBoeing readHarwellBoeing(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string title, counts, sizes, formats;
    std::getline(in, title);
    std::getline(in, counts);
    std::getline(in, sizes);
    std::getline(in, formats);
    HarwellBoeing hb;
    const int ptrcrd = headerInt(counts, 1);
    const int indcrd = headerInt(counts, 2);
    const int valcrd = headerInt(counts, 3);
    const int rhscrd = headerInt(counts, 4);
    hb.type = sizes.substr(0, 3);
    hb.nrow = std::atoi(sizes.substr(14, 14).c_str());
    hb.ncol = std::atoi(sizes.substr(28, 14).c_str());
    const int nnz = std::atoi(sizes.substr(42, 14).c_str());
    const FieldFormat ptrFormat = parseFormat(formats.substr(0, 16));
    const FieldFormat indFormat = parseFormat(formats.substr(16, 16));
    const FieldFormat valFormat = parseFormat(formats.substr(32, 20));
    int nrhs = 0;
    // The extra header line exists only with a right-hand-side block and must be consumed before
    // the pointers are read.
    if (rhscrd > 0) {
        std::string rhsLine;
        std::getline(in, rhsLine);
        if (rhsLine.empty() || std::toupper(static_cast<unsigned char>(rhsLine[0])) != 'F') {
            throw std::runtime_error("only full right-hand sides are read");
        }
        nrhs = headerInt(rhsLine, 1);
    }
    for (const std::string& s : readFields(in, ptrcrd, ptrFormat, static_cast<std::size_t>(hb.ncol + 1))) {
        hb.colptr.push_back(std::atoi(s.c_str()));
    }
    for (const std::string& s : readFields(in, indcrd, indFormat, static_cast<std::size_t>(nnz))) {
        hb.rowind.push_back(std::atoi(s.c_str()));
    }
    for (const std::string& s : readFields(in, valcrd, valFormat, static_cast<std::size_t>(nnz))) {
        hb.values.push_back(fortranReal(s));
    }
    if (nrhs > 0) {
        const FieldFormat rhsFormat = parseFormat(formats.substr(52, 20));
        // Only nrow values are taken, so further right-hand sides stay unread.
        for (const std::string& s : readFields(in, rhscrd, rhsFormat, static_cast<std::size_t>(hb.nrow))) {
            hb.rhs.push_back(fortranReal(s));
        }
    }
    return hb;
}

Triplets toTriplets(const HarwellBoeing& hb)
{
    Triplets t;
    t.n = hb.nrow;
    for (int c = 1; c <= hb.ncol; ++c) {
        // Pointers {1, 3, 4} give column 1 the entries 1 and 2, and column 2 the entry 3.
        for (int k = hb.colptr[c - 1]; k < hb.colptr[c]; ++k) {
            t.add(hb.rowind[k - 1], c, hb.values[k - 1]);
        }
    }
    return t;
}

Triplets readMatrixMarket(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    std::getline(in, line);
    const bool symmetric = line.find("symmetric") != std::string::npos;
    if (line.find("coordinate") == std::string::npos || line.find("real") == std::string::npos) {
        throw std::runtime_error("not a real coordinate matrix: " + path);
    }
    // The loop ends with the size line already in the variable, so it is parsed from there and not
    // from the stream.
    while (std::getline(in, line) && !line.empty() && line[0] == '%') {
    }
    std::istringstream sizes(line);
    int rows = 0, cols = 0, entries = 0;
    sizes >> rows >> cols >> entries;
    Triplets t;
    t.n = rows;
    for (int k = 0; k < entries; ++k) {
        int r = 0, c = 0;
        double v = 0.0;
        in >> r >> c >> v;
        t.add(r, c, v);
        // A symmetric file stores one triangle. The diagonal is not mirrored, as duplicates would
        // add up.
        if (symmetric && r != c) t.add(c, r, v);
    }
    if (!in) throw std::runtime_error("Matrix-Market file ends early: " + path);
    return t;
}

std::string generatedMatrix(const std::string& name) { return std::string(SPARSE_MATRIX_DIR) + "/" + name + ".mtx"; }

std::string harwellBoeingSample(const std::string& name) { return std::string(HARWELL_BOEING_DIR) + "/" + name; }

}  // namespace ma28test
