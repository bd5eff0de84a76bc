#include "reports/f2201/f2201_report.h"

#include "core/session.h"
#include "core/store.h"
#include "core/text/month_key.h"
#include "reports/f2201/f2201_export.h"
#include "reports/report_list.h"

#include <QDir>

namespace vatrix {

F2201Report::F2201Report()
    : Report([] {
          ReportInfo info;
          info.name = QLatin1String(kF2201Report);
          info.menuCaption = QStringLiteral("Formularul F 2201 ANAF - XML");
          info.summary = QStringLiteral("formularul F 2201 ANAF al unei luni, fisiere XML intr-un folder");
          info.description = QStringLiteral("Formularul F 2201 ANAF: membrii majori ai cererilor aprobate ale lunii, scrisi "
                                            "in FOLDER/F2201_1.xml, F2201_2.xml ... (cel mult 500 de inregistrari pe fisier).");
          info.needs = WorkMonth | Folder;
          info.target = {QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scriu fisierele XML."),
                         QStringLiteral("fisierele F2201_n.xml")};
          info.messageTitle = QStringLiteral("ANAF F2201");
          return info;
      }())
{
}

const F2201Report &f2201Report()
{
    static const F2201Report report;
    return report;
}

void F2201Report::build(const ReportRequest &request, ReportOutcome *outcome) const
{
    outcome->title = QStringLiteral("F 2201");
    const OfficeSettings &office = request.session->office();
    if (const QString problem = OfficeSettings::fiscalCodeProblem(office.fiscalCode); !problem.isEmpty()) {
        outcome->error = problem;
        return;
    }
    const QList<F2201Person> people = f2201People(request.session->store().db(), MonthKey(request.month));
    if (people.isEmpty()) {
        outcome->error = QStringLiteral("\rNu aveti nicio persoana pe luna curenta!");
        return;
    }
    outcome->title = messageTitle();
    const QString folder = request.target;
    // The new files take the place of the earlier run's set as a whole, whatever their number.
    for (const QString &name : f2201FilesIn(folder))
        if (!request.mayReplace(QDir(folder).filePath(name), outcome->title)) {
            outcome->refused = true;
            return;
        }
    request.phase(QStringLiteral("Generez XML-ul..."));
    F2201Options options;
    options.folder = folder;
    options.fiscalCode = office.fiscalCode;
    options.progress = request.progress;
    const F2201Outcome written = writeF2201(people, options);
    if (!written.ok) {
        outcome->error = u'\r' + written.error;
        return;
    }
    for (const QString &file : written.files)
        outcome->lines.append({true, QDir::toNativeSeparators(file)});
    outcome->lines.append({false, QStringLiteral("%1 persoane in %2 fisiere.").arg(written.written).arg(written.files.size())});
}

}  // namespace vatrix
