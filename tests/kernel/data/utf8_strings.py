# Writes utf8_strings.json beside this script: the expected results of the UTF-8 text members of
# the function library, computed with Python's str (code points, positions from 1). Run it with
# Debian's /usr/bin/python3 when the cases change; the tests read the JSON.
#
# The cases are grouped by the text s they work on. Each case: member, the argument text t (when the member takes one), pos, n (when it
# takes one), the expected result, the text after the call (for the editing members) and, for a
# refused position, the upper bound the warning names.
import json
import os

TEXTS = [
    "añb€",                 # 2- and 3-byte characters
    "日本語のテキスト",        # CJK
    "a😀b👍🏽c 😀",             # 4-byte characters and a modifier
    "ab, ab",
    "",
]
NEEDLES = ["a", "b€", "語の", "😀", "", "x"]
SETS = ["ab", "", " ", "xt,"]
NS = [-1, 0, 2, 100]
REPLACEMENT = "XY€"

groups = {}


def add(member, s, expect, **args):
    case = {"member": member, "expect": expect}
    case.update(args)
    groups.setdefault(s, []).append(case)


def search_pos(pos, length, forward):
    """The 0-based start of a search, or None when the position is refused."""
    if pos == -1:
        pos = 1 if forward else length + 1
    if pos < 1 or pos > length + 1:
        return None
    return pos - 1


def find(s, t, i):
    r = s.find(t, i)
    return r + 1 if r >= 0 else 0


def rfind(s, t, i):
    r = s.rfind(t, 0, i + len(t))
    return r + 1 if r >= 0 else 0


def first_of(s, chars, i, member):
    for k in range(i, len(s)):
        if (s[k] in chars) == (member == "find_first_of"):
            return k + 1
    return 0


def last_of(s, chars, i, member):
    for k in range(min(i, len(s) - 1), -1, -1):
        if (s[k] in chars) == (member == "find_last_of"):
            return k + 1
    return 0


def span(s, i, n):
    return s[i:] if n < 0 else s[i:i + n]


for s in TEXTS:
    L = len(s)
    add("length", s, L)
    add("length_bytes", s, len(s.encode("utf-8")))
    add("to_upper", s, s.upper())
    add("to_lower", s, s.lower())
    positions = [-1] + list(range(0, L + 3))
    for pos in positions:
        for t in NEEDLES:
            for member, forward, fn in (("find", True, find), ("rfind", False, rfind)):
                i = search_pos(pos, L, forward)
                if i is None:
                    add(member, s, 0, t=t, pos=pos, refusedUpper=L + 1)
                else:
                    add(member, s, fn(s, t, i), t=t, pos=pos)
        for chars in SETS:
            for member, forward in (("find_first_of", True), ("find_last_of", False),
                                    ("find_first_not_of", True), ("find_last_not_of", False)):
                i = search_pos(pos, L, forward)
                if i is None:
                    add(member, s, 0, t=chars, pos=pos, refusedUpper=L + 1)
                elif forward:
                    add(member, s, first_of(s, chars, i, member), t=chars, pos=pos)
                else:
                    add(member, s, last_of(s, chars, i, member), t=chars, pos=pos)
        if 1 <= pos <= L + 1:
            add("insert", s, True, t=REPLACEMENT, pos=pos, after=s[:pos - 1] + REPLACEMENT + s[pos - 1:])
        else:
            add("insert", s, False, t=REPLACEMENT, pos=pos, after=s, refusedUpper=L + 1)
        inside = 1 <= pos <= L
        if inside:
            add("at", s, s[pos - 1], pos=pos)
        else:
            add("at", s, "", pos=pos, refusedUpper=L)
        for n in NS:
            if not inside:
                add("erase", s, False, pos=pos, n=n, after=s, refusedUpper=L)
                add("replace", s, False, t=REPLACEMENT, pos=pos, n=n, after=s, refusedUpper=L)
                add("substr", s, "", pos=pos, n=n, refusedUpper=L)
                add("compare", s, False, t=s, pos=pos, n=n, refusedUpper=L)
                continue
            i = pos - 1
            part = span(s, i, n)
            rest = s[i + len(part):]
            add("erase", s, True, pos=pos, n=n, after=s[:i] + rest)
            add("replace", s, True, t=REPLACEMENT, pos=pos, n=n, after=s[:i] + REPLACEMENT + rest)
            add("substr", s, part, pos=pos, n=n)
            add("compare", s, True, t=part, pos=pos, n=n)
            add("compare", s, False, t=part + "!", pos=pos, n=n)

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "utf8_strings.json")
with open(path, "w", encoding="utf-8") as out:
    out.write('{"texts": [\n')
    out.write(",\n".join(
        '{"s": ' + json.dumps(s, ensure_ascii=False) + ', "cases": [\n' +
        ",\n".join(json.dumps(case, ensure_ascii=False) for case in cases) + "\n]}"
        for s, cases in groups.items()))
    out.write("\n]}\n")
print(sum(len(c) for c in groups.values()), "cases")
