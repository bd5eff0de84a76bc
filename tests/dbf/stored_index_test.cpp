// The key index stored beside a table (Cereri.dbf.LUNACRT.vxi): a fresh process finds a month's
// records through it, and whatever happened to the table or to the stored file since, the
// next query in a fresh process is right.

#include "core/dbf/dbf_table.h"
#include "core/dbf/key_index.h"
#include "core/dbf/record_access.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/dbf/table_file.h"
#include "dbf_test_support.h"
#include "qt_printers.h"
#include "tests/fault_injection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <sys/mount.h>

#include <optional>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

constexpr int kMonth = 24291;
// Records enough for a table of more than 1 MiB: a smaller one keeps no stored index.
constexpr int kRows = 1200;

QString indexPath(const QString &table) { return detail::StoredIndex::pathFor(table, "LUNACRT"); }

QList<qint64> rowsOf(Query &q)
{
    QList<qint64> rows;
    while (q.next())
        rows << q.integer(0);
    return rows;
}

// In a fresh process (its own memory, open files and locks, as on another PC): the month's
// records by the cursor and by SQL, each against a scan that no index serves. The cursor's
// NRCRTs go to `out`; the exit code says whether the three agree.
QList<qint64> freshQuery(const QString &table, int month, bool *agree)
{
    const QString out = QFileInfo(table).absolutePath() + "/result.txt";
    QFile::remove(out);
    const pid_t pid = spawn([&] {
        Database db;
        db.attach("Cereri", table);
        const QList<qint64> viaCursor = monthThroughCursor(db, month);
        Query bySql(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT=?", {month});
        Query byScan(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT+0=?", {month});
        const QList<qint64> viaSql = rowsOf(bySql), truth = rowsOf(byScan);
        QStringList text;
        for (qint64 r : viaCursor)
            text << QString::number(r);
        writeFile(out, text.join(',').toLatin1());
        return viaCursor == truth && viaSql == truth ? 0 : 3;
    });
    *agree = waitFor(pid) == 0;
    QList<qint64> rows;
    for (const QByteArray &r : readFile(out).split(','))
        if (!r.isEmpty())
            rows << r.toLongLong();
    return rows;
}

// The state the table is in now, as an index built for it records it.
detail::IndexedState currentState(const QString &table)
{
    auto t = detail::TableFile::open(table, nullptr);
    const detail::Field *month = nullptr;
    for (const detail::Field &f : t->header().fields)
        if (f.name == "LUNACRT")
            month = &f;
    detail::TableFile::Stamp stamp;
    t->readStamp(&stamp);
    return detail::indexedState(*t, *month, stamp);
}

// The stored index as a reader of `table` sees it: nullopt when absent or not intact.
std::optional<detail::IndexedState> storedState(const QString &table)
{
    detail::KeyIndex index;
    detail::IndexedState state;
    if (!detail::StoredIndex::load(indexPath(table), currentState(table), &index, &state))
        return std::nullopt;
    return state;
}

bool execIn(const QString &table, const QString &sql, const QVariantList &params)
{
    return waitFor(spawn([&] {
               Database db;
               db.attach("Cereri", table);
               db.exec(sql, params);
               return 0;
           }))
        == 0;
}

#define EXPECT_FRESH_RIGHT(table, month, step)                      \
    [&] {                                                           \
        bool agree = false;                                         \
        const QList<qint64> rows = freshQuery(table, month, &agree); \
        EXPECT_TRUE(agree) << step;                                 \
        return rows;                                                \
    }()

TEST(StoredIndex, FreshProcessIsRightAfterEveryChangeByAnotherProcess)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    const QList<qint64> before = EXPECT_FRESH_RIGHT(path, kMonth, "built");
    ASSERT_GT(before.size(), 20);
    // Stored for the table as it is, and then used as it is.
    ASSERT_TRUE(storedState(path));
    EXPECT_TRUE(storedState(path)->sameTable(currentState(path)));
    const QDateTime written = QFileInfo(indexPath(path)).lastModified();
    EXPECT_EQ(EXPECT_FRESH_RIGHT(path, kMonth, "from the stored index"), before);
    EXPECT_EQ(QFileInfo(indexPath(path)).lastModified(), written) << "a current index is not written again";

    // Appended records extend the stored index.
    ASSERT_TRUE(execIn(path, "INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 1, kMonth}));
    EXPECT_EQ(EXPECT_FRESH_RIGHT(path, kMonth, "appended").last(), kRows + 1);
    ASSERT_TRUE(storedState(path));
    EXPECT_EQ(storedState(path)->count, kRows + 1);

    const qint64 moved = before[3];
    ASSERT_TRUE(execIn(path, "UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth + 1, moved}));
    EXPECT_FALSE(EXPECT_FRESH_RIGHT(path, kMonth, "moved out in place").contains(moved));
    EXPECT_TRUE(EXPECT_FRESH_RIGHT(path, kMonth + 1, "moved in in place").contains(moved));

    ASSERT_TRUE(execIn(path, "DELETE FROM Cereri WHERE NRCRT=?", {before[0]}));
    EXPECT_FALSE(EXPECT_FRESH_RIGHT(path, kMonth, "deleted").contains(before[0]));

    // A change in place and appends in one transaction: no extension of the old index.
    ASSERT_EQ(waitFor(spawn([&] {
                  Database other;
                  other.attach("Cereri", path);
                  other.transaction([&] {
                      other.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth, moved});
                      other.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 2, kMonth + 2});
                  });
                  return 0;
              })),
              0);
    EXPECT_TRUE(EXPECT_FRESH_RIGHT(path, kMonth, "changed and appended").contains(moved));
    EXPECT_TRUE(EXPECT_FRESH_RIGHT(path, kMonth + 2, "changed and appended").contains(kRows + 2));

    // Another program writing the file itself, knowing nothing of the change counter: same
    // size, same count, only the modification time tells.
    QThread::msleep(20);
    const qint64 target = before[5];
    ASSERT_TRUE(rewriteMonthBehindTheEngine(path, target, kMonth, kMonth - 1));
    ASSERT_EQ(QFileInfo(path).size(), currentState(path).size);
    EXPECT_FALSE(EXPECT_FRESH_RIGHT(path, kMonth, "written by another program").contains(target));
    EXPECT_TRUE(EXPECT_FRESH_RIGHT(path, kMonth - 1, "written by another program").contains(target));

    // A pack renumbers the records.
    ASSERT_EQ(waitFor(spawn([&] { return packTable(path, nullptr) ? 0 : 2; })), 0);
    const QList<qint64> packed = EXPECT_FRESH_RIGHT(path, kMonth, "packed");
    EXPECT_EQ(packed.size(), before.size() + 1 - 1 - 1);  // appended, deleted, rewritten
    EXPECT_TRUE(storedState(path)->sameTable(currentState(path)));
}

// A stored index is believed only for the table state and field layout it names: one that
// puts every record under another month (a wrong index with a right checksum) is used when it
// names the table exactly, and ignored as soon as any part of the state differs.
TEST(StoredIndex, IsUsedOnlyForTheStateItNames)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    bool agree = false;
    const QList<qint64> truth = freshQuery(path, kMonth, &agree);
    ASSERT_TRUE(agree);
    const detail::IndexedState now = currentState(path);
    detail::KeyIndex everything;
    ASSERT_TRUE(everything.append(now.count, now.fieldWidth, [](qint64, std::string *key, const unsigned char **bytes) {
        static const unsigned char sample[10] = {' ', ' ', ' ', ' ', ' ', '2', '4', '2', '9', '0'};
        *key = "i24290";
        *bytes = sample;
        return true;
    }));
    const struct {
        const char *name;
        std::function<void(detail::IndexedState &)> change;
        bool used;
    } cases[] = {
        {"exact", [](detail::IndexedState &) {}, true},
        {"other change counter", [](detail::IndexedState &s) { s.changes += 1; }, false},
        {"other size", [](detail::IndexedState &s) { s.size += 1; }, false},
        {"other time", [](detail::IndexedState &s) { s.modifiedNs -= 1000; }, false},
        {"other field offset", [](detail::IndexedState &s) { s.fieldOffset += 1; }, false},
        {"other field", [](detail::IndexedState &s) { s.fieldName = "NRCRT"; }, false},
        {"other record length", [](detail::IndexedState &s) { s.recordLength += 1; }, false},
    };
    for (const auto &c : cases) {
        detail::IndexedState state = now;
        c.change(state);
        ASSERT_TRUE(detail::StoredIndex::save(indexPath(path), everything, state)) << c.name;
        const QList<qint64> rows = freshQuery(path, kMonth, &agree);
        if (c.used) {
            EXPECT_FALSE(agree) << c.name << ": the stored index was not used";
            EXPECT_EQ(rows, QList<qint64>()) << c.name;
        } else {
            EXPECT_TRUE(agree) << c.name;
            EXPECT_EQ(rows, truth) << c.name;
            EXPECT_TRUE(storedState(path)->sameTable(now)) << c.name << ": not built again";
        }
    }
}

