// The rollback journal and the bounded lock waits: the journal's own format, a writer that dies
// under another running process, a frozen (SIGSTOP'ed) lock holder, a disk that fills up in the
// middle of a change.

#include "core/dbf/dbf_table.h"
#include "core/dbf/rollback_journal.h"
#include "core/dbf/sql_database.h"
#include "core/platform/lock_wait.h"
#include "dbf_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <csignal>

#include <sys/mount.h>
#include <unistd.h>

using namespace vatrix;
using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

std::vector<detail::JournalTable> sampleJournal()
{
    return {{QStringLiteral("Cereri.dbf"), 5000, {{0, QByteArray(32, 'h')}, {1000, QByteArray(300, 'r')}}},
            {QStringLiteral("Oameni.dbf"), 700, {{0, QByteArray(32, 'H')}, {690, QByteArray(10, 'e')}}}};
}

bool sameJournal(const std::vector<detail::JournalTable> &a, const std::vector<detail::JournalTable> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].fileName != b[i].fileName || a[i].size != b[i].size || a[i].regions.size() != b[i].regions.size())
            return false;
        for (size_t k = 0; k < a[i].regions.size(); ++k) {
            if (a[i].regions[k].offset != b[i].regions[k].offset || a[i].regions[k].bytes != b[i].regions[k].bytes)
                return false;
        }
    }
    return true;
}

TEST(DbfJournal, EncodedJournalReadsBackAndEveryDamageIsRefused)
{
    const QByteArray good = detail::encodeJournal(sampleJournal());
    const auto back = detail::decodeJournal(good);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameJournal(*back, sampleJournal()));
    // Bytes past the end of a shorter journal written over a longer one are never read.
    EXPECT_TRUE(detail::decodeJournal(good + QByteArray(100, 'x')));

    // A journal whose checksum is right but whose content is not: `from` replaced by `to`
    // (same length), the checksum computed again.
    auto resealed = [](std::vector<detail::JournalTable> tables, QByteArray from, QByteArray to) {
        QByteArray b = detail::encodeJournal(tables);
        const qsizetype at = b.indexOf(from);
        EXPECT_GE(at, 0);
        b.replace(at, from.size(), to);
        quint64 h = 1469598103934665603ull;
        for (char ch : b.mid(24)) {
            h ^= static_cast<unsigned char>(ch);
            h *= 1099511628211ull;
        }
        qToLittleEndian(h, b.data() + 16);
        return b;
    };
    auto le64 = [](qint64 v) {
        QByteArray b(8, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const qint64 size = 0x0102030405, offset = 0x0101010101;
    const std::vector<detail::JournalTable> one{{QStringLiteral("ABC.dbf"), size, {{offset, QByteArray(16, 'x')}}}};
    EXPECT_TRUE(detail::decodeJournal(resealed(one, "ABC", "XYZ"))) << "the resealing itself";

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cleared header", QByteArray(8, '\0') + good.mid(8)},
        {"cut short (a writer that died while writing it)", good.left(good.size() - 1)},
        {"header only", good.left(24)},
        {"a byte of an image changed", flipped(good.size() - 5)},
        {"a table size changed", flipped(good.indexOf("Cereri.dbf") + 10)},
        {"region beyond the table's former size", resealed(one, le64(size), le64(offset + 15))},
        {"negative offset", resealed(one, le64(offset), le64(-1))},
        {"negative size", resealed(one, le64(size), le64(-5))},
        {"a path instead of a file name", resealed(one, "ABC.dbf", "../.dbf")},
        {"a Windows path", resealed(one, "ABC.dbf", "C:\\.dbf")},
        {"the same table twice", resealed({one[0], {QStringLiteral("XBC.DBF"), 10, {}}}, "XBC.DBF", "abc.DBF")},
        {"more regions than bytes", resealed(one, QByteArray("\x01\0\0\0", 4) + le64(offset), QByteArray("\xff\0\0\0", 4) + le64(offset))},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(detail::decodeJournal(c.bytes)) << c.what;
}

// Two tables in one folder with a few rows, attached.
struct Folder {
    QTemporaryDir dir;
    QString cereri = dir.filePath("Cereri.dbf");
    QString oameni = dir.filePath("Oameni.dbf");
    Folder()
    {
        createTable(cereri, cereriFields(), nullptr);
        createTable(oameni, oameniFields(), nullptr);
        Database db;
        attach(db);
        db.transaction([&] {
            for (int k = 1; k <= 20; ++k) {
                db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (?, ?)", {k, QString("Solicitant %1").arg(k)});
                db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?, ?, 'Membru')", {k, k});
            }
        });
    }
    void attach(Database &db) const
    {
        db.attach("Cereri", cereri);
        db.attach("Oameni", oameni);
    }
    QByteArray bytes() const { return readFile(cereri) + "|" + readFile(oameni); }
    QString journal() const { return detail::Journal::pathIn(dir.path()); }
};

