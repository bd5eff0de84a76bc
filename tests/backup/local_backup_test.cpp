#include "backup/local_backup.h"

#include "backup_test_support.h"
#include "fault_injection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vatrix::backup;
using namespace vatrix::backup::testing;

namespace {

using Tree = QMap<QString, QByteArray>;

// A dBase header long enough to carry the production-index flag (byte 28).
QByteArray tableWithIndexFlag(const QByteArray &rows)
{
    // Rows start at offset 32, so mid(32) later compares the rows alone, unaffected by a change to
    // the flag.
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[28] = 0x01;
    return bytes + rows;
}

// GoogleTest builds a new fixture for each test, so each starts with its own empty root, which
// QTemporaryDir deletes at the end. The folder helpers only compute paths; nothing exists there
// until a test or the code under test creates it.
class LocalBackupTest : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return QDir(root.path()).filePath(relative); }
    QString data() const { return path("Data"); }
    QString unpack() const { return path("Temp/GMT0"); }
    QString safety() const { return path("DataBAK"); }
    QString staging() const { return path("Temp/SaveRA0"); }

    // Adds to what the folder already holds and overwrites files of the same name. An empty tree
    // still creates the folder, and a key such as "Sabloane/a.rtf" creates its subfolder. Don't
    // pass a snapshot that contains folders: "<dir>" would be written as file content.
    void fill(const QString &folder, const Tree &files)
    {
        QDir().mkpath(folder);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(QDir(folder).filePath(it.key()), it.value());
    }

    // An archive made by our own writer from the given files.
    QString archiveOf(const Tree &files)
    {
        // The counter gives each call its own pair, source1 with a1.VRX, then source2 with a2.VRX,
        // so files of an earlier archive can't slip into a later one.
        const QString source = path(QStringLiteral("source%1").arg(++archives));
        fill(source, files);
        const QString archive = path(QStringLiteral("a%1.VRX").arg(archives));
        if (!writeArchive(source, archive))
            qFatal("cannot write test archive");
        return archive;
    }

    BackupResult restore(const QString &archive) { return restoreArchive(archive, data(), unpack(), safety()); }

    QTemporaryDir root;
    int archives = 0;
};

// Does to a staged table what the table engine's production-index removal does.
struct RecordingIndexDrop {
    QStringList calls;
    void operator()(const QString &table)
    {
        calls.append(table);
        QFile f(table);
        // ReadWrite keeps the existing content, whereas WriteOnly alone would truncate the table
        // before the single byte is written.
        if (f.open(QIODevice::ReadWrite) && f.seek(28))
            f.write(QByteArray(1, '\0'));
        const QFileInfo info(table);
        // Both spellings are tried because file names may be case-sensitive: the test data has
        // Cereri.mdx as well as OAMENI.MDX.
        QFile::remove(info.dir().filePath(info.completeBaseName() + ".mdx"));
        QFile::remove(info.dir().filePath(info.completeBaseName() + ".MDX"));
    }
};

