#pragma once
// Shared by the vatrix-cli tests: data folders made by the program's own store, the tool run
// as a real process, and snapshots of folders.

#include "fault_injection.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/os_file.h"
#include "core/dbf/sql_database.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/text/clock.h"
#include "core/text/month_key.h"
#include "months/working_months.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace vatrix::cli::testing {

struct CliRun {
    int exit = -1;
    QString out;
    QString err;
};

/// Runs vatrix-cli with `arguments` and waits for it (a minute at most, a guard only).
inline CliRun runCli(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(VATRIX_CLI_PATH), arguments);
    CliRun run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "vatrix-cli did not end: " << arguments.join(u' ').toStdString();
        return run;
    }
    run.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

/// The environment that kills the tool at the `step`-th step of a change of the tables.
inline QProcessEnvironment killedAtStep(int step)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VATRIX_DBF_CRASH_AFTER"), QString::number(step));
    return environment;
}

/// Every file below `root`: relative path -> content.
inline QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(base.relativeFilePath(path), readFile(path));
    }
    return tree;
}

/// A data folder as the program makes it: the three tables through the store, the office's
/// identity and the work month in Vatrix.set, the working months in Luni.lst.
class DataFolder {
public:
    explicit DataFolder(const QString &workMonth = QStringLiteral("11.2026"))
    {
        QDir().mkpath(data);
        settings = std::make_unique<Settings>(data, root.path(), root.filePath(QStringLiteral("machine.ini")));
        store = std::make_unique<Store>(data, *settings);
        store->CreateMissingTables();
        settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA"), QStringLiteral("ALBESTI"));
        if (!workMonth.isEmpty())
            settings->WriteSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), workMonth);
        WorkingMonths(data).save({QStringLiteral("12.2026"), QStringLiteral("11.2026"), QStringLiteral("10.2026")});
    }

    /// Stores an application of `month` with `members` members (the applicant first), keys from
    /// the key store; returns its NRCRT.
    qint64 addApplication(const QString &month, int number, const QString &name, int members = 1,
                          const QString &income = QStringLiteral("1500"), const QString &status = QStringLiteral("APROBAT"))
    {
        const qint64 key = store->NextKey(QStringLiteral("NRCRT"));
        store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, DATACERE, SUBSEMN, CNP, TITT, "
                                        "LOCALIT, STATUT, NR_MEMBRI, TVENIT, NR_LUNI, NRCAM, TARIF, CUAJUT) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                         {key, MonthKey(month), MonthKey(month), number, QStringLiteral("2026-11-03"), name,
                          QStringLiteral("18001010000%1").arg(number % 100, 2, 10, QChar(u'0')), name,
                          QStringLiteral("ALBESTI"), status, members, income, 5, 2, QStringLiteral("300"),
                          QStringLiteral("X")});
        for (int m = 0; m < members; ++m)
            addMember(key, m == 0 ? name : name + QStringLiteral(" %1").arg(m));
        return key;
    }

    qint64 addMember(qint64 application, const QString &name)
    {
        const qint64 key = store->NextKey(QStringLiteral("NROM"));
        store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,?,?,?,?,?)"),
                         {key, application, name, QStringLiteral("1800101000011"), QStringLiteral("500"),
                          QStringLiteral("beneficiar")});
        return key;
    }

    /// Drops the store (and with it every lock this process holds on the tables).
    void close() { store.reset(); }
    /// Opens the store again (after a run of the tool), recovering an interrupted change.
    void reopen()
    {
        store = std::make_unique<Store>(data, *settings);
        store->CreateMissingTables();
    }
    /// Puts the data folder back as `saved` (from snapshot()) holds it.
    void restore(const QMap<QString, QByteArray> &saved)
    {
        for (const QString &name : QDir(data).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(data + u'/' + name);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            QFile f(data + u'/' + it.key());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
    }
    /// The first column of the first row of `sql` through the open store (-1 when no row).
    qint64 count(const QString &sql)
    {
        dbf::Query q(store->db(), sql);
        return q.next() ? q.integer(0) : -1;
    }

    QStringList dataArgs() const { return {QStringLiteral("--data"), data}; }

    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("Data"));
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
};

// Another user in the middle of a statement: the engine's write lock is held and the table has
// half a record more than its header says. The backup must not copy that.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString &table) : table_(table)
    {
        QString error;
        file_ = dbf::detail::OsFile::open(table, dbf::detail::OsFile::Mode::ReadWrite, &error);
        if (!file_ || !file_->lock(dbf::detail::kWriteLockOffset, 1, dbf::detail::OsFile::Lock::Exclusive, false))
            ADD_FAILURE() << "cannot take the write lock: " << error.toStdString();
        whole_ = readFile(table);
        // Half a record over the end mark, as a writer stopped in the middle leaves it.
        file_->writeAt(whole_.size() - 1, "HALF WRITTEN", 12);
    }
    /// Ends the statement as it began: the file whole again, the lock released.
    void finish()
    {
        if (!file_)
            return;
        file_->truncate(whole_.size());
        file_->writeAt(whole_.size() - 1, "\x1A", 1);
        file_.reset();
    }
    ~HeldWriteLock() { finish(); }
    const QByteArray &whole() const { return whole_; }

