"""Writes the HDF5 store of the post-process tests with h5py in the store module's layout:
periods 0 ("Initial values", one row), 1 ("first", two steady rows) and 2 ("branch": a branch
row "b1" and a transient row); variables A (REAL, m), B (INTEGER), E (t_mode OFF=1 ON=2),
T (STRING) and F (BOOLEAN).

    write_h5_fixture.py PATH
"""
import sys, h5py, numpy as np
text = h5py.string_dtype('utf-8')
f = h5py.File(sys.argv[1], 'w')
f.attrs['format_version'] = np.int32(20300)
for key, value in [('date', '2026:12:27:10:11:12'), ('library', 'LIB'), ('component', 'COMP'),
                   ('experiment', 'EXP'), ('partition', 'PART'), ('program_version', 'prog 1'),
                   ('libs_version', 'libs 2'), ('platform', 'linux64_gcc'), ('os', 'Linux 6'), ('user', 'tester')]:
    f.attrs.create(key, value, dtype=text)
symbol = np.dtype([('name', text), ('alias', text), ('storage_name', text), ('deck_in', text), ('deck_out', text),
                   ('station', text), ('units', text), ('kind', '<i4'), ('storage_index', '<i4'), ('category', '<i4'),
                   ('enum_index', '<i4'), ('is_constant', 'u1'), ('editable', 'u1'), ('stored', 'u1'), ('traced', 'u1')])
f['symbols'] = np.array([('A', 'a1', 'A', 'NO', 'PUBLIC', 'st', 'm', 0, 3, 4, -1, 0, 1, 1, 0),
                         ('B', '', 'B', 'NO', 'NO', '', '', 1, 0, 9, -1, 1, 0, 0, 1),
                         ('E', '', 'E', 'NO', 'NO', '', '', 4, 1, 8, 0, 0, 1, 0, 0),
                         ('F', '', 'F', 'NO', 'NO', '', '', 3, 2, 2, -1, 0, 1, 0, 0),
                         ('T', '', 'T', 'NO', 'NO', '', '', 2, 0, 4, -1, 0, 1, 0, 0)], dtype=symbol)
element = np.dtype([('label', text), ('value', '<i4')])
f.create_dataset('enums/0', data=np.array([('OFF', 1), ('ON', 2)], dtype=element))
row = np.dtype([('status', '<i4'), ('calculation_id', text), ('duration', '<f8'), ('error', '<f8'),
                ('iterations', '<i4'), ('jacobians', '<i4'), ('ruv_severity', '<i4'), ('ruv_code', '<i4'),
                ('ruv_category', '<i4'), ('ruv_source', '<i4'), ('residues', '<i4'), ('case', text), ('point', text)])
def period(number, label, status, start, stop, interval, rows, values):
    g = f.create_group('periods/%d' % number)
    g.attrs['status'] = np.int32(status)
    g.attrs['start'] = start
    g.attrs['stop'] = stop
    g.attrs['interval'] = interval
    g.attrs.create('label', label, dtype=text)
    g['time'] = np.array([r[0] for r in rows], dtype='<f8')
    g['rows'] = np.array([r[1:] for r in rows], dtype=row)
    for name, kind in [('A', '<f8'), ('B', '<i4'), ('E', '<i4'), ('F', 'u1'), ('T', text)]:
        g.create_dataset(name, data=np.array(values[name], dtype=kind), maxshape=(None,), chunks=(8,))
period(0, 'Initial values', 5, 0.0, 0.0, 0.0,
       [(0.0, 5, 'Initial values', 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, '', '')],
       {'A': [0.1], 'B': [1], 'E': [1], 'F': [0], 'T': ['init']})
period(1, 'first', 8, 0.0, 10.0, 0.5,
       [(1.0, 8, 'c-steady-1', 0.25, 1e-9, 4, 2, 0, 0, 0, 0, 11, 'case 1', 'p1'),
        (2.0, 11, 'c-steady-2', 0.5, 0.125, 9, 3, 9, 204, 32, 98, 20, 'case 1', 'p2')],
       {'A': [0.30000000000000004, 1e300], 'B': [-7, 2147483647], 'E': [2, 1], 'F': [1, 0], 'T': ['one', 'two']})
period(2, 'branch', 13, 2.0, 20.0, 1.0,
       [(2.0, 13, 'b1', 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, '', ''),
        (3.0, 4, 'transient-1', 0.0, 0.0, 1, 1, 0, 0, 0, 0, 2, 'case 2', '')],
       {'A': [2.5, 3.5], 'B': [5, 6], 'E': [1, 2], 'F': [0, 1], 'T': ['b', 'c']})
f.close()
