// Damaged and unsupported tables: clear errors naming the file and the reason, never a crash.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>

#include <random>

// Damaged tables go through the reading, attaching, packing and altering calls, and mutated ones
// through the fuzz entry declared here. One small good table is the base of both tests. The first
// patches or cuts copies of it in known places and expects each call to refuse them, with the file
// left as it was. The second feeds randomly changed bytes straight from memory and checks no
// result, so it fails by crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

QByteArray sampleTable(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("sample.dbf");
    if (!QFile::exists(path)) {
        createTable(path, {Decimal("NR", 6, 0), Char("NUME", 10), Decimal("SUMA", 8, 2), Date("DATA"), {"OK", 'L', 1, 0}}, nullptr);
        Database db;
        db.attach("S", path);
        for (int i = 0; i < 5; ++i)
            db.exec("INSERT INTO S VALUES (?, ?, ?, ?, ?)", {i, QString("nume %1").arg(i), i * 1.25, QDate(2024, 1, i + 1), i % 2});
        // The deleted row stays in the file as a marked record, so the sample holds five records
        // of 34 bytes, one of them deleted.
        db.exec("DELETE FROM S WHERE NR = 2");
    }
    return readFile(path);
}

TEST(DbfRobustness, DamagedTablesGiveErrorsNamingFileAndReason)
{
    QTemporaryDir dir;
    const QByteArray good = sampleTable(dir);
    // Patches a fresh copy, so cases don't add up. The offset and bytes must fall inside the
    // sample's 364 bytes.
    auto with = [&](int offset, std::initializer_list<int> bytes) {
        QByteArray b = good;
        int i = offset;
        for (int v : bytes)
            b[i++] = char(v);
        return b;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    // The sample is a 193-byte header, 170 bytes of records and the end mark. Cutting 40 bytes
    // therefore takes the end mark, the whole last record and 5 bytes of the one before. Offset
    // 192 holds the byte that ends the descriptor list; with 'X' there the list runs on past the
    // header.
    const Case cases[] = {
        {"empty", QByteArray(), "prea scurt"},
        {"short", good.left(20), "prea scurt"},
        {"dbase2", with(0, {0x02}), "dBase II"},
        {"unknown", with(0, {0x99}), "0x99"},
        {"encrypted", with(15, {1}), "criptata"},
        {"tiny header", with(8, {10, 0}), "lungimea antetului"},
        {"record too short", with(10, {5, 0}), "lungimea inregistrarii"},
        {"header past end", with(8, {0xFF, 0xFF}), "trunchiat"},
        {"truncated records", good.left(good.size() - 40), "trunchiat"},
        {"count too high", with(4, {0xFF, 0xFF, 0xFF, 0x7F}), "trunchiat"},
        {"descriptors past header", with(32 + 5 * 32, {'X'}), "depasesc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString("bad_%1.dbf").arg(QString(c.name).replace(' ', '_')));
        writeFile(path, c.bytes);
        QString error;
        EXPECT_FALSE(readFields(path, &error));
        EXPECT_TRUE(error.contains(path) && error.contains(c.reason)) << error.toStdString();
        Database db;
        try {
            db.attach("T", path);
            ADD_FAILURE() << "attached";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(path) && e.message().contains(c.reason)) << e.message().toStdString();
        }
        EXPECT_FALSE(packTable(path, &error));
        EXPECT_FALSE(alterTable(path, {Char("X", 1)}, {}, &error));
        EXPECT_TRUE(readFile(path) == c.bytes);
    }
}

// A file that holds more than its header counts (records of another program's writer that died
// before writing the count, a count written back by hand): the next append would land on those
// records, so every change is refused, naming the file, while reads go on as the header says.
// The end mark after the counted records may be there or not.
TEST(DbfRobustness, ATableHoldingMoreThanItsHeaderCountsIsReadButNeverChanged)
{
    QTemporaryDir dir;
    const QByteArray good = sampleTable(dir);  // five records, the end mark
    const int count = 5, recordLength = qFromLittleEndian<quint16>(good.constData() + 10);
    auto counting = [&](int n, const QByteArray &bytes) {
        QByteArray b = bytes;
        qToLittleEndian<quint32>(quint32(n), b.data() + 4);
        return b;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        bool changes;
    };
    const Case cases[] = {
        {"the end mark after the records", good, true},
        {"no end mark", good.left(good.size() - 1), true},
        {"one record past the count", counting(count - 1, good), false},
        {"three records past the count, no end mark", counting(count - 3, good.left(good.size() - 1)), false},
        {"a byte past the end mark", good + "x", false},
        {"half a record past the end mark", good + QByteArray(recordLength / 2, ' '), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString("count_%1.dbf").arg(QString(c.name).replace(' ', '_')));
        writeFile(path, c.bytes);
        const qint64 counted = qFromLittleEndian<quint32>(c.bytes.constData() + 4);
        auto rows = [&](Database &db) {
            Query q(db, "SELECT COUNT(*) FROM T");
            return q.next() ? q.integer(0) : -1;
        };
        Database db;
        db.attach("T", path);
        const qint64 visible = rows(db);
        EXPECT_EQ(*recordCount(path, nullptr), counted);
        const char *changes[] = {"INSERT INTO T (NR, NUME) VALUES (9, 'nou')", "UPDATE T SET NUME='alt' WHERE NR=1",
                                 "DELETE FROM T WHERE NR=3"};
        if (c.changes) {
            for (const char *sql : changes)
                EXPECT_NO_THROW(db.exec(sql)) << sql;
            EXPECT_EQ(rows(db), visible);  // one more, one less
            continue;
        }
        for (const char *sql : changes) {
            try {
                db.exec(sql);
                ADD_FAILURE() << sql << ": changed";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(path) && e.message().contains("nu poate fi modificata")) << e.message().toStdString();
            }
        }
        db.detach("T");
        QString error;
        EXPECT_FALSE(packTable(path, &error));
        EXPECT_TRUE(error.contains(path) && error.contains("nu poate fi modificata")) << error.toStdString();
        EXPECT_FALSE(alterTable(path, {Char("X", 1)}, {}, &error));
        EXPECT_TRUE(readFile(path) == c.bytes);
        Database again;
        again.attach("T", path);
        EXPECT_EQ(rows(again), visible) << "reads go on";
    }
}

