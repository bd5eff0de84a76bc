#include "reports/anpis/anpis_report.h"

#include "core/session.h"
#include "reports/anpis/anpis_export.h"
#include "reports/report_list.h"

#include <QDir>

namespace vatrix {

AnpisReport::AnpisReport()
    : Report([] {
          ReportInfo info;
          info.name = QLatin1String(kAnpisReport);
          info.menuCaption = QStringLiteral("Export Date ANPIS - XML");
          info.summary = QStringLiteral("exportul XML pentru ANPIS al unei luni, Date_<cod fiscal>v2.xml intr-un folder");
          info.description = QStringLiteral("Exportul pentru ANPIS al unei luni: cererile cu ajutor de incalzire (TOTAL > 0), "
                                            "cu drepturile si membrii lor, in FOLDER/Date_<cod fiscal>v2.xml.");
          info.needs = WorkMonth | Folder;
          info.target = {QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scrie XML-ul (creat daca lipseste)."),
                         QStringLiteral("fisierul")};
          info.messageTitle = QStringLiteral("Export Date ANPIS");
          info.titlesTableErrors = false;
          return info;
      }())
{
}

const AnpisReport &anpisReport()
{
    static const AnpisReport report;
    return report;
}

void AnpisReport::build(const ReportRequest &request, ReportOutcome *outcome) const
{
    outcome->title = messageTitle();
    // The file names the office and carries its identity: without it there is nothing to send.
    const OfficeSettings &office = request.session->office();
    if (const QString problem = office.identityProblem(); !problem.isEmpty()) {
        outcome->error = problem;
        return;
    }
    const QString folder = request.target;
    const QString target = QDir(folder).filePath(anpisFileName(office.fiscalCode));
    if (QFileInfo::exists(target) && !request.mayReplace(target, outcome->title)) {
        outcome->refused = true;
        return;
    }
    if (!QDir().mkpath(folder)) {
        outcome->error = QStringLiteral("\rNu pot crea folderul %1").arg(QDir::toNativeSeparators(folder));
        return;
    }
    request.phase(QStringLiteral("Generez XML-ul..."));
    int count = 0, done = 0;
    QString error;
    switch (exportAnpis(*request.session, request.month, folder, &error, [&](int n) { count = n; },
                        [&] { request.progress(++done, count); })) {
    case AnpisOutcome::NoApplications:
        outcome->title = QStringLiteral("Export ANPIS");
        outcome->error = QStringLiteral("\rNu aveti nicio cerere aprobata!");
        return;
    case AnpisOutcome::Failed:
        outcome->error = u'\r' + error;
        return;
    case AnpisOutcome::Written:
        break;
    }
    outcome->lines = {{false, QStringLiteral("Cereri exportate: %1").arg(count)}, {true, QDir::toNativeSeparators(target)}};
}

}  // namespace vatrix