// Damage of every kind to the stored file (a crash while it was copied, a disk error, another
// program) is found by its checksum or its checks: the query is right and a sound index
// replaces the damaged one.
TEST(StoredIndex, DamagedOrTruncatedIndexIsIgnoredAndReplaced)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    bool agree = false;
    const QList<qint64> truth = freshQuery(path, kMonth, &agree);
    ASSERT_TRUE(agree);
    const QByteArray good = readFile(indexPath(path));
    ASSERT_GT(good.size(), 96 + 8 + 4 * 16);  // the head, the name, four months and their records
    const struct {
        const char *name;
        std::function<QByteArray(QByteArray)> damage;
    } cases[] = {
        {"empty", [](QByteArray) { return QByteArray(); }},
        {"header only", [](QByteArray b) { return b.left(96); }},
        {"last record cut", [](QByteArray b) { return b.chopped(4); }},
        {"one byte cut", [](QByteArray b) { return b.chopped(1); }},
        {"one byte more", [](QByteArray b) { return b + 'x'; }},
        {"a record's number changed", [](QByteArray b) { b[b.size() - 5] = char(b[b.size() - 5] ^ 0x01); return b; }},
        {"an entry's count changed", [](QByteArray b) { b[96 + 8 + 12] = char(b[96 + 8 + 12] + 1); return b; }},
        {"the stamp changed", [](QByteArray b) { b[36] = char(b[36] + 1); return b; }},
        {"the body's checksum changed", [](QByteArray b) { b[40] = char(b[40] ^ 0x10); return b; }},
        {"a head half written", [](QByteArray b) { return b.left(48) + QByteArray(48, '\0') + b.mid(96); }},
        {"zeros", [](QByteArray b) { return QByteArray(b.size(), '\0'); }},
        {"another file", [](QByteArray b) { return QByteArray(b.size(), 'x'); }},
    };
    for (const auto &c : cases) {
        writeFile(indexPath(path), c.damage(good));
        EXPECT_EQ(freshQuery(path, kMonth, &agree), truth) << c.name;
        EXPECT_TRUE(agree) << c.name;
        EXPECT_EQ(readFile(indexPath(path)), good) << c.name << ": not replaced by a sound index";
    }
}

