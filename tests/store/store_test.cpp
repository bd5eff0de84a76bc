#include "core/store.h"

#include "applications/aid_computation.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/highest_key.h"
#include "core/dbf/sql_database.h"
#include "tests/bytes_read.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include "qt_printers.h"

using namespace vatrix;

namespace {

// The aid computation's maximum with the default consumptions (CL1..CL4 0.82, 1.31, 1.7, 2.37).
Currency maximum(int rooms, Currency tariff, Currency percentage)
{
    return MonthlyMaximum(OfficeSettings::defaults(), rooms, tariff, percentage);
}

// Member order matters: settings takes its paths from dir, and store takes both, so they must be
// constructed in this order. Destruction runs backwards, so the store and the settings are gone
// before the temporary directory is removed.
struct Folder {
    QTemporaryDir dir;
    Settings settings{dir.path(), dir.path(), dir.filePath("machine.ini")};
    Store store{dir.path(), settings};
};

QString runPython(const QString &script)
{
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), script});
    p.waitForFinished(60000);
    // A failed script is recorded but does not stop the caller, which still gets whatever was
    // printed. A caller that indexes into the output therefore has to check its line count first.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(Store, FreshDataFolderGetsTablesCountersAndVersion)
{
    Folder f;
    int templateWrites = 0;
    f.store.CreateMissingTables();
    for (const char *name : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
        EXPECT_TRUE(QFile::exists(f.dir.filePath(name))) << name;
    const Currency previous = f.store.UpgradeDataFolder([&] { ++templateWrites; }, maximum);
    EXPECT_EQ(previous, Currency());
    EXPECT_EQ(templateWrites, 3);  // a fresh folder goes through every template refresh
    EXPECT_EQ(f.settings.ReadSetting("SERVER", "Versiune"), "1.0029");
    f.store.ReseedKeys();
    for (const char *key : {"NRCRT", "NROM", "IDLOG"})
        EXPECT_EQ(f.settings.ReadSetting("INDEX", key), "1") << key;
    // the current schema needs no upgrade: the field list is exactly the created one
    EXPECT_EQ(*dbf::readFields(f.store.tablePath("Cereri"), nullptr), applicationsTableFields());
    // a second start finds an up-to-date folder
    EXPECT_EQ(f.store.UpgradeDataFolder([&] { ++templateWrites; }, maximum).toString(), "1.0029");
    EXPECT_EQ(templateWrites, 3);
}

TEST(Store, CreatedTablesReadByAnIndependentReader)
{
    Folder f;
    f.store.CreateMissingTables();
    // LUNACRT is a month key, year x 12 + month - 1: August 2023 is 2023 x 12 + 7 = 24283. The
    // name is written with comma-below letters on purpose, to show what the code page makes of
    // them.
    f.store.db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, TVENIT, TARIF, DATACERE) VALUES (?,?,?,?,?,?,?)",
                      {7, 24283, QString::fromUtf8("ȘTEFĂNESCU ȚICU Îon Ăâ"), "1900101000006", "1234.56", "400.1234",
                       QDate(2023, 8, 1)});
    const QString out = runPython(QStringLiteral(
        "import dbfread\n"
        "t = dbfread.DBF(%1, encoding='cp1250')\n"
        "print(';'.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n"
        "for r in t: print(r['NRCRT'], r['LUNACRT'], r['SUBSEMN'], r['CNP'], r['TVENIT'], r['TARIF'], r['DATACERE'], r['DATADISP'])\n")
                                      .arg("'" + f.store.tablePath("Cereri") + "'"));
    const QStringList lines = out.trimmed().split('\n');
    // One line holds the field list and one the single record. This has to be fatal, because both
    // lines are indexed below.
    ASSERT_EQ(lines.size(), 2);
    QStringList expectedFields;
    for (const dbf::FieldSpec &field : applicationsTableFields())
        expectedFields << QStringLiteral("%1:%2:%3:%4").arg(field.name).arg(QChar(field.type)).arg(field.width).arg(field.decimals);
    EXPECT_EQ(lines[0], expectedFields.join(';'));
    // The comma-below Ș and Ț come back as cedilla letters, the only form code page 1250 holds.
    // DATADISP was not inserted and reads as an empty date, which Python prints as None.
    EXPECT_EQ(lines[1], QString::fromUtf8("7 24283 ŞTEFĂNESCU ŢICU Îon Ăâ 1900101000006 1234.56 400.1234 2023-08-01 None"));
}

