"""Reads an .xlsx with openpyxl (an independent reader) and prints what the tests compare, as JSON:
sheets with their cells (formulas as text), cached values, merged ranges, column widths and bold
or bordered cells, and a digest of every zip entry."""
import hashlib, json, sys, zipfile

import openpyxl


def main(path):
    entries = {}
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            entries[name] = hashlib.sha1(z.read(name)).hexdigest()
    book = openpyxl.load_workbook(path)
    cached = openpyxl.load_workbook(path, data_only=True)
    out = {'entries': entries, 'sheets': []}
    for ws in book.worksheets:
        cells, values, styles = {}, {}, {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                key = '%d,%d' % (c.row, c.column)
                cells[key] = c.value if isinstance(c.value, (str, int, float, bool)) else str(c.value)
                values[key] = cached[ws.title].cell(c.row, c.column).value
                styles[key] = {'bold': bool(c.font and c.font.b),
                               'border': bool(c.border and c.border.left and c.border.left.style == 'thin')}
        widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
        out['sheets'].append({'name': ws.title, 'rows': ws.max_row, 'cols': ws.max_column, 'cells': cells,
                              'values': values, 'styles': styles, 'widths': widths,
                              'merged': sorted(str(m) for m in ws.merged_cells.ranges)})
    json.dump(out, sys.stdout, ensure_ascii=False, sort_keys=True, default=str)


if __name__ == '__main__':
    main(sys.argv[1])
