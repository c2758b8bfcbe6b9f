/* A caller in C, as generated deck code is: redirects the print channel to argv[1], sets the
 * warning switch and, when argv[2] is "1", the print switch, evaluates a 1-D engine table
 * beyond its last abscissa and closes the channel. Prints "<YY> <DYDX> <IOK> <LINTAB> <LINDOM>". */
#include <stdio.h>
#include <string.h>

#include "tables/ENG_engineTables.h"

int main(int argc, char** argv)
{
    enum { N = 5, L = 3 * N + 10 };
    double tab[L] = {0.0, 1.0, 2.0, 3.0, 4.0, 0.0, 1.0, 4.0, 9.0, 16.0};
    int32_t itab[8] = {N, 0, 0, 0, 0, 0, 0, 0};
    int32_t lflag[2] = {-1, -1};
    const int32_t length = L;
    int32_t lintab = -1, lindom = -1, iok = -99;
    double x = 6.0, y = 0.0, dydx = 0.0;
    if (argc < 3) return 2;
    tab[L - 2] = -100.0;
    tab[L - 1] = 100.0;
    FREDIRECT(argv[1], (int64_t)strlen(argv[1]) + 1);
    CONVEDP[6] = -1;
    CONVEDP[9] = strcmp(argv[2], "1") == 0 ? -1 : 0;
    J00010P(&x, &y, &dydx, &lintab, &lindom, &iok, "CALLER", 6, itab, &length, lflag, tab);
    FCLOSEREDIRECT();
    printf("%.17g %.17g %d %d %d\n", y, dydx, (int)iok, (int)lintab, (int)lindom);
    return 0;
}
