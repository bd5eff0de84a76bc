// Backups deflated in chunks on every core and taken from the chunk cache: every archive must
// still be one plain zlib stream per file that an independent reader (Python's zlib) inflates to
// the exact bytes, whatever the cache holds and wherever a backup was killed.

#include "backup/archive.h"
#include "backup/automatic_backup.h"
#include "backup/chunk_cache.h"
#include "backup/chunked_deflate.h"
#include "backup_test_support.h"
#include "../dbf/dbf_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace vatrix::backup {
namespace {

using testing::readFile;
using testing::randomBytes;
using testing::tableLikeBytes;
using testing::writeFile;

constexpr qint64 kSmallChunk = 16 * 1024;  // many chunks from small files

// Python's zlib on whole streams: the stream given on stdin inflated, its bytes on stdout.
QByteArray pythonInflate(const QByteArray &stream)
{
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON),
            {QStringLiteral("-c"), QStringLiteral("import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))")});
    p.waitForStarted();
    p.write(stream);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python zlib refused the stream: " << p.readAllStandardError().toStdString();
        return "<refused>";
    }
    return p.readAllStandardOutput();
}

// The archive read by Python alone: each entry's stream cut where zlib ends it, then inflated
// again whole by zlib.decompress; name -> [size, sha256 of the bytes].
QJsonObject pythonReadArchive(const QString &archive)
{
    static const char *script = R"PY(
import hashlib, json, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
(count,) = struct.unpack_from('<i', data, 0)
pos, out = 4, {}
for _ in range(count):
    (n,) = struct.unpack_from('<i', data, pos); pos += 4
    name = data[pos:pos + n].decode('cp1250'); pos += n
    (size,) = struct.unpack_from('<i', data, pos); pos += 4
    d = zlib.decompressobj()
    d.decompress(data[pos:])
    assert d.eof, name
    used = len(data) - pos - len(d.unused_data)
    whole = zlib.decompress(data[pos:pos + used])
    assert len(whole) == size, name
    out[name] = [size, hashlib.sha256(whole).hexdigest()]
    pos += used
assert pos == len(data), 'bytes after the last entry'
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), QString::fromUtf8(script), archive});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python could not read " << archive.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject expectedEntries(const QString &folder)
{
    QJsonObject out;
    for (const QString &name : archivableFiles(folder)) {
        const QByteArray bytes = readFile(folder + u'/' + name);
        out[name] = QJsonArray{double(bytes.size()),
                               QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
    }
    return out;
}

// Python and the program's own reader agree with the folder.
void expectArchiveHolds(const QString &archive, const QString &folder)
{
    const QJsonObject expected = expectedEntries(folder);
    EXPECT_EQ(pythonReadArchive(archive), expected);
    QString error;
    const auto listed = listArchive(archive, &error, ArchiveLimits{.refuseTrailingBytes = true});
    ASSERT_TRUE(listed) << error.toStdString();
    EXPECT_EQ(listed->size(), expected.size());
}

// --- The stream ------------------------------------------------------------------------------

struct StreamCase {
    const char *what;
    qint64 size;
    int threads;
    bool random;
};

class ChunkedStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ChunkedStream, PythonInflatesItToTheExactBytes)
{
    const StreamCase c = GetParam();
    const QByteArray data = c.random ? randomBytes(c.size, 7) : tableLikeBytes(c.size, 7);
    const QByteArray stream = deflateChunked(data, {c.threads, kSmallChunk, nullptr});
    EXPECT_EQ(pythonInflate(stream), data);
}

// The rounds hold max(4 * threads, 8) chunks: sizes around a chunk and around a round's end.
INSTANTIATE_TEST_SUITE_P(Sizes, ChunkedStream,
                         ::testing::Values(StreamCase{"empty", 0, 3, false}, StreamCase{"one byte", 1, 3, false},
                                           StreamCase{"chunk less one", kSmallChunk - 1, 3, false},
                                           StreamCase{"one chunk", kSmallChunk, 3, false},
                                           StreamCase{"chunk and one", kSmallChunk + 1, 3, false},
                                           StreamCase{"one whole round", 12 * kSmallChunk, 3, false},
                                           StreamCase{"round and one", 12 * kSmallChunk + 1, 3, true},
                                           StreamCase{"many rounds", 50 * kSmallChunk + 333, 3, false},
                                           StreamCase{"random, one thread", 9 * kSmallChunk + 5, 1, true}),
                         [](const auto &info) {
                             std::string n = info.param.what;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             std::replace(n.begin(), n.end(), ',', '_');
                             return n;
                         });