TEST(Store, OldApplicationsTableIsUpgradedWithItsDataKept)
{
    Folder f;
    // an early table: one holder field TITULAR, no TARIF, TITT or VALMAX
    QList<dbf::FieldSpec> old;
    for (const dbf::FieldSpec &field : applicationsTableFields()) {
        const QString n = field.name;
        if (n == "TARIF" || n == "VALMAX" || n.startsWith("TIT") || n.startsWith("CNPG") || n.startsWith("CNPE")
            || n.startsWith("CNPT"))
            continue;
        old.append(field);
        if (n == "ASF")
            old.append(dbf::Char("TITULAR", 32));
    }
    ASSERT_TRUE(dbf::createTable(f.dir.filePath("Cereri.dbf"), old, nullptr));
    f.store.CreateMissingTables();
    auto &db = f.store.db();
    db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN, CNP, TITULAR, CUAJUT, NRCAM, CUANTUM, NR_LUNI, TOTAL) VALUES (?,?,?,?,?,?,?,?,?)",
            {1, "POP ANA", "2900101000004", "POP ION", "X", 3, "50", 5, "123.45"});
    db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN, CNP, TITULAR) VALUES (?,?,?,?)", {2, "RUS EMIL", "1800101000001", ""});

    f.store.UpgradeDataFolder({}, maximum);

    const auto fields = *dbf::readFields(f.store.tablePath("Cereri"), nullptr);
    QStringList names;
    for (const auto &field : fields)
        names << field.name;
    EXPECT_FALSE(names.contains("TITULAR"));
    for (const char *n : {"TARIF", "TITG", "CNPG", "TITE", "CNPE", "TITT", "CNPT", "VALMAX"})
        EXPECT_TRUE(names.contains(n)) << n;
    dbf::Query q(db, "SELECT NRCRT, SUBSEMN, TITT, CNPT, TARIF, VALMAX, TOTAL, CUANTUM FROM Cereri ORDER BY NRCRT");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(1), "POP ANA");
    EXPECT_EQ(q.text(2), "POP ION");
    EXPECT_EQ(q.text(3), "2900101000004");
    EXPECT_EQ(q.currency(4), Currency());
    EXPECT_EQ(q.currency(5), Currency());  // TARIF 0 gives VALMAX 0
    EXPECT_EQ(q.currency(6), Currency());
    EXPECT_EQ(q.currency(7).toFixed(2), "50.00");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(2), "RUS EMIL");  // an empty holder falls back to the applicant
    EXPECT_EQ(q.text(3), "1800101000001");
    EXPECT_FALSE(q.next());
}

