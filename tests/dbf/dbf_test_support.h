#pragma once
// Helpers of the table engine tests: scratch folders, the independent reader (dbfread).

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "tests/dbf/cereri_schema.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <sys/types.h>

namespace vatrix::dbf::test {

QList<FieldSpec> oameniFields();

/// Reads a table with python3-dbfread: {"fields": [[name, type, length, decimals]...],
/// "rows": [[value...]...]} with dates as "YYYY-MM-DD", datetimes "YYYY-MM-DD HH:MM:SS",
/// logicals as 1/0 and memo fields left out. Fails the test (empty object) on error.
QJsonObject readWithDbfread(const QString &path, const QString &encoding = QString());

/// Writes "<dir>/Cereri.dbf" with `rows` records of the application table holding what real
/// files hold besides clean values: blank and overflowed numbers, decimal commas, blank and
/// impossible dates, letters of code page 1250, every 13th record (from the 6th) deleted.
/// LUNACRT is one of 24290..24293, NRCRT the record number.
QString generatedCereri(const QString &dir, int rows);

/// Writes "<folder>/Cereri.dbf" with 150 applications (NRCRT 1..150, NR_CERE 0, TOTAL k.10) and
/// "<folder>/Oameni.dbf" with two members of each (NROM 10k and 10k+1), in one change.
void seedApplicationsWithMembers(const QString &folder);

/// The tables seedApplicationsWithMembers writes, their files in a folder, all of them attached.
inline const QStringList kSeededTables{QStringLiteral("Cereri"), QStringLiteral("Oameni")};
inline QString seededTablePath(const QString &folder, const QString &table)
{
    return folder + u'/' + table + QStringLiteral(".dbf");
}
inline void attachSeeded(Database &db, const QString &folder)
{
    for (const QString &t : kSeededTables)
        db.attach(t, seededTablePath(folder, t));
}

QByteArray readFile(const QString &path);

/// The NRCRT of the records of a generatedCereri table attached as "Cereri" whose LUNACRT is
/// `month`, as the record cursor finds them.
QList<qint64> monthThroughCursor(Database &db, int month);

/// Changes the LUNACRT of record `record` (1-based) of a generatedCereri table from `from` to `to`
/// as another program would: the whole file written again, the engine's change counter left as
/// it was. false when the record did not hold `from`.
bool rewriteMonthBehindTheEngine(const QString &path, qint64 record, int from, int to);

/// Runs `body` in a forked child process; its result is the exit code (an exception: 1).
pid_t spawn(const std::function<int()> &body);
/// Waits for a child: its exit code, or -1 when it did not exit normally (killed).
int waitFor(pid_t pid);
/// Waits for a child that must have been killed by `signal`; false otherwise.
bool waitForKill(pid_t pid, int signal);

/// A pipe through which a forked child tells its parent that it reached a point (a change
/// under way, a lock taken).
class ChildSignal {
public:
    ChildSignal();
    ~ChildSignal();
    ChildSignal(const ChildSignal &) = delete;
    ChildSignal &operator=(const ChildSignal &) = delete;
    /// In the child: says it. false when the parent cannot hear it.
    bool send();
    /// In the parent: waits until the child said it; false when the child ended first.
    bool wait();

private:
    int fds_[2] = {-1, -1};
};

/// Sets the process-wide sync mode for the life of the guard.
class SyncModeGuard {
public:
    explicit SyncModeGuard(SyncMode mode) : previous_(syncMode()) { setSyncMode(mode); }
    ~SyncModeGuard() { setSyncMode(previous_); }

private:
    SyncMode previous_;
};
void writeFile(const QString &path, const QByteArray &bytes);

}  // namespace vatrix::dbf::test
