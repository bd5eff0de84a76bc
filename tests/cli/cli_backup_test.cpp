// backup, restore, verify as real processes on data folders made by the store, checked with the
// program's own restore, a held lock, a damaged archive and a full disk.

#include "backup/automatic_backup.h"
#include "backup/local_backup.h"
#include "cli_test_support.h"
#include "core/dbf/os_file.h"
#include "core/dbf/rollback_journal.h"

#include <QDate>
#include <QStandardPaths>
#include <QThread>

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

class CliBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.addApplication(QStringLiteral("11.2026"), 1, QStringLiteral("POPESCU ION"), 3);
        folder.addApplication(QStringLiteral("11.2026"), 2, QStringLiteral("ANGHEL MARIA"), 2);
        folder.close();
    }
    QString path(const QString &name) const { return out.filePath(name); }

    DataFolder folder;
    QTemporaryDir out;
};

TEST_F(CliBackup, TheProgramsRestoreBringsTheBackupBackByteForByte)
{
    const QMap<QString, QByteArray> original = snapshot(folder.data);
    const CliRun run = runCli(QStringList{QStringLiteral("backup"), path(QStringLiteral("copie"))} + folder.dataArgs());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // The suffix is added as the backup window adds it; stderr is not a terminal: no progress.
    EXPECT_EQ(run.out, path(QStringLiteral("copie.VRX")) + QStringLiteral("\nSalvare incheiata cu succes !\n"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.data), original) << "a backup changes nothing in the data folder";

    QTemporaryDir elsewhere;
    const QString restored = elsewhere.filePath(QStringLiteral("Data"));
    QDir().mkpath(restored);
    const backup::BackupResult result = backup::restoreArchive(path(QStringLiteral("copie.VRX")), restored,
                                                               elsewhere.filePath(QStringLiteral("unpack")),
                                                               elsewhere.filePath(QStringLiteral("DataBAK")));
    ASSERT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(snapshot(restored), original);
}

