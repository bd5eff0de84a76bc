#include "core/file_utils.h"
#include "reports/report_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fault_injection.h"
#include "qt_printers.h"

using namespace vatrix;

TEST(FileUtils, TempFileNameSkipsNamesThatCannotBeDeleted)
{
    QTemporaryDir temp;
    EXPECT_EQ(TempFileName(temp.path(), "Lege", ".pdf"), temp.filePath("TmpL226/Lege0.pdf"));
    // a folder standing where Lege0.pdf would go cannot be removed as a file
    ASSERT_TRUE(QDir().mkpath(temp.filePath("TmpL226/Lege0.pdf/x")));
    EXPECT_EQ(TempFileName(temp.path(), "Lege", ".pdf"), temp.filePath("TmpL226/Lege1.pdf"));
    QFile old(temp.filePath("TmpL226/Lege1.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    EXPECT_EQ(TempFileName(temp.path(), "Lege", ".pdf"), temp.filePath("TmpL226/Lege1.pdf"));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("TmpL226/Lege1.pdf")));
}

TEST(FileUtils, PlainFileNameStaysInItsFolderAndIsANameWindowsCanHold)
{
    const struct {
        QString in, out;
    } cases[] = {
        {"Date_4540580v2.xml", "Date_4540580v2.xml"},
        {QString::fromUtf8("Cereri_Ţară 11_2026.csv"), QString::fromUtf8("Cereri_Ţară 11_2026.csv")},
        {"Date_/../../../x/Date_1v2.xml", "Date________x_Date_1v2.xml"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"a...b.rtf", "a_b.rtf"},
        {"C:\\Windows\\x.rtf", "C__Windows_x.rtf"},
        {"a<b>c:d\"e|f?g*h.xml", "a_b_c_d_e_f_g_h.xml"},
        {QString("A\r\n") + QChar(0x7f) + QChar(0x85) + QChar(0x2028) + "B.rtf", "A_____B.rtf"},
        {QString("A") + QChar(0) + "B.rtf", "A_B.rtf"},
        {"Date_4321 . .", "Date_4321"},
        {"AUX.rtf", "_AUX.rtf"},
        {"con", "_con"},
        {"Nul.tar.gz", "_Nul.tar.gz"},
        {"COM1 .xml", "_COM1 .xml"},
        {"LPT9", "_LPT9"},
        {"COM0.xml", "COM0.xml"},
        {"CONSTANTA.xml", "CONSTANTA.xml"},
        {"AUXILIAR.rtf", "AUXILIAR.rtf"},
        {"Date_CONv2.xml", "Date_CONv2.xml"},
    };
    QTemporaryDir temp;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const QString plain = plainFileName(c.in);
        EXPECT_EQ(plain, c.out);
        // joined to a folder, it names an entry of that very folder
        EXPECT_EQ(QFileInfo(QDir(temp.path()).filePath(plain)).absolutePath(), QDir(temp.path()).absolutePath());
        EXPECT_EQ(plainFileName(plain), plain);  // a plain name stays as it is
    }
}

TEST(FileUtils, FreshTempFolderIsEmptyAndDeleteFolderRemovesTrees)
{
    QTemporaryDir temp;
    const QString first = FreshTempFolder(temp.path(), "SAV");
    EXPECT_EQ(first, temp.filePath("SAV0"));
    QFile f(first + "/a.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // an existing folder is cleaned and reused
    EXPECT_EQ(FreshTempFolder(temp.path(), "SAV"), first);
    EXPECT_TRUE(QDir(first).isEmpty());
    ASSERT_TRUE(QDir().mkpath(first + "/sub/deeper"));
    EXPECT_TRUE(DeleteFolder(first));
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST(FileUtils, MoveByCopyKeepsTheSourceWhenTheTargetFails)
{
    QTemporaryDir temp;
    const QString source = temp.filePath("a.bin");
    QByteArray data(100000, 'x');
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    EXPECT_FALSE(MoveByCopy(source, temp.filePath("missing/dir/b.bin")));
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_FALSE(MoveByCopy(temp.filePath("none"), temp.filePath("b.bin")));
    EXPECT_TRUE(MoveByCopy(source, temp.filePath("b.bin")));
    EXPECT_FALSE(QFileInfo::exists(source));
    QFile b(temp.filePath("b.bin"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), data);
}

// Every replacing write under the faults that used to slip through: the target keeps its old
// bytes, the error names it, and no temporary file is left beside it.
namespace {

struct ReplaceCase {
    const char *name;
    qsizetype newSize;
};

void expectOldFileKept(const QString &folder, const QString &target, const QByteArray &old, bool ok, const QString &error)
{
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QFileInfo(target).fileName())) << error.toStdString();
    EXPECT_EQ(test::readAll(target), old);
    QStringList left = test::filesIn(folder);
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, QStringList{QFileInfo(target).fileName()});
}

}  // namespace

