// What "Situatia lunii" costs beside the month's list: a data folder of the program's store with a
// month of 10 000 applications (three members each, two more months beside it) and a year of log
// lines (changes and every output made, 20 000 rows), the situation and the list computed in turns
// on one store. Prints the median wall time of each and their ratio.
// Run by hand: build/bench/month_status_bench [rounds] (default 15).

#include "applications/applications_query.h"
#include "core/action_log.h"
#include "core/dbf/sql_database.h"
#include "core/office_settings.h"
#include "core/query_model.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/text/month_key.h"
#include "reports/month_status.h"
#include "reports/output_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vatrix;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class Work>
double seconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir root;
    const QString data = root.filePath("Data");
    QDir().mkpath(data);
    Settings settings(data, root.path(), root.filePath("machine.ini"));
    Store store(data, settings);
    store.CreateMissingTables();
    OfficeSettings office = OfficeSettings::defaults();
    Session session({root.path(), data, data, root.filePath("Temp"), {}}, settings, store, office, "BENCH");
    const QString month = QStringLiteral("11.2026");
    const int key = MonthKey(month);

    qint64 nrcrt = 0, nrom = 0;
    store.db().transaction([&] {
        for (int m = -1; m <= 1; ++m)
            for (int i = 1; i <= 10000; ++i) {
                ++nrcrt;
                store.db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, SUBSEMN, CNP, STATUT, NR_DISP, "
                                "NR_MEMBRI, TOTAL) VALUES (?,?,?,?,?,?,?,?,?,?)",
                                {nrcrt, key + m, key + m, i, QStringLiteral("SOLICITANT %1").arg(i),
                                 QStringLiteral("18001010%1").arg(i, 5, 10, QChar(u'0')),
                                 i % 10 ? QStringLiteral("APROBAT") : QStringLiteral("RESPINS"),
                                 i % 7 ? QString::number(i) : QString(), 3, 300});
                for (int p = 0; p < 3; ++p)
                    store.db().exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, CALITATE) VALUES (?,?,?,?,?)",
                                    {++nrom, nrcrt, QStringLiteral("MEMBRU %1").arg(p), QStringLiteral("1800101000011"),
                                     QStringLiteral("beneficiar")});
            }
    });
    // a year of log lines: changes of applications and, among them, outputs of every month
    const QString fingerprint = monthFingerprint(store.db(), key);
    const QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(8, 0));
    store.db().transaction([&] {
        for (int n = 0; n < 20000; ++n) {
            const QDateTime when = start.addSecs(qint64(n) * 1500);
            const QString text = n % 25 ? QStringLiteral("Modificare Cerere %1 - SOLICITANT").arg(n % 10000)
                                        : outputLogText(n % 50 ? "anpis" : "dispozitii", MonthText(key - 10 + n / 2000),
                                                        fingerprint, QStringLiteral("/home/birou/Iesire/Date_1v2.xml"));
            store.db().exec("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?,?,?,?,?)",
                            {n + 1, when.date(), ActionLog::timeText(when.time()), text, QStringLiteral("PC - ana")});
        }
    });

    std::vector<double> status, list;
    int lines = 0;
    for (int r = 0; r < rounds; ++r) {
        status.push_back(seconds([&] { lines = int(monthStatus(session, month).outputs.size()); }));
        list.push_back(seconds([&] {
            QueryTableModel model(applicationsListColumns());
            loadApplicationsList(model, store.db(), key, QString(), QString::fromLatin1(kApplicationsListDefaultOrder));
            if (model.rowCount() != 10000)
                qFatal("the month's list has %d rows", int(model.rowCount()));
        }));
    }
    const MonthStatus s = monthStatus(session, month);
    std::printf("month of %d applications, %d outputs owed, 20000 log rows\n", s.applications, lines);
    std::printf("situation: median %.4f s\nmonth list: median %.4f s\nratio situation/list: %.2f\n", median(status),
                median(list), median(status) / median(list));
    return 0;
}
