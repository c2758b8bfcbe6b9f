#!/usr/bin/python3
"""Regenerates the reference results of the sample decks into results/ and checks them.

Run by hand with Debian's interpreter when a model changes:  /usr/bin/python3 decks/reference/run_reference.py
It stops with a message and writes nothing when a check fails. README.md describes every file and case.
"""
import csv
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import tiny  # noqa: E402
import tj1_data  # noqa: E402
import tj1  # noqa: E402

RESULTS = os.path.join(HERE, "results")

# Starting values of the TJ1 unknowns (the deck's code defaults).
DEFAULT_X = (12000.0, 0.5, 0.5, 2.33)

STEADY_CASES = (
    ("DESIGN", {"WFCMD": 0.5, "ALT": 0.0, "MN": 0.0}),
    ("PART_POWER", {"WFCMD": 0.3, "ALT": 0.0, "MN": 0.0}),
    ("IDLE", {"WFCMD": 0.15, "ALT": 0.0, "MN": 0.0}),
    ("CRUISE", {"WFCMD": 0.3, "ALT": 6000.0, "MN": 0.6}),
)

ACCEL = {"DWFSTEP": 0.1, "TSTEP": 0.5, "NLIM": 12300.0, "WFLIMCUT": 0.45}
ACCEL_GRID = [k / 10 for k in range(31)]            # TIME 0, TSTOP 3, CINT 0.1
CUT_TIME, CUT_WFCMD = 0.2, 0.15                     # CUT: WFCMD 0.5 -> 0.15 at 0.2 s, on the ACCEL grid

ROBER_CINT_GRID = [4.0 * k for k in range(11)]      # TIME 0, TSTOP 40, CINT 4
ROBER_DECADE_GRID = [0.0] + [0.4 * 10.0 ** k for k in range(11)] + [1e11]

BALL_GRID = [k / 10 for k in range(101)]            # TIME 0, TSTOP 10, CINT 0.1
BALL_KSTEP = {"TK2": 2.5}
BALL_REST_GRID = [k / 10 for k in range(151)]       # TIME 0, TSTOP 15, CINT 0.1

STEADY_COLUMNS = (("N", "WFA", "BETA", "PRT", "N'", "WFA'", "T0", "P0") + tj1.EXPLICIT + ("NOZZLE",))
TRANSIENT_COLUMNS = (("TIME",) + STEADY_COLUMNS + ("DWF", "LIMACT", "NLIMHIT", "ENGSTATE"))


class CheckFailed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise CheckFailed(what)


def text(value):
    if isinstance(value, (bool, np.bool_)):
        return str(int(value))
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, str):
        return value
    return "%.17g" % float(value)


def relative(a, b):
    return abs(a - b) / max(abs(b), 1e-300)


# ---------------------------------------------------------------------------------------------------------------
# TJ1

def design_values():
    """The design point in the design's branch and its explicit variables to 5 significant digits."""
    inp = tj1.inputs(WFCMD=0.5, ALT=0.0, MN=0.0)
    last = tj1.steady_point(inp, DEFAULT_X, tj1.CHOKED)[-1]
    names = tj1.EXPLICIT[:tj1.EXPLICIT.index("SFC") + 1]
    rows = [{"name": n, "value": last["vars"][n], "initial": "%.5g" % last["vars"][n]} for n in names]
    return rows


def initial_branch(defaults):
    """initZones: the nozzle condition PR8 - PRCRIT >= 0 at PR8's default."""
    pr8 = float(next(r["initial"] for r in defaults if r["name"] == "PR8"))
    return tj1.CHOKED if pr8 - tj1.CONST["PRCRIT"] >= 0.0 else tj1.UNCHOKED


def steady_rows(case, trial, inp, branch0):
    passes = tj1.steady_point(inp, DEFAULT_X, branch0)
    check_unique(case, inp, passes[-1])
    rows = []
    for k, p in enumerate(passes, 1):
        row = {"case": case}
        if trial is not None:
            row["trial"] = trial
        row.update(WFCMD=inp["WFCMD"], ALT=inp["ALT"], MN=inp["MN"], **{"pass": k}, branch=p["branch"],
                   branch_after=p["after"], final=int(k == len(passes)))
        row.update({c: p["vars"][c] for c in STEADY_COLUMNS})
        rows.append(row)
        check_steady(case, inp, p)
    return rows