// A file whose checksum was made to fit its damage must still never send the reader outside
// its vectors, nor be taken for an index unless it is one (K1, K2).
TEST(StoredIndex, DecodingDamageWithAFittingChecksumIsSafe)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    bool agree = false;
    freshQuery(path, kMonth, &agree);
    ASSERT_TRUE(agree);
    const QByteArray good = readFile(indexPath(path));
    const detail::IndexedState layout = currentState(path);
    QRandomGenerator random(17);
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray b = good;
        const int flips = 1 + int(random.bounded(3));
        for (int k = 0; k < flips; ++k) {
            const int at = 16 + int(random.bounded(b.size() - 16));
            b[at] = char(random.bounded(256));
        }
        if (random.bounded(4) == 0)
            b.truncate(int(random.bounded(b.size())));
        // The checksums of the damaged bytes, so that decoding goes past them.
        detail::StoredIndex::fitChecksums(b);
        detail::KeyIndex index;
        detail::IndexedState state;
        if (detail::StoredIndex::decode(b, layout, &index, &state)) {
            ++taken;
            EXPECT_EQ(index.check(), QString()) << "round " << round;
            EXPECT_EQ(index.recordCount(), state.count);
        }
    }
    RecordProperty("decoded", taken);
}

// Where the folder takes no file (read-only, full), no index is stored and the query is right.
TEST(StoredIndex, FolderThatTakesNoFileKeepsNoIndexAndTheQueryIsRight)
{
    vatrix::test::SmallDisk disk(4096);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    QTemporaryDir source;
    const QString original = generatedCereri(source.path(), kRows);
    bool agree = false;
    const QList<qint64> truth = freshQuery(original, kMonth, &agree);
    ASSERT_TRUE(agree);
    const QString path = disk.filePath("Cereri.dbf");
    ASSERT_TRUE(QFile::copy(original, path));

    // Full: the index file cannot be written whole.
    disk.fill();
    const pid_t pid = spawn([&] {
        Database db;
        db.attach("Cereri", path);
        return monthThroughCursor(db, kMonth) == truth ? 0 : 3;
    });
    EXPECT_EQ(waitFor(pid), 0) << "full disk";
    EXPECT_EQ(vatrix::test::filesIn(disk.path()), QStringList({"Cereri.dbf", "filler"})) << "nothing half written";

    // Read-only.
    QFile::remove(disk.filePath("filler"));
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << strerror(errno);
    const pid_t readOnly = spawn([&] {
        Database db;
        db.attach("Cereri", path);
        Query q(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT=?", {kMonth});
        return monthThroughCursor(db, kMonth) == truth && rowsOf(q) == truth ? 0 : 3;
    });
    EXPECT_EQ(waitFor(readOnly), 0) << "read-only folder";
    EXPECT_EQ(vatrix::test::filesIn(disk.path()), QStringList({"Cereri.dbf"}));
}

}  // namespace

