"""An independent reading of a deck's partition symbol table against its manifest.

usage: /usr/bin/python3 stab_reading.py MANIFEST STAB

Reads the manifest (*.deckspec) with a small reader of its own and the plain symbol table with
xml.etree, then
- prints the document on standard output, one line per element in document order:
  the element path, then its attributes in document order as name=value;
- prints every way in which the table differs from what the manifest says on standard error,
  and exits with 1 when there is one.
Shares no code with the generator.
"""
import os
import sys
import xml.etree.ElementTree as ET

HEADER = '<?xml version="1.0" encoding="UTF-8" standalone="no"?>'
TAGS = {"dyn": 0, "res": 1, "der": 2, "unkR": 3, "unkI": 4, "unkS": 5, "unkT": 6, "cteR": 7,
        "cteI": 8, "cteS": 9, "cteT": 10, "ldr": 11, "typ": 12}
CATEGORIES = {"BOUNDARY": 1, "DYNAMIC": 2, "DERIVATIVE": 3, "ALGEBRAIC": 4, "PARAMETER_CTE": 5,
              "EXPLICIT": 6, "DISCRETE": 7, "DATA_VAR": 8, "CTE": 9, "EXPERIMENT_VAR": 10}


def fields_of(line):
    """Blank-separated fields; double quotes keep blanks; '#' outside quotes ends the line."""
    fields, i, n = [], 0, len(line)
    while i < n:
        c = line[i]
        if c in " \t\r\n":
            i += 1
        elif c == "#":
            break
        elif c == '"':
            end = line.index('"', i + 1)
            fields.append(line[i + 1:end])
            i = end + 1
        else:
            j = i
            while j < n and line[j] not in " \t\r\n#":
                j += 1
            fields.append(line[i:j])
            i = j
    return fields


def sections_of(path):
    sections, current = {}, None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            fields = fields_of(raw)
            if not fields:
                continue
            if fields[0].startswith("["):
                current = sections.setdefault(" ".join(fields).strip("[]"), [])
            else:
                current.append(fields)
    return sections


def read_manifest(path):
    s = sections_of(path)
    m = {"partition": {f[0]: f[1] for f in s.get("partition", [])}}
    m["sizes"] = {f[0]: int(f[1]) for f in s.get("storage", [])}
    m["types"] = s.get("types", [])
    m["vars"] = []
    for f in s.get("vars", []):
        vector, index = f[3][:-1].split("[")
        m["vars"].append({"name": f[0], "type": f[1], "category": f[2], "vector": vector,
                          "index": int(index), "units": f[4], "initial": f[5],
                          "min": None if f[6] == "-" else f[6], "max": None if f[7] == "-" else f[7],
                          "in": f[8], "out": f[9], "flags": "" if f[11] == "-" else f[11]})
    # Constant tables: category CTE, outside the deck interface, not editable.
    m["tables"] = []
    for f in s.get("tables", []):
        vector, index = f[2][:-1].split("[")
        m["tables"].append({"name": f[0], "type": f[1], "category": "CTE", "vector": vector,
                            "index": int(index), "units": "-", "initial": "-", "min": None,
                            "max": None, "in": "-", "out": "-", "flags": ""})
    m["aliases"] = s.get("aliases", [])
    m["boundaries"] = s.get("boundaries", [])
    m["boxes"] = s.get("boxes", [])
    m["residue-boxes"] = s.get("residue-boxes", [])
    m["dbgvars"] = s.get("dbgvars", [])
    m["dbgboxes"] = s.get("dbgboxes", [])
    data = m["partition"].get("data")
    m["constants"] = {}
    if data:
        for f in sections_of(os.path.join(os.path.dirname(path), data)).get("constants", []):
            m["constants"][f[0]] = f[1]
    return m


def visibility_bits(word, low):
    return {"P": 1 << low, "R": 1 << (low + 1), "-": 0}[word]


def flags(var, alias, deck_in, deck_out):
    return (TAGS[var["vector"]] | CATEGORIES[var["category"]] << 5 | (1 << 10 if alias else 0)
            | (1 << 11 if "E" in var["flags"] else 0) | (1 << 12 if "T" in var["flags"] else 0)
            | (1 << 13 if "S" in var["flags"] else 0)
            | visibility_bits(deck_in, 14) | visibility_bits(deck_out, 16))


def same_number(a, b):
    try:
        return float(a) == float(b)
    except ValueError:
        return False


class Checker:
    def __init__(self):
        self.problems = []

    def expect(self, what, found, wanted):
        if found != wanted:
            self.problems.append("%s: %r, expected %r" % (what, found, wanted))

    def attributes(self, element, wanted, what):
        """The element's attributes, in document order, against an ordered list of (name, value)."""
        self.expect(what + " attributes", list(element.attrib.keys()), [k for k, _ in wanted])
        for name, value in wanted:
            found = element.get(name)
            if isinstance(value, float):
                if found is None or not same_number(found, value):
                    self.problems.append("%s %s: %r, expected %r" % (what, name, found, value))
            else:
                self.expect(what + " " + name, found, value)


