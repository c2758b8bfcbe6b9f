"""The tiny decks written out afresh: the square root, Robertson's kinetics (ODE form, and the DAE form with
Y3 from the conservation law) and the bouncing ball with its impacts, its direction ZONE and the timed
change of K."""
import math

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import root

EVENT_TOLERANCE = 1e-7  # a condition given tolerance 0

# ---------------------------------------------------------------------------------------------------------------
# SQRT: residue Y^2 - XIN

def sqrt_steady(xin=2.0, y0=1.0):
    sol = root(lambda y: y * y - xin, [y0], method="hybr", options={"xtol": 1e-15})
    y = float(sol.x[0])
    for _ in range(3):  # Newton steps take the last rounding error off the hybrid method's answer
        y -= (y * y - xin) / (2.0 * y)
    return {"XIN": xin, "Y": y, "residue": y * y - xin}


# ---------------------------------------------------------------------------------------------------------------
# ROBER and ROBER_DAE

ROBER_K = (0.04, 1e4, 3e7)


def rober_rhs(t, y):
    k1, k2, k3 = ROBER_K
    return [-k1 * y[0] + k2 * y[1] * y[2],
            k1 * y[0] - k2 * y[1] * y[2] - k3 * y[1] * y[1],
            k3 * y[1] * y[1]]


def rober_dae_reduced_rhs(t, y):
    """The DAE form with its algebraic equation Y1 + Y2 + Y3 = 1 solved for Y3."""
    k1, k2, k3 = ROBER_K
    y3 = 1.0 - y[0] - y[1]
    return [-k1 * y[0] + k2 * y[1] * y3,
            k1 * y[0] - k2 * y[1] * y3 - k3 * y[1] * y[1]]


def _radau_at(rhs, y0, times, rtol, atol):
    """The solution at every time, integrated interval by interval so that every value is an end point of the
    integration, not an interpolated one."""
    out = [np.array(y0, dtype=float)]
    for t0, t1 in zip(times, times[1:]):
        sol = solve_ivp(rhs, (t0, t1), out[-1], method="Radau", rtol=rtol, atol=atol)
        if sol.status != 0:
            raise RuntimeError("Robertson integration failed: " + sol.message)
        out.append(sol.y[:, -1])
    return out


def rober(times, rtol=1e-12, atol=1e-20):
    """Y1, Y2, Y3 and their derivatives at the given times, from (1, 0, 0) at the first time."""
    rows = []
    for t, y in zip(times, _radau_at(rober_rhs, [1.0, 0.0, 0.0], times, rtol, atol)):
        d = rober_rhs(t, y)
        rows.append({"TIME": t, "Y1": y[0], "Y2": y[1], "Y3": y[2], "Y1'": d[0], "Y2'": d[1], "Y3'": d[2]})
    return rows


def rober_dae(times, rtol=1e-12, atol=1e-20):
    """The DAE form's Y1, Y2, Y3 at the given times (for the cross-check with the ODE form)."""
    return [(y[0], y[1], 1.0 - y[0] - y[1])
            for y in _radau_at(rober_dae_reduced_rhs, [1.0, 0.0], times, rtol, atol)]


# ---------------------------------------------------------------------------------------------------------------
# BALL

BALL_BRANCHES = ("RISING", "FALLING")


def ball_inputs(**changes):
    values = {"H": 10.0, "V": 0.0, "X": 1.0, "G": 9.81, "E": 0.8, "K": 1.0, "K2": 2.0, "TK2": 0.0, "VMIN": 0.5}
    for k, v in changes.items():
        if k not in values:
            raise KeyError(k)
        values[k] = v
    return values