TEST_F(LocalBackupTest, BuildArchiveDropsIndexesOfTheStagedTablesOnlyAndRemovesTheStagingFolder)
{
    // Mixes both letter cases of table and index, a file that is no table, an empty file and a
    // subfolder, so the archive's contents show which kinds are taken.
    const Tree original = {
        {"Cereri.dbf", tableWithIndexFlag(tableLikeBytes(20'000, 1))},
        {"Cereri.mdx", "index pages"},
        {"OAMENI.DBF", tableWithIndexFlag("rows")},
        {"OAMENI.MDX", "index pages"},
        {"Vatrix.set", "[INDEX]\r\n"},
        {"gol.lst", ""},
        {"Sabloane/vechi.rtf", "{\\rtf1}"},
    };
    fill(data(), original);
    RecordingIndexDrop drop;
    QStringList phases;
    const QString target = path("copie.VRX");

    // std::ref makes the calls land in this object; a copy would collect them in its own list and
    // leave drop.calls empty.
    const BackupResult r = buildArchive(data(), target, staging(), std::ref(drop),
                                        [&](const QString &caption) { phases.append(caption); });
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_EQ(phases, QStringList({"Pregatesc datele...", "Salvez datele..."}));
    EXPECT_EQ(drop.calls, QStringList({QDir(staging()).filePath("Cereri.dbf"), QDir(staging()).filePath("OAMENI.DBF")}));
    EXPECT_FALSE(QFileInfo::exists(staging()));
    // A snapshot lists folders too, so the subfolder needs its own entry before the trees can
    // match.
    Tree untouched = original;
    untouched.insert("Sabloane", "<dir>");
    EXPECT_EQ(snapshot(data()), untouched);

    ASSERT_TRUE(unpackArchive(target, path("out")));
    const Tree unpacked = snapshot(path("out"));
    // The indexes went with the drop, while the empty file and the subfolder's content are not
    // archived. QMap returns its keys sorted, so the order of entries in the archive doesn't
    // matter here.
    EXPECT_EQ(unpacked.keys(), QStringList({"Cereri.dbf", "OAMENI.DBF", "Vatrix.set"}));
    EXPECT_EQ(unpacked["Cereri.dbf"].at(28), '\0');
    EXPECT_EQ(unpacked["Cereri.dbf"].mid(32), original["Cereri.dbf"].mid(32));
}

TEST_F(LocalBackupTest, BuildArchiveFailuresSayWhyAndLeaveNoStagingBehind)
{
    // Nothing to save: only an empty file.
    fill(data(), {{"gol.lst", ""}});
    BackupResult r = buildArchive(data(), path("x.VRX"), staging());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "Salvare");
    EXPECT_EQ(r.message, "Nu pot scrie pe harddisk!!");
    EXPECT_FALSE(QFileInfo::exists(staging()));
    EXPECT_FALSE(QFileInfo::exists(path("x.VRX")));

    // The target cannot be written: the message names it.
    fill(data(), {{"Cereri.dbf", "rows"}});
    // The data folder now has a non-empty file, so the failure comes from the target, whose parent
    // folder doesn't exist.
    const QString target = path("no such folder/x.VRX");
    r = buildArchive(data(), target, staging());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "Salvare");
    EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(target))) << r.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(staging()));

    // A staging folder that already holds something is not ours to fill or delete.
    fill(staging(), {{"someone else's.txt", "keep"}});
    r = buildArchive(data(), path("y.VRX"), staging());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Nu pot scrie pe harddisk!!");
    EXPECT_EQ(snapshot(staging()), (Tree{{"someone else's.txt", "keep"}}));
}

TEST_F(LocalBackupTest, RestoreReplacesTheDataFilesAndKeepsThePreviousOnesInTheSafetyFolder)
{
    const Tree oldTables = programTables();
    const Tree newTables = programTables("NOU");
    Tree before = oldTables;
    before.insert({{"Extra.lst", "not in the archive"}, {"gol.lst", ""}, {"Sabloane/a.rtf", "{\\rtf1}"},
                   // an index of the old table, and another PC's settings write under way
                   {"Cereri.dbf.NRCRT.vxi", "index"}, {"Vatrix.set.~altpc_7_1.tmp", "theirs"}});
    fill(data(), before);
    fill(safety(), {{"from last time.dbf", "stale"}, {"Sub/kept.txt", "kept"}});
    Tree incoming = newTables;
    incoming.insert("Luni.lst", "11.2026\r\n");
    const QString archive = archiveOf(incoming);
    QList<qint64> positions;

    const BackupResult r = restoreArchive(archive, data(), unpack(), safety(),
                                          [&](qint64 p, qint64) { positions.append(p); });
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_EQ(r.title, "Informatie");
    EXPECT_EQ(r.message, "Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !");
    EXPECT_EQ(positions, QList<qint64>({0, 1, 2, 3, 4}));
    Tree after = incoming;
    after.insert({{"gol.lst", ""}, {"Sabloane", "<dir>"}, {"Sabloane/a.rtf", "{\\rtf1}"}, {"Vatrix.set.~altpc_7_1.tmp", "theirs"}});
    EXPECT_EQ(snapshot(data()), after);
    Tree kept = oldTables;
    kept.insert({{"Extra.lst", "not in the archive"}, {"Sub", "<dir>"}, {"Sub/kept.txt", "kept"}});
    EXPECT_EQ(snapshot(safety()), kept);
    EXPECT_FALSE(QFileInfo::exists(unpack()));
}

