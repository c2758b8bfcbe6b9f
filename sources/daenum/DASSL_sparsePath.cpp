// The sparse iteration-matrix path of DDASSL: the work layout inside IWM and WM, the patterns of
// G = dF/dY + CJ*dF/dY' and of dF/dY' read once per take-over, their column groups, the matrix
// estimated by one forward difference per group of each pattern and factorised by the sparse LU
// package, and the solve with those factors.
//
// Failures never stop the process: a pattern that cannot be read or breaks the layout's rules
// writes " ERROR reading file" and its code on output channel 6 (-1 from the reader, -2 for a
// pattern refused here: counts that do not add up or fewer entries than unknowns, a column out
// of range, a repeated pair, a dF/dY' entry outside G) and refuses the matrix with IRES = -2, so
// that DDASSL returns IDID = -11; the layout stays unprepared and the next matrix tries again. A
// solve without a prepared layout leaves its right-hand side as it is. A residual evaluation that
// refuses its point (IRES < 0) ends the matrix there, unfactorised. A factorisation that fails
// (iflag below 0 other than -14, among them factor storage of 10 x NNZ that proves too small)
// sets IER = 1, as a zero pivot does in the dense path, and leaves its iflag for the integrator
// (daenum::dasslSparseFactorFlag).
#include <algorithm>
#include <cmath>
#include <string>

#include "daenum/CG_grouping.h"
#include "daenum/DAE_array.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_sparseMode.h"
#include "daenum/MA28_solve.h"
#include "tables/ENG_printChannel.h"

using daenum::Vec1;

namespace {

const char* const kReadErrorLine = " ERROR reading file";
// The code written for a pattern that was read but cannot be laid out.
const int kInvalidPattern = -2;

// The counts and the first index (1-based, in IWM or WM) of every array of the layout; saved
// from one set-up to the next.
struct Layout {
    int neq = 0;
    int nnz = 0;
    int aux = 0;
    int licn = 0;
    int ng1 = 0;
    int ng2 = 0;
    // IWM
    int rcnt, rcol, erow, ccnt, cbeg, crow, cpos;
    int drcnt, drcol, derow, dccnt, dcbeg, dcrow, dcpos;
    int ygrp, ygcnt, ygbeg, ygcol, pgrp, pgcnt, pgbeg, pgcol;
    int siw, sirn, sicn, sipntr, sjpntr, skeep;
    // WM
    int sa, sdfy, sdfyp, sw;

