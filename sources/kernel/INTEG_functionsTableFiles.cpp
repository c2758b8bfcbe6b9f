// The function library's entries that fill a table from a file, and the report of a bad value
// in a column file.
#include <string>

#include "core/INTEG_topClass.h"
#include "kernel/INTEG_functions.h"
#include "tables/INTEG_table.h"

// Fills tables from files and logs a bad value found in a column file. The readers hand their
// arguments to the table, the plain ones adding 1, 2 or 3 for the dimension, and turn its bool
// into 1 or 0. They do not test t, which must not be null.
int INTEG_functions::readTable1D(const std::string& file, INTEG_table* t, int format, bool flag)
{
    return t->read(file, format, 1, flag) ? 1 : 0;
}

int INTEG_functions::readTable2D(const std::string& file, INTEG_table* t, int format, bool flag)
{
    return t->read(file, format, 2, flag) ? 1 : 0;
}

int INTEG_functions::readTable3D(const std::string& file, INTEG_table* t, int format, bool flag)
{
    return t->read(file, format, 3, flag) ? 1 : 0;
}

int INTEG_functions::readTableCols1D(const std::string& file, int colA, int colB, INTEG_table* t, bool flag)
{
    return t->readCols1D(file, colA, colB, flag) ? 1 : 0;
}

void INTEG_functions::errMessageReadTableCols1D(const std::string& file, char* text, int line, int index)
{
    INTEG_topClass* model = mainModelPtr();
    // Without a main model there is no log to write to, so the message is dropped.
    if (model == nullptr) return;
    const std::string message = "\n**** Error in readTableCols1D when reading " + std::to_string(index) +
                                "th value in line " + std::to_string(line) + " of file " + file + "\n" +
                                (text != nullptr ? text : "") + "\n";
    model->logLine("DBG1", message);
}
