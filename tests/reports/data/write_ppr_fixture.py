"""Writes a .ppr results file with Python's struct module, field by field from the layout of the
format (header, constants, text pool, variable records, enumeration section, period chain with
the rows after each period record), so that the runtime's reader is checked against bytes it
did not make.

    write_ppr_fixture.py VERSION PATH [VARIANT ...]

VERSION 150, 151, 152 or 154 (or any number, written as it is). Variants:
  time       a variable named TIME (unkR 1)
  nonrow     the first period holds three rows with a value that is no row status after the
             first one
  cycle      the last period's next offset points back to the first listed period
  maxcount   nUnkR is 2**31 - 1
  badtext    the second row's unkS offset lies outside the pool
  nopool     the pool offset is -1
"""
import struct
import sys

version = int(sys.argv[1])
path = sys.argv[2]
variants = sys.argv[3:]
extended = version >= 152
initial = version >= 154

pool = bytearray()
offsets = {}


def text(value):
    """The pool offset of a text (each text once, NUL-terminated)."""
    if value not in offsets:
        offsets[value] = len(pool)
        pool.extend(value.encode('utf-8') + b'\0')
    return offsets[value]


def i32(*values):
    return struct.pack('<%di' % len(values), *values)


def f64(*values):
    return struct.pack('<%dd' % len(values), *values)


text('')
counts = dict(unkR=2, cteR=1, unkI=3, cteI=1, dyn=1, der=1, unkS=1, cteS=1, expR=2, expI=1)
if not extended:
    counts['expR'] = counts['expI'] = 0
constants = dict(cteR=[101325.0], cteI=[4], cteS=[text('const text')])

REAL, INTEGER, STRING, BOOLEAN, ENUM_DECL, ENUM = 1, 2, 3, 4, 11, 12
DYNAMIC, DERIVATIVE, ALGEBRAIC, DISCRETE, CTE, EXPERIMENT_VAR = 2, 3, 4, 7, 9, 10
# name, storage, units, index, type, category, enumeration type, properties (edit, store,
# trace, alias, station, deck in, deck out)
default = (1, 0, 0, '', '', 'NO', 'NO')
variables = [
    ('X', 'unkR', 'm', 0, REAL, ALGEBRAIC, -1, (1, 1, 0, 'xa', 'st1', 'PUBLIC', 'NO')),
    ('Y', 'unkR', '', 1, REAL, ALGEBRAIC, -1, default),
    ('N', 'unkI', '', 0, INTEGER, DISCRETE, -1, default),
    ('MODE', 'unkI', '', 1, ENUM, DISCRETE, 2, default),
    ('FLAG', 'unkI', '', 2, BOOLEAN, DISCRETE, -1, (0, 0, 1, '', '', 'NO', 'PRIVATE')),
    ('S', 'unkS', '', 0, STRING, DISCRETE, -1, default),
    ('K', 'cteR', 'Pa', 0, REAL, CTE, -1, default),
    ('KI', 'cteI', '', 0, INTEGER, CTE, -1, default),
    ('KS', 'cteS', '', 0, STRING, CTE, -1, default),
    ('D', 'dyn', 'm', 0, REAL, DYNAMIC, -1, default),
    ("D'", 'der', 'm/s', 0, REAL, DERIVATIVE, -1, default),
    ('EXPR', 'REL_ERROR', '', 0, REAL, EXPERIMENT_VAR, -1, default),
    ('EXPI', 'TOLTYPE', '', 0, INTEGER, EXPERIMENT_VAR, -1, default),
    ('EXPR2', 'TSTOP', 's', 0, REAL, EXPERIMENT_VAR, -1, default),
    ('SKIPPED', 'unkR', '', 0, ENUM_DECL, DISCRETE, -1, None),
    ('X', 'unkR', 'km', 1, REAL, ALGEBRAIC, -1, default),
    ('CELL', 'CINT', '', 0, REAL, ALGEBRAIC, -1, default),
    ('BEYOND', 'unkR', '', 5, REAL, ALGEBRAIC, -1, default),
    ('ODD', 'bogus', '', 0, REAL, ALGEBRAIC, -1, default),
]
if 'time' in variants:
    variables.append(('TIME', 'unkR', 's', 1, REAL, ALGEBRAIC, -1, default))

# Enumeration type 2: key 2003 is "HIGH" in every version (by value from 152 on, by position
# before); 152 and later repeat the value 3, and the first label stays.
if extended:
    enumerations = [[(1, 'A0')], [(1, 'B1'), (2, 'B2')], [(1, 'LOW'), (3, 'HIGH'), (3, 'DUP')]]
else:
    enumerations = [['A0'], ['B1', 'B2'], ['LOW', 'MID', 'HIGH']]


def row(status, time, unkR, unkI, dyn, der, unkS, expR, expI, stamp):
    return dict(status=status, time=time, unkR=unkR, unkI=unkI, dyn=dyn, der=der, unkS=unkS,
                expR=expR, expI=expI, stamp=stamp)