TEST_F(LocalBackupTest, RestoreReplacesAnEmptyFileOfTheSameName)
{
    Tree before = programTables();
    before.insert("Motive.lst", "");
    fill(data(), before);
    Tree incoming = programTables("NOU");
    incoming.insert("Motive.lst", "motiv 1");
    ASSERT_TRUE(restore(archiveOf(incoming)).ok);
    EXPECT_EQ(snapshot(data()), incoming);
}

// A Cereri of an earlier version lacks the fields the upgrade at the next start adds.
TEST_F(LocalBackupTest, RestoreTakesTheTablesOfAnEarlierVersion)
{
    fill(data(), programTables());
    QList<vatrix::dbf::FieldSpec> earlier;
    for (const auto &f : vatrix::applicationsTableFields())
        if (!QStringList({"TARIF", "TITG", "CNPG", "TITE", "CNPE", "TITT", "CNPT", "VALMAX"}).contains(f.name))
            earlier << f;
    earlier << vatrix::dbf::Char("TITULAR", 32);
    QTemporaryDir made;
    QString error;
    ASSERT_TRUE(vatrix::dbf::createTable(made.filePath("Cereri.dbf"), earlier, &error)) << error.toStdString();
    Tree incoming = programTables();
    incoming["Cereri.dbf"] = readFile(made.filePath("Cereri.dbf"));
    const BackupResult r = restore(archiveOf(incoming));
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_EQ(snapshot(data()), incoming);
}

