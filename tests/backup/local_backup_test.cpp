/*
 * Runs buildArchive and restoreArchive on real files below a temporary folder and checks two
 * things each time: the result's flag and texts, and what is left on disk. A test fills the
 * folders it needs, makes the call, then compares snapshots of whole trees, so a stray, lost or
 * changed file fails it as surely as a wrong message. Archives to restore come either from the
 * project's own writer or, for damaged input, from hand-assembled bytes. The failure tests also
 * check that working folders are gone afterwards, or untouched if they held foreign files.
 */
#include "backup/local_backup.h"

#include "backup_test_support.h"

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
    fill(data(), {{"Cereri.dbf", "old rows"}, {"Extra.lst", "not in the archive"}, {"gol.lst", ""},
                  {"Sabloane/a.rtf", "{\\rtf1}"}});
    // The stale file must be gone from the exact snapshot of the safety folder below, which proves
    // that old safety copies are cleared and not mixed with new ones.
    fill(safety(), {{"from last time.dbf", "stale"}});
    const QString archive = archiveOf({{"Cereri.dbf", "new rows"}, {"Oameni.dbf", "members"}});
    QList<qint64> positions;

    const BackupResult r = restoreArchive(archive, data(), unpack(), safety(),
                                          [&](qint64 p, qint64) { positions.append(p); });
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_EQ(r.title, "Informatie");
    EXPECT_EQ(r.message, "Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !");
    // Two entries give three reports, 0 to 2.
    EXPECT_EQ(positions, QList<qint64>({0, 1, 2}));
    // Extra.lst leaves the data folder although the archive has nothing to replace it, while the
    // empty file and the subfolder stay where they are.
    EXPECT_EQ(snapshot(data()), (Tree{{"Cereri.dbf", "new rows"}, {"Oameni.dbf", "members"}, {"gol.lst", ""},
                                      {"Sabloane", "<dir>"}, {"Sabloane/a.rtf", "{\\rtf1}"}}));
    EXPECT_EQ(snapshot(safety()), (Tree{{"Cereri.dbf", "old rows"}, {"Extra.lst", "not in the archive"}}));
    EXPECT_FALSE(QFileInfo::exists(unpack()));
}

TEST_F(LocalBackupTest, RestoreReplacesAnEmptyFileOfTheSameName)
{
    // Empty files are not moved to the safety folder, so the incoming Motive.lst meets one still
    // in place and has to replace it.
    fill(data(), {{"Motive.lst", ""}, {"Cereri.dbf", "old"}});
    ASSERT_TRUE(restore(archiveOf({{"Motive.lst", "motiv 1"}})).ok);
    EXPECT_EQ(snapshot(data()), (Tree{{"Motive.lst", "motiv 1"}}));
}

// Whatever fails, and wherever, the data folder ends exactly as it was.
TEST_F(LocalBackupTest, FailedRestoreLeavesTheDataFolderAsItWas)
{
    const Tree before = {{"A.dbf", "old A"}, {"Z.lst", "old Z"}, {"gol.lst", ""}, {"Sub/x", "x"}};
    const Tree incoming = {{"A.dbf", "new A"}, {"B.dbf", "new B"}, {"C.dbf", "new C"}, {"gol.lst", "now full"}};
    const QByteArray good = readFile(archiveOf(incoming));

    // Hand-made archives begin with the number of entries, then the entries themselves. In the
    // path-name case a valid B.dbf precedes the bad entry, so the refusal must also leave no B.dbf
    // in the data folder.
    const struct {
        const char *what;
        QByteArray archive;
        std::function<void()> arrange;
    } cases[] = {
        {"archive cut short", good.left(good.size() - 3), {}},
        {"archive with no entries", le32(0), {}},
        {"archive with only an empty file", le32(1) + rawEntry("A.dbf", ""), {}},
        {"archive with a path name", le32(2) + rawEntry("B.dbf", "b") + rawEntry("../A.dbf", "escape"), {}},
        // The new A is already in place when B finds a folder in its way: A must go back.
        {"folder in the way of a new file", good, [&] { QDir().mkpath(QDir(data()).filePath("B.dbf")); }},
        {"folder in the way of the safety copy", good, [&] { QDir().mkpath(QDir(safety()).filePath("Z.lst")); }},
        {"safety folder is a file", good, [&] { writeFile(safety(), "a file"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(data()).removeRecursively();
        QDir(safety()).removeRecursively();
        // Needed when the safety path is a plain file, which removing a directory tree doesn't
        // take away.
        QFile::remove(safety());
        fill(data(), before);
        if (c.arrange)
            c.arrange();
        // Taken after arrange, so that a folder planted in the data folder, such as B.dbf, counts
        // as part of the state to be preserved.
        const Tree expected = snapshot(data());
        const QString archive = path("bad.VRX");
        writeFile(archive, c.archive);

        const BackupResult r = restore(archive);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.title, "Restaurare date");
        EXPECT_EQ(r.message, "Restaurare esuata!");
        EXPECT_FALSE(r.detail.isEmpty());
        EXPECT_EQ(snapshot(data()), expected);
        EXPECT_FALSE(QFileInfo::exists(unpack()));
    }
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
