"""TJ1 single-spool turbojet, written out afresh: the equations, the turbine/nozzle matching box, the steady
point with its nozzle ZONE loop, and the transient with its events.

Unknowns x = [N, WFA, BETA, PRT]. Residues (steady: derivatives 0) r = [-N', -WFA', RFP, RW8].
Zone branch 0 is CHOKED, 1 UNCHOKED, -1 "not decided yet" (then PR8 >= PRCRIT chooses).
"""
import math

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import root

import tj1_data

CONST, TABLES = tj1_data.load()

CHOKED, UNCHOKED = 0, 1
BRANCH_NAMES = ("CHOKED", "UNCHOKED")
NOZZLE_VALUE = (1, 2)  # t_nozzle {CHOKED = 1, UNCHOKED = 2}

# The explicit variables in the order of their store, then the boundaries that follow laws.
EXPLICIT = ("T2", "P2", "NCR", "WC2", "W2", "PRC", "EFFC", "T3", "P3", "PWC", "WFDEM", "W4", "P4", "T4",
            "FP4", "FP4M", "NTR", "EFFT", "T5", "P5", "PWT", "PR8", "W8", "V8", "FG", "V0", "FN", "SFC",
            "RFP", "RW8")
UNKNOWNS = ("N", "WFA", "BETA", "PRT")

ZONE_TOLERANCE = 1e-4   # hysteresis band of the nozzle condition PR8 - PRCRIT
EVENT_TOLERANCE = 1e-7  # a WHEN condition given tolerance 0


def inputs(**changes):
    """The deck's inputs after start-up (code defaults, supplier input A8 and XJ), with changes."""
    values = {
        "WFCMD": 0.5, "ALT": 0.0, "MN": 0.0,
        "A8": 0.0537, "XJ": 4.0, "TAUWF": 0.1, "TSTEP": 0.5, "DWFSTEP": 0.0, "NLIM": 13500.0,
        "WFLIMCUT": 0.45,
        "DWF": 0.0, "LIMACT": False, "NLIMHIT": 0, "ENGSTATE": "NORMAL",
    }
    for k, v in changes.items():
        if k not in values:
            raise KeyError(k)
        values[k] = v
    return values


def mff(p):
    """Nozzle mass-flow function at the pressure ratio p (total over static)."""
    g = CONST["GAMH"]
    return math.sqrt(2.0 * g / (g - 1.0) * (p ** (-2.0 / g) - p ** (-(g + 1.0) / g)))


def mff_critical():
    g = CONST["GAMH"]
    return math.sqrt(g) * (2.0 / (g + 1.0)) ** ((g + 1.0) / (2.0 * (g - 1.0)))


