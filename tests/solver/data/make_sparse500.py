# Writes sparse500.txt: a 500x500 system A x = b with A = scipy.sparse.random(density 0.01) + 10 I
# and its solution by scipy.sparse.linalg.spsolve, for the sparse linear system test.
# Format: "n nnz"; nnz lines "row col value" in compressed-column order; n lines of b; n lines
# of x. Reals with 17 significant digits. Run with Debian's /usr/bin/python3.
import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spla

n = 500
rng = np.random.default_rng(20240611)
a = (sp.random(n, n, density=0.01, random_state=rng) + 10.0 * sp.identity(n)).tocsc()
a.sum_duplicates()
a.sort_indices()
b = rng.uniform(-1.0, 1.0, n)
x = spla.spsolve(a, b)

with open("sparse500.txt", "w") as out:
    out.write(f"{n} {a.nnz}\n")
    for col in range(n):
        for k in range(a.indptr[col], a.indptr[col + 1]):
            out.write(f"{a.indices[k]} {col} {a.data[k]:.17g}\n")
    for value in b:
        out.write(f"{value:.17g}\n")
    for value in x:
        out.write(f"{value:.17g}\n")
