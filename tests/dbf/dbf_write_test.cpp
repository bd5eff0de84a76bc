// Tables this engine writes: the bytes dBase readers expect, read back by dbfread; structural
// changes (alter, pack, production index).

#include "core/text/clock.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "core/text/currency.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

// The tests below rely on this order and these widths for their byte offsets: with the deletion
// mark a record takes 1 + 6 + 20 + 10 + 10 + 8 + 1 = 56 bytes, and six fields make a header of
// 225.
QList<FieldSpec> sampleFields()
{
    return {Decimal("NR", 6, 0), Char("NUME", 20), Decimal("SUMA", 10, 2), Decimal("TARIF", 10, 4), Date("DATA"),
            {"ACTIV", 'L', 1, 0}};
}

TEST(DbfWrite, CreatedTableHasDbaseIvHeader)
{
    const vatrix::clock::FixedForScope fixedDay(QDate(2031, 7, 9));
    QTemporaryDir dir;
    const QString path = dir.filePath("T.dbf");
    QString error;
    ASSERT_TRUE(createTable(path, sampleFields(), &error)) << error.toStdString();
    const QByteArray b = readFile(path);
    ASSERT_EQ(b.size(), 32 + 6 * 32 + 1 + 1);
    EXPECT_EQ(quint8(b[0]), 0x03);
    const QDate today(2031, 7, 9);  // the header carries the day of the change
    EXPECT_EQ(quint8(b[1]), today.year() - 1900);
    EXPECT_EQ(quint8(b[2]), today.month());
    EXPECT_EQ(quint8(b[3]), today.day());
    EXPECT_EQ(b.mid(4, 4), QByteArray(4, '\0'));
    EXPECT_EQ(quint8(b[8]) | (quint8(b[9]) << 8), 32 + 6 * 32 + 1);
    EXPECT_EQ(quint8(b[10]) | (quint8(b[11]) << 8), 1 + 6 + 20 + 10 + 10 + 8 + 1);
    EXPECT_EQ(quint8(b[29]), 0xC8);
    EXPECT_EQ(b.mid(32, 3), QByteArray("NR\0", 3));
    EXPECT_EQ(b[32 + 11], 'N');
    EXPECT_EQ(quint8(b[32 + 32 + 16]), 20);
    EXPECT_EQ(quint8(b[32 + 3 * 32 + 17]), 4);
    EXPECT_EQ(quint8(b[32 + 6 * 32]), 0x0D);
    EXPECT_EQ(quint8(b[b.size() - 1]), 0x1A);

    // An existing table is never replaced by creation; invalid field lists are refused.
    EXPECT_FALSE(createTable(path, sampleFields(), &error));
    EXPECT_TRUE(error.contains(path));
    EXPECT_TRUE(readFile(path) == b);
    for (const QList<FieldSpec> &bad : QList<QList<FieldSpec>>{
             {}, {Char("NUME_PREA_LUNG", 5)}, {Char("A", 0)}, {Char("A", 300)}, {Decimal("A", 25, 2)},
             {Decimal("A", 5, 4)}, {Char("A", 5), Char("a", 5)}, {{"D", 'D', 10, 0}}, {{"M", 'M', 10, 0}}}) {
        EXPECT_FALSE(createTable(dir.filePath("bad.dbf"), bad, &error));
        EXPECT_FALSE(QFile::exists(dir.filePath("bad.dbf")));
    }
}

