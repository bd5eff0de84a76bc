#pragma once
// The Excel form of a list grid's export: one .xls sheet with the title line, the band titles
// and the column titles in bold, the rows as the grid shows them and the export date last. Numbers and money stay
// numbers and dates become date cells, so the office can add and sort them in its spreadsheet.

#include "reports/list_exports/grid_export.h"

namespace vatrix {

/// Writes the grid to `path` as an Excel 97-2003 workbook. False with *error on failure; a failed
/// save leaves an existing file intact.
bool writeGridExportXls(const QString &path, const QueryTableModel &model, const GridExportLayout &layout,
                        QString *error);

}  // namespace vatrix
