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
    ASSERT_GT(good.size(), 96 + kRows * 4);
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
        // The checksum of the damaged bytes, so that decoding goes past it.
        if (b.size() >= 16) {
            const quint32 crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(b.constData()) + 16, uInt(b.size() - 16)));
            qToLittleEndian<quint32>(crc, b.data() + 12);
        }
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
