// Changes that touch a few records read and write those records only: an update by row number
// reads its one record, writes only the bytes that differ (adjacent ranges merged) and journals
// only those; nothing is written when nothing differs. Checked by the bytes the engine's file
// layer moves, byte by byte against the file, against a model under random changes, under
// kills at every step and a write that fails half-way. Also the statements kept prepared.

#include "core/dbf/dbf_format.h"
#include "core/dbf/os_file.h"
#include "core/dbf/rollback_journal.h"
#include "core/dbf/sql_database.h"
#include "dbf_test_support.h"
#include "fault_injection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <csignal>
#include <map>
#include <unistd.h>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

using detail::IoTotals;
using detail::ioTotals;

IoTotals operator-(const IoTotals &a, const IoTotals &b)
{
    return {a.reads - b.reads, a.bytesRead - b.bytesRead, a.writes - b.writes, a.bytesWritten - b.bytesWritten};
}

qint64 recordLengthOf(const QList<FieldSpec> &fields)
{
    qint64 n = 1;
    for (const FieldSpec &f : fields)
        n += f.width;
    return n;
}

// The application table with `rows` records, NRCRT = record number.
struct Applications {
    QTemporaryDir dir;
    QString path = dir.filePath("Cereri.dbf");
    qint64 recordLength = recordLengthOf(cereriFields());
    qint64 headerLength = 32 + 32 * cereriFields().size() + 1;

    explicit Applications(int rows)
    {
        EXPECT_TRUE(createTable(path, cereriFields(), nullptr));
        Database db;
        db.attach("Cereri", path);
        db.transaction([&] {
            for (int k = 1; k <= rows; ++k)
                db.exec("INSERT INTO Cereri (NRCRT, LUNADEC, SUBSEMN, TOTAL, STATUT, SITPROF) VALUES (?, 24300, ?, ?, 'APROBAT', 'salariat')",
                        {k, QStringLiteral("Solicitant %1").arg(k), QStringLiteral("%1.50").arg(k)});
        });
    }
    QString journal() const { return detail::Journal::pathIn(dir.path()); }
    // The file's bytes without the header's date and change counter.
    QByteArray content() const
    {
        QByteArray b = readFile(path);
        b.replace(1, 3, "...");
        b.replace(16, 4, "....");
        return b;
    }
};

