// The crash loop: a writer killed (SIGKILL) at chosen and at random points of a two-table
// change, a multi-row update, a large append and a pack; after each kill the folder is opened
// again only to read (which puts the tables back) and must hold either the whole change or none
// of it, read the same through the engine and through dbfread, and have header counts that match
// the file sizes. cli_crash_loop_test.cpp does the same with vatrix-cli's commands.
//
// The short run is part of the suite. The long run is by hand:
//   VATRIX_CRASH_ROUNDS=400 tests/crash/crash_loop_tests --gtest_filter='*LongRun*'

#include "core/dbf/dbf_format.h"
#include "core/dbf/rollback_journal.h"
#include "core/dbf/sql_database.h"
#include "tests/dbf/dbf_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <csignal>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

// Every table's rows in file order, each value as JSON (numbers as doubles, blanks as null).
using Rows = std::map<QString, QJsonArray>;

// The rows, and the records the headers count (deleted ones included: a pack shows there).
struct Snapshot {
    Rows rows;
    std::map<QString, qint64> counts;
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

Snapshot readWithEngine(const QString &folder)
{
    Database db;
    attachSeeded(db, folder);
    Snapshot out;
    for (const QString &t : kSeededTables) {
        out.counts[t] = recordCount(seededTablePath(folder, t), nullptr).value_or(-1);
        Query q(db, QStringLiteral("SELECT * FROM ") + t);
        QJsonArray rows;
        while (q.next()) {
            QJsonArray row;
            for (int c = 0; c < q.columnCount(); ++c) {
                const QVariant v = q.value(c);
                if (v.isNull())
                    row.append(QJsonValue());
                else if (v.typeId() == QMetaType::QString)
                    row.append(v.toString());
                else
                    row.append(v.toDouble());
            }
            rows.append(row);
        }
        out.rows[t] = rows;
    }
    return out;
}

// Both tables through dbfread in one Python process (its start is most of the cost).
Rows readWithDbfreadAll(const QString &folder)
{
    static const char *script = R"PY(
import decimal, json, sys
import dbfread
out = {}
for name in sys.argv[2:]:
    t = dbfread.DBF(sys.argv[1] + '/' + name + '.dbf', encoding='cp1250', char_decode_errors='strict',
                    recfactory=lambda items: [v for n, v in items])
    rows = []
    for r in t:
        rows.append([None if v is None else (float(v) if isinstance(v, (int, float, decimal.Decimal)) else
                     (v.isoformat() if hasattr(v, 'isoformat') else v)) for v in r])
    out[name] = rows
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), QStringList{QStringLiteral("-c"), QString::fromUtf8(script), folder} + kSeededTables);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "dbfread failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Rows out;
    for (const QString &t : kSeededTables)
        out[t] = o.value(t).toArray();
    return out;
}

// What a table's header says against what its file holds: our tables always end with the
// end mark right after the last counted record.
void expectCountMatchesSize(const QString &path)
{
    const QByteArray bytes = readFile(path);
    ASSERT_GE(bytes.size(), 32) << path.toStdString();
    const auto *h = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 count = qFromLittleEndian<quint32>(h + 4);
    const qint64 headerLength = qFromLittleEndian<quint16>(h + 8);
    const qint64 recordLength = qFromLittleEndian<quint16>(h + 10);
    EXPECT_EQ(bytes.size(), headerLength + count * recordLength + 1) << path.toStdString();
    EXPECT_EQ(bytes.back(), detail::kEndMark) << path.toStdString();
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &f : QDir(to).entryList(QDir::Files))
        QFile::remove(to + u'/' + f);
    for (const QString &t : kSeededTables) {
        if (!QFile::copy(seededTablePath(from, t), seededTablePath(to, t)))
            return false;
    }
    return true;
}

// --- The changes -----------------------------------------------------------------------------

struct Change {
    const char *name;
    // Uninterrupted work before the change (its kill is not the point).
    std::function<void(Database &)> prepare;
    std::function<void(Database &)> run;
};

qint64 maxOf(Database &db, const QString &sql)
{
    Query q(db, sql);
    return q.next() ? q.integer(0) : 0;
}

