// Recalculating a work month of 10 000 applications in a Cereri.dbf of 500 000 rows, on a fresh
// copy of the table for each run. Printed beside the time: what the table engine read and wrote
// (calls and bytes, counted in its file layer, the journal included) against the bytes of the
// month's records, the measure of a lean change.
//  - cold: the table just attached, as vatrix-cli recalc runs; the month's rows are found by
//    reading the month key of every record once.
//  - list open: the month's list was read before (the administration window's recalculation
//    with the list open, or a second recalculation): the month's rows are known.
// Both with the disk syncs (the program's default) and without them.
// Run by hand: build/bench/recalculation_bench.

#include "applications/aid_computation.h"
#include "bench/bench_tables.h"
#include "core/dbf/os_file.h"
#include "core/store.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using vatrix::dbf::detail::IoTotals;
using vatrix::dbf::detail::ioTotals;

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

void BM_RecalculateMonth(benchmark::State &state)
{
    const bool listOpen = state.range(0) != 0;
    const bool syncs = state.range(1) != 0;
    vatrix::dbf::setSyncMode(syncs ? vatrix::dbf::SyncMode::Full : vatrix::dbf::SyncMode::None);
    state.SetLabel(QStringLiteral("%1, %2").arg(listOpen ? "list open" : "cold", syncs ? "syncs" : "no syncs").toStdString());
    const QString source = vatrix::bench::benchTable();
    QTemporaryDir dir;
    vatrix::Settings settings(dir.path(), dir.path(), dir.filePath("m.ini"));
    vatrix::OfficeSettings office = vatrix::OfficeSettings::defaults();
    int rows = 0;
    qint64 recordLength = 1;  // the deletion flag
    for (const vatrix::dbf::FieldSpec &f : vatrix::bench::cereriFields())
        recordLength += f.width;
    IoTotals sum;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dir.filePath("Cereri.dbf"));
        QFile::copy(source, dir.filePath("Cereri.dbf"));
        syncFile(dir.filePath("Cereri.dbf"));  // the copy's own dirty pages are not the change's
        vatrix::Store store(dir.path(), settings);
        store.db().attach("Cereri", dir.filePath("Cereri.dbf"));
        if (listOpen) {
            vatrix::dbf::Query q(store.db(), "SELECT NRCRT, SUBSEMN FROM Cereri WHERE LUNACRT=?", {vatrix::bench::kWorkMonth});
            while (q.next()) {
            }
        }
        const IoTotals before = ioTotals();
        state.ResumeTiming();
        rows = vatrix::RecalculateMonth(store, office, vatrix::bench::kWorkMonth);
        state.PauseTiming();
        const IoTotals after = ioTotals();
        sum.reads += after.reads - before.reads;
        sum.bytesRead += after.bytesRead - before.bytesRead;
        sum.writes += after.writes - before.writes;
        sum.bytesWritten += after.bytesWritten - before.bytesWritten;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    const double monthBytes = double(rows) * double(recordLength);
    state.counters["rows"] = rows;
    state.counters["month_MB"] = monthBytes / 1e6;
    state.counters["read_MB"] = double(sum.bytesRead) / runs / 1e6;
    state.counters["written_MB"] = double(sum.bytesWritten) / runs / 1e6;
    state.counters["x_month"] = (double(sum.bytesRead + sum.bytesWritten) / runs) / monthBytes;
    state.counters["reads"] = double(sum.reads) / runs;
    state.counters["writes"] = double(sum.writes) / runs;
    vatrix::dbf::setSyncMode(vatrix::dbf::SyncMode::Full);
}
BENCHMARK(BM_RecalculateMonth)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"list_open", "syncs"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
