// The table engine on a Cereri.dbf of 500 000 rows (50 months of 10 000 applications):
// the work month's list and the distinct localities of a month.
// Run by hand: build/bench/dbf_bench (the table is generated once into the temp folder).
// Peak RSS is reported as a counter; the file itself is about 470 MB.
// The repeated queries of one attachment use the cached LUNACRT bytes; the *FirstQuery cases
// attach afresh each time and so scan the whole file.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "bench/bench_tables.h"
#include "tests/dbf/cereri_schema.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <memory>
#include <random>

using namespace vatrix::dbf;
using vatrix::dbf::test::cereriFields;
using namespace vatrix::bench;

namespace {

void reportPeakRss(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["file_MB"] = double(QFileInfo(benchTable()).size()) / (1024.0 * 1024.0);
}

// The work month's list, every column of every row read; returns the row count.
qint64 readMonthList(Database &db)
{
    Query q(db, "SELECT * FROM Cereri WHERE LUNACRT=? ORDER BY SUBSEMN", {kWorkMonth});
    qint64 rows = 0;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

qint64 readLocalities(Database &db)
{
    Query q(db, "SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=?", {kWorkMonth});
    qint64 rows = 0;
    while (q.next())
        benchmark::DoNotOptimize(q.text(0)), ++rows;
    return rows;
}

// `freshAttach`: a new attachment per query, so the whole file is scanned every time.
void runQuery(benchmark::State &state, qint64 (*query)(Database &), qint64 expectedRows, bool freshAttach)
{
    const QString path = benchTable();
    auto db = std::make_unique<Database>();
    db->attach("Cereri", path);
    qint64 rows = 0;
    for (auto _ : state) {
        if (freshAttach) {
            db = std::make_unique<Database>();
            db->attach("Cereri", path);
        }
        rows = query(*db);
    }
    if (rows != expectedRows)
        state.SkipWithError("wrong row count");
    reportPeakRss(state);
}

void BM_WorkMonthList(benchmark::State &state) { runQuery(state, readMonthList, kPerMonth, false); }
BENCHMARK(BM_WorkMonthList)->Unit(benchmark::kMillisecond);

void BM_DistinctLocalities(benchmark::State &state) { runQuery(state, readLocalities, 40, false); }
BENCHMARK(BM_DistinctLocalities)->Unit(benchmark::kMillisecond);

void BM_WorkMonthListFirstQuery(benchmark::State &state) { runQuery(state, readMonthList, kPerMonth, true); }
BENCHMARK(BM_WorkMonthListFirstQuery)->Unit(benchmark::kMillisecond);

void BM_DistinctLocalitiesFirstQuery(benchmark::State &state) { runQuery(state, readLocalities, 40, true); }
BENCHMARK(BM_DistinctLocalitiesFirstQuery)->Unit(benchmark::kMillisecond);

// The most recent key: a whole-table aggregate, as the start-up re-seeding runs it.
void BM_MaxKey(benchmark::State &state)
{
    Database db;
    db.attach("Cereri", benchTable());
    for (auto _ : state) {
        Query q(db, "SELECT MAX(NRCRT) AS CODEX_ FROM Cereri");
        q.next();
        benchmark::DoNotOptimize(q.integer(0));
    }
    reportPeakRss(state);
}
BENCHMARK(BM_MaxKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