TEST(Store, MissingMaxValueIsComputedFromRoomsAmountAndTariff)
{
    Folder f;
    QList<dbf::FieldSpec> old = applicationsTableFields();
    old.removeIf([](const dbf::FieldSpec &s) { return s.name == "VALMAX"; });
    ASSERT_TRUE(dbf::createTable(f.dir.filePath("Cereri.dbf"), old, nullptr));
    f.store.CreateMissingTables();
    auto &db = f.store.db();
    db.exec("INSERT INTO Cereri (NRCRT, CUAJUT, NRCAM, CUANTUM, TARIF, NR_LUNI, TOTAL) VALUES (1,'X',3,50,400,5,0)");
    db.exec("INSERT INTO Cereri (NRCRT, CUAJUT, NRCAM, CUANTUM, TARIF, NR_LUNI, TOTAL) VALUES (2,'',3,50,400,5,77)");
    db.exec("INSERT INTO Cereri (NRCRT, CUAJUT, NRCAM, CUANTUM, TARIF, NR_LUNI, TOTAL) VALUES (3,'X',1,33,123.4567,4,0)");
    db.exec("INSERT INTO Cereri (NRCRT, CUAJUT, NRCAM, CUANTUM, TARIF, NR_LUNI, TOTAL) VALUES (4,'X',3,50,339.8765,5,0)");
    f.store.UpgradeDataFolder({}, maximum);
    const auto fields = *dbf::readFields(f.store.tablePath("Cereri"), nullptr);
    EXPECT_EQ(fields.last(), dbf::Decimal("VALMAX", 10, 2));
    dbf::Query q(db, "SELECT VALMAX, TOTAL FROM Cereri ORDER BY NRCRT");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currency(0).toFixed(2), "340.00");  // CL3 x (50 x 400 / 100)
    EXPECT_EQ(q.currency(1).toFixed(2), "1700.00");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currency(0), Currency());
    EXPECT_EQ(q.currency(1).toFixed(2), "77.00");  // rows without aid keep their total
    ASSERT_TRUE(q.next());
    // 0.82 x 33 x 123.4567 / 100 = 33.40738302 -> 33.4074, stored 33.41; TOTAL from the computed
    // maximum, 4 x 33.4074 = 133.6296 -> 133.63, not 4 x 33.41
    EXPECT_EQ(q.currency(0).toFixed(2), "33.41");
    EXPECT_EQ(q.currency(1).toFixed(2), "133.63");
    ASSERT_TRUE(q.next());
    // 1.7 x 339.8765 x 50 / 100 = 288.895025 -> 288.8950, stored 288.90 (the field rounds halves
    // up); TOTAL 5 x 288.8950 = 1444.475 -> 1444.48. Rounding 169.93825 first gives 288.8949.
    EXPECT_EQ(q.currency(0).toFixed(2), "288.90");
    EXPECT_EQ(q.currency(1).toFixed(2), "1444.48");
    EXPECT_FALSE(q.next());
}

TEST(Store, KeyStore)
{
    Folder f;
    f.store.CreateMissingTables();
    EXPECT_EQ(f.store.PeekKey("NRCRT"), 1);  // missing counts as 1
    EXPECT_EQ(f.store.NextKey("NRCRT"), 1);
    EXPECT_EQ(f.store.NextKey("NRCRT"), 2);
    // Peeking shows the key that the next draw will hand out without using it up, so asking twice
    // gives 3 both times.
    EXPECT_EQ(f.store.PeekKeyText("NRCRT"), "3");
    EXPECT_EQ(f.store.PeekKeyText("NRCRT"), "3");
    f.store.SetKey("NR_CERE", 0);
    EXPECT_EQ(f.store.NextKey("NR_CERE"), 1);  // 0 counts as 1
    // a block for a bulk copy: the keys after it go on from its end
    EXPECT_EQ(f.store.NextKeys("NROM", 40), 1);
    // NextKeys returns the first key of its block, so 40 keys from 1 take 1 to 40 and the next
    // single draw gives 41.
    EXPECT_EQ(f.store.NextKey("NROM"), 41);
    EXPECT_THROW(f.store.NextKeys("NROM", 0), std::invalid_argument);
    // The refused request for zero keys threw before it touched the counter, which still stands
    // just after 41.
    EXPECT_EQ(f.store.PeekKey("NROM"), 42);
    f.store.SetKey("NROM", 1);
    // a restored archive whose tables hold higher keys than its settings
    f.store.SetKey("NRCRT", 5);
    f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (41)");
    f.store.db().exec("INSERT INTO Log (IDLOG) VALUES (9)");
    f.store.ReseedKeys();
    // Each counter goes to the highest key of its table plus one: 41 gives 42 for Cereri, and 9
    // gives 10 for Log. Oameni has no rows, so NROM stays at 1.
    EXPECT_EQ(f.store.PeekKey("NRCRT"), 42);
    EXPECT_EQ(f.store.PeekKey("IDLOG"), 10);
    EXPECT_EQ(f.store.PeekKey("NROM"), 1);
}