// Each one-record change of the program, on a table of 2 000 records: before, each read a
// 256 KiB block and journaled whole records.
TEST(LeanWrites, OneRecordChangeReadsItsRecordAndWritesOnlyWhatDiffers)
{
    Applications t(2000);
    Database db;
    db.attach("Cereri", t.path);
    struct Case {
        const char *what;
        QString sql;
        QVariantList params;
        qint64 changedBytes;  // at most
        int writes;           // journal, the ranges, header, journal cleared
    };
    const std::vector<Case> cases{
        {"an amount", "UPDATE Cereri SET TOTAL=? WHERE rowid=?", {"99.25", 1500}, 10, 4},
        {"two fields apart", "UPDATE Cereri SET LUNADEC=?, SITPROF=? WHERE rowid=?", {24301, "pensionar", 700}, 34, 5},
        {"a deletion", "DELETE FROM Cereri WHERE rowid=?", {1234}, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = readFile(t.path);
        const IoTotals start = ioTotals();
        EXPECT_EQ(db.exec(c.sql, c.params), 1);
        const IoTotals used = ioTotals() - start;
        // The record, plus the header's few bytes (count, stamp).
        EXPECT_LE(used.bytesRead, t.recordLength + 128) << used.reads << " reads";
        // The record's changed bytes twice (journal and table), the header, the journal's framing.
        EXPECT_LE(used.bytesWritten, 2 * c.changedBytes + 32 + 200) << used.writes << " writes";
        EXPECT_EQ(used.writes, c.writes);

        const QByteArray after = readFile(t.path);
        ASSERT_EQ(after.size(), before.size());
        qint64 differing = 0;
        for (qsizetype k = t.headerLength; k < after.size(); ++k)
            differing += after[k] != before[k];
        EXPECT_GT(differing, 0);
        EXPECT_LE(differing, c.changedBytes);
    }
}

// A value set to what the record holds changes no byte of the file: no journal, no write, the
// header's date and counter stay.
TEST(LeanWrites, ChangeToTheSameValuesWritesNothing)
{
    Applications t(50);
    const QByteArray before = readFile(t.path);
    Database db;
    db.attach("Cereri", t.path);
    const IoTotals start = ioTotals();
    db.transaction([&] {
        for (int row = 1; row <= 50; ++row)
            db.exec("UPDATE Cereri SET TOTAL=TOTAL, STATUT='APROBAT' WHERE rowid=?", {row});
        db.exec("UPDATE Cereri SET SITPROF='salariat'");
    });
    EXPECT_EQ((ioTotals() - start).writes, 0);
    EXPECT_TRUE(readFile(t.path) == before);
}

// A recalculation's pattern: one UPDATE per row, in file order, in one transaction. The changes
// of each record lie close together and close to the next record's (a code near the start, an
// amount at the end, a long text between them left alone): one merged write for them all, and a
// journal of only the changed bytes; every other byte stays.
TEST(LeanWrites, AdjacentRecordsAreWrittenTogetherAndJournaledByTheirChangedBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.dbf");
    const QList<FieldSpec> fields{Decimal("K", 6, 0), Char("COD", 12), Char("ADRESA", 200), Decimal("SUMA", 8, 2)};
    const qint64 recordLength = recordLengthOf(fields), headerLength = 32 + 32 * fields.size() + 1;
    ASSERT_TRUE(createTable(path, fields, nullptr));
    {
        Database db;
        db.attach("T", path);
        db.transaction([&] {
            for (int k = 1; k <= 300; ++k)
                db.exec("INSERT INTO T VALUES (?, 'A-0', ?, 10)", {k, QStringLiteral("Strada %1").arg(k)});
        });
    }
    const QByteArray before = readFile(path);
    Database db;
    db.attach("T", path);
    const IoTotals start = ioTotals();
    db.transaction([&] {
        for (int row = 11; row <= 210; ++row)
            db.exec("UPDATE T SET COD=?, SUMA=? WHERE rowid=?", {QStringLiteral("B-%1").arg(row), QStringLiteral("%1.25").arg(row), row});
    });
    const IoTotals used = ioTotals() - start;
    // Blocks of records read ahead, not one read per record.
    EXPECT_LE(used.reads, 20);
    EXPECT_LE(used.bytesRead, (200 + 64) * recordLength);
    // Journal, one merged range, header, journal cleared.
    EXPECT_EQ(used.writes, 4);
    // COD and SUMA change in at most 12 + 8 bytes, with 12 bytes of framing per region; whole
    // records would take 200 x 227.
    const qint64 journal = QFileInfo(detail::Journal::pathIn(dir.path())).size();
    EXPECT_GT(journal, 200 * 4);
    EXPECT_LT(journal, 200 * (2 * 12 + 20) + 200);

    const QByteArray after = readFile(path);
    ASSERT_EQ(after.size(), before.size());
    // Every byte outside the two fields of the 200 records is the same.
    for (qsizetype k = headerLength; k < after.size() - 1; ++k) {
        const qint64 row = (k - headerLength) / recordLength + 1, at = (k - headerLength) % recordLength;
        const bool inField = (at >= 7 && at < 19) || at >= 219;
        if (!(row >= 11 && row <= 210 && inField)) {
            ASSERT_EQ(after[k], before[k]) << "byte " << at << " of record " << row;
        }
    }
    Database fresh;
    fresh.attach("T", path);
    Query q(fresh, "SELECT COUNT(*), MIN(rowid), MAX(rowid) FROM T WHERE COD='B-'||rowid AND SUMA=rowid+0.25");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 200);
    EXPECT_EQ(q.integer(1), 11);
    EXPECT_EQ(q.integer(2), 210);
    const QJsonArray rows = readWithDbfread(path)["rows"].toArray();
    ASSERT_EQ(rows.size(), 300);
    EXPECT_EQ(rows[10].toArray()[1].toString(), "B-11");
    EXPECT_EQ(rows[209].toArray()[3].toDouble(), 210.25);
    EXPECT_EQ(rows[209].toArray()[2].toString(), "Strada 210");
    EXPECT_EQ(rows[210].toArray()[1].toString(), "A-0");
}

