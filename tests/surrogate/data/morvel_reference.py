"""Independent evaluation of the surrogate model from the committed table sources.

Usage: morvel_reference.py SOURCE_DIR CASES

Reads the tables from the C++ sources in SOURCE_DIR as text, checks the values they must hold,
then evaluates every case of CASES (lines "single|batch FACTOR INPUTS...", numbers in hexadecimal
floating point) twice: with Python floats in the model's own order of additions, and through
BLAS DGEMV on the collapsed linear form S * (in . (W v) + factor * (c . v)) with v = A w. Prints,
per case and slot, "first second output work0..work11 collapsed" in hexadecimal floating point.
Table faults are printed as "TABLE ..." lines and end the run with exit code 1.
"""
import re
import sys

import numpy
from scipy.linalg.blas import ddot, dgemv

K, N, SLOTS = 12, 1097, 100
FIRST_POINT, SECOND_POINT = 293, 1

# The coefficients of the two linear outputs as the model's description gives them.
P = [191.55478093758458, 333.7089523173285, 0.10973350909622907, 219.19934232139983,
     -470.6515950597781, -5.500567753756256, 380.8058699165691, 571.412311089058,
     1.0017424830669268, 465.77438387697254, -463.63125668089566, -0.8021441642730671]
Q = [192.593295962068, 239.51163707625295, 566.2297580122146, 655.209465629552,
     363.67453063544195, -137.57193864272426, 441.8745754549276, -442.1934175846132,
     1121.01087594169, 1149.6244165662056, 732.5586311597376, -282.28609011511776]


def read_array(text, name, count):
    match = re.search(r"const double " + name + r"\[[^\]]*\]\s*=\s*\{([^}]*)\};", text)
    if not match:
        raise SystemExit("TABLE " + name + " not found")
    values = [float(v) for v in match.group(1).replace("\n", " ").split(",") if v.strip()]
    if len(values) != count:
        raise SystemExit("TABLE %s has %d values, not %d" % (name, len(values), count))
    return values


def read_tables(folder):
    def text(name):
        with open(folder + "/" + name) as f:
            return f.read()
    points = text("MORVEL_storedPoints.cpp")
    single = text("MORVEL_singleLayer.cpp")
    batch = text("MORVEL_batchLayer.cpp")
    header = text("MORVEL_tables.h")
    scale = re.search(r"constexpr double outputScale = ([^;]+);", header)
    return {
        "A": read_array(points, "storedPoints", K * N),
        "w": read_array(points, "pointWeights", N),
        "S": float(scale.group(1)) if scale else None,
        "W": read_array(single, "singleWeights", K * K),
        "c": read_array(single, "singleFactorAmounts", K),
        "Wb": read_array(batch, "batchWeights", SLOTS * K * K),
        "cb": read_array(batch, "batchFactorAmounts", SLOTS * K),
    }


def check_tables(t):
    faults = []

    def expect(what, got, wanted):
        if got != wanted:
            faults.append("%s is %r, not %r" % (what, got, wanted))

    A, w = t["A"], t["w"]
    expect("S", t["S"], 1694592.0)
    for k in range(K):
        expect("A[%d][293]" % k, A[N * k + FIRST_POINT], P[k])
        expect("A[%d][1]" % k, A[N * k + SECOND_POINT], Q[k])
    expect("single W[0][0]", t["W"][0], -0.06048129905742387)
    expect("single W[0][1]", t["W"][1], 0.08975531071867328)
    expect("single c[0]", t["c"][0], 0.0003055142315546154)
    expect("single c[1]", t["c"][1], -0.0004518168546574847)
    expect("batch W_0[0][0]", t["Wb"][0], -0.0707666386906037)
    expect("batch c_0[0]", t["cb"][0], 0.00035737681333887375)
    expect("A[0][0]", A[0], 192.5910810287387)
    expect("A[0][2]", A[2], 198.48614324185849)
    expect("w[0]", w[0], 6.632366642506562e-06)
    expect("w[1]", w[1], 8.196323497093727e-06)
    expect("w[1096]", w[1096], 0.00037483098858476026)
    expect("least coordinate", min(A), -1103.8097833288612)
    expect("greatest coordinate", max(A), 1163.3278492736217)
    expect("least weight", min(w), 6.632366642506562e-06)
    expect("greatest weight", max(w), 0.003382447730166236)
    if min(w) <= 0:
        faults.append("a weight is not positive")
    for f in faults:
        print("TABLE " + f)
    return not faults


def evaluate_point(t, W, c, factor, x):
    """The model's own order: hidden values, stored points, linear outputs."""
    A, w = t["A"], t["w"]
    hidden = []
    for j in range(K):
        s = 0.0
        for k in range(K):
            s += W[K * k + j] * x[k]
        hidden.append(s + factor * c[j])
    columns = [A[N * k:N * (k + 1)] for k in range(K)]
    total = 0.0
    for i in range(N):
        s = 0.0
        for k in range(K):
            s += hidden[k] * columns[k][i]
        total += s * w[i]
    output = total * t["S"]
    first = second = 0.0
    for k in range(K):
        first += x[k] * A[N * k + FIRST_POINT]
        second += x[k] * A[N * k + SECOND_POINT]
    return first, second, output, hidden


def collapsed(t, W, c, factor, x):
    A = numpy.array(t["A"]).reshape(K, N)
    v = dgemv(1.0, A, numpy.array(t["w"]))
    u = dgemv(1.0, numpy.array(W).reshape(K, K), v)
    return t["S"] * (ddot(numpy.array(x), u) + factor * ddot(numpy.array(c), v))


def main():
    tables = read_tables(sys.argv[1])
    if not check_tables(tables):
        sys.exit(1)
    with open(sys.argv[2]) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            form, factor = fields[0], float.fromhex(fields[1])
            inputs = [float.fromhex(v) for v in fields[2:]]
            slots = SLOTS if form == "batch" else 1
            for p in range(slots):
                if form == "batch":
                    W = tables["Wb"][K * K * p:K * K * (p + 1)]
                    c = tables["cb"][K * p:K * (p + 1)]
                else:
                    W, c = tables["W"], tables["c"]
                x = inputs[K * p:K * (p + 1)]
                first, second, output, hidden = evaluate_point(tables, W, c, factor, x)
                values = [first, second, output] + hidden + [collapsed(tables, W, c, factor, x)]
                print(" ".join(float(v).hex() for v in values))


main()
