#include "documents/sheet/row_fit.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vatrix::sheet {

namespace {

// A column's width counts digits of the default font; capitals, which names and addresses are
// written in, are wider: this many of them fill one width unit.
constexpr double CapitalsPerUnit = 0.85;
constexpr double LinePoints = 12.75;  // one line of the default 10 pt font

}  // namespace

int wrappedLines(const QString &text, double width)
{
    return linesOfText(text, int(std::floor(width * CapitalsPerUnit)));
}

int linesOfText(const QString &text, int perLine)
{
    perLine = std::max(1, perLine);
    int lines = 0;
    for (const QString &paragraph : text.split(u'\n')) {
        int used = 0;
        ++lines;
        for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            // a word longer than the line breaks inside it
            while (word.size() > perLine) {
                if (used) {
                    ++lines;
                    used = 0;
                }
                word = word.mid(perLine);  // a full line of it, the rest on the next
                ++lines;
            }
            const int need = int(word.size()) + (used ? 1 : 0);
            if (used && used + need > perLine) {
                ++lines;
                used = int(word.size());
            } else {
                used += need;
            }
        }
    }
    return std::max(lines, 1);
}

void growRowsToFitText(Workbook &book, int firstRow, int lastRow)
{
    const QList<CellRange> merged = book.mergedRanges();
    auto isMerged = [&](int row, int column) {
        return std::any_of(merged.begin(), merged.end(), [&](const CellRange &m) {
            return row >= m.firstRow && row <= m.lastRow && column >= m.firstColumn && column <= m.lastColumn;
        });
    };
    const int lastColumn = book.lastColumn();
    QList<double> widths;
    for (int c = 1; c <= lastColumn; ++c)
        widths << book.columnWidth(c);
    for (int row = std::max(firstRow, 1); row <= lastRow; ++row) {
        int lines = 1;
        for (int c = 1; c <= lastColumn; ++c) {
            if (!book.cellWraps(row, c))
                continue;
            const QString text = book.cellText(row, c);
            if (text.isEmpty() || isMerged(row, c))
                continue;
            lines = std::max(lines, wrappedLines(text, widths[c - 1]));
        }
        if (lines > 1)
            book.setRowHeight(row, std::min(409.0, lines * LinePoints));
    }
}

}  // namespace vatrix::sheet