// Writes through SQL and checks three ways: the raw bytes, dbfread's reading and the engine's own.
// A mistake made alike in the engine's writing and reading would pass the last check but not the
// first two.
TEST(DbfWrite, RowsWeWriteReadBackWithDbfread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.dbf");
    ASSERT_TRUE(createTable(path, sampleFields(), nullptr));
    Database db;
    db.attach("T", path);
    const QString sql = "INSERT INTO T (NR, NUME, SUMA, TARIF, DATA, ACTIV) VALUES (?, ?, ?, ?, ?, ?)";
    // Romanian letters in both forms: comma below (ș ț) is written as the code page's cedilla.
    db.exec(sql, {1, QString::fromUtf8("ăâîșțĂÂÎȘȚ şţŞŢ"), "123.4500", "0.4325", QDate(2024, 1, 31), 1});
    // The trailing blanks of "Ion  " cannot be told from the field's padding and are gone on
    // reading. The date comes as day.month.year text and is stored like any other.
    db.exec(sql, {2, "Ion  ", -5.5, 7, "05.02.2024", 0});
    db.exec(sql, {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // Each value needs adjusting: 25 characters for a field of 20, and amounts with one decimal
    // more than their fields keep.
    db.exec(sql, {4, "0123456789012345678901234", "99999.995", "-12.34565", "2024-12-01", QVariant()});

    const QByteArray b = readFile(path);
    EXPECT_EQ(quint8(b[4]), 4);
    EXPECT_EQ(quint8(b[b.size() - 1]), 0x1A);
    const int header = 32 + 6 * 32 + 1, rec = 56;
    EXPECT_EQ(b.size(), header + 4 * rec + 1);
    // Numbers right-aligned in their width, dates YYYYMMDD, blanks for NULL.
    EXPECT_EQ(b.mid(header, rec), QByteArray(" ") + "     1" + QByteArray::fromHex("e3e2eebafe") + QByteArray::fromHex("c3c2ceaade")
                                      + " " + QByteArray::fromHex("bafeaade") + "     " + "    123.45" + "    0.4325" + "20240131" + "T");
    // Skips two records, the deletion mark and NR. The 49 bytes are the other five fields, 20 + 10
    // + 10 + 8 + 1, and NULL is written as blanks in all of them.
    EXPECT_EQ(b.mid(header + 2 * rec + 1 + 6, 49), QByteArray(49, ' '));

    const QJsonObject read = readWithDbfread(path);
    const QJsonArray rows = read.value("rows").toArray();
    ASSERT_EQ(rows.size(), 4);
    auto row = [&](int i) { return rows[i].toArray(); };
    EXPECT_EQ(row(0)[1].toString(), QString::fromUtf8("ăâîşţĂÂÎŞŢ şţŞŢ"));
    EXPECT_DOUBLE_EQ(row(0)[2].toDouble(), 123.45);
    EXPECT_DOUBLE_EQ(row(0)[3].toDouble(), 0.4325);
    EXPECT_EQ(row(0)[4].toString(), "2024-01-31");
    EXPECT_EQ(row(0)[5].toInt(), 1);
    EXPECT_EQ(row(1)[1].toString(), "Ion");
    EXPECT_DOUBLE_EQ(row(1)[2].toDouble(), -5.5);
    EXPECT_DOUBLE_EQ(row(1)[3].toDouble(), 7);
    EXPECT_EQ(row(1)[4].toString(), "2024-02-05");
    EXPECT_EQ(row(1)[5].toInt(), 0);
    // dbfread gives blank text as an empty string and blanks of the other types as null, hence the
    // exception for column 1.
    for (int k = 1; k < 6; ++k)
        EXPECT_TRUE(k == 1 ? row(2)[k].toString().isEmpty() : row(2)[k].isNull()) << k;
    EXPECT_EQ(row(3)[1].toString(), "01234567890123456789");  // text longer than the field is cut
    EXPECT_DOUBLE_EQ(row(3)[2].toDouble(), 100000.00);       // halves away from zero at the field's decimals
    EXPECT_DOUBLE_EQ(row(3)[3].toDouble(), -12.3457);
    EXPECT_TRUE(row(3)[5].isNull());

    // The same values through SQL.
    Query q(db, "SELECT NUME, SUMA, TARIF, DATA, ACTIV FROM T WHERE NR = ?", {1});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QString::fromUtf8("ăâîşţĂÂÎŞŢ şţŞŢ"));
    // The field keeps two decimals, and toFixed(4) fills them up to four.
    EXPECT_EQ(q.currency(1).toFixed(4), "123.4500");
    EXPECT_EQ(q.currency("TARIF").toFixed(4), "0.4325");
    EXPECT_EQ(q.date(3), QDate(2024, 1, 31));
    EXPECT_EQ(q.integer(4), 1);
}

TEST(DbfWrite, ValuesThatDoNotFitAreErrorsNamingTheField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.dbf");
    ASSERT_TRUE(createTable(path, sampleFields(), nullptr));
    Database db;
    db.attach("T", path);
    // Gives the UPDATE case below a record to fail on: 1 * 10000000 has eight digits for a width
    // of 6.
    db.exec("INSERT INTO T (NR, SUMA) VALUES (1, 1)");
    const QByteArray before = readFile(path);
    struct Case {
        const char *sql;
        QVariantList params;
        const char *needle;
    };
    // The needle is the field that the message must name. "-1000000.00" is refused because of its
    // sign: it takes 11 characters, while the same amount without it would fill the 10 exactly.
    // The last three INSERT cases are values that cannot be read as a number, a date or a logical.
    const Case cases[] = {
        {"INSERT INTO T (NR) VALUES (?)", {1234567}, "NR"},
        {"INSERT INTO T (SUMA) VALUES (?)", {"10000000.00"}, "SUMA"},
        {"INSERT INTO T (SUMA) VALUES (?)", {"-1000000.00"}, "SUMA"},
        {"INSERT INTO T (SUMA) VALUES (?)", {"12,5 lei"}, "SUMA"},
        {"INSERT INTO T (DATA) VALUES (?)", {"31.02.2024"}, "DATA"},
        {"INSERT INTO T (ACTIV) VALUES (?)", {"poate"}, "ACTIV"},
        {"UPDATE T SET NR = NR * 10000000", {}, "NR"},
    };
    // ADD_FAILURE runs only if exec returns, so a value that is quietly accepted fails the test
    // too.
    for (const Case &c : cases) {
        try {
            db.exec(c.sql, c.params);
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.needle)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
    // Compared byte for byte: a refused row must leave no partial record and no raised record
    // count.
    EXPECT_TRUE(readFile(path) == before);
}

// Replays the move from an older layout to the present one: add columns, fill them from the old
// ones, then drop the old holder column. The order counts, since TITULAR has to be copied before
// it is dropped.
TEST(DbfWrite, AlterKeepsDataAndDbfreadReadsTheResult)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Cereri.dbf");
    // An older layout: the single holder field TITULAR, no TARIF.
    ASSERT_TRUE(createTable(path, {Decimal("NRCRT", 12, 0), Char("SUBSEMN", 32), Char("TITULAR", 32), Char("CNP", 13), Date("DATACERE")}, nullptr));
    Database db;
    db.attach("Cereri", path);
    const QString ins = "INSERT INTO Cereri (NRCRT, SUBSEMN, TITULAR, CNP, DATACERE) VALUES (?, ?, ?, ?, ?)";
    db.exec(ins, {1, QString::fromUtf8("Popescu Ștefan"), "Popescu Ana", "2800101123456", QDate(2024, 3, 1)});
    db.exec(ins, {2, "Ionescu Vasile", "", "1700101123456", QVariant()});
    // Leaves a deleted record in the table, so that the alterations have to carry one along.
    db.exec("DELETE FROM Cereri WHERE NRCRT = 2");
    db.exec(ins, {3, "Marin Ion", QVariant(), "1600101123456", QDate(2024, 3, 2)});

    db.alter("Cereri", {Decimal("TARIF", 10, 4)}, {});
    // Two of three records: the deleted one is neither updated nor counted.
    EXPECT_EQ(db.exec("UPDATE Cereri SET TARIF=0"), 2);
    db.alter("Cereri", {Char("TITT", 32), Char("CNPT", 13)}, {});
    db.exec("UPDATE Cereri SET TITT=TITULAR, CNPT=CNP");
    // Record 3 was inserted without TITULAR, so its TITT is still blank after the copy and takes
    // SUBSEMN, "Marin Ion". Record 1 keeps "Popescu Ana".
    db.exec("UPDATE Cereri SET TITT=SUBSEMN WHERE (TITT IS NULL) OR (TITT='')");
    db.alter("Cereri", {}, {"TITULAR"});

    QString error;
    const auto fields = readFields(path, &error);
    ASSERT_TRUE(fields);
    // Added fields go to the end in the order of the calls, and the remaining ones close up where
    // TITULAR stood.
    EXPECT_EQ(*fields, (QList<FieldSpec>{Decimal("NRCRT", 12, 0), Char("SUBSEMN", 32), Char("CNP", 13), Date("DATACERE"),
                                         Decimal("TARIF", 10, 4), Char("TITT", 32), Char("CNPT", 13)}));
    EXPECT_EQ(recordCount(path, nullptr), 3);  // the deleted record stays until pack
    const QJsonArray rows = readWithDbfread(path).value("rows").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toArray()[1].toString(), QString::fromUtf8("Popescu Ştefan"));
    EXPECT_EQ(rows[0].toArray()[3].toString(), "2024-03-01");
    EXPECT_DOUBLE_EQ(rows[0].toArray()[4].toDouble(), 0);
    EXPECT_EQ(rows[0].toArray()[5].toString(), "Popescu Ana");
    EXPECT_EQ(rows[0].toArray()[6].toString(), "2800101123456");
    EXPECT_EQ(rows[1].toArray()[5].toString(), "Marin Ion");

    // Failures leave the table as it was.
    const QByteArray before = readFile(path);
    // Three refusals: dropping a field that does not exist, adding a name already present, and a
    // number too wide.
    EXPECT_THROW(db.alter("Cereri", {}, {"NUEXISTA"}), DbError);
    EXPECT_THROW(db.alter("Cereri", {Char("TITT", 5)}, {}), DbError);
    EXPECT_THROW(db.alter("Cereri", {Decimal("X", 40, 2)}, {}), DbError);
    EXPECT_TRUE(readFile(path) == before);
    // A failed alter must leave the table attached, so that the caller can go on using it.
    EXPECT_TRUE(db.isAttached("Cereri"));
    // Another attachment (another PC) keeps the table busy.
    Database other;
    other.attach("C", path);
    try {
        db.alter("Cereri", {Char("X", 1)}, {});
        ADD_FAILURE() << "alter of a table in use";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("folosita")) << e.message().toStdString();
    }
    // The free function meets the same refusal, reported by its result and error text instead of
    // an exception.
    EXPECT_FALSE(alterTable(path, {Char("X", 1)}, {}, &error));
    EXPECT_TRUE(readFile(path) == before);
}