first_rows = [
    row(8, 1.0, [0.1 + 0.2, -1.5], [-7, 3, 1], [2.5], [-0.25], [text('one')], [1e-6, 20.0], [2],
        ('steady-1', 0.25, 1e-9, 4, 2, 11, 0, 0, 0, 0)),
    row(11, 2.0, [1e300, 5e-324], [2147483647, 2, 0], [3.5], [0.125],
        [len(pool) + 1000 if 'badtext' in variants else text('two\twords')], [2e-6, 30.0], [3],
        ('steady-2', 0.5, 0.125, 9, 3, 20, 9, 204, 32, 98)),
]
branch_rows = [
    row(13, 2.0, [4.0, 5.0], [1, 1, 1], [6.0], [7.0], [text('b')], [3e-6, 40.0], [4],
        ('b1', 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0)),
    row(4, 3.0, [-0.0, 8.0], [0, 3, 0], [9.0], [10.0], [text('c')], [4e-6, 50.0], [5],
        ('transient-1', 1.5, 0.0, 1, 1, 2, 0, 0, 0, 0)),
]
initial_rows = [
    row(5, 0.0, [9.5, 9.5], [9, 1, 0], [0.0], [0.0], [text('init')], [0.0, 0.0], [0],
        ('Initial values', 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0)),
]
# start, stop, interval, label, declared rows, rows, bytes after the rows
periods = [(0.0, 10.0, 0.5, 'first', 2, first_rows, b''), (2.0, 20.0, 1.0, 'branch', 0, branch_rows, b'')]
if 'nonrow' in variants:
    third = row(8, 2.5, [11.0, 12.0], [5, 3, 1], [13.0], [14.0], [text('three')], [5e-6, 60.0], [6],
                ('steady-3', 0.75, 0.0, 1, 1, 1, 0, 0, 0, 0))
    periods[0] = (0.0, 10.0, 0.5, 'first', 3, [first_rows[0], 999, first_rows[1], third], b'')
if initial:
    periods.insert(0, (0.0, 0.0, 0.0, 'Initial', 1, initial_rows, b''))
for _, _, _, label, _, _, _ in periods:
    text(label)
for entry in variables:
    text(entry[0])
    text(entry[1])
    text(entry[2])
    if entry[7] is not None:
        for value in entry[7][3:]:
            text(value)
if extended:
    for labels in enumerations:
        for _, label in labels:
            text(label)
    for r in first_rows + branch_rows + initial_rows:
        text(r['stamp'][0])
    if 'nonrow' in variants:
        text('steady-3')
else:
    for labels in enumerations:
        for label in labels:
            text(label)
    if 'nonrow' in variants:
        text('three')
for name in ('unused text', 'LIB', 'COMP', 'PART', 'EXP'):
    text(name)


def encode_row(r):
    if not isinstance(r, dict):
        return i32(r)
    data = i32(r['status']) + f64(r['time'])
    data += f64(*r['unkR'][:counts['unkR']]) + i32(*r['unkI'][:counts['unkI']])
    data += f64(*r['dyn'][:counts['dyn']]) + f64(*r['der'][:counts['der']])
    data += i32(*r['unkS'][:counts['unkS']])
    if extended:
        data += f64(*r['expR'][:counts['expR']]) + i32(*r['expI'][:counts['expI']])
        s = r['stamp']
        data += i32(text(s[0])) + f64(s[1], s[2]) + i32(*s[3:])
    return data


header_size = {150: 88}.get(version, 92 if version == 151 else 100)
constants_bytes = f64(*constants['cteR'][:counts['cteR']]) + i32(*constants['cteI'][:counts['cteI']]) + \
    i32(*constants['cteS'][:counts['cteS']])
pool_offset = header_size + len(constants_bytes)
pool_bytes = bytes(pool)
variable_offset = pool_offset + len(pool_bytes)
records = b''
for name, storage, units, index, type_code, category, enum_index, properties in variables:
    records += i32(text(name), text(storage), text(units), index, type_code, category, enum_index)
    if extended and type_code != ENUM_DECL:
        edit, store, trace, alias, station, deck_in, deck_out = properties
        records += i32(edit, store, trace, text(alias), text(station), text(deck_in), text(deck_out))
enumeration_offset = variable_offset + len(records)
section = i32(len(enumerations))
for labels in enumerations:
    section += i32(len(labels))
    for label in labels:
        section += i32(label[0], text(label[1])) if extended else i32(text(label))
assert bytes(pool) == pool_bytes, 'every text is in the pool before it is written'
first_period = enumeration_offset + len(section)


def period_record(start, stop, interval, label, declared, next_offset, previous):
    data = i32(-559038737, declared, next_offset, previous) + f64(start, stop, interval)
    if extended:
        return data + i32(text(label))
    raw = label.encode('utf-8') + b'\0xx'
    return data + i32(len(raw)) + raw


# Offsets of the period records, then the chain.
blocks = []
at = first_period
for start, stop, interval, label, declared, rows, tail in periods:
    body = b''.join(encode_row(r) for r in rows) + tail
    size = len(period_record(start, stop, interval, label, declared, 0, 0))
    blocks.append((at, size, body))
    at += size + len(body)
chain = b''
for k, (start, stop, interval, label, declared, rows, tail) in enumerate(periods):
    next_offset = blocks[k + 1][0] if k + 1 < len(blocks) else 0
    if 'cycle' in variants and k + 1 == len(blocks):
        next_offset = blocks[1 if initial else 0][0]
    previous = blocks[k - 1][0] if k > 0 else 0
    chain += period_record(start, stop, interval, label, declared, next_offset, previous) + blocks[k][2]

row_size = len(encode_row(periods[-1][5][-1]))
n = counts
header = i32(version, text('unused text'), text('LIB'), text('COMP'), text('PART'), text('EXP'), 7)
if version >= 151:
    header += i32(42)
header += i32(first_period, len(variables), variable_offset)
if extended:
    header += i32(n['expR'], n['expI'])
header += i32(enumeration_offset, len(pool_bytes), -1 if 'nopool' in variants else pool_offset, row_size)
header += i32(2**31 - 1 if 'maxcount' in variants else n['unkR'], n['cteR'], n['unkI'], n['cteI'],
              n['dyn'], n['der'], n['unkS'], n['cteS'])
assert len(header) == header_size, (len(header), header_size)
assert bytes(pool) == pool_bytes, 'every text is in the pool before it is written'
with open(path, 'wb') as out:
    out.write(header + constants_bytes + pool_bytes + records + section + chain)
