// The program's start-up (StartupSequence::run, what the start-up window runs: folders, machine
// settings, tables and their upgrades, the weekly pack, the keys re-seeded) on a data folder of
// 500 000 applications and 1 500 000 members, with the weekly pack due and no record deleted,
// next to the same start-up when the pack is not due. Rounds alternate the two; each start is a
// new StartupSequence (a new store and connection, nothing kept from the previous one). Prints
// wall and CPU time of every start and the medians with their ratio.
// Run by hand: build/bench/startup_bench [rounds]   (the folder stays in /tmp/vatrix_startup_bench)

#include "app/startup.h"
#include "bench/bench_installation.h"
#include "bench/bench_tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

using vatrix::bench::installation;

void copyOnce(const QString &from, const QString &to)
{
    if (QFileInfo(to).size() == QFileInfo(from).size())
        return;
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

struct Start {
    double wall = 0, cpu = 0;
};

Start startOnce(const QString &root, bool packDue)
{
    // The week of the last pack as the program keeps it: this week (not due) or an earlier one.
    {
        vatrix::AppContext c = installation(root);
        vatrix::Settings settings(c.dataFolder, c.programFolder, c.machineSettingsFile());
        const qint64 week = vatrix::Store::weekNumber(QDate::currentDate());
        settings.WriteSetting("CONST", "LASTPACK", QString::number(packDue ? week - 1 : week));
    }
    vatrix::AppContext context = installation(root);
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    {
        vatrix::StartupSequence startup(context, {});
        startup.run({});
    }
    return {double(wall.nsecsElapsed()) / 1e9, cpuSeconds() - cpu0};
}

}  // namespace

int main(int argc, char **argv)
{
    const QString root = QDir::temp().filePath("vatrix_startup_bench");
    qputenv("XDG_DATA_HOME", (root + "/xdg").toUtf8());
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const vatrix::AppContext c = installation(root);
    QDir().mkpath(c.dataFolder);
    copyOnce(vatrix::bench::benchTable(), c.dataFolder + "/Cereri.dbf");
    copyOnce(vatrix::bench::benchMembersTable(), c.dataFolder + "/Oameni.dbf");
    startOnce(root, false);  // the first start writes the settings, templates and Log.dbf

    std::vector<double> dueWall, dueCpu, notDueWall, notDueCpu;
    std::printf("round  not due: wall s  cpu s   due: wall s  cpu s\n");
    for (int r = 0; r < rounds; ++r) {
        // Alternate which one goes first, so that neither always follows the other.
        Start notDue, due;
        if (r % 2 == 0) {
            notDue = startOnce(root, false);
            due = startOnce(root, true);
        } else {
            due = startOnce(root, true);
            notDue = startOnce(root, false);
        }
        std::printf("%5d  %14.3f %6.3f  %11.3f %6.3f\n", r + 1, notDue.wall, notDue.cpu, due.wall, due.cpu);
        notDueWall.push_back(notDue.wall);
        notDueCpu.push_back(notDue.cpu);
        dueWall.push_back(due.wall);
        dueCpu.push_back(due.cpu);
    }
    const double nw = median(notDueWall), nc = median(notDueCpu), dw = median(dueWall), dc = median(dueCpu);
    std::printf("median not due: wall %.3f s, cpu %.3f s\n", nw, nc);
    std::printf("median due:     wall %.3f s, cpu %.3f s  (due / not due: wall %.2fx, cpu %.2fx)\n", dw, dc, dw / nw, dc / nc);
    return 0;
}
