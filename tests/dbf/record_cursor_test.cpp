// The record cursor against the SQL path: the same rows and, field by field, the same values,
// over tables written by other programs and over a generated application table full of the
// odd contents real files hold.

#include "core/dbf/dbf_table.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/text/currency.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>

using namespace vatrix;
using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

std::string describe(const QVariant &v)
{
    return (QString::fromLatin1(v.typeName() ? v.typeName() : "null") + u':' + v.toString()).toStdString();
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() != b.isNull() || a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

// Steps the statement and the cursor together; every row and every column must agree in
// each typed accessor. Returns the number of rows compared.
int compareWithSql(Database &db, Query &q, RecordCursor &cursor, const QString &what)
{
    int rows = 0;
    const int columns = cursor.layout().columnCount();
    QString buffer;  // reused across every cell
    EXPECT_EQ(q.columnCount(), columns + 1) << what.toStdString();
    while (true) {
        const bool sqlRow = q.next();
        const bool cursorRow = cursor.next();
        EXPECT_EQ(sqlRow, cursorRow) << what.toStdString() << " row " << rows;
        if (!sqlRow || !cursorRow)
            break;
        EXPECT_EQ(q.integer(0), cursor.rowid()) << what.toStdString() << " row " << rows;
        for (int c = 0; c < columns; ++c) {
            const std::string where = what.toStdString() + " row " + std::to_string(rows) + " column " + q.columnName(c + 1).toStdString();
            const QVariant sql = q.value(c + 1), mine = cursor.value(c);
            EXPECT_TRUE(sameValue(sql, mine)) << where << ": SQL " << describe(sql) << ", cursor " << describe(mine);
            EXPECT_EQ(q.isNull(c + 1), cursor.isNull(c)) << where;
            EXPECT_EQ(q.text(c + 1), cursor.text(c)) << where;
            EXPECT_EQ(q.text(c + 1), cursor.text(c, buffer).toString()) << where;
            EXPECT_EQ(q.date(c + 1), cursor.date(c)) << where;
            EXPECT_EQ(q.date(c + 1).isValid() ? q.date(c + 1).toJulianDay() : 0, cursor.dayNumber(c)) << where;
            if (sql.typeId() == QMetaType::LongLong || sql.typeId() == QMetaType::Double) {
                EXPECT_EQ(q.integer(c + 1), cursor.integer(c)) << where;
                EXPECT_EQ(q.currency(c + 1).raw(), cursor.currency(c).raw()) << where;
            }
        }
        ++rows;
    }
    Q_UNUSED(db);
    return rows;
}

int compareWholeTable(Database &db, const QString &name)
{
    Query q(db, QStringLiteral("SELECT rowid, * FROM %1").arg(name));
    RecordCursor cursor(db, name);
    return compareWithSql(db, q, cursor, name);
}

TEST(RecordCursor, AgreesWithSqlOnEveryFixtureTable)
{
    const QDir fixtures(QStringLiteral(VATRIX_FIXTURES_DIR "/dbf"));
    const QStringList tables = fixtures.entryList({QStringLiteral("*.dbf")}, QDir::Files, QDir::Name);
    if (tables.isEmpty())
        GTEST_SKIP() << "no fixture tables in " << fixtures.path().toStdString();
    QTemporaryDir dir;
    for (const QString &file : tables) {
        const QString copy = dir.filePath(file);
        ASSERT_TRUE(QFile::copy(fixtures.filePath(file), copy));
        Database db;
        db.attach("T", copy);
        const int rows = compareWholeTable(db, "T");
        EXPECT_GT(rows, 0) << file.toStdString();
    }
}

TEST(RecordCursor, AgreesWithSqlOnAGeneratedTable)
{
    QTemporaryDir dir;
    Database db;
    db.attach("Cereri", generatedCereri(dir.path(), 600));
    EXPECT_EQ(compareWholeTable(db, "Cereri"), 600 - 600 / 13 - (600 % 13 > 5 ? 1 : 0));
}

// The list's statement: the month, a name typed in the search box, an order.
TEST(RecordCursor, FilterAndOrderGiveTheRowsOfSqlInItsOrder)
{
    QTemporaryDir dir;
    Database db;
    db.attach("Cereri", generatedCereri(dir.path(), 600));
    struct Case {
        QVariant month;
        QString prefix;  // null: no search
        QString order;
        bool descending;
    };
    const Case cases[] = {
        {24291, {}, "SUBSEMN", false},
        {24292, {}, "TVENIT", true},
        {24290, {}, "DATACERE", false},
        {QString("24293"), {}, "NR_CERE", false},  // the month as text, as a bound parameter may be
        {24291, "POPESCU", "SUBSEMN", false},
        {24291, "\xC2" "rb", "SUBSEMN", false},
        {24293, "Popescu Ion ", "NRCRT", false},  // a blank inside the prefix
        {24290, "", "CNP", false},
        {24299, {}, "SUBSEMN", false},            // a month without rows
    };
    for (const Case &c : cases) {
        QString sql = "SELECT rowid, * FROM Cereri WHERE LUNACRT=?";
        QVariantList params{c.month};
        if (!c.prefix.isNull()) {
            sql += " AND substr(SUBSEMN,1,length(?))=?";
            params << c.prefix << c.prefix;
        }
        // The cursor orders texts as the Romanian collation does.
        sql += " ORDER BY " + c.order + (c.order == "SUBSEMN" || c.order == "CNP" ? " COLLATE RO" : "") + (c.descending ? " DESC" : "") + ", NRCRT";
        Query q(db, sql, params);
        auto cursorOfCase = [&] {
            auto cursor = std::make_unique<RecordCursor>(db, "Cereri");
            cursor->whereEquals("LUNACRT", c.month);
            if (!c.prefix.isNull())
                cursor->whereStartsWith("SUBSEMN", c.prefix);
            cursor->orderBy(c.order, c.descending);
            cursor->orderBy("NRCRT");
            return cursor;
        };
        const std::string what = (sql + " " + c.month.toString() + " " + c.prefix).toStdString();
        compareWithSql(db, q, *cursorOfCase(), QString::fromStdString(what));

        // The records handed over whole are those stepped through, in the same order.
        std::vector<unsigned char> stepped, taken{1, 2, 3};
        auto stepping = cursorOfCase();
        while (stepping->next())
            stepped.insert(stepped.end(), stepping->record(), stepping->record() + stepping->layout().recordLength());
        auto handing = cursorOfCase();
        const qint64 most = handing->rowsAtMost();
        ASSERT_TRUE(handing->takeRecords(&taken)) << what;
        EXPECT_TRUE(taken == stepped) << what;
        EXPECT_GE(most * stepping->layout().recordLength(), qint64(taken.size())) << what;
        EXPECT_FALSE(handing->next()) << what;
    }
}

// Inside a transaction the cursor sees its changes, appended records included, as SQL does.
TEST(RecordCursor, SeesTheChangesOfTheTransactionUnderWay)
{
    QTemporaryDir dir;
    Database db;
    db.attach("Cereri", generatedCereri(dir.path(), 40));
    db.exec("BEGIN");
    db.exec("UPDATE Cereri SET LUNACRT=?, SUBSEMN=? WHERE NRCRT=?", {24291, QString("Mutat \u0218tefan"), 2});
    db.exec("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, TVENIT) VALUES (?, ?, ?, ?)", {41, 24291, QString("Nou"), QString("12.3456")});
    db.exec("DELETE FROM Cereri WHERE NRCRT=?", {3});
    {
        Query q(db, "SELECT rowid, * FROM Cereri WHERE LUNACRT=? ORDER BY SUBSEMN COLLATE RO, NRCRT", {24291});
        RecordCursor cursor(db, "Cereri");
        cursor.whereEquals("LUNACRT", 24291);
        cursor.orderBy("SUBSEMN");
        cursor.orderBy("NRCRT");
        EXPECT_GT(compareWithSql(db, q, cursor, "in transaction"), 2);
    }
    {
        // Records the cursor does not keep (unordered) or has begun to give are not handed over.
        RecordCursor unordered(db, "Cereri");
        std::vector<unsigned char> none;
        EXPECT_FALSE(unordered.takeRecords(&none));
        RecordCursor begun(db, "Cereri");
        begun.orderBy("NRCRT");
        ASSERT_TRUE(begun.next());
        EXPECT_FALSE(begun.takeRecords(&none));
        EXPECT_TRUE(none.empty());
    }
    EXPECT_EQ(compareWholeTable(db, "Cereri"), 40 - 3 + 1 - 1);  // 3 deleted in the file, 1 added, 1 deleted
    db.exec("ROLLBACK");
}

TEST(RecordCursor, RejectsWhatItCannotDo)
{
    QTemporaryDir dir;
    Database db;
    EXPECT_THROW(RecordCursor(db, "Cereri"), DbError);
    db.attach("Cereri", generatedCereri(dir.path(), 5));
    RecordCursor cursor(db, "Cereri");
    EXPECT_THROW(cursor.whereEquals("NUEXISTA", 1), DbError);
    EXPECT_THROW(cursor.whereStartsWith("TVENIT", "1"), DbError);
    cursor.whereEquals("LUNACRT", QVariant());  // NULL: no row, as in SQL
    EXPECT_FALSE(cursor.next());
    EXPECT_THROW(cursor.orderBy("SUBSEMN"), DbError);  // conditions come before the reading
}

}  // namespace
