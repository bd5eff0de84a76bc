// The first list of the work month in a fresh process after another process changed the table,
// beside cat of the same file, measured in the same run, in turns (the change itself, a process
// of its own, is not timed):
//   cat          the table copied to /dev/null: the floor of any reader
//   after-edit   one application of the month changed in place (its income): the change moved
//                the stored key index on with it, the list reads the month through it
//   after-move   an application moved to another month by a process that had listed the month
//                (the list window): the change stored the index again
//   after-blind  the same move by a process that never read the index (vatrix-cli): the change
//                read the stored index to store it again with the move
// Works on a copy of the 500 000-row Cereri.dbf of bench_tables.h (the other benchmarks' table
// stays as it is). Prints per command the median wall and CPU seconds and peak memory, and the
// ratios to cat. Run by hand: build/bench/index_carry_bench [rounds] (default 7).

#include "applications/applications_query.h"
#include "bench/bench_tables.h"
#include "bench/process_timing.h"
#include "core/dbf/sql_database.h"
#include "core/query_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace vatrix;
using namespace vatrix::dbf;

using vatrix::bench::median;
using vatrix::bench::ProcessRun;
using vatrix::bench::runProcess;

namespace {

volatile qint64 sink = 0;

QString copiedTable()
{
    const QString source = bench::benchTable();
    const QString dir = QDir::temp().filePath("vatrix_index_carry_bench");
    const QString path = dir + "/Cereri.dbf";
    if (QFileInfo(path).size() != QFileInfo(source).size()) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        if (!QFile::copy(source, path))
            qFatal("cannot copy %s", qPrintable(source));
    }
    return path;
}

int monthList(const QString &path)
{
    Database db;
    db.attach("Cereri", path);
    QueryTableModel model(applicationsListColumns());
    loadApplicationsList(model, db, bench::kWorkMonth, QString(), QString::fromLatin1(kApplicationsListDefaultOrder));
    for (int r = 0; r < qMin(40, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            sink = sink + model.displayText(r, c).size();
    return model.rowCount() >= bench::kPerMonth - 1 ? 0 : 3;
}

// The untimed changes. `round` alternates the values so that every change changes bytes.
int change(const QString &path, const std::string &kind, int round)
{
    Database db;
    db.attach("Cereri", path);
    // The blind writer finds its records by a scan ("+0" keeps the key index out of it).
    const QString month = kind == "blind" ? QStringLiteral("LUNACRT+0") : QStringLiteral("LUNACRT");
    Query first(db, "SELECT MIN(NRCRT) FROM Cereri WHERE " + month + "=?", {bench::kWorkMonth});
    first.next();
    const qint64 number = first.integer(0);
    if (kind == "edit") {
        db.exec("UPDATE Cereri SET TVENIT=? WHERE NRCRT=?", {QString::number(1000 + round % 2), number});
    } else {
        if (kind == "move") {
            Query list(db, "SELECT NRCRT FROM Cereri WHERE LUNACRT=?", {bench::kWorkMonth});
            while (list.next())
                sink = sink + list.integer(0);
        }
        // Out of the month and back again on the next round, so that the month stays whole.
        Query other(db, "SELECT NRCRT FROM Cereri WHERE " + month + "=? ORDER BY NRCRT LIMIT 1", {bench::kWorkMonth + 1});
        const qint64 moved = other.next() ? other.integer(0) : -1;
        if (round % 2 == 0)
            db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {bench::kWorkMonth + 1, number});
        else
            db.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {bench::kWorkMonth, moved});
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "list")
        return monthList(copiedTable());
    if (mode == "change" && argc > 3)
        return change(copiedTable(), argv[2], atoi(argv[3]));

    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString path = copiedTable();
    const std::string self = QCoreApplication::applicationFilePath().toStdString(), file = path.toStdString();
    runProcess({self, "list"});  // the stored index built once, the file in the page cache
    const std::vector<std::string> cat{"/bin/sh", "-c", "exec cat \"$0\" >/dev/null", file};
    const std::vector<std::pair<std::string, std::string>> commands{
        {"after-edit", "edit"}, {"after-move", "move"}, {"after-blind", "blind"}};
    std::map<std::string, std::vector<ProcessRun>> runs;
    int changes = 0;
    for (int r = 0; r < rounds; ++r) {
        runs["cat"].push_back(runProcess(cat));
        for (const auto &[name, kind] : commands) {
            if (runProcess({self, "change", kind, std::to_string(changes++)}).status != 0)
                fprintf(stderr, "%s: the change failed\n", kind.c_str());
            const ProcessRun run = runProcess({self, "list"});
            if (run.status != 0)
                fprintf(stderr, "%s: the list was wrong (exit %d)\n", name.c_str(), run.status);
            runs[name].push_back(run);
        }
    }
    std::map<std::string, ProcessRun> med;
    printf("%-12s %9s %9s %9s   (medians of %d rounds)\n", "command", "wall s", "cpu s", "peak MB", rounds);
    for (const std::string name : {"cat", "after-edit", "after-move", "after-blind"}) {
        std::vector<double> wall, cpu, peak;
        for (const ProcessRun &p : runs[name]) {
            wall.push_back(p.wall);
            cpu.push_back(p.cpu);
            peak.push_back(p.peakMB);
        }
        med[name] = {median(wall), median(cpu), median(peak), 0};
        printf("%-12s %9.3f %9.3f %9.1f\n", name.c_str(), med[name].wall, med[name].cpu, med[name].peakMB);
    }
    for (const std::string name : {"after-edit", "after-move", "after-blind"})
        printf("%-12s / cat: %5.2fx wall, %5.2fx cpu\n", name.c_str(), med[name].wall / med["cat"].wall, med[name].cpu / med["cat"].cpu);
    return 0;
}