// The fuzz target's entry on real tables with bytes flipped and cut at fixed, seeded places.
TEST(DbfRobustness, InteropMutatedTablesNeverCrashTheReader)
{
    QTemporaryDir dir;
    QList<QByteArray> seeds{sampleTable(dir)};
    const QDir fixtures(QStringLiteral(VATRIX_FIXTURES_DIR "/dbf"));
    for (const QString &name : fixtures.entryList({"*.dbf"}, QDir::Files, QDir::Name))
        seeds << readFile(fixtures.filePath(name));
    // A fixed seed, with the fixtures taken in name order, lets a crash be repeated.
    std::mt19937 random(20240131);
    int runs = 0;
    for (const QByteArray &seed : seeds) {
        for (int round = 0; round < 150; ++round) {
            QByteArray b = seed;
            const int header = qMin<int>(int(b.size()), 600);
            const int flips = 1 + int(random() % 4);
            // An empty seed is skipped, as the modulo below would divide by zero.
            for (int k = 0; k < flips && !b.isEmpty(); ++k) {
                // Mostly the header and descriptors, where lengths live.
                const int at = int(random() % (random() % 4 ? header : b.size()));
                b[at] = char(random() % 4 == 0 ? (b[at] ^ (1 << (random() % 8))) : random());
            }
            // Every fifth round also cuts the file, to any length from nothing to whole.
            if (round % 5 == 0)
                b.truncate(int(random() % (b.size() + 1)));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
            ++runs;
        }
    }
    // The sample alone gives 150 runs, so this holds even with no fixtures found.
    EXPECT_GE(runs, 150);
}

}  // namespace