// Random changes to a table of short records (so that ranges merge across records and skip
// records left alone), savepoints rolled back included, against a plain model.
TEST(LeanWrites, RandomChangesInOneTransactionMatchAModel)
{
    const QList<FieldSpec> fields{Decimal("K", 6, 0), Char("A", 3), Char("B", 20), Decimal("Z", 4, 0)};
    using Row = std::array<QString, 4>;
    auto read = [](Database &db) {
        std::vector<std::pair<qint64, Row>> rows;
        Query q(db, "SELECT rowid, K, A, B, Z FROM T ORDER BY rowid");
        while (q.next())
            rows.push_back({q.integer(0), {q.text(1), q.text(2), q.text(3), q.text(4)}});
        return rows;
    };
    QRandomGenerator random(17);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        const QString path = dir.filePath("T.dbf");
        ASSERT_TRUE(createTable(path, fields, nullptr));
        std::map<qint64, Row> model;  // by rowid; deleted rows gone
        {
            Database db;
            db.attach("T", path);
            db.transaction([&] {
                for (int k = 1; k <= 60; ++k) {
                    db.exec("INSERT INTO T VALUES (?, 'abc', ?, ?)", {k, QStringLiteral("rand %1").arg(k), k % 7});
                    model[k] = {QString::number(k), "abc", QStringLiteral("rand %1").arg(k), QString::number(k % 7)};
                }
            });
        }
        Database db;
        db.attach("T", path);
        std::map<qint64, Row> saved;
        qint64 next = 61;
        db.exec("BEGIN");
        for (int op = 0; op < 80; ++op) {
            const int kind = int(random.bounded(20));
            if (kind == 0 && saved.empty()) {
                db.exec("SAVEPOINT s");
                saved = model;
                saved[-1] = {QString::number(next)};
            } else if (kind == 1 && !saved.empty()) {
                db.exec("ROLLBACK TO s");
                db.exec("RELEASE s");
                next = saved[-1][0].toLongLong();
                saved.erase(-1);
                model = saved;
                saved.clear();
            } else if (kind == 2) {
                db.exec("INSERT INTO T VALUES (?, 'new', 'appended', 1)", {next});
                model[next] = {QString::number(next), "new", "appended", "1"};
                ++next;
            } else if (kind == 3 && !model.empty()) {
                const qint64 row = std::next(model.begin(), random.bounded(int(model.size())))->first;
                db.exec("DELETE FROM T WHERE rowid=?", {row});
                model.erase(row);
            } else if (!model.empty()) {
                // Mostly rows near each other, sometimes the value they already hold.
                const qint64 row = std::next(model.begin(), random.bounded(int(model.size())))->first;
                const int field = int(random.bounded(4));
                QString value = field == 0 || field == 3 ? QString::number(random.bounded(field == 0 ? 999999 : 9999))
                                                          : QStringLiteral("v%1").arg(random.bounded(100));
                if (field == 1)
                    value = value.left(3);
                if (random.bounded(4) == 0)
                    value = model[row][size_t(field)];
                const char *names[] = {"K", "A", "B", "Z"};
                db.exec(QStringLiteral("UPDATE T SET %1=? WHERE rowid=?").arg(names[field]), {value, row});
                model[row][size_t(field)] = value;
            }
        }
        if (!saved.empty())
            db.exec("RELEASE s");
        db.exec("COMMIT");
        Database fresh;
        fresh.attach("T", path);
        const auto rows = read(fresh);
        ASSERT_EQ(rows.size(), model.size());
        auto it = model.begin();
        for (const auto &[rowid, values] : rows) {
            ASSERT_EQ(rowid, it->first);
            ASSERT_EQ(values, it->second) << "row " << rowid;
            ++it;
        }
        if (round % 5 == 0) {
            const QJsonArray independent = readWithDbfread(path)["rows"].toArray();
            ASSERT_EQ(size_t(independent.size()), model.size());
            auto m = model.begin();
            for (const QJsonValue &r : independent) {
                EXPECT_EQ(r.toArray()[2].toString(), m->second[2]);
                ++m;
            }
        }
    }
}