// On a terminal the steps and a percentage show on stderr; --quiet keeps them away there too.
TEST_F(CliBackup, ProgressShowsOnlyOnATerminal)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal to run the tool on";
    auto onTerminal = [&](const QString &extra) {
        const QString command = QStringLiteral("'%1' backup '%2' --replace --data '%3' %4")
                                    .arg(QStringLiteral(VATRIX_CLI_PATH), path(QStringLiteral("copie.VRX")), folder.data, extra);
        QProcess p;
        p.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString shown = onTerminal(QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("Pregatesc datele..."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Salvez datele..."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'%')) << shown.toStdString();
    const QString quiet = onTerminal(QStringLiteral("--quiet"));
    EXPECT_FALSE(quiet.contains(QStringLiteral("Pregatesc"))) << quiet.toStdString();
    EXPECT_FALSE(quiet.contains(u'%')) << quiet.toStdString();
    EXPECT_TRUE(quiet.contains(QStringLiteral("copie.VRX"))) << "the result still goes to stdout";
}

TEST_F(CliBackup, AnExistingArchiveIsReplacedOnlyWhenAskedTo)
{
    const QString target = path(QStringLiteral("copie.VRX"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an older backup");
    f.close();
    CliRun run = runCli(QStringList{QStringLiteral("backup"), target} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("exista deja"))) << run.err.toStdString();
    EXPECT_EQ(readFile(target), QByteArray("an older backup"));

    run = runCli(QStringList{QStringLiteral("backup"), target, QStringLiteral("--replace"), QStringLiteral("--quiet")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, target + u'\n') << "--quiet keeps the result, drops the information";
    EXPECT_TRUE(backup::listArchive(target).has_value());

    // Never into the data folder itself.
    run = runCli(QStringList{QStringLiteral("backup"), folder.data + QStringLiteral("/x.VRX")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Nu puteti salva aici!"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.data + QStringLiteral("/x.VRX")));
}

TEST_F(CliBackup, TwoAutomaticBackupsOfADayAreNumberedZeroAndOne)
{
    const QString day = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    const QString nightly = path(QStringLiteral("nightly"));
    CliRun first = runCli(QStringList{QStringLiteral("backup"), QStringLiteral("--auto"), nightly, QStringLiteral("-q")} + folder.dataArgs());
    CliRun second = runCli(QStringList{QStringLiteral("backup"), QStringLiteral("--auto"), nightly, QStringLiteral("-q")} + folder.dataArgs());
    ASSERT_EQ(first.exit, 0) << first.err.toStdString();
    ASSERT_EQ(second.exit, 0) << second.err.toStdString();
    EXPECT_EQ(first.out, nightly + u'/' + day + QStringLiteral("_0.VRX\n"));
    EXPECT_EQ(second.out, nightly + u'/' + day + QStringLiteral("_1.VRX\n"));
    EXPECT_EQ(QDir(nightly).entryList(QDir::Files), (QStringList{day + QStringLiteral("_0.VRX"), day + QStringLiteral("_1.VRX")}));
}

TEST_F(CliBackup, ATableInTheMiddleOfAChangeIsWaitedForOrRefusedNeverCopied)
{
    const QString cereri = folder.data + QStringLiteral("/Cereri.dbf");
    const QString target = path(QStringLiteral("copie.VRX"));
    {
        HeldWriteLock held(cereri);
        const CliRun run = runCli(QStringList{QStringLiteral("backup"), target, QStringLiteral("--wait"), QStringLiteral("0")}
                                  + folder.dataArgs());
        EXPECT_EQ(run.exit, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Cereri.dbf este folosit de alt utilizator"))) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary file left behind";
    }

    // With a wait long enough, the backup waits for the statement to end and copies the whole table.
    HeldWriteLock held(cereri);
    QProcess waiting;
    waiting.start(QStringLiteral(VATRIX_CLI_PATH),
                  QStringList{QStringLiteral("backup"), target, QStringLiteral("--wait"), QStringLiteral("60")} + folder.dataArgs());
    ASSERT_TRUE(waiting.waitForStarted());
    QThread::msleep(300);  // lets the tool reach the lock; the result does not depend on it
    held.finish();
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
    QTemporaryDir unpacked;
    QString error;
    ASSERT_TRUE(backup::unpackArchive(target, unpacked.path(), &error)) << error.toStdString();
    EXPECT_EQ(readFile(unpacked.filePath(QStringLiteral("Cereri.dbf"))), held.whole());
}

TEST_F(CliBackup, ABackupKilledWhileWaitingLeavesNothing)
{
    const QString target = path(QStringLiteral("copie.VRX"));
    HeldWriteLock held(folder.data + QStringLiteral("/Oameni.dbf"));
    QProcess waiting;
    waiting.start(QStringLiteral(VATRIX_CLI_PATH),
                  QStringList{QStringLiteral("backup"), target, QStringLiteral("--wait"), QStringLiteral("60")} + folder.dataArgs());
    ASSERT_TRUE(waiting.waitForStarted());
    QThread::msleep(300);
    waiting.kill();
    waiting.waitForFinished();
    held.finish();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CliBackup, RestoreReplacesTheDataAndLogsWhoDidIt)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("backup"), archive} + folder.dataArgs()).exit, 0);
    const QMap<QString, QByteArray> saved = snapshot(folder.data);
    {
        DataFolder later;  // another office's folder over ours: different rows, same names
        later.addApplication(QStringLiteral("11.2026"), 9, QStringLiteral("ZAMFIR DAN"));
        later.close();
        for (const QString &name : QDir(later.data).entryList(QDir::Files)) {
            QFile::remove(folder.data + u'/' + name);
            QFile::copy(later.data + u'/' + name, folder.data + u'/' + name);
        }
    }
    const QMap<QString, QByteArray> replaced = snapshot(folder.data);

    // Without --yes nothing is asked and nothing changes.
    CliRun run = runCli(QStringList{QStringLiteral("restore"), archive} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--yes"))) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.data), replaced);

    run = runCli(QStringList{QStringLiteral("restore"), archive, QStringLiteral("--yes")} + folder.dataArgs());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // Every file as saved, but the log (one row more) and the counter its key came from.
    QMap<QString, QByteArray> now = snapshot(folder.data);
    QMap<QString, QByteArray> expected = saved;
    for (const QString &changed : {QStringLiteral("Log.dbf"), QStringLiteral("Vatrix.set")}) {
        now.remove(changed);
        expected.remove(changed);
    }
    EXPECT_EQ(now, expected);
    // The data it replaced are kept beside the data folder.
    EXPECT_EQ(readFile(folder.root.filePath(QStringLiteral("DataBAK/Cereri.dbf"))), replaced.value(QStringLiteral("Cereri.dbf")));

    Settings settings(folder.data, folder.root.path(), QString());
    Store store(folder.data, settings);
    store.attachTables();
    dbf::Query log(store.db(), QStringLiteral("SELECT ACTIUNE, UTILIZATOR FROM Log ORDER BY IDLOG DESC LIMIT 1"));
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.text(0), QStringLiteral("Restaurare date din copie.VRX"));
    EXPECT_EQ(log.text(1), (QStringLiteral("cli - ") + qEnvironmentVariable("USER", QStringLiteral("Necunoscut"))).left(16));
}

TEST_F(CliBackup, RestoreIsRefusedWhileAnotherProgramHasTheDataOpen)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("backup"), archive} + folder.dataArgs()).exit, 0);
    // This process opens the data as the program does: the store with its tables attached.
    Settings settings(folder.data, folder.root.path(), QString());
    Store open(folder.data, settings);
    open.attachTables();
    const QMap<QString, QByteArray> before = snapshot(folder.root.path());
    const CliRun run = runCli(QStringList{QStringLiteral("restore"), archive, QStringLiteral("--yes"), QStringLiteral("--wait"),
                                          QStringLiteral("0")}
                              + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Datele sunt deschise in alt program"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(".dbf este folosit de alt utilizator"))) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.root.path()), before);
}

