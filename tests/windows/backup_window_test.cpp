#include "backup/archive.h"
#include "backup/automatic_backup.h"
#include "backup/backup_window.h"
#include "core/dbf/rollback_journal.h"
#include "session_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using vatrix::testing::SessionFixture;

TEST(BackupWindow, SaveRefusesTheDataFolderAndWritesACompleteArchive)
{
    SessionFixture f;
    f.store->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'POP ION')");
    f.session->setWorkMonth("11.2026");
    TForm21 window(*f.session);
    // The target lies inside the folder being saved, which must be refused before a file is
    // created.
    window.chooseSaveTarget = [&] { return f.data + "/copie.VRX"; };
    window.SaveBClick();
    EXPECT_EQ(f.lastText(), "\rNu puteti salva aici!");
    EXPECT_FALSE(QFile::exists(f.data + "/copie.VRX"));

    const QString target = f.root.filePath("copie.VRX");
    window.chooseSaveTarget = [&] { return target; };
    window.SaveBClick();
    EXPECT_EQ(f.lastText(), "\rSalvare incheiata cu succes !");
    auto entries = backup::listArchive(target);
    ASSERT_TRUE(entries.has_value());
    QStringList names;
    for (const auto &e : *entries)
        names << e.name;
    // Sorted so that the comparison does not depend on the order of entries inside the archive.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Cereri.dbf", "Log.dbf", "Oameni.dbf", "Vatrix.set"}));

    // saving over it asks first; Nu keeps the old archive
    const qint64 before = QFileInfo(target).size();
    // The new row makes the data differ from the archive, so an overwrite would have something new
    // to write.
    f.store->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (2, 'RUS ANA')");
    // The fixture gives this answer to the question that follows; the chooser still returns the
    // same target.
    f.answer = dialogs::Nu;
    window.SaveBClick();
    EXPECT_EQ(f.lastText(), "\rVreti sa inlocuiti salvarea " + target + "?");
    EXPECT_EQ(QFileInfo(target).size(), before);
}

TEST(BackupWindow, RestoreBringsTheArchiveBackAndKeepsThePreviousFiles)
{
    SessionFixture f;
    f.store->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'POP ION')");
    const QString archive = f.root.filePath("a.VRX");
    ASSERT_TRUE(backup::saveDataFolderTo({f.data, f.temp}, archive).ok);
    f.store->db().exec("DELETE FROM Cereri");
    QFile extra(f.data + "/extra.txt");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("x");
    extra.close();

    TForm21 window(*f.session);
    window.chooseArchiveToLoad = [&] { return archive; };
    f.store->db().detach("Cereri");
    window.LoadBClick();
    EXPECT_TRUE(window.restored());
    EXPECT_EQ(f.messages.last().title, "Informatie");
    EXPECT_FALSE(QFile::exists(f.data + "/extra.txt"));
    EXPECT_TRUE(QFile::exists(f.program + "/DataBAK/extra.txt"));
    f.store->db().attach("Cereri", f.data + "/Cereri.dbf");
    dbf::Query q(f.store->db(), "SELECT COUNT(*) FROM Cereri");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);

    // a damaged archive changes nothing
    QFile bad(f.root.filePath("bad.VRX"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x01\x00\x00\x00garbage");
    bad.close();
    window.chooseArchiveToLoad = [&] { return bad.fileName(); };
    window.LoadBClick();
    EXPECT_FALSE(window.restored());
    // what happened, naming the archive and the folder left as it was
    EXPECT_TRUE(f.lastText().startsWith("Restaurare esuata!\r")) << f.lastText().toStdString();
    EXPECT_TRUE(f.lastText().contains(bad.fileName())) << f.lastText().toStdString();
    EXPECT_TRUE(f.lastText().contains("Datele din " + f.data + " nu au fost schimbate.")) << f.lastText().toStdString();
}

// A change that a crash cut short in the folder being replaced is put back onto the tables it
// was made on before they go: its journal never meets the restored ones.
TEST(BackupWindow, RestoreUsesUpTheJournalOfTheTablesItReplaces)
{
    SessionFixture f;
    f.store->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'POP ION')");
    const QString archive = f.root.filePath("a.VRX");
    ASSERT_TRUE(backup::saveDataFolderTo({f.data, f.temp}, archive).ok);
    f.store->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (2, 'RUS ANA')");
    // What a writer that died here left: the journal of Cereri as it is now.
    const QString journal = dbf::detail::Journal::pathIn(f.data);
    {
        QFile cereri(f.data + "/Cereri.dbf"), out(journal);
        ASSERT_TRUE(cereri.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        const QByteArray header = cereri.read(32);
        out.write(dbf::detail::encodeJournal({{"Cereri.dbf", cereri.size(), {{0, header}}}}));
    }

    TForm21 window(*f.session);
    window.chooseArchiveToLoad = [&] { return archive; };
    f.store->db().detach("Cereri");
    window.LoadBClick();
    EXPECT_TRUE(window.restored()) << f.lastText().toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    f.store->db().attach("Cereri", f.data + "/Cereri.dbf");
    f.store->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (3, 'NOU')");
    dbf::Query q(f.store->db(), "SELECT COUNT(*), MAX(NRCRT) FROM Cereri");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 2);
    EXPECT_EQ(q.integer(1), 3);
}

TEST(AutomaticBackup, DatedNamesAndTheOpenedArchive)
{
    SessionFixture f;
    const QString folder = f.root.filePath("Salvari");
    const QDate day(2023, 11, 5);
    QString target;
    ASSERT_TRUE(backup::automaticBackup({f.data, f.temp}, QString(), folder, day, &target).ok);
    // Day, month and year with leading zeros, then a counter from 0 that rises when the name is
    // taken, so a second backup on the same day does not overwrite the first.
    EXPECT_EQ(target, folder + "/05112023_0.VRX");
    ASSERT_TRUE(backup::automaticBackup({f.data, f.temp}, QString(), folder, day, &target).ok);
    EXPECT_EQ(target, folder + "/05112023_1.VRX");
    // in backup mode the copy goes into the opened archive
    const QString opened = f.root.filePath("lucru.VRX");
    ASSERT_TRUE(backup::automaticBackup({f.data, f.temp}, opened, folder, day, &target).ok);
    EXPECT_EQ(target, opened);
    EXPECT_TRUE(backup::listArchive(opened).has_value());
    // a folder that cannot be made: the error of the automatic backup
    QFile blocker(f.root.filePath("file.txt"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto failed = backup::automaticBackup({f.data, f.temp}, QString(), blocker.fileName() + "/sub", day);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.title, "Salvare automata");
    EXPECT_EQ(failed.message, "\rEroare la salvare!");
}
