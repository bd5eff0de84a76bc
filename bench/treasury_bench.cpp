// The treasury report and the E.ON report of a month of 10 000 applications, each whole: the
// selection, the four (two) files, the folder put in place.
//
//   build/bench/treasury_bench

#include "core/dbf/sql_database.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/store.h"
#include "reports/suppliers/eon_report.h"
#include "reports/treasury/treasury_report.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vatrix;

constexpr int kMonth = 2026 * 12 + 10;
constexpr int kApplications = 10000;

struct DataFolder {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("Data"));
    QString out = root.filePath(QStringLiteral("Out"));
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
    OfficeSettings office = OfficeSettings::defaults();
    std::unique_ptr<Session> session;

    DataFolder()
    {
        QDir().mkpath(data);
        QDir().mkpath(out);
        QDir().mkpath(root.filePath(QStringLiteral("Temp")));
        settings = std::make_unique<Settings>(data, root.path(), root.filePath(QStringLiteral("machine.ini")));
        store = std::make_unique<Store>(data, *settings);
        store->CreateMissingTables();
        office.uatName = QStringLiteral("SANCRAIU");
        office.fiscalCode = QStringLiteral("4322637");
        office.county = QStringLiteral("MURES");
        office.countyCode = QStringLiteral("26");
        for (int l = 0; l < 5; ++l)
            settings->WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("SAT %1").arg(l), QStringLiteral("54752%1").arg(l));
        store->db().transaction([this] {
            for (int a = 1; a <= kApplications; ++a)
                store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, STATUT, SUMAL, "
                                                "FURNG, SUMAG, FURNE, SUMAE, TITG, TITE, NR_DISP) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                                 {a, kMonth, QStringLiteral("POPESCU ION %1").arg(a), QStringLiteral("18001010%1").arg(a, 5, 10, QChar(u'0')),
                                  QStringLiteral("SAT %1").arg(a % 5), QStringLiteral("Str. Mare %1").arg(a), 1 + a % 6,
                                  QStringLiteral("APROBAT"), a % 2 ? QStringLiteral("320.50") : QStringLiteral("0"), QStringLiteral("EON"),
                                  a % 2 ? QStringLiteral("0") : QStringLiteral("60"), QStringLiteral("EON"), QStringLiteral("25"),
                                  QStringLiteral("POPESCU ION"), QStringLiteral("POPESCU ION"), QString::number(a)});
        });
        session = std::make_unique<Session>(Session::Folders{root.path(), data, data, root.filePath(QStringLiteral("Temp")), {}},
                                            *settings, *store, office, QStringLiteral("BENCH"));
    }
};

DataFolder &folder()
{
    static DataFolder f;
    return f;
}

void BM_TreasuryReport(benchmark::State &state)
{
    TreasuryChoice choice;
    choice.transferDate = QDate(2026, 11, 20);
    for (auto _ : state) {
        const TreasuryOutcome outcome = writeTreasuryReport(*folder().session, kMonth, choice, folder().out);
        if (!outcome.ok() || outcome.count != kApplications / 2)
            state.SkipWithError(outcome.error.toStdString().c_str());
    }
}
BENCHMARK(BM_TreasuryReport)->Unit(benchmark::kMillisecond);

void BM_EonReport(benchmark::State &state)
{
    for (auto _ : state) {
        const EonOutcome outcome = writeEonReport(*folder().session, kMonth, QStringLiteral("EON"), folder().out);
        if (!outcome.ok() || outcome.electricityRows != kApplications)
            state.SkipWithError(outcome.error.toStdString().c_str());
    }
}
BENCHMARK(BM_EonReport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