def check(m, root, text):
    c = Checker()
    c.expect("header line", text.split("\n", 1)[0], HEADER)
    c.expect("root", root.tag, "partitionStab")
    c.expect("root attributes", dict(root.attrib), {"version": "6.0"})
    for element in root.iter():
        for part, value in (("text", element.text), ("tail", element.tail)):
            if element is not root or part == "text":
                if value is not None and value.strip():
                    c.problems.append("character data in %s: %r" % (element.tag, value))
    c.expect("root children", [e.tag for e in root],
             ["types", "vars", "boundaries", "eqts", "boxes", "dbgvars", "dbgboxes"])

    types = root.find("types")
    c.expect("types n", types.get("n"), str(len(m["types"])))
    c.expect("type count", len(types), len(m["types"]))
    for element, f in zip(types, m["types"]):
        vector, index = f[2][:-1].split("[")
        c.attributes(element, [("t", f[1]), ("n", f[0]), ("cn", vector), ("ci", index)], "type " + f[0])

    ids = {}
    entries = [(v, v["name"], None) for v in m["vars"] + m["tables"]]
    by_name = {v["name"]: v for v in m["vars"]}
    entries += [(by_name[a[1]], a[0], a) for a in m["aliases"]]
    for k, (var, name, _) in enumerate(entries, 1):
        ids[name] = k
    variables = root.find("vars")
    c.expect("vars n", variables.get("n"), str(len(entries)))
    c.expect("v count", len(variables), len(entries))
    for element, (var, name, alias) in zip(variables, entries):
        k = ids[name]
        initial = m["constants"].get(name, var["initial"]) if var["initial"] == "@" else var["initial"]
        low = 0.0 if var["min"] is None else float(var["min"])
        high = 0.0 if var["max"] is None else float(var["max"])
        deck_in, deck_out = (alias[2], alias[3]) if alias else (var["in"], var["out"])
        c.attributes(element, [("id", str(k)), ("n", name), ("u", var["units"]),
                               ("et", str(ids[var["name"]])), ("eg", str(k)), ("t", var["type"]),
                               ("i", initial), ("ci", str(var["index"])), ("ll", low), ("rl", high),
                               ("s", "-"), ("a", "-"),
                               ("p", str(flags(var, alias is not None, deck_in, deck_out)))],
                     "v " + name)

    boundaries = root.find("boundaries")
    c.expect("boundaries n", boundaries.get("n"), str(len(m["boundaries"])))
    c.expect("b count", len(boundaries), len(m["boundaries"]))
    for element, f in zip(boundaries, m["boundaries"]):
        c.attributes(element, [("id", f[0]), ("i", f[1]), ("b", f[2])], "boundary " + f[0])

    equations = root.find("eqts")
    c.attributes(equations, [("total", str(m["sizes"]["dyn"])), ("dbg", str(len(m["boxes"])))], "eqts")
    c.expect("e count", len(equations), len(m["boxes"]))
    for element, f in zip(equations, m["boxes"]):
        c.attributes(element, [("id", f[0]), ("t", f[1]), ("b", f[0]), ("v", f[2]), ("e", f[3]), ("z", "")],
                     "box " + f[0])

    residue_boxes = root.find("boxes")
    c.expect("residue box count", len(residue_boxes), len(m["residue-boxes"]))
    for element, f in zip(residue_boxes, m["residue-boxes"]):
        members = f[2].split(",")
        c.attributes(element, [("id", f[0]), ("o", f[1]), ("n", str(len(members))),
                               ("v", ",".join(str(ids[name]) for name in members))], "residue box " + f[0])

    debug_vars = root.find("dbgvars")
    c.expect("dbgvars n", debug_vars.get("n"), str(len(m["dbgvars"])))
    c.expect("dv list", [(e.get("id"), e.get("p")) for e in debug_vars], [(f[0], f[1]) for f in m["dbgvars"]])
    c.expect("db list", [(e.get("id"), e.get("b")) for e in root.find("dbgboxes")],
             [(f[0], f[1]) for f in m["dbgboxes"]])
    return c.problems


def dump(element, path=""):
    here = path + "/" + element.tag
    yield " ".join([here] + ["%s=%s" % item for item in element.attrib.items()])
    for child in element:
        yield from dump(child, here)


def main():
    manifest_path, stab_path = sys.argv[1], sys.argv[2]
    with open(stab_path, encoding="utf-8") as f:
        text = f.read()
    root = ET.fromstring(text.encode("utf-8"))
    for line in dump(root):
        print(line)
    problems = check(read_manifest(manifest_path), root, text)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