TEST(ChunkedStreamSize, StaysWithinOnePercentOfOneGoAtLevel9)
{
    const QByteArray data = tableLikeBytes(6 << 20, 11);
    const qint64 oneGo = testing::zlibStream(data, 9).size();
    const qint64 chunked = deflateChunked(data).size();
    EXPECT_LE(chunked, oneGo * 101 / 100) << chunked << " against " << oneGo;
}

TEST(ChunkedStreamThreads, TheBytesDoNotDependOnTheNumberOfThreads)
{
    const QByteArray data = tableLikeBytes(3 << 20, 5) + randomBytes(100000, 5);
    EXPECT_EQ(deflateChunked(data, {1, kSmallChunk, nullptr}), deflateChunked(data, {7, kSmallChunk, nullptr}));
}

// --- The cache -------------------------------------------------------------------------------

constexpr qint64 kCacheTestChunk = 64 * 1024;

struct CacheRun {
    qint64 hits;
    qint64 misses;
};

CacheRun deflateWithCache(const QString &cacheFolder, const QByteArray &data, QByteArray *stream = nullptr)
{
    ChunkCache cache(cacheFolder);
    const QByteArray out = deflateChunked(data, {3, kCacheTestChunk, &cache});
    EXPECT_EQ(pythonInflate(out), data);
    if (stream)
        *stream = out;
    return {cache.hits(), cache.misses()};
}

TEST(ChunkCacheReuse, OnlyTheChunksThatChangedOrWhoseDictionaryChangedAreCompressedAgain)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    QByteArray data = tableLikeBytes(20 * kCacheTestChunk + 500, 3);  // 21 chunks
    QByteArray cold;
    EXPECT_EQ(deflateWithCache(cache, data, &cold).misses, 21);
    QByteArray warm;
    const CacheRun again = deflateWithCache(cache, data, &warm);
    EXPECT_EQ(again.hits, 21);
    EXPECT_EQ(again.misses, 0);
    EXPECT_EQ(warm, cold);

    data[5 * kCacheTestChunk + 100] = '#';  // early in chunk 5: outside chunk 6's dictionary
    EXPECT_EQ(deflateWithCache(cache, data).misses, 1);
    data[9 * kCacheTestChunk + kCacheTestChunk - 10] = '#';  // late in chunk 9: chunk 10's dictionary
    EXPECT_EQ(deflateWithCache(cache, data).misses, 2);
    data.append(tableLikeBytes(kCacheTestChunk, 4));  // the last chunk is no longer last
    EXPECT_EQ(deflateWithCache(cache, data).misses, 2);
}

enum class Damage { Truncated, FlippedByte, Foreign, Empty };

class ChunkCacheDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ChunkCacheDamage, ADamagedEntryIsNeverServedAndIsWrittenAgain)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cache"));
    const QByteArray data = tableLikeBytes(4 * kCacheTestChunk, 8);
    const QByteArray other = randomBytes(kCacheTestChunk, 8);
    ChunkCache cache(folder);
    const ChunkKey key = ChunkCache::keyOf({}, data, false);
    const ChunkKey otherKey = ChunkCache::keyOf({}, other, true);
    cache.store(key, QByteArray("piece of data"));
    cache.store(otherKey, QByteArray("piece of other"));
    ASSERT_EQ(cache.find(key), QByteArray("piece of data"));

    const QString path = cache.entryPath(key);
    QByteArray bytes = readFile(path);
    switch (GetParam()) {
    case Damage::Truncated: bytes.chop(1); break;
    case Damage::FlippedByte: bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x10); break;
    case Damage::Foreign: bytes = readFile(cache.entryPath(otherKey)); break;
    case Damage::Empty: bytes.clear(); break;
    }
    QFile::remove(path);
    writeFile(path, bytes);
    EXPECT_EQ(cache.find(key), std::nullopt);

    // Through the stream: the piece is compressed again, the output is right, the entry mended.
    const CacheRun run = deflateWithCache(folder, data.left(kCacheTestChunk));
    EXPECT_EQ(run.misses, 1);
    EXPECT_TRUE(ChunkCache(folder).find(ChunkCache::keyOf({}, data.left(kCacheTestChunk), true)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChunkCacheDamage,
                         ::testing::Values(Damage::Truncated, Damage::FlippedByte, Damage::Foreign, Damage::Empty));

TEST(ChunkCacheKeys, TheDictionaryAndTheEndOfTheStreamArePartOfTheKey)
{
    const QByteArray data = tableLikeBytes(1000, 1);
    const ChunkKey plain = ChunkCache::keyOf({}, data, false);
    EXPECT_NE(plain, ChunkCache::keyOf("x", data, false));
    EXPECT_NE(plain, ChunkCache::keyOf({}, data, true));
    // The border between dictionary and data counts too.
    EXPECT_NE(ChunkCache::keyOf(data.left(10), data.mid(10), false), ChunkCache::keyOf(data.left(11), data.mid(11), false));
}

TEST(ChunkCacheLimit, TrimKeepsTheFolderUnderItsLimitAndThisRunsEntriesFirst)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cache"));
    const QByteArray piece = randomBytes(10000, 2);
    {
        ChunkCache old(folder);
        for (int i = 0; i < 10; ++i)
            old.store(ChunkCache::keyOf({}, QByteArray::number(i), false), piece);
    }
    ChunkCache cache(folder, 5 * 10100);
    const ChunkKey mine = ChunkCache::keyOf({}, "mine", false);
    cache.store(mine, piece);
    cache.trim();
    qint64 total = 0;
    for (const QFileInfo &e : QDir(folder).entryInfoList(QDir::Files))
        total += e.size();
    EXPECT_LE(total, 5 * 10100);
    EXPECT_GT(total, 0);
    EXPECT_TRUE(cache.find(mine).has_value());
}

// --- Archives through the cache ----------------------------------------------------------------

class ChunkedArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.filePath(QStringLiteral("data"));
        cache = dir.filePath(QStringLiteral("cache"));
        target = dir.filePath(QStringLiteral("out/copy.VRX"));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        writeFile(data + QStringLiteral("/Cereri.dbf"), tableLikeBytes(40 * kSmallChunk + 77, 1));
        writeFile(data + QStringLiteral("/Oameni.dbf"), tableLikeBytes(9 * kSmallChunk, 2));
        writeFile(data + QStringLiteral("/Sablon.rtf"), randomBytes(3 * kSmallChunk + 5, 3));
        writeFile(data + QStringLiteral("/Vatrix.set"), "[Setari]\r\nJudet=Cluj\r\n");
    }

    bool backup(QString *error = nullptr) const
    {
        ChunkCache chunks(cache);
        return writeArchive(data, target, error, {}, {3, kSmallChunk, &chunks});
    }

    void backupAndCheck()
    {
        QString error;
        ASSERT_TRUE(backup(&error)) << error.toStdString();
        expectArchiveHolds(target, data);
    }

    QString file(const char *name) const { return data + u'/' + QLatin1String(name); }

    QTemporaryDir dir;
    QString data, cache, target;
};

