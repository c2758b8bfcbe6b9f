/*
 * Creates the single shared copies of the package's settings and results with their start values,
 * and sorts row lengths into ten classes.
 */
#include "daenum/MA28_records.h"

extern "C" {

// Initialisers match fields by position, so reordering a struct's fields would move these values.
t_MA28CONTROL MA28CONTROL = {6, 6, MA28_TRUE, MA28_TRUE};
t_MA28INFO MA28INFO = {1.0e-4, 0.0, 0.0, 0, 0, 0, 0, 0, MA28_TRUE, MA28_TRUE};
t_MA28DISP MA28DISP = {{0, 0}};
t_MA28REFINE MA28REFINE = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 0, 16, 0, 32768, 0, MA28_FALSE};
t_MA30CONTROL MA30CONTROL = {6, MA28_TRUE, MA28_TRUE, MA28_FALSE};
t_MA30COUNTS MA30COUNTS = {0, 0, 0, 0, 0};
t_MA30PIVOT MA30PIVOT = {1.0e-4, 0.0};
t_MA30RESIDUAL MA30RESIDUAL = {0.0};
t_MA30DROP MA30DROP = {0.0, 0.0, 0, 32768, MA28_FALSE};
t_MC23CONTROL MC23CONTROL = {6, 0, 0, 0, MA28_FALSE};
t_MA30PIVOTSTATS MA30PIVOTSTATS = {};

}  // extern "C"

// Returns the first class whose bound is not exceeded: 10 gives 2, 11 gives 3, 101 gives 9.
int ma30LengthClass(int length)
{
    static const int upper[9] = {3, 6, 10, 15, 20, 30, 50, 70, 100};
    for (int k = 0; k < 9; ++k) {
        if (length <= upper[k]) {
            return k;
        }
    }
    return 9;
}
