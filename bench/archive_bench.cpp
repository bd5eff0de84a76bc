// Archiving and restoring a large data folder, next to gzip -9 on the same files.
//
// The folder holds 200 MB of table-like records (fixed-width text and numbers with the
// repetition real registers have). Run: build/bench/archive_bench --benchmark_min_time=1

#include "backup/archive.h"
#include "backup/local_backup.h"
#include "core/file_utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// 200 MiB, 209,715,200 bytes, shared out among the three files by percentage; the shares must add
// up to 100 for the folder to reach this size.
constexpr qint64 kFolderBytes = 200LL << 20;

// Members are initialised in order of declaration, so root must stay above data, whose path is
// built from it. The temporary folder is deleted with the object.
struct DataFolder {
    QTemporaryDir root;
    QString data = root.filePath("Data");
    DataFolder()
    {
        QDir().mkpath(data);
        // The fixed seed and plain remainders give the same bytes in each run, so archive sizes
        // can be compared between runs.
        std::mt19937 random(42);
        const char *names[] = {"POPESCU ION", "IONESCU MARIA", "GEORGESCU VASILE", "MUNTEANU ELENA", "STAN GHEORGHE"};
        const char *places[] = {"ALBESTI", "VALEA MARE", "SATU NOU", "DEALU FRUMOS"};
        // three "tables" of different record widths, like Cereri, Oameni and Log
        const struct { const char *name; int width; qint64 share; } tables[] = {
            {"Cereri.dbf", 1100, 70}, {"Oameni.dbf", 90, 20}, {"Log.dbf", 170, 10}};
        for (const auto &t : tables) {
            QFile f(data + "/" + t.name);
            f.open(QIODevice::WriteOnly);
            const qint64 bytes = kFolderBytes * t.share / 100;
            QByteArray record(t.width, ' ');
            // Only whole records are written, so a file can pass its share by part of a record:
            // Cereri.dbf gets 133,456 records of 1100 bytes, 960 bytes over its 146,800,640.
            for (qint64 written = 0; written < bytes; written += t.width) {
                // Blanks out the previous record; otherwise the tail of a longer name would show
                // behind a shorter one.
                record.fill(' ');
                const QByteArray name = names[random() % 5];
                record.replace(1, name.size(), name);
                const QByteArray place = places[random() % 4];
                record.replace(40, place.size(), place);
                const QByteArray number = QByteArray::number(quint64(random() % 10000000));
                // Each replace swaps as many bytes as it inserts, which keeps the record at its
                // width. The number has at most 7 digits and fits in the last 20 bytes.
                record.replace(t.width - 20, number.size(), number);
                f.write(record);
            }
        }
    }
};

DataFolder &folder()
{
    static DataFolder f;
    return f;
}

void BM_WriteArchive(benchmark::State &state)
{
    DataFolder &f = folder();
    // The archive lies beside Data, not in it, so it never becomes part of its own input.
    const QString target = f.root.filePath("copie.VRX");
    for (auto _ : state) {
        QString error;
        if (!vatrix::backup::writeArchive(f.data, target, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["archive_MB"] = double(QFile(target).size()) / (1 << 20);
    // Counts the nominal input size, not the archive's, so the rates of the three benchmarks
    // compare directly.
    state.SetBytesProcessed(state.iterations() * kFolderBytes);
}
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Restore(benchmark::State &state)
{
    DataFolder &f = folder();
    const QString archive = f.root.filePath("copie.VRX");
    // With a filter that runs this benchmark alone there is no archive yet; it is then made before
    // the timing starts.
    if (!QFile::exists(archive))
        vatrix::backup::writeArchive(f.data, archive);
    const QString target = f.root.filePath("Restored");
    QDir().mkpath(target);
    for (auto _ : state) {
        const auto result = vatrix::backup::restoreArchive(archive, target, f.root.filePath("unpack"), f.root.filePath("bak"));
        if (!result.ok)
            state.SkipWithError(result.detail.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kFolderBytes);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same files through gzip -9, for comparison (skipped when gzip is missing).
void BM_Gzip9SameFiles(benchmark::State &state)
{
    DataFolder &f = folder();
    for (auto _ : state) {
        QProcess gzip;
        gzip.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat '%1'/*.dbf | gzip -9 > '%2'")
                                                                    .arg(f.data, f.root.filePath("all.gz"))});
        // The pipeline's exit code is that of gzip, its last command. The -1 waits without a time
        // limit.
        if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0)
            state.SkipWithError("gzip not available");
    }
    state.counters["archive_MB"] = double(QFile(f.root.filePath("all.gz")).size()) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * kFolderBytes);
}
BENCHMARK(BM_Gzip9SameFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