def check_steady(case, inp, p):
    r = tj1.steady_residues(p["x"], inp, p["branch"])
    check(np.max(np.abs(r)) < 1e-10, "%s: residues %s" % (case, r))
    v = p["vars"]
    check(abs(v["WFA"] - v["WFDEM"]) < 1e-12, "%s: WFA differs from WFDEM" % case)
    check(abs(v["W8"] - v["W4"]) < 1e-9 and abs(v["FP4"] - v["FP4M"]) < 1e-10, "%s: box not matched" % case)
    check(abs(v["PWT"] * tj1.CONST["ETAM"] - v["PWC"]) < 1e-7, "%s: shaft power not balanced" % case)


def check_unique(case, inp, last):
    """The same point from starts far from it: the point does not depend on where Newton begins."""
    for start in ((8000.0, last["x"][1], 0.2, 2.0), (13000.0, last["x"][1], 0.8, 3.0)):
        x, _ = tj1.solve_steady(start, inp, last["branch"])
        check(np.all(np.abs(x - last["x"]) <= 1e-9 * np.maximum(np.abs(last["x"]), 1.0)),
              "%s: a second start finds another point %s" % (case, x))


def sweep_cases():
    """SWEEP: WFCMD 0.1875 to 0.4375 in 4 steps (outer), ALT from 0 by 3000, 1 step (inner), MN 0, each
    trial from the reset state."""
    first, last, steps = 0.1875, 0.4375, 4
    increment = (last - first) / steps
    trials = []
    w = first
    for _ in range(steps + 1):
        alt = 0.0
        for _ in range(2):
            trials.append({"WFCMD": w, "ALT": alt, "MN": 0.0})
            alt += 3000.0
        w += increment
    return trials


def accel(design_inp, design_pass):
    """ACCEL from DESIGN's state; also integrated by an implicit method as a check."""
    inp = dict(design_inp, **ACCEL)
    run = tj1.Transient(inp, design_pass["x"], design_pass["after"])
    rows = run.run(ACCEL_GRID)
    check_accel(inp, design_pass, run, rows)
    return rows, run.events


def fuel_cut(design_inp, design_pass):
    """CUT: from DESIGN's state, the fuel command cut to idle at CUT_TIME; DOP853 and Radau agree. On the way
    down the box's solution passes below the compressor map's lowest line (BETA < 0), before the nozzle
    unchokes."""
    results = []
    for method, rtol, atol in (("DOP853", 1e-12, (1e-9, 1e-14)), ("Radau", 1e-10, (1e-7, 1e-12))):
        run = tj1.Transient(dict(design_inp), design_pass["x"], design_pass["after"], method=method, rtol=rtol,
                            atol=atol)
        rows = [run.variables(ACCEL_GRID[0])]
        for t0, t1 in zip(ACCEL_GRID, ACCEL_GRID[1:]):
            if t0 == CUT_TIME:
                run.inp["WFCMD"] = CUT_WFCMD
            run.advance(t0, t1)
            rows.append(run.variables(t1))
        results.append((run, rows))
    (run, rows), (other, rows2) = results
    for a, b in zip(rows, rows2):
        check(relative(a["N"], b["N"]) < 1e-8 and abs(a["WFA"] - b["WFA"]) < 1e-8,
              "CUT: DOP853 and Radau differ at TIME %g" % a["TIME"])
        check(abs(a["RFP"]) < 1e-12 and abs(a["RW8"]) < 1e-12, "CUT: box residues at TIME %g" % a["TIME"])
    check(min(r["BETA"] for r in rows) < 0.0, "CUT: BETA stays above the map's lowest line")
    zones = [e for e in run.events if e["event"].startswith("ZONE")]
    check(len(zones) == 1 and rows[-1]["NOZZLE"] == 2, "CUT: the nozzle does not unchoke once")
    return rows


