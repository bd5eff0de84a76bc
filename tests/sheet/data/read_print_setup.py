"""Prints the print setup of a workbook as JSON, read by an independent reader: openpyxl for
.xlsx (orientation, paper, fit to page, margins, header/footer, rows repeated on every page),
xlrd for .xls (the rows repeated on every page, from the built-in name Print_Titles)."""
import json, sys


def xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        ps, pm, po = ws.page_setup, ws.page_margins, ws.print_options
        pr = ws.sheet_properties.pageSetUpPr
        sheets.append({
            'name': ws.title,
            'orientation': ps.orientation,
            'paperSize': int(ps.paperSize) if ps.paperSize is not None else None,
            'fitToPage': bool(pr.fitToPage) if pr is not None and pr.fitToPage is not None else False,
            'fitToWidth': int(ps.fitToWidth) if ps.fitToWidth is not None else None,
            'fitToHeight': int(ps.fitToHeight) if ps.fitToHeight is not None else None,
            'margins': [pm.left, pm.right, pm.top, pm.bottom, pm.header, pm.footer],
            'printTitleRows': ws.print_title_rows,
            'footerCenter': ws.oddFooter.center.text,
            'headerCenter': ws.oddHeader.center.text,
            'gridLines': bool(po.gridLines),
            'horizontalCentered': bool(po.horizontalCentered),
        })
    return {'sheets': sheets}


def xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    titles = {}
    for name in book.name_obj_list:
        if name.builtin and name.name == 'Print_Titles':
            areas = name.area2d(clipped=False) if False else None
            res = name.result
            if res is not None and res.kind == xlrd.oREF:
                ref = res.value[0]  # Ref3D: shtxlo, shtxhi, rowxlo, rowxhi, colxlo, colxhi
                titles[str(name.scope)] = [ref.coords[2] + 1, ref.coords[3], ref.coords[4], ref.coords[5]]
            else:
                titles[str(name.scope)] = None
    # rows with a ROW record: [height in twips, whether the height is the row's own]
    sheets = [{'name': s.name,
               'rows': {str(r + 1): [info.height, bool(info.height_mismatch)] for r, info in s.rowinfo_map.items()}}
              for s in book.sheets()]
    return {'sheets': sheets, 'printTitles': titles}


if __name__ == '__main__':
    path = sys.argv[1]
    print(json.dumps(xlsx(path) if path.lower().endswith('.xlsx') else xls(path)))
