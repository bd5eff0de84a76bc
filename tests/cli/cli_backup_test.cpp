// backup, restore, verify as real processes on data folders made by the store, checked with the
// program's own restore, a held lock, a damaged archive and a full disk.

#include "backup/automatic_backup.h"
#include "backup/local_backup.h"
#include "archive_entries.h"
#include "cli_test_support.h"
#include "core/dbf/os_file.h"
#include "core/dbf/rollback_journal.h"
#include "core/file_utils.h"
#include "fault_injection.h"

#include "core/text/clock.h"

#include <QDate>
#include <QStandardPaths>
#include <QThread>

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

// A data folder's files but the log and Vatrix.set, which the restore's line in the log changes
// (a row more, and the counter its key came from).
QMap<QString, QByteArray> withoutLogAndCounters(QMap<QString, QByteArray> files)
{
    files.remove(QStringLiteral("Log.dbf"));
    files.remove(QStringLiteral("Vatrix.set"));
    return files;
}

// Runs the command line tool as a separate process on a data folder with two applications, and
// judges it by exit code, stdout, stderr and the bytes left on disk. Setup closes the folder, so
// the tool does not meet this process's own open tables; tests that want a conflict take a lock or
// open a store themselves. Archives go to a second temporary folder, since a backup into the data
// folder is refused. Most tests snapshot the files before a run and compare afterwards, so an
// unexpected change in any of them fails.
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
    const CliRun run = runCli(QStringList{QStringLiteral("salvare"), path(QStringLiteral("copie"))} + folder.dataArgs());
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
        const QString command = QStringLiteral("'%1' salvare '%2' --replace --data '%3' %4")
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
    CliRun run = runCli(QStringList{QStringLiteral("salvare"), target} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("exista deja"))) << run.err.toStdString();
    EXPECT_EQ(readFile(target), QByteArray("an older backup"));

    run = runCli(QStringList{QStringLiteral("salvare"), target, QStringLiteral("--replace"), QStringLiteral("--quiet")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, target + u'\n') << "--quiet keeps the result, drops the information";
    EXPECT_TRUE(backup::listArchive(target).has_value());

    // Never into the data folder itself.
    run = runCli(QStringList{QStringLiteral("salvare"), folder.data + QStringLiteral("/x.VRX")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Nu puteti salva aici!"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.data + QStringLiteral("/x.VRX")));
}

TEST_F(CliBackup, TwoAutomaticBackupsOfADayAreNumberedZeroAndOne)
{
    // Each run names the day it sees: a midnight may pass between the runs, never inside the
    // names' expectations.
    const auto dayText = [](QDate d) { return d.toString(QStringLiteral("ddMMyyyy")); };
    const QDate before = vatrix::clock::today();
    const QString nightly = path(QStringLiteral("nightly"));
    CliRun first = runCli(QStringList{QStringLiteral("salvare"), QStringLiteral("--auto"), nightly, QStringLiteral("-q")} + folder.dataArgs());
    CliRun second = runCli(QStringList{QStringLiteral("salvare"), QStringLiteral("--auto"), nightly, QStringLiteral("-q")} + folder.dataArgs());
    const QDate after = vatrix::clock::today();
    ASSERT_EQ(first.exit, 0) << first.err.toStdString();
    ASSERT_EQ(second.exit, 0) << second.err.toStdString();
    const QString firstDay = QFileInfo(first.out.trimmed()).fileName().left(8);
    const QString secondDay = QFileInfo(second.out.trimmed()).fileName().left(8);
    ASSERT_TRUE(firstDay == dayText(before) || firstDay == dayText(after)) << first.out.toStdString();
    ASSERT_TRUE(secondDay == firstDay || secondDay == dayText(after)) << second.out.toStdString();
    EXPECT_EQ(first.out, nightly + u'/' + firstDay + QStringLiteral("_0.VRX\n"));
    const QString secondName = secondDay + (secondDay == firstDay ? QStringLiteral("_1.VRX") : QStringLiteral("_0.VRX"));
    EXPECT_EQ(second.out, nightly + u'/' + secondName + u'\n');
    QStringList expected{firstDay + QStringLiteral("_0.VRX"), secondName};
    expected.sort();
    EXPECT_EQ(QDir(nightly).entryList(QDir::Files, QDir::Name), expected);
}

TEST_F(CliBackup, ATableInTheMiddleOfAChangeIsWaitedForOrRefusedNeverCopied)
{
    const QString cereri = folder.data + QStringLiteral("/Cereri.dbf");
    const QString target = path(QStringLiteral("copie.VRX"));
    {
        HeldWriteLock held(cereri);
        const CliRun run = runCli(QStringList{QStringLiteral("salvare"), target, QStringLiteral("--wait"), QStringLiteral("0")}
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
                  QStringList{QStringLiteral("salvare"), target, QStringLiteral("--wait"), QStringLiteral("60")} + folder.dataArgs());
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
                  QStringList{QStringLiteral("salvare"), target, QStringLiteral("--wait"), QStringLiteral("60")} + folder.dataArgs());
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
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + folder.dataArgs()).exit, 0);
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
    CliRun run = runCli(QStringList{QStringLiteral("restaurare"), archive} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--yes"))) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.data), replaced);

    run = runCli(QStringList{QStringLiteral("restaurare"), archive, QStringLiteral("--yes")} + folder.dataArgs());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // Every file as saved, but the log (one row more) and the counter its key came from.
    EXPECT_EQ(withoutLogAndCounters(snapshot(folder.data)), withoutLogAndCounters(saved));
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
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + folder.dataArgs()).exit, 0);
    // This process opens the data as the program does: the store with its tables attached.
    Settings settings(folder.data, folder.root.path(), QString());
    Store open(folder.data, settings);
    open.attachTables();
    const QMap<QString, QByteArray> before = snapshot(folder.root.path());
    const CliRun run = runCli(QStringList{QStringLiteral("restaurare"), archive, QStringLiteral("--yes"), QStringLiteral("--wait"),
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

        const CliRun run = runCli(QStringList{QStringLiteral("salvare"), target, QStringLiteral("--wait"), QStringLiteral("0")}
                                  + folder.dataArgs());
        EXPECT_EQ(run.exit, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Tabelele din folderul %1 sunt in mijlocul unei modificari")
                                         .arg(QDir::toNativeSeparators(folder.data))))
            << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(snapshot(folder.data), before) << "a live change is not put back, a damaged journal not thrown away";
        QFile::remove(Journal::pathIn(folder.data));
    }
    EXPECT_EQ(runCli(QStringList{QStringLiteral("salvare"), target} + folder.dataArgs()).exit, 0);
}

