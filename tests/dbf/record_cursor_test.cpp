// The record cursor against the SQL path: the same rows and, field by field, the same values,
// over tables written by other programs and over a generated application table full of the
// odd contents real files hold.

#include "core/dbf/dbf_table.h"
#include "core/dbf/field_decoding.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/text/currency.h"
#include "dbf_test_support.h"
#include "tests/bytes_read.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

using namespace vatrix;
using namespace vatrix::dbf;
using namespace vatrix::dbf::test;
using namespace std::string_view_literals;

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

// A table of `fields` whose records hold `contents(record, field)`: numbers right-aligned (or
// left-aligned when they start with '<'), the rest left-aligned, cut to the field's width.
QString tableOf(const QString &path, const QList<FieldSpec> &fields, int records,
                const std::function<std::string_view(int, int)> &contents)
{
    EXPECT_TRUE(createTable(path, fields, nullptr));
    QByteArray bytes = readFile(path);
    bytes.chop(1);  // the end mark
    for (int r = 0; r < records; ++r) {
        bytes += ' ';
        for (int k = 0; k < fields.size(); ++k) {
            const FieldSpec &f = fields[k];
            QByteArray v = QByteArray(contents(r, k).data(), qsizetype(contents(r, k).size()));
            const bool left = f.type != 'N' || v.startsWith('<');
            if (v.startsWith('<'))
                v.remove(0, 1);
            if (v.size() > f.width)
                v = f.type == 'C' ? v.left(f.width) : QByteArray();
            const QByteArray pad(f.width - v.size(), ' ');
            bytes += left ? v + pad : pad + v;
        }
    }
    bytes += '\x1A';
    for (int k = 0; k < 4; ++k)
        bytes[4 + k] = char((records >> (8 * k)) & 0xFF);
    writeFile(path, bytes);
    return path;
}

// The contents the typed reads take apart sixteen bytes at a time, and their neighbours that
// must go the general way.
const std::vector<std::string_view> &numberContents()
{
    static const std::vector<std::string_view> v{
        "", "0", "-0", "7", "-7", "123", "-123", "00042", "-00042", "1234567890123456", "-123456789012345",
        "99999999999999", "12.5", "12.50", "-12.50", "-0.50", "0.05", ".50", "-.5", "-.05", "123.4567", "-1.2345",
        "1.23456", "12.", ".", "-", "99,5", "*****", "1e3", "- 12", "1-2", "+12", "+.5", "+-1", "-+1", "--1", "1..2", "1 2", "<12",
        "<-3.5", "12\0"sv, "\0\0"sv, "12.5-", "-12.5.0", "9.99", "100.001"};
    return v;
}

const std::vector<std::string_view> &dateContents()
{
    static const std::vector<std::string_view> v{
        "20240115", "", "00000000", "20241345", "19991231", "2024011A", "00010101", "99991231", "20000229",
        "19000229", "20240229", "20230229", "20240431", "20241301", "20240100", "2024 115", " 2024011",
        "\0\0\0\0\0\0\0\0"sv, "2024-1-5"};
    return v;
}

const std::vector<std::string> &textContents()
{
    static const std::vector<std::string> v = [] {
        const std::string letters = "Popescu Ion Stefan Mihai Viteazu nr Localitatea Asociatia de proprietari ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::vector<std::string> t{"", "A", "Ab", "APROBAT", "  in fata", "cu  doua  blancuri ", std::string("Ion\0\0", 5),
                                   std::string(70, '\0'), "\xAA" "tefan \xDE" "ig\xE3nescu \xC2" "rbore"};
        for (size_t n : {8, 15, 16, 17, 31, 32, 33, 48, 60})
            t.push_back(letters.substr(0, n));  // ends exactly at a block or just past one
        for (size_t at = 0; at < 34; ++at) {  // a letter of code page 1250 at every place of two blocks
            std::string s = letters.substr(0, 34);
            s[at] = char(0xAA + at % 3 * 0x10);
            t.push_back(s);
        }
        std::string high;  // every byte of the upper half, the undefined ones included
        for (int b = 0x80; b < 0x100; ++b)
            high += char(b);
        t.push_back(high);
        return t;
    }();
    return v;
}

// Field layouts that put the fields at the record's start and end, where sixteen bytes around
// a field are not all the record's, and numbers of every width the fast way reads.
const QList<QList<FieldSpec>> &typedLayouts()
{
    static const QList<QList<FieldSpec>> layouts{
        {Decimal("N5", 5, 0), Char("T1", 1), Char("T2", 2), Decimal("N16", 16, 0), Decimal("M1", 10, 1),
         Decimal("M2", 10, 2), Decimal("M3", 12, 3), Decimal("M4", 16, 4), Decimal("M5", 8, 5), Decimal("W17", 17, 2),
         Decimal("N3", 3, 0), Decimal("N1", 1, 0), Char("T15", 15), Char("T16", 16), Char("T17", 17), Char("T31", 31),
         Char("T32", 32), Char("T33", 33), Char("T60", 60), Date("D"), Char("TEND", 20)},
        {Char("T3", 3), Decimal("M2", 6, 2), Date("D"), Decimal("N12", 12, 0), Char("T13", 13), Decimal("M4", 15, 4),
         Char("T7", 7)},
        {Date("D"), Char("T40", 40), Decimal("N16", 16, 0)},
    };
    return layouts;
}

