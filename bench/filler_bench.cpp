// Filling the payment statement's template row with 10 000 records and saving the workbook.
// Run by hand: build/bench/filler_bench. Goal: under a second.

#include "core/dbf/sql_database.h"
#include "reports/payment_statement/payment_statement_template.h"
#include "documents/template_filler.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the template workbook and an in-memory table of records once, then times opening the
// template, querying the rows in name order, filling them in and saving. The record count comes
// from the benchmark's argument, and a run whose filled row count differs from it is reported as
// an error.
void BM_FillAndSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString stat = dir.filePath(QStringLiteral("Stat.xls"));
    auto book = vatrix::sheet::Workbook::createXls();
    QString error;
    if (!vatrix::sheet::buildPaymentStatementTemplate(*book, &error) || !book->save(stat, &error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    vatrix::dbf::Database db;
    db.exec(QStringLiteral("CREATE TABLE r(TITULAR TEXT, CNP TEXT, NRDISP TEXT, DATADISP TEXT, ADRESA TEXT, "
                           "CUANTUM REAL, NR_LUNI INTEGER, SUMAL REAL, SUMAG REAL, SUMAT REAL, SUMAE REAL)"));
    db.exec(QStringLiteral("BEGIN"));
    const int records = int(state.range(0));
    // Names are zero-padded to six digits so that ORDER BY TITULAR, a text sort, gives numeric
    // order: 000009 before 000010.
    for (int i = 0; i < records; ++i)
        db.exec(QStringLiteral("INSERT INTO r VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                {QStringLiteral("TITULAR %1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("1800101%1").arg(i, 6, 10, QChar(u'0')),
                 QStringLiteral("%1/").arg(i), QStringLiteral("2026-11-20"), QStringLiteral("STR. MARE %1").arg(i),
                 120.5 + i % 7, 5, i % 3 ? 0.0 : 16.0, 30.25, 0.0, 10.0});
    db.exec(QStringLiteral("COMMIT"));

    vatrix::TExpXLSOLE filler(dir.path());
    for (auto _ : state) {
        // The filler is reused, but each iteration opens the template afresh because the previous
        // one ended with SaveAndClose.
        filler.OpenTemplate(stat);
        // A new query per iteration, since FillRows reads the previous one through; its sort is
        // therefore part of the measured time.
        vatrix::dbf::Query query(db, QStringLiteral("SELECT * FROM r ORDER BY TITULAR"));
        const int written = filler.FillRows(query);
        if (written != records || !filler.SaveAndClose(false)) {
            state.SkipWithError("the fill failed");
            return;
        }
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_FillAndSave)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