// An application with its members, and a counter of other applications moved: one change.
void storeApplication(Database &db, int key)
{
    db.transaction([&] {
        db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (?, 'Nou')", {key});
        for (int i = 0; i < 3; ++i)
            db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?, ?, 'Nou')", {key * 10 + i, key});
        db.exec("UPDATE Cereri SET NR_CERE=7 WHERE NRCRT<=10");
    });
}

// A writer storing an application in another process, killed at the `step`-th step of the
// change, after it changed a table.
void killWriterAt(const Folder &f, long long step)
{
    const QByteArray before = f.bytes();
    const pid_t writer = spawn([&] {
        detail::crashAfterSteps(step);
        Database db;
        f.attach(db);
        storeApplication(db, 100);
        return 0;
    });
    ASSERT_TRUE(waitForKill(writer, SIGKILL));
    ASSERT_NE(f.bytes(), before) << "the writer died before changing a table";
}

// A process that was already running when another one died in the middle of a change: its
// next change puts the tables back first, and then makes its own.
TEST(DbfJournal, DeadWritersChangeIsTakenBackBeforeTheNextChangeOfARunningProcess)
{
    Folder f;
    Database running;
    f.attach(running);
    // Killed after the journal was synced and the first table writes were made.
    for (long long step : {3, 5, 7}) {
        SCOPED_TRACE(step);
        killWriterAt(f, step);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::exists(f.journal()));

        running.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (999, 1, 'Dupa')");
        Query q(running, "SELECT (SELECT COUNT(*) FROM Cereri), (SELECT COUNT(*) FROM Oameni), "
                         "(SELECT COUNT(*) FROM Cereri WHERE NR_CERE=7), (SELECT COUNT(*) FROM Oameni WHERE NRCRT=100)");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 20);
        EXPECT_EQ(q.integer(1), 21);
        EXPECT_EQ(q.integer(2), 0);
        EXPECT_EQ(q.integer(3), 0);
        running.exec("DELETE FROM Oameni WHERE NROM=999");
    }
    // The whole change, uninterrupted, is all there.
    Database db;
    f.attach(db);
    storeApplication(db, 100);
    Query q(db, "SELECT COUNT(*) FROM Oameni WHERE NRCRT=100");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 3);
}

// A process that only reads, started after a writer died in the middle of a change: the first
// table it attaches puts the whole folder back (the other table too) before a row is read.
TEST(DbfJournal, ReadingAfterADeadWriterSeesTheTablesAsBeforeItsChange)
{
    Folder f;
    for (long long step : {3, 5, 7}) {
        SCOPED_TRACE(step);
        killWriterAt(f, step);
        if (HasFatalFailure())
            return;
        Database reader;
        reader.attach("Cereri", f.cereri);
        Query q(reader, "SELECT COUNT(*), SUM(NR_CERE=7) FROM Cereri");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 20);
        EXPECT_EQ(q.integer(1), 0);
        EXPECT_EQ(*recordCount(f.oameni, nullptr), 20);
        EXPECT_FALSE(QFile::exists(f.journal()));
    }
}

class LockWaitTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetLockWaitMilliseconds(200); }
    void TearDown() override
    {
        platform::SetLockWaitMilliseconds(10000);
        platform::SetLockTimeoutHandler(nullptr);
    }
};

