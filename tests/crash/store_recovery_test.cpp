// The data folder opened by the program after a writer died in the middle of storing an
// application with its members: the store puts the tables back before anything reads them,
// and leaves alone the journal of a writer that is still alive.

#include "core/dbf/rollback_journal.h"
#include "core/store.h"
#include "tests/dbf/dbf_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>

#include <unistd.h>

using namespace vatrix;
using namespace vatrix::dbf::test;

namespace {

// Both folders given to Settings and its ini file lie inside the temporary directory, so each test
// starts from an empty data folder. `dir` has to stay declared before `settings`, whose
// initialiser already calls it.
struct DataFolder {
    QTemporaryDir dir;
    Settings settings{dir.path(), dir.path(), dir.filePath("machine.ini")};
};

// Gives -1 when the query yields no row, a value no COUNT(*) can produce, so the comparison fails
// instead of passing by chance.
qint64 count(Store &store, const QString &sql)
{
    dbf::Query q(store.db(), sql);
    return q.next() ? q.integer(0) : -1;
}

// One transaction holds the application and its three members, so a reader finds four new rows or
// none. Member numbers are key * 10 + i: key 1 gives 10 to 12, key 2 gives 20 to 22, and the two
// never collide.
void storeApplication(Store &store, qint64 key)
{
    store.db().transaction([&] {
        store.db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (?, 'Titular')", {key});
        for (int i = 0; i < 3; ++i)
            store.db().exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?, ?, 'Membru')", {key * 10 + i, key});
    });
}

TEST(StoreRecovery, OpeningTheDataFolderTakesBackAChangeCutShortByACrash)
{
    DataFolder f;
    {
        Store store(f.dir.path(), f.settings);
        store.CreateMissingTables();
        storeApplication(store, 1);
    }
    // Dies after the journal and Cereri were written, before Oameni was.
    const pid_t writer = spawn([&] {
        Store store(f.dir.path(), f.settings);
        store.CreateMissingTables();
        // Armed only once the store is open and its tables exist, so that the steps counted are
        // those of storing application 2.
        dbf::detail::crashAfterSteps(5);
        storeApplication(store, 2);
        return 0;
    });
    ASSERT_TRUE(waitForKill(writer, SIGKILL));
    ASSERT_TRUE(QFile::exists(dbf::detail::Journal::pathIn(f.dir.path())));
    // Counted straight from the files, since opening a Store here would already undo the change:
    // Cereri holds applications 1 and 2, Oameni only the three members of application 1.
    EXPECT_EQ(*dbf::recordCount(f.dir.filePath("Cereri.dbf"), nullptr), 2) << "the crash must leave half a change";
    EXPECT_EQ(*dbf::recordCount(f.dir.filePath("Oameni.dbf"), nullptr), 3);

    Store store(f.dir.path(), f.settings);
    store.CreateMissingTables();
    EXPECT_FALSE(QFile::exists(dbf::detail::Journal::pathIn(f.dir.path())));
    EXPECT_EQ(*dbf::recordCount(f.dir.filePath("Cereri.dbf"), nullptr), 1);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM Oameni WHERE NRCRT NOT IN (SELECT NRCRT FROM Cereri)"), 0);
    // The same key again: exactly three members prove that the interrupted attempt left none
    // behind and that the store still accepts changes.
    storeApplication(store, 2);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM Oameni WHERE NRCRT=2"), 3);
}

TEST(StoreRecovery, OpeningLeavesTheJournalOfALiveWriterAlone)
{
    DataFolder f;
    {
        Store store(f.dir.path(), f.settings);
        store.CreateMissingTables();
    }
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // A writer on another PC, in the middle of its change.
    const pid_t writer = spawn([&] {
        Store store(f.dir.path(), f.settings);
        store.CreateMissingTables();
        store.db().transaction([&] {
            store.db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (7, 'Titular')");
            char c = 1;
            // The byte goes out after the INSERT but inside the transaction, and the read then
            // blocks, which keeps the change open until the test releases it.
            if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) != 1)
                throw std::runtime_error("pipe");
        });
        return 0;
    });
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    QString error;
    EXPECT_EQ(dbf::recoverInterruptedChange(f.dir.path(), &error), dbf::Recovery::LeftToHolder);
    EXPECT_TRUE(QFile::exists(dbf::detail::Journal::pathIn(f.dir.path())));
    ASSERT_EQ(write(release[1], &c, 1), 1);
    // The writer must have ended its transaction and exited before the store is opened and the row
    // counted.
    EXPECT_EQ(waitFor(writer), 0);
    Store store(f.dir.path(), f.settings);
    store.CreateMissingTables();
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM Cereri WHERE NRCRT=7"), 1);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

}  // namespace
