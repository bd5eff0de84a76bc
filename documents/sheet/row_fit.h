#pragma once
// Rows that grow with their wrapped text. Spreadsheet programs keep the heights a file stores and
// do not fit them again when they open it, so a filled template whose long names or addresses
// wrap gets the heights written here, from the text and the column widths.

#include "documents/sheet/workbook.h"

namespace vatrix::sheet {

/// Lines a text takes when wrapped at blanks with room for `perLine` characters on a line (a word
/// longer than a line breaks inside it).
int linesOfText(const QString &text, int perLine);
/// Lines a text takes when wrapped in a column `width` characters of the default font wide.
int wrappedLines(const QString &text, double width);

/// Sets the height of every row from `firstRow` to `lastRow` of the active sheet that has a
/// wrapping cell whose text needs more than one line (cells of merged ranges are left out: they
/// span other rows). Rows that need one line keep their height.
void growRowsToFitText(Workbook &book, int firstRow, int lastRow);

}  // namespace vatrix::sheet
