#pragma once
/* The DAE integrator DDASSL (backward differentiation formulas of orders 1 to 5 with variable
 * step) with its step, iteration-matrix, norm, interpolation and solve routines, the dense and
 * banded LU it factorises with, its message routines, and the callbacks through which it reaches
 * the integration method that drives it.
 *
 * Rules every caller must know:
 * - Every argument is passed by address, also scalars; arrays are indexed from 1 in the
 *   descriptions (the first element is the one the pointer addresses) and two-dimensional arrays
 *   are stored column after column. Reals are double, integers 32-bit int.
 * - A text travels as the address of its characters followed by the address of its length in
 *   characters; it need not be terminated.
 * - Nothing here allocates memory or throws; outcomes come back only as codes (IDID, IRES, IER,
 *   INFO). What must outlive a call is kept in the caller's work arrays or in process-wide saved
 *   state, so the routines serve one integration at a time and are not reentrant.
 * - The callbacks at the end are implemented once, in DASSL_host.cpp; they act on the host that
 *   is current for the process (DASSL_host.h).
 */

#ifdef __cplusplus
extern "C" {
#endif

/* RES(T, Y, YPRIME, DELTA, IRES, RPAR, IPAR): stores F(T, Y, YPRIME) in DELTA. IRES enters as 0;
 * -1 on return means the point is illegal (try a smaller step), -2 or less stops the integration.
 * The result is not read. */
typedef int (*DASSL_res)(const double* T, const double* Y, const double* YPRIME, double* DELTA,
                         int* IRES, double* RPAR, int* IPAR);

/* JAC(T, Y, YPRIME, PD, CJ, RPAR, IPAR): stores dF/dY + CJ*dF/dY' into PD, which arrives zeroed,
 * in the dense (leading dimension NEQ) or band (LINPACK form) layout. Used only with INFO(5) = 1.
 * The result is not read. */
typedef int (*DASSL_jac)(const double* T, const double* Y, const double* YPRIME, double* PD,
                         const double* CJ, double* RPAR, int* IPAR);

/* ---- Driver ------------------------------------------------------------------------------ */

/* Advances the solution of F(t, y, y') = 0 from T toward TOUT according to INFO(1..11); returns
 * IDID 1 (a step, TOUT not reached), 2 (at TSTOP), 3 (at TOUT), -1 .. -12 (failures, INFO(1) is
 * then -1) or -33 (illegal input). RWORK needs 40 + (MAXORD+4)*NEQ + LENPD entries (LENPD = NEQ*NEQ
 * dense, (2*ML+MU+1)*NEQ banded, plus 2*(NEQ/(ML+MU+1)+1) for banded differences), IWORK 20 + NEQ;
 * in sparse mode (dasslUseSparse) LENPD = 12*NNZ + NEQ and IWORK needs 25*NNZ + 4*AUX + 28*NEQ +
 * 22 (the counts of dasslSparseNonzeros and dasslSparseAuxSize).
 * RPAR(1) receives HMIN of the first call; IPAR(1) the 0-based index of the component that
 * dominated the last weighted norm; IPAR(2) counts iteration matrices. JAC may be null unless
 * INFO(5) = 1. */
void DDASSL(DASSL_res RES, const int* NEQ, double* T, double* Y, double* YPRIME, const double* TOUT,
            int* INFO, double* RTOL, double* ATOL, int* IDID, double* RWORK, const int* LRW,
            int* IWORK, const int* LIW, double* RPAR, int* IPAR, DASSL_jac JAC);

/* One step of the BDF method from X (see DDASSL for the work-array layout these come from). */
void DDASTP(double* X, double* Y, double* YPRIME, const int* NEQ, DASSL_res RES, DASSL_jac JAC,
            double* H, const double* WT, int* JSTART, int* IDID, double* RPAR, int* IPAR,
            double* PHI, double* DELTA, double* E, double* WM, int* IWM, double* ALPHA,
            double* BETA, double* GAMMA, double* PSI, double* SIGMA, double* CJ, double* CJOLD,
            double* HOLD, double* S, const double* HMIN, const double* UROUND, int* IPHASE,
            int* JCALC, int* K, int* KOLD, int* NS, const int* NONNEG, const int* NTEMP);

/* ---- Iteration matrix and initial derivatives -------------------------------------------- */

/* Forms G = dF/dY + CJ*dF/dY' at (X, Y, YPRIME), whose residual is DELTA, and factorises it into
 * WM with pivots from IWM(21); IER = index of a zero pivot or 0; IRES < 0 when RES refused a point
 * (the matrix is then incomplete). IWM(4) selects the matrix type (1 dense from JAC, 2 dense by
 * differences, 3 none, 4 banded from JAC, 5 banded by differences). */
void DDAJAC(const int* NEQ, const double* X, double* Y, double* YPRIME, const double* DELTA,
            const double* CJ, const double* H, int* IER, const double* WT, double* E, double* WM,
            int* IWM, DASSL_res RES, int* IRES, const double* UROUND, DASSL_jac JAC, double* RPAR,
            int* IPAR, const int* NTEMP);

/* Consistent initial derivatives by a damped Newton iteration on one backward Euler step of size
 * H: IDID = 1 with X advanced by the step finally used (returned in H), or -12 with X, Y and
 * YPRIME as they came in. */
void DDAINI(double* X, double* Y, double* YPRIME, const int* NEQ, DASSL_res RES, DASSL_jac JAC,
            double* H, const double* WT, int* IDID, double* RPAR, int* IPAR, double* PHI,
            double* DELTA, double* E, double* WM, int* IWM, const double* HMIN,
            const double* UROUND, const int* NONNEG, const int* NTEMP);

/* Nonlinearity test of one matrix entry: with FLAG = 1, reports COL and the measure
 * |D - (EF+EB)/2| / (|EF-EB| + 1e-30) when the forward and backward residuals EF and EB differ by
 * more than 1e-6*|D| and the measure exceeds THRESH. */
void DDANLCHK(const int* FLAG, const double* EB, const double* D, const double* EF,
              const double* X, const int* COL, const int* ROW, const double* THRESH);

/* ---- Weights, norm, interpolation, solve ------------------------------------------------- */

/* WT(I) = RTOL*|Y(I)| + ATOL, with RTOL(1), ATOL(1) for every I when IWT = 0. */
void DDAWTS(const int* NEQ, const int* IWT, const double* RTOL, const double* ATOL,
            const double* Y, double* WT, double* RPAR, int* IPAR);

/* Weighted root-mean-square norm of V; IPAR(1) = 0-based index of the largest |V(I)/WT(I)| (the
 * lowest on ties; untouched when every ratio is 0). */
double DDANRM(const int* NEQ, const double* V, const double* WT, double* RPAR, int* IPAR);

/* Solution YOUT and derivative YPOUT at XOUT from the divided differences PHI (NEQ x KOLD+1) and
 * step sums PSI of the step that ended at X. */
void DDATRP(const double* X, const double* XOUT, double* YOUT, double* YPOUT, const int* NEQ,
            const int* KOLD, const double* PHI, const double* PSI);

/* Solves G x = DELTA in place with the factors that DDAJAC left in WM and IWM (the sparse solve
 * also uses WM as work and may prepare its layout in IWM). */
void DDASLV(const int* NEQ, double* DELTA, double* WM, int* IWM);

/* ---- Sparse iteration matrix ------------------------------------------------------------- */

/* Forgets whether the current integration is sparse and its sparse layout; called whenever
 * another integrator takes the routines over. */
void DDARESET(void);

/* The sparse iteration matrix (same arguments as DDAJAC) and its solve (as DDASLV), over the
 * patterns of dasslReadSparsePattern, read once per take-over. A pattern that cannot be read or
 * laid out writes " ERROR reading file" and its code on output channel 6 and refuses the matrix
 * with IRES = -2 (the solve then leaves DELTA as it is); a failed factorisation sets IER = 1. */
void DDASPJAC(const int* NEQ, const double* X, double* Y, double* YPRIME, const double* DELTA,
              const double* CJ, const double* H, int* IER, const double* WT, double* E,
              double* WM, int* IWM, DASSL_res RES, int* IRES, const double* UROUND,
              DASSL_jac JAC, double* RPAR, int* IPAR, const int* NTEMP);
void DDASPSLV(const int* NEQ, double* DELTA, double* WM, int* IWM);

/* ---- Dense and banded LU (Gaussian elimination with partial pivoting) -------------------- */

/* Factorises A(LDA, N) in place: U on and above the diagonal, the sign-reversed multipliers below;
 * IPVT(K) = row exchanged at step K; INFO = the largest K with U(K,K) = 0, else 0. */
void DGEFA(double* A, const int* LDA, const int* N, int* IPVT, int* INFO);

/* Solves A x = B with the factors of DGEFA; B is overwritten by x. JOB = 0 (the only value used)
 * solves with A, any other value with its transpose. */
void DGESL(const double* A, const int* LDA, const int* N, const int* IPVT, double* B,
           const int* JOB);

/* Band forms of the two: element (I,J) of the band at ABD(I-J+ML+MU+1, J), LDA >= 2*ML+MU+1, the
 * first ML rows left for fill-in. */
void DGBFA(double* ABD, const int* LDA, const int* N, const int* ML, const int* MU, int* IPVT,
           int* INFO);
void DGBSL(const double* ABD, const int* LDA, const int* N, const int* ML, const int* MU,
           const int* IPVT, double* B, const int* JOB);

/* ---- Messages and machine constants ------------------------------------------------------ */

/* Composes the lines of one error message and hands them to dasslPrintMessage. NERR must lie in
 * -9999999 .. 99999999 and not be 0, LEVEL in -1 .. 2 (2 = fatal); no level stops the process. */
void XERMSG(const char* LIBRAR, const int* NLIBRAR, const char* SUBROU, const int* NSUBROU,
            const char* MESSG, const int* NMESSG, const int* NERR, const int* LEVEL);

/* The saved list of up to five output units of XERMSG. */
void XSETUA(const int* IUNITA, const int* N);
void XGETUA(int* IUNITA, int* N);

/* Saved message unit (IPAR 1, first needed as 6) and message flag (IPAR 2) of XERRWD: returns the
 * value, then sets it to IVALUE when ISET is true (lowest bit set). */
int IXSAV(const int* IPAR, const int* IVALUE, const int* ISET);
void XSETF(const int* MFLAG);
void XSETUN(const int* LUN);

/* Prints MSG and up to two integers (NI) and two reals (NR) on the print channel unless the
 * message flag is 0; NMES and NERR are not read. Returns at every LEVEL. */
void XERRWD(const char* MSG, const int* NMSG, const int* NMES, const int* NERR, const int* LEVEL,
            const int* NI, const int* I1, const int* I2, const int* NR, const double* R1,
            const double* R2);

/* Unit roundoff: 2^-52 in double (the selector is not read), 2^-23 in single precision. */
double DUMACH(const int* SELECTOR);
float RUMACH(void);

/* ---- Callbacks into the integration method (implemented in DASSL_host.cpp) -------------- */

/* The RES routine that the integration method passes: the current host's residual; result 0. */
int dasslResidual(const double* T, const double* Y, const double* YPRIME, double* DELTA, int* IRES,
                  double* RPAR, int* IPAR);
/* 1 when the current integration runs in sparse mode, else 0. */
int dasslUseSparse(void);
/* Stores the solver status CODE (0 misc, 1 init, 2 Jacobian, 3 increment, 4 final) and returns in
 * FLAG whether the model raised its inequality flag since the last call (clearing it); with no
 * current host FLAG is left unwritten. */
void dasslSetSolverState(const double* T, const int* CODE, int* FLAG);
/* A failed step attempt at T is retried with the step multiplied by R; IPAR(1) names the worst
 * component of the last norm. */
void dasslReportStepReduction(const double* T, const double* R, const int* IPAR);
void dasslJacobianHook(const double* T, const double* Y, const double* YPRIME);
void dasslSaveState(void);
void dasslRestoreState(void);
/* The dense N x N iteration matrix PD (before factorisation), for the sparsity pattern. */
void dasslCollectSparsity(const int* N, const double* PD);
void dasslReportJacobianNonlinearity(const double* X, const int* COL, const int* ROW,
                                     const double* MEASURE);
/* One composed message line of LENGTH characters (not terminated). */
void dasslPrintMessage(const char* TEXT, const int* LENGTH);
/* The sparse path's counts: entries of the iteration-matrix pattern (NNZ), entries of the
 * dF/dY' pattern (AUX), and the length of the sparse factor storage, 10 x NNZ. 0 without a
 * current host. */
int dasslSparseNonzeros(void);
int dasslSparseAuxSize(void);
int dasslSparseFactorLength(void);
/* The two patterns, row-wise: RCNT (NEQ counts) and RCOL (NNZ 1-based columns) of the
 * iteration matrix, DRCNT (NEQ) and DRCOL (AUX) of dF/dY'. 1 when the stored pattern's header
 * equals (NEQ, NNZ, AUX) with NEQ not 0 and the arrays were filled; -1, nothing filled,
 * otherwise (also without a current host). */
int dasslReadSparsePattern(const int* NEQ, const int* NNZ, const int* AUX, int* RCNT, int* RCOL,
                           int* DRCNT, int* DRCOL);
/* The sparse path's one way into the sparse LU package: MA28AD with the same arguments. */
void callMA28AD(const int* n, const int* nz, double* a, const int* licn, int* irn, const int* lirn,
                int* icn, const double* u, int* keep, int* iwork, double* work, int* iflag);

#ifdef __cplusplus
}
#endif
