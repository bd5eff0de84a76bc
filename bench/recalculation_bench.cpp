// Recalculating a work month of 10 000 applications in a Cereri.dbf of 500 000 rows.
// Run by hand: build/bench/recalculation_bench. Each run works on a fresh copy of the table.

#include "applications/aid_computation.h"
#include "bench/bench_tables.h"
#include "core/store.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_RecalculateMonth(benchmark::State &state)
{
    const QString source = vatrix::bench::benchTable();
    QTemporaryDir dir;
    vatrix::Settings settings(dir.path(), dir.path(), dir.filePath("m.ini"));
    vatrix::OfficeSettings office = vatrix::OfficeSettings::defaults();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dir.filePath("Cereri.dbf"));
        QFile::copy(source, dir.filePath("Cereri.dbf"));
        vatrix::Store store(dir.path(), settings);
        store.db().attach("Cereri", dir.filePath("Cereri.dbf"));
        state.ResumeTiming();
        rows = vatrix::RecalculateMonth(store, office, vatrix::bench::kWorkMonth);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RecalculateMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
