// Recalculating a work month of 10 000 applications in a Cereri.dbf of 500 000 rows, on a fresh
// copy of the table for each run. Printed beside the time: what the process read and wrote
// meanwhile (system calls and bytes, from /proc/self/io: the tables and the journal) against the
// bytes of the month's records, the measure of a lean change.
//  - cold: the table just attached, as vatrix-cli recalc runs; the month's rows are found by
//    reading the month key of every record once.
//  - list open: the month's list was read before (the administration window's recalculation
//    with the list open, or a second recalculation): the month's rows are known.
//  - index stored: another process listed the month before (the list window, an earlier edit):
//    this one finds the month's rows through the key index stored beside the table.
// Both with the disk syncs (the program's default) and without them.
// Run by hand: build/bench/recalculation_bench.

#include "applications/aid_computation.h"
#include "applications/disposition_numbering.h"
#include "bench/bench_tables.h"
#include "core/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct IoTotals {
    double reads = 0, bytesRead = 0, writes = 0, bytesWritten = 0;
};

// The process's read and write calls and the bytes they moved (page cache included).
IoTotals ioTotals()
{
    IoTotals t;
    QFile f("/proc/self/io");
    if (!f.open(QIODevice::ReadOnly))
        return t;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> kv = line.split(':');
        if (kv.size() != 2)
            continue;
        const double v = kv[1].trimmed().toDouble();
        if (kv[0] == "rchar")
            t.bytesRead = v;
        else if (kv[0] == "wchar")
            t.bytesWritten = v;
        else if (kv[0] == "syscr")
            t.reads = v;
        else if (kv[0] == "syscw")
            t.writes = v;
    }
    return t;
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

// Runs `change` (which returns the rows it changed) on a fresh copy of the table for each
// iteration and prints what it read and wrote against the bytes of those rows.
void measureChange(benchmark::State &state, const std::function<int(vatrix::Store &)> &change)
{
    const int before = int(state.range(0));  // 0 cold, 1 list open, 2 index stored
    const bool syncs = state.range(1) != 0;
    vatrix::dbf::setSyncMode(syncs ? vatrix::dbf::SyncMode::Full : vatrix::dbf::SyncMode::None);
    static const char *const kBefore[] = {"cold", "list open", "index stored"};
    state.SetLabel(QStringLiteral("%1, %2").arg(kBefore[before], syncs ? "syncs" : "no syncs").toStdString());
    const QString source = vatrix::bench::benchTable();
    QTemporaryDir dir;
    vatrix::Settings settings(dir.path(), dir.path(), dir.filePath("m.ini"));
    int rows = 0;
    qint64 recordLength = 1;  // the deletion flag
    for (const vatrix::dbf::FieldSpec &f : vatrix::bench::cereriFields())
        recordLength += f.width;
    IoTotals sum;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString &name : QDir(dir.path()).entryList({"Cereri.dbf*"}))
            QFile::remove(dir.filePath(name));
        QFile::copy(source, dir.filePath("Cereri.dbf"));
        syncFile(dir.filePath("Cereri.dbf"));  // the copy's own dirty pages are not the change's
        const auto listMonth = [&](vatrix::dbf::Database &db) {
            vatrix::dbf::Query q(db, "SELECT NRCRT, SUBSEMN FROM Cereri WHERE LUNACRT=?", {vatrix::bench::kWorkMonth});
            while (q.next()) {
            }
        };
        if (before == 2) {
            vatrix::dbf::Database other;
            other.attach("Cereri", dir.filePath("Cereri.dbf"));
            listMonth(other);
        }
        vatrix::Store store(dir.path(), settings);
        store.db().attach("Cereri", dir.filePath("Cereri.dbf"));
        if (before == 1)
            listMonth(store.db());
        const IoTotals before = ioTotals();
        state.ResumeTiming();
        rows = change(store);
        state.PauseTiming();
        const IoTotals after = ioTotals();
        sum.reads += after.reads - before.reads;
        sum.bytesRead += after.bytesRead - before.bytesRead;
        sum.writes += after.writes - before.writes;
        sum.bytesWritten += after.bytesWritten - before.bytesWritten;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    const double changedBytes = double(rows) * double(recordLength);
    state.counters["rows"] = rows;
    state.counters["rows_MB"] = changedBytes / 1e6;
    state.counters["read_MB"] = double(sum.bytesRead) / runs / 1e6;
    state.counters["written_MB"] = double(sum.bytesWritten) / runs / 1e6;
    state.counters["x_rows"] = (double(sum.bytesRead + sum.bytesWritten) / runs) / changedBytes;
    state.counters["reads"] = double(sum.reads) / runs;
    state.counters["writes"] = double(sum.writes) / runs;
    vatrix::dbf::setSyncMode(vatrix::dbf::SyncMode::Full);
}

void BM_RecalculateMonth(benchmark::State &state)
{
    const vatrix::OfficeSettings office = vatrix::OfficeSettings::defaults();
    measureChange(state, [&](vatrix::Store &store) { return vatrix::RecalculateMonth(store, office, vatrix::bench::kWorkMonth); });
}
BENCHMARK(BM_RecalculateMonth)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"before", "syncs"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Numbering the dispositions of the work month's applications 1..8 (about 8 900 of them).
void BM_NumberDispositions(benchmark::State &state)
{
    measureChange(state, [](vatrix::Store &store) {
        return vatrix::NumberDispositions(store, vatrix::bench::kWorkMonth, {1, 8, 1, QDate(2026, 12, 15), false, false});
    });
}
BENCHMARK(BM_NumberDispositions)->Args({1, 1})->ArgNames({"before", "syncs"})->Unit(benchmark::kMillisecond)->Iterations(3);

// What each row of that numbering cost before it went by record number: one update by the
// application key inside the numbering's transaction.
void BM_UpdateByKeyInATransaction(benchmark::State &state)
{
    measureChange(state, [](vatrix::Store &store) {
        store.db().transaction([&] {
            store.db().exec("UPDATE Cereri SET NR_DISP='1', DATADISP=? WHERE NRCRT=?", {QDate(2026, 12, 15), 370001});
        });
        return 1;
    });
}
BENCHMARK(BM_UpdateByKeyInATransaction)->Args({1, 1})->ArgNames({"before", "syncs"})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