TEST(DbfWrite, PackRemovesDeletedRecordsAndNeedsTheTableFree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Log.dbf");
    ASSERT_TRUE(createTable(path, {Decimal("IDLOG", 10, 0), Date("DATAL"), Char("ORA", 12), Char("ACTIUNE", 120), Char("UTILIZATOR", 16)}, nullptr));
    {
        Database db;
        db.attach("Log", path);
        for (int i = 1; i <= 10; ++i)
            db.exec("INSERT INTO Log (IDLOG, DATAL, ACTIUNE) VALUES (?, ?, ?)", {i, QDate(2024, 1, i), QString("actiune %1").arg(i)});
        // IDLOG 3, 6 and 9.
        EXPECT_EQ(db.exec("DELETE FROM Log WHERE IDLOG % 3 = 0"), 3);
        QString error;
        EXPECT_FALSE(packTable(path, &error));  // attached here: in use
        EXPECT_TRUE(error.contains(path));
        // Packing through the Database that holds the table works, where the free function above
        // was refused.
        db.pack("Log");
        Query q(db, "SELECT COUNT(*), SUM(IDLOG), MIN(rowid), MAX(rowid) FROM Log");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 7);
        // 1 to 10 add up to 55, and the deleted 3 + 6 + 9 = 18 are gone.
        EXPECT_EQ(q.integer(1), 55 - 18);
        // Row ids follow the position in the file, so packing renumbers the rest 1 to 7; a rowid
        // kept from before a pack may point to another record.
        EXPECT_EQ(q.integer(2), 1);
        EXPECT_EQ(q.integer(3), 7);
    }
    EXPECT_EQ(recordCount(path, nullptr), 7);
    const QJsonArray rows = readWithDbfread(path).value("rows").toArray();
    ASSERT_EQ(rows.size(), 7);
    // The third remaining record is number 4, because 3 was removed.
    EXPECT_EQ(rows[2].toArray()[3].toString(), "actiune 4");
    EXPECT_EQ(rows[2].toArray()[1].toString(), "2024-01-04");
    // A record takes 1 + 10 + 8 + 12 + 120 + 16 = 167 bytes, so the file must have shrunk to 193 +
    // 7 * 167 + 1 = 1363.
    EXPECT_EQ(readFile(path).size(), 32 + 5 * 32 + 1 + 7 * 167 + 1);
}

TEST(DbfWrite, DropProductionIndexClearsTheFlagAndRemovesTheMdx)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Oameni.dbf");
    ASSERT_TRUE(createTable(path, oameniFields(), nullptr));
    QByteArray b = readFile(path);
    // Byte 28 of the header tells dBase readers that an .mdx of the same name belongs to the
    // table. Clearing the flag and removing the file go together: a flag left set would announce
    // an index that no longer exists.
    b[28] = 1;
    writeFile(path, b);
    writeFile(dir.filePath("Oameni.mdx"), "index");
    dropProductionIndex(path);
    EXPECT_EQ(readFile(path)[28], 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("Oameni.mdx")));

    // A table that cannot be opened: nothing happens, its index stays.
    writeFile(dir.filePath("Lipsa.mdx"), "index");
    // Lipsa.dbf was never created, so there is no flag to clear, and the index beside it must
    // stay.
    dropProductionIndex(dir.filePath("Lipsa.dbf"));
    EXPECT_TRUE(QFile::exists(dir.filePath("Lipsa.mdx")));
}

}  // namespace