// A writer frozen in the middle of its change: every other process gives up after the bounded
// wait with an error that names the table, changes nothing, and leaves the holder's journal
// alone; once the holder is gone everything works again.
TEST_F(LockWaitTest, FrozenWriterBlocksNobodyForeverAndNothingIsHalfDone)
{
    Folder f;
    ChildSignal changing;
    const pid_t holder = spawn([&] {
        Database db;
        db.attach("Oameni", f.oameni);
        db.exec("BEGIN");
        db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (500, 1, 'Nesalvat')");
        if (!changing.send())
            return 2;
        raise(SIGSTOP);
        return 0;
    });
    ASSERT_TRUE(changing.wait());
    const QByteArray before = f.bytes();

    struct Case {
        const char *what;
        const char *table;
        std::function<void()> work;
    };
    const Case cases[] = {
        {"insert into the held table", "Oameni.dbf",
         [&] {
             Database db;
             db.attach("Oameni", f.oameni);
             db.exec("INSERT INTO Oameni (NROM) VALUES (1)");
         }},
        {"read of the held table", "Oameni.dbf",
         [&] {
             Database db;
             db.attach("Oameni", f.oameni);
             Query q(db, "SELECT COUNT(*) FROM Oameni");
             q.next();
         }},
        {"change of another table of the folder", "Cereri.dbf",
         [&] {
             Database db;
             db.attach("Cereri", f.cereri);
             db.exec("UPDATE Cereri SET NR_CERE=1");
         }},
        {"pack of another table of the folder", "Cereri.dbf",
         [&] {
             QString error;
             if (!packTable(f.cereri, &error))
                 throw DbError(error);
         }},
    };
    for (const Case &k : cases) {
        try {
            k.work();
            ADD_FAILURE() << k.what << ": no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(k.table))) << k.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("este folosit de alt utilizator"))) << k.what << ": " << e.message().toStdString();
        }
    }
    EXPECT_EQ(f.bytes(), before);
    QString error;
    EXPECT_EQ(recoverInterruptedChange(f.dir.path(), &error), Recovery::LeftToHolder);

    // The windows' question: asked with the table's name, and waiting again when told so.
    QStringList asked;
    platform::SetLockTimeoutHandler([&](const QString &resource) {
        asked << resource;
        return asked.size() < 2;
    });
    EXPECT_THROW(cases[0].work(), DbError);
    EXPECT_EQ(asked, QStringList({"Oameni.dbf", "Oameni.dbf"}));
    platform::SetLockTimeoutHandler(nullptr);

    kill(holder, SIGKILL);
    ASSERT_TRUE(waitForKill(holder, SIGKILL));
    EXPECT_EQ(recoverInterruptedChange(f.dir.path(), &error), Recovery::Nothing) << "the holder had written nothing yet";
    EXPECT_EQ(f.bytes(), before);
    for (const Case &k : cases)
        EXPECT_NO_THROW(k.work()) << k.what;
}

// A live writer's journal is its own. While the writer has written nothing, a reader opening
// the folder goes on at once; while its change is being written, the reader waits and gives up
// (naming the folder) rather than read half of it or put it back; once the writer is dead, the
// next opening puts the tables back.
TEST_F(LockWaitTest, ReadingWaitsForALiveWritersChangeAndNeverPutsItBack)
{
    Folder f;
    ChildSignal holding, write, written, end;
    const pid_t writer = spawn([&] {
        auto journal = detail::OsFile::open(f.journal(), detail::OsFile::Mode::OpenOrCreate, nullptr);
        auto table = detail::OsFile::open(f.cereri, detail::OsFile::Mode::ReadWrite, nullptr);
        if (!journal || !table || !journal->lock(detail::kWriteLockOffset, 1, detail::OsFile::Lock::Exclusive, false))
            return 2;
        if (!holding.send() || !write.wait())
            return 3;
        // The first record's name changes, its former bytes in the journal first.
        unsigned char head[12];
        table->readAt(0, head, 12);
        const qint64 first = qFromLittleEndian<quint16>(head + 8), length = qFromLittleEndian<quint16>(head + 10);
        QByteArray record(length, Qt::Uninitialized);
        table->readAt(first, record.data(), length);
        const QByteArray bytes = detail::encodeJournal({{QStringLiteral("Cereri.dbf"), table->size(), {{first, record}}}});
        if (!journal->writeAt(0, bytes.constData(), bytes.size()) || !table->writeAt(first + 1 + 12 + 10 + 10, "Schimbat", 8))
            return 4;
        written.send();
        end.wait();
        return 0;
    });
    ASSERT_TRUE(holding.wait());
    {
        Database db;
        EXPECT_NO_THROW(f.attach(db)) << "a writer that has written nothing is not waited for";
    }
    write.send();
    ASSERT_TRUE(written.wait());
    const QByteArray half = f.bytes();
    try {
        Database db;
        f.attach(db);
        ADD_FAILURE() << "attached in the middle of a change";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(f.dir.path()))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("este folosit de alt utilizator"))) << e.message().toStdString();
    }
    EXPECT_EQ(f.bytes(), half) << "a live writer's change is never put back";
    EXPECT_TRUE(detail::decodeJournal(readFile(f.journal())));

    kill(writer, SIGKILL);
    ASSERT_TRUE(waitForKill(writer, SIGKILL));
    Database db;
    f.attach(db);
    Query q(db, "SELECT SUBSEMN FROM Cereri WHERE NRCRT=1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("Solicitant 1"));
}

