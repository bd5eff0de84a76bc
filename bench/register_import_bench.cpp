// The VMG import of 20 000 applications with 60 000 persons into a data folder of 500 000
// applications and 1 500 000 members: in-process (what the window runs) and as the whole
// vatrix-cli process, next to a peer on the same folder, the tool's list of a month of 10 000
// applications. Each run replaces the previous import, as a clerk's second import does.
// Run by hand after a full build: build/bench/register_import_bench (the tables are generated
// once into the temp folder and copied into a data folder of the run; the archive is made once).

#include "bench/bench_tables.h"
#include "core/action_log.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/text/month_key.h"
#include "months/register_import.h"
#include "tests/register_import/register_archive_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace vatrix;

namespace {

constexpr int kApplications = 20000;

struct BenchFolder {
    QTemporaryDir root{QDir::temp().filePath("vatrix_import_bench-XXXXXX")};
    QString data = root.filePath("Data");
    QString temporary = root.filePath("Temp");
    QString archive = root.filePath("office.416");

    BenchFolder()
    {
        QDir().mkpath(data);
        QDir().mkpath(temporary);
        // Copies: the import changes the tables.
        QFile::copy(bench::benchTable(), data + "/Cereri.dbf");
        QFile::copy(bench::benchMembersTable(), data + "/Oameni.dbf");
        CreateLogTable(data + "/Log.dbf");
        {
            Settings settings(data, root.path(), root.filePath("machine.ini"));
            settings.WriteSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), MonthText(bench::kWorkMonth));
            Store store(data, settings);
            store.attachTables();
            store.ReseedKeys();
        }
        testing::RegisterTables t;
        for (int id = 1; id <= kApplications; ++id) {
            t.applications << testing::RegisterRow{id, id, QDate(2026, 10, 1), QStringLiteral("SOLICITANT %1").arg(id),
                                                   QStringLiteral("18001%1").arg(id, 8, 10, QChar(u'0')),
                                                   QStringLiteral("Morii"), QString::number(id % 90), QString(), QString(),
                                                   QString(), QString(), QStringLiteral("ALBESTI"), 3, "500", "20", "0",
                                                   QString(), QString(), QString(), QStringLiteral("APROBATA")};
            t.inquiries << testing::RegisterRow{id, 2, id % 2};
            for (int m = 1; m <= 3; ++m)
                t.persons << testing::RegisterRow{id, m, QStringLiteral("MEMBRU %1 %2").arg(id).arg(m), QString(), "100", "0",
                                                  "0", m == 1 ? 1 : 4, "DA"};
        }
        const QString tables = root.filePath("tables");
        testing::writeRegisterFolder(tables, true, t);
        testing::packRegisterFolder(tables, archive);
    }
};

BenchFolder &folder()
{
    static BenchFolder f;
    return f;
}

QString cliPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/vatrix-cli");
}

void runCli(benchmark::State &state, const QStringList &arguments)
{
    QProcess p;
    p.start(cliPath(), arguments + QStringList{QStringLiteral("--data"), folder().data, QStringLiteral("--quiet")});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        state.SkipWithError(("vatrix-cli failed: " + p.readAllStandardError().toStdString()).c_str());
}

void BM_VmgImportInProcess(benchmark::State &state)
{
    Settings settings(folder().data, folder().root.path(), folder().root.filePath("machine.ini"));
    Store store(folder().data, settings);
    store.attachTables();
    ActionLog log(store, QStringLiteral("bench"));
    for (auto _ : state) {
        const RegisterImportResult r =
            importRegisterArchive(store, log, RegisterKind::Vmg, folder().archive, folder().temporary);
        if (!r.ok || r.outcome.applications != kApplications)
            state.SkipWithError(r.error.toStdString().c_str());
    }
}
BENCHMARK(BM_VmgImportInProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_VmgImportWholeProcess(benchmark::State &state)
{
    for (auto _ : state)
        runCli(state, {QStringLiteral("import"), QStringLiteral("vmg"), folder().archive, QStringLiteral("--yes")});
}
BENCHMARK(BM_VmgImportWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The peer: the tool's list of the work month's 10 000 applications, same folder.
void BM_MonthListWholeProcess(benchmark::State &state)
{
    for (auto _ : state)
        runCli(state, {QStringLiteral("lista-cereri")});
}
BENCHMARK(BM_MonthListWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
