#include "app/startup.h"
#include "backup/archive.h"
#include "backup/automatic_backup.h"
#include "core/embedded_files.h"
#include "core/file_utils.h"
#include "core/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fault_injection.h"
#include "qt_printers.h"

#include <csignal>

using namespace vatrix;

namespace {

// QCoreApplication keeps references to argc and argv, so they are static like the instance itself;
// all tests in the process share this one object.
QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "startup_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Must outlive the StartupSequence that uses its hooks, since they write to errors through this;
// the folders disappear with root when it is destroyed.
struct Installation {
    QTemporaryDir root;
    AppContext context;
    QStringList errors;
    Installation()
    {
        app();
        // Sends the desktop registration into the temporary folder instead of the user's own. The
        // variable belongs to the whole process, so the Installation created last decides where it
        // points.
        qputenv("XDG_DATA_HOME", root.filePath("xdg").toUtf8());
        context.programFolder = root.filePath("prog");
        context.localDataFolder = context.dataFolder = context.programFolder + "/Data";
        context.temporaryFolder = context.programFolder + "/Temp";
        context.systemFolder = root.filePath("sys");
        context.logUser = "PC - ion";
    }
    StartupHooks hooks()
    {
        StartupHooks h;
        // Title and text are joined with "|", so a test can compare the whole message as one
        // string.
        h.error = [this](const QString &title, const QString &text) { errors << title + "|" + text; };
        return h;
    }
};

}  // namespace

TEST(Startup, FreshInstallationPreparesTheDataFolder)
{
    Installation i;
    StartupSequence startup(i.context, i.hooks());
    startup.run({});
    const QString data = i.context.dataFolder;
    for (const char *file : {"Cereri.dbf", "Oameni.dbf", "Log.dbf", "Vatrix.set", "ModCerere.rtf", "Referat.rtf"})
        EXPECT_TRUE(QFile::exists(data + "/" + file)) << file;
    EXPECT_TRUE(QFile::exists(i.context.programFolder + "/ico1.ico"));
    EXPECT_EQ(startup.statusText(), "Lucru local.");
    // The version is written out here, not taken from kProgramVersion, so a new version number
    // means editing these expectations and the caption below.
    EXPECT_EQ(startup.settings().ReadSetting("SERVER", "Versiune"), "1.0029");
    EXPECT_EQ(startup.settings().ReadMachine("VER"), "1.0029");
    EXPECT_EQ(startup.settings().ReadSetting("INDEX", "NRCRT"), "1");
    EXPECT_EQ(StartupSequence::caption(), "Vatrix  ver.1.0029");
    EXPECT_TRUE(i.errors.isEmpty());
    // the archive type is registered for the desktop when no archive is given
    EXPECT_TRUE(QFile::exists(i.root.filePath("xdg/applications/vatrix.desktop")));
}

