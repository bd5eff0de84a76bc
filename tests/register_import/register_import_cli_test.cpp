// vatrix-cli import vmg|asf ARCHIVE --yes: the same import as the window's menu, as a process;
// and that process killed at each step of the journal, which leaves the previous import or the
// new one, never a mix.
#include "cli/cli_test_support.h"
#include "register_import/register_archive_support.h"

#include <QProcessEnvironment>

using namespace vatrix;
using namespace vatrix::cli::testing;
using namespace vatrix::testing;

namespace {

RegisterTables households(int count, int firstId)
{
    RegisterTables t;
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        t.applications << RegisterRow{id, id, QDate(2026, 10, 1), QStringLiteral("Ştefan %1").arg(id),
                                      QStringLiteral("1800101%1").arg(id, 6, 10, QChar(u'0')), QString(), QStringLiteral("4"),
                                      QString(), QString(), QString(), QString(), QStringLiteral("Albeşti"), 2, "10", "0",
                                      "0", QString(), QString(), QString(), QStringLiteral("APROBATA")};
        t.inquiries << RegisterRow{id, 2, 1};
        t.persons << RegisterRow{id, 1, QStringLiteral("Ştefan %1").arg(id), QString(), "10", "0", "0", 1, "DA"}
                  << RegisterRow{id, 2, QStringLiteral("Copil %1").arg(id), QString(), "0", "0", "0", 4, "DA"};
    }
    return t;
}

QString archiveIn(const QTemporaryDir &root, const QString &name, const RegisterTables &t)
{
    const QString folder = root.filePath(name + QStringLiteral("-tables"));
    writeRegisterFolder(folder, true, t);
    const QString archive = root.filePath(name + QStringLiteral(".416"));
    packRegisterFolder(folder, archive);
    return archive;
}

// The imported applications with their persons, as text: what "the old or the new" compares.
QStringList importedRows(const QString &data)
{
    Settings settings(data, QFileInfo(data).absolutePath(), QFileInfo(data).absolutePath() + QStringLiteral("/m.ini"));
    Store store(data, settings);
    store.attachTables();
    QStringList out;
    dbf::Query q(store.db(), QStringLiteral("SELECT C.NRCRT, C.SUBSEMN, O.NROM, O.TITULAR FROM Cereri C LEFT JOIN Oameni O "
                                            "ON O.NRCRT=C.NRCRT WHERE C.LUNACRT=1 ORDER BY C.NRCRT, O.NROM"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.text(2), q.text(3));
    dbf::Query strays(store.db(), QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT NOT IN (SELECT NRCRT FROM Cereri)"));
    if (strays.next() && strays.integer(0) > 0)
        out << QStringLiteral("%1 members without an application").arg(strays.integer(0));
    return out;
}

TEST(RegisterImportCli, ImportsAsksForYesAndRefusesADamagedArchive)
{
    DataFolder folder;
    folder.addApplication("11.2026", 1, "ANA", 2);
    folder.close();
    const QString archive = archiveIn(folder.root, QStringLiteral("vmg"), households(3, 10));

    const CliRun unconfirmed = runCli(QStringList{"import", "vmg", archive} + folder.dataArgs());
    EXPECT_EQ(unconfirmed.exit, 1);
    EXPECT_TRUE(unconfirmed.err.contains("--yes")) << unconfirmed.err.toStdString();
    EXPECT_TRUE(importedRows(folder.data).isEmpty());

    const CliRun wrongKind = runCli(QStringList{"import", "l416", archive, "--yes"} + folder.dataArgs());
    EXPECT_EQ(wrongKind.exit, 2);

    const CliRun done = runCli(QStringList{"import", "vmg", archive, "--yes"} + folder.dataArgs());
    EXPECT_EQ(done.exit, 0) << done.err.toStdString();
    EXPECT_EQ(done.out.trimmed(), QStringLiteral("VMG\t3 cereri\t6 persoane"));
    EXPECT_EQ(importedRows(folder.data).size(), 6);

    QFile cut(archive);
    ASSERT_TRUE(cut.resize(cut.size() - 30));
    const QStringList before = importedRows(folder.data);
    const CliRun damaged = runCli(QStringList{"import", "vmg", archive, "--yes"} + folder.dataArgs());
    EXPECT_EQ(damaged.exit, 1);
    EXPECT_TRUE(damaged.err.contains("Arhiva este defecta!")) << damaged.err.toStdString();
    EXPECT_EQ(importedRows(folder.data), before);
}

TEST(RegisterImportCli, AKillAtAnyStepOfTheChangeLeavesTheOldImportOrTheNew)
{
    DataFolder folder;
    folder.addApplication("11.2026", 1, "ANA", 2);
    folder.close();
    const QString first = archiveIn(folder.root, QStringLiteral("first"), households(4, 10));
    const QString second = archiveIn(folder.root, QStringLiteral("second"), households(6, 50));
    ASSERT_EQ(runCli(QStringList{"import", "vmg", first, "--yes"} + folder.dataArgs()).exit, 0);
    const QString pristine = folder.root.filePath(QStringLiteral("pristine"));
    ASSERT_TRUE(QDir().mkpath(pristine));
    auto copyFolder = [](const QString &from, const QString &to) {
        QDir(to).removeRecursively();
        QDir().mkpath(to);
        for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(from + u'/' + name, to + u'/' + name);
    };
    copyFolder(folder.data, pristine);
    const QStringList oldImport = importedRows(folder.data);
    ASSERT_EQ(runCli(QStringList{"import", "vmg", second, "--yes"} + folder.dataArgs()).exit, 0);
    const QStringList newImport = importedRows(folder.data);
    ASSERT_NE(oldImport, newImport);

    int killed = 0, kept = 0, replaced = 0;
    for (int step = 1; step < 200; ++step) {
        copyFolder(pristine, folder.data);
        const CliRun run = runCli(QStringList{"import", "vmg", second, "--yes"} + folder.dataArgs(), killedAtStep(step));
        const QStringList after = importedRows(folder.data);  // opening the folder puts a cut change back
        if (run.exit == 0) {
            EXPECT_EQ(after, newImport) << "step " << step;
            break;  // the change has fewer steps than this: every one was tried
        }
        ++killed;
        if (after == oldImport)
            ++kept;
        else if (after == newImport)
            ++replaced;
        else
            ADD_FAILURE() << "a mix after a kill at step " << step << ":\n" << after.join(u'\n').toStdString();
    }
    EXPECT_GT(killed, 3);
    EXPECT_EQ(kept + replaced, killed);
    EXPECT_GT(kept, 0);
}

}  // namespace
