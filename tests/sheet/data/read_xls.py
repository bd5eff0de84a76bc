"""Reads an .xls with xlrd (an independent reader) and prints what the tests compare, as JSON:
sheets with their cell values, merged ranges, formulas (decompiled by xlrd) and record counts,
the counts of formats and fonts, and a digest of every compound-file stream."""
import collections, hashlib, json, struct, sys

import xlrd
from xlrd import compdoc, formula


def records(data, pos):
    depth = 0
    while pos + 4 <= len(data):
        op, ln = struct.unpack_from('<HH', data, pos)
        yield op, data[pos + 4:pos + 4 + ln]
        pos += 4 + ln
        if op == 0x0809:
            depth += 1
        elif op == 0x000A:
            depth -= 1
            if depth == 0:
                return


def main(path):
    raw = open(path, 'rb').read()
    book = xlrd.open_workbook(file_contents=raw, formatting_info=True)
    streams = {}
    for d in compdoc.CompDoc(raw).dirlist:
        if d.etype == 2:  # a fresh reader per stream: CompDoc refuses to read a sector twice
            data = compdoc.CompDoc(raw).get_named_stream(d.name) or b''
            streams[d.name] = hashlib.sha1(data).hexdigest()
    wb = compdoc.CompDoc(raw).get_named_stream('Workbook')
    out = {'biff': book.biff_version, 'xf': len(book.xf_list), 'fonts': len(book.font_list),
           'formats': len(book.format_map), 'streams': streams, 'sheets': []}
    # per XF: its number format, whether it draws a frame, whether it wraps text
    out['xfs'] = [[book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else '',
                   xf.border.top_line_style != 0 and xf.border.left_line_style != 0, bool(xf.alignment.text_wrapped)]
                  for xf in book.xf_list]
    out['globals'] = dict(collections.Counter('%04x' % op for op, _ in records(wb, 0)))
    # worksheet substreams from BOUNDSHEET (xlrd lists worksheets only)
    offsets = [struct.unpack_from('<I', d, 0)[0] for op, d in records(wb, 0) if op == 0x0085 and d[5] == 0]
    for i, sh in enumerate(book.sheets()):
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    cells['%d,%d' % (r + 1, c + 1)] = [cell.ctype, cell.value, cell.xf_index]
        counts = collections.Counter()
        formulas = {}
        for op, data in records(wb, offsets[i]):
            counts['%04x' % op] += 1
            if op == 0x0006:
                row, col = struct.unpack_from('<HH', data, 0)
                cce = struct.unpack_from('<H', data, 20)[0]
                try:
                    text = formula.decompile_formula(book, data[22:22 + cce], cce, formula.FMLA_TYPE_CELL, row, col)
                except Exception as e:  # xlrd cannot show every formula
                    text = '?' + type(e).__name__
                formulas['%d,%d' % (row + 1, col + 1)] = text
        out['sheets'].append({'name': sh.name, 'rows': sh.nrows, 'cols': sh.ncols, 'cells': cells,
                              'merged': [[a + 1, c + 1, b, d] for a, b, c, d in sh.merged_cells],
                              'formulas': formulas, 'records': dict(counts)})
    json.dump(out, sys.stdout, ensure_ascii=False, sort_keys=True)


if __name__ == '__main__':
    main(sys.argv[1])