// A data folder made by an earlier build: its never-edited templates give way to this build's,
// the ones the office edited stay as they are.
TEST(Startup, TemplatesOfAnEarlierBuildAreReplacedUnlessEdited)
{
    Installation i;
    const QString data = i.context.dataFolder;
    ASSERT_TRUE(QDir().mkpath(data));
    QFile earlier(QStringLiteral(VATRIX_TEST_DATA_DIR "/Respingere-earlier-build.rtf"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = earlier.readAll();
    const QByteArray current = resourceBytes("Model", "Respingere");
    // If both builds had the same template, the comparison after the run would pass without any
    // replacement having taken place.
    ASSERT_NE(earlierBytes, current);
    // One appended group is enough to make the bytes differ from the earlier template, as an edit
    // in the office would.
    const QByteArray edited = earlierBytes + "{\\par Primaria VALEA MARE}";
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(data + "/" + name);
        // A failed ASSERT leaves only this lambda, not the test; it compiles here because the
        // lambda returns nothing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    write("Respingere.rtf", earlierBytes);
    write("Stabilire.rtf", edited);
    // the earlier build had the same version number: no step of a version change runs
    write("Vatrix.set", QByteArray("[SERVER]\r\nVersiune=") + kProgramVersion + "\r\n");

    StartupSequence startup(i.context, i.hooks());
    startup.run({});
    auto read = [&](const char *name) {
        QFile f(data + "/" + name);
        // A file that cannot be opened reads as empty, so a missing template fails the comparison
        // below.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Compared inside EXPECT_TRUE, so a failure does not print both documents in full.
    EXPECT_TRUE(read("Respingere.rtf") == current);
    EXPECT_TRUE(read("Stabilire.rtf") == edited);
    EXPECT_TRUE(i.errors.isEmpty());
}

TEST(Startup, IncompleteServerFolderIsReportedAndWorkStaysLocal)
{
    Installation i;
    const QString server = i.root.filePath("server");
    QDir().mkpath(server);
    // Opening for writing creates each table with zero bytes; the server folder holds these two
    // files and nothing else.
    for (const char *table : {"Cereri.dbf", "Oameni.dbf"})
        QFile(server + "/" + table).open(QIODevice::WriteOnly);
    {
        // The block ends the life of this Settings object before the startup sequence reads the
        // machine settings.
        Settings machine(i.context.dataFolder, i.context.programFolder, i.context.machineSettingsFile());
        QDir().mkpath(i.context.systemFolder);
        machine.WriteMachine("SERVER", server);
    }
    StartupSequence startup(i.context, i.hooks());
    startup.run({});
    // An ASSERT, because the next line reads errors[0] and must not run on an empty list.
    ASSERT_EQ(i.errors.size(), 1);
    EXPECT_EQ(i.errors[0], "Conectare server|Baza de date " + server
                               + "\rNU este accesibila sau este incompleta!\rVerificati conexiunea si baza si reporniti programul!");
    EXPECT_EQ(i.context.mode(), WorkMode::Local);
    EXPECT_EQ(startup.statusText(), "Lucru local.");
}

TEST(Startup, ServerFolderWithTheTablesGivesNetworkMode)
{
    Installation i;
    {
        // a first start prepares a data folder that then serves as the server
        StartupSequence first(i.context, i.hooks());
        first.run({});
        // The first PC's own data folder, complete after its run, is entered as the server in the
        // machine settings.
        first.settings().WriteMachine("SERVER", i.context.dataFolder);
    }
    Installation second;
    // Through the shared system folder the second PC finds the SERVER entry, while its own data
    // folder stays separate.
    second.context.systemFolder = i.context.systemFolder;
    StartupSequence startup(second.context, second.hooks());
    startup.run({});
    EXPECT_EQ(second.context.mode(), WorkMode::Network);
    EXPECT_EQ(startup.statusText(), "Lucru in retea: " + QDir::toNativeSeparators(i.context.dataFolder));
}

TEST(Startup, ArchiveOnTheCommandLineIsOpenedInAScratchCopy)
{
    Installation i;
    {
        StartupSequence first(i.context, i.hooks());
        first.run({});
        // This record exists only in the first installation, so finding it later proves that the
        // second one works on the archive's content.
        first.store().db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (7, 'POP ION')");
    }
    const QString archive = i.root.filePath("lucru.VRX");
    ASSERT_TRUE(backup::saveDataFolderTo({i.context.dataFolder, i.context.temporaryFolder}, archive).ok);

    Installation second;
    second.context.systemFolder = i.context.systemFolder;
    StartupSequence startup(second.context, second.hooks());
    startup.run({archive});
    EXPECT_EQ(second.context.mode(), WorkMode::Backup);
    // The run has replaced the context's data folder with one below the temporary folder, so work
    // on the archive does not touch the PC's own data.
    EXPECT_TRUE(second.context.dataFolder.startsWith(second.context.temporaryFolder + "/SAV"));
    // The file is named "lucru.VRX"; the status text shows the name in capitals.
    EXPECT_EQ(startup.statusText(), "Lucru in salvarea: LUCRU.VRX.");
    dbf::Query q(startup.store().db(), "SELECT SUBSEMN FROM Cereri");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "POP ION");

    // a damaged archive is not worked on
    QFile bad(i.root.filePath("bad.VRX"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x02\x00\x00\x00\x05\x00\x00\x00");
    // Closing writes the buffered content to disk before the run opens the file by its name.
    bad.close();
    Installation third;
    third.context.systemFolder = i.context.systemFolder;
    StartupSequence failing(third.context, third.hooks());
    // The failure reaches the caller as an exception, not through the error hook; any type derived
    // from std::exception satisfies the test.
    EXPECT_THROW(failing.run({bad.fileName()}), std::exception);
}

// What a killed run left in the temporary folder goes at the next start; the folder goes at the
// end of the run.
TEST(Startup, TheTemporaryFolderOfAKilledRunIsEmptiedAtTheNextStart)
{
    Installation i;
    const QString temp = i.context.temporaryFolder;
    const QString mark = temp + "/.in-use" + processTag(test::endedProcessId());
    for (const QString &file : {temp + "/TmpL226/Cerere0.rtf", temp + "/SaveRA0/Cereri.dbf", mark}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(test::writeAll(file, "left"));
    }
    StartupSequence startup(i.context, i.hooks());
    startup.run({});
    EXPECT_FALSE(QFileInfo::exists(temp + "/TmpL226/Cerere0.rtf"));
    EXPECT_FALSE(QFileInfo::exists(temp + "/SaveRA0"));
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_TRUE(QFileInfo::exists(temp + "/.in-use" + processTag())) << "this run marks it";
    startup.releaseTemporaryFolder();
    EXPECT_FALSE(QFileInfo::exists(temp));
}

// Another user's program, started from the same program folder, still works in it.
TEST(Startup, ATemporaryFolderThatARunningProgramUsesIsLeftAlone)
{
    Installation i;
    const QString temp = i.context.temporaryFolder;
    QProcess other;
    other.start("sleep", {"60"});
    ASSERT_TRUE(other.waitForStarted());
    const QString theirs = temp + "/.in-use" + processTag(other.processId());
    const QString work = temp + "/TmpL226/Cerere0.rtf";
    ASSERT_TRUE(QDir().mkpath(temp + "/TmpL226"));
    ASSERT_TRUE(test::writeAll(theirs, ""));
    ASSERT_TRUE(test::writeAll(work, "theirs"));
    {
        StartupSequence startup(i.context, i.hooks());
        startup.run({});
        EXPECT_EQ(test::readAll(work), "theirs");
        startup.releaseTemporaryFolder();
    }
    EXPECT_EQ(test::readAll(work), "theirs");
    EXPECT_TRUE(QFileInfo::exists(theirs));
    EXPECT_FALSE(QFileInfo::exists(temp + "/.in-use" + processTag()));
    other.kill();
    other.waitForFinished();
}

// A restore killed when the old files had left and the new ones not yet come: the next start
// puts the old ones back before anything reads (or creates) the tables.
TEST(Startup, ARestoreCutShortIsUndoneBeforeTheTablesAreOpened)
{
    Installation i;
    const QString data = i.context.dataFolder;
    {
        StartupSequence first(i.context, i.hooks());
        first.run({});
        first.store().db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'VECHI')");
    }
    Installation other;
    other.context.systemFolder = i.context.systemFolder;
    const QString archive = other.root.filePath("alta.VRX");
    {
        StartupSequence theirs(other.context, other.hooks());
        theirs.run({});
        theirs.store().db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'NOU')");
        ASSERT_TRUE(backup::saveDataFolderTo({other.context.dataFolder, other.root.filePath("t")}, archive).ok);
    }
    // The plan, then every file that leaves: the data folder holds none of its tables then.
    const qsizetype leaving = backup::archivableFiles(data).size() + QDir(data).entryList({"*.vxi"}, QDir::Files).size();
    const QString unpack = i.root.filePath("unpack");
    const QString safety = i.context.programFolder + "/DataBAK";
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this very folder
    EXPECT_EXIT(
        {
            qputenv("VATRIX_RESTORE_CRASH_AFTER", QByteArray::number(1 + leaving));
            backup::restoreArchive(archive, data, unpack, safety);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_FALSE(QFileInfo::exists(data + "/Cereri.dbf")) << "killed in the middle of the swap";

    StartupSequence again(i.context, i.hooks());
    again.run({});
    dbf::Query q(again.store().db(), "SELECT SUBSEMN FROM Cereri");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "VECHI");
    EXPECT_FALSE(q.next());
    EXPECT_FALSE(QFileInfo::exists(data + "/.vatrix-restore"));
}