TEST(FileUtils, WriteFileAtomicallyKeepsTheOldFileOnAFullDisk)
{
    test::SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QByteArray old = "[INDEX]\r\nNRCRT=41\r\n";
    // 10 bytes: the write that a buffered file only attempts when it is closed
    for (const ReplaceCase c : {ReplaceCase{"small", 10}, ReplaceCase{"larger than the disk", 200000}}) {
        SCOPED_TRACE(c.name);
        const QString target = disk.filePath("Vatrix.set");
        ASSERT_TRUE(test::writeAll(target, old));
        disk.fill();
        QString error;
        const bool ok = writeFileAtomically(target, QByteArray(c.newSize, 'n'), &error);
        expectOldFileKept(disk.path(), target, old, ok, error);
        QFile::remove(disk.filePath("filler"));
        // once there is room again the same write goes through
        EXPECT_TRUE(writeFileAtomically(target, QByteArray(c.newSize > 50000 ? 1000 : c.newSize, 'n'), &error))
            << error.toStdString();
    }
}

TEST(FileUtils, ReplacingWritesFailingAtAnyWriteKeepTheOldFile)
{
    QTemporaryDir temp;
    const QString target = temp.filePath("Stat.xls");
    const QByteArray old(3000, 'o');
    const QByteArray fresh(100000, 'n');
    // the limit cuts the new file at several points: at its first byte, inside, just before its end
    for (const rlim_t limit : {rlim_t(0), rlim_t(4096), rlim_t(fresh.size() - 1)}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(test::writeAll(target, old));
        QString error;
        bool ok;
        {
            test::FileSizeLimit cut(limit);
            ok = writeFileAtomically(target, fresh, &error);
        }
        expectOldFileKept(temp.path(), target, old, ok, error);

        // the same through AtomicFile written in pieces, as the RTF output does
        bool pieces;
        {
            test::FileSizeLimit cut(limit);
            AtomicFile file(target);
            pieces = file.open();
            for (int i = 0; i < 10 && pieces; ++i)
                pieces = file.write(fresh.mid(i * 10000, 10000));
            pieces = pieces && file.commit();
            error = file.errorString();
        }
        expectOldFileKept(temp.path(), target, old, pieces, error);
    }
    QString error;
    ASSERT_TRUE(writeFileAtomically(target, fresh, &error)) << error.toStdString();
    EXPECT_EQ(test::readAll(target), fresh);
}

TEST(FileUtils, AtomicFileReplacesOnlyOnCommitAndKeepsThePermissions)
{
    QTemporaryDir temp;
    const QString target = temp.filePath("Referat.rtf");
    ASSERT_TRUE(test::writeAll(target, "old"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half of a new"));
        EXPECT_EQ(test::readAll(target), "old");
    }  // dropped without commit
    EXPECT_EQ(test::readAll(target), "old");
    EXPECT_EQ(test::filesIn(temp.path()), QStringList{"Referat.rtf"});
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("new "));
        ASSERT_TRUE(file.write(QByteArrayView("document")));
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_FALSE(file.write("more"));  // a committed file takes nothing more
    }
    EXPECT_EQ(test::readAll(target), "new document");
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(test::filesIn(temp.path()), QStringList{"Referat.rtf"});
    // a folder where the file should be: refused at open, the folder untouched
    ASSERT_TRUE(QDir(temp.path()).mkdir("Stat.xls"));
    AtomicFile onFolder(temp.filePath("Stat.xls"));
    EXPECT_FALSE(onFolder.open());
    EXPECT_TRUE(onFolder.errorString().contains("Stat.xls"));
    EXPECT_TRUE(QFileInfo(temp.filePath("Stat.xls")).isDir());
}

// A length known only at the end is written over its placeholder, whether the placeholder is
// still in the writer's buffer or already on the disk.
TEST(FileUtils, AtomicFileOverwritesWhatItHasWritten)
{
    QTemporaryDir temp;
    const QString target = temp.filePath("copie.VRX");
    AtomicFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("????head"));
    const QByteArray big(200000, 'b');  // pushes the start out to the disk
    ASSERT_TRUE(file.write(big));
    const qint64 tailAt = file.pos();
    EXPECT_EQ(tailAt, 8 + big.size());
    ASSERT_TRUE(file.write("????tail"));
    ASSERT_TRUE(file.overwrite(0, "HEAD"));       // on the disk
    ASSERT_TRUE(file.overwrite(tailAt, "TAIL"));  // in the buffer
    ASSERT_TRUE(file.write("!"));                 // goes on at the end, not after the patch
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_TRUE(test::readAll(target) == "HEADhead" + big + "TAILtail!");
}