    void place(int n, int z, int a, int l)
    {
        neq = n;
        nnz = z;
        aux = a;
        licn = l;
        rcnt = 21;
        rcol = n + 21;
        erow = z + n + 21;
        ccnt = 2 * z + n + 21;
        cbeg = 2 * z + 2 * n + 21;
        crow = 2 * z + 3 * n + 21;
        cpos = 3 * z + 3 * n + 21;
        drcnt = 4 * z + 3 * n + 21;
        drcol = 4 * z + 4 * n + 21;
        derow = 4 * z + 4 * n + a + 21;
        dccnt = 4 * z + 4 * n + 2 * a + 21;
        dcbeg = 4 * z + 5 * n + 2 * a + 21;
        dcrow = 4 * z + 6 * n + 2 * a + 21;
        dcpos = 4 * z + 6 * n + 3 * a + 21;
        ygrp = 4 * z + 6 * n + 4 * a + 21;
        ygcnt = 4 * z + 7 * n + 4 * a + 21;
        ygbeg = 4 * z + 8 * n + 4 * a + 21;
        ygcol = 4 * z + 9 * n + 4 * a + 21;
        pgrp = 5 * z + 9 * n + 4 * a + 21;
        pgcnt = 5 * z + 10 * n + 4 * a + 21;
        pgbeg = 5 * z + 11 * n + 4 * a + 21;
        pgcol = 5 * z + 12 * n + 4 * a + 21;
        siw = 5 * z + 13 * n + 4 * a + 21;
        sirn = 5 * z + 21 * n + 4 * a + 21;
        sicn = 5 * z + 21 * n + 4 * a + l + 21;
        sipntr = 5 * z + 21 * n + 4 * a + 2 * l + 21;
        sjpntr = 5 * z + 22 * n + 4 * a + 2 * l + 22;
        skeep = 5 * z + 23 * n + 4 * a + 2 * l + 23;
        sa = 1;
        sdfy = l + 1;
        sdfyp = l + z + 1;
        sw = l + 2 * z + 1;
    }
};

Layout g_layout;

void writeReadError(int code)
{
    printChannelWriteLine(std::string(kReadErrorLine) + " " + std::to_string(code));
}

// The rules the layout relies on: counts >= 0 adding up, every column in 1..n, no pair twice in
// a row, and at least n entries in G (the group lists of G hold all n columns in NNZ places).
// `mark` is n integers of work, left zero.
bool patternValid(int n, int count, const int* rowCount, const int* columns, int* mark)
{
    long long total = 0;
    for (int i = 0; i < n; ++i) {
        if (rowCount[i] < 0) return false;
        total += rowCount[i];
    }
    if (total != count) return false;
    bool valid = true;
    int k = 0;
    for (int i = 0; i < n && valid; ++i) {
        const int first = k;
        for (int e = 0; e < rowCount[i]; ++e, ++k) {
            const int c = columns[k];
            if (c < 1 || c > n || mark[c - 1] != 0) {
                valid = false;
                ++k;
                break;
            }
            mark[c - 1] = 1;
        }
        for (int e = first; e < k; ++e) {
            const int c = columns[e];
            if (c >= 1 && c <= n) mark[c - 1] = 0;
        }
    }
    return valid;
}

// Every (row, column) of dF/dY' is a position of G; `mark` as above.
bool derivativeInsideG(int n, const int* rcnt, const int* rcol, const int* drcnt, const int* drcol,
                       int* mark)
{
    int kg = 0;
    int kd = 0;
    for (int i = 0; i < n; ++i) {
        for (int e = 0; e < rcnt[i]; ++e) mark[rcol[kg + e] - 1] = 1;
        bool inside = true;
        for (int e = 0; e < drcnt[i]; ++e) inside = inside && mark[drcol[kd + e] - 1] == 1;
        for (int e = 0; e < rcnt[i]; ++e) mark[rcol[kg + e] - 1] = 0;
        if (!inside) return false;
        kg += rcnt[i];
        kd += drcnt[i];
    }
    return true;
}

// Row of each entry, from the row counts.
void rowsOfEntries(int n, Vec1<const int> count, Vec1<int> row)
{
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        for (int e = 0; e < count(i); ++e) row(++k) = i;
    }
}

// The column view of a row-wise pattern by a counting sort, stable in the position: for column
// c, beg(c) .. beg(c)+cnt(c)-1 hold the rows and positions of its entries in increasing position.
void columnView(int n, int entries, Vec1<const int> col, Vec1<const int> row, Vec1<int> cnt,
                Vec1<int> beg, Vec1<int> crow, Vec1<int> cpos)
{
    for (int c = 1; c <= n; ++c) cnt(c) = 0;
    for (int p = 1; p <= entries; ++p) cnt(col(p)) += 1;
    int k = 1;
    for (int c = 1; c <= n; ++c) {
        beg(c) = k;
        k += cnt(c);
    }
    for (int c = 1; c <= n; ++c) cnt(c) = 0;
    for (int p = 1; p <= entries; ++p) {
        const int c = col(p);
        const int t = beg(c) + cnt(c);
        cnt(c) += 1;
        crow(t) = row(p);
        cpos(t) = p;
    }
}

// The columns of each group in increasing column order (a counting sort by group).
void groupLists(int n, int ng, Vec1<const int> grp, Vec1<int> gcnt, Vec1<int> gbeg,
                Vec1<int> gcol)
{
    for (int g = 1; g <= ng; ++g) gcnt(g) = 0;
    for (int c = 1; c <= n; ++c) gcnt(grp(c)) += 1;
    int k = 1;
    for (int g = 1; g <= ng; ++g) {
        gbeg(g) = k;
        k += gcnt(g);
        gcnt(g) = 0;
    }
    for (int c = 1; c <= n; ++c) {
        const int g = grp(c);
        gcol(gbeg(g) + gcnt(g)) = c;
        gcnt(g) += 1;
    }
}