class Ball:
    """H' = V, V' = -G, X' = -K*X. WHEN "H <= 0" (turns true at H = 0, false at H = h): V := -E*V, H := 0,
    NBOUNCE += 1, TLAST := TIME; an impact slower than VMIN sets V := 0 and REST := 1 instead, and from then on
    H' = V' = 0. ZONE "V > 0" (true at V = h, false at V = 0): branch RISING while true, FALLING while false.
    K := K2 at TIME = TK2 when TK2 lies after the start."""

    def __init__(self, inp, t0=0.0, rtol=1e-13, atol=1e-14):
        self.p = dict(inp)
        self.y = np.array([inp["H"], inp["V"], inp["X"]])
        self.nbounce = 0
        self.tlast = 0.0
        self.rtol, self.atol = rtol, atol
        self.h_true = self.y[0] <= 0.0
        self.armed = not self.h_true
        self.rising = self.y[1] - EVENT_TOLERANCE >= 0.0
        self.tassign = inp["TK2"] if inp["TK2"] > t0 else None
        self.rest = False
        self.events = []

    def _rhs(self, t, y):
        if self.rest:
            return [0.0, 0.0, -self.p["K"] * y[2]]
        return [y[1], -self.p["G"], -self.p["K"] * y[2]]

    def variables(self, t):
        d = self._rhs(t, self.y)
        return {"TIME": t, "H": self.y[0], "V": self.y[1], "X": self.y[2], "H'": d[0], "V'": d[1], "X'": d[2],
                "K": self.p["K"], "NBOUNCE": self.nbounce, "TLAST": self.tlast,
                "DIR": BALL_BRANCHES[0 if self.rising else 1], "REST": int(self.rest)}

    def _root_functions(self):
        h = EVENT_TOLERANCE
        if self.h_true:
            fh = lambda t, y: y[0] - h
            fh.direction = 1.0
        else:
            fh = lambda t, y: y[0]
            fh.direction = -1.0
        if self.rising:
            fv = lambda t, y: y[1]
            fv.direction = -1.0
        else:
            fv = lambda t, y: y[1] - h
            fv.direction = 1.0
        fh.terminal = fv.terminal = True
        return [("h", fh), ("v", fv)]

    def advance(self, t0, t1):
        t = t0
        while t < t1:
            funcs = self._root_functions()
            sol = solve_ivp(self._rhs, (t, t1), self.y, method="DOP853", rtol=self.rtol, atol=self.atol,
                            events=[f for _, f in funcs])
            if sol.status < 0:
                raise RuntimeError("ball integration failed: " + sol.message)
            self.y = sol.y[:, -1].copy()
            t = float(sol.t[-1]) if sol.status == 1 else t1
            if sol.status == 1:
                self._handle(t, [funcs[k][0] for k in range(len(funcs)) if len(sol.t_events[k])])

    def _handle(self, t, crossed):
        before = self.variables(t)
        happened = []
        for name in crossed:
            if name == "v":
                self.rising = not self.rising
                happened.append(self._zone_text())
                continue
            self.h_true = not self.h_true
            if not self.h_true:
                self.armed = True
            elif self.armed and not self.rest:
                self.armed = False
                if -self.y[1] < self.p["VMIN"]:
                    self.rest = True
                    self.y[1] = 0.0
                else:
                    self.y[1] = -self.p["E"] * self.y[1]
                self.y[0] = 0.0
                self.nbounce += 1
                self.tlast = t
                happened.append("WHEN 1 H <= 0")
        # The bounce reverses V, which moves the ZONE at the same time.
        if self.y[1] - EVENT_TOLERANCE >= 0.0 and not self.rising:
            self.rising = True
            happened.append(self._zone_text())
        after = self.variables(t)
        for what in happened:
            self.events.append({"TIME": t, "event": what, "before": before, "after": after})

    def _zone_text(self):
        new = 0 if self.rising else 1
        return "ZONE 1 %s -> %s" % (BALL_BRANCHES[1 - new], BALL_BRANCHES[new])

    def _assign(self, t):
        before = self.variables(t)
        self.p["K"] = self.p["K2"]
        self.events.append({"TIME": t, "event": "timed assignment kstep K := K2", "before": before,
                            "after": self.variables(t)})
        self.tassign = None

    def run(self, grid):
        rows = [self.variables(grid[0])]
        for t0, t1 in zip(grid, grid[1:]):
            ta = self.tassign
            if ta is not None and t0 < ta <= t1:
                self.advance(t0, ta)
                self._assign(ta)
                self.advance(ta, t1)
            else:
                self.advance(t0, t1)
            rows.append(self.variables(t1))
        return rows


def ball_closed_form(inp, t):
    """H, V, X, NBOUNCE, TLAST and REST at t from the impact times; the ball rests from the first impact slower
    than VMIN on."""
    g, e = inp["G"], inp["E"]
    h0 = inp["H"]
    u = 0.0  # upward speed after the last impact
    start, n, tlast = 0.0, 0, 0.0
    height = h0
    rest = False
    while True:
        # flight from 'start' with height 'height' and upward speed u: H = height + u s - g s^2 / 2
        t_hit = start + (u + math.sqrt(u * u + 2.0 * g * height)) / g
        if t_hit > t:
            break
        v_hit = u - g * (t_hit - start)
        start, height, n, tlast = t_hit, 0.0, n + 1, t_hit
        if -v_hit < inp["VMIN"]:
            rest = True
            break
        u = -e * v_hit
    s = t - start
    H = 0.0 if rest else height + u * s - 0.5 * g * s * s
    V = 0.0 if rest else u - g * s
    tk2 = inp["TK2"]
    if 0.0 < tk2 < t:
        X = inp["X"] * math.exp(-inp["K"] * tk2) * math.exp(-inp["K2"] * (t - tk2))
    else:
        X = inp["X"] * math.exp(-inp["K"] * t)
    return {"H": H, "V": V, "X": X, "NBOUNCE": n, "TLAST": tlast, "REST": int(rest)}
