/*
 * Rewrites the A1 references inside formula text in one pass from left to right and copies
 * everything else through unchanged. A sheet name met on the way is kept as the prefix of the
 * reference that follows, and it decides whether that reference points at the sheet whose rows
 * move. Each reference is parsed, shifted and formatted again, both ends of an area together. The
 * first reference that cannot be moved ends the scan with an error, and the caller's output is
 * then left as it was.
 */
#include "documents/sheet/formula_text.h"

#include "documents/sheet/cell_reference.h"

namespace vatrix::sheet {

namespace {

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// `$` belongs to a word so that `$A$1` is read whole; `:` and `!` do not, because the scanner has
// to stop at them.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\';
}

}  // namespace

bool moveFormulaText(const QString &formula, const TextReferenceMove &move, QString *out, QString *error)
{
    QString result;
    result.reserve(formula.size() + 8);
    QString prefix;        // sheet named before the current reference
    // `prefix` may still hold an older name, so it counts as a sheet only while this is true.
    bool hasPrefix = false;
    bool failed = false;

    // target: 1 moves with the insertion, 0 stays, -1 cannot tell
    auto moveEnd = [&](CellReference &ref, int target, bool areaEnd) {
        qint64 row = ref.row, col = ref.column;
        // With rowDelta 2, a copied A5 becomes A7. An absolute row ignores the delta but still
        // follows the insertion: with firstRow 9 and count 3, $A$12 (row 11) becomes $A$15.
        if (move.copy) {
            if (!ref.rowAbsolute)
                row += move.rowDelta;
            if (!ref.columnAbsolute)
                col += move.columnDelta;
            if (ref.rowAbsolute && target == 1 && ref.row >= move.firstRow)
                row += move.count;
        } else if (ref.row >= move.firstRow && target != 0) {
            // Above firstRow the answer is the same for every sheet of the range, so only
            // references at or below it are refused.
            if (target == -1) {
                *error = QStringLiteral("a formula refers to a range of sheets whose rows move");
                return false;
            }
            row += move.count;
        }
        // An area that runs to the last row keeps that end; otherwise A5:A1048576 would fail the
        // edge check below.
        if (areaEnd && ref.row == MaxRows - 1)
            row = ref.row;
        if (row < 0 || row >= MaxRows || col < 0 || col >= MaxColumns) {
            *error = QStringLiteral("a formula reference would move past the edge of the sheet");
            return false;
        }
        ref.row = int(row);
        ref.column = int(col);
        return true;
    };
    auto targetOf = [&] {
        if (!hasPrefix)
            return move.hostIsTarget ? 1 : 0;
        if (prefix.contains(u':'))
            return -1;
        return prefix.compare(move.targetSheet, Qt::CaseInsensitive) == 0 ? 1 : 0;
    };

    const qsizetype n = formula.size();
    for (qsizetype i = 0; i < n && !failed;) {
        const QChar c = formula[i];
        if (c == u'"' || c == u'[') {  // text literal, or a bracketed part copied as it is
            const QChar close = c == u'"' ? u'"' : u']';
            qsizetype j = i + 1;
            // A doubled quote inside a text literal is skipped as a pair, so `"a""b"` ends at its
            // last quote.
            while (j < n && !(formula[j] == close && !(c == u'"' && j + 1 < n && formula[j + 1] == u'"')))
                j += (c == u'"' && formula[j] == u'"') ? 2 : 1;
            j = qMin(j + 1, n);
            if (c == u'[' && j < n && j > i + 1) {
                prefix = QStringLiteral("[external]");  // another workbook's sheet follows
            }
            result += formula.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'\'') {  // quoted sheet name
            qsizetype j = i + 1;
            QString name;
            while (j < n) {
                if (formula[j] == u'\'') {
                    if (j + 1 < n && formula[j + 1] == u'\'') {
                        name += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += formula[j++];
            }
            if (j + 1 < n && formula[j + 1] == u'!') {
                // The marker outlives the sheet name, so in `[1]Data!A1` the reference gets target
                // 0 even when Data is also the name of the moving sheet.
                prefix = prefix == QStringLiteral("[external]") ? QStringLiteral("[external]:") : name;
                hasPrefix = true;
                result += formula.mid(i, j + 2 - i);
                i = j + 2;
                continue;
            }
            result += formula.mid(i, qMin(j + 1, n) - i);
            i = qMin(j + 1, n);
            continue;
        }
        if (!isNameChar(c)) {
            result += c;
            ++i;
            if (c != u':')
                hasPrefix = false;
            continue;
        }
        qsizetype j = i;
        while (j < n && isNameChar(formula[j]))
            ++j;
        const QString word = formula.mid(i, j - i);
        if (j < n && formula[j] == u'!') {
            prefix = prefix == QStringLiteral("[external]") ? QStringLiteral("[external]:") : word;
            hasPrefix = true;
            result += word + u'!';
            i = j + 1;
            continue;
        }
        if (j < n && formula[j] == u':' && !hasPrefix) {
            // "Sheet1:Sheet3!A1" names a range of sheets
            qsizetype k = j + 1;
            while (k < n && isNameChar(formula[k]))
                ++k;
            CellReference probe;
            // A first word that is itself a cell, as in `A1:B2`, starts an area and not a range of
            // sheets. The stored prefix keeps its colon, which makes targetOf answer -1.
            if (k < n && formula[k] == u'!' && !parseCellReference(word, &probe, MaxRows, MaxColumns)) {
                prefix = formula.mid(i, k - i);
                hasPrefix = true;
                result += formula.mid(i, k + 1 - i);
                i = k + 1;
                continue;
            }
        }
        CellReference first;
        // A name such as LOG10 is also a valid cell address in this grid; only the parenthesis
        // after it tells them apart.
        const bool isFunction = j < n && formula[j] == u'(';
        if (isFunction || (i > 0 && (formula[i - 1].isLetterOrNumber() || formula[i - 1] == u'_'))
            || !parseCellReference(word, &first, MaxRows, MaxColumns)) {
            result += word;
            hasPrefix = false;
            i = j;
            continue;
        }
        const int target = prefix.startsWith(QStringLiteral("[external]")) && hasPrefix ? 0 : targetOf();
        // an area: "A1:B2"
        CellReference last;
        qsizetype k = j;
        bool area = false;
        if (k < n && formula[k] == u':') {
            qsizetype m = k + 1;
            while (m < n && isNameChar(formula[m]))
                ++m;
            area = parseCellReference(QStringView(formula).mid(k + 1, m - k - 1), &last, MaxRows, MaxColumns);
            if (area)
                k = m;
        }
        // An area over all rows, such as A1:C1048576, is written back unshifted, in a copy too.
        const bool wholeColumns = area && first.row == 0 && last.row == MaxRows - 1;
        if (!wholeColumns) {
            if (!moveEnd(first, target, false) || (area && !moveEnd(last, target, true))) {
                failed = true;
                break;
            }
        }
        result += formatCellReference(first);
        if (area)
            result += u':' + formatCellReference(last);
        hasPrefix = false;
        prefix.clear();
        i = k;
    }
    if (failed)
        return false;
    *out = result;
    return true;
}

}  // namespace vatrix::sheet
