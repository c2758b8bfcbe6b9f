// Printing a table into the run log: its nodes and values in a fixed plain-text layout.
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "tables/INTEG_table.h"

namespace {

const char* const kDbg1 = "DBG1";
const int kInvalidFormatCode = 243;
const int kPlainFormat = 1;

// Indexed by the dimension itself, so slot 0 is only a filler; the print wrappers pass 1, 2 or 3.
const char* const kHeading[4] = {"", "Printing 1D table ", "Printing 2D table ", "Printing 3D table "};

// The listed entries of a vector; those beyond it are not printed.
void list(std::ostringstream& out, const std::vector<double>& values, std::size_t first, std::size_t count,
          const char* after)
{
    // The second limit guards against a value vector shorter than the counts promise: with first =
    // 4, count = 4 and six values, only entries 4 and 5 are written.
    for (std::size_t k = first; k < first + count && k < values.size(); ++k) out << values[k] << after;
}

void axis(std::ostringstream& out, const char* letter, std::int32_t n, const std::vector<double>& nodes)
{
    out << letter << " " << n << "\n";
    list(out, nodes, 0, n > 0 ? static_cast<std::size_t>(n) : 0, " ");
    out << "\n";
}

}  // namespace

bool INTEG_table::printTable(int dimension, int format)
{
    logLine(kDbg1, kHeading[dimension]);
    if (!m_name.empty()) logLine(kDbg1, "type: " + type());
    if (m_nx == 0) {
        logLine(kDbg1, "Table is empty");
        return false;
    }
    // Tested after emptiness, so an empty table is logged as empty whatever the format, without an
    // error report.
    if (format != kPlainFormat) {
        const std::string text = "Invalid format for " + std::to_string(dimension) + "D table printing";
        topClass()->runErrReport(kInvalidFormatCode, text.c_str());
        return false;
    }
    std::ostringstream out;
    // The classic locale keeps '.' as the decimal mark and adds no digit grouping, whatever global
    // locale the program has set.
    out.imbue(std::locale::classic());
    out.precision(topClass()->digits);
    // Negative counts become 0 before the conversion; as unsigned numbers they would turn into
    // enormous loop limits.
    const std::size_t nx = m_nx > 0 ? static_cast<std::size_t>(m_nx) : 0;
    const std::size_t ny = m_ny > 0 ? static_cast<std::size_t>(m_ny) : 0;
    const std::size_t nz = m_nz > 0 ? static_cast<std::size_t>(m_nz) : 0;
    if (dimension == 1) {
        out << "x " << m_nx << "\n" << "v \n";
        for (std::size_t i = 0; i < nx && i < m_x.size(); ++i) {
            out << m_x[i] << " ";
            // A list of one entry, used for its bounds check: a node without a value still gets
            // its line.
            list(out, m_v, i, 1, "");
            out << "\n";
        }
    } else if (dimension == 2) {
        axis(out, "x", m_nx, m_x);
        axis(out, "y", m_ny, m_y);
        out << "v\n";
        for (std::size_t i = 0; i < nx; ++i) {
            // Y runs fastest in m_v: with ny = 4, row i = 1 is entries 4 to 7.
            list(out, m_v, i * ny, ny, " ");
            out << "\n";
        }
    } else {
        axis(out, "x", m_nx, m_x);
        axis(out, "y", m_ny, m_y);
        axis(out, "z", m_nz, m_z);
        for (std::size_t i = 0; i < nx; ++i) {
            out << "v\n";
            for (std::size_t j = 0; j < ny; ++j) {
                // Z runs fastest, then Y: with ny = 3 and nz = 4, i = 1 and j = 2 start at (3 + 2)
                // * 4 = 20.
                list(out, m_v, (i * ny + j) * nz, nz, " ");
                out << "\n";
            }
        }
    }
    out << "End of table";
    logLine(kDbg1, out.str());
    return true;
}

bool INTEG_table::print1D(int format)
{
    return printTable(1, format);
}

bool INTEG_table::print2D(int format)
{
    return printTable(2, format);
}

bool INTEG_table::print3D(int format)
{
    return printTable(3, format);
}

bool INTEG_table::print(int format)
{
    // The highest axis in use decides the layout. Z must be tested first, because a 3D table has
    // positive X and Y counts too.
    if (m_nz > 0)
        print3D(format);
    else if (m_ny > 0)
        print2D(format);
    else if (m_nx > 0)
        print1D(format);
    else {
        logLine(kDbg1, "Cannot print table ");
        logLine(kDbg1, "Cannot print table " + m_name + ", it is empty");
        return false;
    }
    return true;
}