// A restore replaces the tables a change cut short was made on: that change is put back onto
// them before they go, never onto the restored ones.
TEST_F(CliBackup, RestoreUsesUpTheJournalOfTheTablesItReplaces)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + folder.dataArgs()).exit, 0);
    auto listed = [&] { return runCli(QStringList{QStringLiteral("lista-cereri"), QStringLiteral("--format"), QStringLiteral("json")} + folder.dataArgs()); };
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
        const CliRun killed = runCli(QStringList{QStringLiteral("recalculare")} + folder.dataArgs(), killedAtStep(step));
        ASSERT_EQ(killed.exit, -1) << "the recalculation ended before its journal was left";
        left = dbf::detail::decodeJournal(readFile(dbf::detail::Journal::pathIn(folder.data))).has_value();
    }
    ASSERT_TRUE(left);

    const CliRun run = runCli(QStringList{QStringLiteral("restaurare"), archive, QStringLiteral("--yes")} + folder.dataArgs());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dbf::detail::Journal::pathIn(folder.data)));
    const CliRun restored = listed();
    EXPECT_EQ(restored.exit, 0) << restored.err.toStdString();
    EXPECT_EQ(restored.out, saved.out);
    const CliRun check = runCli(QStringList{QStringLiteral("verificare-date")} + folder.dataArgs());
    EXPECT_EQ(check.exit, 0) << check.out.toStdString() << check.err.toStdString();
}

TEST_F(CliBackup, VerifyListsAGoodArchiveAndBothRefuseADamagedOne)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + folder.dataArgs()).exit, 0);
    const QMap<QString, QByteArray> data = snapshot(folder.data);
    CliRun run = runCli({QStringLiteral("verificare-arhiva"), archive});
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
        run = runCli({QStringLiteral("verificare-arhiva"), damaged});
        EXPECT_EQ(run.exit, 1) << d.what;
        EXPECT_TRUE(run.err.contains(QStringLiteral("este deteriorata!"))) << d.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << d.what;

        run = runCli(QStringList{QStringLiteral("restaurare"), damaged, QStringLiteral("--yes")} + folder.dataArgs());
        EXPECT_EQ(run.exit, 1) << d.what;
        EXPECT_TRUE(run.err.contains(QStringLiteral("Restaurare esuata!"))) << d.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(d.reason))) << d.what << ": " << run.err.toStdString();
        EXPECT_EQ(snapshot(folder.data), data) << d.what;
    }
}

