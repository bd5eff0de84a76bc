#pragma once
// What a row insertion does to the row-keyed parts of a sheet, the same in .xls and .xlsx:
// row formats and merged ranges at or below the row move down, those of the copied row are
// copied into the new rows, and merged ranges that span the row grow.

#include <QList>
#include <QMap>

namespace vatrix::sheet {

/// A merged range, 0-based and inclusive.
struct MergedBlock {
    int r1, r2, c1, c2;
};

/// `rows` after inserting `count` copies of row `row` (0-based).
template <class T>
QMap<int, T> rowsAfterInsertion(const QMap<int, T> &rows, int row, int count)
{
    // Built in key order, each entry put at the end: no insertion searches the tree.
    QMap<int, T> out;
    const auto moved = rows.lowerBound(row);
    for (auto it = rows.constBegin(); it != moved; ++it)
        out.insert(out.cend(), it.key(), *it);
    if (moved != rows.constEnd() && moved.key() == row)
        for (int k = 0; k < count; ++k)
            out.insert(out.cend(), row + k, *moved);
    for (auto it = moved; it != rows.constEnd(); ++it)
        out.insert(out.cend(), it.key() + count, *it);
    return out;
}

/// Merged ranges after the same insertion; false when one would pass `maxRows`.
inline bool mergedAfterInsertion(QList<MergedBlock> *ranges, int row, int count, int maxRows)
{
    QList<MergedBlock> out;
    for (MergedBlock m : std::as_const(*ranges)) {
        if (m.r1 == row && m.r2 == row)
            for (int k = 0; k < count; ++k)
                out.append(MergedBlock{row + k, row + k, m.c1, m.c2});
        if (m.r1 >= row)
            m.r1 += count;
        if (m.r2 >= row)
            m.r2 += count;
        if (m.r2 >= maxRows)
            return false;
        out.append(m);
    }
    *ranges = out;
    return true;
}

}  // namespace vatrix::sheet