const std::vector<Change> &changes()
{
    static const std::vector<Change> list{
        // An application stored with its members, and a counter of another application moved.
        {"two-table", nullptr,
         [](Database &db) {
             const qint64 key = maxOf(db, QStringLiteral("SELECT MAX(NRCRT) FROM Cereri")) + 1;
             const qint64 member = maxOf(db, QStringLiteral("SELECT MAX(NROM) FROM Oameni")) + 1;
             db.transaction([&] {
                 db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, SUBSEMN, NR_MEMBRI, TOTAL) VALUES (?, ?, 3, '123.45')"),
                         {key, QStringLiteral("Titular %1").arg(key)});
                 for (int i = 0; i < 3; ++i)
                     db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, VENIT) VALUES (?, ?, ?, '10.50')"),
                             {member + i, key, QStringLiteral("Membru %1 al cererii %2").arg(i).arg(key)});
                 db.exec(QStringLiteral("UPDATE Cereri SET NR_CERE=NR_CERE+1 WHERE NRCRT=1"));
             });
         }},
        // A recalculation: every row of a table changes in one statement.
        {"multi-row-update", nullptr,
         [](Database &db) { db.exec(QStringLiteral("UPDATE Cereri SET TOTAL=TOTAL+1, NR_CERE=NR_CERE+1, CUMODIF='X'")); }},
        // A recalculation: one UPDATE per row by its number, in file order, fields at both ends of
        // the records, so that the ranges written run from one record into the next.
        {"row-by-row-update", nullptr,
         [](Database &db) {
             db.transaction([&] {
                 for (int row = 1; row <= 150; ++row)
                     db.exec(QStringLiteral("UPDATE Cereri SET LUNADEC=LUNADEC+1, SITPROF=?, TOTAL=TOTAL+1 WHERE rowid=?"),
                             {QStringLiteral("rand %1").arg(row), row});
             });
         }},
        // A large append: hundreds of rows in one change.
        {"large-append", nullptr,
         [](Database &db) {
             const qint64 member = maxOf(db, QStringLiteral("SELECT MAX(NROM) FROM Oameni")) + 1;
             db.transaction([&] {
                 for (int i = 0; i < 400; ++i)
                     db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?, 0, ?, '1234567890123', '1.25', 'copil')"),
                             {member + i, QStringLiteral("Adaugat %1").arg(member + i)});
             });
         }},
        // A pack after some deletions (each pack is a change of its own).
        {"pack", [](Database &db) { db.exec(QStringLiteral("DELETE FROM Oameni WHERE rowid IN (SELECT rowid FROM Oameni LIMIT 10)")); },
         [](Database &db) { db.pack(QStringLiteral("Oameni")); }},
    };
    return list;
}


// --- One round ---------------------------------------------------------------------------------

enum class Kill { AtStep, AtRandomTime };

struct Round {
    const Change *change;
    Kill kill;
    long long step = 0;        // AtStep: the step to die at (1-based)
    int delayMicros = 0;       // AtRandomTime
    long long recoveryStep = 0;  // > 0: the first recovery dies at this step as well
};

struct Figures {
    int rounds = 0, killed = 0, wholeChange = 0, noChange = 0, recoveriesKilled = 0;
};

// Runs one round on `folder` (reference copy in `scratch`); failures go to gtest.
void runRound(const QString &folder, const QString &scratch, const Round &r, Figures &figures)
{
    SCOPED_TRACE(std::string(r.change->name) + (r.kill == Kill::AtStep ? " step " + std::to_string(r.step)
                                                                       : " after " + std::to_string(r.delayMicros) + " us"));
    if (r.change->prepare) {
        Database db;
        attachSeeded(db, folder);
        r.change->prepare(db);
    }
    const Snapshot before = readWithEngine(folder);
    // The whole change, on a copy: what "all of it" looks like.
    ASSERT_TRUE(copyFolder(folder, scratch));
    {
        Database db;
        attachSeeded(db, scratch);
        r.change->run(db);
    }
    const Snapshot after = readWithEngine(scratch);
    ASSERT_FALSE(before == after) << "the change must change something";

    const pid_t child = spawn([&] {
        detail::crashAfterSteps(r.kill == Kill::AtStep ? r.step : 0);
        Database db;
        attachSeeded(db, folder);
        r.change->run(db);
        return 0;
    });
    ASSERT_GT(child, 0);
    bool killed;
    if (r.kill == Kill::AtRandomTime) {
        usleep(useconds_t(r.delayMicros));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        killed = WIFSIGNALED(status);
        if (!killed)
            ASSERT_EQ(WEXITSTATUS(status), 0);
    } else {
        killed = waitForKill(child, SIGKILL);
        ASSERT_TRUE(killed) << "the writer did not reach the step";
    }
    figures.killed += killed;

    // A start that dies while it puts the tables back; the next one finishes the work.
    if (killed && r.recoveryStep > 0) {
        const pid_t again = spawn([&] {
            detail::crashAfterSteps(r.recoveryStep);
            QString error;
            return recoverInterruptedChange(folder, &error) ? 0 : 3;
        });
        const int status = waitFor(again);
        EXPECT_TRUE(status == -1 || status == 0) << status;
        figures.recoveriesKilled += status == -1;
    }

    // The first opening after the kill only reads: it puts the tables back itself.
    const bool left = detail::decodeJournal(readFile(detail::Journal::pathIn(folder))).has_value();
    const Snapshot now = readWithEngine(folder);
    EXPECT_FALSE(QFile::exists(detail::Journal::pathIn(folder)));
    const bool whole = now == after;
    const bool none = now == before;
    EXPECT_TRUE(whole || none) << "half a change survived the crash";
    if (!killed)
        EXPECT_TRUE(whole) << "a change that ended was lost";
    if (left)
        EXPECT_TRUE(none) << "a change left in the journal is taken back";
    figures.wholeChange += whole;
    figures.noChange += none;
    ++figures.rounds;

    EXPECT_TRUE(readWithDbfreadAll(folder) == now.rows) << "dbfread reads something else";
    for (const QString &t : kSeededTables)
        expectCountMatchesSize(seededTablePath(folder, t));
}