// Whatever fails, and wherever, the data folder and the safety folder end exactly as they were,
// and the message says what happened.
TEST_F(LocalBackupTest, FailedRestoreLeavesTheDataFolderAndTheSafetyFolderAsTheyWere)
{
    const Tree tables = programTables("NOU");
    const Tree before = [] {
        Tree t = programTables();
        t.insert({{"Z.lst", "old Z"}, {"gol.lst", ""}, {"Sub/x", "x"}});
        return t;
    }();
    Tree incoming = tables;
    incoming.insert({{"B.lst", "new B"}, {"gol.lst", "now full"}});
    const QByteArray good = readFile(archiveOf(incoming));
    // The good archive with one more entry after its own.
    auto withEntry = [&](const QByteArray &entry) { return le32(incoming.size() + 1) + good.mid(4) + entry; };

    auto withCereri = [&](const QByteArray &cereri) {
        return rawArchive({{"Cereri.dbf", cereri}, {"Oameni.dbf", tables["Oameni.dbf"]}, {"Log.dbf", tables["Log.dbf"]}});
    };
    auto tableOf = [](const QList<vatrix::dbf::FieldSpec> &fields) {
        QTemporaryDir made;
        QString error;
        if (!vatrix::dbf::createTable(made.filePath("t.dbf"), fields, &error))
            qFatal("%s", qPrintable(error));
        return readFile(made.filePath("t.dbf"));
    };
    QByteArray moreRecordsThanBytes = tables["Cereri.dbf"];
    moreRecordsThanBytes[4] = 5;  // the header's record count
    QList<vatrix::dbf::FieldSpec> membersWithoutKey = vatrix::membersTableFields();
    membersWithoutKey.removeAt(1);  // NRCRT, the link to the application
    QList<vatrix::dbf::FieldSpec> logWithTextKey = vatrix::logTableFields();
    logWithTextKey[0] = vatrix::dbf::Char("IDLOG", 10);

    const struct {
        const char *what;
        QByteArray archive;
        const char *reason;  // part of the detail that names the fault
        std::function<void()> arrange;
    } cases[] = {
        {"archive cut short", good.left(good.size() - 3), "deteriorata", {}},
        {"archive with no entries", le32(0), "nu contine niciun fisier", {}},
        {"archive with only an empty file", le32(1) + rawEntry("A.dbf", ""), "lipseste tabela Cereri.dbf", {}},
        {"archive with a path name", le32(2) + rawEntry("B.dbf", "b") + rawEntry("../A.dbf", "escape"), "nepermis", {}},
        {"bytes after the last entry", good + "x", "octeti in plus", {}},
        {"Cereri twice, the second tiny", withEntry(rawEntry("Cereri.dbf", "tiny")), "apare de doua ori", {}},
        {"Cereri twice in other case", withEntry(rawEntry("CERERI.DBF", "tiny")), "apare de doua ori", {}},
        {"no Cereri", rawArchive({{"Oameni.dbf", tables["Oameni.dbf"]}, {"Log.dbf", tables["Log.dbf"]}}), "lipseste tabela Cereri.dbf", {}},
        {"Cereri header counts records the file lacks", withCereri(moreRecordsThanBytes), "antetul declara 5 inregistrari", {}},
        {"Cereri cut in its field list", withCereri(tables["Cereri.dbf"].left(200)), "Cereri.dbf", {}},
        {"Cereri longer than its header says", withCereri(tables["Cereri.dbf"] + QByteArray(300, ' ')), "octeti in plus", {}},
        {"Oameni without its link to Cereri",
         rawArchive({{"Cereri.dbf", tables["Cereri.dbf"]}, {"Oameni.dbf", tableOf(membersWithoutKey)}, {"Log.dbf", tables["Log.dbf"]}}),
         "lipseste campul NRCRT", {}},
        {"Log with a text key",
         rawArchive({{"Cereri.dbf", tables["Cereri.dbf"]}, {"Oameni.dbf", tables["Oameni.dbf"]}, {"Log.dbf", tableOf(logWithTextKey)}}),
         "campul IDLOG", {}},
        {"a table journal in the archive", withEntry(rawEntry("Vatrix.jnl", "journal")), "fisier de lucru", {}},
        {"another table that is not one", withEntry(rawEntry("Vechi.dbf", "not a table")), "Vechi.dbf", {}},
        // The first files are in place when B.lst finds a folder in its way.
        {"folder in the way of a new file", good, "B.lst", [&] { QDir().mkpath(QDir(data()).filePath("B.lst")); }},
        {"folder in the way of the safety copy", good, "Z.lst", [&] { QDir().mkpath(QDir(safety()).filePath("Z.lst")); }},
        {"safety folder is a file", good, "nu este un folder", [&] {
             QDir(safety()).removeRecursively();
             writeFile(safety(), "a file");
         }},
    };
    for (const bool safetyExists : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (safetyExists ? ", safety folder there" : ", no safety folder"));
            QDir(data()).removeRecursively();
            QDir(safety()).removeRecursively();
            QFile::remove(safety());
            fill(data(), before);
            if (safetyExists)
                fill(safety(), {{"from last time.dbf", "stale"}});
            if (c.arrange)
                c.arrange();
            const Tree expected = snapshot(data());
            const Tree expectedSafety = snapshot(safety());
            const bool safetyWasThere = QFileInfo::exists(safety());
            const QString archive = path("bad.VRX");
            writeFile(archive, c.archive);

            const BackupResult r = restore(archive);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.title, "Restaurare date");
            EXPECT_EQ(r.message, "Restaurare esuata!");
            EXPECT_TRUE(r.detail.contains(QString::fromUtf8(c.reason))) << r.detail.toStdString();
            EXPECT_TRUE(r.detail.contains("Datele din " + QDir::toNativeSeparators(data()) + " nu au fost schimbate."))
                << r.detail.toStdString();
            EXPECT_EQ(snapshot(data()), expected);
            EXPECT_EQ(snapshot(safety()), expectedSafety);
            EXPECT_EQ(QFileInfo::exists(safety()), safetyWasThere) << "no empty safety folder is left behind";
            EXPECT_FALSE(QFileInfo::exists(unpack()));
        }
    }
}