TEST(FileUtils, MoveFileReplacingAcrossFileSystemsKeepsBothFilesOnAFullDisk)
{
    test::SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    QTemporaryDir elsewhere;  // another file system than the tmpfs: the rename cannot work
    const QString source = elsewhere.filePath("new.zip");
    const QByteArray fresh(200000, 'n');
    ASSERT_TRUE(test::writeAll(source, fresh));
    const QString target = disk.filePath("Data.vrx");
    ASSERT_TRUE(test::writeAll(target, "old archive"));
    QString error;
    const bool ok = moveFileReplacing(source, target, &error);
    expectOldFileKept(disk.path(), target, "old archive", ok, error);
    EXPECT_EQ(test::readAll(source), fresh);

    const QByteArray small(1000, 's');
    ASSERT_TRUE(test::writeAll(source, small));
    ASSERT_TRUE(moveFileReplacing(source, target, &error)) << error.toStdString();
    EXPECT_EQ(test::readAll(target), small);
    EXPECT_FALSE(QFileInfo::exists(source));
}

namespace {

// Every file below `folder` (hidden ones and those in subfolders too): name -> content.
QMap<QString, QByteArray> everythingIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), test::readAll(path));
    }
    return files;
}

}  // namespace

TEST(FileUtils, AFileSetTakesThePlaceOfThePreviousSetWhole)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("raport");
    const QMap<QString, QByteArray> before{{"R_1.txt", "vechi 1"}, {"R_2.txt", "vechi 2"}, {"R_3.txt", "vechi 3"},
                                           {"Altceva.txt", "al biroului"}};
    ASSERT_TRUE(QDir().mkpath(folder));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        ASSERT_TRUE(test::writeAll(folder + u'/' + it.key(), it.value()));

    FileSet set(folder);
    ASSERT_TRUE(set.open());
    ASSERT_TRUE(set.write("R_1.txt", "nou 1"));
    ASSERT_TRUE(set.write("R_2.txt", "nou 2"));
    // written, not yet in place: the folder shows the previous set only
    EXPECT_EQ(test::filesIn(folder), QStringList(before.keys()));
    EXPECT_EQ(test::readAll(folder + "/R_1.txt"), "vechi 1");
    ASSERT_TRUE(set.commit({"R_1.txt", "R_2.txt", "R_3.txt"})) << set.errorString().toStdString();
    // the third file of the previous set goes with it; the office's own file stays; no scratch left
    EXPECT_EQ(everythingIn(folder), (QMap<QString, QByteArray>{{"R_1.txt", "nou 1"}, {"R_2.txt", "nou 2"},
                                                               {"Altceva.txt", "al biroului"}}));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);

    // what a set killed half way left is cleared by the next set in the folder; a live one's stays
    const QString killed = folder + "/.vatrix-set-" + processTag(test::endedProcessId()) + "Ab12Cd";
    const QString live = folder + "/.vatrix-set-" + processTag() + "Zz99Yy";
    ASSERT_TRUE(QDir().mkpath(killed + "/.vechi") && QDir().mkpath(live));
    ASSERT_TRUE(test::writeAll(killed + "/R_1.txt", "pe jumatate"));
    {
        FileSet next(folder);
        ASSERT_TRUE(next.open());
    }
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(live));
    ASSERT_TRUE(QDir(live).removeRecursively());

    // a set dropped before its commit leaves the folder as it found it
    {
        FileSet dropped(folder);
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write("R_1.txt", "abandonat"));
    }
    EXPECT_EQ(test::readAll(folder + "/R_1.txt"), "nou 1");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);

    // a folder where a file of the new set goes: refused at the commit, the previous set put back
    ASSERT_TRUE(QDir(folder).mkdir("R_3.txt"));
    {
        FileSet blocked(folder);
        ASSERT_TRUE(blocked.open());
        ASSERT_TRUE(blocked.write("R_1.txt", "x"));
        ASSERT_TRUE(blocked.write("R_3.txt", "y"));
        EXPECT_FALSE(blocked.commit({"R_1.txt", "R_2.txt"}));
        EXPECT_TRUE(blocked.errorString().contains("R_3.txt")) << blocked.errorString().toStdString();
    }
    EXPECT_EQ(everythingIn(folder), (QMap<QString, QByteArray>{{"R_1.txt", "nou 1"}, {"R_2.txt", "nou 2"},
                                                               {"Altceva.txt", "al biroului"}}));
}