// A folder that may only be read (a share mounted read-only) holding a change that a dead writer
// left: it cannot be put back from here, so nothing is read of it, and the change lock is refused;
// without such a change, reading and the change lock work there as anywhere.
TEST(DbfJournal, AChangeLeftInAFolderThatCannotBeWrittenIsNeverRead)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    QDir().mkpath(folder);
    const QByteArray at = folder.toLocal8Bit();
    if (mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "a filesystem cannot be mounted here (needs root): " << strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount2(at.constData(), MNT_DETACH); }
    } unmount{at};
    auto readOnly = [&](bool on) {
        return mount(nullptr, at.constData(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), nullptr) == 0;
    };
    const QString cereri = folder + "/Cereri.dbf";
    ASSERT_TRUE(createTable(cereri, cereriFields(), nullptr));
    {
        Database db;
        db.attach("Cereri", cereri);
        db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'Primul')");
    }
    const pid_t writer = spawn([&] {
        detail::crashAfterSteps(3);
        Database db;
        db.attach("Cereri", cereri);
        db.exec("UPDATE Cereri SET SUBSEMN='Pe jumatate'");
        return 0;
    });
    ASSERT_TRUE(waitForKill(writer, SIGKILL));
    ASSERT_TRUE(readOnly(true));

    QString error;
    try {
        Database db;
        db.attach("Cereri", cereri);
        ADD_FAILURE() << "half a change read";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("nu poate fi anulata")) << e.message().toStdString();
    }
    ChangeLock lock;
    EXPECT_FALSE(lock.acquire(folder, &error));
    EXPECT_TRUE(error.contains("nu poate fi anulata")) << error.toStdString();

    ASSERT_TRUE(readOnly(false));
    ASSERT_EQ(recoverInterruptedChange(folder, &error), Recovery::RolledBack) << error.toStdString();
    ASSERT_TRUE(readOnly(true));
    Database db;
    db.attach("Cereri", cereri);
    Query q(db, "SELECT SUBSEMN FROM Cereri");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("Primul"));
    EXPECT_TRUE(lock.acquire(folder, &error)) << error.toStdString();
    ASSERT_TRUE(readOnly(false));
}

// A disk that fills up in the middle of a change: the change fails with an error, every table
// is as before, and the next change works once there is room.
TEST(DbfJournal, FullDiskInTheMiddleOfAChangeLeavesTheTablesAsTheyWere)
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("mic");
    QDir().mkpath(mountPoint);
    if (mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a small filesystem cannot be mounted here (needs root): " << strerror(errno);
    struct Unmount {
        QString at;
        ~Unmount() { umount2(at.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mountPoint};

    const QString cereri = mountPoint + "/Cereri.dbf", oameni = mountPoint + "/Oameni.dbf";
    ASSERT_TRUE(createTable(cereri, cereriFields(), nullptr));
    ASSERT_TRUE(createTable(oameni, oameniFields(), nullptr));
    {
        Database db;
        db.attach("Cereri", cereri);
        db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'Primul')");
    }
    // The tables' bytes but for the change counter, which a recovery moves on.
    auto content = [&] {
        QByteArray c = readFile(cereri), o = readFile(oameni);
        c.replace(16, 4, "....");
        o.replace(16, 4, "....");
        return c + o;
    };
    const QByteArray before = content();
    Database db;
    db.attach("Cereri", cereri);
    db.attach("Oameni", oameni);
    // Cereri's append takes a little room, Oameni's much more than there is.
    auto bigChange = [&] {
        db.transaction([&] {
            db.exec("UPDATE Cereri SET NR_CERE=5");
            db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (2, 'Al doilea')");
            for (int i = 0; i < 4000; ++i)
                db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?, 2, 'Membru cu nume lung')", {i});
        });
    };
    EXPECT_THROW(bigChange(), DbError);
    EXPECT_EQ(content(), before);
    Query q(db, "SELECT COUNT(*), MAX(NR_CERE) FROM Cereri");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);
    EXPECT_EQ(q.integer(1), 0);

    db.transaction([&] {
        db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (2, 'Al doilea')");
        db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (1, 2, 'Membru')");
    });
    EXPECT_EQ(*recordCount(cereri, nullptr), 2);
    EXPECT_EQ(*recordCount(oameni, nullptr), 1);
}

}  // namespace
