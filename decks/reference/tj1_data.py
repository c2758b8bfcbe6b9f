"""Reader of tj1_data.txt (the TJ1 constants and tables) and the tables' interpolation.

Interpolation is linear in each axis; outside an axis the first or last interval is continued, so a table
extrapolates linearly and never clamps. A 2-D table is interpolated bilinearly in the cell found that way.
"""
import bisect
import os

DATA_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tj1_data.txt")


class Table:
    """A 1-D or 2-D table: axis x (and y), values with x slowest."""

    def __init__(self, name, x, y, rows):
        self.name = name
        self.x = x
        self.y = y
        self.rows = rows

    def __call__(self, u, w=None):
        i, s = _interval(self.x, u)
        if self.y is None:
            v = self.rows[0]
            return v[i] + s * (v[i + 1] - v[i])
        j, r = _interval(self.y, w)
        low = self.rows[i][j] + r * (self.rows[i][j + 1] - self.rows[i][j])
        high = self.rows[i + 1][j] + r * (self.rows[i + 1][j + 1] - self.rows[i + 1][j])
        return low + s * (high - low)


def _interval(axis, u):
    """Index of the interval that serves u (the first or last one outside the axis) and u's fraction in it."""
    i = bisect.bisect_right(axis, u) - 1
    i = min(max(i, 0), len(axis) - 2)
    return i, (u - axis[i]) / (axis[i + 1] - axis[i])


def load(path=DATA_FILE):
    """Returns (constants, tables): two dicts in file order, names to floats and names to Table."""
    constants = {}
    tables = {}
    section = None
    table = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            fields = raw.split("#", 1)[0].split()
            if not fields:
                continue
            where = "%s:%d" % (path, number)
            if fields[0].startswith("["):
                head = " ".join(fields).strip("[]").split()
                if head == ["constants"]:
                    section, table = "constants", None
                elif len(head) == 2 and head[0] == "table":
                    section = "table"
                    table = tables[head[1]] = Table(head[1], None, None, [])
                else:
                    raise ValueError(where + ": unknown section " + raw.strip())
            elif section == "constants" and len(fields) == 2:
                constants[fields[0]] = float(fields[1])
            elif section == "table" and fields[0] == "x":
                table.x = [float(v) for v in fields[2:]]
            elif section == "table" and fields[0] == "y":
                table.y = [float(v) for v in fields[2:]]
            elif section == "table" and fields[0] == "v":
                table.rows.append([float(v) for v in fields[1:]])
            else:
                raise ValueError(where + ": cannot read " + raw.strip())
    for t in tables.values():
        _check(t)
    return constants, tables


def _check(t):
    axes = [t.x] if t.y is None else [t.x, t.y]
    for axis in axes:
        if axis is None or len(axis) < 2 or any(b <= a for a, b in zip(axis, axis[1:])):
            raise ValueError("table %s: an axis is missing, too short or not ascending" % t.name)
    if t.y is None:
        ok = len(t.rows) == 1 and len(t.rows[0]) == len(t.x)
    else:
        ok = len(t.rows) == len(t.x) and all(len(r) == len(t.y) for r in t.rows)
    if not ok:
        raise ValueError("table %s: the values do not fill the axes" % t.name)