namespace {

// Only an index whose keys group records is stored: the month's, not that of a number unique to
// each record, which would be rewritten whole after every change for a lookup of one record.
TEST(StoredIndex, OnlyAnIndexThatGroupsRecordsIsStored)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    ASSERT_EQ(waitFor(spawn([&] {
                  Database db;
                  db.attach("Cereri", path);
                  Query byKey(db, "SELECT NRCRT FROM Cereri WHERE NRCRT=?", {77});
                  Query byMonth(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT=?", {kMonth});
                  return rowsOf(byKey) == QList<qint64>{77} && !rowsOf(byMonth).isEmpty() ? 0 : 3;
              })),
              0);
    EXPECT_FALSE(QFileInfo::exists(detail::StoredIndex::pathFor(path, "NRCRT")));
    EXPECT_TRUE(QFileInfo::exists(indexPath(path)));

    // Nor is that of a small table (another program's, an import): its folder gains no file.
    QTemporaryDir small;
    const QString smallTable = generatedCereri(small.path(), 300);
    bool agree = false;
    EXPECT_FALSE(freshQuery(smallTable, kMonth, &agree).isEmpty());
    EXPECT_TRUE(agree);
    EXPECT_FALSE(QFileInfo::exists(indexPath(smallTable)));
}

}  // namespace

namespace {

bool isPrefixOf(const QList<qint64> &a, const QList<qint64> &b) { return a.size() <= b.size() && b.mid(0, a.size()) == a; }

// Readers in several processes build, extend and store the index while another appends: each
// answer lies between a scan made before it and one made after it (records only come), and the
// stored index left at the end is the table's.
TEST(StoredIndex, ReadersAndAnAppenderOnOneFolder)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    const pid_t appender = spawn([&] {
        Database db;
        db.attach("Cereri", path);
        for (int k = 0; k < 60; ++k)
            db.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 1 + k, kMonth + k % 2});
        return 0;
    });
    std::vector<pid_t> readers;
    for (int r = 0; r < 3; ++r) {
        readers.push_back(spawn([&] {
            for (int k = 0; k < 20; ++k) {
                Database db;
                db.attach("Cereri", path);
                Query before(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT+0=?", {kMonth});
                const QList<qint64> early = rowsOf(before);
                const QList<qint64> found = monthThroughCursor(db, kMonth);
                Query after(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT+0=?", {kMonth});
                if (!isPrefixOf(early, found) || !isPrefixOf(found, rowsOf(after)))
                    return 3;
            }
            return 0;
        }));
    }
    EXPECT_EQ(waitFor(appender), 0);
    for (pid_t reader : readers)
        EXPECT_EQ(waitFor(reader), 0);
    bool agree = false;
    const QList<qint64> rows = freshQuery(path, kMonth, &agree);
    EXPECT_TRUE(agree);
    EXPECT_EQ(rows.last(), kRows + 59);
    EXPECT_TRUE(storedState(path)->sameTable(currentState(path)));
    EXPECT_TRUE(vatrix::test::filesIn(dir.path()).filter(".vxi").size() == 1) << vatrix::test::filesIn(dir.path()).join(',').toStdString();
}

}  // namespace