// Groups of one pattern (pairs in sirn/sicn) into grp; the number of groups, 0 for an empty one.
int groupColumns(int n, int pairs, int* iwm, int* grp)
{
    const Layout& l = g_layout;
    if (pairs < 1) {
        std::fill(grp, grp + n, 1);
        return 0;
    }
    int maxgrp = 0;
    int mingrp = 0;
    int info = 0;
    const int liwa = 6 * n;
    // The logical work lies in the factorisation's part of SIW beyond the grouping's 6N.
    int* iw = iwm + (l.siw - 1);
    CGGROUP(&n, &n, &pairs, iwm + (l.sirn - 1), iwm + (l.sicn - 1), grp, &maxgrp, &mingrp, &info,
            iwm + (l.sipntr - 1), iwm + (l.sjpntr - 1), iw, &liwa, iw + 6 * static_cast<long>(n));
    return maxgrp;
}

// Steps 3 to 10 of the set-up on a layout whose patterns were read and checked.
void DDASPPATTERN(int* iwm)
{
    Layout& l = g_layout;
    const int n = l.neq;
    Vec1<int> iw(iwm);
    rowsOfEntries(n, Vec1<const int>(iw.at(l.rcnt)), Vec1<int>(iw.at(l.erow)));
    rowsOfEntries(n, Vec1<const int>(iw.at(l.drcnt)), Vec1<int>(iw.at(l.derow)));
    columnView(n, l.nnz, Vec1<const int>(iw.at(l.rcol)), Vec1<const int>(iw.at(l.erow)),
               Vec1<int>(iw.at(l.ccnt)), Vec1<int>(iw.at(l.cbeg)), Vec1<int>(iw.at(l.crow)),
               Vec1<int>(iw.at(l.cpos)));
    // dF/dY' in column view, each entry with its position in G: the G rows of column c are
    // marked with their positions in SIW (n entries, cleared again) while its dF/dY' entries
    // are placed.
    Vec1<int> dcpos(iw.at(l.dcpos));
    Vec1<int> dcrow(iw.at(l.dcrow));
    Vec1<int> dccnt(iw.at(l.dccnt));
    Vec1<int> dcbeg(iw.at(l.dcbeg));
    {
        int* posOfRow = iw.at(l.siw);
        std::fill(posOfRow, posOfRow + n, 0);
        // The column view of dF/dY' first, positions of dF/dY' entries in dcpos for now.
        columnView(n, l.aux, Vec1<const int>(iw.at(l.drcol)), Vec1<const int>(iw.at(l.derow)),
                   dccnt, dcbeg, dcrow, dcpos);
        Vec1<const int> ccnt(iw.at(l.ccnt));
        Vec1<const int> cbeg(iw.at(l.cbeg));
        Vec1<const int> crow(iw.at(l.crow));
        Vec1<const int> cpos(iw.at(l.cpos));
        for (int c = 1; c <= n; ++c) {
            for (int t = cbeg(c); t < cbeg(c) + ccnt(c); ++t) posOfRow[crow(t) - 1] = cpos(t);
            for (int t = dcbeg(c); t < dcbeg(c) + dccnt(c); ++t) dcpos(t) = posOfRow[dcrow(t) - 1];
            for (int t = cbeg(c); t < cbeg(c) + ccnt(c); ++t) posOfRow[crow(t) - 1] = 0;
        }
    }

    std::copy(iw.at(l.erow), iw.at(l.erow) + l.nnz, iw.at(l.sirn));
    std::copy(iw.at(l.rcol), iw.at(l.rcol) + l.nnz, iw.at(l.sicn));
    l.ng1 = groupColumns(n, l.nnz, iwm, iw.at(l.ygrp));
    groupLists(n, l.ng1, Vec1<const int>(iw.at(l.ygrp)), Vec1<int>(iw.at(l.ygcnt)),
               Vec1<int>(iw.at(l.ygbeg)), Vec1<int>(iw.at(l.ygcol)));

    std::copy(iw.at(l.derow), iw.at(l.derow) + l.aux, iw.at(l.sirn));
    std::copy(iw.at(l.drcol), iw.at(l.drcol) + l.aux, iw.at(l.sicn));
    l.ng2 = groupColumns(n, l.aux, iwm, iw.at(l.pgrp));
    groupLists(n, l.ng2, Vec1<const int>(iw.at(l.pgrp)), Vec1<int>(iw.at(l.pgcnt)),
               Vec1<int>(iw.at(l.pgbeg)), Vec1<int>(iw.at(l.pgcol)));
}

