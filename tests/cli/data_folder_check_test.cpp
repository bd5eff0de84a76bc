// The data folder's check of keys, orphans and households without members, against the
// statements it ran before it read each table once: the same lines in the same order, also
// where SQL's NOT IN and GROUP BY meet blank keys.

#include "applications/stored_values_check.h"
#include "backup/data_folder_check.h"

#include "cli_test_support.h"
#include "core/text/month_key.h"

using namespace vatrix;
using vatrix::cli::testing::DataFolder;

namespace {

// The check's lines of keys and links as the statements give them: the oracle.
struct Findings {
    QStringList problems, warnings;
};

QString examplesBySql(dbf::Database &db, const QString &sql)
{
    QStringList values;
    dbf::Query q(db, sql + QStringLiteral(" LIMIT 5"));
    while (q.next())
        values << q.text(0);
    return values.join(QStringLiteral(", "));
}

qint64 countBySql(dbf::Database &db, const QString &sql)
{
    dbf::Query q(db, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql));
    return q.next() ? q.integer(0) : 0;
}

Findings bySql(Store &store)
{
    Findings f;
    dbf::Database &db = store.db();
    for (const auto &[table, field] : {std::pair{"Cereri", "NRCRT"}, std::pair{"Oameni", "NROM"}, std::pair{"Log", "IDLOG"}}) {
        const QString t = QString::fromLatin1(table), k = QString::fromLatin1(field);
        const QString repeated = QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1").arg(k, t);
        if (const qint64 n = countBySql(db, repeated))
            f.problems << QStringLiteral("%1.%2: %3 chei folosite de mai multe ori (%4)")
                              .arg(t, k)
                              .arg(n)
                              .arg(examplesBySql(db, repeated + QStringLiteral(" ORDER BY %1").arg(k)));
        const qint64 highest = store.MaxKeyOf(t, k), counter = store.PeekKey(k);
        if (counter <= highest)
            f.problems << QStringLiteral("Vatrix.set [INDEX] %1=%2 nu este peste cea mai mare cheie folosita (%3)").arg(k).arg(counter).arg(highest);
    }
    const QString orphans = QStringLiteral("SELECT NROM FROM Oameni WHERE NRCRT NOT IN (SELECT NRCRT FROM Cereri)");
    if (const qint64 n = countBySql(db, orphans))
        f.problems << QStringLiteral("Oameni: %1 membri fara cerere (NROM %2)").arg(n).arg(examplesBySql(db, orphans + QStringLiteral(" ORDER BY NROM")));
    dbf::Query empty(db, QStringLiteral("SELECT NRCRT, NR_CERE, LUNACRT FROM Cereri WHERE NRCRT NOT IN "
                                        "(SELECT NRCRT FROM Oameni WHERE NRCRT IS NOT NULL) ORDER BY LUNACRT, NR_CERE, NRCRT"));
    while (empty.next()) {
        const int month = int(empty.integer(2));
        f.warnings << QStringLiteral("Cereri: cererea nr. %1 (NRCRT %2) %3 nu are membri")
                          .arg(empty.isNull(1) ? QStringLiteral("-") : empty.text(1), empty.text(0),
                               month == kVmgMonthKey   ? QStringLiteral("din registrul VMG")
                               : month == kAsfMonthKey ? QStringLiteral("din registrul ASF")
                                                       : QStringLiteral("din luna ") + MonthText(month));
    }
    return f;
}

struct Planted {
    const char *what;
    std::vector<std::pair<const char *, QVariantList>> rows;  // statement, values
};