// A recalculation-sized change killed at each of its steps: once the folder is opened again
// the table holds, byte for byte, all of the change or none of it.
TEST(LeanWrites, KilledAtAnyStepOfAMergedChangeTheTableIsWholeOrAsBefore)
{
    auto change = [](Database &db) {
        db.transaction([&] {
            for (int row = 5; row <= 120; ++row) {
                if (row % 40 != 0)  // some records left alone between the runs
                    db.exec("UPDATE Cereri SET LUNADEC=?, TOTAL=?, SITPROF=? WHERE rowid=?",
                            {24311, QStringLiteral("%1.75").arg(row), QStringLiteral("somer %1").arg(row), row});
            }
            db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1000, 'Adaugat')");
        });
    };
    Applications t(150);
    const QByteArray original = readFile(t.path);
    const QByteArray before = t.content();
    QByteArray whole;
    long long steps = 0;
    {
        Database db;
        db.attach("Cereri", t.path);
        detail::crashAfterSteps(0);
        change(db);
        steps = detail::stepsTaken();
    }
    whole = t.content();
    ASSERT_NE(whole, before);
    ASSERT_GE(steps, 5);
    int wholeSeen = 0, noneSeen = 0;
    // The journal's steps, the first and last writes of the records, some between them, the
    // header, the sync and the journal cleared.
    std::vector<long long> chosen;
    for (long long step = 1; step <= steps; ++step) {
        if (step <= 6 || step > steps - 6 || step % 13 == 0)
            chosen.push_back(step);
    }
    for (long long step : chosen) {
        SCOPED_TRACE(step);
        writeFile(t.path, original);
        const pid_t writer = spawn([&] {
            detail::crashAfterSteps(step);
            Database db;
            db.attach("Cereri", t.path);
            change(db);
            return 0;
        });
        ASSERT_TRUE(waitForKill(writer, SIGKILL)) << "the writer did not reach the step";
        // Another process opens the folder: it puts the table back first.
        const pid_t reader = spawn([&] {
            QString error;
            return recoverInterruptedChange(t.dir.path(), &error) ? 0 : 3;
        });
        ASSERT_EQ(waitFor(reader), 0);
        const QByteArray now = t.content();
        EXPECT_TRUE(now == before || now == whole) << "half a change survived";
        wholeSeen += now == whole;
        noneSeen += now == before;
    }
    EXPECT_GT(noneSeen, 0);
    EXPECT_GT(wholeSeen, 0);  // killed while clearing the journal: the change is complete
}

// A write that fails half-way through the change (the file may not grow past the records
// changed first): the change fails with an error naming the table, nothing of it stays, and
// once the writes work again the next change goes through.
TEST(LeanWrites, WriteFailingHalfWayLeavesTheTableAsItWas)
{
    Applications t(100);
    const QByteArray before = t.content();
    Database db;
    db.attach("Cereri", t.path);
    {
        // Records past the middle of the table cannot be written; the journal (a few KB) can.
        const vatrix::test::FileSizeLimit limit(rlim_t(t.headerLength + 50 * t.recordLength));
        try {
            db.transaction([&] {
                for (int row = 1; row <= 100; ++row)
                    db.exec("UPDATE Cereri SET TOTAL=? WHERE rowid=?", {QStringLiteral("%1.01").arg(row), row});
            });
            ADD_FAILURE() << "the change did not fail";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains("Cereri.dbf")) << e.message().toStdString();
        }
        // Put back at once, the records past the limit (which it never reached) left alone: no
        // change stays in the journal for the next reader to put back.
        EXPECT_FALSE(detail::decodeJournal(readFile(t.journal())).has_value());
        Query q(db, "SELECT COUNT(*) FROM Cereri WHERE TOTAL=rowid+0.01");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 0);
    }
    EXPECT_TRUE(t.content() == before);
    db.exec("UPDATE Cereri SET TOTAL=? WHERE rowid=?", {"7.77", 77});
    Database other;
    other.attach("Cereri", t.path);
    Query q(other, "SELECT COUNT(*), SUM(TOTAL=7.77) FROM Cereri WHERE TOTAL<>rowid+0.5");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);
    EXPECT_EQ(q.integer(1), 1);
}