namespace {

// A tmpfs of `kilobytes` for the test's lifetime (the tests run as root); unmounted when dropped.
struct MountedTmpfs {
    QTemporaryDir point;
    bool mounted = false;
    QString why;
    explicit MountedTmpfs(int kilobytes)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), point.path()});
        mounted = mount.waitForFinished(10000) && mount.exitCode() == 0;
        why = QString::fromUtf8(mount.readAllStandardError());
    }
    bool remountReadOnly()
    {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), point.path()}) == 0;
    }
    ~MountedTmpfs()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), point.path()});
    }
    QString path() const { return point.path(); }
};

QMap<QString, QByteArray> topLevelFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(folder + u'/' + name));
    return files;
}

}  // namespace

// Archives a restore must refuse, made by hand: verify refuses each of them too, and a restore
// leaves the data folder and its safety folder exactly as they were.
TEST_F(CliBackup, VerifyAndRestoreRefuseTheSameHostileArchivesAndTheDataStayAsTheyWere)
{
    const QString good = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), good} + folder.dataArgs()).exit, 0);
    const QByteArray cereri = readFile(folder.data + QStringLiteral("/Cereri.dbf"));
    const QByteArray oameni = readFile(folder.data + QStringLiteral("/Oameni.dbf"));
    const QByteArray log = readFile(folder.data + QStringLiteral("/Log.dbf"));
    const QByteArray settings = readFile(folder.data + QStringLiteral("/Vatrix.set"));
    QByteArray damagedHeader = cereri;
    damagedHeader[4] = char(damagedHeader[4] + 40);  // forty records more than the file holds
    const QByteArray whole = le32(4) + archiveEntry("Cereri.dbf", cereri) + archiveEntry("Oameni.dbf", oameni) + archiveEntry("Log.dbf", log)
                             + archiveEntry("Vatrix.set", settings);
    // An earlier restore's safety copy, which a failed restore must not touch.
    QDir().mkpath(folder.root.filePath(QStringLiteral("DataBAK")));
    QFile previous(folder.root.filePath(QStringLiteral("DataBAK/Cereri.dbf")));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("an earlier safety copy");
    previous.close();

    const struct {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"a second, 4-byte Cereri.dbf", le32(5) + whole.mid(4) + archiveEntry("Cereri.dbf", "tiny"), "Cereri.dbf apare de doua ori"},
        {"no Cereri.dbf", le32(3) + archiveEntry("Oameni.dbf", oameni) + archiveEntry("Log.dbf", log) + archiveEntry("Vatrix.set", settings),
         "lipseste tabela Cereri.dbf"},
        {"a damaged table header",
         le32(4) + archiveEntry("Cereri.dbf", damagedHeader) + archiveEntry("Oameni.dbf", oameni) + archiveEntry("Log.dbf", log) + archiveEntry("Vatrix.set", settings),
         "antetul declara"},
        {"bytes after the last entry", whole + "trailing", "octeti in plus"},
        {"no entries", le32(0), "nu contine niciun fisier"},
    };
    const QMap<QString, QByteArray> before = snapshot(folder.root.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("ostil.VRX"));
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();

        CliRun run = runCli({QStringLiteral("verificare-arhiva"), archive});
        EXPECT_EQ(run.exit, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("este deteriorata!"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());

        run = runCli(QStringList{QStringLiteral("restaurare"), archive, QStringLiteral("--yes")} + folder.dataArgs());
        EXPECT_EQ(run.exit, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Restaurare esuata!"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("nu au fost schimbate"))) << run.err.toStdString();
        EXPECT_EQ(snapshot(folder.root.path()), before) << "the data folder, its safety copy, nothing else";
    }
}