namespace {

// The stored index's bytes after its head (the keys and records), for telling a head rewritten in
// place from an index written again.
QByteArray storedBody(const QString &table)
{
    const QByteArray bytes = readFile(indexPath(table));
    const int nameLength = qFromLittleEndian<quint16>(bytes.constData() + 82);
    return bytes.mid(96 + ((nameLength + 3) & ~3));
}

int runIn(const QString &table, const std::function<void(Database &)> &work)
{
    return waitFor(spawn([&] {
        Database db;
        db.attach("Cereri", table);
        work(db);
        return 0;
    }));
}

// A change made by this engine carries the stored index over to the table it leaves: the next
// fresh process reads the month through it at once, and it is right.
TEST(StoredIndex, ChangesOfThisEngineKeepItCurrent)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    const QList<qint64> month = EXPECT_FRESH_RIGHT(path, kMonth, "built");
    ASSERT_TRUE(storedState(path) && storedState(path)->sameTable(currentState(path)));
    const QByteArray body = storedBody(path);

    struct Case {
        const char *name;
        std::function<void(Database &)> work;
        bool bodyKept;  // no key moved: only the head is rewritten
    };
    const qint64 mover = month[2];
    const Case cases[] = {
        {"other fields of the whole month",
         [](Database &db) { db.exec("UPDATE Cereri SET NR_MEMBRI=NR_MEMBRI+1 WHERE LUNACRT=?", {kMonth}); }, true},
        {"a record deleted", [&](Database &db) { db.exec("DELETE FROM Cereri WHERE NRCRT=?", {month[0]}); }, true},
        {"changed in place and appended",
         [](Database &db) {
             db.transaction([&] {
                 db.exec("UPDATE Cereri SET NR_MEMBRI=1 WHERE NRCRT=?", {5});
                 db.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 1, kMonth});
             });
         },
         true},
        // The writer knows the index (it listed the month first): the moved key goes into it.
        {"a key moved by a writer that knows the index",
         [&](Database &db) {
             monthThroughCursor(db, kMonth);
             db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth + 1, mover});
         },
         false},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(runIn(path, c.work), 0) << c.name;
        ASSERT_TRUE(storedState(path)) << c.name;
        const detail::IndexedState stored = *storedState(path), now = currentState(path);
        EXPECT_TRUE(stored.sameTable(now) || now.onlyAppendedSince(stored)) << c.name;
        if (c.bodyKept)
            EXPECT_EQ(storedBody(path), body) << c.name;
        const QDateTime written = QFileInfo(indexPath(path)).lastModified();
        const QList<qint64> rows = EXPECT_FRESH_RIGHT(path, kMonth, c.name);
        if (stored.sameTable(now))
            EXPECT_EQ(QFileInfo(indexPath(path)).lastModified(), written) << c.name << ": the reader built it again";
        EXPECT_FALSE(rows.contains(month[0]) && QString(c.name) != "other fields of the whole month") << c.name;
    }
    EXPECT_FALSE(EXPECT_FRESH_RIGHT(path, kMonth, "after all").contains(mover));
    EXPECT_TRUE(EXPECT_FRESH_RIGHT(path, kMonth + 1, "after all").contains(mover));
    EXPECT_TRUE(EXPECT_FRESH_RIGHT(path, kMonth, "after all").contains(kRows + 1));

    // A key moved by a writer that never read the index: the stored one takes the move too (the
    // writer reads it for that), never a new head as if nothing had moved.
    const QByteArray beforeBlindMove = storedBody(path);
    ASSERT_EQ(runIn(path, [&](Database &db) { db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth, mover}); }), 0);
    EXPECT_TRUE(storedState(path)->sameTable(currentState(path)));
    EXPECT_NE(storedBody(path), beforeBlindMove);
    EXPECT_TRUE(EXPECT_FRESH_RIGHT(path, kMonth, "moved back").contains(mover));
    EXPECT_FALSE(EXPECT_FRESH_RIGHT(path, kMonth + 1, "moved back").contains(mover));

    // A stored index that was not the file's when the key moved (another program changed the
    // file behind the engine): left as it is, and the next reader builds it again.
    QThread::msleep(20);
    ASSERT_TRUE(rewriteMonthBehindTheEngine(path, month[4], kMonth, kMonth - 1));
    ASSERT_EQ(runIn(path, [&](Database &db) { db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth + 1, mover}); }), 0);
    EXPECT_FALSE(storedState(path)->sameTable(currentState(path)));
    const QList<qint64> last = EXPECT_FRESH_RIGHT(path, kMonth, "behind the engine, then moved");
    EXPECT_FALSE(last.contains(mover) || last.contains(month[4]));
    EXPECT_TRUE(storedState(path)->sameTable(currentState(path)));
}