// A damaged counter must not restart at 1 and hand out keys already in use: NextKey takes it from
// the table; a sound counter is used as it stands, even above the table.
TEST(Store, ADamagedCounterIsReseededFromItsTable)
{
    struct Case {
        const char *stored;  // nullptr: no Vatrix.set at all
        qint64 expected;
    };
    // A stored "3" is a sound number and is handed out although the table already reaches 41.
    // NextKey looks at the table only when the counter is missing, not a whole number, or below 1;
    // raising a low but sound counter is left to ReseedKeys.
    const Case cases[] = {{"abc", 42}, {"-5", 42}, {"0", 42}, {"", 42}, {"12.5", 42}, {" 7x", 42},
                          {nullptr, 42}, {"100", 100}, {"3", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "<no file>");
        Folder f;
        f.store.CreateMissingTables();
        f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (41)");
        // The lower key is inserted last, so the expected 42 comes from the highest key in the
        // table and not from its last record.
        f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (17)");
        if (c.stored)
            f.settings.WriteSetting("INDEX", "NRCRT", c.stored);
        else
            QFile::remove(f.dir.filePath("Vatrix.set"));
        EXPECT_EQ(f.store.NextKey("NRCRT"), c.expected);
        // A second draw shows that the re-seeded value was stored: after 42 comes 43, not 42
        // again.
        EXPECT_EQ(f.store.NextKey("NRCRT"), c.expected + 1);
    }
    // a counter of no table has nothing to be re-seeded from: it starts at 1
    Folder f;
    f.settings.WriteSetting("INDEX", "NR_CERE", "abc");
    EXPECT_EQ(f.store.NextKey("NR_CERE"), 1);
}

TEST(Store, ReseedingNeverLowersACounter)
{
    Folder f;
    f.store.CreateMissingTables();
    f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (41)");
    f.store.db().exec("INSERT INTO Oameni (NROM) VALUES (300)");
    f.store.db().exec("INSERT INTO Log (IDLOG) VALUES (9)");
    // another PC drew NRCRT 50..99 and has not stored them yet; NROM is behind; IDLOG is damaged
    f.store.SetKey("NRCRT", 100);
    f.store.SetKey("NROM", 5);
    f.settings.WriteSetting("INDEX", "IDLOG", "-5");
    f.settings.WriteSetting("PRIMARIA", "NUME", "Comuna Test");
    f.store.ReseedKeys();
    // The larger of the counter and the highest key plus one wins: 100 stays over 42, since
    // lowering it would hand out the keys drawn on the other PC again. NROM rises from 5 to 301,
    // and the unusable -5 gives way to 10.
    EXPECT_EQ(f.store.PeekKey("NRCRT"), 100);
    EXPECT_EQ(f.store.PeekKey("NROM"), 301);
    EXPECT_EQ(f.store.PeekKey("IDLOG"), 10);
    EXPECT_EQ(f.settings.ReadSetting("PRIMARIA", "NUME"), "Comuna Test");
}

