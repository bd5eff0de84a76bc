// The row-by-row cell store under both workbook formats, and the shared string table's lookup:
// order kept whatever order cells arrive in, row copies that never change the row they copy or
// each other, a failed insertion that changes nothing, equal strings sharing one entry.

#include "documents/sheet/cell_grid.h"
#include "documents/sheet/shared_string_table.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace vatrix::sheet;

namespace {

using Grid = CellGrid<QString>;

// Every cell as "row,column=value", in the grid's order.
std::vector<QString> listing(const Grid &grid)
{
    std::vector<QString> out;
    grid.forEach([&](int row, int column, const QString &v) { out.push_back(QStringLiteral("%1,%2=%3").arg(row).arg(column).arg(v)); });
    return out;
}

// The grid's invariants: rows ascending and never empty, columns ascending within a row.
bool wellFormed(const Grid &grid)
{
    for (qsizetype i = 0; i < grid.rows().size(); ++i) {
        const auto &r = grid.rows()[i];
        if (r.cells.isEmpty() || (i > 0 && grid.rows()[i - 1].number >= r.number))
            return false;
        for (qsizetype k = 1; k < r.cells.size(); ++k)
            if (r.cells[k - 1].column >= r.cells[k].column)
                return false;
    }
    return true;
}

TEST(CellGridTest, CellsInAnyOrderEndUpInRowAndColumnOrder)
{
    std::vector<std::pair<int, int>> places;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 7; ++c)
            places.emplace_back(r * 3, c * 2);
    std::shuffle(places.begin(), places.end(), std::mt19937(7));

    Grid inserted;
    Grid::Builder builder;
    for (const auto &[r, c] : places) {
        const QString v = QStringLiteral("%1/%2").arg(r).arg(c);
        inserted.insert(r, c, v);
        builder.add(r, c, v);
    }
    const Grid built = builder.build();
    ASSERT_TRUE(wellFormed(inserted));
    ASSERT_TRUE(wellFormed(built));
    EXPECT_EQ(listing(inserted), listing(built));
    EXPECT_EQ(built.cellCount(), qsizetype(places.size()));
    EXPECT_EQ(built.firstRow(), 0);
    EXPECT_EQ(built.lastRow(), 39 * 3);
    ASSERT_NE(built.find(9, 4), nullptr);
    EXPECT_EQ(*built.find(9, 4), QStringLiteral("9/4"));
    EXPECT_EQ(built.find(9, 5), nullptr);   // no such column
    EXPECT_EQ(built.find(10, 4), nullptr);  // no such row
    EXPECT_EQ(built.find(500, 0), nullptr);

    // a file that lists a cell twice: the later one counts, as when it was read cell by cell
    Grid::Builder twice;
    twice.add(5, 1, QStringLiteral("first"));
    twice.add(2, 0, QStringLiteral("other"));
    const qsizetype handle = twice.add(5, 1, QStringLiteral("second"));
    twice.at(handle) += QStringLiteral("!");
    const Grid once = twice.build();
    EXPECT_EQ(listing(once), (std::vector<QString>{QStringLiteral("2,0=other"), QStringLiteral("5,1=second!")}));
}

TEST(CellGridTest, RowCopiesMoveTheRowsBelowAndStayIndependent)
{
    Grid grid;
    grid.insert(0, 0, QStringLiteral("title"));
    grid.insert(2, 0, QStringLiteral("#A"));
    grid.insert(2, 3, QStringLiteral("=F"));
    grid.insert(4, 1, QStringLiteral("total"));
    const Grid before = grid;

    std::vector<QString> adjusted;
    auto isFormula = [](const QString &v) { return v.startsWith(u'='); };
    ASSERT_TRUE(grid.insertRowCopies(2, 3, isFormula, [&](QString &v, int row, int column, int copy) {
        adjusted.push_back(QStringLiteral("%1,%2,%3").arg(row).arg(column).arg(copy));
        v += QString::number(copy);
        return true;
    }));
    ASSERT_TRUE(wellFormed(grid));
    EXPECT_EQ(listing(grid),
              (std::vector<QString>{QStringLiteral("0,0=title"), QStringLiteral("2,0=#A"), QStringLiteral("2,3==F0"),
                                    QStringLiteral("3,0=#A"), QStringLiteral("3,3==F1"), QStringLiteral("4,0=#A"),
                                    QStringLiteral("4,3==F2"), QStringLiteral("5,0=#A"), QStringLiteral("5,3==F-1"),
                                    QStringLiteral("7,1=total")}));
    // the copies are told their own row; the moved original its row before the move
    EXPECT_EQ(adjusted, (std::vector<QString>{QStringLiteral("2,3,0"), QStringLiteral("3,3,1"), QStringLiteral("4,3,2"),
                                              QStringLiteral("2,3,-1")}));

    // Writing into one copy changes neither the others nor the grid it was copied from.
    *grid.find(3, 0) = QStringLiteral("ION");
    grid.findOrInsert(4, 2, [] { return QStringLiteral("new"); });
    EXPECT_EQ(*grid.find(2, 0), QStringLiteral("#A"));
    EXPECT_EQ(*grid.find(3, 0), QStringLiteral("ION"));
    EXPECT_EQ(*grid.find(5, 0), QStringLiteral("#A"));
    EXPECT_EQ(grid.find(3, 2), nullptr);
    EXPECT_EQ(listing(before), (std::vector<QString>{QStringLiteral("0,0=title"), QStringLiteral("2,0=#A"),
                                                     QStringLiteral("2,3==F"), QStringLiteral("4,1=total")}));
}