TEST_F(ChunkedArchive, EveryRunIsReadRightByPythonWhateverChanged)
{
    SCOPED_TRACE("cold");
    backupAndCheck();
    const QByteArray cold = readFile(target);
    {
        SCOPED_TRACE("warm, nothing changed: the same bytes");
        backupAndCheck();
        EXPECT_EQ(readFile(target), cold);
    }
    {
        SCOPED_TRACE("grew");
        QFile f(file("Cereri.dbf"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(tableLikeBytes(5 * kSmallChunk + 3, 9));
        f.close();
        backupAndCheck();
    }
    {
        SCOPED_TRACE("shrank");
        ASSERT_TRUE(QFile::resize(file("Oameni.dbf"), 4 * kSmallChunk + 1));
        backupAndCheck();
    }
    {
        SCOPED_TRACE("changed in the middle");
        QByteArray bytes = readFile(file("Cereri.dbf"));
        bytes.replace(20 * kSmallChunk + 5, 7, "IONESCU");
        writeFile(file("Cereri.dbf"), bytes);
        backupAndCheck();
    }
    {
        SCOPED_TRACE("replaced by other bytes of the same size and time");
        const QString path = file("Sablon.rtf");
        const QDateTime when = QFileInfo(path).lastModified();
        writeFile(path, randomBytes(3 * kSmallChunk + 5, 4));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        ASSERT_EQ(QFileInfo(path).lastModified(), when);
        backupAndCheck();
    }
}

TEST_F(ChunkedArchive, ACacheDamagedOnPurposeStillGivesRightArchives)
{
    backupAndCheck();
    QFileInfoList entries = QDir(cache).entryInfoList({QStringLiteral("*.chunk")}, QDir::Files, QDir::Name);
    ASSERT_GE(entries.size(), 6);
    // Truncated, a byte flipped in the piece, another chunk's entry under this one's name,
    // a piece rewritten with its header left as it was.
    QByteArray a = readFile(entries[0].filePath());
    a.chop(a.size() / 2);
    writeFile(entries[0].filePath(), a);
    QByteArray b = readFile(entries[1].filePath());
    b[b.size() - 1] = char(b[b.size() - 1] ^ 1);
    writeFile(entries[1].filePath(), b);
    writeFile(entries[2].filePath(), readFile(entries[3].filePath()));
    QByteArray d = readFile(entries[4].filePath());
    d.replace(72, 4, "\x03\x00\x00\x00", 4);
    writeFile(entries[4].filePath(), d);
    backupAndCheck();
    backupAndCheck();  // with the entries written again
}

// A backup killed at chosen points of its cache writes: the previous archive stays whole, the
// cache stays usable, and the next backup's archive is right.
class KilledBackup : public ChunkedArchive, public ::testing::WithParamInterface<int> {};

TEST_P(KilledBackup, LeavesThePreviousArchiveAndAUsableCache)
{
    backupAndCheck();
    const QByteArray previous = readFile(target);
    QByteArray bytes = readFile(file("Cereri.dbf"));
    for (int i = 0; i < 40; i += 3)
        bytes[i * kSmallChunk + 9] = 'Z';
    writeFile(file("Cereri.dbf"), bytes);

    const pid_t child = dbf::test::spawn([&] {
        detail::crashAtCacheStep(GetParam());
        return backup() ? 0 : 2;
    });
    ASSERT_GT(child, 0);
    ASSERT_TRUE(dbf::test::waitForKill(child, SIGKILL)) << "the backup did not reach the step";
    EXPECT_EQ(readFile(target), previous);
    backupAndCheck();
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledBackup, ::testing::Values(1, 2, 9, 20));

}  // namespace
}  // namespace vatrix::backup

namespace vatrix::backup {
namespace {

// The window, the exit backup and vatrix-cli all save through saveDataFolderTo.
TEST(SavedDataFolder, KeepsItsChunksBesideTheDataFolderAndOutOfTheArchive)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    // Not a table: a staged table loses its index flag, which the expected bytes would not show.
    writeFile(data + QStringLiteral("/Luni.lst"), tableLikeBytes(3 * kDefaultChunkBytes + 10, 1));
    writeFile(data + QStringLiteral("/Vatrix.set"), "[Setari]\r\n");
    const QString cache = chunkCacheFolder(data);
    EXPECT_EQ(cache, dir.filePath(QStringLiteral(".vatrix-cache/Data")));

    const QString first = dir.filePath(QStringLiteral("a.VRX"));
    const QString second = dir.filePath(QStringLiteral("b.VRX"));
    ASSERT_TRUE(saveDataFolderTo({data, temporary}, first).ok);
    const QStringList entries = QDir(cache).entryList({QStringLiteral("*.chunk")}, QDir::Files);
    EXPECT_EQ(entries.size(), 4 + 1);
    ASSERT_TRUE(saveDataFolderTo({data, temporary}, second).ok);
    EXPECT_EQ(QDir(cache).entryList({QStringLiteral("*.chunk")}, QDir::Files), entries);
    EXPECT_EQ(readFile(second), readFile(first));
    expectArchiveHolds(second, data);
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Luni.lst", "Vatrix.set"}));
}

TEST(SavedDataFolder, AFailedSaveTakesBackTheChunksItAdded)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    writeFile(data + QStringLiteral("/Cereri.dbf"), tableLikeBytes(2 * kDefaultChunkBytes, 1));
    // The target's folder is missing: the archive is complete, its move fails.
    EXPECT_FALSE(saveDataFolderTo({data, temporary}, dir.filePath(QStringLiteral("missing/a.VRX"))).ok);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral(".vatrix-cache"))));
}

}  // namespace
}  // namespace vatrix::backup