TEST(Store, TwoProcessesDrawingKeysNeverShareOne)
{
    Folder f;
    constexpr int kPerProcess = 150;
    int pipes[2][2];
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(pipe(pipes[c]), 0);
        // Each child opens its own Settings and Store on the shared directory, as a separate
        // program would, so the two can agree on keys only through the files.
        children[c] = fork();
        if (children[c] == 0) {
            Settings settings(f.dir.path(), f.dir.path(), f.dir.filePath("machine.ini"));
            Store store(f.dir.path(), settings);
            for (int i = 0; i < kPerProcess; ++i) {
                const qint64 key = store.NextKey("NRCRT");
                if (write(pipes[c][1], &key, sizeof key) != sizeof key)
                    _exit(2);
            }
            // _exit skips the destructors of the inherited objects. A normal return would run
            // Folder's cleanup in the child and delete the directory while the other processes
            // still use it.
            _exit(0);
        }
        // The parent has to drop its copy of the write end, or its read would never see the end of
        // the data once the child exits. Closing it before the next fork also keeps the second
        // child from inheriting it.
        close(pipes[c][1]);
    }
    QSet<qint64> seen;
    for (int c = 0; c < 2; ++c) {
        qint64 key;
        while (read(pipes[c][0], &key, sizeof key) == sizeof key)
            EXPECT_FALSE(seen.contains(key)) << "key " << key << " handed out twice";
        close(pipes[c][0]);
    }
    for (int c = 0; c < 2; ++c) {
        int status = 0;
        waitpid(children[c], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(Store, WeeklyPackRunsOncePerWeek)
{
    Folder f;
    f.store.CreateMissingTables();
    auto &db = f.store.db();
    for (int i = 1; i <= 3; ++i)
        db.exec("INSERT INTO Oameni (NROM, TITULAR) VALUES (?, ?)", {i, QStringLiteral("M%1").arg(i)});
    db.exec("DELETE FROM Oameni WHERE NROM=2");
    const QDate friday(2023, 11, 3), saturday(2023, 11, 4);
    // Weeks turn over between Friday and Saturday, so these two neighbouring days are enough to
    // make a pack not due and then due.
    EXPECT_EQ(Store::weekNumber(saturday), Store::weekNumber(friday) + 1);
    f.settings.WriteSetting("CONST", "LASTPACK", QString::number(Store::weekNumber(friday)));
    int steps = 0;
    f.store.WeeklyPack(friday, [&] { ++steps; });  // same week: nothing packed
    // The callback still runs three times although no table is rewritten, so progress shown
    // through it reaches its end in either case.
    EXPECT_EQ(steps, 3);
    // recordCount includes records that are marked deleted: the row removed by SQL still takes up
    // its place until a pack drops it.
    EXPECT_EQ(*dbf::recordCount(f.store.tablePath("Oameni"), nullptr), 3);
    f.store.WeeklyPack(saturday);
    EXPECT_EQ(*dbf::recordCount(f.store.tablePath("Oameni"), nullptr), 2);
    EXPECT_EQ(f.settings.ReadSetting("CONST", "LASTPACK"), QString::number(Store::weekNumber(saturday)));
    dbf::Query q(db, "SELECT COUNT(*) FROM Oameni");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 2);
}

// A due pack rewrites only the tables that hold deleted records: the others keep their file
// (same inode, same bytes), and the week counts as done.
TEST(Store, WeeklyPackLeavesTablesWithoutDeletedRecords)
{
    Folder f;
    f.store.CreateMissingTables();
    auto &db = f.store.db();
    for (int i = 1; i <= 3; ++i) {
        db.exec("INSERT INTO Oameni (NROM, TITULAR) VALUES (?, ?)", {i, QStringLiteral("M%1").arg(i)});
        db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (?, ?)", {i, QStringLiteral("C%1").arg(i)});
    }
    db.exec("DELETE FROM Cereri WHERE NRCRT=3");  // the last record: a pack shortens the file
    // A table written to a new file and moved into place gets another inode, while one left alone
    // keeps its own. That tells a rewrite from an untouched file even when the contents are equal.
    auto inode = [&](const QString &table) {
        struct stat st {};
        return ::stat(QFile::encodeName(f.store.tablePath(table)).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
    };
    const qint64 oameniInode = inode("Oameni"), cereriInode = inode("Cereri");
    QFile oameni(f.store.tablePath("Oameni"));
    ASSERT_TRUE(oameni.open(QIODevice::ReadOnly));
    const QByteArray oameniBytes = oameni.readAll();
    // The file is closed before the pack and opened again by name afterwards, so the second read
    // sees whatever file then stands at that path.
    oameni.close();
    EXPECT_EQ(*dbf::deletedRecordCount(f.store.tablePath("Oameni"), nullptr), 0);
    EXPECT_EQ(*dbf::deletedRecordCount(f.store.tablePath("Cereri"), nullptr), 1);

    const QDate saturday(2023, 11, 4);
    // No LASTPACK was stored beforehand, so the pack is due whatever the date.
    f.store.WeeklyPack(saturday);
    EXPECT_EQ(inode("Oameni"), oameniInode);
    ASSERT_TRUE(oameni.open(QIODevice::ReadOnly));
    EXPECT_EQ(oameni.readAll(), oameniBytes);
    EXPECT_NE(inode("Cereri"), cereriInode);  // rewritten under a new name and put in place
    EXPECT_EQ(*dbf::recordCount(f.store.tablePath("Cereri"), nullptr), 2);
    EXPECT_EQ(*dbf::deletedRecordCount(f.store.tablePath("Cereri"), nullptr), 0);
    EXPECT_EQ(f.settings.ReadSetting("CONST", "LASTPACK"), QString::number(Store::weekNumber(saturday)));
}

#include "core/action_log.h"

TEST(ActionLog, EntriesAndTrimming)
{
    Folder f;
    f.store.CreateMissingTables();
    ActionLog log(f.store, "CALCULATOR-BIROU-CU-NUME-LUNG - ion");
    // Both texts are longer than their fields: the 200 letters are cut to 120, and the user name
    // to its first 16 characters.
    log.LogAction(QString(200, 'a'), QDateTime(QDate(2023, 11, 5), QTime(9, 5, 7)));
    {
        // The query has its own scope so that it is finished before TrimLog works on the same
        // table.
        dbf::Query q(f.store.db(), "SELECT IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR FROM Log");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 1);
        EXPECT_EQ(q.date(1), QDate(2023, 11, 5));
        EXPECT_EQ(q.text(2), "09:05:07");
        EXPECT_EQ(q.text(3), QString(120, 'a'));
        EXPECT_EQ(q.text(4), "CALCULATOR-BIROU");
    }
    EXPECT_EQ(log.TrimLog(), 0);

    // 999 rows: nothing trimmed; 1500 rows numbered 1..1500: 500..1500 stay
    f.store.db().exec("DELETE FROM Log");
    for (int i = 1; i <= 999; ++i)
        f.store.db().exec("INSERT INTO Log (IDLOG, ACTIUNE) VALUES (?, 'x')", {i});
    EXPECT_EQ(log.TrimLog(), 0);
    for (int i = 1000; i <= 1500; ++i)
        f.store.db().exec("INSERT INTO Log (IDLOG, ACTIUNE) VALUES (?, 'x')", {i});
    // The highest key is 1500, and 1500 - 1000 = 500 is the lowest one kept. Keys 1 to 499 go,
    // which is the count returned, and 1001 rows remain.
    EXPECT_EQ(log.TrimLog(), 499);
    dbf::Query q(f.store.db(), "SELECT MIN(IDLOG), MAX(IDLOG), COUNT(*) FROM Log");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 500);
    EXPECT_EQ(q.integer(1), 1500);
    EXPECT_EQ(q.integer(2), 1001);
}