def evaluate(x, inp, branch):
    """Every variable of the model at the unknowns x; branch as the zone-branch entry (-1, 0, 1)."""
    c = CONST
    N, WFA, BETA, PRT = (float(v) for v in x)
    ALT, MN = inp["ALT"], inp["MN"]
    A8, R = inp["A8"], c["RGAS"]
    gc, gh, cpc, cph = c["GAMC"], c["GAMH"], c["CPC"], c["CPH"]
    Ng = max(N, 1.0)
    v = {"N": N, "WFA": WFA, "BETA": BETA, "PRT": PRT}

    T0 = 288.15 - 0.0065 * ALT
    P0 = 101.325 * (1.0 - 0.0065 * ALT / 288.15) ** 5.25588
    T2 = T0 * (1.0 + 0.2 * MN * MN)
    P2 = c["RECOV"] * P0 * (1.0 + 0.2 * MN * MN) ** 3.5
    NCR = (Ng / c["NDES"]) / math.sqrt(T2 / 288.15)
    WC2 = TABLES["TC_WC"](NCR, BETA)
    PRC = TABLES["TC_PR"](NCR, BETA)
    EFFC = TABLES["TC_EFF"](NCR, BETA)
    W2 = WC2 * (P2 / 101.325) / math.sqrt(T2 / 288.15)
    P3 = P2 * PRC
    T3 = T2 * (1.0 + (PRC ** ((gc - 1.0) / gc) - 1.0) / EFFC)
    PWC = W2 * cpc * (T3 - T2) / 1000.0
    WFDEM = inp["WFCMD"] + inp["DWF"]
    if inp["LIMACT"]:
        WFDEM = min(WFDEM, inp["WFLIMCUT"])
    W4 = W2 + WFA
    P4 = (1.0 - c["DPB"]) * P3
    T4 = (W2 * cpc * T3 + WFA * c["ETAB"] * c["LHV"]) / (W4 * cph)
    FP4 = W4 * math.sqrt(T4) / P4
    FP4M = c["FP4MAX"] * TABLES["TT_FP"](PRT)
    RFP = (FP4 - FP4M) / c["FP4MAX"]
    NTR = (Ng / c["NDES"]) / math.sqrt(T4 / c["T4REF"])
    EFFT = TABLES["TT_EFF"](PRT, NTR)
    T5 = T4 * (1.0 - EFFT * (1.0 - PRT ** (-(gh - 1.0) / gh)))
    P5 = P4 / PRT
    PWT = W4 * cph * (T4 - T5) / 1000.0
    PR8 = P5 / P0
    prcrit = c["PRCRIT"]
    if branch == -1:
        branch = CHOKED if PR8 >= prcrit else UNCHOKED
    if branch == CHOKED:
        W8 = A8 * P5 * 1000.0 * mff_critical() / math.sqrt(R * T5)
        V8 = math.sqrt(gh * R * T5 * 2.0 / (gh + 1.0))
        P8 = P5 / prcrit
    else:
        PRE = min(PR8, prcrit)
        W8 = A8 * P5 * 1000.0 * mff(PRE) / math.sqrt(R * T5)
        V8 = math.sqrt(2.0 * cph * T5 * (1.0 - PRE ** (-(gh - 1.0) / gh)))
        P8 = P5 / PRE
    RW8 = (W8 - W4) / c["W2DES"]
    FG = (W8 * V8 + A8 * (P8 - P0) * 1000.0) / 1000.0
    V0 = MN * math.sqrt(gc * R * T0)
    FN = FG - W2 * V0 / 1000.0
    SFC = WFA * 1000.0 / FN
    NDOT = (PWT * c["ETAM"] - PWC) * 1000.0 / (inp["XJ"] * (math.pi / 30.0) ** 2 * Ng)
    WFADOT = (WFDEM - WFA) / inp["TAUWF"]

    v.update(T0=T0, P0=P0, T2=T2, P2=P2, NCR=NCR, WC2=WC2, W2=W2, PRC=PRC, EFFC=EFFC, T3=T3, P3=P3,
             PWC=PWC, WFDEM=WFDEM, W4=W4, P4=P4, T4=T4, FP4=FP4, FP4M=FP4M, NTR=NTR, EFFT=EFFT, T5=T5,
             P5=P5, PWT=PWT, PR8=PR8, W8=W8, V8=V8, FG=FG, V0=V0, FN=FN, SFC=SFC, RFP=RFP, RW8=RW8)
    v["N'"] = NDOT
    v["WFA'"] = WFADOT
    v["NOZZLE"] = NOZZLE_VALUE[branch]
    v["branch"] = branch
    return v


def steady_residues(x, inp, branch):
    v = evaluate(x, inp, branch)
    return np.array([-v["N'"], -v["WFA'"], v["RFP"], v["RW8"]])


# ---------------------------------------------------------------------------------------------------------------
# Nonlinear solution

def newton(fun, x0, scale, tol=1e-14, max_iter=60):
    """Newton's method with a forward-difference Jacobian and step halving; scale gives each unknown's size
    (differencing steps and the convergence test are relative to it). Returns (x, max |r|)."""
    x = np.array(x0, dtype=float)
    scale = np.asarray(scale, dtype=float)
    r = fun(x)
    for _ in range(max_iter):
        norm = np.max(np.abs(r))
        if norm <= tol:
            break
        J = np.empty((len(x), len(x)))
        for k in range(len(x)):
            h = 1e-7 * max(abs(x[k]), scale[k])
            xp = x.copy()
            xp[k] += h
            J[:, k] = (fun(xp) - r) / h
        step = np.linalg.solve(J, -r)
        lam = 1.0
        while True:
            xn = x + lam * step
            rn = fun(xn)
            if np.max(np.abs(rn)) < norm or lam < 1e-4:
                break
            lam *= 0.5
        small = np.all(np.abs(xn - x) <= 1e-15 * np.maximum(np.abs(x), scale))
        x, r = xn, rn
        if small:
            break
    return x, float(np.max(np.abs(r)))