// Another process that starts reading while a row-by-row change is under way waits for it and
// then sees all of it.
TEST(LeanWrites, ReaderInAnotherProcessSeesTheWholeChange)
{
    Applications t(300);
    ChildSignal underWay;
    const pid_t writer = spawn([&] {
        Database db;
        db.attach("Cereri", t.path);
        db.exec("BEGIN");
        for (int row = 1; row <= 300; ++row) {
            db.exec("UPDATE Cereri SET LUNADEC=24400, SITPROF='schimbat' WHERE rowid=?", {row});
            if (row == 150 && !underWay.send())
                return 2;
        }
        usleep(200 * 1000);  // the reader must wait this long
        db.exec("COMMIT");
        return 0;
    });
    ASSERT_TRUE(underWay.wait());
    Database db;
    db.attach("Cereri", t.path);
    Query q(db, "SELECT COUNT(*) FROM Cereri WHERE LUNADEC=24400 AND SITPROF='schimbat'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 300);
    EXPECT_EQ(waitFor(writer), 0);
}

// --- Statements kept prepared ------------------------------------------------------------------

// The statements of the connection that SQLite holds prepared, by their text.
std::map<QString, int> preparedStatements(Database &db)
{
    std::map<QString, int> out;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
        ++out[QString::fromUtf8(sqlite3_sql(s))];
    return out;
}

struct SmallTable {
    QTemporaryDir dir;
    QString path = dir.filePath("T.dbf");
    Database db;
    SmallTable()
    {
        EXPECT_TRUE(createTable(path, {Decimal("K", 6, 0), Char("A", 10)}, nullptr));
        db.attach("T", path);
    }
};

TEST(StatementCache, SameTextRunsOnOneStatementRebound)
{
    SmallTable t;
    const QString insert = "INSERT INTO T VALUES (?, ?)";
    for (int k = 1; k <= 100; ++k)
        t.db.exec(insert, {k, QStringLiteral("v%1").arg(k)});
    EXPECT_EQ(preparedStatements(t.db)[insert], 1);
    // Fewer values than marks: the others are NULL, not the last run's.
    t.db.exec(insert, {101});
    {
        Query q(t.db, "SELECT K, A FROM T WHERE rowid=?", {101});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 101);
        EXPECT_EQ(q.text(1), "");
    }

    // Two queries of one text at once step on their own.
    const QString select = "SELECT K FROM T WHERE K<=? ORDER BY K";
    int pairs = 0;
    {
        Query outer(t.db, select, {3});
        while (outer.next()) {
            Query inner(t.db, select, {2});
            while (inner.next())
                ++pairs;
        }
    }
    EXPECT_EQ(pairs, 6);
    EXPECT_EQ(preparedStatements(t.db)[select], 1);  // the second was dropped, one kept

    // A statement that failed runs again with good values.
    EXPECT_THROW(t.db.exec("UPDATE T SET K=? WHERE rowid=?", {"12345678", 1}), DbError);
    EXPECT_EQ(t.db.exec("UPDATE T SET K=? WHERE rowid=?", {5, 1}), 1);

    // The kept statements stay few whatever the program runs.
    for (int k = 0; k < 300; ++k)
        t.db.exec(QStringLiteral("UPDATE T SET A='x' WHERE K=%1").arg(k));
    EXPECT_LE(preparedStatements(t.db).size(), 64u);
}

TEST(StatementCache, TableAttachedAgainUnderTheNameIsReadByTheSameText)
{
    SmallTable t;
    t.db.exec("INSERT INTO T VALUES (1, 'primul')");
    const QString select = "SELECT A FROM T";
    auto first = [&] {
        Query q(t.db, select);
        return q.next() ? q.text(0) : QString();
    };
    EXPECT_EQ(first(), "primul");
    const QString other = t.dir.filePath("U.dbf");
    ASSERT_TRUE(createTable(other, {Char("A", 10)}, nullptr));
    {
        Database db;
        db.attach("U", other);
        db.exec("INSERT INTO U VALUES ('altul')");
    }
    t.db.attach("T", other);
    EXPECT_EQ(first(), "altul");
    t.db.detach("T");
    EXPECT_THROW(first(), DbError);
}

}  // namespace