// The process that made a change keeps its index too: the list read again after an edit reads
// the month's records, not the whole table.
TEST(StoredIndex, TheWriterReadsItsMonthAgainWithoutAScan)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    Database db;
    db.attach("Cereri", path);
    const QList<qint64> month = monthThroughCursor(db, kMonth);
    constexpr int kLone = kMonth + 10;  // a month of two records, far apart
    db.exec("UPDATE Cereri SET NR_MEMBRI=7 WHERE NRCRT=?", {month[1]});
    db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kLone, month[2]});
    db.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 1, kLone});
    const qint64 readBefore = detail::ioTotals().bytesRead;
    EXPECT_EQ(monthThroughCursor(db, kLone), QList<qint64>({month[2], kRows + 1}));
    EXPECT_LT(detail::ioTotals().bytesRead - readBefore, QFileInfo(path).size() / 4);
    Query scan(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT+0=?", {kMonth});
    Query viaIndex(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT=?", {kMonth});
    const QList<qint64> truth = rowsOf(scan);
    EXPECT_EQ(rowsOf(viaIndex), truth);
    EXPECT_EQ(truth.size(), month.size() - 1);
}

// Inside a transaction the index answers for the file as the transaction found it, and the
// records the transaction changed or appended are looked at again: a month read there is the
// month as the transaction sees it.
TEST(StoredIndex, ATransactionSeesItsOwnChangesThroughTheIndex)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    Database db;
    db.attach("Cereri", path);
    const QList<qint64> month = monthThroughCursor(db, kMonth);
    auto agree = [&](int m, const char *step) {
        Query scan(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT+0=? ORDER BY NRCRT", {m});
        Query viaIndex(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT=? ORDER BY NRCRT", {m});
        const QList<qint64> truth = rowsOf(scan);
        QList<qint64> cursor = monthThroughCursor(db, m);
        std::sort(cursor.begin(), cursor.end());
        EXPECT_EQ(rowsOf(viaIndex), truth) << step;
        EXPECT_EQ(cursor, truth) << step;
        return truth;
    };
    db.exec("BEGIN");
    db.holdForChange("Cereri");
    EXPECT_EQ(agree(kMonth, "held, nothing changed yet").size(), month.size());
    db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth + 1, month[0]});
    db.exec("UPDATE Cereri SET LUNACRT=? WHERE LUNACRT=? AND NRCRT=(SELECT MAX(NRCRT) FROM Cereri WHERE LUNACRT=?)",
            {kMonth, kMonth + 1, kMonth + 1});
    db.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 1, kMonth});
    db.exec("SAVEPOINT s");
    db.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 2, kMonth});
    db.exec("ROLLBACK TO s");
    const QList<qint64> inside = agree(kMonth, "moved out, moved in, appended");
    EXPECT_FALSE(inside.contains(month[0]));
    EXPECT_TRUE(inside.contains(kRows + 1));
    EXPECT_FALSE(inside.contains(kRows + 2));
    agree(kMonth + 1, "the other month");
    db.exec("ROLLBACK");
    EXPECT_EQ(agree(kMonth, "rolled back").size(), month.size());
}

