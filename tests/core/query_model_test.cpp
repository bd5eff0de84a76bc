// The list model filled by the record cursor shows what it shows when filled by SQL: every
// cell's text, every raw value, the computed month column, the order, a re-sort.

#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/query_model.h"
#include "core/text/month_key.h"
#include "tests/bytes_read.h"
#include "tests/dbf/dbf_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vatrix;
using namespace vatrix::dbf;

namespace {

// Null, zero and negative months show as empty text; the rest go through MonthText.
QVariant monthText(const QVariant &v) { return v.isNull() || v.toLongLong() <= 0 ? QString("") : MonthText(int(v.toLongLong())); }

// Loads the same selection into two models, one by SQL and one by cursor, then compares them cell
// by cell after loading and after each sort.
TEST(QueryModel, CursorRowsShowAsSqlRows)
{
    QTemporaryDir dir;
    Database db;
    db.attach("Cereri", dbf::test::generatedCereri(dir.path(), 400));
    using Kind = ListColumn::Kind;
    const QList<ListColumn> columns{
        {"NR_CERE", "Nr.", Kind::Integer}, {"DATACERE", "Data", Kind::Date}, {"SUBSEMN", "Nume"},
        {"TVENIT", "Venit", Kind::Money, 2}, {"TARIF", "Tarif", Kind::Money, 4}, {"NR_LUNI", "Luni", Kind::Integer},
        {"LUNADEC", "Luna", Kind::Integer}, {"STATUT", "Statut"}, {"DATADISP", "Data disp.", Kind::Date},
    };
    QueryTableModel bySql(columns), byCursor(columns);
    // The prefix is bound twice, once for its length and once for the comparison, to match
    // whereStartsWith. NRCRT as second key orders people with equal names, so rows can be compared
    // by position.
    Query q(db, "SELECT * FROM Cereri WHERE LUNACRT=? AND substr(SUBSEMN,1,length(?))=? ORDER BY SUBSEMN COLLATE RO, NRCRT",
            {24291, QString("Po"), QString("Po")});
    bySql.load(q);
    RecordCursor cursor(db, "Cereri");
    cursor.whereEquals("LUNACRT", 24291);
    cursor.whereStartsWith("SUBSEMN", "Po");
    cursor.orderBy("SUBSEMN");
    cursor.orderBy("NRCRT");
    // LUNADECLS is not a column of the list: the cursor load computes it from LUNADEC for each
    // row.
    byCursor.load(cursor, {{"LUNADECLS", "LUNADEC", monthText}});
    // Keeps the comparison from passing on an empty result, and makes sure that row 3, used below,
    // exists.
    ASSERT_GT(bySql.rowCount(), 5);
    ASSERT_EQ(byCursor.rowCount(), bySql.rowCount());
    auto same = [&](const char *step) {
        for (int r = 0; r < bySql.rowCount(); ++r) {
            for (int c = 0; c < columns.size(); ++c) {
                EXPECT_EQ(byCursor.displayText(r, c), bySql.displayText(r, c)) << step << " row " << r << " " << columns[c].field.toStdString();
                EXPECT_EQ(byCursor.value(r, columns[c].field), bySql.value(r, columns[c].field)) << step << " row " << r;
            }
            // The SQL model has no computed column, so the expected text is worked out from its
            // raw LUNADEC.
            EXPECT_EQ(byCursor.value(r, "LUNADECLS"), monthText(bySql.value(r, "LUNADEC"))) << step;
        }
    };
    same("loaded");
    // NRCRT is not among the shown columns either, yet both value and findRow can reach it.
    const qint64 key = bySql.value(3, "NRCRT").toLongLong();
    EXPECT_EQ(byCursor.findRow("NRCRT", QVariant::fromValue(key)), 3);
    // Column 3 is TVENIT and column 1 DATACERE. Rows with equal amounts or dates must also land in
    // the same order in both models.
    bySql.sort(3, Qt::DescendingOrder);
    byCursor.sort(3, Qt::DescendingOrder);
    same("sorted by money");
    bySql.sort(1);
    byCursor.sort(1);
    same("sorted by date");
}

}  // namespace

// A month larger than what an ordered read keeps for a caller that steps: the list, which keeps
// every row, still reads each record once, in the same order as with room for them all.
TEST(QueryModel, AMonthPastTheOrderedReadsMemoryIsReadOnce)
{
    if (vatrix::test::bytesReadSoFar() < 0)
        GTEST_SKIP() << "no /proc/self/io here to count the bytes read";
    QTemporaryDir dir;
    Database db;
    db.attach("Cereri", dbf::test::generatedCereri(dir.path(), 3000));
    const QList<ListColumn> columns{{"SUBSEMN", "Nume"}, {"NRCRT", "Nr.", ListColumn::Kind::Integer}};
    auto load = [&](QueryTableModel &model) {
        RecordCursor cursor(db, "Cereri");
        cursor.whereEquals("LUNACRT", 24291);
        cursor.orderBy("SUBSEMN");
        cursor.orderBy("NRCRT");
        model.load(cursor);
    };
    QueryTableModel roomy(columns), tight(columns);
    load(roomy);  // the month's key index built once
    qint64 before = vatrix::test::bytesReadSoFar();
    load(roomy);
    const qint64 once = vatrix::test::bytesReadSoFar() - before;
    const int recordLength = RecordCursor(db, "Cereri").layout().recordLength();
    ASSERT_GT(roomy.rowCount(), 200);
    detail::setOrderedReadMemory(size_t(recordLength) * 20);
    before = vatrix::test::bytesReadSoFar();
    load(tight);
    const qint64 read = vatrix::test::bytesReadSoFar() - before;
    detail::setOrderedReadMemory(32u << 20);
    ASSERT_EQ(tight.rowCount(), roomy.rowCount());
    for (int r = 0; r < roomy.rowCount(); ++r)
        ASSERT_EQ(tight.value(r, "NRCRT"), roomy.value(r, "NRCRT")) << r;
    // What the read with room for every record reads: the blocks that hold the month's records.
    EXPECT_LE(read, once + once / 10) << read << " against " << once;
}