// The disk fills up while the files are written, at every point in turn: the previous set stays
// byte for byte, and nothing of the new one is left.
TEST(FileUtils, AFileSetOnADiskThatFillsUpKeepsThePreviousSet)
{
    test::SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QString folder = disk.filePath("F2201");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList previous;
    for (int n = 1; n <= 4; ++n) {
        previous << QStringLiteral("F_%1.xml").arg(n);
        ASSERT_TRUE(test::writeAll(folder + u'/' + previous.last(), QByteArray(20000, char('a' + n))));
    }
    const QMap<QString, QByteArray> before = everythingIn(folder);
    const QByteArray page(4096, 'n');
    bool done = false;
    int failures = 0;
    for (qint64 room = 0; room <= 48 * 4096 && !done; room += 4096) {
        disk.fill();
        QFile filler(disk.filePath("filler"));
        ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - room)));
        bool ok = false;
        QString error;
        {
            FileSet set(folder);
            ok = set.open();
            for (int n = 1; ok && n <= 4; ++n)
                ok = set.write(QStringLiteral("F_%1.xml").arg(n), page.repeated(5));
            ok = ok && set.commit(previous);
            error = set.errorString();
        }
        if (!ok) {
            ++failures;
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(everythingIn(folder), before) << "with " << room << " bytes of room: " << error.toStdString();
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), previous);
        } else {
            done = true;
            EXPECT_EQ(everythingIn(folder).keys(), previous);
            EXPECT_EQ(test::readAll(folder + "/F_3.xml"), page.repeated(5));
        }
        QFile::remove(disk.filePath("filler"));
    }
    EXPECT_TRUE(done) << "the set never had room";
    EXPECT_GT(failures, 10) << "the disk never filled up in the middle of the set";
}

// A document written beside its target names the process that writes it, so that what a killed
// process leaves can be told from another's write under way.
TEST(FileUtils, TemporaryFilesNameTheirProcessAndOnlyThoseOfEndedProcessesAreRemoved)
{
    QTemporaryDir dir;
    {
        AtomicFile file(dir.filePath("Vatrix.set"));
        ASSERT_TRUE(file.open());
        const QStringList names = test::filesIn(dir.path());
        ASSERT_EQ(names.size(), 1);
        EXPECT_TRUE(names[0].startsWith("Vatrix.set" + QStringLiteral(".") + processTag())) << names[0].toStdString();
        EXPECT_TRUE(isTemporaryFileName(names[0]));
        EXPECT_FALSE(leftByEndedProcess(names[0])) << "this process runs";
    }
    QProcess running;
    running.start("sleep", {"30"});
    ASSERT_TRUE(running.waitForStarted());
    const qint64 ended = test::endedProcessId();
    const struct {
        QString name;
        bool removed;
    } cases[] = {
        {"Vatrix.set." + processTag(ended) + "12.tmp", true},
        {"Cereri.dbf." + processTag(ended) + "7.tmp", true},
        {"vatrix-cli-" + processTag(ended) + "Ab12Cd", true},  // a folder, with what is in it
        {"Vatrix.set." + processTag(running.processId()) + "3.tmp", false},
        {"Vatrix.set." + processTag() + "4.tmp", false},
        {"Vatrix.set." + QStringLiteral("~ALTPC_%1_").arg(ended) + "5.tmp", false},  // cannot be told from here
        {"Vatrix.set.123456.tmp", false},                           // says nobody
        {"Luni.lst", false},
    };
    for (const auto &c : cases) {
        if (c.name.startsWith("vatrix-cli-"))
            ASSERT_TRUE(QDir().mkpath(dir.filePath(c.name + "/verify/x")));
        else
            ASSERT_TRUE(test::writeAll(dir.filePath(c.name), "x"));
    }
    EXPECT_EQ(removeLeftoversOfEndedProcesses(dir.path(), {"*.tmp", "vatrix-cli-*"}), 3);
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.removed) << c.name.toStdString();
    running.kill();
    running.waitForFinished();
}

TEST(FileUtils, FolderAcceptsNewFilesSaysWhyNot)
{
    QTemporaryDir dir;
    EXPECT_TRUE(folderAcceptsNewFiles(dir.path()));
    EXPECT_TRUE(test::filesIn(dir.path()).isEmpty()) << "the probe is gone";
    QString why;
    EXPECT_FALSE(folderAcceptsNewFiles(dir.filePath("missing"), &why));
    EXPECT_TRUE(why.contains(QDir::toNativeSeparators(dir.filePath("missing")))) << why.toStdString();
}
