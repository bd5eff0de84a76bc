// Tables written by other programs (../shared/fixtures/dbf): structure as their summaries
// state it, values as python3-dbfread reads them.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

// What a summary text states about its table. The record count stays -1 and the list empty when
// the file cannot be opened, which tells a missing summary from a table with no records.
struct Summary {
    qint64 records = -1;
    QList<FieldSpec> fields;
};

// Goes through the text once: the record count is taken from whichever line starts with its label,
// while field lines count only after the dashed rule, so the column headings above it are never
// taken for a field.
Summary readSummary(const QString &path)
{
    Summary s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Name, one-character type, length and decimals, separated by blanks: "NAME C 20 0" becomes
    // {"NAME", 'C', 20, 0}. Lines of another shape are passed over silently.
    static const QRegularExpression field(QStringLiteral("^(\\S+)\\s+(\\S)\\s+(\\d+)\\s+(\\d+)\\s*$"));
    bool inFields = false;
    for (const QString &line : lines) {
        if (line.startsWith(u"Records:"))
            s.records = line.mid(8).trimmed().toLongLong();
        if (line.startsWith(u"-----")) {
            inFields = true;
            continue;
        }
        if (inFields) {
            const auto m = field.match(line);
            if (m.hasMatch())
                s.fields.append({m.captured(1), m.captured(2).at(0).toLatin1(), m.captured(3).toInt(), m.captured(4).toInt()});
        }
    }
    return s;
}

class DbfInteropTest : public ::testing::TestWithParam<const char *> {};

// The parameter is a base name from which both the table's and the summary's paths are made.
// Structure is checked first, because the comparison of values below relies on the field list to
// pair the columns.
TEST_P(DbfInteropTest, InteropFixtureMatchesSummaryAndDbfread)
{
    const QString dir = QStringLiteral(VATRIX_FIXTURES_DIR "/dbf");
    if (!QDir(dir).exists())
        GTEST_SKIP() << "fixtures folder " << dir.toStdString() << " is absent";
    const QString name = QString::fromLatin1(GetParam());
    const QString path = dir + u'/' + name + QStringLiteral(".dbf");
    const Summary summary = readSummary(dir + u'/' + name + QStringLiteral("_summary.txt"));
    // An empty list means the summary is missing or was not understood; stopping here keeps that
    // apart from a wrong structure.
    ASSERT_GT(summary.fields.size(), 0);

    QString error;
    const auto fields = readFields(path, &error);
    ASSERT_TRUE(fields) << error.toStdString();
    EXPECT_EQ(*fields, summary.fields);
    const auto count = recordCount(path, &error);
    ASSERT_TRUE(count) << error.toStdString();
    EXPECT_EQ(*count, summary.records);

    // This file is UTF-8 behind a language-driver byte that names no code page; dbfread needs
    // to be told, the engine finds it from the field names.
    const QJsonObject expected = readWithDbfread(path, name == u"dbase_03_cyrillic" ? QStringLiteral("utf-8") : QString());
    const QJsonArray rows = expected.value(u"rows").toArray();

    Database db;
    db.attach(QStringLiteral("T"), path);
    // Rows are paired with dbfread's by position alone, so they have to come in the order of the
    // file.
    Query q(db, QStringLiteral("SELECT * FROM T ORDER BY rowid"));
    QList<int> columns;  // our columns that dbfread reports (memo fields are not read)
    for (int i = 0; i < fields->size(); ++i) {
        // Maps dbfread's positions to ours: if field 2 of four is a memo, the list is 0, 1, 3, and
        // dbfread's value 2 is compared with our column 3.
        if (!QByteArrayView("MGP").contains((*fields)[i].type))
            columns.append(i);
    }
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(columns.size(), expected.value(u"fields").toArray().size());
    int row = 0;
    while (q.next()) {
        // Stops at a surplus row before the array is read past its end; the comparison after the
        // loop catches missing rows.
        ASSERT_LT(row, rows.size());
        const QJsonArray values = rows[row].toArray();
        for (int k = 0; k < columns.size(); ++k) {
            const QJsonValue want = values[k];
            const int c = columns[k];
            SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(row).arg((*fields)[c].name).toStdString());
            // A null is checked as such, so an empty text or a zero in its place fails.
            if (want.isNull())
                EXPECT_TRUE(q.isNull(c)) << q.text(c).toStdString();
            else if (want.isString())
                EXPECT_EQ(q.text(c), want.toString());
            else
                EXPECT_DOUBLE_EQ(q.real(c), want.toDouble());
        }
        ++row;
    }
    EXPECT_EQ(row, rows.size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DbfInteropTest,
                         ::testing::Values("dbase_03", "dbase_03_cyrillic", "dbase_30", "dbase_83", "dbase_8b", "cp1251"));