namespace {

// Writes `value` over the NRCRT field of record `record` (from 0) of Cereri, or appends a copy of
// the last record with it (`record` -1) and counts it in the header, as a program that knows
// nothing of the change counter does.
void writeKeyAsAnotherProgram(const QString &path, int record, qint64 value)
{
    QString error;
    const auto fields = dbf::readFields(path, &error);
    ASSERT_TRUE(fields) << error.toStdString();
    int offset = 1, width = 0;
    for (const dbf::FieldSpec &f : *fields) {
        if (f.name == "NRCRT") {
            width = f.width;
            break;
        }
        offset += f.width;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const int recordLength = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    quint32 count = quint8(bytes[4]) | quint8(bytes[5]) << 8 | quint8(bytes[6]) << 16 | quint32(quint8(bytes[7])) << 24;
    const QByteArray key = QByteArray::number(value).rightJustified(width, ' ');
    if (record < 0) {
        QByteArray copy = bytes.mid(headerLength + qsizetype(count - 1) * recordLength, recordLength);
        copy.replace(offset, width, key);
        bytes.insert(headerLength + qsizetype(count) * recordLength, copy);
        ++count;
        for (int k = 0; k < 4; ++k)
            bytes[4 + k] = char((count >> (8 * k)) & 0xFF);
    } else {
        bytes.replace(headerLength + record * recordLength + offset, width, key);
    }
    file.seek(0);
    file.write(bytes);
    file.close();
    // Written later than the change that left the kept key: a file time of its own.
    QFile times(path);
    ASSERT_TRUE(times.open(QIODevice::ReadWrite));
    ASSERT_TRUE(times.setFileTime(QFileInfo(path).lastModified().addSecs(3), QFileDevice::FileModificationTime));
}

}  // namespace

// The start's re-seeding keeps the highest key beside each table and reads only what came after
// it: every change that could make the kept key wrong is seen, by this program or another.
TEST(Store, TheHighestKeptKeyFollowsEveryChangeOfItsTable)
{
    struct Case {
        const char *what;
        std::function<void(Folder &)> change;
        qint64 highest;
    };
    const QString cereri = "Cereri.dbf";
    const Case cases[] = {
        {"nothing changed", [](Folder &) {}, 300},
        {"appended here", [](Folder &f) { f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (400)"); }, 400},
        {"appended by another program", [&](Folder &f) { writeKeyAsAnotherProgram(f.dir.filePath(cereri), -1, 600); }, 600},
        {"raised in place by another program", [&](Folder &f) { writeKeyAsAnotherProgram(f.dir.filePath(cereri), 0, 700); }, 700},
        {"raised in place here", [](Folder &f) { f.store.db().exec("UPDATE Cereri SET NRCRT=800 WHERE NRCRT=2"); }, 800},
        {"raised in place and appended here",
         [](Folder &f) {
             f.store.db().exec("UPDATE Cereri SET NRCRT=900 WHERE NRCRT=2");
             f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (350)");
         },
         900},
        {"the highest deleted here", [](Folder &f) { f.store.db().exec("DELETE FROM Cereri WHERE NRCRT=300"); }, 299},
        {"the highest deleted and the table packed",
         [](Folder &f) {
             f.store.db().exec("DELETE FROM Cereri WHERE NRCRT>=299");
             QString error;
             ASSERT_TRUE(f.store.PackTable("Cereri", &error)) << error.toStdString();
         },
         298},
        {"another table put in its place, one record longer, its highest key first",
         [&](Folder &f) {
             Folder other;
             other.store.CreateMissingTables();
             other.store.db().transaction([&] {
                 for (int k = 0; k <= 300; ++k)
                     other.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (?)", {2000 - k});
             });
             other.store.db().detach("Cereri");
             f.store.db().detach("Cereri");
             ASSERT_TRUE(QFile::remove(f.dir.filePath(cereri)));
             ASSERT_TRUE(QFile::copy(other.dir.filePath(cereri), f.dir.filePath(cereri)));
         },
         2000},
        {"the kept key's file damaged",
         [&](Folder &f) {
             // it claims a lower key for the same table, its checksum unfitted
             const QString path = dbf::detail::highestKeyPath(f.dir.filePath(cereri), "NRCRT");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             ASSERT_GT(bytes.size(), 20);
             bytes[bytes.size() - 6] = char(bytes[bytes.size() - 6] ^ 0x7F);
             file.seek(0);
             file.write(bytes);
             writeKeyAsAnotherProgram(f.dir.filePath(cereri), -1, 250);  // appended below the highest
         },
         300},
        {"a kill left a half-written kept key beside the table",
         [&](Folder &f) {
             const QString path = dbf::detail::highestKeyPath(f.dir.filePath(cereri), "NRCRT");
             QFile::remove(path);
             QFile half(path + ".4242-deadbeef.vxk");
             ASSERT_TRUE(half.open(QIODevice::WriteOnly));
             half.write("VXK1\0\0", 6);
             f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (450)");
         },
         450},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.store.CreateMissingTables();
        f.store.db().transaction([&] {
            for (int k = 1; k <= 300; ++k)
                f.store.db().exec("INSERT INTO Cereri (NRCRT) VALUES (?)", {k});
        });
        f.store.ReseedKeys();  // keeps the highest key
        ASSERT_TRUE(QFile::exists(dbf::detail::highestKeyPath(f.dir.filePath(cereri), "NRCRT")));
        c.change(f);
        // The next start: a new connection.
        Store store(f.dir.path(), f.settings);
        store.attachTables();
        store.SetKey("NRCRT", 1);
        const qint64 before = vatrix::test::bytesReadSoFar();
        store.ReseedKeys();
        const qint64 read = vatrix::test::bytesReadSoFar() - before;
        EXPECT_EQ(store.PeekKey("NRCRT"), c.highest + 1);
        EXPECT_EQ(store.MaxKeyOf("Cereri", "NRCRT"), c.highest);  // what a read of every record finds
        if (QByteArray(c.what) == "nothing changed" || QByteArray(c.what) == "appended here")
            EXPECT_LT(read, QFileInfo(f.dir.filePath(cereri)).size() / 4) << "the table was read whole";
    }
}