std::string_view typedContent(const QList<FieldSpec> &fields, int r, int k)
{
    const FieldSpec &f = fields[k];
    const size_t at = size_t(r + 7 * k);
    if (f.type == 'N')
        return numberContents()[at % numberContents().size()];
    if (f.type == 'D')
        return dateContents()[at % dateContents().size()];
    return textContents()[at % textContents().size()];
}

// Every field layout and content above: the typed reads give what SQL gives.
TEST(RecordCursor, TypedReadsAgreeWithSqlOnEveryFieldLayout)
{
    QTemporaryDir dir;
    int index = 0;
    for (const QList<FieldSpec> &fields : typedLayouts()) {
        const QString path = dir.filePath(QStringLiteral("T%1.dbf").arg(index++));
        const int records = int(textContents().size() + 7 * fields.size());  // every content in every field
        tableOf(path, fields, records, [&](int r, int k) { return typedContent(fields, r, k); });
        Database db;
        db.attach("T", path);
        EXPECT_EQ(compareWholeTable(db, "T"), records);

        // Numbers read as integers and money whatever SQL made of them, blank and malformed too.
        Query q(db, "SELECT * FROM T");
        RecordCursor cursor(db, "T");
        QString buffer;
        while (q.next() && cursor.next()) {
            for (int c = 0; c < fields.size(); ++c) {
                const std::string where = path.toStdString() + " " + fields[c].name.toStdString() + " \"" +
                                          std::string(typedContent(fields, int(cursor.rowid() - 1), c)) + "\"";
                if (fields[c].type == 'N') {
                    if (typedContent(fields, int(cursor.rowid() - 1), c) == "+12" && fields[c].width >= 3) {
                        EXPECT_EQ(q.real(c), 12.0) << where;  // a sign written out, with decimals or without
                    }
                    EXPECT_EQ(q.integer(c), cursor.integer(c)) << where;
                    if (std::abs(q.real(c)) < 1e14) {
                        EXPECT_EQ(q.currency(c).raw(), cursor.currency(c).raw()) << where;
                    }
                }
                // A copy of the buffer keeps its text while the buffer takes the next one.
                const QString text = cursor.text(c, buffer).toString();
                const QString copy = buffer;
                cursor.text((c + 1) % int(fields.size()), buffer);
                EXPECT_EQ(copy.left(text.size()), text) << where;
            }
        }
    }
}

