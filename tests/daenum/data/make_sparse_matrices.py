"""Writes the Matrix-Market fixtures of the sparse LU tests and benchmark into a folder.

Run with Debian's Python (scipy): make_sparse_matrices.py <folder>. Fixed seeds: the files are
the same on every run.
"""
import os
import sys

import numpy as np
import scipy.io as sio
import scipy.sparse as sp


def laplace2d(k):
    t = sp.diags([-np.ones(k - 1), 2.0 * np.ones(k), -np.ones(k - 1)], [-1, 0, 1])
    eye = sp.identity(k)
    return (sp.kron(eye, t) + sp.kron(t, eye)).tocoo()


def random_unsymmetric(n, density, seed):
    rng = np.random.default_rng(seed)
    off = sp.random(n, n, density=density, random_state=rng, data_rvs=lambda m: rng.uniform(-1.0, 1.0, m))
    diag = sp.diags(rng.uniform(1.0, 2.0, n) * rng.choice([-1.0, 1.0], n))
    return (off + diag).tocoo()


def block_triangular(seed):
    """Irreducible diagonal blocks of random orders, random entries below them, then rows and
    columns permuted at random."""
    rng = np.random.default_rng(seed)
    orders = [1, 7, 1, 23, 4, 40, 1, 2, 12, 31, 1, 9, 18, 3, 1, 27]
    n = sum(orders)
    rows, cols, vals = [], [], []
    start = 0
    for m in orders:
        idx = np.arange(start, start + m)
        # a cycle through the block makes it irreducible, the diagonal makes it nonsingular
        for i in range(m):
            rows.append(idx[i]); cols.append(idx[i]); vals.append(4.0 + rng.uniform())
            if m > 1:
                rows.append(idx[i]); cols.append(idx[(i + 1) % m]); vals.append(rng.uniform(-1.0, 1.0))
        for _ in range(2 * m):
            rows.append(rng.choice(idx)); cols.append(rng.choice(idx)); vals.append(rng.uniform(-1.0, 1.0))
        if start > 0:
            for _ in range(3 * m):
                rows.append(rng.choice(idx)); cols.append(rng.integers(0, start)); vals.append(rng.uniform(-1.0, 1.0))
        start += m
    a = sp.coo_matrix((vals, (rows, cols)), shape=(n, n)).tocsr().tocoo()  # duplicates summed
    p = rng.permutation(n)
    q = rng.permutation(n)
    return sp.coo_matrix((a.data, (p[a.row], q[a.col])), shape=(n, n))


def with_duplicates(seed):
    """A random matrix whose entries are given as one to three parts each."""
    base = random_unsymmetric(60, 0.08, seed)
    rng = np.random.default_rng(seed + 1)
    rows, cols, vals = [], [], []
    for r, c, v in zip(base.row, base.col, base.data):
        parts = rng.integers(1, 4)
        weights = rng.uniform(0.2, 1.0, parts)
        weights /= weights.sum()
        for w in weights:
            rows.append(r); cols.append(c); vals.append(v * w)
    order = rng.permutation(len(vals))
    return sp.coo_matrix((np.array(vals)[order], (np.array(rows)[order], np.array(cols)[order])), shape=base.shape)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    matrices = {
        "laplace2d_50": laplace2d(50),
        "laplace2d_100": laplace2d(100),
        "random_1000_a": random_unsymmetric(1000, 0.005, 11),
        "random_1000_b": random_unsymmetric(1000, 0.005, 12),
        "block_triangular": block_triangular(5),
        "duplicates": with_duplicates(7),
    }
    for name, a in matrices.items():
        sio.mmwrite(os.path.join(folder, name + ".mtx"), a, symmetry="general", precision=17)


if __name__ == "__main__":
    main()