// The tool killed at every step of the swap in turn: the folder holds the old files or the new
// ones, and the next run of the tool on it finishes the job or undoes it.
TEST_F(CliBackup, ARestoreKilledAtAnyStepLeavesTheOldFilesOrTheNewOnes)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + folder.dataArgs()).exit, 0);
    const QMap<QString, QByteArray> saved = snapshot(folder.data);
    {
        DataFolder later;  // the data of today, to be replaced by those of the archive
        later.addApplication(QStringLiteral("11.2026"), 9, QStringLiteral("ZAMFIR DAN"));
        later.close();
        folder.restore(snapshot(later.data));
    }
    QFile extra(folder.data + QStringLiteral("/Nota.txt"));  // not in the archive: it leaves
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("nota");
    extra.close();
    const QMap<QString, QByteArray> today = snapshot(folder.data);
    ASSERT_NE(today, saved);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int oldKept = 0, newKept = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE(step);
        QDir(folder.data).removeRecursively();
        QDir(folder.root.filePath(QStringLiteral("DataBAK"))).removeRecursively();
        QDir().mkpath(folder.data);
        folder.restore(today);
        environment.insert(QStringLiteral("VATRIX_RESTORE_CRASH_AFTER"), QString::number(step));
        const CliRun run = runCli(QStringList{QStringLiteral("restaurare"), archive, QStringLiteral("--yes")} + folder.dataArgs(),
                                  environment);
        if (run.exit == 0) {
            EXPECT_GT(oldKept, 10) << "kills before the commit are undone";
            EXPECT_GT(newKept, 0) << "a kill after the commit keeps the new files";
            // The log has the restore's line; the rest is the archive's, and the safety copy today's.
            EXPECT_EQ(withoutLogAndCounters(snapshot(folder.data)), withoutLogAndCounters(saved));
            EXPECT_EQ(topLevelFiles(folder.root.filePath(QStringLiteral("DataBAK"))), today);
            return;
        }
        ASSERT_EQ(run.exit, -1) << run.err.toStdString();
        // Any later start of the tool on the folder puts it right before reading it.
        const CliRun next = runCli(QStringList{QStringLiteral("lista-luni")} + folder.dataArgs());
        ASSERT_EQ(next.exit, 0) << next.err.toStdString();
        const QMap<QString, QByteArray> now = snapshot(folder.data);
        EXPECT_TRUE(now == today || now == saved) << "the folder holds " << QStringList(now.keys()).join(u' ').toStdString();
        (now == today ? oldKept : newKept) += 1;
    }
    FAIL() << "the restore never ended";
}