STEADY_SCALE = np.array([CONST["NDES"], 1.0, 1.0, 1.0])


def solve_steady(x0, inp, branch):
    """The steady point in a fixed branch: scipy's hybrid method on scaled unknowns, then Newton polishing."""
    def scaled(z):
        r = steady_residues(z * STEADY_SCALE, inp, branch)
        return r / np.array([1000.0, 1.0, 1.0, 1.0])
    sol = root(scaled, np.asarray(x0, dtype=float) / STEADY_SCALE, method="hybr", options={"xtol": 1e-14})
    if not np.all(np.isfinite(sol.x)):
        raise RuntimeError("steady solve did not converge: " + sol.message)
    x, norm = newton(lambda z: steady_residues(z, inp, branch), sol.x * STEADY_SCALE, STEADY_SCALE)
    if norm > 1e-10:
        raise RuntimeError("steady solve did not converge (max |r| = %g)" % norm)
    return x, norm


def solve_box(N, WFA, guess, inp, branch):
    """BETA and PRT that match turbine flow and nozzle flow at the given N and WFA."""
    def fun(z):
        v = evaluate((N, WFA, z[0], z[1]), inp, branch)
        return np.array([v["RFP"], v["RW8"]])
    z, norm = newton(fun, guess, (1.0, 1.0), tol=1e-15)
    if norm > 1e-12:
        sol = root(fun, guess, method="hybr", options={"xtol": 1e-15})
        z, norm = newton(fun, sol.x, (1.0, 1.0), tol=1e-15)
        if norm > 1e-12:
            raise RuntimeError("box did not converge at N = %.17g, WFA = %.17g" % (N, WFA))
    return z


def zone_truth(truth, a, h):
    """The truth of a condition 'a >= 0' with hysteresis h: turns true at a >= 0, false at a <= -h."""
    if not truth and a >= 0.0:
        return True
    if truth and a <= -h:
        return False
    return truth


def steady_point(inp, x0, initial_branch, max_passes=10):
    """The steady event loop: solve in the current branch, update the nozzle condition, solve again while the
    branch changed. Returns the passes: (branch used, x, all variables, branch after, max |r|)."""
    passes = []
    branch = initial_branch
    x = np.asarray(x0, dtype=float)
    for _ in range(max_passes):
        x, norm = solve_steady(x, inp, branch)
        v = evaluate(x, inp, branch)
        truth = zone_truth(branch == CHOKED, v["PR8"] - CONST["PRCRIT"], ZONE_TOLERANCE)
        after = CHOKED if truth else UNCHOKED
        passes.append({"branch": branch, "x": x, "vars": v, "after": after, "residue": norm})
        if after == branch:
            return passes
        branch = after
    raise RuntimeError("nozzle zone keeps switching")


# ---------------------------------------------------------------------------------------------------------------
# Transient