TEST(CellGridTest, InsertionEdgeCasesAndAFailureThatChangesNothing)
{
    Grid grid;
    grid.insert(1, 0, QStringLiteral("a"));
    grid.insert(3, 0, QStringLiteral("=b"));
    const std::vector<QString> original = listing(grid);
    auto all = [](const QString &) { return true; };
    auto keep = [](QString &, int, int, int) { return true; };

    // copies of a row without cells: nothing to copy, the rows below move
    Grid empty = grid;
    ASSERT_TRUE(empty.insertRowCopies(2, 4, all, keep));
    EXPECT_EQ(listing(empty), (std::vector<QString>{QStringLiteral("1,0=a"), QStringLiteral("7,0==b")}));
    // below the last row: nothing moves
    Grid below = grid;
    ASSERT_TRUE(below.insertRowCopies(9, 2, all, keep));
    EXPECT_EQ(listing(below), original);
    // zero copies of a row: the row itself and those below stay
    Grid none = grid;
    ASSERT_TRUE(none.insertRowCopies(1, 0, all, keep));
    EXPECT_EQ(listing(none), original);

    // an adjustment that fails on the last row leaves the grid as it was
    int calls = 0;
    EXPECT_FALSE(grid.insertRowCopies(1, 2, all, [&](QString &v, int, int, int) {
        v = QStringLiteral("changed");
        return ++calls < 4;
    }));
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(listing(grid), original);
}

TEST(SharedStringTableTest, EqualStringsShareAnEntryOnlyWithEqualRuns)
{
    SharedStringTable sst;
    const QByteArray bold = QByteArray::fromHex("0000010002000000"), italic = QByteArray::fromHex("0000020003000000");
    struct Case {
        QString text;
        QByteArray runs;
        quint32 index;
    };
    const Case cases[] = {{QStringLiteral("ION"), {}, 0}, {QStringLiteral("ION"), bold, 1}, {QStringLiteral("MARIA"), {}, 2},
                          {QStringLiteral("ION"), {}, 0}, {QStringLiteral("ION"), italic, 3}, {QStringLiteral("ION"), bold, 1},
                          {QStringLiteral("ion"), {}, 4}, {QString(), {}, 5},                {QString(), {}, 5},
                          {QStringLiteral("ION"), italic, 3}};
    for (const Case &c : cases)
        EXPECT_EQ(sst.add(c.text, c.runs), c.index) << c.text.toStdString();
    ASSERT_EQ(sst.size(), 6);
    EXPECT_EQ(sst.at(3).text, QStringLiteral("ION"));
    EXPECT_EQ(sst.at(3).runs, italic);

    // the written table reads back entry by entry, with the number of uses
    const QByteArray bytes = sst.write(0);
    QList<Record> records;
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const quint16 op = quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
        const quint16 length = quint16(quint8(bytes[at + 2]) | quint8(bytes[at + 3]) << 8);
        records.append(Record{op, bytes.mid(at + 4, length), 0});
        at += 4 + length;
    }
    SharedStringTable read;
    QString error;
    ASSERT_TRUE(read.read(records, 0, &error)) << error.toStdString();
    ASSERT_EQ(read.size(), sst.size());
    for (int i = 0; i < sst.size(); ++i)
        EXPECT_TRUE(read.at(i) == sst.at(i)) << i;
    EXPECT_EQ(quint8(bytes[4]), 10);  // ten uses
}

}  // namespace