// The typed reads load sixteen bytes at a time, also around a field; they must never touch a
// byte outside the record, which may be the last of a read block or of a list's memory.
TEST(RecordCursor, TypedReadsStayInsideTheRecord)
{
    const long page = sysconf(_SC_PAGESIZE);
    QTemporaryDir dir;
    int index = 0;
    for (const QList<FieldSpec> &fields : typedLayouts()) {
        const QString path = dir.filePath(QStringLiteral("G%1.dbf").arg(index++));
        const int records = int(textContents().size());
        tableOf(path, fields, records, [&](int r, int k) { return typedContent(fields, r, k); });
        Database db;
        db.attach("T", path);
        RecordCursor cursor(db, "T");
        const RecordLayout &layout = cursor.layout();
        const size_t length = size_t(layout.recordLength());
        ASSERT_LT(length, size_t(page));
        // Three pages: the record right after the first, which cannot be read, and right before
        // the last, which cannot either.
        auto *pages = static_cast<unsigned char *>(mmap(nullptr, size_t(3 * page), PROT_READ | PROT_WRITE,
                                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(pages, MAP_FAILED);
        ASSERT_EQ(mprotect(pages, size_t(page), PROT_NONE), 0);
        ASSERT_EQ(mprotect(pages + 2 * page, size_t(page), PROT_NONE), 0);
        unsigned char *atStart = pages + page, *atEnd = pages + 2 * page - length;
        QString buffer;
        while (cursor.next()) {
            for (unsigned char *copy : {atStart, atEnd}) {
                memmove(copy, cursor.record(), length);
                for (int c = 0; c < layout.columnCount(); ++c) {
                    EXPECT_EQ(layout.integer(copy, c), cursor.integer(c));
                    EXPECT_EQ(layout.currency(copy, c).raw(), cursor.currency(c).raw());
                    EXPECT_EQ(layout.dayNumber(copy, c), cursor.dayNumber(c));
                    EXPECT_EQ(layout.text(copy, c, buffer).toString(), cursor.text(c));
                }
            }
        }
        munmap(pages, size_t(3 * page));
    }
}

// Day numbers from the digits: every day of three centuries and the leap days of every year.
TEST(RecordCursor, DayNumbersOfDigitsAreThoseOfQDate)
{
    auto digits = [](int y, int m, int d) {
        char buf[16];
        snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return std::string(buf, 8);
    };
    auto dayOf = [](const std::string &s) { return detail::julianDayOfDigits(reinterpret_cast<const unsigned char *>(s.data())); };
    for (QDate d(1899, 1, 1); d.year() < 2101; d = d.addDays(1))
        ASSERT_EQ(dayOf(digits(d.year(), d.month(), d.day())), d.toJulianDay()) << d.toString(Qt::ISODate).toStdString();
    for (int y = 1; y <= 9999; ++y) {
        for (int day : {28, 29, 30}) {
            const QDate d(y, 2, day);
            ASSERT_EQ(dayOf(digits(y, 2, day)), d.isValid() ? d.toJulianDay() : 0) << y << "-02-" << day;
        }
        ASSERT_EQ(dayOf(digits(y, 12, 31)), QDate(y, 12, 31).toJulianDay()) << y;
    }
    for (const char *bad : {"00000000", "00001231", "20241301", "20240001", "20240100", "20240431", "2024013 ", "2024/1/1"})
        EXPECT_EQ(dayOf(bad), 0) << bad;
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

// A set of keys gives the rows of SQL's IN, in file order or ordered, through the key index
// (read twice: built, then kept) and inside a transaction that moved and added rows.
TEST(RecordCursor, ASetOfKeysGivesTheRowsOfSqlIn)
{
    QTemporaryDir dir;
    Database db;
    db.attach("Cereri", generatedCereri(dir.path(), 300));
    const std::vector<std::vector<qint64>> sets = {{5}, {7, 3, 250, 3}, {1, 2, 299, 300, 301, -4}, {}, {100000}};
    auto check = [&](const char *when) {
        for (const std::vector<qint64> &keys : sets) {
            for (bool ordered : {false, true}) {
                QStringList marks;
                QVariantList params;
                for (const qint64 k : keys) {
                    marks << "?";
                    params << k;
                }
                const QString sql = "SELECT rowid, * FROM Cereri WHERE NRCRT IN (" + marks.join(',') + ")"
                                    + (ordered ? " ORDER BY SUBSEMN COLLATE RO, NRCRT" : " ORDER BY rowid");
                Query q(db, keys.empty() ? "SELECT rowid, * FROM Cereri WHERE 0" : sql, params);
                RecordCursor cursor(db, "Cereri");
                cursor.whereIn("NRCRT", keys);
                if (ordered) {
                    cursor.orderBy("SUBSEMN");
                    cursor.orderBy("NRCRT");
                }
                compareWithSql(db, q, cursor, QString::fromLatin1(when) + ": " + sql);
            }
        }
    };
    check("built");
    check("kept");
    db.exec("BEGIN");
    db.exec("UPDATE Cereri SET NRCRT=? WHERE NRCRT=?", {250, 9});
    db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (?, ?)", {7, QString("Adaugat")});
    db.exec("DELETE FROM Cereri WHERE NRCRT=?", {3});
    check("in a transaction");
    db.exec("ROLLBACK");

    RecordCursor text(db, "Cereri");
    EXPECT_THROW(text.whereIn("SUBSEMN", {1}), DbError);
}

// An ordered read that keeps few of its records reads the others again one by one in its order,
// not with the quarter megabyte around each, and gives the rows of one that keeps them all.
TEST(RecordCursor, AnOrderedReadThatKeepsFewRecordsReadsTheRestOnce)
{
    if (vatrix::test::bytesReadSoFar() < 0)
        GTEST_SKIP() << "no /proc/self/io here to count the bytes read";
    QTemporaryDir dir;
    Database db;
    db.attach("Cereri", generatedCereri(dir.path(), 3000));
    auto read = [&](size_t keep, std::vector<qint64> *rows) {
        RecordCursor cursor(db, "Cereri");
        cursor.whereEquals("LUNACRT", 24291);
        cursor.orderBy("SUBSEMN");
        cursor.orderBy("NRCRT");
        cursor.keepAtMost(keep);
        const qint64 before = vatrix::test::bytesReadSoFar();
        while (cursor.next())
            rows->push_back(cursor.rowid());
        return vatrix::test::bytesReadSoFar() - before;
    };
    std::vector<qint64> all, few, warm;
    read(size_t(-1), &warm);  // the month's key index built once
    const qint64 once = read(size_t(-1), &all);
    const int recordLength = RecordCursor(db, "Cereri").layout().recordLength();
    const qint64 bounded = read(size_t(recordLength) * 20, &few);
    ASSERT_GT(all.size(), 200u);
    EXPECT_EQ(few, all);
    EXPECT_LE(bounded, once + 3 * qint64(all.size()) * recordLength) << bounded << " against " << once;
}