// The chosen points of a change: the first steps (the journal being written), a few in the
// middle, the last ones (the tables synced, the journal cleared).
std::vector<long long> chosenSteps(long long steps)
{
    std::vector<long long> out;
    for (long long s : {1LL, 2LL, 3LL, steps / 2, steps - 2, steps - 1, steps}) {
        if (s >= 1 && s <= steps && std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    }
    return out;
}

// Steps of a change, counted on a copy.
long long stepsOf(const Change &change, const QString &folder, const QString &scratch)
{
    if (!copyFolder(folder, scratch))
        return 0;
    Database db;
    attachSeeded(db, scratch);
    if (change.prepare)
        change.prepare(db);
    detail::crashAfterSteps(0);
    change.run(db);
    return detail::stepsTaken();
}

class CrashLoop : public ::testing::TestWithParam<size_t> {};

TEST_P(CrashLoop, KilledWriterLeavesTheWholeChangeOrNone)
{
    // With the syncs a change takes longer, so the random kills find it under way more often.
    const SyncModeGuard syncs(SyncMode::Full);
    const Change &change = changes()[GetParam()];
    QTemporaryDir dir;
    const QString folder = dir.filePath("date"), scratch = dir.filePath("copie");
    QDir().mkpath(folder);
    seedApplicationsWithMembers(folder);
    const long long steps = stepsOf(change, folder, scratch);
    ASSERT_GE(steps, 2);
    Figures figures;
    QRandomGenerator random(1234 + quint32(GetParam()));
    for (long long step : chosenSteps(steps)) {
        // Every third kill also kills the recovery that follows, once.
        runRound(folder, scratch, {&change, Kill::AtStep, step, 0, step % 3 == 0 ? 1 + step % 2 : 0}, figures);
        if (HasFatalFailure())
            return;
    }
    for (int i = 0; i < 3; ++i) {
        runRound(folder, scratch, {&change, Kill::AtRandomTime, 0, int(random.bounded(20000)), 0}, figures);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(figures.noChange, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, CrashLoop, ::testing::Range<size_t>(0, changes().size()), [](const auto &info) {
    QString name = QString::fromLatin1(changes()[info.param].name);
    return name.remove(u'-').toStdString();
});

// By hand: hundreds of kills at random points of random changes, with figures.
TEST(CrashLoopLongRun, HundredsOfKills)
{
    const int rounds = qEnvironmentVariableIntValue("VATRIX_CRASH_ROUNDS");
    if (rounds <= 0)
        GTEST_SKIP() << "set VATRIX_CRASH_ROUNDS to run the long crash loop";
    const SyncModeGuard syncs(SyncMode::Full);
    QTemporaryDir dir;
    const QString folder = dir.filePath("date"), scratch = dir.filePath("copie");
    QDir().mkpath(folder);
    seedApplicationsWithMembers(folder);
    QRandomGenerator random(qEnvironmentVariableIntValue("VATRIX_CRASH_SEED") + 1);
    std::vector<long long> steps;
    for (const Change &c : changes())
        steps.push_back(stepsOf(c, folder, scratch));
    Figures figures;
    std::map<std::string, int> perChange;
    for (int i = 0; i < rounds; ++i) {
        const size_t which = random.bounded(quint32(changes().size()));
        const Change &change = changes()[which];
        Round r{&change, Kill::AtStep, 0, 0, 0};
        if (random.bounded(2) == 0) {
            r.step = 1 + random.bounded(quint32(steps[which]));
        } else {
            r.kill = Kill::AtRandomTime;
            r.delayMicros = int(random.bounded(30000));
        }
        if (random.bounded(4) == 0)
            r.recoveryStep = 1 + random.bounded(3);
        runRound(folder, scratch, r, figures);
        ++perChange[change.name];
        if (HasFatalFailure())
            break;
    }
    std::printf("rounds %d, writers killed %d, change whole %d, change absent %d, recoveries killed %d\n",
                figures.rounds, figures.killed, figures.wholeChange, figures.noChange, figures.recoveriesKilled);
    for (const auto &[name, n] : perChange)
        std::printf("  %s: %d\n", name.c_str(), n);
}

}  // namespace