// The layout and everything derived from the patterns; false (the line written) when the
// patterns cannot be read or laid out.
bool DDASPSETUP(const int* NEQ, int* IWM)
{
    const int n = *NEQ;
    const int nnz = dasslSparseNonzeros();
    const int aux = dasslSparseAuxSize();
    const int licn = dasslSparseFactorLength();
    g_layout.place(n, nnz, aux, licn);
    const Layout& l = g_layout;
    int* rcnt = IWM + (l.rcnt - 1);
    int* rcol = IWM + (l.rcol - 1);
    int* drcnt = IWM + (l.drcnt - 1);
    int* drcol = IWM + (l.drcol - 1);
    const int read = dasslReadSparsePattern(NEQ, &nnz, &aux, rcnt, rcol, drcnt, drcol);
    if (read <= 0) {
        writeReadError(read);
        return false;
    }
    int* mark = IWM + (l.siw - 1);
    std::fill(mark, mark + n, 0);
    const bool valid = n > 0 && nnz >= n && aux >= 0 && aux <= nnz &&
                       patternValid(n, nnz, rcnt, rcol, mark) &&
                       patternValid(n, aux, drcnt, drcol, mark) &&
                       derivativeInsideG(n, rcnt, rcol, drcnt, drcol, mark);
    if (!valid) {
        writeReadError(kInvalidPattern);
        return false;
    }
    DDASPPATTERN(IWM);
    daenum::setDasslSparseLayoutReady(1);
    return true;
}

// The difference increment of component c (as the dense path computes it).
double increment(double y, double yp, double wt, double h, double squr)
{
    const double del = std::fabs(std::max({std::fabs(y), std::fabs(h * yp), std::fabs(wt)}) * squr);
    return h * yp < 0.0 ? -del : del;
}

// The arguments both difference passes share.
struct PassArgs {
    int neq;
    const double* x;
    double* y;
    double* yprime;
    const double* delta;
    double cj;
    double h;
    const double* wt;
    double* e;
    DASSL_res res;
    int* ires;
    double squr;
    double* rpar;
    int* ipar;
};

// The Y pass (YPRIME = false) or the YPRIME pass over one pattern's groups: per group one
// residual evaluation with the group's columns moved (two with the nonlinearity check), the
// quotients stored at the pattern's positions in pd. Returns at IRES < 0.
void differencePass(const PassArgs& a, bool yprimePass, double* PD, const int* CCNT,
                    const int* CBEG, const int* CROW, const int* CPOS, int ng, const int* GCNT,
                    const int* GBEG, const int* GCOL, double* SAVE)
{
    Vec1<const int> ccnt(CCNT), cbeg(CBEG), crow(CROW), cpos(CPOS);
    Vec1<const int> gcnt(GCNT), gbeg(GBEG), gcol(GCOL);
    Vec1<double> pd(PD);
    Vec1<double> save(SAVE);
    Vec1<double> rpar(a.rpar);
    Vec1<int> ipar(a.ipar);
    const int n = a.neq;
    const int p = ipar(4);
    double* yb = rpar.at(p + 1);
    double* ypb = rpar.at(p + n + 1);
    double* eb = rpar.at(p + 2 * n + 1);
    double* moved = yprimePass ? a.yprime : a.y;
    double* backward = yprimePass ? ypb : yb;
    const double factor = yprimePass ? a.cj : 1.0;
    for (int g = 1; g <= ng; ++g) {
        const int first = gbeg(g);
        const int last = gbeg(g) + gcnt(g) - 1;
        if (ipar(3) == 1) std::copy(moved, moved + n, backward);
        for (int k = first; k <= last; ++k) {
            const int c = gcol(k);
            const double del = increment(a.y[c - 1], a.yprime[c - 1], a.wt[c - 1], a.h, a.squr);
            save(c) = moved[c - 1];
            if (ipar(3) == 1) backward[c - 1] = moved[c - 1] - del * factor;
            moved[c - 1] = moved[c - 1] + del * factor;
        }
        a.res(a.x, a.y, a.yprime, a.e, a.ires, a.rpar, a.ipar);
        if (*a.ires < 0) return;
        const bool check = ipar(3) == 1;
        if (check) {
            if (yprimePass)
                a.res(a.x, a.y, ypb, eb, a.ires, a.rpar, a.ipar);
            else
                a.res(a.x, yb, a.yprime, eb, a.ires, a.rpar, a.ipar);
            if (*a.ires < 0) return;
        }
        for (int k = first; k <= last; ++k) {
            const int c = gcol(k);
            const double now = moved[c - 1];
            moved[c - 1] = save(c);
            const double step = yprimePass ? (now - save(c)) / a.cj : now - save(c);
            for (int t = cbeg(c); t < cbeg(c) + ccnt(c); ++t) {
                const int r = crow(t);
                if (ipar(3) == 1) {
                    const int flag = 1;
                    DDANLCHK(&flag, &eb[r - 1], &a.delta[r - 1], &a.e[r - 1], a.x, &c, &r,
                             rpar.at(2));
                }
                pd(cpos(t)) = (a.e[r - 1] - a.delta[r - 1]) * (1.0 / step);
            }
        }
    }
}

}  // namespace

