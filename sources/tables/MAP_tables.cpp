// The map's interpolation by table name and its printing.
#include <string>

#include "tables/INTEG_table.h"
#include "tables/INTEG_tableTexts.h"
#include "tables/MAP.h"

namespace {

const char* const kDbg1 = "DBG1";
const int kWrongDimensionCode = 244;
// One code serves as both the method and the extrapolation argument in the "d" forms.
const int kDefault = INTEG_table::DEFAULT;

}  // namespace

// The name is looked up anew on each call, so a table replaced under the same name is used from
// the next call on. The 0.0 for an absent table looks like a genuine result; only the 252 report
// tells them apart, and dx is then left untouched.
double MAP::interp1D(const std::string& name, int method, int extrap, double x, double* dx)
{
    INTEG_table* table = tableOrReport(name);
    return table != nullptr ? table->interp1D(method, extrap, x, dx) : 0.0;
}

double MAP::interp2D(const std::string& name, int method, int extrap, double x, double y, double* dx, double* dy)
{
    INTEG_table* table = tableOrReport(name);
    return table != nullptr ? table->interp2D(method, extrap, x, y, dx, dy) : 0.0;
}

double MAP::interp3D(const std::string& name, int method, int extrap, double x, double y, double z, double* dx,
                     double* dy, double* dz)
{
    INTEG_table* table = tableOrReport(name);
    return table != nullptr ? table->interp3D(method, extrap, x, y, z, dx, dy, dz) : 0.0;
}

// cellX belongs to the caller and is handed straight to the table. The map keeps no cell per name,
// so each caller can follow its own position in a shared table. For an absent table neither cellX
// nor dx is written.
double MAP::interpHist1D(const std::string& name, int method, int extrap, double x, int* cellX, double* dx)
{
    INTEG_table* table = tableOrReport(name);
    return table != nullptr ? table->interpHist1D(method, extrap, x, cellX, dx) : 0.0;
}

double MAP::interpHist2D(const std::string& name, int method, int extrap, double x, double y, int* cellX, int* cellY,
                         double* dx, double* dy)
{
    INTEG_table* table = tableOrReport(name);
    return table != nullptr ? table->interpHist2D(method, extrap, x, y, cellX, cellY, dx, dy) : 0.0;
}

double MAP::interpHist3D(const std::string& name, int method, int extrap, double x, double y, double z, int* cellX,
                         int* cellY, int* cellZ, double* dx, double* dy, double* dz)
{
    INTEG_table* table = tableOrReport(name);
    return table != nullptr ? table->interpHist3D(method, extrap, x, y, z, cellX, cellY, cellZ, dx, dy, dz) : 0.0;
}

// Goes the other way from interp1D: y is given and the argument x is the result.
double MAP::invInterp1D(const std::string& name, int method, int extrap, double y)
{
    INTEG_table* table = tableOrReport(name);
    return table != nullptr ? table->invInterp1D(method, extrap, y) : 0.0;
}

// Calls the map's own interp1D rather than the table, so look-up, report and the 0.0 answer stay
// in one place. The other "d" forms do the same.
double MAP::interpd1D(const std::string& name, double x, double* dx)
{
    return interp1D(name, kDefault, kDefault, x, dx);
}

double MAP::interpd2D(const std::string& name, double x, double y, double* dx, double* dy)
{
    return interp2D(name, kDefault, kDefault, x, y, dx, dy);
}

double MAP::interpd3D(const std::string& name, double x, double y, double z, double* dx, double* dy, double* dz)
{
    return interp3D(name, kDefault, kDefault, x, y, z, dx, dy, dz);
}

double MAP::interpHistd1D(const std::string& name, double x, int* cellX, double* dx)
{
    return interpHist1D(name, kDefault, kDefault, x, cellX, dx);
}

double MAP::interpHistd2D(const std::string& name, double x, double y, int* cellX, int* cellY, double* dx, double* dy)
{
    return interpHist2D(name, kDefault, kDefault, x, y, cellX, cellY, dx, dy);
}

double MAP::interpHistd3D(const std::string& name, double x, double y, double z, int* cellX, int* cellY, int* cellZ,
                          double* dx, double* dy, double* dz)
{
    return interpHist3D(name, kDefault, kDefault, x, y, z, cellX, cellY, cellZ, dx, dy, dz);
}

double MAP::invInterpd1D(const std::string& name, double y)
{
    return invInterp1D(name, kDefault, kDefault, y);
}

// Has two distinct failures: an absent name is already reported by tableOrReport, while a table
// without points is reported here. Otherwise the result is that of the table's own print.
bool MAP::printTable(const std::string& name, int format)
{
    INTEG_table* table = tableOrReport(name);
    if (table == nullptr) return false;
    // One axis with points is enough: a table with nx 5, ny 0 and nz 0 is printed, and only 0, 0,
    // 0 falls through to the report.
    if (table->nx() > 0 || table->ny() > 0 || table->nz() > 0) return table->print(format);
    const std::string text = "Table " + name + " inside map " + m_name + " has wrong dimension";
    topClass()->runErrReport(kWrongDimensionCode, text.c_str());
    return false;
}

// Constants and then tables are logged in name order. The header line is logged even for an empty
// map.
bool MAP::print(int format)
{
    logLine(kDbg1, "Printing map " + m_name + " (type: " + m_type + ")" + " Description: " + m_description + "\n" +
                       " Path: " + m_path + "\n" + "Creation date: " + m_cdate + " Modification date: " + m_mdate +
                       "\n" + "Version: " + m_version + " Revision: " + m_revision + "\n");
    for (const auto& entry : m_constants) {
        std::string value = decryptStr(entry.second.value);
        std::string description = decryptStr(entry.second.description);
        std::string line = "Var: " + entry.first + " value: " + value + " type: " + entry.second.type +
                           " Description: " + description + "\n";
        // The log receives the value in plain text. The wipes have to come after this call, since
        // line still holds the decrypted texts while it is logged.
        logLine(kDbg1, line);
        wipeText(value);
        wipeText(description);
        wipeText(line);
    }
    // The tables' results are dropped, so a table that fails to print neither stops the loop nor
    // changes the true returned below. The point check of printTable is not made here.
    for (const auto& entry : m_tables) entry.second->print(format);
    logLine(kDbg1, "End of map " + m_name);
    return true;
}
