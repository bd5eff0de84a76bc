// What the rollback journal costs the changes the program makes most: one application stored
// with three members (one transaction over Cereri and Oameni), one record changed in place, and
// a recalculation-sized UPDATE of 10 000 rows of a 500 000-row Cereri.dbf. Each runs with the
// disk syncs (the default) and without them (VATRIX_DBF_SYNC=off), side by side.
// Run by hand: build/bench/journal_bench.

#include "bench/bench_tables.h"
#include "core/dbf/sql_database.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace vatrix::dbf;

QList<FieldSpec> membersFields()
{
    return {Decimal("NROM", 10, 0), Decimal("NRCRT", 12, 0), Char("TITULAR", 32),
            Char("CNP", 13), Decimal("VENIT", 10, 2), Char("CALITATE", 12)};
}

void useSyncs(benchmark::State &state)
{
    setSyncMode(state.range(0) ? SyncMode::Full : SyncMode::None);
    state.SetLabel(state.range(0) ? "syncs" : "no syncs");
}

void BM_StoreApplicationWithThreeMembers(benchmark::State &state)
{
    useSyncs(state);
    QTemporaryDir dir;
    createTable(dir.filePath("Cereri.dbf"), vatrix::bench::cereriFields(), nullptr);
    createTable(dir.filePath("Oameni.dbf"), membersFields(), nullptr);
    Database db;
    db.attach("Cereri", dir.filePath("Cereri.dbf"));
    db.attach("Oameni", dir.filePath("Oameni.dbf"));
    qint64 key = 1;
    for (auto _ : state) {
        db.transaction([&] {
            db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN, CNP, LOCALIT, NR_MEMBRI, TOTAL) VALUES (?, 'Popescu Ion', "
                    "'1800101123456', 'Bucuresti', 3, '1234.50')",
                    {key});
            for (int m = 0; m < 3; ++m)
                db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?, ?, 'Membru', "
                        "'2800101123456', '500.00', 'sot')",
                        {key * 10 + m, key});
        });
        ++key;
    }
    setSyncMode(SyncMode::Full);
}
BENCHMARK(BM_StoreApplicationWithThreeMembers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// On a fresh copy of the generated table for each run: the in-place update of one record, and a
// recalculation of one work month (10 000 of its 500 000 rows).
struct BigTable {
    QTemporaryDir dir;
    Database db;
    BigTable()
    {
        QFile::copy(vatrix::bench::benchTable(), dir.filePath("Cereri.dbf"));
        db.attach("Cereri", dir.filePath("Cereri.dbf"));
    }
};

void BM_UpdateOneRecord(benchmark::State &state)
{
    useSyncs(state);
    BigTable t;
    qint64 row = 1;
    for (auto _ : state) {
        t.db.exec("UPDATE Cereri SET TOTAL=? WHERE rowid=?", {QString::number(row % 1000) + ".25", row * 37 % 500000 + 1});
        ++row;
    }
    setSyncMode(SyncMode::Full);
}
BENCHMARK(BM_UpdateOneRecord)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_RecalculateTenThousandRows(benchmark::State &state)
{
    useSyncs(state);
    BigTable t;
    int round = 0;
    for (auto _ : state) {
        const int changed = t.db.exec("UPDATE Cereri SET TOTAL=TOTAL+1, CUMODIF=? WHERE LUNACRT=?",
                                      {round++ % 2 ? "X" : "Y", vatrix::bench::kWorkMonth});
        if (changed != vatrix::bench::kPerMonth)
            state.SkipWithError("the month does not have its rows");
    }
    setSyncMode(SyncMode::Full);
}
BENCHMARK(BM_RecalculateTenThousandRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
