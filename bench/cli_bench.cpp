// vatrix-cli's backup and check of a data folder of 500 000 applications and 1 500 000 members,
// next to the same work done in-process as the program does it (the backup window's and the
// automatic backup's saveDataFolderTo; the check function), so the figures show what the tool
// adds: its start, opening the folder and the output.
// Run by hand: build/bench/cli_bench (the tables are generated once into the temp folder and
// hard-linked into a data folder).

#include "backup/automatic_backup.h"
#include "backup/data_folder_check.h"
#include "bench/bench_tables.h"
#include "core/settings.h"
#include "core/store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>

using namespace vatrix;

namespace {

struct BenchFolder {
    QTemporaryDir root{QDir::temp().filePath("vatrix_cli_bench-XXXXXX")};
    QString data = root.filePath("Data");
    QString temporary = root.filePath("Temp");

    BenchFolder()
    {
        QDir().mkpath(data);
        QDir().mkpath(temporary);
        // Links, not copies: the tables are only read here.
        std::filesystem::create_hard_link(bench::benchTable().toStdString(), (data + "/Cereri.dbf").toStdString());
        std::filesystem::create_hard_link(bench::benchMembersTable().toStdString(), (data + "/Oameni.dbf").toStdString());
        CreateLogTable(data + "/Log.dbf");
        Settings settings(data, root.path(), root.filePath("machine.ini"));
        Store store(data, settings);
        store.attachTables();
        store.ReseedKeys();
    }
};

BenchFolder &folder()
{
    static BenchFolder f;
    return f;
}

void runCli(benchmark::State &state, const QStringList &arguments, int expectedExit)
{
    QProcess p;
    p.start(QStringLiteral(VATRIX_CLI_PATH), arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != expectedExit)
        state.SkipWithError(("vatrix-cli failed: " + p.readAllStandardError().toStdString()).c_str());
}

void BM_BackupInProcess(benchmark::State &state)
{
    const QString target = folder().root.filePath("inprocess.VRX");
    for (auto _ : state) {
        const backup::BackupResult r = backup::saveDataFolderTo({folder().data, folder().temporary}, target);
        if (!r.ok)
            state.SkipWithError(r.detail.toStdString().c_str());
    }
    state.counters["MB"] = double(QFileInfo(target).size()) / (1 << 20);
}
BENCHMARK(BM_BackupInProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_BackupCli(benchmark::State &state)
{
    const QString target = folder().root.filePath("cli.VRX");
    for (auto _ : state)
        runCli(state, {"salvare", target, "--replace", "--quiet", "--data", folder().data}, 0);
    state.counters["MB"] = double(QFileInfo(target).size()) / (1 << 20);
}
BENCHMARK(BM_BackupCli)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_CheckInProcess(benchmark::State &state)
{
    for (auto _ : state) {
        const DataFolderReport report = checkDataFolder(folder().data);
        if (!report.ok())
            state.SkipWithError(report.problems.join("; ").toStdString().c_str());
    }
}
BENCHMARK(BM_CheckInProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_CheckCli(benchmark::State &state)
{
    for (auto _ : state)
        runCli(state, {"verificare-date", "--quiet", "--data", folder().data}, 0);
}
BENCHMARK(BM_CheckCli)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
