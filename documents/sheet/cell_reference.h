#pragma once
// A1 cell references: "B7", "$B$7", column letters <-> 0-based column numbers.

#include <QString>
#include <QStringView>

namespace vatrix::sheet {

struct CellReference {
    int row = 0;     // 0-based
    int column = 0;  // 0-based
    bool rowAbsolute = false;
    bool columnAbsolute = false;
};

/// "A" -> 0, "Z" -> 25, "AA" -> 26; -1 when not letters or beyond `maxColumns`.
int columnFromLetters(QStringView letters, int maxColumns = 16384);
/// 0 -> "A".
QString columnLetters(int column);
/// Reads a whole reference such as "$C$12"; false when the text is not exactly one reference
/// within `maxRows` rows and `maxColumns` columns.
bool parseCellReference(QStringView text, CellReference *out, int maxRows = 1048576, int maxColumns = 16384);
/// Writes a reference with its "$" marks.
QString formatCellReference(const CellReference &ref);

}  // namespace vatrix::sheet