// A change that a kill cut short leaves its journal, the before-images of the tables it was
// changing: they belong to the tables that leave, and must never be written into the restored ones.
TEST_F(CliBackup, AChangeCutShortBeforeARestoreIsNotAppliedToTheRestoredTables)
{
    DataFolder other;  // another office's data, in the archive
    other.addApplication(QStringLiteral("11.2026"), 9, QStringLiteral("ZAMFIR DAN"), 4);
    other.close();
    const QString archive = path(QStringLiteral("alta.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + other.dataArgs()).exit, 0);
    const QMap<QString, QByteArray> restored = snapshot(other.data);

    const QMap<QString, QByteArray> pristine = snapshot(folder.data);
    const QString journal = folder.data + QStringLiteral("/Vatrix.jnl");
    for (int step = 1; step < 50 && !QFileInfo::exists(journal); ++step) {
        folder.restore(pristine);
        runCli(QStringList{QStringLiteral("setare-luni"), QStringLiteral("2")} + folder.dataArgs(), killedAtStep(step));
    }
    ASSERT_TRUE(QFileInfo::exists(journal)) << "no kill left a journal";

    const CliRun run = runCli(QStringList{QStringLiteral("restaurare"), archive, QStringLiteral("--yes")} + folder.dataArgs());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(journal));
    for (const QString &table : {QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf")})
        EXPECT_EQ(readFile(folder.data + u'/' + table), restored.value(table)) << table.toStdString();
}

// A data folder on a read-only disk is no sign of another program: the message says what it is.
TEST_F(CliBackup, RestoreIntoAReadOnlyFolderSaysSo)
{
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + folder.dataArgs()).exit, 0);
    MountedTmpfs disk(1024);
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why.toStdString();
    const QString data = disk.path() + QStringLiteral("/Data");
    QDir().mkpath(data);
    for (const QString &name : QDir(folder.data).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(folder.data + u'/' + name, data + u'/' + name));
    ASSERT_TRUE(disk.remountReadOnly());
    const QMap<QString, QByteArray> before = snapshot(disk.path());

    const CliRun run = runCli({QStringLiteral("restaurare"), archive, QStringLiteral("--yes"), QStringLiteral("--data"), data});
    EXPECT_EQ(run.exit, 1);
    EXPECT_FALSE(run.err.contains(QStringLiteral("deschise in alt program"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Nu pot scrie"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(data)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Datele nu au fost schimbate"))) << run.err.toStdString();
    EXPECT_EQ(snapshot(disk.path()), before);
}

// A full temporary disk is this machine's trouble: verify must not call a good archive damaged.
TEST_F(CliBackup, VerifyOnAFullTemporaryDiskDoesNotBlameTheArchive)
{
    {
        QFile big(folder.data + QStringLiteral("/Scan.pdf"));  // does not compress
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        QByteArray noise(400 * 1024, '\0');
        quint32 x = 777;
        for (char &c : noise) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        big.write(noise);
    }
    const QString archive = path(QStringLiteral("copie.VRX"));
    ASSERT_EQ(runCli(QStringList{QStringLiteral("salvare"), archive} + folder.dataArgs()).exit, 0);
    MountedTmpfs temporary(256);
    if (!temporary.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << temporary.why.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());

    const CliRun run = runCli({QStringLiteral("verificare-arhiva"), archive}, environment);
    EXPECT_EQ(run.exit, 1);
    EXPECT_FALSE(run.err.contains(QStringLiteral("deteriorata"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Nu pot verifica salvarea ") + archive)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(temporary.path())) << "names where it could not write: " << run.err.toStdString();
    EXPECT_TRUE(runCli({QStringLiteral("verificare-arhiva"), archive}).exit == 0) << "with room the same archive passes";
}

// What killed runs leave goes with the next run: the tool's scratch folders, and temporary files
// of ended processes in the data folder; neither ever reaches an archive.
TEST_F(CliBackup, LeftoversOfKilledRunsGoAtTheNextStartAndNeverIntoAnArchive)
{
    QTemporaryDir temporary;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    const QString target = path(QStringLiteral("copie.VRX"));
    auto scratchFolders = [&] {
        return QDir(temporary.path()).entryList({QStringLiteral("vatrix-cli-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    {
        // Killed while it waits for a table: its scratch folder stays behind, until the next run.
        HeldWriteLock held(folder.data + QStringLiteral("/Oameni.dbf"));
        for (int kill = 0; kill < 3; ++kill) {
            SCOPED_TRACE(kill);
            QProcess waiting;
            waiting.setProcessEnvironment(environment);
            waiting.start(QStringLiteral(VATRIX_CLI_PATH),
                          QStringList{QStringLiteral("salvare"), target, QStringLiteral("--wait"), QStringLiteral("60")} + folder.dataArgs());
            ASSERT_TRUE(waiting.waitForStarted());
            const QString own = QStringLiteral("_%1_").arg(waiting.processId());
            auto made = [&] { return scratchFolders().filter(own).size() == 1; };
            for (int i = 0; i < 600 && !made(); ++i)
                QThread::msleep(50);  // until it has made its folder; nothing is timed
            ASSERT_TRUE(made());
            waiting.kill();
            waiting.waitForFinished();
            EXPECT_EQ(scratchFolders().size(), 1) << "the run removed what the one killed before it left";
        }
    }

    // A settings write of a process killed on this machine, and one under way on another PC.
    const QString left = folder.data + QStringLiteral("/Vatrix.set.") + processTag(test::endedProcessId()) + QStringLiteral("1.tmp");
    const QString underWay = folder.data + QStringLiteral("/Vatrix.set.~ALTPC_4242_7.tmp");
    for (const QString &file : {left, underWay}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[INDEX]\r\n");
    }

    const CliRun run = runCli(QStringList{QStringLiteral("salvare"), target} + folder.dataArgs(), environment);
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(scratchFolders().isEmpty()) << scratchFolders().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(underWay)) << "another PC's write is its own";
    const auto entries = backup::listArchive(target);
    ASSERT_TRUE(entries.has_value());
    QStringList names;
    for (const backup::ArchiveEntry &e : *entries)
        names << e.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Cereri.dbf"), QStringLiteral("Log.dbf"), QStringLiteral("Luni.lst"),
                                  QStringLiteral("Oameni.dbf"), QStringLiteral("Vatrix.set")}));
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
    const CliRun run = runCli(QStringList{QStringLiteral("salvare"), target} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_TRUE(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden).join(u',').toStdString();
}

}  // namespace
