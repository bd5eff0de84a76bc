// The settings files under faults: a full disk, an oversized file, a frozen lock holder.
#include "core/ini_file.h"
#include "core/platform/file_lock.h"
#include "core/platform/lock_wait.h"
#include "core/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "fault_injection.h"
#include "qt_printers.h"

using namespace vatrix;

namespace {

// Tests change a key in one section and use the others to prove that a write did not lose its
// neighbours.
const QByteArray kSettings = "[CONST]\r\nLUNA=202611\r\n[INDEX]\r\nNRCRT=41\r\nNROM=120\r\n[PRIMARIA]\r\nNUME=Comuna Test\r\n";

}  // namespace

// Fills the disk after the file exists, so that only the replacing write runs out of room.
TEST(SettingsSafety, AWriteOnAFullDiskFailsAndKeepsEverySection)
{
    test::SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(test::writeAll(disk.filePath("Vatrix.set"), kSettings));
    Settings settings(disk.path(), disk.path(), disk.filePath("machine.ini"));
    disk.fill();
    // Caught by hand instead of with EXPECT_THROW, because the message must also name the file
    // that could not be written.
    try {
        settings.WriteSetting("CONST", "LUNA", "202612");
        ADD_FAILURE() << "a write on a full disk reported success";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Vatrix.set")) << e.what();
    }
    EXPECT_EQ(test::readAll(disk.filePath("Vatrix.set")), kSettings);
    // With room again, the same Settings object must succeed: a failed write may not leave it in a
    // broken state.
    QFile::remove(disk.filePath("filler"));
    settings.WriteSetting("CONST", "LUNA", "202612");
    EXPECT_EQ(settings.ReadSetting("CONST", "LUNA"), "202612");
    EXPECT_EQ(settings.ReadSetting("INDEX", "NROM"), "120");
}

TEST(SettingsSafety, AFileBeyondTheBoundIsRefusedWithAMessageAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vatrix.set");
    struct Case {
        qint64 size;
        bool accepted;
    };
    // The bound is inclusive: exactly kMaxSize is accepted and one byte more is refused. The last
    // case, 50331648 bytes, lies far beyond it.
    for (const Case c : {Case{IniFile::kMaxSize, true}, Case{IniFile::kMaxSize + 1, false}, Case{48 * 1024 * 1024, false}}) {
        SCOPED_TRACE(c.size);
        QByteArray bytes = kSettings;
        bytes += "[REMEMBERED]\r\nX=";
        // Pads the file to the exact size, leaving 2 bytes for the closing CR LF. The text before
        // the padding takes 97 bytes, so the 48 MiB case gets 50331648 - 97 - 2 = 50331549
        // letters.
        bytes += QByteArray(c.size - bytes.size() - 2, 'x');
        bytes += "\r\n";
        ASSERT_EQ(bytes.size(), c.size);
        ASSERT_TRUE(test::writeAll(path, bytes));
        IniFile ini(path);
        QString error;
        if (c.accepted) {
            EXPECT_EQ(ini.read("INDEX", "NRCRT"), "41");
            // "42" is as long as "41", so the file stays exactly at the bound after this write.
            EXPECT_TRUE(ini.write("INDEX", "NRCRT", "42", &error)) << error.toStdString();
            continue;
        }
        // A refused read throws instead of returning empty text, so an oversized file cannot pass
        // for one without the key. IniFile's write reports the same message through error, and
        // Settings turns it into an exception.
        try {
            ini.read("INDEX", "NRCRT");
            ADD_FAILURE() << "an oversized file was read";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Vatrix.set este prea mare")) << e.what();
        }
        EXPECT_FALSE(ini.write("INDEX", "NRCRT", "42", &error));
        EXPECT_TRUE(error.contains("Vatrix.set este prea mare")) << error.toStdString();
        EXPECT_EQ(QFileInfo(path).size(), c.size);
        Settings settings(dir.path(), dir.path(), dir.filePath("machine.ini"));
        EXPECT_THROW(settings.WriteSetting("INDEX", "NRCRT", "42"), std::runtime_error);
    }
}

// A process that took the settings lock and then froze (SIGSTOP): the others wait a bounded time,
// ask the handler, and give up without writing, or go on once the holder is gone.
TEST(SettingsSafety, AFrozenLockHolderMakesTheWaitEndAndAsk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vatrix.set");
    ASSERT_TRUE(test::writeAll(path, kSettings));
    // The holder sends one byte once it has the lock. Until then the read below blocks, so the
    // writes cannot run ahead of the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        platform::FileLock lock;
        if (!lock.lockExclusive(path, nullptr))
            _exit(1);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(2);
        // A stopped process stays alive and keeps its lock, unlike one that exits.
        raise(SIGSTOP);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);

    // A short wait, in force for the whole process, so that each timeout comes after a fifth of a
    // second.
    platform::SetLockWaitMilliseconds(200);
    QStringList asked;
    bool keepWaiting = false;
    // The answer decides what follows a timeout: false abandons the write, true waits again. The
    // lambda refers to local variables, so it must be removed before the test returns.
    platform::SetLockTimeoutHandler([&](const QString &resource) {
        asked << resource;
        if (keepWaiting) {
            // the clerk answers "Da" after the frozen PC was switched off
            kill(holder, SIGKILL);
            // SIGKILL also ends a stopped process. Collecting it here makes sure that it is gone,
            // and its lock with it, before the wait resumes.
            waitpid(holder, nullptr, 0);
        }
        return keepWaiting;
    });

    IniFile ini(path);
    QString error;
    // With the answer no, the handler is asked once, receives the bare file name and not the path,
    // and the file keeps its bytes.
    EXPECT_FALSE(ini.write("INDEX", "NRCRT", "99", &error));
    EXPECT_EQ(asked, QStringList{"Vatrix.set"});
    EXPECT_EQ(error, platform::LockTimeoutError("Vatrix.set"));
    EXPECT_EQ(test::readAll(path), kSettings);

    keepWaiting = true;
    EXPECT_TRUE(ini.write("INDEX", "NRCRT", "99", &error)) << error.toStdString();
    // One more entry than before: the second write also timed out once, then got the lock after
    // the holder was killed.
    EXPECT_EQ(asked, (QStringList{"Vatrix.set", "Vatrix.set"}));
    EXPECT_EQ(ini.read("INDEX", "NRCRT"), "99");
    EXPECT_EQ(ini.read("PRIMARIA", "NUME"), "Comuna Test");

    // Both settings outlive this test, so later ones get no handler and a wait of ten seconds.
    platform::SetLockTimeoutHandler({});
    platform::SetLockWaitMilliseconds(10000);
}
