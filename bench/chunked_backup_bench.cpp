// Backups deflated in chunks on every core and taken from the chunk cache, next to gzip -9 on
// the same files. Medians of alternating runs: a cold backup (empty cache), gzip -9 of every
// file, a backup after a day's changes (1 000 records edited, 1 000 appended, a month's
// contiguous rows rewritten) and a backup with nothing changed.
//
// By default on a generated 96 MB folder; VATRIX_BENCH_LARGE=1 takes the 500 000-application
// tables of bench_tables.h (about 630 MB). VATRIX_BENCH_THREADS=n compresses on n threads
// (default: one per core); VATRIX_BENCH_ROUNDS=n rounds (default 3); VATRIX_BENCH_CHUNK=bytes
// another chunk size.
//   build/bench/chunked_backup_bench

#include "backup/archive.h"
#include "backup/chunk_cache.h"
#include "bench_tables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace vatrix;

qint64 envNumber(const char *name, qint64 otherwise)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? otherwise : v.toLongLong();
}

void generate(const QString &path, qint64 bytes, int width, unsigned seed)
{
    static const char *names[] = {"POPESCU ION", "IONESCU MARIA", "GEORGESCU VASILE", "MUNTEANU ELENA", "STAN GHEORGHE"};
    static const char *places[] = {"ALBESTI", "VALEA MARE", "SATU NOU", "DEALU FRUMOS"};
    std::mt19937 random(seed);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray record(width, ' ');
    for (qint64 written = 0; written < bytes; written += width) {
        record.fill(' ');
        const QByteArray name = names[random() % 5];
        record.replace(1, name.size(), name);
        const QByteArray place = places[random() % 4];
        record.replace(40, place.size(), place);
        const QByteArray number = QByteArray::number(quint64(random() % 10000000));
        record.replace(width - 20, number.size(), number);
        f.write(record);
    }
}

// The folder's original files, kept aside so that every round starts from them.
struct Folder {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("Data"));
    QString originals = root.filePath(QStringLiteral("Originals"));
    QString cache = root.filePath(QStringLiteral("cache"));
    QStringList names;

    Folder()
    {
        QDir().mkpath(data);
        QDir().mkpath(originals);
        if (envNumber("VATRIX_BENCH_LARGE", 0)) {
            QFile::copy(bench::benchTable(), originals + QStringLiteral("/Cereri.dbf"));
            QFile::copy(bench::benchMembersTable(), originals + QStringLiteral("/Oameni.dbf"));
        } else {
            generate(originals + QStringLiteral("/Cereri.dbf"), qint64(72) << 20, 1100, 1);
            generate(originals + QStringLiteral("/Oameni.dbf"), qint64(24) << 20, 90, 2);
        }
        names = QDir(originals).entryList(QDir::Files, QDir::Name);
    }

    void restore() const
    {
        for (const QString &n : names) {
            QFile::remove(data + u'/' + n);
            QFile::copy(originals + u'/' + n, data + u'/' + n);
        }
    }

    qint64 bytes() const
    {
        qint64 total = 0;
        for (const QString &n : names)
            total += QFileInfo(originals + u'/' + n).size();
        return total;
    }

    // A day's changes to the applications table: edits in place, appended rows, one month's rows.
    void change(unsigned seed) const
    {
        QFile f(data + QStringLiteral("/Cereri.dbf"));
        if (!f.open(QIODevice::ReadWrite))
            qFatal("cannot change the table");
        std::mt19937 random(seed);
        const qint64 size = f.size();
        const int recordBytes = 1100;
        for (int i = 0; i < 1000; ++i) {
            f.seek(qint64(random() % quint64(size - 64)));
            f.write(QByteArray::number(quint64(random())).leftJustified(12, ' '));
        }
        const qint64 month = size / 50;
        const qint64 monthStart = qint64(random() % 49) * month;
        for (qint64 at = monthStart; at < monthStart + month; at += recordBytes) {
            f.seek(at + 500);
            f.write(QByteArray::number(quint64(random() % 100000)).rightJustified(10, ' '));
        }
        f.seek(size);
        QByteArray appended(1000 * recordBytes, ' ');
        for (int i = 0; i < appended.size(); i += 97)
            appended[i] = char('A' + random() % 26);
        f.write(appended);
    }
};

struct Run {
    double seconds;
    qint64 bytes;
};

Run timedBackup(const Folder &f, const QString &target, int threads)
{
    static const qint64 chunk = envNumber("VATRIX_BENCH_CHUNK", backup::kDefaultChunkBytes);
    backup::ChunkCache cache(f.cache);
    QElapsedTimer t;
    t.start();
    QString error;
    if (!backup::writeArchive(f.data, target, &error, {}, {threads, chunk, &cache}))
        qFatal("%s", qPrintable(error));
    cache.trim();
    return {t.nsecsElapsed() / 1e9, QFileInfo(target).size()};
}

Run gzipAll(const Folder &f)
{
    QElapsedTimer t;
    t.start();
    qint64 bytes = 0;
    for (const QString &n : f.names) {
        QProcess p;
        p.setStandardOutputFile(f.root.filePath(QStringLiteral("gz.out")));
        p.start(QStringLiteral("gzip"), {QStringLiteral("-9"), QStringLiteral("-c"), f.data + u'/' + n});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            qFatal("gzip failed");
        bytes += QFileInfo(f.root.filePath(QStringLiteral("gz.out"))).size();
    }
    return {t.nsecsElapsed() / 1e9, bytes};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    const int threads = int(envNumber("VATRIX_BENCH_THREADS", 0));
    const int rounds = int(std::max<qint64>(1, envNumber("VATRIX_BENCH_ROUNDS", 3)));
    Folder f;
    const QString target = f.root.filePath(QStringLiteral("copy.VRX"));
    std::vector<double> cold, gzip, changed, unchanged;
    qint64 coldBytes = 0, gzipBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        f.restore();
        QDir(f.cache).removeRecursively();
        const Run c = timedBackup(f, target, threads);
        cold.push_back(c.seconds);
        coldBytes = c.bytes;
        const Run g = gzipAll(f);
        gzip.push_back(g.seconds);
        gzipBytes = g.bytes;
        f.change(unsigned(100 + r));
        changed.push_back(timedBackup(f, target, threads).seconds);
        unchanged.push_back(timedBackup(f, target, threads).seconds);
    }
    std::printf("folder %.1f MB, %d threads, %d rounds, chunk %lld KiB\n", f.bytes() / 1e6,
                threads > 0 ? threads : int(std::thread::hardware_concurrency()), rounds,
                static_cast<long long>(envNumber("VATRIX_BENCH_CHUNK", backup::kDefaultChunkBytes) / 1024));
    std::printf("gzip -9            %8.3f s  %10lld bytes\n", median(gzip), static_cast<long long>(gzipBytes));
    std::printf("cold backup        %8.3f s  %10lld bytes  time %.3fx gzip, size %+.3f %%\n", median(cold),
                static_cast<long long>(coldBytes), median(cold) / median(gzip),
                100.0 * double(coldBytes - gzipBytes) / double(gzipBytes));
    std::printf("after a day        %8.3f s  (%.3fx the cold backup)\n", median(changed), median(changed) / median(cold));
    std::printf("nothing changed    %8.3f s  (%.3fx the cold backup)\n", median(unchanged), median(unchanged) / median(cold));
    return 0;
}