// A full disk while the new files or the safety copy are written leaves everything as it was.
TEST_F(LocalBackupTest, AFullDiskFailsTheRestoreBeforeAnyFileMoves)
{
    vatrix::test::SmallDisk disk(512);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    Tree incoming = programTables("NOU");
    incoming.insert("Scan.pdf", randomBytes(300'000, 11));  // does not compress
    const QString archive = archiveOf(incoming);
    const Tree before = programTables();

    const struct {
        const char *what;
        QString dataFolder;
        QString safetyFolder;
    } cases[] = {
        {"data folder on the full disk", disk.filePath("Data"), safety()},
        {"safety folder on the full disk", data(), disk.filePath("DataBAK")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(c.dataFolder).removeRecursively();
        fill(c.dataFolder, before);
        if (c.dataFolder == data())
            writeFile(QDir(c.dataFolder).filePath("Scan.pdf"), randomBytes(300'000, 12));  // so the safety copy is large
        fill(c.safetyFolder, {{"from last time.dbf", "stale"}});
        disk.fill();
        const Tree expected = snapshot(c.dataFolder);
        const Tree expectedSafety = snapshot(c.safetyFolder);

        const BackupResult r = restoreArchive(archive, c.dataFolder, unpack(), c.safetyFolder);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Restaurare esuata!");
        EXPECT_TRUE(r.detail.contains("nu au fost schimbate")) << r.detail.toStdString();
        EXPECT_EQ(snapshot(c.dataFolder), expected);
        EXPECT_EQ(snapshot(c.safetyFolder), expectedSafety);
        QFile::remove(disk.filePath("filler"));
        QDir(c.safetyFolder).removeRecursively();
    }
}

// What the program shows from the backup window: the folder that cannot be written, not a
// program that holds the data.
TEST_F(LocalBackupTest, ARestoreIntoAReadOnlyFolderSaysSoAndChangesNothing)
{
    vatrix::test::SmallDisk disk(512);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QString data = disk.filePath("Data");
    fill(data, programTables());
    ASSERT_TRUE(disk.makeReadOnly());
    const Tree before = snapshot(data);

    const BackupResult r = restoreArchive(archiveOf(programTables("NOU")), data, unpack(), safety());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.text().startsWith("Restaurare esuata!\rNu pot scrie in folderul " + QDir::toNativeSeparators(data) + ": "))
        << r.text().toStdString();
    EXPECT_TRUE(r.text().endsWith("\rDatele din " + QDir::toNativeSeparators(data) + " nu au fost schimbate."))
        << r.text().toStdString();
    EXPECT_EQ(snapshot(data), before);
    EXPECT_FALSE(QFileInfo::exists(safety())) << "no empty safety folder";
}

// Working folders are emptied or removed afterwards, so anything that is not plainly ours is refused.
TEST_F(LocalBackupTest, RestoreRefusesWorkingFoldersThatAreNotItsOwn)
{
    fill(data(), {{"A.dbf", "old"}});
    fill(unpack(), {{"keep.txt", "not ours"}});
    const QString archive = archiveOf({{"A.dbf", "new"}});
    BackupResult r = restore(archive);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "Incarcare date");
    EXPECT_EQ(r.message, "\rNu pot scrie pe harddisk!");
    EXPECT_EQ(snapshot(unpack()), (Tree{{"keep.txt", "not ours"}}));

    // The first pair unpacks into the data folder itself. The second names the data folder as the
    // safety folder but spells it with "/.", which a plain comparison of strings would miss. It
    // uses GMT1 because GMT0 still holds keep.txt and would be refused for that reason.
    for (const auto &[unpackFolder, safetyFolder] : {std::pair(data(), safety()), std::pair(path("GMT1"), data() + "/.")}) {
        r = restoreArchive(archive, data(), unpackFolder, safetyFolder);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Restaurare esuata!");
    }
    EXPECT_EQ(snapshot(data()), (Tree{{"A.dbf", "old"}}));

    // An empty data folder as the staging folder would be removed with it.
    QDir().mkpath(path("Empty"));
    // Being empty, the folder isn't caught by the refusal of staging folders that hold something.
    // Having nothing to save makes the call fail anyway, so the check that the folder still exists
    // is the one that matters.
    EXPECT_FALSE(buildArchive(path("Empty"), path("x.VRX"), path("Empty")).ok);
    EXPECT_TRUE(QFileInfo(path("Empty")).isDir());
}

}  // namespace