// Tables whose change is not over are never archived: a change another process is writing
// (its journal lock held, its journal on disk) is waited for, and a change cut short that
// cannot be put back (a journal that no longer fits the table) is refused; both name the folder.
TEST_F(CliBackup, TablesInTheMiddleOfAChangeAreRefusedNamingTheFolder)
{
    using namespace vatrix::dbf::detail;
    const QString cereri = folder.data + QStringLiteral("/Cereri.dbf");
    const QString target = path(QStringLiteral("copie.VRX"));
    // A journal of Cereri as it is, or as a bigger table than the file now is.
    auto journalOfCereri = [&](qint64 extra) {
        const QByteArray table = readFile(cereri);
        return encodeJournal({{QStringLiteral("Cereri.dbf"), table.size() + extra, {{0, table.left(32)}}}});
    };
    struct Case {
        const char *what;
        bool live;
        qint64 extra;
    };
    for (const Case &c : {Case{"a live writer's change", true, 0}, Case{"a change that cannot be put back", false, 1000}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<OsFile> journal = OsFile::open(Journal::pathIn(folder.data), OsFile::Mode::OpenOrCreate, nullptr);
        ASSERT_TRUE(journal);
        if (c.live)
            ASSERT_TRUE(journal->lock(kWriteLockOffset, 1, OsFile::Lock::Exclusive, false));
        const QByteArray bytes = journalOfCereri(c.extra);
        ASSERT_TRUE(journal->writeAt(0, bytes.constData(), bytes.size()));
        const QMap<QString, QByteArray> before = snapshot(folder.data);

        const CliRun run = runCli(QStringList{QStringLiteral("backup"), target, QStringLiteral("--wait"), QStringLiteral("0")}
                                  + folder.dataArgs());
        EXPECT_EQ(run.exit, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Tabelele din folderul %1 sunt in mijlocul unei modificari")
                                         .arg(QDir::toNativeSeparators(folder.data))))
            << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(snapshot(folder.data), before) << "a live change is not put back, a damaged journal not thrown away";
        QFile::remove(Journal::pathIn(folder.data));
    }
    EXPECT_EQ(runCli(QStringList{QStringLiteral("backup"), target} + folder.dataArgs()).exit, 0);
}

