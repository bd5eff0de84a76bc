/*
 * Converts between A1 references and 0-based row and column numbers; parsing cuts the text into
 * optional marks, letters and digits, and the caller's reference is written only once the whole
 * text has passed.
 */
#include "documents/sheet/cell_reference.h"

namespace vatrix::sheet {

int columnFromLetters(QStringView letters, int maxColumns)
{
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int value = 0;
    for (QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return -1;
        // There is no zero digit: A counts 1 and Z 26, so XFD gives 24*676 + 6*26 + 4 = 16384,
        // which is column 16383.
        value = value * 26 + (u - u'A' + 1);
    }
    return value - 1 < maxColumns ? value - 1 : -1;
}

QString columnLetters(int column)
{
    QString out;
    // Taking 1 off before dividing undoes that: column 54 starts at n = 55 and gives C, then n = 2
    // gives B, so BC.
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

bool parseCellReference(QStringView text, CellReference *out, int maxRows, int maxColumns)
{
    qsizetype i = 0;
    CellReference ref;
    if (i < text.size() && text[i] == u'$') {
        ref.columnAbsolute = true;
        ++i;
    }
    const qsizetype colStart = i;
    while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    ref.column = columnFromLetters(text.mid(colStart, i - colStart), maxColumns);
    if (ref.column < 0)
        return false;
    if (i < text.size() && text[i] == u'$') {
        ref.rowAbsolute = true;
        ++i;
    }
    const qsizetype rowStart = i;
    qint64 row = 0;
    // A ninth digit is left unread, so the test for the end of the text refuses it.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - rowStart < 8)
        row = row * 10 + (text[i++].unicode() - u'0');
    if (i == rowStart || i != text.size() || row < 1 || row > maxRows)
        return false;
    ref.row = int(row - 1);
    *out = ref;
    return true;
}

QString formatCellReference(const CellReference &ref)
{
    return (ref.columnAbsolute ? QStringLiteral("$") : QString()) + columnLetters(ref.column)
        + (ref.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(ref.row + 1);
}

}  // namespace vatrix::sheet
