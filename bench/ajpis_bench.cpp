// The AJPIS report of a season of 5 months x 10 000 applications, beside the payment statement of
// one month's 10 000 rows in the same run: the one counting pass alone (what annexes 21 to 24
// need; the filtered passes it replaces were hundreds) and the whole report with every workbook.
// Goal: the whole report under 2 s, the counting under a tenth of it.
//
//   build/bench/ajpis_bench

#include "core/embedded_files.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/store.h"
#include "reports/ajpis/ajpis_counts.h"
#include "reports/ajpis/ajpis_report_builder.h"
#include "reports/payment_statement/payment_statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vatrix;

constexpr int kNovember = 2026 * 12 + 10;
constexpr int kPerMonth = 10000;

struct SeasonFolder {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("Data"));
    QString temp = root.filePath(QStringLiteral("Temp"));
    QString out = root.filePath(QStringLiteral("Out"));
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
    OfficeSettings office = OfficeSettings::defaults();
    std::unique_ptr<Session> session;

    SeasonFolder()
    {
        for (const QString &f : {data, temp, out})
            QDir().mkpath(f);
        settings = std::make_unique<Settings>(data, root.path(), root.filePath(QStringLiteral("machine.ini")));
        store = std::make_unique<Store>(data, *settings);
        store->CreateMissingTables();
        WriteMissingFiles(root.path(), data);
        office.uatName = QStringLiteral("VALEA MARE");
        office.county = QStringLiteral("ARGES");
        office.fiscalCode = QStringLiteral("4122183");
        session = std::make_unique<Session>(Session::Folders{root.path(), data, data, temp, {}}, *settings, *store, office,
                                            QStringLiteral("bench"));
        session->setWorkMonth(QStringLiteral("12.2026"));
        const char *suppliers[4] = {"TERMO SA", "ENGIE", "ELECTRICA", "E.ON"};
        store->db().transaction([this, &suppliers] {
            qint64 key = 0;
            for (int m = 0; m < 5; ++m)
                for (int a = 0; a < kPerMonth; ++a) {
                    ++key;
                    store->db().exec(
                        QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, ADRESA, STATUT, NR_MEMBRI, "
                                       "VENITM, NR_LUNI, CUANTUM, VALMAX, TOTAL, SUMAT, SUMAG, SUMAE, SUMAL, FURNT, FURNG, "
                                       "FURNE, NR_DISP, DATADISP) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                        {key, kNovember + m, QStringLiteral("SOLICITANT %1").arg(a), QStringLiteral("1800101%1").arg(a, 6, 10, QChar(u'0')),
                         QStringLiteral("VALEA MARE"), QStringLiteral("Str. Lunga nr. %1").arg(a % 300),
                         a % 10 ? QStringLiteral("APROBAT") : QStringLiteral("RESPINS"), 1 + a % 6, (a * 37) % 2100,
                         5 - m, 100 - 10 * (a % 10), 150 + a % 90, (150 + a % 90) * (5 - m), a % 3 ? 0 : 40,
                         a % 4 ? 0 : 60, 20, a % 5 ? 0 : 120, QString::fromLatin1(suppliers[a % 4]),
                         QString::fromLatin1(suppliers[(a + 1) % 4]), QString::fromLatin1(suppliers[(a + 2) % 4]), a + 1,
                         QDate(2026, 11, 20)});
                }
        });
    }
};

SeasonFolder &season()
{
    static SeasonFolder f;
    return f;
}

void BM_AjpisCounting(benchmark::State &state)
{
    SeasonFolder &f = season();
    const ajpis::Brackets brackets(f.office);
    for (auto _ : state)
        benchmark::DoNotOptimize(countAjpisApplications(f.store->db(), brackets, kNovember, kNovember + 4).months.size());
}

void BM_AjpisWholeReport(benchmark::State &state)
{
    SeasonFolder &f = season();
    AjpisRequest request;
    request.firstMonth = kNovember;
    request.lastMonth = kNovember + 4;
    request.workMonth = kNovember + 1;
    request.folder = f.out;
    for (auto _ : state) {
        const AjpisOutcome outcome = buildAjpisReport(*f.session, request);
        if (!outcome.ok()) {
            state.SkipWithError(qPrintable(outcome.error));
            return;
        }
        state.counters["files"] = double(outcome.files.size());
    }
}

void BM_PaymentStatementOfTheMonth(benchmark::State &state)
{
    SeasonFolder &f = season();
    for (auto _ : state) {
        QString workFile, error;
        if (!buildPaymentStatement(*f.session, {}, kNovember + 1, false, &workFile, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        QFile::remove(workFile);
    }
}

}  // namespace

BENCHMARK(BM_AjpisCounting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AjpisWholeReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaymentStatementOfTheMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