def check_accel(inp, design_pass, run, rows):
    other = tj1.Transient(inp, design_pass["x"], design_pass["after"], method="Radau", rtol=1e-10,
                          atol=(1e-7, 1e-12))
    rows2 = other.run(ACCEL_GRID)
    for a, b in zip(rows, rows2):
        check(relative(a["N"], b["N"]) < 1e-8 and abs(a["WFA"] - b["WFA"]) < 1e-8,
              "ACCEL: DOP853 and Radau differ at TIME %g" % a["TIME"])
        check(abs(a["RFP"]) < 1e-12 and abs(a["RW8"]) < 1e-12, "ACCEL: box residues at TIME %g" % a["TIME"])
    check([e["event"] for e in run.events] == [e["event"] for e in other.events], "ACCEL: event lists differ")
    for e, f in zip(run.events, other.events):
        check(abs(e["TIME"] - f["TIME"]) < 1e-7, "ACCEL: event times differ: %s" % e["event"])
        if e["event"].startswith("WHEN 2"):
            check(abs(e["before"]["N"] - inp["NLIM"]) < 1e-6, "ACCEL: limiter not at NLIM")
    check(abs(rows[0]["N'"]) < 1e-9 and abs(rows[0]["WFA'"]) < 1e-12, "ACCEL: not steady at TIME 0")


# ---------------------------------------------------------------------------------------------------------------
# Tiny decks

def rober_rows(grid):
    rows = tiny.rober(grid)
    dae = tiny.rober_dae(grid)
    for r, d in zip(rows, dae):
        check(abs(r["Y1"] + r["Y2"] + r["Y3"] - 1.0) < 1e-12, "ROBER: Y1 + Y2 + Y3 drifts at %g" % r["TIME"])
        for k, name in enumerate(("Y1", "Y2", "Y3")):
            check(abs(r[name] - d[k]) <= 1e-8 * abs(r[name]) + 1e-18,
                  "ROBER: ODE and DAE forms differ in %s at %g" % (name, r["TIME"]))
    return rows


def check_rober_published(rows):
    by_time = {r["TIME"]: r for r in rows}
    # Robertson's problem as published: at t = 40 and at t = 1e11.
    at40 = by_time[40.0]
    check(relative(at40["Y1"], 0.7158270687) < 1e-9 and relative(at40["Y2"], 0.9185534764e-5) < 1e-8
          and relative(at40["Y3"], 0.2841637457) < 1e-9, "ROBER: values at 40 differ from the published ones")
    end = by_time[1e11]
    check(relative(end["Y1"], 2.083340149701255e-8) < 1e-6 and relative(end["Y2"], 8.333360770334713e-14) < 1e-6
          and relative(end["Y3"], 0.9999999791665050) < 1e-12, "ROBER: values at 1e11 differ from the published ones")


def check_ball_closed_form(what, inp, rows):
    """Every row of a ball run against the closed form."""
    for r in rows:
        exact = tiny.ball_closed_form(inp, r["TIME"])
        for name in ("H", "V", "X"):
            check(abs(r[name] - exact[name]) < 1e-9, "%s: %s at %g differs from the closed form" % (what, name, r["TIME"]))
        for name in ("NBOUNCE", "REST"):
            check(r[name] == exact[name], "%s: %s at %g" % (what, name, r["TIME"]))
        check(abs(r["TLAST"] - exact["TLAST"]) < 1e-9, "%s: last impact time at %g" % (what, r["TIME"]))


def ball(inp):
    run = tiny.Ball(inp)
    rows = run.run(BALL_GRID)
    check_ball_closed_form("BALL", inp, rows)
    # Impacts from the closed form: t1 = sqrt(2 H / G), then flights of 2 E^k v1 / G.
    g, e = inp["G"], inp["E"]
    t_imp = math.sqrt(2.0 * inp["H"] / g)
    v = g * t_imp
    impacts = [x["TIME"] for x in run.events if x["event"].startswith("WHEN")]
    for k, t in enumerate(impacts):
        check(abs(t - t_imp) < 1e-10, "BALL: impact %d at %.17g, expected %.17g" % (k + 1, t, t_imp))
        v *= e
        t_imp += 2.0 * v / g
    accumulation = math.sqrt(2.0 * inp["H"] / g) * (1.0 + 2.0 * e / (1.0 - e))
    check(BALL_GRID[-1] < 0.9 * accumulation, "BALL: TSTOP too close to the accumulation of the impacts")
    check(not rows[-1]["REST"], "BALL: at rest before TSTOP")
    return rows, run.events