TEST(DataFolderCheck, KeysOrphansAndEmptyHouseholdsAreThoseOfTheStatements)
{
    const QString cereri = QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE) VALUES (?,?,?)");
    const QString oameni = QStringLiteral("INSERT INTO Oameni (NROM, NRCRT) VALUES (?,?)");
    const int nov = MonthKey(QStringLiteral("11.2026")), oct = MonthKey(QStringLiteral("10.2026"));
    const QVariant blank;
    const Planted cases[] = {
        {"sound", {{"C", {1, nov, 1}}, {"O", {1, 1}}, {"C", {2, oct, 2}}, {"O", {2, 2}}, {"O", {3, 2}}}},
        {"keys used twice, blanks twice, more than five",
         {{"C", {5, nov, 1}}, {"C", {5, nov, 2}}, {"C", {blank, nov, 3}}, {"C", {blank, nov, 4}}, {"C", {9, oct, 1}},
          {"C", {9, oct, 1}}, {"C", {3, nov, 1}}, {"C", {3, nov, 1}}, {"C", {7, nov, 1}}, {"C", {7, nov, 1}},
          {"C", {1, nov, 1}}, {"C", {1, nov, 1}}, {"O", {4, 5}}, {"O", {4, 9}}, {"O", {4, 3}}, {"O", {11, 7}}, {"O", {12, 1}}}},
        {"a blank application key hides every orphan",
         {{"C", {blank, nov, 1}}, {"C", {2, nov, 2}}, {"O", {1, 2}}, {"O", {2, 40}}, {"O", {3, 41}}}},
        {"orphans, more than five, blank member keys, blank links",
         {{"C", {1, nov, 1}}, {"O", {1, 1}}, {"O", {9, 50}}, {"O", {blank, 51}}, {"O", {3, 52}}, {"O", {8, 53}},
          {"O", {7, 54}}, {"O", {6, 55}}, {"O", {5, blank}}, {"O", {4, 56}}}},
        {"no member at all: every household, the blank key's too",
         {{"C", {3, nov, blank}}, {"C", {blank, oct, 4}}, {"C", {1, blank, 2}}, {"C", {2, kVmgMonthKey, 1}},
          {"C", {4, kAsfMonthKey, blank}}}},
        {"households without members ordered by month, number, key",
         {{"C", {6, nov, 2}}, {"C", {5, nov, 2}}, {"C", {4, oct, blank}}, {"C", {3, nov, 1}}, {"C", {2, blank, 7}},
          {"C", {1, nov, 9}}, {"O", {1, 1}}, {"C", {8, nov, 2}}}},
    };
    for (const Planted &c : cases) {
        DataFolder folder;
        folder.store->db().transaction([&] {
            for (const auto &[table, values] : c.rows)
                folder.store->db().exec(*table == 'C' ? cereri : oameni, values);
        });
        const Findings expected = bySql(*folder.store);
        folder.close();
        const DataFolderReport report = checkDataFolder(folder.data);
        EXPECT_EQ(report.problems, expected.problems) << c.what;
        EXPECT_EQ(report.warnings, expected.warnings) << c.what;
        if (QByteArray(c.what) != "sound")
            EXPECT_FALSE(report.problems.isEmpty() && report.warnings.isEmpty()) << c.what << ": nothing planted was found";
    }
}

}  // namespace

namespace {

// What the check of stored values says of the bytes of one field: white space of the code page
// is blank, eight digits are a date only when the calendar has the day.
TEST(StoredValuesCheck, BlanksAndDatesAreReadAsTheirTextSays)
{
    struct Case {
        const char *field;
        QByteArray bytes;
        QString stored;  // empty: no problem
    };
    const Case cases[] = {
        {"DATACERE", "\t\xA0\r", {}},
        {"DATACERE", "20240115", {}},
        {"DATACERE", "20240230", "20240230"},
        {"DATACERE", "00000101", "00000101"},
        {"DATACERE", "2024013", "2024013"},
        {"DATACERE", "2024-1-5", "2024-1-5"},
        {"DATADISP", "\xA0""2024011", "2024011"},  // the no-break space trimmed as a blank
        {"NR_CERE", "\t \xA0", {}},
        {"NR_CERE", "12AB", "12AB"},
        {"NR_CERE", "\x01", "\x01"},
    };
    for (const Case &c : cases) {
        DataFolder folder;
        folder.addApplication(QStringLiteral("11.2026"), 1, QStringLiteral("POPESCU ION"));
        folder.close();
        const QString cereri = folder.data + QStringLiteral("/Cereri.dbf");
        vatrix::cli::testing::plantFieldBytes(cereri, 0, QString::fromLatin1(c.field), c.bytes);
        dbf::Database db;
        db.attach(QStringLiteral("Cereri"), cereri);
        const QStringList problems = unreadableApplicationValues(db, QStringLiteral("Cereri"), {}, {QString::fromLatin1(c.field)});
        const QStringList expected =
            c.stored.isEmpty() ? QStringList()
                               : QStringList{QStringLiteral("Cererea NRCRT 1: %1 are \"%2\", care nu este %3")
                                                 .arg(QString::fromLatin1(c.field), c.stored,
                                                      QByteArray(c.field).startsWith("DATA") ? QStringLiteral("o data")
                                                                                              : QStringLiteral("un numar"))};
        EXPECT_EQ(problems, expected) << c.field << " " << c.bytes.toHex().constData();
    }
}

}  // namespace