// Holding a table for a change takes its write lock at once and keeps it to the end of the
// transaction; outside a transaction it is refused.
TEST(StoredIndex, HoldingATableForAChangeLocksItUntilTheEnd)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), 50);
    auto lockedElsewhere = [&] {
        auto file = detail::OsFile::open(path, detail::OsFile::Mode::ReadWrite, nullptr);
        const bool free = file->lock(detail::kWriteLockOffset, 1, detail::OsFile::Lock::Exclusive, false);
        if (free)
            file->unlock(detail::kWriteLockOffset, 1);
        return !free;
    };
    Database db;
    db.attach("Cereri", path);
    EXPECT_THROW(db.holdForChange("Cereri"), DbError);
    EXPECT_FALSE(lockedElsewhere());
    for (const char *end : {"COMMIT", "ROLLBACK"}) {
        db.exec("BEGIN");
        db.holdForChange("Cereri");
        EXPECT_TRUE(lockedElsewhere()) << end;
        Query q(db, "SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?", {kMonth});
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(lockedElsewhere()) << end;
        db.exec(end);
        EXPECT_FALSE(lockedElsewhere()) << end;
    }
    EXPECT_THROW(db.holdForChange("Nimic"), DbError);
}

// Writers that change months in place, move keys and append, and readers that hold the table
// while they compare the month through the index with a scan, in separate processes on one
// folder: every answer is right, and the index left at the end is the table's.
TEST(StoredIndex, WritersAndReadersOnOneFolder)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    std::vector<pid_t> pids;
    for (int w = 0; w < 2; ++w) {
        pids.push_back(spawn([&, w] {
            QRandomGenerator random(quint32(17 + w));
            Database db;
            db.attach("Cereri", path);
            for (int k = 0; k < 25; ++k) {
                const qint64 row = random.bounded(1, kRows);
                switch (random.bounded(4)) {
                case 0: db.exec("UPDATE Cereri SET NR_MEMBRI=NR_MEMBRI+1 WHERE LUNACRT=?", {kMonth}); break;
                case 1:
                    if (random.bounded(2))
                        monthThroughCursor(db, kMonth);
                    db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth + random.bounded(2), row});
                    break;
                case 2: db.exec("DELETE FROM Cereri WHERE NRCRT=?", {row}); break;
                default: db.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {kRows + 100 * w + k, kMonth}); break;
                }
            }
            return 0;
        }));
    }
    for (int r = 0; r < 2; ++r) {
        pids.push_back(spawn([&] {
            for (int k = 0; k < 15; ++k) {
                Database db;
                db.attach("Cereri", path);
                db.exec("BEGIN");
                db.holdForChange("Cereri");
                Query scan(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT+0=?", {kMonth});
                const QList<qint64> truth = rowsOf(scan);
                const bool same = monthThroughCursor(db, kMonth) == truth;
                db.exec("COMMIT");
                if (!same)
                    return 3;
            }
            return 0;
        }));
    }
    for (pid_t pid : pids)
        EXPECT_EQ(waitFor(pid), 0);
    for (int m : {kMonth, kMonth + 1}) {
        bool agree = false;
        freshQuery(path, m, &agree);
        EXPECT_TRUE(agree) << m;
    }
    EXPECT_TRUE(storedState(path)->sameTable(currentState(path)));
}

}  // namespace