def ball_rest(inp):
    """BALL past the accumulation of its impacts: it comes to rest at the first impact slower than VMIN."""
    run = tiny.Ball(inp)
    rows = run.run(BALL_REST_GRID)
    check_ball_closed_form("BALL rest", inp, rows)
    g, e = inp["G"], inp["E"]
    accumulation = math.sqrt(2.0 * inp["H"] / g) * (1.0 + 2.0 * e / (1.0 - e))
    rest = [x for x in run.events if x["event"].startswith("WHEN") and x["after"]["REST"]]
    check(len(rest) == 1 and rest[0]["TIME"] < accumulation < BALL_REST_GRID[-1],
          "BALL rest: one rest impact, before the accumulation point, which lies before TSTOP")
    check(rows[-1]["H"] == 0.0 and rows[-1]["V"] == 0.0, "BALL rest: not at rest at TSTOP")
    return rows, run.events


# ---------------------------------------------------------------------------------------------------------------
# Data checks

def check_tables():
    """The table data against the formulas they were sampled from (to the 4 decimals they were rounded to),
    and the interpolation against planes, which it must reproduce inside and outside."""
    T, c = tj1.TABLES, tj1.CONST
    formulas = {
        "TC_WC": lambda n, b: 20.0 * n ** 1.6 * (1.06 - 0.12 * b),
        "TC_PR": lambda n, b: 1.0 + 7.0 * n ** 2.2 * (0.75 + 0.5 * b),
        "TC_EFF": lambda n, b: 0.85 - 0.30 * (n - 0.95) ** 2 - 0.10 * (b - 0.55) ** 2,
        "TT_EFF": lambda p, s: 0.885 - 0.02 * (p - 2.4) ** 2 - 0.25 * (s - 1.0) ** 2,
    }
    for name, f in formulas.items():
        t = T[name]
        for i, x in enumerate(t.x):
            for j, y in enumerate(t.y):
                check(abs(t.rows[i][j] - f(x, y)) <= 0.5e-4 + 1e-12, "table %s cell (%g, %g)" % (name, x, y))
                check(t(x, y) == t.rows[i][j], "table %s does not return its node (%g, %g)" % (name, x, y))
    # The turbine flow capacity takes the nozzle function up to the critical ratio only.
    prc, mffc = c["PRCRIT"], tj1.mff_critical()
    fp = T["TT_FP"]
    for x, v in zip(fp.x, fp.rows[0]):
        check(abs(v - tj1.mff(min(x, prc)) / mffc * (1.0 + 0.01 * max(0.0, x - prc))) <= 0.5e-4 + 1e-12,
              "table TT_FP at %g" % x)
    check(c["PRCRIT"] == 2401.0 / 1296.0 and c["GAMH"] == 4.0 / 3.0, "PRCRIT or GAMH not the exact fraction")
    check(c["CPC"] == 1004.675 and c["CPH"] == 1148.2, "CPC or CPH")
    plane = tj1_data.Table("plane", [0.0, 1.0, 3.0], [-1.0, 2.0],
                               [[1.0 + 2.0 * x - 3.0 * y + 0.5 * x * y for y in (-1.0, 2.0)] for x in (0.0, 1.0, 3.0)])
    for x, y in ((0.3, 0.1), (2.0, 1.5), (-1.0, -4.0), (5.0, 3.0), (1.0, 2.0)):
        check(abs(plane(x, y) - (1.0 + 2.0 * x - 3.0 * y + 0.5 * x * y)) < 1e-12, "bilinear (%g, %g)" % (x, y))
    line = tj1_data.Table("line", [1.0, 2.0, 4.0], None, [[3.0, 5.0, 1.0]])
    for x, want in ((0.0, 1.0), (1.5, 4.0), (3.0, 3.0), (6.0, -3.0)):
        check(abs(line(x) - want) < 1e-12, "linear at %g" % x)


# ---------------------------------------------------------------------------------------------------------------
# Output

def write_csv(name, columns, rows):
    path = os.path.join(RESULTS, name)
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(columns)
        for r in rows:
            w.writerow([text(r[c]) for c in columns])