// A restore replaces the tables a change cut short was made on: that change is put back onto
// them before they go, never onto the restored ones.
TEST_F(CliBackup, RestoreUsesUpTheJournalOfTheTablesItReplaces)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("backup"), archive} + folder.dataArgs()).exit, 0);
    auto listed = [&] { return runCli(QStringList{QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("json")} + folder.dataArgs()); };
    const CliRun saved = listed();
    ASSERT_EQ(saved.exit, 0) << saved.err.toStdString();

    // Other data in the folder, whose recalculation dies with its journal on disk.
    DataFolder later;
    for (int i = 1; i <= 4; ++i)
        later.addApplication(QStringLiteral("11.2026"), 20 + i, QStringLiteral("ALTUL %1").arg(i), 2);
    later.close();
    const QMap<QString, QByteArray> other = snapshot(later.data);
    bool left = false;
    for (int step = 1; step < 100 && !left; ++step) {
        folder.restore(other);
        const CliRun killed = runCli(QStringList{QStringLiteral("recalc")} + folder.dataArgs(), killedAtStep(step));
        ASSERT_EQ(killed.exit, -1) << "the recalculation ended before its journal was left";
        left = dbf::detail::decodeJournal(readFile(dbf::detail::Journal::pathIn(folder.data))).has_value();
    }
    ASSERT_TRUE(left);

    const CliRun run = runCli(QStringList{QStringLiteral("restore"), archive, QStringLiteral("--yes")} + folder.dataArgs());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dbf::detail::Journal::pathIn(folder.data)));
    const CliRun restored = listed();
    EXPECT_EQ(restored.exit, 0) << restored.err.toStdString();
    EXPECT_EQ(restored.out, saved.out);
    const CliRun check = runCli(QStringList{QStringLiteral("check")} + folder.dataArgs());
    EXPECT_EQ(check.exit, 0) << check.out.toStdString() << check.err.toStdString();
}

TEST_F(CliBackup, VerifyListsAGoodArchiveAndBothRefuseADamagedOne)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("backup"), archive} + folder.dataArgs()).exit, 0);
    const QMap<QString, QByteArray> data = snapshot(folder.data);
    CliRun run = runCli({QStringLiteral("verify"), archive});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    const auto entries = backup::listArchive(archive);
    ASSERT_TRUE(entries.has_value());
    QString expected;
    for (const backup::ArchiveEntry &e : *entries)
        expected += QStringLiteral("%1\t%2\n").arg(e.name).arg(e.size);
    EXPECT_EQ(run.out, expected + QStringLiteral("Salvarea este in regula: %1 fisiere.\n").arg(entries->size()));

    struct Damage {
        const char *what;
        std::function<void(QByteArray &)> apply;
        const char *reason;  // part of the message that names the fault
    };
    const QList<Damage> damages{
        {"cut short", [](QByteArray &b) { b.truncate(b.size() * 2 / 3); }, "Copie.VRX"},
        {"bytes flipped inside a stream", [](QByteArray &b) { for (qsizetype i = b.size() / 2; i < b.size() / 2 + 16; ++i) b[i] = char(~b[i]); }, "Copie.VRX"},
        {"entry count too high", [](QByteArray &b) { b[0] = char(b[0] + 1); }, "Copie.VRX"},
    };
    for (const Damage &d : damages) {
        QByteArray bytes = readFile(archive);
        d.apply(bytes);
        const QString damaged = path(QStringLiteral("Copie.VRX"));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        run = runCli({QStringLiteral("verify"), damaged});
        EXPECT_EQ(run.exit, 1) << d.what;
        EXPECT_TRUE(run.err.contains(QStringLiteral("este deteriorata!"))) << d.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << d.what;

        run = runCli(QStringList{QStringLiteral("restore"), damaged, QStringLiteral("--yes")} + folder.dataArgs());
        EXPECT_EQ(run.exit, 1) << d.what;
        EXPECT_TRUE(run.err.contains(QStringLiteral("Restaurare esuata!"))) << d.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(d.reason))) << d.what << ": " << run.err.toStdString();
        EXPECT_EQ(snapshot(folder.data), data) << d.what;
    }
}

TEST_F(CliBackup, AFullDiskFailsTheBackupAndLeavesNoArchive)
{
    QTemporaryDir mountPoint;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=256k"), QStringLiteral("tmpfs"), mountPoint.path()});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount.readAllStandardError().toStdString();
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint.path()}); });
    {
        // A document of the office that does not compress: more than the disk holds.
        QFile big(folder.data + QStringLiteral("/Scan.pdf"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        QByteArray noise(1 << 20, '\0');
        quint32 x = 12345;
        for (char &c : noise) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        big.write(noise);
    }
    const QString target = mountPoint.path() + QStringLiteral("/copie.VRX");
    const CliRun run = runCli(QStringList{QStringLiteral("backup"), target} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_TRUE(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden).join(u',').toStdString();
}

}  // namespace