private:
    QString table_;
    std::unique_ptr<dbf::detail::OsFile> file_;
    QByteArray whole_;
};

// The arguments that bring each command past its own checks to the data folder. A backup takes
// the files as they are, damaged or not (a copy of a damaged folder is worth keeping): it is given
// an archive name that a folder holds, which it cannot write.
inline QMap<QString, QStringList> argumentsOfEachCommand(const QString &out)
{
    const QString archive = out + QStringLiteral("/Copie.VRX");
    return {
        {"salvare", {out + "/Dosar.VRX", "--replace"}},
        {"restaurare", {archive, "--yes"}},
        {"verificare-arhiva", {archive}},
        {"import", {"vmg", archive, "--yes"}},
        {"lista-luni", {"--current"}},
        // a month the command accepts whatever the year the suite runs in
        {"adaugare-luna", {QStringLiteral("01.%1").arg(vatrix::clock::today().year())}},
        {"stergere-luna", {"11.2026", "--yes"}},
        {"lista-cereri", {}},
        {"recalculare", {}},
        {"preluare-cereri", {"--from-month", "10.2026"}},
        {"stergere-existente", {"--in-month", "10.2026"}},
        {"setare-luni", {"3"}},
        {"setare-data", {"--from", "1", "--to", "2"}},
        {"verificare-date", {}},
        {"numerotare", {"--from", "1", "--to", "2", "--start", "1"}},
        {"referate", {out}},
        {"cerere", {out + "/Cerere.rtf", "--number", "1"}},
        {"ancheta", {"--number", "1"}},
        {"persoane-dbf", {out + "/Persoane.dbf"}},
        {"situatie-plati", {out + "/Plati.xls"}},
        {"situatie", {}},
        {"persoane-varsta", {out + "/Varsta.xls"}},
        {"situatie-membri", {out + "/Membri.xls"}},
        {"control-risc", {out + "/Risc.xls", "--pay-month", "11", "--year", "2026"}},
        {"f2201", {out}},
        {"anpis", {out}},
        {"trezorerie", {out, "--date", "02.11.2026"}},
        {"eon", {out, "--furnizor", "EON"}},
        {"ajpis", {out, "--from", "11.2026", "--to", "03.2027"}},
        {"disp-stabilire", {out}},
        {"disp-modificare", {out}},
        {"disp-respingere", {out}},
        {"disp-unica", {out, "--number", "1"}},
        // it never opens the data folder; the file it cannot use is its password file (a folder)
        {"copie-distanta", {"lista", "--server", "127.0.0.1:1", "--email", "ana@primarie.ro", "--password-file", out + "/Dosar.VRX"}},
    };
}

// Writes `text` over the bytes of `field` in record `record` (from 0) of a table, as another
// program or a hand edit may have left them.
inline void plantFieldBytes(const QString &table, int record, const QString &field, const QByteArray &text)
{
    QString error;
    const std::optional<QList<dbf::FieldSpec>> fields = dbf::readFields(table, &error);
    ASSERT_TRUE(fields) << error.toStdString();
    const QByteArray file = readFile(table);
    const int headerLength = quint8(file[8]) | quint8(file[9]) << 8;
    const int recordLength = quint8(file[10]) | quint8(file[11]) << 8;
    int offset = 1;
    for (const dbf::FieldSpec &f : *fields) {
        if (f.name == field) {
            ASSERT_LE(text.size(), f.width);
            QFile out(table);
            ASSERT_TRUE(out.open(QIODevice::ReadWrite));
            out.seek(headerLength + qint64(record) * recordLength + offset);
            out.write(text.rightJustified(f.width, ' '));
            return;
        }
        offset += f.width;
    }
    FAIL() << "no field " << field.toStdString();
}

using vatrix::test::withoutKeyStore;

// Two files' sizes and their first bytes that differ, for a message: " (10 -> 12 bytes 4:5>7)".
inline QString howTheyDiffer(const QByteArray &a, const QByteArray &b)
{
    QString where;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()) && where.size() < 200; ++i)
        if (a[i] != b[i])
            where += QStringLiteral(" %1:%2>%3").arg(i).arg(quint8(a[i]), 0, 16).arg(quint8(b[i]), 0, 16);
    return QStringLiteral(" (%1 -> %2 bytes%3)").arg(a.size()).arg(b.size()).arg(where);
}

}  // namespace vatrix::cli::testing