class Transient:
    """Integrates the two states N, WFA with the box solved at every evaluation. Events: WHEN 1 TIME >= TSTEP
    (a known time, taken as a break point), WHEN 2 N >= NLIM and the nozzle ZONE (both located by root finding).
    Each condition 'a >= 0' turns true at a = 0 and false at a = -h, and a WHEN runs when its condition turns
    true while armed; it is armed again when its condition turns false."""

    def __init__(self, inp, x, branch, method="DOP853", rtol=1e-12, atol=(1e-9, 1e-14)):
        self.inp = dict(inp)
        self.y = np.array(x[:2], dtype=float)
        self.box = np.array(x[2:], dtype=float)
        self.branch = branch
        self.method, self.rtol, self.atol = method, rtol, list(atol)
        self.events = []
        v = self.variables(0.0)
        self.truth = {
            "time": 0.0 - inp["TSTEP"] >= 0.0,
            "nlim": v["N"] - inp["NLIM"] >= 0.0,
        }
        self.armed = {"time": not self.truth["time"], "nlim": not self.truth["nlim"]}

    def _box_at(self, y):
        self.box = solve_box(y[0], y[1], self.box, self.inp, self.branch)
        return self.box

    def variables(self, t):
        z = self._box_at(self.y)
        v = evaluate((self.y[0], self.y[1], z[0], z[1]), self.inp, self.branch)
        v.update(TIME=t, DWF=self.inp["DWF"], LIMACT=int(self.inp["LIMACT"]), NLIMHIT=self.inp["NLIMHIT"],
                 ENGSTATE=self.inp["ENGSTATE"])
        return v

    def _rhs(self, t, y):
        z = self._box_at(y)
        v = evaluate((y[0], y[1], z[0], z[1]), self.inp, self.branch)
        return [v["N'"], v["WFA'"]]

    def _pr8_margin(self, y):
        z = self._box_at(y)
        return evaluate((y[0], y[1], z[0], z[1]), self.inp, self.branch)["PR8"] - CONST["PRCRIT"]

    def _root_functions(self):
        """The enabled root functions: (name, function, direction)."""
        nlim = self.inp["NLIM"]
        funcs = []
        if self.truth["nlim"]:
            funcs.append(("nlim", lambda t, y: y[0] - nlim + EVENT_TOLERANCE, -1.0))
        else:
            funcs.append(("nlim", lambda t, y: y[0] - nlim, 1.0))
        if self.branch == CHOKED:
            funcs.append(("zone", lambda t, y: self._pr8_margin(y) + ZONE_TOLERANCE, -1.0))
        else:
            funcs.append(("zone", lambda t, y: self._pr8_margin(y), 1.0))
        for _, f, d in funcs:
            f.terminal = True
            f.direction = d
        return funcs

    def advance(self, t0, t1):
        """Integrates from t0 to t1, stopping at every crossing to run the events."""
        t = t0
        while t < t1:
            funcs = self._root_functions()
            sol = solve_ivp(self._rhs, (t, t1), self.y, method=self.method, rtol=self.rtol, atol=self.atol,
                            events=[f for _, f, _ in funcs])
            if sol.status < 0:
                raise RuntimeError("integration failed: " + sol.message)
            self.y = sol.y[:, -1].copy()
            if sol.status == 1:
                t = float(sol.t[-1])
                crossed = [funcs[k][0] for k in range(len(funcs)) if len(sol.t_events[k])]
                self._handle(t, crossed)
            else:
                t = t1
        if t1 == self.inp["TSTEP"] and not self.truth["time"]:
            self._handle(t1, ["time"])

    def _handle(self, t, crossed):
        """Runs the crossings found at t; every event is recorded with the variables before and after."""
        before = self.variables(t)
        happened = []
        for name in crossed:
            if name == "zone":
                old = self.branch
                self.branch = UNCHOKED if self.branch == CHOKED else CHOKED
                happened.append("ZONE 1 %s -> %s" % (BRANCH_NAMES[old], BRANCH_NAMES[self.branch]))
                continue
            self.truth[name] = not self.truth[name]
            if not self.truth[name]:
                self.armed[name] = True
            elif self.armed[name]:
                self.armed[name] = False
                if name == "time":
                    self.inp["DWF"] = self.inp["DWFSTEP"]
                    happened.append("WHEN 1 TIME >= TSTEP")
                else:
                    self.inp["LIMACT"] = True
                    self.inp["NLIMHIT"] += 1
                    self.inp["ENGSTATE"] = "LIMITED"
                    happened.append("WHEN 2 N >= NLIM")
        after = self.variables(t)
        for what in happened:
            self.events.append({"TIME": t, "event": what, "before": before, "after": after})

    def run(self, grid):
        """The variables at every time of the grid (after the events at that time)."""
        rows = [self.variables(grid[0])]
        for t0, t1 in zip(grid, grid[1:]):
            stops = [t0]
            if t0 < self.inp["TSTEP"] < t1:
                stops.append(self.inp["TSTEP"])
            stops.append(t1)
            for a, b in zip(stops, stops[1:]):
                self.advance(a, b)
            rows.append(self.variables(t1))
        return rows