def event_rows(events, kept, jumps):
    """One row per event: the time, its text, the continuous variables, and before/after of the others."""
    out = []
    for e in events:
        row = {"TIME": e["TIME"], "event": e["event"]}
        row.update({k: e["after"][k] for k in kept})
        for k in jumps:
            row[k + ".before"] = e["before"][k]
            row[k + ".after"] = e["after"][k]
        out.append(row)
    columns = ["TIME", "event"] + list(kept) + [k + s for k in jumps for s in (".before", ".after")]
    return columns, out


def main():
    check_tables()
    files = {}

    defaults = design_values()
    check(float(next(r["initial"] for r in defaults if r["name"] == "PR8")) > tj1.CONST["PRCRIT"],
          "PR8's design value must lie above PRCRIT")
    files["tj1_design_values.csv"] = (["name", "value", "initial"], defaults)
    branch0 = initial_branch(defaults)

    steady = []
    for case, given in STEADY_CASES:
        steady += steady_rows(case, None, tj1.inputs(**given), branch0)
    idle = [r for r in steady if r["case"] == "IDLE"]
    check(len(idle) == 2 and idle[0]["branch"] == tj1.CHOKED and idle[-1]["branch"] == tj1.UNCHOKED,
          "IDLE no longer changes the nozzle branch from CHOKED to UNCHOKED")
    head = ["case", "WFCMD", "ALT", "MN", "pass", "branch", "branch_after", "final"] + list(STEADY_COLUMNS)
    files["tj1_steady.csv"] = (head, steady)

    sweep = []
    for k, given in enumerate(sweep_cases(), 1):
        sweep += steady_rows("SWEEP", k, tj1.inputs(**given), branch0)
    check(sum(r["final"] for r in sweep) == 10, "SWEEP must have ten trials")
    files["tj1_sweep.csv"] = (head[:1] + ["trial"] + head[1:], sweep)

    design = tj1.steady_point(tj1.inputs(**STEADY_CASES[0][1]), DEFAULT_X, branch0)[-1]
    rows, events = accel(tj1.inputs(**STEADY_CASES[0][1]), design)
    files["tj1_accel.csv"] = (list(TRANSIENT_COLUMNS), rows)
    files["tj1_accel_events.csv"] = event_rows(
        events, ("N", "WFA", "BETA", "PRT", "PR8"),
        ("N'", "WFA'", "DWF", "WFDEM", "LIMACT", "NLIMHIT", "ENGSTATE", "NOZZLE"))
    files["tj1_cut.csv"] = (list(TRANSIENT_COLUMNS), fuel_cut(tj1.inputs(**STEADY_CASES[0][1]), design))

    sq = tiny.sqrt_steady()
    check(abs(sq["residue"]) < 1e-15 and sq["Y"] == math.sqrt(2.0), "SQRT")
    files["sqrt_steady.csv"] = (["XIN", "Y", "residue"], [sq])

    rober_columns = ["TIME", "Y1", "Y2", "Y3", "Y1'", "Y2'", "Y3'"]
    files["rober.csv"] = (rober_columns, rober_rows(ROBER_CINT_GRID))
    decades = rober_rows(ROBER_DECADE_GRID)
    check_rober_published(decades)
    files["rober_decades.csv"] = (rober_columns, decades)

    ball_columns = ["TIME", "H", "V", "X", "H'", "V'", "X'", "K", "NBOUNCE", "TLAST", "DIR"]
    for name, changes in (("ball", {}), ("ball_kstep", BALL_KSTEP)):
        rows, events = ball(tiny.ball_inputs(**changes))
        files[name + ".csv"] = (ball_columns, rows)
        files[name + "_events.csv"] = event_rows(events, ("H", "X"),
                                                 ("V", "H'", "X'", "K", "NBOUNCE", "TLAST", "DIR"))
    rows, events = ball_rest(tiny.ball_inputs())
    files["ball_rest.csv"] = (ball_columns + ["REST"], rows)
    files["ball_rest_events.csv"] = event_rows(events, ("H", "X"),
                                               ("V", "H'", "V'", "X'", "NBOUNCE", "TLAST", "DIR", "REST"))

    os.makedirs(RESULTS, exist_ok=True)
    for name, (columns, rows) in sorted(files.items()):
        write_csv(name, columns, rows)
        print("wrote results/%s (%d rows)" % (name, len(rows)))


if __name__ == "__main__":
    try:
        main()
    except CheckFailed as failure:
        sys.exit("run_reference: check failed: %s" % failure)