namespace {

// Records kept as runs in the stored file: every pattern of records under keys comes back as it
// was, and a table whose months lie together stores a few words per month.
TEST(StoredIndex, RecordsComeBackFromTheirRuns)
{
    const struct {
        const char *name;
        int records;
        std::function<int(int)> keyOf;  // key of each record
    } cases[] = {
        {"months one after another", 10000, [](int r) { return r / 2500; }},
        {"alternating", 1000, [](int r) { return r % 2; }},
        {"members of applications", 3000, [](int r) { return r / 3; }},
        {"runs and strays", 2000, [](int r) { return r % 97 == 0 ? 7 : r / 500; }},
        {"one record", 1, [](int) { return 0; }},
        {"random", 5000, [](int r) { return int(QRandomGenerator(quint32(r)).bounded(40)); }},
    };
    for (const auto &c : cases) {
        detail::KeyIndex index;
        ASSERT_TRUE(index.append(c.records, 4, [&](qint64 row, std::string *key, const unsigned char **bytes) {
            static unsigned char sample[4];
            *key = std::to_string(1000 + c.keyOf(int(row)));
            memcpy(sample, key->data(), 4);
            *bytes = sample;
            return true;
        }));
        detail::IndexedState state;
        state.count = c.records;
        state.fieldWidth = 4;
        state.fieldType = 'C';
        state.fieldName = "K";
        const QByteArray bytes = detail::StoredIndex::encode(index, state);
        detail::KeyIndex back;
        detail::IndexedState backState;
        ASSERT_TRUE(detail::StoredIndex::decode(bytes, state, &back, &backState)) << c.name;
        ASSERT_EQ(back.keyCount(), index.keyCount()) << c.name;
        for (size_t k = 0; k < index.keyCount(); ++k) {
            const auto [rows, n] = index.rowsAt(k);
            const auto [backRows, backN] = back.rowsOf(index.key(k));
            EXPECT_EQ(std::vector<quint32>(backRows, backRows + backN), std::vector<quint32>(rows, rows + n)) << c.name;
        }
        if (QString(c.name) == "months one after another")
            EXPECT_LT(bytes.size(), 300) << "four runs";
        // Fewer records in the table than the index names: not taken.
        state.count = c.records - 1;
        EXPECT_FALSE(detail::StoredIndex::decode(bytes, state, &back, &backState)) << c.name;
    }
}

}  // namespace

namespace {

// A writer killed at any step of its changes (the journal written, records written, the stored
// index given its new head or stored again, the journal not yet cleared): once the table is put
// back or kept, the next fresh process reads every month right.
TEST(StoredIndex, AKillAtAnyStepLeavesNoIndexThatLies)
{
    QTemporaryDir dir;
    const QString path = generatedCereri(dir.path(), kRows);
    bool agree = false;
    const QList<qint64> month = freshQuery(path, kMonth, &agree);
    ASSERT_TRUE(agree);
    const QByteArray table = readFile(path), index = readFile(indexPath(path));
    const auto change = [&](Database &db, int changes) {
        monthThroughCursor(db, kMonth);
        db.exec("UPDATE Cereri SET NR_MEMBRI=NR_MEMBRI+1 WHERE LUNACRT=?", {kMonth});  // the head rewritten
        if (changes > 1)
            db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {kMonth + 1, month[1]});  // stored again
    };
    const auto stepsOf = [&](int changes) {
        writeFile(path, table);
        writeFile(indexPath(path), index);
        Database db;
        db.attach("Cereri", path);
        detail::crashAfterSteps(0);
        change(db, changes);
        return detail::stepsTaken();
    };
    const long long first = stepsOf(1), steps = stepsOf(2);
    ASSERT_GE(first, 5);
    ASSERT_GT(steps, first + 4);
    // The first steps, and the last ones of each change: its header, sync, the indexes carried
    // over, the journal cleared.
    std::vector<long long> chosen;
    for (long long step = 1; step <= steps; ++step) {
        if (step <= 3 || (step > first - 5 && step <= first) || step > steps - 5)
            chosen.push_back(step);
    }
    for (long long step : chosen) {
        SCOPED_TRACE(step);
        writeFile(path, table);
        writeFile(indexPath(path), index);
        const pid_t writer = spawn([&] {
            detail::crashAfterSteps(step);
            Database db;
            db.attach("Cereri", path);
            change(db, 2);
            return 0;
        });
        ASSERT_TRUE(waitForKill(writer, SIGKILL)) << "the writer did not reach the step";
        ASSERT_EQ(waitFor(spawn([&] {
                      QString error;
                      return recoverInterruptedChange(dir.path(), &error) ? 0 : 3;
                  })),
                  0);
        for (int m : {kMonth, kMonth + 1}) {
            freshQuery(path, m, &agree);
            EXPECT_TRUE(agree) << m;
        }
    }
}

}  // namespace