extern "C" {

void DDASPJAC(const int* NEQ, const double* X, double* Y, double* YPRIME, const double* DELTA,
              const double* CJ, const double* H, int* IER, const double* WT, double* E,
              double* WM, int* IWM, DASSL_res RES, int* IRES, const double* UROUND,
              DASSL_jac /*JAC*/, double* RPAR, int* IPAR, const int* /*NTEMP*/)
{
    if (daenum::dasslSparseLayoutReady() == 0 && !DDASPSETUP(NEQ, IWM)) {
        *IRES = -2;
        return;
    }
    const Layout& l = g_layout;
    Vec1<int> iw(IWM);
    Vec1<double> w(WM);
    const double u = RPAR[2];
    const PassArgs args{*NEQ, X,   Y,  YPRIME, DELTA, *CJ, *H, WT, E, RES, IRES,
                        std::sqrt(*UROUND), RPAR, IPAR};
    // Positions of G that are no dF/dY' position must add nothing.
    std::fill(w.at(l.sdfyp), w.at(l.sdfyp) + l.nnz, 0.0);
    // A refused point ends the matrix: no further evaluation, no factorisation of a half-built
    // matrix.
    differencePass(args, false, w.at(l.sdfy), iw.at(l.ccnt), iw.at(l.cbeg), iw.at(l.crow),
                   iw.at(l.cpos), l.ng1, iw.at(l.ygcnt), iw.at(l.ygbeg), iw.at(l.ygcol),
                   w.at(l.sw));
    if (*IRES < 0) return;
    differencePass(args, true, w.at(l.sdfyp), iw.at(l.dccnt), iw.at(l.dcbeg), iw.at(l.dcrow),
                   iw.at(l.dcpos), l.ng2, iw.at(l.pgcnt), iw.at(l.pgbeg), iw.at(l.pgcol),
                   w.at(l.sw));
    if (*IRES < 0) return;
    for (int k = 0; k < l.nnz; ++k) {
        WM[l.sa - 1 + k] = WM[l.sdfy - 1 + k] + WM[l.sdfyp - 1 + k];
        IWM[l.sirn - 1 + k] = IWM[l.erow - 1 + k];
        IWM[l.sicn - 1 + k] = IWM[l.rcol - 1 + k];
    }
    int iflag = 0;
    callMA28AD(NEQ, &l.nnz, w.at(l.sa), &l.licn, iw.at(l.sirn), &l.licn, iw.at(l.sicn), &u,
               iw.at(l.skeep), iw.at(l.siw), w.at(l.sw), &iflag);
    daenum::setDasslSparseFactorFlag(iflag);
    if (iflag < 0 && iflag != -14) *IER = 1;
}

void DDASPSLV(const int* NEQ, double* DELTA, double* WM, int* IWM)
{
    if (daenum::dasslSparseLayoutReady() == 0 && !DDASPSETUP(NEQ, IWM)) return;
    const Layout& l = g_layout;
    const int mode = 1;
    MA28SOLVE(NEQ, WM + (l.sa - 1), &l.licn, IWM + (l.sicn - 1), IWM + (l.skeep - 1), DELTA,
              WM + (l.sw - 1), &mode);
}

}  // extern "C"

namespace daenum {

int dasslSparseGroupCount(int pass) { return pass == 1 ? g_layout.ng1 : g_layout.ng2; }

}  // namespace daenum