TEST(DbfInterop, InteropCodePagesDecodeAsTheLanguageDriverSays)
{
    const QString dir = QStringLiteral(VATRIX_FIXTURES_DIR "/dbf");
    if (!QDir(dir).exists())
        GTEST_SKIP() << "fixtures folder " << dir.toStdString() << " is absent";
    Database db;
    db.attach(QStringLiteral("R"), dir + QStringLiteral("/cp1251.dbf"));
    // The lookup is made in both directions: by number, which decodes the stored name, and then by
    // name, which needs the searched text in the table's own encoding.
    Query q(db, QStringLiteral("SELECT NAME FROM R WHERE RN = ?"), {2});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("больничное"));
    // The equality on a text field is evaluated on the encoded bytes.
    Query byName(db, QStringLiteral("SELECT RN FROM R WHERE NAME = ?"), {QStringLiteral("больничное")});
    ASSERT_TRUE(byName.next());
    EXPECT_EQ(byName.integer(0), 2);

    db.attach(QStringLiteral("C"), dir + QStringLiteral("/dbase_03_cyrillic.dbf"));
    // The field names are Cyrillic too, so the query finds its columns only if the names in the
    // header were decoded correctly.
    Query c(db, QStringLiteral("SELECT \"ШАР\", \"ПЛОЩА\" FROM C ORDER BY rowid"));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.text(0), QStringLiteral("Номер"));
    EXPECT_DOUBLE_EQ(c.real(1), 36.30);
}

}  // namespace

namespace {

// Structural changes on a table from elsewhere keep its values byte for byte (names in their
// case, repeated names, its code page) and refuse to lose memo links.
TEST(DbfInterop, InteropAlterAndPackOfForeignTables)
{
    const QString dir = QStringLiteral(VATRIX_FIXTURES_DIR "/dbf");
    if (!QDir(dir).exists())
        GTEST_SKIP() << "fixtures folder " << dir.toStdString() << " is absent";
    QTemporaryDir temp;
    const QString path = temp.filePath("dbase_03.dbf");
    ASSERT_TRUE(QFile::copy(dir + "/dbase_03.dbf", path));
    // QFile::copy carries the permissions over, so a copy of a read-only fixture could not be
    // altered without this.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QJsonArray before = readWithDbfread(path).value("rows").toArray();

    QString error;
    // Adds one field and drops another in a single call, so the total stays at 31.
    ASSERT_TRUE(alterTable(path, {Decimal("TARIF", 10, 4)}, {"Comments"}, &error)) << error.toStdString();
    const QJsonObject after = readWithDbfread(path);
    const QJsonArray fields = after.value("fields").toArray();
    ASSERT_EQ(fields.size(), 31);
    EXPECT_EQ(fields[0].toArray()[0].toString(), "Point_ID");
    // The repeated name was at position 30 and moves to 29 once Comments, at 7, is gone. Fields
    // are checked by position because a name does not identify one here.
    EXPECT_EQ(fields[29].toArray()[0].toString(), "Point_ID");
    EXPECT_EQ(fields[30].toArray()[0].toString(), "TARIF");
    const QJsonArray rows = after.value("rows").toArray();
    ASSERT_EQ(rows.size(), before.size());
    for (int r = 0; r < rows.size(); ++r) {
        QJsonArray want = before[r].toArray();
        want.removeAt(7);  // Comments
        // The added field is blank in the existing rows, which dbfread reports as null, and it
        // stands last.
        want.append(QJsonValue());
        EXPECT_EQ(rows[r].toArray(), want) << r;
    }
    ASSERT_TRUE(packTable(path, &error)) << error.toStdString();
    EXPECT_EQ(readWithDbfread(path).value("rows").toArray(), rows);

    const QString memo = temp.filePath("dbase_83.dbf");
    ASSERT_TRUE(QFile::copy(dir + "/dbase_83.dbf", memo));
    QFile::setPermissions(memo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Even adding an unrelated field is refused while the table has a memo field, and the error
    // has to name that field.
    EXPECT_FALSE(alterTable(memo, {Char("X", 1)}, {}, &error));
    EXPECT_TRUE(error.contains("DESC")) << error.toStdString();
    // Dropping the memo field itself is accepted, as no link remains to be kept. This also shows
    // that the refused call left the table usable.
    EXPECT_TRUE(alterTable(memo, {}, {"DESC"}, &error)) << error.toStdString();
}

}  // namespace
