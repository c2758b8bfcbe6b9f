#pragma once
// The saved records of the sparse LU package (MA28AD, MA28BD, MA28SOLVE, MA28ID and the routines
// under them). They are process-wide, exist once from program start with the values given in
// MA28_records.cpp, keep their values between calls and are never reset as a whole: only the
// routines of the package write them, so calls into the package must never overlap.
//
// Conventions of the package, which every routine follows: all arguments by address, arrays
// indexed from 1, two-dimensional arrays column after column, 32-bit integers, doubles, and a
// logical is a 32-bit integer that is true when its lowest bit is set (true is stored as all
// bits set). The package allocates nothing and reports only through its iflag codes and the
// message lines it writes on output channel 6.

extern "C" {

struct t_MA28CONTROL {
    int ERRSW;     // error messages of MA28AD, MA28BD, MA28ID: 0 none, else on channel 6
    int WARNSW;    // duplicate-entry warnings of MA28AD, messages of MA28BD: 0 none
    int USEBLOCK;  // logical: permute to block triangular form before factorising
    int USEGROW;   // logical: growth estimate into work(1)
};

struct t_MA28INFO {
    double PIVWARN;  // pivot-ratio threshold of the refactorisation
    double PIVMIN;   // smallest pivot ratio of the last refactorisation
    double SINGRES;  // residual removed from rows without pivot by the last solve
    int NCMPCOL;     // compressions of the column file in the last MA28AD call
    int NCMPROW;     // compressions of the row file in the last MA28AD call
    int NEEDIRN;     // length of irn that would have sufficed
    int NEEDICN;     // length of a/icn that would have sufficed
    int ESTRANK;     // estimated rank
    int STOPSTRUCT;  // logical: stop on structural singularity
    int STOPNUMER;   // logical: stop on numerical singularity
};

struct t_MA28DISP {
    int FACTPOS[2];  // first and last position of the factors of the diagonal blocks in a/icn
};

struct t_MA28REFINE {
    double DROPTOL;  // drop tolerance of the factorisation
    double AMAXABS;  // largest |entry| given (duplicates summed)
    double GROWMAX;  // largest |value| met while factorising (only with USEBIG)
    double SOLMAX;   // iterative refinement: largest |x|
    double CORRMAX;  // iterative refinement: largest |correction|
    double RESMAX;   // iterative refinement: largest |residual|
    double RATEMAX;  // iterative refinement: largest acceptable convergence rate
    int NDROPPED;    // entries dropped by the last factorisation
    int ITERMAX;     // iteration limit of the refinement
    int ITERDONE;    // iterations done by the refinement
    int SRCHMAX;     // pivot-search limit; also chooses the layout of MA28AD's iwork
    int XSTART;      // 1: the refinement starts from the caller's x
    int USEBIG;      // logical: monitor GROWMAX
};

struct t_MA30CONTROL {
    int ERRSW;       // messages of the block factorisation: 0 none, else on channel 6
    int STOPSTRUCT;  // logical
    int STOPNUMER;   // logical
    int STOPSPACE;   // logical: stop as soon as earlier factors must be discarded for room
};

struct t_MA30COUNTS {
    int NCMPCOL;
    int NCMPROW;
    int ESTRANK;
    int NEEDIRN;
    int NEEDICN;
};

struct t_MA30PIVOT {
    double PIVWARN;
    double PIVMIN;
};

struct t_MA30RESIDUAL {
    double SINGRES;
};

struct t_MA30DROP {
    double DROPTOL;
    double GROWMAX;
    int NDROPPED;
    int SRCHMAX;
    int USEBIG;
};

struct t_MC23CONTROL {
    int ERRSW;
    int NDIAG;       // structural rank found by the last block triangularisation
    int NBLOCKS;     // number of diagonal blocks
    int MAXBLOCK;    // order of the largest diagonal block
    int STOPSTRUCT;  // logical
};

// Row-length statistics of the last block factorisation; nothing in the system reads them.
struct t_MA30PIVOTSTATS {
    int PIVHIST[10];  // pivot rows by the length of their active part (see ma30LengthClass)
    int UPDHIST[10];  // updated rows by the number of their entries after the new multiplier
    int PIVLENMAX;
    int UPDLENMAX;
    int PIVLENSUM;
    int UPDLENSUM;
    int UPDCOUNT;
};

extern t_MA28CONTROL MA28CONTROL;
extern t_MA28INFO MA28INFO;
extern t_MA28DISP MA28DISP;
extern t_MA28REFINE MA28REFINE;
extern t_MA30CONTROL MA30CONTROL;
extern t_MA30COUNTS MA30COUNTS;
extern t_MA30PIVOT MA30PIVOT;
extern t_MA30RESIDUAL MA30RESIDUAL;
extern t_MA30DROP MA30DROP;
extern t_MC23CONTROL MC23CONTROL;
extern t_MA30PIVOTSTATS MA30PIVOTSTATS;

}  // extern "C"

// The two stored forms of a logical.
constexpr int MA28_TRUE = -1;
constexpr int MA28_FALSE = 0;

// A logical is true when its lowest bit is set.
inline bool ma28IsTrue(int logical) { return (logical & 1) != 0; }

// The class 0..9 of a row length in the pivot statistics: < 4, 4-6, 7-10, 11-15, 16-20, 21-30,
// 31-50, 51-70, 71-100, >= 101.
int ma30LengthClass(int length);
